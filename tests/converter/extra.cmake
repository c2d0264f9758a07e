# The program tests run the built programs, so these must exist first.
add_dependencies(${SQ_AREA_TESTS} Vectorbarge)
