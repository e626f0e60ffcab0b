# The weld setup and laser tracking pages and the helpers every configuration page shares.
lumvara_add_gtest(lumvex_setup_page_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/setup_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_reply_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_style_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weld_setting_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/laser_tracking_page_test.cpp
  LIBS lumvex_code pendant_test_app)
