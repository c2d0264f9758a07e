# The program tests run the built program, so it must exist first.
add_dependencies(tableferry_tableferry_test Tableferry)
