#include "bundle/request_path.hpp"

#include "bundle/utf8.hpp"

namespace tw::bundle {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    int hi = -1, lo = -1;
    if (s[i] == '%' && i + 2 < s.size()) {
      hi = hex_value(s[i + 1]);
      lo = hex_value(s[i + 2]);
    }
    if (hi >= 0 && lo >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

std::string request_path(std::string_view url, std::string_view local_origin) {
  url = url.substr(0, url.find_first_of("?#"));

  // The origin ends where the path starts: "tarn://appx/" is another origin.
  std::string_view path;
  if (url.size() >= local_origin.size() && equals_ignoring_ascii_case(url.substr(0, local_origin.size()), local_origin)) {
    std::string_view rest = url.substr(local_origin.size());
    if (rest.empty() || rest.front() == '/') path = rest;
  }

  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = utf8_lossy(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string asset_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key.push_back('/');
      key.append(segment);
    }
    start = end + 1;
  }
  if (key.empty()) key.push_back('/');
  return key;
}

std::array<std::string, 4> candidate_keys(std::string_view request_path) {
  std::string path(request_path);
  return {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"), "/index.html"};
}

}  // namespace tw::bundle
