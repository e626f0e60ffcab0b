# The instruction definitions, their editors and the program-line parser.
lumvara_add_gtest(lumvex_tl_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tl_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_define_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_laseron_paraset_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_point_widget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_motion_editor_test.cpp
  LIBS lumvex_code pendant_test_app)
if(TARGET lumvex_tl_tests)
  target_compile_definitions(lumvex_tl_tests PRIVATE
    LUMVARA_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
endif()
