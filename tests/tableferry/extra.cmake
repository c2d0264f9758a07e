# The program tests run the built program, so it must exist first.
add_dependencies(${SQ_AREA_TESTS} Tableferry)
