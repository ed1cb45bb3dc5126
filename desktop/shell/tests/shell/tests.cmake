# Unit tests of the shell's logic (no display) and window tests of the real
# program (run under xvfb-run by `make test-cpp`).
add_executable(tarn_shell_unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/handover_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_state_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/policy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_rule_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_logic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bundle_test.cpp
)
target_link_libraries(tarn_shell_unit_tests PRIVATE tarn_shell GTest::gtest_main)
gtest_discover_tests(tarn_shell_unit_tests DISCOVERY_MODE PRE_TEST)

add_executable(tarn_shell_window_tests ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_window_test.cpp)
target_link_libraries(tarn_shell_window_tests PRIVATE tarn_framework_logic GTest::gtest_main nlohmann_json::nlohmann_json)
target_compile_definitions(tarn_shell_window_tests PRIVATE
  TW_PROGRAM="$<TARGET_FILE:tarnwick_test>"
  TW_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  TW_PUBLIC_DIR="${TW_WEB_ROOT}")
add_dependencies(tarn_shell_window_tests tarnwick_test)
gtest_discover_tests(tarn_shell_window_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 90 LABELS window)

add_executable(tarn_shell_update_tests ${CMAKE_CURRENT_LIST_DIR}/update_window_test.cpp)
target_link_libraries(tarn_shell_update_tests PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json
                      PkgConfig::TW_SODIUM_SHELL Threads::Threads)
target_compile_definitions(tarn_shell_update_tests PRIVATE
  TW_PROGRAM="$<TARGET_FILE:tarnwick_test>"
  TW_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures")
add_dependencies(tarn_shell_update_tests tarnwick_test)
gtest_discover_tests(tarn_shell_update_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 90 LABELS window)
