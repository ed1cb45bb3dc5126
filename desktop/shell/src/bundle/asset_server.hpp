#pragma once
// Serves the embedded web files to the web view's local origin. Plain C++:
// the framework layer passes the request address in and hands the response
// to the web view. Any request method gets the same answer.
#include <string>
#include <string_view>
#include <vector>

#include "bundle/asset_table.hpp"
#include "common/bytes.hpp"
#include "bundle/page_policy.hpp"
#include "common/result.hpp"

namespace tw::bundle {

struct Header {
  std::string name;
  std::string value;
};

struct Response {
  int status = 500;
  std::vector<Header> headers;  // in order
  Bytes body;

  // The first header of that name (ASCII case-insensitive), or nothing.
  const std::string* header(std::string_view name) const;
};

struct AssetServerOptions {
  std::string local_origin;  // "scheme://host", no trailing "/"
  std::string policy;        // the configured content security policy
  NonceSource nonce_source;  // the operating system's random source when empty
};

// The production options: the configured local origin and policy.
AssetServerOptions default_server_options();

class AssetServer {
 public:
  static Result<AssetServer> create(const AssetTable& table, AssetServerOptions options);

  // Thread-safe: the table is read-only and each response has its own buffers.
  Response serve(std::string_view url) const;

  const std::string& local_origin() const { return options_.local_origin; }

 private:
  AssetServer(const AssetTable& table, AssetServerOptions options) : table_(&table), options_(std::move(options)) {}
  Response page_response(std::string_view key, Bytes file) const;

  const AssetTable* table_;
  AssetServerOptions options_;
};

}  // namespace tw::bundle
