# Project-wide target helpers: warnings and sanitizers go on targets, never global flags.

add_library(lumvara_warnings INTERFACE)
target_compile_options(lumvara_warnings INTERFACE -Wall -Wextra)

add_library(lumvara_sanitizers INTERFACE)
if(LUMVARA_SANITIZE STREQUAL "address")
  target_compile_options(lumvara_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(lumvara_sanitizers INTERFACE -fsanitize=address,undefined)
elseif(LUMVARA_SANITIZE STREQUAL "thread")
  target_compile_options(lumvara_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(lumvara_sanitizers INTERFACE -fsanitize=thread)
endif()

# Every project target takes warnings and the sanitizers of the build.
function(lumvara_target_defaults target)
  target_link_libraries(${target} PRIVATE lumvara_warnings lumvara_sanitizers)
endfunction()

# A GoogleTest executable from the given sources, registered with CTest.
function(lumvara_add_gtest name)
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMVARA_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  lumvara_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # One label each: gtest_discover_tests cannot pass a list through.
  set(label unit)
  if(ARG_TSAN)
    set(label tsan)
  endif()
  # Widget tests run without a display.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${label} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

if(LUMVARA_FUZZ)
  add_custom_target(fuzzers)
endif()

# A libFuzzer target; built only with LUMVARA_FUZZ on clang.
function(lumvara_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMVARA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  lumvara_target_defaults(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_dependencies(fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY LUMVARA_FUZZERS ${name})
endfunction()

macro(lumvara_add_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()
