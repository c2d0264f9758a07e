# The console tool that encodes a folder of BMP files with the MPEG-1 encoder, and the BMP reader
# it shares with the encoder's tests. Both the tests and the benchmarks use them.
include_guard(GLOBAL)
add_library(tools_bmp_file STATIC ${CMAKE_CURRENT_LIST_DIR}/bmp_file.cpp)
target_include_directories(tools_bmp_file PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(tools_bmp_file PRIVATE ${SQ_WARNINGS})
target_link_libraries(tools_bmp_file PUBLIC sq_mpeg)

add_executable(mpeg_encode_folder ${CMAKE_CURRENT_LIST_DIR}/mpeg_encode_folder.cpp)
target_compile_options(mpeg_encode_folder PRIVATE ${SQ_WARNINGS})
target_link_libraries(mpeg_encode_folder PRIVATE tools_bmp_file)
