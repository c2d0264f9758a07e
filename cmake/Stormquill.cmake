# Shared build rules: warnings for our own code and one static library per source folder.

set(SQ_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter)
# GCC 12 at -O3 warns of overlapping copies inside std::string's own "literal" + string
# (a known false alarm): the optimised benchmark build would fail on code that is sound.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND SQ_WARNINGS $<$<CONFIG:Release>:-Wno-restrict>)
endif()
# Our own code builds with no warning, so a new one fails the build; third-party headers come in
# as system headers and do not count. `cmake --compile-no-warning-as-error` lifts this for a
# compiler that warns where GCC 12 and Clang 14 do not.
set(CMAKE_COMPILE_WARNING_AS_ERROR ON)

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
  sq_unity_sources(sq_${area} ${sources})
  target_include_directories(sq_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(sq_${area} PRIVATE ${SQ_WARNINGS})
  sq_optional_libs(libs ${ARG_LIBS})
  target_link_libraries(sq_${area} PUBLIC ${libs})
  sq_record_area_links(${area} ${ARG_LIBS})
endfunction()

# sq_unity_sources(<target> <sources>...): the target's sources compile eight to a unit; alone,
# each spent most of its time reading the same standard, Qt and program headers. So the names in
# one source's anonymous namespace must differ from those of the other sources of its library.
# GCC takes a type in the anonymous namespace of such an included source for one in a header, and
# warns for nothing.
# Three kinds of source compile alone: one that includes the window system's headers (X11,
# reached through GLX and EGL: their macros such as Status and Bool break Qt's headers read after
# them), one that includes Qt's OpenGL headers (they bring GL/gl.h, which libepoxy's header must
# come before), and one with a using-directive at file level (it would reach the sources after it).
function(sq_unity_sources target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  foreach(source ${ARGN})
    file(STRINGS ${source} alone REGEX "^(#include <(epoxy/glx|epoxy/egl|EGL/|GL/|X11/|QOpenGL)|using namespace )")
    if(alone)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Remembers which of our areas an area links, for the layering test.
function(sq_record_area_links area)
  set(linked)
  foreach(lib ${ARGN})
    if(lib MATCHES "^sq_(.+)$")
      set(linked_area ${CMAKE_MATCH_1})
      if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${linked_area})
        list(APPEND linked ${linked_area})
      endif()
    endif()
  endforeach()
  list(JOIN linked ";" linked_text)
  set_property(GLOBAL APPEND_STRING PROPERTY SQ_AREA_LINKS "${area}:${linked_text}\n")
endfunction()

# The layering test: each folder of src/ includes only what its links reach.
function(sq_add_layering_test)
  get_property(links GLOBAL PROPERTY SQ_AREA_LINKS)
  set(links_file ${CMAKE_BINARY_DIR}/area_links.txt)
  file(WRITE ${links_file} "${links}")
  add_test(NAME layering
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -DLINKS_FILE=${links_file}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
endfunction()

# The formatting check runs as a test, so the test command keeps every source as .clang-format
# lays it out; the target `format` rewrites the sources in place.
function(sq_add_format_check)
  find_program(CLANG_FORMAT NAMES clang-format clang-format-14 REQUIRED)
  set(format_script -DPROJECT_DIR=${PROJECT_SOURCE_DIR} -DCLANG_FORMAT=${CLANG_FORMAT}
      -P ${PROJECT_SOURCE_DIR}/cmake/Format.cmake)
  add_test(NAME format-check COMMAND ${CMAKE_COMMAND} ${format_script})
  add_custom_target(format-check COMMAND ${CMAKE_COMMAND} ${format_script})
  add_custom_target(format COMMAND ${CMAKE_COMMAND} -DFIX=ON ${format_script})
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
