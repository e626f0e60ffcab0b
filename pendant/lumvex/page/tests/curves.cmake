# The characteristic-curve page.
lumvara_add_gtest(lumvex_curve_page_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/curve_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/curve_chart_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/curve_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/curve_save_test.cpp
  LIBS lumvex_code pendant_test_app)
