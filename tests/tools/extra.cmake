# The MPEG-1 encoder's tests read and write their bitmaps with bmp_file and also run
# mpeg_encode_folder, the console tool that encodes a folder of BMP files.
include(${CMAKE_CURRENT_LIST_DIR}/mpeg_encode_folder.cmake)

target_link_libraries(${SQ_AREA_TESTS} PRIVATE tools_bmp_file)
add_dependencies(${SQ_AREA_TESTS} mpeg_encode_folder)
target_compile_definitions(${SQ_AREA_TESTS} PRIVATE
  MPEG_ENCODE_FOLDER="$<TARGET_FILE:mpeg_encode_folder>")
