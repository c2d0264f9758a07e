# Checks that every file of src/<area>/ includes headers only of its own area and of the areas
# whose libraries it links (directly or through them), so that the links set in
# src/<area>/CMakeLists.txt are the one statement of which folder may use which; and that those
# links form no cycle, so that every folder builds on the folders below it only.
#
# Run as: cmake -DSOURCE_DIR=<src> -DLINKS_FILE=<file> -P CheckLayering.cmake
# LINKS_FILE holds one line per area: "<area>:<linked area>;<linked area>;...".

cmake_minimum_required(VERSION 3.25)

file(STRINGS ${LINKS_FILE} lines)
set(areas)
foreach(line ${lines})
  string(REPLACE ":" ";" parts "${line}")
  list(POP_FRONT parts area)
  list(APPEND areas ${area})
  set(links_${area} ${parts})
endforeach()

# The areas an area may include: itself and everything its links reach.
function(reachable area out)
  set(result ${area})
  set(queue ${links_${area}})
  while(queue)
    list(POP_FRONT queue next)
    if(NOT next IN_LIST result)
      list(APPEND result ${next})
      list(APPEND queue ${links_${next}})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(violations 0)

# A cycle: the folders that reach an area and are reached by it (its strongly connected part),
# reported once, by the first of them in link order.
set(reported)
foreach(area ${areas})
  if(area IN_LIST reported)
    continue()
  endif()
  reachable(${area} reached)
  set(cycle)
  foreach(other ${reached})
    reachable(${other} back)
    if(area IN_LIST back AND NOT other STREQUAL area)
      list(APPEND cycle ${other})
    endif()
  endforeach()
  if(cycle OR area IN_LIST links_${area})
    list(PREPEND cycle ${area})
    list(APPEND reported ${cycle})
    list(TRANSFORM cycle PREPEND "src/")
    list(TRANSFORM cycle APPEND "/")
    list(JOIN cycle ", " folders)
    message(SEND_ERROR "The links form a cycle through ${folders}")
    math(EXPR violations "${violations} + 1")
  endif()
endforeach()

foreach(area ${areas})
  reachable(${area} allowed)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${area}/*.h ${SOURCE_DIR}/${area}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(include ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${include}")
      if(included IN_LIST areas AND NOT included IN_LIST allowed)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        message(SEND_ERROR "${name}: ${include} reaches src/${included}/, which src/${area}/ "
                           "does not link")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations EQUAL 0)
  list(LENGTH areas count)
  message(STATUS "Layering holds for ${count} folders")
endif()
