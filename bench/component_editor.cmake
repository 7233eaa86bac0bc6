ob7_bench(component_editor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/component_editor_bench.cpp DEPS ob7_app)
