# Starts quorvane-sim through the tests' fixture and talks to it with the tests' sim client.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/sim_process.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/sim_client.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(${name} PRIVATE QUORVANE_SIM_PATH="$<TARGET_FILE:quorvane-sim>")
target_link_libraries(${name} PRIVATE quorvane_sim_lib)
add_dependencies(${name} quorvane-sim)
