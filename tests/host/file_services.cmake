# Tests of the host's file services: transfers, the local document store, the catalog files.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(ZLIB REQUIRED)

add_executable(ordavin_file_services_tests
  ${CMAKE_CURRENT_LIST_DIR}/catalog_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_io_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_store_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfer_test.cpp
)
target_compile_definitions(ordavin_file_services_tests PRIVATE
  ORDAVIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(ordavin_file_services_tests PRIVATE
  ordavin_core PkgConfig::HTTPLIB ZLIB::ZLIB GTest::gtest_main)
gtest_discover_tests(ordavin_file_services_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)

# The scripted dialogs exist only in the end-to-end variant of the host.
if(ORDAVIN_E2E)
  target_sources(ordavin_file_services_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/scripted_dialogs_test.cpp)
endif()
