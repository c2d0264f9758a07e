# The catalogue test reads the default layer files installed in the program folder.
if(TARGET mainwindow_product_catalogue_test)
  add_dependencies(mainwindow_product_catalogue_test default_layer_files)
endif()
# The key test types into real widgets (on Qt's offscreen platform: no display needed).
if(TARGET mainwindow_keyboard_test)
  target_link_libraries(mainwindow_keyboard_test PRIVATE Qt6::Test)
endif()
