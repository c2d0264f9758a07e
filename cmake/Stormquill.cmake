# Shared build rules: warnings for our own code and one static library per source folder.

set(SQ_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter)

# sq_area_library(<area> [LIBS ...]): builds every .cpp of src/<area>/ (but main.cpp)
# into the static library sq_<area>. Folders with no sources yet define nothing.
function(sq_area_library area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(sq_${area} STATIC ${sources})
  target_include_directories(sq_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(sq_${area} PRIVATE ${SQ_WARNINGS})
  sq_optional_libs(libs ${ARG_LIBS})
  target_link_libraries(sq_${area} PUBLIC ${libs})
endfunction()

# Our own libraries named as link dependencies count only once they exist, so a folder can be
# built and tested before the folders it will later use have any sources.
function(sq_optional_libs out)
  set(result)
  foreach(lib ${ARGN})
    if(lib MATCHES "^sq_")
      list(APPEND result "$<TARGET_NAME_IF_EXISTS:${lib}>")
    else()
      list(APPEND result ${lib})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# sq_program(<name> SOURCES ... LIBS ...): a program in the program folder.
function(sq_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${SQ_WARNINGS})
  sq_optional_libs(libs ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE ${libs})
endfunction()
