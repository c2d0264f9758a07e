# The MPEG-1 encoder's tests need only the encoder library (sq_mpeg), not the windows of sq_tools.
# bmp_file reads and writes the test bitmaps; mpeg_encode_folder is the console tool that encodes
# a folder of BMP files, which the tests also run.
add_library(tools_bmp_file STATIC ${CMAKE_CURRENT_LIST_DIR}/bmp_file.cpp)
target_include_directories(tools_bmp_file PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(tools_bmp_file PRIVATE ${SQ_WARNINGS})
target_link_libraries(tools_bmp_file PUBLIC sq_mpeg)

add_executable(mpeg_encode_folder ${CMAKE_CURRENT_LIST_DIR}/mpeg_encode_folder.cpp)
target_compile_options(mpeg_encode_folder PRIVATE ${SQ_WARNINGS})
target_link_libraries(mpeg_encode_folder PRIVATE tools_bmp_file)

set_property(TARGET tools_mpeg_test PROPERTY LINK_LIBRARIES
  tools_bmp_file sq_testsupport GTest::gtest_main GTest::gmock)
add_dependencies(tools_mpeg_test mpeg_encode_folder)
target_compile_definitions(tools_mpeg_test PRIVATE MPEG_ENCODE_FOLDER="$<TARGET_FILE:mpeg_encode_folder>")
