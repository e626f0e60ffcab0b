# Tests of the shared widgets and of the plugin's resources.
find_package(Qt5 5.15 REQUIRED COMPONENTS Test)

lumvara_add_gtest(lumvex_widget_tests SEPARATE_FILES
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/widgets_app_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stackedwidgetfit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/enablebutton_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/customchart_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/headerwidgetview_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
  LIBS lumvex_code pendant_test_app Qt5::Test)
if(TARGET lumvex_widget_tests)
  target_compile_definitions(lumvex_widget_tests PRIVATE
    LUMVEX_RESOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/../resources")
endif()
