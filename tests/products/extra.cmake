# The bridge, severe, observation and tropical tests start the real converters from the build.
# The image product roads run through the main window's catalogue, settings and palettes, with
# the map engine on a headless surface. The grid placement test writes a Lambert GRIB2 file
# through ecCodes and decodes it with degrib.
sq_optional_libs(window_lib sq_mainwindow)
target_link_libraries(${SQ_AREA_TESTS} PRIVATE ${window_lib} PkgConfig::ECCODES)
add_dependencies(${SQ_AREA_TESTS} Vectorbarge Tableferry degrib default_layer_files
                 map_engine_shaders)
