# The main window tests drive the whole program in one process with QTest's event helpers, on
# the installed data: the default layer files and model index lists of the program folder. The
# model tests write their GRIB2 fields through ecCodes and decode them with the built degrib.
target_link_libraries(${SQ_AREA_TESTS} PRIVATE Qt6::Test PkgConfig::ECCODES)
add_dependencies(${SQ_AREA_TESTS} degrib default_layer_files)
# The hooks test reads the headers that declare the program-wide hooks.
target_compile_definitions(${SQ_AREA_TESTS} PRIVATE SQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src")
# The stacking checks ask the X server for the order of the program's windows.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(${SQ_AREA_TESTS} PRIVATE PkgConfig::XCB)
# A probe click answers only if the grid reader it starts ends within two seconds.
set(SQ_SERIAL_CASES "MainWindowModelBarTest.Probe*")
