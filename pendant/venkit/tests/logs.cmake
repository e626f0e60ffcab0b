# Plugin log files and the one-line loggers.
lumvara_add_gtest(venkit_log_tests TSAN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/log_file_manager_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_test_support.cpp
  LIBS venkit)
