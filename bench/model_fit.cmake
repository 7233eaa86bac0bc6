# Fits of the fitting program from the Model Defaults starting values.
if(TARGET ob7_modelfit)
  ob7_bench(model_fit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_fit_bench.cpp DEPS ob7_modelfit)
endif()
