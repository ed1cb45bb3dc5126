/*
 * Checks what shell::build_bundle assembles from the build-time configuration: its identity,
 * updater settings and local address, the fixed order of its bridge scripts, and its asset
 * callback and permission check. It also checks that shell::to_response hands a response's body to
 * the framework without copying it.
 */
#include <gtest/gtest.h>

#include "app_config.hpp"
#include "bundle/asset_server.hpp"
#include "framework/page_scripts.hpp"
#include "shell/shell.hpp"

using namespace tw;

// local_url joins the local origin with the path and adds the separating "/" when the path lacks
// one, as "index.html" shows.
TEST(ShellBundle, CarriesTheBuildTimeConfiguration) {
  auto b = shell::build_bundle();
  ASSERT_TRUE(b) << b.error().message;
  EXPECT_EQ(b->product_name, "Tarn Wick");
  EXPECT_EQ(b->version, "0.3.1");
  EXPECT_EQ(b->identifier, "com.tarnwick.game");
  EXPECT_EQ(b->deep_link_schemes, std::vector<std::string>{"tarnwick"});
  ASSERT_EQ(b->updater.endpoints.size(), 2u);
  EXPECT_EQ(b->updater.endpoints[0], config::UPDATE_ENDPOINTS[0]);
  EXPECT_EQ(b->updater.endpoints[1], config::UPDATE_ENDPOINTS[1]);
  EXPECT_EQ(b->updater.pubkey, config::UPDATE_PUBLIC_KEY);
  EXPECT_EQ(b->local_url("index.html"), std::string(config::LOCAL_ORIGIN) + "/index.html");
}

// After the core script the others follow in alphabetical order of their names.
TEST(ShellBundle, HandsOverTheBridgeScriptsInTheirOrder) {
  auto b = shell::build_bundle();
  ASSERT_TRUE(b) << b.error().message;
  // Not the components' registration order (deep link, window state, opener, updater).
  std::vector<std::string> expected = {std::string(scripts::BRIDGE_CORE), std::string(scripts::BRIDGE_DEEP_LINK),
                                       std::string(scripts::BRIDGE_OPENER), std::string(scripts::BRIDGE_UPDATER),
                                       std::string(scripts::BRIDGE_WINDOW_STATE)};
  EXPECT_EQ(b->bridge_scripts, expected);
}

TEST(ShellBundle, ServesTheStartPageAndChecksCalls) {
  auto b = shell::build_bundle();
  ASSERT_TRUE(b);
  // A start-page address with a query is still served the root index as text/html, because
  // request_path drops the query before the lookup.
  fw::AssetResponse r = b->assets(b->local_url("/?code=x"));
  EXPECT_EQ(r.status, 200);
  bool html = false;
  for (auto& [name, value] : r.headers)
    if (name == "Content-Type" && value == "text/html") html = true;
  EXPECT_TRUE(html);
  // The same command for the same window is allowed or refused by the third argument alone, while
  // opener.open_url is refused even with it set.
  EXPECT_TRUE(b->permissions("app.version", "main", true));
  EXPECT_FALSE(b->permissions("app.version", "main", false));
  EXPECT_FALSE(b->permissions("opener.open_url", "main", true));
}

TEST(ShellBundle, AResponseBodyMovesToTheFrameworkUncopied) {
  bundle::Response r{404, {{"Content-Type", "text/plain"}}, bundle::Bytes::copy_of(std::string_view("missing"))};
  // The buffer's address is taken before the move so it can be compared afterwards.
  const std::uint8_t* stored = r.body.data();
  fw::AssetResponse out = shell::to_response(std::move(r));
  EXPECT_EQ(out.status, 404);
  ASSERT_EQ(out.headers.size(), 1u);
  EXPECT_EQ(out.headers[0], (std::pair<std::string, std::string>{"Content-Type", "text/plain"}));
  // An equal data pointer shows that the buffer itself moved into fw::AssetResponse and was not
  // copied.
  EXPECT_EQ(out.body.data(), stored);
  EXPECT_EQ(out.body.text(), "missing");
}
