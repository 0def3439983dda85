# The cancel benchmark streams its responses with cpp-httplib.
find_package(httplib CONFIG QUIET)
if(TARGET httplib::httplib)
    target_link_libraries(${name} PRIVATE httplib::httplib)
else()
    target_link_libraries(${name} PRIVATE cpp-httplib)
endif()
