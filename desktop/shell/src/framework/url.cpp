#include "framework/url.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace tw::fw {
namespace {

// ASCII only: GTK starts the user's locale, which std::tolower would follow.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](char c) { return g_ascii_tolower(c); });
  return s;
}

std::string str(const char* s) { return s ? s : ""; }

bool hex(char c) { return g_ascii_isxdigit(c); }

// Web views keep a "%" that starts no escape as it is (WHATWG URL parsing);
// GUri refuses the whole address. Escaping it first parses what the view loads.
std::string escape_stray_percent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '%' && !(i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2]))) out.append("25");
  }
  return out;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
  std::string escaped = escape_stray_percent(text);
  // ENCODED keeps percent escapes as they are; NON_DNS keeps odd hosts instead of refusing them.
  std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(
      g_uri_parse(escaped.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr), g_uri_unref);
  GUri* uri = parsed.get();
  if (!uri) return std::nullopt;
  Url u;
  u.text = std::string(text);
  u.scheme = lower(str(g_uri_get_scheme(uri)));
  u.host = str(g_uri_get_host(uri));
  if (u.scheme == "http" || u.scheme == "https") u.host = lower(u.host);
  u.port = g_uri_get_port(uri);
  u.path = str(g_uri_get_path(uri));
  if (const char* q = g_uri_get_query(uri)) u.query = q;
  if (const char* f = g_uri_get_fragment(uri)) u.fragment = f;
  return u;
}

}  // namespace tw::fw
