# The model grid benchmark writes its GRIB2 field through ecCodes and decodes it with degrib, and
# times GDAL's contour generator, linked into this program only, on the same field.
if(TARGET products_model_grids_bench)
  pkg_check_modules(GDAL REQUIRED IMPORTED_TARGET gdal)
  target_link_libraries(products_model_grids_bench PRIVATE PkgConfig::ECCODES PkgConfig::GDAL)
  add_dependencies(products_model_grids_bench degrib)
endif()
