# The plugin object, its physical buttons, main page, status indicator and monitor dialog.
find_package(Qt5 5.15 REQUIRED COMPONENTS Test)

lumvara_add_gtest(lumvex_shell_tests SEPARATE_FILES
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/shell_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/status_indicator_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/button_reply_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/monitor_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/buttons_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_page_test.cpp
  LIBS lumvex_code pendant_test_app Qt5::Test)
