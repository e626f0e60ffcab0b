# The instruction definitions, their editors and the program-line parser. The tests link the
# instruction sources (and the scaling helpers they use) on their own, so that pages being
# built elsewhere in the plugin do not hold them up.
file(GLOB lumvex_tl_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../*.cpp)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../../UiScale.cpp)
  list(APPEND lumvex_tl_sources ${CMAKE_CURRENT_LIST_DIR}/../../UiScale.cpp)
endif()
add_library(lumvex_tl_code STATIC ${lumvex_tl_sources})
target_include_directories(lumvex_tl_code PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(lumvex_tl_code PUBLIC venkit)
lumvara_target_defaults(lumvex_tl_code)

lumvara_add_gtest(lumvex_tl_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tl_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_define_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_laseron_paraset_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_point_widget_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tl_motion_editor_test.cpp
  LIBS lumvex_tl_code pendant_test_app)
