ob7_bench(deck_reading_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/deck_reading_bench.cpp DEPS ob7_netlist ob7_expression)
# The generated decks are shared with the netlist tests.
target_include_directories(deck_reading_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
