# The facade's IO writes, persistent variables, point and variable changes, full requests,
# projects and moves.
lumvara_add_gtest(venkit_facade_data_tests SEPARATE_FILES
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/facade_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_motion_test.cpp
  LIBS venkit pendant_test_app)
