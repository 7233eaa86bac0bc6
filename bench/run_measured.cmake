# The timer of scripts/bench-vs-ngspice's whole-process runs (spawn, wait, wall, peak, CPU).
add_executable(run_measured ${CMAKE_CURRENT_LIST_DIR}/run_measured.cpp)
set_target_properties(run_measured PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
