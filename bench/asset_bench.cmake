# Benchmark of the asset server against a bare Brotli decode and a memory copy,
# and of reading the whole table (not a test).
# Included from desktop/shell/bundle.cmake.
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found: asset_server_bench is not built")
  return()
endif()
add_executable(asset_server_bench ${CMAKE_CURRENT_LIST_DIR}/asset_server_bench.cpp)
# The generator rebuilds the table with every file compressed, to compare.
target_link_libraries(asset_server_bench PRIVATE tarn_bundle tarn_embed_lib benchmark::benchmark)
