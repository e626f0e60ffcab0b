# The weld IO page: its rows and port lists, loading, checks, saving and editability.
lumvara_add_gtest(lumvex_weldio_page_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/setup_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weldio_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weldio_rows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weldio_save_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weldio_layout_test.cpp
  LIBS lumvex_code pendant_test_app)
