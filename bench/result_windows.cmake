ob7_bench(result_windows_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/result_windows_bench.cpp DEPS ob7_plots)
