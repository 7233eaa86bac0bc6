ob7_bench(schematic_edit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/schematic_edit_bench.cpp DEPS ob7_app)
