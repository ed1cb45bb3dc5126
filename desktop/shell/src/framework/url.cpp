#include "framework/url.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace tw::fw {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string str(const char* s) { return s ? s : ""; }

bool hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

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
  std::string owned(text);
  std::string escaped = escape_stray_percent(text);
  GError* err = nullptr;
  // ENCODED keeps percent escapes as they are; NON_DNS keeps odd hosts instead of refusing them.
  GUri* uri = g_uri_parse(escaped.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), &err);
  if (!uri) {
    g_clear_error(&err);
    return std::nullopt;
  }
  Url u;
  u.text = std::move(owned);
  u.scheme = lower(str(g_uri_get_scheme(uri)));
  u.host = str(g_uri_get_host(uri));
  if (u.scheme == "http" || u.scheme == "https") u.host = lower(u.host);
  u.port = g_uri_get_port(uri);
  u.path = str(g_uri_get_path(uri));
  if (const char* q = g_uri_get_query(uri)) u.query = q;
  if (const char* f = g_uri_get_fragment(uri)) u.fragment = f;
  g_uri_unref(uri);
  return u;
}

}  // namespace tw::fw
