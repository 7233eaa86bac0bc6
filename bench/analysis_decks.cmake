# The rows of the comparison with ngspice run in process with their time split, and the
# generator of their decks for scripts/bench-vs-ngspice.
ob7_bench(analysis_decks_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/analysis_decks_bench.cpp
          ${CMAKE_CURRENT_LIST_DIR}/analysis_decks.cpp
          ${CMAKE_CURRENT_LIST_DIR}/analysis_device_decks.cpp DEPS ob7_analysis_runs)
