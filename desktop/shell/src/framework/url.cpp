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

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
  std::string owned(text);
  GError* err = nullptr;
  // ENCODED keeps percent escapes as they are; NON_DNS keeps odd hosts instead of refusing them.
  GUri* uri = g_uri_parse(owned.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), &err);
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
