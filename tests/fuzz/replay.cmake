# Every fuzz target is also built with the normal compiler, linked with a main that replays its
# corpus folder, and run by CTest as fuzz_replay_<corpus>: seconds, no libFuzzer needed.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
add_library(fuzz_replay_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
target_compile_options(fuzz_replay_main PRIVATE ${SQ_WARNINGS})
foreach(target ${SQ_FUZZ_TARGETS})
  string(REPLACE ":" ";" parts ${target})
  list(GET parts 0 name)
  list(GET parts 1 library)
  list(GET parts 2 corpus)
  add_executable(${name}_replay ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_compile_options(${name}_replay PRIVATE ${SQ_WARNINGS})
  target_link_libraries(${name}_replay PRIVATE ${library} fuzz_replay_main)
  add_test(NAME fuzz_replay_${corpus}
           COMMAND ${name}_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/${corpus})
endforeach()
