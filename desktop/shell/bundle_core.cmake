# The bundle's plain C++ parts, no embedded data: the key hash, lookup,
# decoding and the asset server. Included by bundle.cmake and by the fuzzer's
# own build, so both compile the same sources with the same settings.

# The key hash, shared by the generator and the lookup. The generator links
# only this, so editing the run-time side does not remake the tables.
add_library(tarn_bundle_hash STATIC ${CMAKE_CURRENT_LIST_DIR}/src/bundle/perfect_hash.cpp)
target_include_directories(tarn_bundle_hash PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/src
  ${CMAKE_CURRENT_LIST_DIR})

add_library(tarn_bundle_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/asset_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/asset_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/content_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/os_random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/page_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/request_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/semver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/bundle/window_icon.cpp
)
target_include_directories(tarn_bundle_core PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/src
  ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarn_bundle_core PUBLIC tarn_bundle_hash PkgConfig::TW_BROTLI)
if(TARN_DEV_STANDIN)
  string(REGEX REPLACE ":[0-9]+$" "" TW_DEV_HOST "${TARN_DEV_STANDIN}")
  target_compile_definitions(tarn_bundle_core PUBLIC
    TARN_DEV_STANDIN="${TARN_DEV_STANDIN}" TARN_DEV_HOST="${TW_DEV_HOST}")
endif()
