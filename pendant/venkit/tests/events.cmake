# The event bus: record, handlers, subscriptions, the bus itself, adapters and filters.
lumvara_add_gtest(venkit_event_tests TSAN SEPARATE_FILES
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/event_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_handler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_subscription_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_system_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_system_threads_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/event_compat_test.cpp
  LIBS venkit)
