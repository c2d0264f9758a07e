# The program tests run the built programs, so these must exist first.
add_dependencies(converter_vectorbarge_test Vectorbarge)
