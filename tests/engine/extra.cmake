# The map panel in a real window: built from a source without the _test suffix so that it runs
# only under a virtual X server.
add_executable(engine_map_panel_window ${CMAKE_CURRENT_SOURCE_DIR}/engine/map_panel_window.cpp)
target_compile_options(engine_map_panel_window PRIVATE ${SQ_WARNINGS})
sq_optional_libs(engine_lib sq_engine)
target_link_libraries(engine_map_panel_window PRIVATE ${engine_lib} Qt6::Gui GTest::gtest)
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME engine_map_panel_window COMMAND ${XVFB_RUN} -a $<TARGET_FILE:engine_map_panel_window>
    WORKING_DIRECTORY ${SQ_PROGRAM_DIR})
endif()
