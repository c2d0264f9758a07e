# The model grid benchmark writes its GRIB2 field through ecCodes and decodes it with degrib.
if(TARGET products_model_grids_bench)
  target_link_libraries(products_model_grids_bench PRIVATE PkgConfig::ECCODES)
  add_dependencies(products_model_grids_bench degrib)
endif()
