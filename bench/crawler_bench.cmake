# Starts quorvane-sim through the tests' fixture.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/sim_process.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(${name} PRIVATE QUORVANE_SIM_PATH="$<TARGET_FILE:quorvane-sim>")
add_dependencies(${name} quorvane-sim)
