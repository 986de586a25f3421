# Helpers that add a test suite or a benchmark in one call. The support libraries they link are
# in tests/support (ordavin_test_support) and tests/e2e/support (ordavin_e2e_support); see
# tests/README.md.

# ordavin_add_test_suite(NAME <name> SOURCES <files...> [LIBRARIES <targets...>]
#                        [DEFINITIONS <definitions...>])
# A GoogleTest executable ordavin_<name>_tests with the test-support library and gtest_main, its
# tests registered one by one with CTest.
function(ordavin_add_test_suite)
  cmake_parse_arguments(PARSE_ARGV 0 suite "" "NAME" "SOURCES;LIBRARIES;DEFINITIONS")
  set(target ordavin_${suite_NAME}_tests)
  add_executable(${target} ${suite_SOURCES})
  target_link_libraries(${target} PRIVATE ${suite_LIBRARIES} ordavin_test_support
                                          GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE ${suite_DEFINITIONS})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endfunction()

# ordavin_add_e2e_suite(NAME <name> SOURCES <files...> [LIBRARIES <targets...>]
#                       [DEFINITIONS <definitions...>] [TIMEOUT <seconds>])
# An end-to-end suite: the executable ordavin_e2e_<name>_tests with the end-to-end support
# library and its main (the shared E2eEnvironment), registered as the CTest test e2e_<name> under
# a full-HD Xvfb screen. It depends on the program and the reference server.
function(ordavin_add_e2e_suite)
  cmake_parse_arguments(PARSE_ARGV 0 suite "" "NAME;TIMEOUT" "SOURCES;LIBRARIES;DEFINITIONS")
  if(NOT suite_TIMEOUT)
    set(suite_TIMEOUT 900)
  endif()
  set(target ordavin_e2e_${suite_NAME}_tests)
  add_executable(${target} ${suite_SOURCES})
  target_link_libraries(${target} PRIVATE ${suite_LIBRARIES} ordavin_e2e_main)
  target_compile_definitions(${target} PRIVATE ${suite_DEFINITIONS})
  add_dependencies(${target} ordavin ordavin-server)
  add_test(NAME e2e_${suite_NAME}
           COMMAND ${ORDAVIN_XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${target}>)
  set_tests_properties(e2e_${suite_NAME} PROPERTIES TIMEOUT ${suite_TIMEOUT})
endfunction()

# ordavin_add_benchmark(NAME <name> SOURCES <files...> [LIBRARIES <targets...>]
#                       [DEFINITIONS <definitions...>] [DEPENDS <targets...>])
# A benchmark executable ordavin_<name>_bench, built by the target ordavin_benchmarks that
# scripts/bench.sh builds before it runs them. Benchmarks print figures and assert nothing.
function(ordavin_add_benchmark)
  cmake_parse_arguments(PARSE_ARGV 0 bench "" "NAME" "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS")
  set(target ordavin_${bench_NAME}_bench)
  add_executable(${target} ${bench_SOURCES})
  target_link_libraries(${target} PRIVATE ${bench_LIBRARIES})
  target_compile_definitions(${target} PRIVATE ${bench_DEFINITIONS})
  if(bench_DEPENDS)
    add_dependencies(${target} ${bench_DEPENDS})
  endif()
  add_dependencies(ordavin_benchmarks ${target})
endfunction()
