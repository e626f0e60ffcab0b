# The facade: transport, links, watches, robot state, project data, IO lists, system events.
lumvara_add_gtest(venkit_facade_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/facade_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_links_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_watch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_robot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_io_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/facade_project_test.cpp
  LIBS venkit)
