ob7_bench(model_library_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_library_bench.cpp DEPS ob7_app)
