#include "web_root.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tw::embed {

namespace fs = std::filesystem;

bundle::Result<std::vector<WebFile>> read_web_root(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return bundle::Error{"web root is not a folder: " + root.string()};
  std::vector<WebFile> files;
  fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec), end;
  if (ec) return bundle::Error{"cannot list " + root.string() + ": " + ec.message()};
  for (; it != end; it.increment(ec)) {
    if (ec) return bundle::Error{"cannot list " + root.string() + ": " + ec.message()};
    if (!it->is_regular_file(ec)) continue;
    WebFile f;
    f.path = it->path();
    f.key = "/" + fs::relative(f.path, root, ec).generic_string();
    if (ec) return bundle::Error{"cannot name " + f.path.string() + ": " + ec.message()};
    std::ifstream in(f.path, std::ios::binary);
    if (!in) return bundle::Error{"cannot read " + f.path.string()};
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return bundle::Error{"cannot read " + f.path.string()};
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const WebFile& a, const WebFile& b) { return a.key < b.key; });
  return files;
}

}  // namespace tw::embed
