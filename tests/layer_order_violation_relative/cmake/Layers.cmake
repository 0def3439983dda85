# The project's own layer order, for the check's self-test.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/Layers.cmake)
