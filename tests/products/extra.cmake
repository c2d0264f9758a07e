# The bridge tests start the real converters from the build.
add_dependencies(products_converter_bridge_test Vectorbarge Tableferry)
if(TARGET products_severe_products_test)
  add_dependencies(products_severe_products_test Vectorbarge Tableferry)
endif()
# The image product roads run through the main window's catalogue, settings and palettes, with
# the map engine on a headless surface.
foreach(test products_image_products_test products_display_settings_test
             products_warning_products_test products_animation_loops_test
             products_severe_products_test products_observation_products_test)
  if(TARGET ${test})
    sq_optional_libs(window_lib sq_mainwindow)
    target_link_libraries(${test} PRIVATE ${window_lib})
    add_dependencies(${test} default_layer_files map_engine_shaders)
  endif()
endforeach()
# The river and fire tables go through the real table converter.
if(TARGET products_observation_products_test)
  add_dependencies(products_observation_products_test Tableferry)
endif()
# The tropical products run the real converters on their archives, through the main window's
# catalogue and links.
if(TARGET products_tropical_products_test)
  sq_optional_libs(window_lib sq_mainwindow)
  target_link_libraries(products_tropical_products_test PRIVATE ${window_lib})
  add_dependencies(products_tropical_products_test Vectorbarge Tableferry default_layer_files map_engine_shaders)
endif()
# The grid placement test writes a Lambert GRIB2 file through ecCodes and decodes it with degrib.
if(TARGET products_model_grid_places_test)
  target_link_libraries(products_model_grid_places_test PRIVATE PkgConfig::ECCODES)
  add_dependencies(products_model_grid_places_test degrib)
endif()
