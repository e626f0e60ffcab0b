# Project-wide target helpers: warnings and sanitizers go on targets, never global flags.

add_library(lumvara_warnings INTERFACE)
target_compile_options(lumvara_warnings INTERFACE -Wall -Wextra)

add_library(lumvara_sanitizers INTERFACE)
if(LUMVARA_SANITIZE STREQUAL "address")
  target_compile_options(lumvara_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(lumvara_sanitizers INTERFACE -fsanitize=address,undefined)
elseif(LUMVARA_SANITIZE STREQUAL "thread")
  target_compile_options(lumvara_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  # Boost.Asio fences each handler call, which the sanitizer does not model, and GCC warns in
  # every file that runs a handler. Handlers pass through the scheduler's locked queue, which
  # the sanitizer does see.
  target_compile_options(lumvara_sanitizers INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
  target_link_options(lumvara_sanitizers INTERFACE -fsanitize=thread)
endif()

# Every project target takes warnings and the sanitizers of the build.
function(lumvara_target_defaults target)
  target_link_libraries(${target} PRIVATE lumvara_warnings lumvara_sanitizers)
endfunction()

# Test code is built with -Og in the sanitizer trees: optimising it at -O1 doubled a test file's
# compile time, while the code under test keeps the tree's own level.
function(lumvara_test_code_defaults target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-Og>)
endfunction()

# Headers that most test files parse: GoogleTest and the standard library, Boost's and jsoncpp's
# for the controller plugin's tests, Qt's for the pendant's.
set(LUMVARA_PCH_HEADERS_plain
  <gtest/gtest.h> <algorithm> <atomic> <chrono> <condition_variable> <functional> <future>
  <map> <memory> <mutex> <optional> <set> <string> <thread> <vector>)
set(LUMVARA_PCH_HEADERS_laserweld ${LUMVARA_PCH_HEADERS_plain}
  <json/json.h> <boost/thread/shared_mutex.hpp>)
set(LUMVARA_PCH_HEADERS_qt ${LUMVARA_PCH_HEADERS_plain}
  <QApplication> <QComboBox> <QCoreApplication> <QDir> <QFile> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QJsonValue> <QLabel> <QList> <QObject> <QPointer>
  <QPushButton> <QRegularExpression> <QSpinBox> <QString> <QStringList> <QTemporaryDir>
  <QVariant> <QVBoxLayout> <QWidget>)

# One precompiled header per kind of test executable, built once on a small executable of its
# own with the same flags and reused by every test of that kind; the Qt kind for tests of Qt
# code, the plugin's for tests of its code (Boost's macros). GCC only: it checks each use and
# falls back to the headers, where clang would stop at the first differing macro. Returns the
# executable that holds it, or nothing.
function(lumvara_test_pch_host out libs)
  set(${out} "" PARENT_SCOPE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(CMAKE_AUTOMOC)
    set(kind qt)
    set(kind_libs Qt5::Widgets)
  elseif(laserweld_code IN_LIST libs)
    set(kind laserweld)
    set(kind_libs Boost::thread Boost::system PkgConfig::JSONCPP)
  else()
    set(kind plain)
  endif()
  set(host lumvara_pch_${kind})
  # Made before its first user: a reused header must be known when that user is generated.
  if(NOT TARGET ${host})
    set(main ${CMAKE_BINARY_DIR}/${host}.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
    add_executable(${host} EXCLUDE_FROM_ALL ${main})
    lumvara_target_defaults(${host})
    lumvara_test_code_defaults(${host})
    target_link_libraries(${host} PRIVATE GTest::gtest Threads::Threads ${kind_libs})
    target_precompile_headers(${host} PRIVATE ${LUMVARA_PCH_HEADERS_${kind}})
  endif()
  set(${out} ${host} PARENT_SCOPE)
endfunction()

# Files are compiled in batches of eight: most of a file's compile time goes to code the files of
# one target share (the runtime's, Boost's, Qt's and GoogleTest's headers and templates), which a
# batch parses once. Test files whose file-scope names clash keep apart (SEPARATE_FILES).
function(lumvara_unity_build target)
  # Fuzz targets compile some library sources into themselves, for coverage: a batched library
  # would define those a second time in the batch that links.
  if(LUMVARA_FUZZ)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A batch includes its files, so GCC takes a type in a file's anonymous namespace (a test
  # fixture, say) for one in a header and warns about everything derived from it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# A GoogleTest executable from the given sources, registered with CTest.
function(lumvara_add_gtest name)
  cmake_parse_arguments(ARG "TSAN;SEPARATE_FILES" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMVARA_TESTS)
    return()
  endif()
  lumvara_test_pch_host(pch_host "${ARG_LIBS}")
  add_executable(${name} ${ARG_SOURCES})
  lumvara_target_defaults(${name})
  lumvara_test_code_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(pch_host)
    target_precompile_headers(${name} REUSE_FROM ${pch_host})
  endif()
  if(NOT ARG_SEPARATE_FILES)
    lumvara_unity_build(${name})
  endif()
  set(label unit)
  if(ARG_TSAN)
    set(label tsan)
  endif()
  # A few shards of each executable rather than a process per test: starting a sanitized
  # process with its libraries costs more than most tests it would run. Widget tests run
  # without a display.
  math(EXPR last "${LUMVARA_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}/${shard} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name}/${shard} PROPERTIES
      LABELS ${label} TIMEOUT 1200
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${LUMVARA_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# Test-support sources that several test executables share, compiled once.
function(lumvara_add_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMVARA_TESTS)
    return()
  endif()
  add_library(${name} OBJECT ${ARG_SOURCES})
  lumvara_target_defaults(${name})
  lumvara_test_code_defaults(${name})
  lumvara_unity_build(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} GTest::gtest Threads::Threads)
endfunction()

if(LUMVARA_FUZZ)
  add_custom_target(fuzzers)
endif()

# A libFuzzer target; built only with LUMVARA_FUZZ on clang. SEEDS (files or globs) are the
# inputs a run starts from: random bytes rarely get past a parser. Their list goes to
# fuzz/seeds/<name> in the build tree, one file a line, for run_fuzzers in scripts/lib.sh.
function(lumvara_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT LUMVARA_FUZZ)
    return()
  endif()
  file(GLOB seeds CONFIGURE_DEPENDS ${ARG_SEEDS})
  if(ARG_SEEDS AND NOT seeds)
    message(FATAL_ERROR "${name}: no seed matches ${ARG_SEEDS}")
  endif()
  list(JOIN seeds "\n" seed_lines)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/seeds/${name} CONTENT "${seed_lines}\n")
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
