# The instruction definitions, their editors and the program-line parser.
lumvara_add_gtest(lumvex_tl_tests SEPARATE_FILES
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tl_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_define_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_laseron_paraset_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_point_widget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_motion_editor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_crosscheck_test.cpp
  LIBS lumvex_code pendant_test_app)
# The cross-check runs the controller side as lumvara-sim, a process of its own.
if(TARGET lumvex_tl_tests)
  add_dependencies(lumvex_tl_tests lumvara-sim)
  target_compile_definitions(lumvex_tl_tests PRIVATE
    LUMVARA_EXAMPLES="${PROJECT_SOURCE_DIR}/examples"
    LUMVARA_SIM="$<TARGET_FILE:lumvara-sim>")
endif()
