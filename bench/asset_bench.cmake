# Benchmark of the asset server against a bare Brotli decode (not a test).
# Included from desktop/shell/bundle.cmake.
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found: asset_server_bench is not built")
  return()
endif()
add_executable(asset_server_bench ${CMAKE_CURRENT_LIST_DIR}/asset_server_bench.cpp)
target_link_libraries(asset_server_bench PRIVATE tarn_bundle benchmark::benchmark)
