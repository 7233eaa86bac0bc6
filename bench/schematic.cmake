ob7_bench(schematic_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/schematic_bench.cpp DEPS ob7_app)
