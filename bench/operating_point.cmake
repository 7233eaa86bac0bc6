# Operating points that need the fall-backs: CMOS ring oscillators through the deck road.
ob7_bench(operating_point_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/operating_point_bench.cpp DEPS ob7_analysis_runs)
