# The catalogue test reads the default layer files installed in the program folder.
if(TARGET mainwindow_product_catalogue_test)
  add_dependencies(mainwindow_product_catalogue_test default_layer_files)
endif()
