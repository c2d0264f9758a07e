# The panel tests drive the windows through Qt's test helpers.
target_link_libraries(${SQ_AREA_TESTS} PRIVATE Qt6::Test)
