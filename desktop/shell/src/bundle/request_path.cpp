/*
 * Turns a request address into the asset keys to look up. request_path strips the query and
 * fragment, keeps only paths of the local origin, percent-decodes them and repairs bad UTF-8.
 * asset_key normalises such a path into a key of "/"-joined segments. candidate_keys then lists
 * the fallbacks tried in order, ending at "/index.html".
 */
#include "bundle/request_path.hpp"

#include "bundle/ascii.hpp"
#include "bundle/utf8.hpp"

namespace tw::bundle {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// find_first_of calls memchr for every character: plain loops are faster here.
std::size_t find_either(std::string_view s, char a, char b, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (s[i] == a || s[i] == b) return i;
  return std::string_view::npos;
}

std::string percent_decode(std::string_view s) {
  // Text without a "%" is copied as it is.
  if (s.find('%') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    int hi = -1, lo = -1;
    if (s[i] == '%' && i + 2 < s.size()) {
      hi = hex_value(s[i + 1]);
      lo = hex_value(s[i + 2]);
    }
    // A "%" that is not followed by two hex digits is kept literally, so "%zz" stays "%zz".
    if (hi >= 0 && lo >= 0) {
      // Example: "%2F" gives hi 2 and lo 15, the byte 47, which is "/"; decoded slashes later
      // split segments in asset_key.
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
  url = url.substr(0, find_either(url, '?', '#'));

  // The origin ends where the path starts: "tarn://appx/" is another origin.
  std::string_view path;
  // The origin is compared without regard to ASCII case.
  if (url.size() >= local_origin.size() && equals_ignoring_ascii_case(url.substr(0, local_origin.size()), local_origin)) {
    std::string_view rest = url.substr(local_origin.size());
    if (rest.empty() || rest.front() == '/') path = rest;
  }

  // The slash is removed before decoding, so an encoded trailing "%2F" survives into the decoded
  // path.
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
  // The <= bound reads the segment after the last separator: "a/b" and "./a//b/" both give "/a/b".
  while (start <= path.size()) {
    std::size_t end = find_either(path, '/', '\\', start);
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

std::string candidate_key(std::string_view request_path, int which) {
  switch (which) {
    case 0:
      return asset_key(request_path);
    case 1:
      return asset_key(std::string(request_path) + ".html");
    case 2:
      return asset_key(std::string(request_path) + "/index.html");
    default:
      // Any value other than 0, 1 or 2 gives the final fallback.
      return "/index.html";
  }
}

std::array<std::string, CANDIDATE_KEYS> candidate_keys(std::string_view request_path) {
  return {candidate_key(request_path, 0), candidate_key(request_path, 1), candidate_key(request_path, 2),
          candidate_key(request_path, 3)};
}

}  // namespace tw::bundle
