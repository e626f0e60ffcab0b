# Tests of the shared widgets and of the plugin's resources.
find_package(Qt5 5.15 REQUIRED COMPONENTS Test)

set(lumvex_widget_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/widgets_app_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stackedwidgetfit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enablebutton_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/customchart_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headerwidgetview_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp)
# The resources belong to lumvex_code; until its build lists them the tests compile them here.
get_target_property(lumvex_code_sources lumvex_code SOURCES)
if(NOT lumvex_code_sources MATCHES "lumvex_asset\\.qrc")
  list(APPEND lumvex_widget_test_sources ${CMAKE_CURRENT_LIST_DIR}/../resources/lumvex_asset.qrc)
endif()

lumvara_add_gtest(lumvex_widget_tests SOURCES ${lumvex_widget_test_sources}
  LIBS lumvex_code Qt5::Test)
if(TARGET lumvex_widget_tests)
  set_target_properties(lumvex_widget_tests PROPERTIES AUTORCC ON)
  target_compile_definitions(lumvex_widget_tests PRIVATE
    LUMVEX_RESOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/../resources")
endif()
