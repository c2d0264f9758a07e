# The MPEG-1 encoder's tests need only the encoder library (sq_mpeg), not the windows of sq_tools.
# bmp_file reads and writes the test bitmaps; mpeg_encode_folder is the console tool that encodes
# a folder of BMP files, which the tests also run.
include(${CMAKE_CURRENT_LIST_DIR}/mpeg_encode_folder.cmake)

set_property(TARGET tools_mpeg_test PROPERTY LINK_LIBRARIES
  tools_bmp_file sq_testsupport GTest::gtest_main GTest::gmock)
add_dependencies(tools_mpeg_test mpeg_encode_folder)
target_compile_definitions(tools_mpeg_test PRIVATE MPEG_ENCODE_FOLDER="$<TARGET_FILE:mpeg_encode_folder>")
