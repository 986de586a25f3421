# The application shell, the catalog browser and their benchmark, driven through WebKitWebDriver
# against the real host and a real reference server on a free port with a fresh data folder.
find_package(ZLIB REQUIRED)

add_library(ordavin_e2e_program STATIC program_page.cpp reference_server.cpp)
target_link_libraries(ordavin_e2e_program PUBLIC ordavin_webdriver)

set(ordavin_shell_e2e_definitions
  ORDAVIN_E2E_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/ordavin-recording-exit"
  ORDAVIN_SERVER_BINARY="$<TARGET_FILE:ordavin-server>"
  ORDAVIN_DEMO_SEED="${PROJECT_SOURCE_DIR}/server/seed/demo.json"
  ORDAVIN_FULL_CATALOG="${PROJECT_SOURCE_DIR}/resources/fkko_ordavin.json.gz")

add_executable(ordavin_e2e_shell_tests shell_test.cpp)
target_link_libraries(ordavin_e2e_shell_tests PRIVATE ordavin_e2e_program GTest::gtest ZLIB::ZLIB)
target_compile_definitions(ordavin_e2e_shell_tests PRIVATE ${ordavin_shell_e2e_definitions})
add_dependencies(ordavin_e2e_shell_tests ordavin ordavin-server)

add_executable(ordavin_e2e_shell_bench shell_bench.cpp)
target_link_libraries(ordavin_e2e_shell_bench PRIVATE ordavin_e2e_program)
target_compile_definitions(ordavin_e2e_shell_bench PRIVATE ${ordavin_shell_e2e_definitions})
add_dependencies(ordavin_e2e_shell_bench ordavin ordavin-server)

# A full-HD screen, so that screenshots can show the window at 1920 x 1080.
set(ordavin_full_hd_xvfb ${XVFB_RUN} -a -s "-screen 0 1920x1080x24")
add_test(NAME e2e_shell COMMAND ${ordavin_full_hd_xvfb} $<TARGET_FILE:ordavin_e2e_shell_tests>)
set_tests_properties(e2e_shell PROPERTIES TIMEOUT 900)
add_test(NAME e2e_shell_bench COMMAND ${ordavin_full_hd_xvfb} $<TARGET_FILE:ordavin_e2e_shell_bench>)
set_tests_properties(e2e_shell_bench PROPERTIES TIMEOUT 600)
