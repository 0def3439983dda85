# The sample list pages are shared with the tests.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/list_pages.cpp)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
