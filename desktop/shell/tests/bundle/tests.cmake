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
target_compile_definitions(tarn_bundle_tests PRIVATE
  TW_FIXTURE_ROOT="${TW_FIXTURE_ROOT}"
  TW_WEB_ROOT="${TW_WEB_ROOT}"
  TW_PUBLIC_KEY_FILE="${CMAKE_CURRENT_SOURCE_DIR}/keys/tarnwick.pub")
include(GoogleTest)
gtest_discover_tests(tarn_bundle_tests TEST_PREFIX "bundle." DISCOVERY_TIMEOUT 30)

include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake OPTIONAL)
