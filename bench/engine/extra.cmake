# The base map benchmark builds the main window's base layers.
if(TARGET engine_basemap_bench AND TARGET sq_mainwindow)
  target_link_libraries(engine_basemap_bench PRIVATE sq_mainwindow)
endif()
