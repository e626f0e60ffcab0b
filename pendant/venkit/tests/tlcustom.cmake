lumvara_add_gtest(venkit_tlcustom_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tlcustom_command_test.cpp
  LIBS venkit)
