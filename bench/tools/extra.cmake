# The encoder's benchmarks need only the encoder library, not the windows of sq_tools; the
# comparison with ffmpeg runs the folder-encoding tool as a whole process, as ffmpeg runs.
set_property(TARGET tools_mpeg_bench PROPERTY LINK_LIBRARIES sq_mpeg benchmark::benchmark_main)
include(${PROJECT_SOURCE_DIR}/tests/tools/mpeg_encode_folder.cmake)
set_property(TARGET tools_mpeg_vs_ffmpeg_bench PROPERTY LINK_LIBRARIES benchmark::benchmark_main)
target_compile_definitions(tools_mpeg_vs_ffmpeg_bench PRIVATE
  MPEG_ENCODE_FOLDER="$<TARGET_FILE:mpeg_encode_folder>")
add_dependencies(tools_mpeg_vs_ffmpeg_bench mpeg_encode_folder)
