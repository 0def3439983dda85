# Fails when a core source (src/ except src/gui/) includes a Qt header: the core is built and tested
# without any window toolkit. Run by ctest as `cmake -DSOURCE_DIR=<repo> -P core_without_qt.cmake`.
file(GLOB_RECURSE _sources "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.hpp" "${SOURCE_DIR}/src/*.cpp")
set(_offenders "")
foreach(source IN LISTS _sources)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
    if(relative MATCHES "^src/gui/")
        continue()
    endif()
    # <QString>, <QtCore/QObject>, "QWidget", <qglobal.h> and the like.
    file(STRINGS "${source}" _includes
         REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt[A-Za-z0-9]*/|Q[A-Z][A-Za-z0-9]*[>\"]|q[a-z0-9]+\\.h[>\"])")
    foreach(line IN LISTS _includes)
        string(STRIP "${line}" line)
        list(APPEND _offenders "${relative}: ${line}")
    endforeach()
endforeach()
if(_offenders)
    list(JOIN _offenders "\n  " _text)
    message(FATAL_ERROR "Qt headers included by the core (only src/gui/ may):\n  ${_text}")
endif()
message(STATUS "no Qt header in the core")
