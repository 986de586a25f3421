# End-to-end test of saving, exporting and opening documents through the scripted dialogs.
add_executable(ordavin_e2e_documents_tests ${CMAKE_CURRENT_LIST_DIR}/documents_test.cpp)
target_link_libraries(ordavin_e2e_documents_tests PRIVATE ordavin_webdriver GTest::gtest_main)
target_compile_definitions(ordavin_e2e_documents_tests PRIVATE
  ORDAVIN_E2E_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/ordavin-recording-exit")
add_dependencies(ordavin_e2e_documents_tests ordavin)
add_test(NAME e2e_documents COMMAND ${XVFB_RUN} -a $<TARGET_FILE:ordavin_e2e_documents_tests>)
set_tests_properties(e2e_documents PROPERTIES TIMEOUT 600)
