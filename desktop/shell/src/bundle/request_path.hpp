#pragma once
// From a request address of the local origin to the asset keys to try.
#include <array>
#include <string>
#include <string_view>

namespace tw::bundle {

// The request path: the address cut at "?" or "#", what follows the local
// origin (empty for any other origin), one trailing "/" removed,
// percent-decoded (bad UTF-8 becomes U+FFFD), "index.html" when empty,
// otherwise without one leading "/".
std::string request_path(std::string_view url, std::string_view local_origin);

// "/" + the path's segments joined by "/": "/" and "\" separate segments,
// empty and "." segments vanish, ".." stays a segment of its own.
std::string asset_key(std::string_view path);

// The keys tried in order: the path, path + ".html", path + "/index.html",
// and "/index.html". `candidate_key` makes only the one asked for.
inline constexpr int CANDIDATE_KEYS = 4;
std::string candidate_key(std::string_view request_path, int which);
std::array<std::string, CANDIDATE_KEYS> candidate_keys(std::string_view request_path);

}  // namespace tw::bundle
