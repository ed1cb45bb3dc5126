# The libFuzzer target over request resolution and lookup. It needs clang
# while the project may be built with another compiler, so it is a build of
# its own (fuzz/) that links the bundle core. It is built only when the tests
# ask for it: the short run is a test, and
# `cmake --build <dir> --target fuzz-asset-server-long` runs ten minutes.
find_program(TW_CLANGXX NAMES clang++ clang++-14)
find_program(TW_CLANG NAMES clang clang-14)
if(NOT TW_CLANGXX OR NOT TW_CLANG)
  message(STATUS "clang not found: the asset server fuzz target is not built")
  return()
endif()

include(ExternalProject)
set(TW_FUZZ_DIR ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
set(TW_FUZZ_BIN ${TW_FUZZ_DIR}/fuzz_asset_server)
set(TW_FUZZ_ARGS
  -DCMAKE_C_COMPILER:FILEPATH=${TW_CLANG}
  -DCMAKE_CXX_COMPILER:FILEPATH=${TW_CLANGXX}
  -DTW_SHELL_DIR:PATH=${CMAKE_CURRENT_SOURCE_DIR}
  -DTW_FIXTURE_ROOT:PATH=${TW_FIXTURE_ROOT}
  -DTW_FIXTURE_SOURCES:STRING=${TW_FIXTURE_ASSET_SOURCES})
if(TARN_DEV_STANDIN)
  list(APPEND TW_FUZZ_ARGS -DTARN_DEV_STANDIN:STRING=${TARN_DEV_STANDIN})
endif()
ExternalProject_Add(fuzz_asset_server
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz
  BINARY_DIR ${TW_FUZZ_DIR}
  CMAKE_CACHE_ARGS ${TW_FUZZ_ARGS}
  INSTALL_COMMAND ""
  # Its own build tracks the sources; the outer one only hands over.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TW_FUZZ_BIN}
  EXCLUDE_FROM_ALL ${TW_SIDE_BUILD_EXCLUDED})
# The fixture table's sources come from tarn_bundle_fixture's rule.
add_dependencies(fuzz_asset_server tarn_bundle_fixture)

set(TW_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus)
add_test(NAME bundle.fuzz_asset_server_build
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target fuzz_asset_server)
# A compile of a few minutes: started first, so the window tests run beside it.
set_tests_properties(bundle.fuzz_asset_server_build PROPERTIES FIXTURES_SETUP fuzz_asset_server TIMEOUT 600 COST 1000)
add_test(NAME bundle.fuzz_asset_server_short
  COMMAND sh -c "mkdir -p '${TW_FUZZ_CORPUS}' '${TW_FUZZ_CORPUS}-crashes' && exec '${TW_FUZZ_BIN}' -artifact_prefix='${TW_FUZZ_CORPUS}-crashes/' -max_total_time=5 -seed=1 -rss_limit_mb=2048 -print_final_stats=1 '${TW_FUZZ_CORPUS}' '${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds'")
set_tests_properties(bundle.fuzz_asset_server_short PROPERTIES FIXTURES_REQUIRED fuzz_asset_server)
add_custom_target(fuzz-asset-server-long
  COMMAND sh -c "mkdir -p '${TW_FUZZ_CORPUS}' '${TW_FUZZ_CORPUS}-crashes' && exec '${TW_FUZZ_BIN}' -artifact_prefix='${TW_FUZZ_CORPUS}-crashes/' -max_total_time=600 -rss_limit_mb=2048 -jobs=1 '${TW_FUZZ_CORPUS}' '${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds'"
  DEPENDS fuzz_asset_server
  USES_TERMINAL
  VERBATIM)
