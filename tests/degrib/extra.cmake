# The tests run the built program and write their GRIB2 files through ecCodes.
add_dependencies(${SQ_AREA_TESTS} degrib)
target_link_libraries(${SQ_AREA_TESTS} PRIVATE PkgConfig::ECCODES)
