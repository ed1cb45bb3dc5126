// libFuzzer target: request resolution, lookup and the decoding of damaged
// streams. Every address must get an answer from the fixture table (its
// index.html is stored), and the keys it tries must be well formed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/asset_server.hpp"
#include "bundle/request_path.hpp"
#include "bundle/utf8.hpp"
#include "fixture.hpp"

namespace {

using namespace tw::bundle;

void check(bool ok) {
  if (!ok) std::abort();
}

void check_key(const std::string& key) {
  check(!key.empty() && key.front() == '/');
  check(key == "/" || key.back() != '/');
  check(key.find("//") == std::string::npos);
  check(key.find("/./") == std::string::npos && !key.ends_with("/."));
  check(key.find('\\') == std::string::npos);
}

const AssetServer& server() {
  static const AssetServer s = [] {
    auto options = default_server_options();
    auto created = AssetServer::create(tw::bundle_test::fixture_assets(), options);
    check(created.ok());
    return std::move(*created);
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  for (const std::string& url : {input, "tarn://app/" + input}) {
    Response r = server().serve(url);
    check(r.status == 200);
    check(r.header("Content-Type") != nullptr && r.header("Access-Control-Allow-Origin") != nullptr);
    const std::string path = request_path(url, "tarn://app");
    check(utf8_lossy(path) == path);
    for (const std::string& key : candidate_keys(path)) check_key(key);
  }
  (void)get(tw::bundle_test::fixture_assets(), input);

  // A stored stream, cut and with bytes flipped as the input says, is either
  // absent or decodes; it never reads outside its buffer.
  const AssetTable& table = tw::bundle_test::fixture_assets();
  if (size >= 3 && !table.entries.empty()) {
    const AssetEntry& e = table.entries[data[0] % table.entries.size()];
    std::vector<std::uint8_t> stream(table.blob + e.offset, table.blob + e.offset + e.length);
    stream.resize(stream.size() * data[1] / 255);
    for (std::size_t i = 2; i + 1 < size && !stream.empty(); i += 2) stream[data[i] % stream.size()] ^= data[i + 1];
    auto decoded = brotli_decode(stream);
    // The copy without the decoder reads only what the decoder reads, the same way.
    if (auto copied = copy_uncompressed(stream)) check(decoded && copied->text() == decoded->text());
  }
  return 0;
}
