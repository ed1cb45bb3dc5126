# Tests of the application bundle. Included from bundle.cmake.
set(TW_FIXTURE_ROOT ${CMAKE_CURRENT_LIST_DIR}/fixture)
tarn_embed_web_root(fixture_assets "${TW_FIXTURE_ROOT}" tw::bundle_test::fixture_assets 9 TW_FIXTURE_ASSET_SOURCES)
add_library(tarn_bundle_fixture STATIC ${TW_FIXTURE_ASSET_SOURCES})
target_link_libraries(tarn_bundle_fixture PUBLIC tarn_bundle_core)

add_executable(tarn_bundle_tests
  ${CMAKE_CURRENT_LIST_DIR}/asset_server_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parts_test.cpp
)
target_link_libraries(tarn_bundle_tests PRIVATE tarn_bundle tarn_bundle_fixture tarn_embed_lib GTest::gtest_main)
tarn_test_code(tarn_bundle_tests)
target_compile_definitions(tarn_bundle_tests PRIVATE
  TW_FIXTURE_ROOT="${TW_FIXTURE_ROOT}"
  TW_WEB_ROOT="${TW_EMBEDDED_ROOT}"
  TW_PUBLIC_KEY_FILE="${CMAKE_CURRENT_SOURCE_DIR}/keys/tarnwick.pub")
include(GoogleTest)
gtest_discover_tests(tarn_bundle_tests TEST_PREFIX "bundle." DISCOVERY_TIMEOUT ${TW_DISCOVERY_TIMEOUT})

# The page policy in a real web view, through the framework's local origin
# (tarn_shell is defined by shell.cmake, included after this file).
add_executable(tarn_bundle_window_tests ${CMAKE_CURRENT_LIST_DIR}/policy_window_test.cpp)
target_link_libraries(tarn_bundle_window_tests PRIVATE tarn_shell tarn_bundle_fixture GTest::gtest_main)
tarn_test_code(tarn_bundle_window_tests)
target_compile_definitions(tarn_bundle_window_tests PRIVATE TW_FIXTURE_ROOT="${TW_FIXTURE_ROOT}")
gtest_discover_tests(tarn_bundle_window_tests TEST_PREFIX "bundle." DISCOVERY_TIMEOUT ${TW_DISCOVERY_TIMEOUT} DISCOVERY_MODE PRE_TEST
                     PROPERTIES TIMEOUT 300 LABELS window)

include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
