# File synchronisation with the controller, against a fake rsync and owner program.
lumvara_add_gtest(venkit_sync_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_tool_test.cpp
  LIBS venkit pendant_test_app)

# The same against a real rsync daemon on a loopback port (skipped without rsync).
lumvara_add_gtest(venkit_sync_daemon_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_daemon_test.cpp
  LIBS venkit pendant_test_app Qt5::Network)
