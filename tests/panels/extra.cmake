# The panel tests drive the windows through Qt's test helpers.
foreach(test panels_string_display_test panels_products_test panels_loop_controls_test
             panels_cyclone_picker_test
             panels_ruler_test panels_map_layerdefeditor_test panels_palette_editor_test
             panels_options_test panels_shapefiles_test panels_gps_display_test)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE Qt6::Test)
  endif()
endforeach()
