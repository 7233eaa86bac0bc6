# The filter designer: a 10th-order elliptic design with its response plot, and its
# circuit drawn from the stage templates.
ob7_bench(filters_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/filters_bench.cpp DEPS ob7_filters ob7_circuit)
if(TARGET filters_bench)
  target_compile_definitions(filters_bench PRIVATE OB7_SHIPPED_DATA="${OB7_DATA_OUTPUT_DIR}")
  add_dependencies(filters_bench ob7_filter_templates ob7_default_libraries)
endif()
