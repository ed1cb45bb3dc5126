#pragma once
// Shared helpers of the bundle tests.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bundle/asset_table.hpp"

namespace tw::bundle_test {

// The table the build made from tests/bundle/fixture.
const bundle::AssetTable& fixture_assets();

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string fixture_file(const std::string& relative) {
  return read_file(std::filesystem::path(TW_FIXTURE_ROOT) / relative);
}

}  // namespace tw::bundle_test
