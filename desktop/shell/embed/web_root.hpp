#pragma once
// Reads every file under a web root, subfolders included.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace tw::embed {

struct WebFile {
  std::string key;  // "/" + the path below the root with "/" separators
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
};

// Sorted by key. Anything that is not a regular file (or a link to one) is
// skipped; a file that cannot be read is an error.
bundle::Result<std::vector<WebFile>> read_web_root(const std::filesystem::path& root);

}  // namespace tw::embed
