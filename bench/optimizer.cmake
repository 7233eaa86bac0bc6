ob7_bench(optimizer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/optimizer_bench.cpp DEPS ob7_analysis_runs)
