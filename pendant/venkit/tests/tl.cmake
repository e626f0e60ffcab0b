lumvara_add_gtest(venkit_tl_tests SEPARATE_FILES
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tl_slot_registry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_content_base_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_base_widget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_registration_test.cpp
  LIBS venkit pendant_test_app)
