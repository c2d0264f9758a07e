# The tests run the built program and write their GRIB2 files through ecCodes.
add_dependencies(degrib_degrib_test degrib)
target_link_libraries(degrib_degrib_test PRIVATE PkgConfig::ECCODES)
