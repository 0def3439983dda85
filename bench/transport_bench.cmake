# The transport benchmark serves its responses with cpp-httplib (the top-level PkgConfig::HTTPLIB target).
target_link_libraries(${name} PRIVATE PkgConfig::HTTPLIB)
