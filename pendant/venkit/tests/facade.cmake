# The facade: transport, links, watches, robot state, project data, IO lists, system events.
lumvara_add_gtest(venkit_facade_tests SEPARATE_FILES
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/facade_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_links_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_watch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_robot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_io_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_project_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_system_events_test.cpp
  LIBS venkit pendant_test_app)

# The facade's start: each test makes the facade in a fresh process.
lumvara_add_gtest(venkit_facade_start_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/facade_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_start_test.cpp
  LIBS venkit)
