# The toolkit's scaling helpers and its JSON, IO-port and register list helpers.
lumvara_add_gtest(lumvex_uiscale_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/uiscale_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uiscale_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_common_test.cpp
  LIBS lumvex_code pendant_test_app)
