# The libFuzzer target over request resolution and lookup, built with clang
# (the project itself may be built with another compiler). A short run is a
# test; `cmake --build <dir> --target fuzz-asset-server-long` runs ten minutes.
find_program(TW_CLANGXX NAMES clang++ clang++-14)
if(NOT TW_CLANGXX)
  message(STATUS "clang++ not found: the asset server fuzz target is not built")
  return()
endif()

set(TW_FUZZ_BIN ${CMAKE_CURRENT_BINARY_DIR}/fuzz_asset_server)
set(TW_FUZZ_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_asset_server.cpp ${TW_FIXTURE_ASSET_SOURCES})
foreach(src ${TW_BUNDLE_HASH_SOURCES} ${TW_BUNDLE_CORE_SOURCES})
  list(APPEND TW_FUZZ_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${src})
endforeach()
file(GLOB TW_BUNDLE_HEADERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/bundle/*.hpp ${CMAKE_CURRENT_SOURCE_DIR}/app_config.hpp
     ${CMAKE_CURRENT_LIST_DIR}/fixture.hpp)
set(TW_FUZZ_DEFINES)
if(TARN_DEV_STANDIN)
  set(TW_FUZZ_DEFINES "-DTARN_DEV_STANDIN=\"${TARN_DEV_STANDIN}\"" "-DTARN_DEV_HOST=\"${TW_DEV_HOST}\"")
endif()
add_custom_command(
  OUTPUT ${TW_FUZZ_BIN}
  COMMAND ${TW_CLANGXX} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
          ${TW_FUZZ_DEFINES} -DTW_FIXTURE_ROOT="${TW_FIXTURE_ROOT}"
          -I${CMAKE_CURRENT_SOURCE_DIR}/src -I${CMAKE_CURRENT_SOURCE_DIR} -I${CMAKE_CURRENT_LIST_DIR}
          ${TW_FUZZ_SOURCES} -lbrotlidec -o ${TW_FUZZ_BIN}
  DEPENDS ${TW_FUZZ_SOURCES} ${TW_BUNDLE_HEADERS}
  COMMENT "Building the asset server fuzz target with clang"
  VERBATIM)
add_custom_target(fuzz_asset_server ALL DEPENDS ${TW_FUZZ_BIN})
# The fixture table is made by tarn_bundle_fixture's rule; without this order
# a parallel make runs the generator twice at once over the same files.
add_dependencies(fuzz_asset_server tarn_bundle_fixture)

set(TW_FUZZ_CORPUS ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus)
add_test(NAME bundle.fuzz_asset_server_short
  COMMAND sh -c "mkdir -p '${TW_FUZZ_CORPUS}' '${TW_FUZZ_CORPUS}-crashes' && exec '${TW_FUZZ_BIN}' -artifact_prefix='${TW_FUZZ_CORPUS}-crashes/' -max_total_time=5 -seed=1 -rss_limit_mb=2048 -print_final_stats=1 '${TW_FUZZ_CORPUS}' '${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds'")
add_custom_target(fuzz-asset-server-long
  COMMAND sh -c "mkdir -p '${TW_FUZZ_CORPUS}' '${TW_FUZZ_CORPUS}-crashes' && exec '${TW_FUZZ_BIN}' -artifact_prefix='${TW_FUZZ_CORPUS}-crashes/' -max_total_time=600 -rss_limit_mb=2048 -jobs=1 '${TW_FUZZ_CORPUS}' '${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds'"
  DEPENDS fuzz_asset_server
  USES_TERMINAL
  VERBATIM)
