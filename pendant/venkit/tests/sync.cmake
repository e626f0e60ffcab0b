# File synchronisation with the controller, against a fake rsync and owner program.
lumvara_add_gtest(venkit_sync_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_tool_test.cpp
  LIBS venkit pendant_test_app)
