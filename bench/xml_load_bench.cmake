# pugixml is the reference the XML load is measured against; only this benchmark links it.
find_package(pugixml CONFIG REQUIRED)
target_link_libraries(${name} PRIVATE pugixml::pugixml)
