# The check of scripts/bench-vs-ngspice that both programs answered a row alike.
add_executable(answers_agree ${CMAKE_CURRENT_LIST_DIR}/answers_agree.cpp)
set_target_properties(answers_agree PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
