/*
 * Reads every regular file under a folder, following linked folders, into WebFile records keyed by
 * "/" plus the path below the root. The first listing or read error stops the walk, and the files
 * come back sorted by key.
 */
#include "web_root.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tw::embed {

namespace fs = std::filesystem;

bundle::Result<std::vector<WebFile>> read_web_root(const fs::path& given_root) {
  fs::path root = given_root.lexically_normal();
  // lexically_normal keeps a trailing separator as an empty file name; dropping it makes "dir/"
  // list as "dir". A root like "/" has no relative path and stays as it is.
  if (!root.has_filename() && root.has_relative_path()) root = root.parent_path();  // "dir/" is "dir"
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
    // The path as listed, not as resolved: a linked file or folder keeps the
    // name it has in the web root.
    f.key = "/" + f.path.lexically_relative(root).generic_string();
    std::ifstream in(f.path, std::ios::binary);
    if (!in) return bundle::Error{"cannot read " + f.path.string()};
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return bundle::Error{"cannot read " + f.path.string()};
    files.push_back(std::move(f));
  }
  // Sorting by key makes the result independent of the order the folder is listed in.
  std::sort(files.begin(), files.end(), [](const WebFile& a, const WebFile& b) { return a.key < b.key; });
  return files;
}

}  // namespace tw::embed
