ob7_bench(plot_charts_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/plot_charts_bench.cpp DEPS ob7_plots)
