# pavona_add_test(NAME SOURCES... LIBS ...): one GoogleTest binary, tests found by ctest.
find_package(GTest REQUIRED)
include(GoogleTest)

function(pavona_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PAVONA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    PAVONA_BUNDLE_DIR="${PAVONA_BUNDLE_DIR}")
  add_dependencies(${name} pavona_bundle)
  # Tests that forget to set a temporary home still never touch the real one.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "PAVONA_HOME=${CMAKE_BINARY_DIR}/test-home")
endfunction()
