# Lays out every C++ source of the project as .clang-format says (FIX=ON), or checks that it
# already is, so the formatting stays true without anyone remembering to run the formatter.
#
# Run as: cmake -DPROJECT_DIR=<checkout> -DCLANG_FORMAT=<program> [-DFIX=ON] -P Format.cmake

cmake_minimum_required(VERSION 3.25)

set(sources)
foreach(folder src tests bench)
  file(GLOB_RECURSE found ${PROJECT_DIR}/${folder}/*.cpp ${PROJECT_DIR}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/tests/fixtures/")
list(SORT sources)

if(FIX)
  execute_process(COMMAND ${CLANG_FORMAT} -i ${sources} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
  RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Sources not formatted (build the target 'format' to fix):\n${report}")
endif()
