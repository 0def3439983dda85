# The window's stand-ins live with the tests' fixtures; this benchmark builds them in.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/headless_surface.cpp
                               ${PROJECT_SOURCE_DIR}/tests/support/window_thread_surface.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
