# The weld data page: process data sets and speed-matching tables, loading, editing, checks,
# saving and editability.
lumvara_add_gtest(lumvex_weld_data_page_tests SEPARATE_FILES
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/setup_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/welddata_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weld_param_set_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weld_data_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weld_match_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weld_data_look_test.cpp
  LIBS lumvex_code pendant_test_app)
