# Starts quorvane-sim through the tests' fixture and talks to it with cpp-httplib's client.
if(NOT TARGET PkgConfig::SIM_BENCH_HTTPLIB)
    pkg_check_modules(SIM_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/sim_process.cpp
    ${PROJECT_SOURCE_DIR}/tests/integration/sim/sim_client.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/integration/sim)
target_compile_definitions(${name} PRIVATE QUORVANE_SIM_PATH="$<TARGET_FILE:quorvane-sim>")
target_link_libraries(${name} PRIVATE PkgConfig::SIM_BENCH_HTTPLIB)
add_dependencies(${name} quorvane-sim)
