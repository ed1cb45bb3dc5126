#pragma once
// A parsed absolute URL as the hooks see it: scheme always, and for http and
// https the host, in lower case; the path without query or fragment.
#include <optional>
#include <string>
#include <string_view>

namespace tw::fw {

struct Url {
  std::string text;      // the address as given
  std::string scheme;    // lower case
  std::string host;      // empty when the address has none; lower case for http/https
  int port = -1;         // -1 when absent
  std::string path;      // still percent-encoded
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"
};

// Parses an absolute URL; nothing when it is not one.
std::optional<Url> parse_url(std::string_view text);

}  // namespace tw::fw
