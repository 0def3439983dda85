# The desktop program end to end: needs the desktop program's library and the tests' sim helpers.
if(TARGET quorvane_gui AND TARGET quorvane_test_support)
    target_link_libraries(${name} PRIVATE quorvane_gui quorvane_test_support)
    add_dependencies(${name} quorvane-sim)
else()
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
