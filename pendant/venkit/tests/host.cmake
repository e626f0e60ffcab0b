# Plugin registration, the host module, the setting page and the plugin functions.
lumvara_add_gtest(venkit_host_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/host_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_register_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_host_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_functions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_setting_page_test.cpp
  LIBS venkit pendant_test_app)
