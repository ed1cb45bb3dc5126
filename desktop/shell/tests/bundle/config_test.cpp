/*
 * Checks the compiled-in shell configuration and the bundle context built from it. The CSP string
 * is parsed into named directives and, when TARN_DEV_STANDIN is not defined, compared verbatim,
 * along with the two update endpoints. The update public key is decoded from base64, compared with
 * the key file, and its key id is checked against the key bytes. The web client's origin constants
 * must match config. generated_context combines an asset table with an icon size, icon bytes,
 * permissions JSON and bridge script names, and its package data, plugin JSON and window icon
 * decoding are checked.
 */
#include "app_config.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>
#include <filesystem>

#include "bundle/context.hpp"
#include "bundle/embedded.hpp"
#include "bundle/page_policy.hpp"
#include "fixture.hpp"
#include "ico.hpp"

namespace tw::bundle {
namespace {

// Decodes standard base64 with libsodium; out starts at the input's length, which is enough
// because decoding only shrinks, and is then cut to the decoded length.
std::string from_base64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return {};
  out.resize(len);
  return out;
}

TEST(Config, PolicyHasTheTenDirectivesInOrder) {
  // parse_policy keeps directives in source order, which is the order compared below.
  auto policy = parse_policy(config::CONTENT_SECURITY_POLICY);
  std::vector<std::string> names;
  for (const auto& d : policy) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "font-src", "img-src",
                                             "media-src", "connect-src", "base-uri", "form-action", "object-src"}));
#if !defined(TARN_DEV_STANDIN)
  EXPECT_EQ(config::CONTENT_SECURITY_POLICY,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
            "img-src 'self' data:; media-src 'self'; connect-src 'self' ipc: http://ipc.localhost "
            "https://tarnwick.com wss://tarnwick.com https://fallback.tarnwick.com wss://fallback.tarnwick.com "
            "https://*.supabase.co; base-uri 'none'; form-action 'self'; object-src 'none'");
  EXPECT_EQ(config::UPDATE_ENDPOINTS[0], "https://tarnwick.com/app/latest.json");
  EXPECT_EQ(config::UPDATE_ENDPOINTS[1], "https://fallback.tarnwick.com/app/latest.json");
#endif
}

TEST(Config, ThePublicKeyIsTheMinisignKeyFileWhole) {
  // libsodium must be initialised before use; sodium_init is negative only on failure.
  ASSERT_EQ(sodium_init() < 0, false);
  // 152 base64 characters decode to at most 114 bytes of key file.
  EXPECT_EQ(config::UPDATE_PUBLIC_KEY.size(), 152u);
  const std::string file = from_base64(config::UPDATE_PUBLIC_KEY);
  EXPECT_EQ(file, bundle_test::read_file(TW_PUBLIC_KEY_FILE));
  const std::string prefix = "untrusted comment: minisign public key ";
  ASSERT_TRUE(file.starts_with(prefix));
  const std::size_t nl = file.find('\n');
  const std::string key_id = file.substr(prefix.size(), nl - prefix.size());
  // The second line of the file, without its final newline: size - nl - 2 drops the last
  // character.
  const std::string key = from_base64(file.substr(nl + 1, file.size() - nl - 2));
  ASSERT_EQ(key.size(), 42u);  // "Ed", 8 bytes of key id, 32 bytes of Ed25519 key
  EXPECT_EQ(key.substr(0, 2), "Ed");
  char id[17];
  // The comment's key id is the eight id bytes key[2..9] in hex, from key[9] down to key[2]. Each
  // snprintf writes two digits and a NUL, and the last NUL ends the 17-byte buffer.
  for (int i = 0; i < 8; ++i) std::snprintf(id + 2 * i, 3, "%02X", static_cast<unsigned char>(key[9 - i]));
  EXPECT_EQ(key_id, id);
}

TEST(Config, TheWebClientUsesTheSameOrigins) {
#if defined(TARN_DEV_STANDIN)
  GTEST_SKIP() << "a development build points the origins at the stand-in";
#endif
  const auto core = std::filesystem::path(TW_WEB_ROOT) / "client" / "core.js";
  if (!std::filesystem::exists(core)) GTEST_SKIP() << "no client core yet";
  const std::string text = bundle_test::read_file(core);
  // Searches for the literal assignment with single quotes, so a change of quoting in core.js also
  // fails the test.
  EXPECT_NE(text.find("GAME_ORIGIN = '" + std::string(config::GAME_ORIGIN) + "'"), std::string::npos);
  EXPECT_NE(text.find("LOCAL_HOST = '" + std::string(config::LOCAL_HOST) + "'"), std::string::npos);
  EXPECT_EQ(config::LOCAL_ORIGIN, std::string(config::LOCAL_SCHEME) + "://" + std::string(config::LOCAL_HOST));
}

TEST(Context, HoldsTheConfigurationPackageAndTheShellsParts) {
  const auto ico = bundle_test::make_ico(32, 32, 255);
  // The first field is the icon size to pick, where 0 means the 32-pixel image as the tests below
  // show; the others are the icon bytes, permissions JSON and bridge script names.
  auto ctx = generated_context(bundle_test::fixture_assets(), {0, ico, "{\"permissions\":[]}", {"core", "deep-link"}});
  ASSERT_TRUE(ctx.ok()) << ctx.error().message;
  EXPECT_EQ(ctx->assets, &bundle_test::fixture_assets());
  EXPECT_EQ(ctx->config.product_name, "Tarn Wick");
  EXPECT_EQ(ctx->config.identifier, "com.tarnwick.game");
  EXPECT_EQ(ctx->config.web_root, "../../public");
  EXPECT_EQ(ctx->package.version.to_string(), "0.3.1");
  EXPECT_EQ(ctx->package.version, (SemVer{0, 3, 1, "", ""}));
  EXPECT_EQ(ctx->package.name, "Tarn Wick");
  EXPECT_EQ(ctx->package.package_name, "tarn-wick");
  EXPECT_TRUE(ctx->package.authors.empty());
  EXPECT_FALSE(ctx->package.description.empty());
  ASSERT_EQ(ctx->config.plugins.size(), 2u);
  // Plugins come as name and JSON pairs, deep-link first, with the updater's JSON built from the
  // config constants.
  EXPECT_EQ(ctx->config.plugins[0].first, "deep-link");
  EXPECT_EQ(ctx->config.plugins[0].second, "{\"desktop\":{\"schemes\":[\"tarnwick\"]}}");
  EXPECT_EQ(ctx->config.plugins[1].first, "updater");
  EXPECT_EQ(ctx->config.plugins[1].second,
            "{\"endpoints\":[\"" + std::string(config::UPDATE_ENDPOINTS[0]) + "\",\"" +
                std::string(config::UPDATE_ENDPOINTS[1]) + "\"],\"pubkey\":\"" +
                std::string(config::UPDATE_PUBLIC_KEY) + "\",\"windows\":{\"installMode\":\"passive\"}}");
  EXPECT_EQ(ctx->permissions, "{\"permissions\":[]}");
  EXPECT_EQ(ctx->bridge_scripts, (std::vector<std::string>{"core", "deep-link"}));
  ASSERT_TRUE(ctx->default_window_icon.has_value());
  EXPECT_EQ(ctx->default_window_icon->width, 32u);
  EXPECT_EQ(ctx->default_window_icon->rgba[0], 30);  // red first
  EXPECT_EQ(ctx->default_window_icon->rgba[3], 255);
}

TEST(Context, IconAlphaComesFromTheMaskWhenEveryAlphaIsZero) {
  // With every alpha byte zero, transparency must come from the icon's mask.
  const auto ico = bundle_test::make_ico(32, 32, 0);
  auto ctx = generated_context(bundle_test::fixture_assets(), {0, ico, {}, {}});
  ASSERT_TRUE(ctx.ok());
  ASSERT_TRUE(ctx->default_window_icon.has_value());
  const auto& rgba = ctx->default_window_icon->rgba;
  EXPECT_EQ(rgba[3], 0);                // left half masked
  // Pixel 31 is the last one of the first row of rgba.
  EXPECT_EQ(rgba[(31) * 4 + 3], 255);  // right half shown
}

TEST(Context, AMissingOrMonochromeIconLeavesTheBundleWithoutOne) {
  // 1 bit per pixel makes the icon monochrome, which leaves no window icon and sets icon_problem.
  const auto mono = bundle_test::make_ico(32, 1, 0);
  auto ctx = generated_context(bundle_test::fixture_assets(), {0, mono, {}, {}});
  ASSERT_TRUE(ctx.ok());
  EXPECT_FALSE(ctx->default_window_icon.has_value());
  EXPECT_EQ(ctx->icon_problem, "monochrome icons are not supported");

  // An icon holding only a 16-pixel image gives none for the default size, but one when 16 is
  // asked for.
  const auto only16 = bundle_test::make_ico(16, 32, 255);
  auto other = generated_context(bundle_test::fixture_assets(), {0, only16, {}, {}});
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(other->default_window_icon.has_value());
  auto sixteen = generated_context(bundle_test::fixture_assets(), {16, only16, {}, {}});
  ASSERT_TRUE(sixteen.ok());
  EXPECT_TRUE(sixteen->default_window_icon.has_value());

  // Bytes that are not an icon still give an ok context, only without a window icon.
  const std::vector<std::uint8_t> junk = {1, 2, 3};
  auto bad = generated_context(bundle_test::fixture_assets(), {0, junk, {}, {}});
  ASSERT_TRUE(bad.ok());
  EXPECT_FALSE(bad->default_window_icon.has_value());
}

TEST(Context, TheBuildsOwnIconBecomesThe32PixelWindowIcon) {
  if (embedded_icon_file().empty()) GTEST_SKIP() << "the build has no icons/icon.ico";
  auto ctx = generated_context(embedded_assets(), {});
  ASSERT_TRUE(ctx.ok());
  ASSERT_TRUE(ctx->default_window_icon.has_value()) << ctx->icon_problem;
  const Icon& icon = *ctx->default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
  std::size_t opaque = 0;
  // Reads every fourth byte from index 3 on, which is each pixel's alpha.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) opaque += icon.rgba[i] == 255;
  EXPECT_GT(opaque, 0u);  // something shows
}

}  // namespace
}  // namespace tw::bundle
