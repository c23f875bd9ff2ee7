# pavona_add_test(NAME SOURCES... LIBS ...): one GoogleTest binary, tests found by ctest.
find_package(GTest REQUIRED)
include(GoogleTest)

# A loaded machine runs the sanitizer build several times slower; raise this there.
set(PAVONA_TEST_TIMEOUT 300 CACHE STRING "Seconds a test may run before ctest stops it")

# GoogleTest's headers (and the standard ones every test uses), compiled once for all test
# programs instead of once per test file. An executable like the tests, so that its flags
# (position-independent code for executables among them) match theirs.
# GCC 12, optimising, reports a copy of more than half the address space inside std::string's
# insert at the front (a literal + a temporary string, as the tests build their messages), as
# -Wstringop-overflow, and as -Warray-bounds where that one is off: the path it warns about is
# one the string's length check never lets through, a false positive of that release like the
# -Wrestrict one in PavonaCompilerSettings.cmake. Where the warning lands moves with inlining
# and batching, always inside the standard library's copy; the tests run under
# AddressSanitizer in ./test, which finds a real overflow or access out of bounds. The program
# and its libraries keep both warnings, and so does an unoptimised build of the tests, where
# they do not arise.
set(PAVONA_TEST_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND PAVONA_TEST_OPTIONS
       $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overflow> $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds>)
endif()

if(NOT TARGET pavona_test_headers)
  add_executable(pavona_test_headers EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/TestHeaders.cc)
  target_compile_options(pavona_test_headers PRIVATE ${PAVONA_TEST_OPTIONS})
  target_link_libraries(pavona_test_headers PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(pavona_test_headers PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <filesystem> <functional> <map> <memory> <optional>
    <string> <string_view> <vector>)
endif()

function(pavona_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${PAVONA_TEST_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM pavona_test_headers)
  target_compile_definitions(${name} PRIVATE
    PAVONA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    PAVONA_BUNDLE_DIR="${PAVONA_BUNDLE_DIR}")
  add_dependencies(${name} pavona_bundle)
  # Tests that forget to set a temporary home still never touch the real one.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${PAVONA_TEST_TIMEOUT} ENVIRONMENT "PAVONA_HOME=${CMAKE_BINARY_DIR}/test-home")
endfunction()

# pavona_fixture_dict(LEXICON DICT): a test dictionary built from a fixture lexicon by the
# same builder and spellings as the shipped one.
function(pavona_fixture_dict lexicon dict)
  get_filename_component(dir ${dict} DIRECTORY)
  get_filename_component(name ${lexicon} NAME_WE)
  set(spellings ${PROJECT_SOURCE_DIR}/resources/dict/spellings.txt)
  add_custom_command(
    OUTPUT ${dict}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND dictbuild --quiet --lexicon ${lexicon} --spellings ${spellings} --dict ${dict}
    DEPENDS dictbuild ${lexicon} ${spellings}
    COMMENT "Building the fixture dictionary of ${name}")
endfunction()
