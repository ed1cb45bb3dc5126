/*
 * Serves asset-table files by URL. The request path yields candidate keys that are tried in order,
 * and the first stored one is decoded. An .html page gets fresh nonces and a content security
 * policy built from the configured one. AssetServer::create checks the origin and fills in the
 * nonce source before any serve call.
 */
#include "bundle/asset_server.hpp"

#include "bundle/ascii.hpp"
#include "bundle/content_type.hpp"
#include "bundle/os_random.hpp"
#include "bundle/placeholders.hpp"
#include "bundle/request_path.hpp"
#include "bundle/utf8.hpp"
#include "app_config.hpp"

namespace tw::bundle {
namespace {

bool valid_origin(std::string_view origin) {
  std::size_t sep = origin.find("://");
  if (sep == std::string_view::npos || sep == 0 || sep + 3 >= origin.size()) return false;
  return origin.find_first_of("/?#", sep + 3) == std::string_view::npos;
}

}  // namespace

const std::string* Response::header(std::string_view name) const {
  for (const Header& h : headers)
    if (equals_ignoring_ascii_case(h.name, name)) return &h.value;
  return nullptr;
}

AssetServerOptions default_server_options() {
  return {std::string(config::LOCAL_ORIGIN), std::string(config::CONTENT_SECURITY_POLICY), {}};
}

Result<AssetServer> AssetServer::create(const AssetTable& table, AssetServerOptions options) {
  if (!valid_origin(options.local_origin)) return Error{"local origin is not scheme://host: " + options.local_origin};
  // An empty nonce source falls back to the operating system's random source.
  if (!options.nonce_source) options.nonce_source = os_random_u64;
  return AssetServer(table, std::move(options));
}

Response AssetServer::serve(std::string_view url) const {
  const std::string path = request_path(url, options_.local_origin);
  for (int which = 0; which < CANDIDATE_KEYS; ++which) {
    const std::string key = candidate_key(path, which);
    std::optional<Bytes> file = get(*table_, key);
    if (!file) continue;
    // The type is taken from the request path and the file's bytes, and it is computed before
    // those bytes are moved into the response.
    std::string type(content_type(path, file->span()));
    Response r = key.ends_with(".html") ? page_response(key, std::move(*file)) : Response{200, {}, std::move(*file)};
    // A refused page is returned as is, without type or origin headers.
    if (r.status != 200) return r;
    r.headers.reserve(r.headers.size() + 2);
    r.headers.push_back({"Content-Type", std::move(type)});
    r.headers.push_back({"Access-Control-Allow-Origin", options_.local_origin});
    return r;
  }
  // Reached when no candidate key is stored in the table.
  return Response{500, {}, {}};
}

Response AssetServer::page_response(std::string_view key, Bytes file) const {
  std::string text = utf8_lossy(file.text());
  std::vector<std::uint64_t> script_nonces, style_nonces;
  // Without the random source a page would carry guessable nonces: refuse it.
  if (!replace_nonces(text, SCRIPT_NONCE_PLACEHOLDER, options_.nonce_source, script_nonces) ||
      !replace_nonces(text, STYLE_NONCE_PLACEHOLDER, options_.nonce_source, style_nonces))
    return Response{500, {}, {}};

  std::vector<Directive> policy = parse_policy(options_.policy);
  std::vector<std::string_view> hashes = script_hashes(*table_, key);
  // script-src gains the page's nonces plus the global and inline script hashes; style-src gains
  // nonces only.
  add_sources(policy, "script-src", script_nonces, hashes);
  add_sources(policy, "style-src", style_nonces, {});

  Response r{200, {}, Bytes::copy_of(text)};
  r.headers.reserve(3);
  r.headers.push_back({"Content-Security-Policy", write_policy(policy)});
  return r;
}

}  // namespace tw::bundle
