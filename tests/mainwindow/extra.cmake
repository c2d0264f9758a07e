# The catalogue test reads the default layer files installed in the program folder.
if(TARGET mainwindow_product_catalogue_test)
  add_dependencies(mainwindow_product_catalogue_test default_layer_files)
endif()
# The key, find-box, local weather, head bar and advisory filter tests type into real widgets (on Qt's offscreen
# platform: no display needed).
foreach(target mainwindow_keyboard_test mainwindow_find_box_test mainwindow_localweather_test
        mainwindow_model_choice_test mainwindow_advisory_filter_editor_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE Qt6::Test)
  endif()
endforeach()
# The whole main window in one process needs the installed data and QTest's event helpers.
# The main window's commands, its full-screen start, its layers and its frames at rest drive the
# whole program the same way.
foreach(target mainwindow_main_window_test mainwindow_main_window_commands_test
        mainwindow_main_window_fullscreen_test mainwindow_main_window_layers_test
        mainwindow_idle_frames_test mainwindow_main_window_menus_test
        mainwindow_main_window_loops_test mainwindow_main_window_head_bar_test
        mainwindow_main_window_severe_test mainwindow_main_window_status_test
        mainwindow_automation_test mainwindow_main_window_tools_test
        mainwindow_main_window_local_weather_test mainwindow_main_window_placefiles_test
        mainwindow_main_window_keys_test mainwindow_main_window_waits_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE Qt6::Test)
    add_dependencies(${target} default_layer_files)
  endif()
endforeach()
# The model bar test writes its GRIB2 fields through ecCodes; the program decodes them with
# degrib.
if(TARGET mainwindow_main_window_model_bar_test)
  target_link_libraries(mainwindow_main_window_model_bar_test PRIVATE Qt6::Test PkgConfig::ECCODES)
  add_dependencies(mainwindow_main_window_model_bar_test degrib default_layer_files)
endif()
# The model job test writes its GRIB2 fields through ecCodes; the job decodes them with degrib.
if(TARGET mainwindow_model_job_test)
  target_link_libraries(mainwindow_model_job_test PRIVATE PkgConfig::ECCODES)
  add_dependencies(mainwindow_model_job_test degrib default_layer_files)
endif()
# The probe test writes a GRIB2 file through ecCodes and probes it with the built degrib.
if(TARGET mainwindow_model_probe_test)
  target_link_libraries(mainwindow_model_probe_test PRIVATE PkgConfig::ECCODES)
  add_dependencies(mainwindow_model_probe_test degrib)
endif()
# The head bar test reads the installed model index lists of the program folder.
if(TARGET mainwindow_model_choice_test)
  add_dependencies(mainwindow_model_choice_test default_layer_files)
endif()
# The hooks test reads the headers that declare the program-wide hooks.
if(TARGET mainwindow_main_window_hooks_test)
  add_dependencies(mainwindow_main_window_hooks_test default_layer_files)
  target_compile_definitions(mainwindow_main_window_hooks_test PRIVATE
    SQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src")
endif()
