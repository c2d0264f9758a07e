# The panel tests drive the windows through Qt's test helpers; the products panel test also
# takes the layer-file text from the main window's layer settings unit.
foreach(test panels_string_display_test panels_products_test panels_loop_controls_test
             panels_cyclone_picker_test
             panels_ruler_test panels_map_layerdefeditor_test panels_palette_editor_test
             panels_options_test panels_shapefiles_test panels_gps_display_test)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE Qt6::Test)
  endif()
endforeach()
if(TARGET panels_products_test AND TARGET sq_mainwindow)
  target_link_libraries(panels_products_test PRIVATE sq_mainwindow)
endif()
# The loop settings window stores through the main window's layer settings unit.
if(TARGET panels_loop_settings_test AND TARGET sq_mainwindow)
  target_link_libraries(panels_loop_settings_test PRIVATE sq_mainwindow)
endif()
# The buoy explorer test takes the built-in palettes from the main window's palette unit.
if(TARGET panels_buoy_explorer_test AND TARGET sq_mainwindow)
  target_link_libraries(panels_buoy_explorer_test PRIVATE sq_mainwindow)
endif()
# The local weather window reads the main window's cache folder and geocoding request.
if(TARGET panels_localweather_test AND TARGET sq_mainwindow)
  target_link_libraries(panels_localweather_test PRIVATE sq_mainwindow)
endif()
