/*
 * Tests the asset server against a fixture web root and against the embedded one. They cover
 * address resolution with its fallbacks, content types, the exact header set, and the content
 * security policy with script hashes and fresh nonces per load. They also cover UTF-8 repair, a
 * failing nonce source, cut table entries, checking of the local origin and serving from many
 * threads. Helpers build a server with an optional nonce source, turn served nonces back into the
 * placeholder, and pull one directive's sources out of a policy.
 */
#include "bundle/asset_server.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <regex>
#include <set>
#include <thread>

#include "app_config.hpp"
#include "bundle/embedded.hpp"
#include "fixture.hpp"
#include "table_builder.hpp"
#include "web_root.hpp"

namespace tw::bundle {
namespace {

using bundle_test::fixture_assets;
using bundle_test::fixture_file;

// Uses EXPECT, not ASSERT, because gtest's ASSERT macros work only in functions returning void.
AssetServer fixture_server(NonceSource nonces = {}) {
  auto options = default_server_options();
  options.nonce_source = std::move(nonces);
  auto server = AssetServer::create(fixture_assets(), std::move(options));
  EXPECT_TRUE(server.ok());
  return std::move(*server);
}

// The stored text of a served page: its style nonces turned back into the placeholder.
std::string without_style_nonces(std::string_view body) {
  // Static, so the pattern is compiled once. Only digit nonces are matched, which lets a served
  // page compare equal to the stored file.
  static const std::regex NONCE(R"(<style nonce="\d+")");
  return std::regex_replace(std::string(body), NONCE, R"(<style nonce="__TARN_STYLE_NONCE__")");
}

// Returns the sources of the first directive with that name, or an empty list when there is none.
std::vector<std::string> sources_of(const std::string& policy, std::string_view name) {
  for (const Directive& d : parse_policy(policy))
    if (d.name == name) return d.sources;
  return {};
}

struct Case {
  const char* url;
  const char* file;  // served file below the fixture root
  const char* type;
};

// Named by the address asked, so each case keeps one name from build to build.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class Resolution : public ::testing::TestWithParam<Case> {};

// Checks the status, the body against the stored file, the type, the origin header and the policy
// header. The policy header is expected only when the file name ends in ".html". The header count
// of 3 or 2 makes sure no other header is added.
TEST_P(Resolution, ServesTheFileWithItsTypeAndOnlyTheExpectedHeaders) {
  const Case& c = GetParam();
  AssetServer server = fixture_server();
  Response r = server.serve(c.url);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(without_style_nonces(r.body.text()), fixture_file(c.file));
  ASSERT_NE(r.header("Content-Type"), nullptr);
  EXPECT_EQ(*r.header("Content-Type"), c.type);
  ASSERT_NE(r.header("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), config::LOCAL_ORIGIN);
  const bool page = std::string_view(c.file).ends_with(".html");
  EXPECT_EQ(r.header("Content-Security-Policy") != nullptr, page);
  EXPECT_EQ(r.headers.size(), page ? 3u : 2u);
}

// The cases expect the following. Empty paths, queries, fragments and unknown routes fall back to
// index.html. "/welcome" finds welcome.html. Percent escapes, doubled slashes and "." segments are
// resolved, and %5C counts as a slash. Scheme and host ignore case. The last case is typed
// text/html, but it gets no policy header, because the header follows the file name.
INSTANTIATE_TEST_SUITE_P(
    RequestPaths, Resolution,
    ::testing::Values(
        Case{"tarn://app/", "index.html", "text/html"},
        Case{"tarn://app", "index.html", "text/html"},
        Case{"", "index.html", "text/html"},
        Case{"tarn://app/?room=ABCD12", "index.html", "text/html"},
        Case{"tarn://app/#x", "index.html", "text/html"},
        Case{"tarn://app/shop", "index.html", "text/html"},
        Case{"tarn://app/decks", "index.html", "text/html"},
        Case{"tarn://app/cards/", "index.html", "text/html"},
        Case{"tarn://app/cards", "index.html", "text/html"},
        Case{"tarn://app/welcome", "welcome.html", "text/html"},
        Case{"tarn://app/access", "access.html", "text/html"},
        Case{"tarn://app/404", "404.html", "text/html"},
        Case{"tarn://app/index", "index.html", "text/html"},
        Case{"tarn://app/welcome.html/", "welcome.html", "text/html"},
        Case{"tarn://app/app.js?v=2", "app.js", "text/javascript"},
        Case{"tarn://app/app%2Ejs", "app.js", "text/javascript"},
        Case{"tarn://app//app.js", "app.js", "text/javascript"},
        Case{"tarn://app/./app.js", "app.js", "text/javascript"},
        Case{"tarn://app/client%5Cboot.js", "client/boot.js", "text/javascript"},
        Case{"TARN://APP/app.js", "app.js", "text/javascript"},
        // ".." stays a segment: no file is reached through it, the game page answers.
        Case{"tarn://app/cards/../app.js", "index.html", "text/html"},
        Case{"tarn://app/%2E%2E/app.js", "index.html", "text/html"},
        // Keys are case-sensitive: only the last fallback answers.
        Case{"tarn://app/Index.html", "index.html", "text/html"},
        // Other origins, and a host that merely starts like ours.
        Case{"https://tarnwick.com/app.js", "index.html", "text/html"},
        Case{"tarn://appx/app.js", "index.html", "text/html"},
        Case{"tarn://app/%E0%A4", "index.html", "text/html"},
        // Content types: extension table, detector and the .svg rule.
        Case{"tarn://app/style.css", "style.css", "text/css"},
        Case{"tarn://app/fonts.css", "fonts.css", "text/css"},
        Case{"tarn://app/game/engine.js", "game/engine.js", "text/javascript"},
        Case{"tarn://app/changes.json", "changes.json", "application/json"},
        // files of no kind the table knows are text, never pages
        Case{"tarn://app/manifest.webmanifest", "manifest.webmanifest", "text/plain"},
        Case{"tarn://app/_headers", "_headers", "text/plain"},
        Case{"tarn://app/.assetsignore", ".assetsignore", "text/plain"},
        Case{"tarn://app/notes.txt", "notes.txt", "text/plain"},
        Case{"tarn://app/empty.txt", "empty.txt", "text/plain"},
        // Keys are UTF-8 and may hold any character a file name can.
        Case{"tarn://app/%E0%B8%A0%E0%B8%B2%E0%B8%A9%E0%B8%B2%E0%B9%84%E0%B8%97%E0%B8%A2.txt",
             "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22.txt", "text/plain"},
        Case{"tarn://app/it's%20odd%20%3F.txt", "it's odd ?.txt", "text/plain"},
        Case{"tarn://app/data.bin", "data.bin", "application/octet-stream"},
        Case{"tarn://app/logo.svg", "logo.svg", "image/svg+xml"},
        Case{"tarn://app/cards/art/reckless.webp", "cards/art/reckless.webp", "image/webp"},
        Case{"tarn://app/cards/reckless.webp", "cards/reckless.webp", "image/webp"},
        Case{"tarn://app/icons/icon-192.png", "icons/icon-192.png", "image/png"},
        Case{"tarn://app/og.jpg", "og.jpg", "image/jpeg"},
        Case{"tarn://app/ui/spark.gif", "ui/spark.gif", "image/gif"},
        Case{"tarn://app/fonts/kanit.woff2", "fonts/kanit.woff2", "font/woff2"},
        Case{"tarn://app/fonts/old.woff", "fonts/old.woff", "font/woff"},
        Case{"tarn://app/audio/music.m4a", "audio/music.m4a", "audio/mp4"},
        Case{"tarn://app/audio/intro.mp4", "audio/intro.mp4", "video/mp4"},
        Case{"tarn://app/looks-like-page.js", "looks-like-page.js", "text/html"}));

// Every file of the real web root is served under the type its kind calls for.
TEST(AssetServer, EveryFileOfTheWebRootGetsTheTypeOfItsKind) {
  // Later matches would win, but no key ends in two of these extensions; ".woff2" does not end in
  // ".woff".
  const std::pair<std::string_view, std::string_view> KINDS[] = {
      {".webp", "image/webp"},  {".png", "image/png"},        {".jpg", "image/jpeg"},
      {".woff2", "font/woff2"}, {".woff", "font/woff"},       {".m4a", "audio/mp4"},
      {".js", "text/javascript"}, {".css", "text/css"},       {".json", "application/json"},
      {".html", "text/html"},   {".svg", "image/svg+xml"},    {".ico", "image/vnd.microsoft.icon"}};
  auto server = AssetServer::create(embedded_assets(), default_server_options());
  ASSERT_TRUE(server.ok());
  ASSERT_FALSE(embedded_assets().entries.empty());
  for (const AssetEntry& e : embedded_assets().entries) {
    std::string_view expected = "text/plain";  // no extension or one outside the table
    for (const auto& [ext, type] : KINDS)
      if (e.key.ends_with(ext)) expected = type;
    // Percent-encodes each byte outside letters, digits and "/-._~", in upper-case hex. A space
    // becomes %20. `esc` holds "%", two hex digits and the terminating NUL.
    std::string url(config::LOCAL_ORIGIN);
    for (unsigned char c : e.key) {
      if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
        url.push_back(static_cast<char>(c));
      } else {
        char esc[4];
        std::snprintf(esc, sizeof esc, "%%%02X", c);
        url += esc;
      }
    }
    Response r = server->serve(url);
    ASSERT_EQ(r.status, 200) << e.key;
    ASSERT_NE(r.header("Content-Type"), nullptr) << e.key;
    EXPECT_EQ(*r.header("Content-Type"), expected) << e.key;
    // Only keys ending in ".html" carry a policy.
    EXPECT_EQ(r.header("Content-Security-Policy") != nullptr, e.key.ends_with(".html")) << e.key;
  }
}

// Loads the same page through two addresses. style-src must read 'self', 'unsafe-inline', then a
// numeric nonce that also appears in the body. No placeholder may be left, and the two nonces must
// differ.
TEST(AssetServer, TwoLoadsOfAStyleNoncePageCarryDifferentFreshNonces) {
  AssetServer server = fixture_server();
  Response a = server.serve("tarn://app/welcome.html");
  Response b = server.serve("tarn://app/welcome");
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(b.status, 200);
  std::vector<std::string> nonces;
  for (const Response* r : {&a, &b}) {
    auto style = sources_of(*r->header("Content-Security-Policy"), "style-src");
    ASSERT_EQ(style.size(), 3u);
    EXPECT_EQ(style[0], "'self'");
    EXPECT_EQ(style[1], "'unsafe-inline'");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(style[2], m, std::regex(R"('nonce-(\d+)')")));
    EXPECT_NE(r->body.text().find("<style nonce=\"" + m[1].str() + "\">"), std::string_view::npos);
    EXPECT_EQ(r->body.text().find("__TARN_"), std::string_view::npos);
    nonces.push_back(m[1].str());
  }
  EXPECT_NE(nonces[0], nonces[1]);
}

// Both the index and the 404 page get the same hashes, taken for "/index.html": 'self' first, then
// the hashes in order, with no nonce anywhere. Every other directive keeps its configured sources,
// in the configured order.
TEST(AssetServer, PagesGetTheGlobalScriptHashesAndOtherwiseTheConfiguredPolicy) {
  AssetServer server = fixture_server();
  const auto hashes = script_hashes(fixture_assets(), "/index.html");
  ASSERT_EQ(hashes.size(), 6u);  // the fixture's .js files
  for (const char* url : {"tarn://app/", "tarn://app/404"}) {
    Response r = server.serve(url);
    const std::string policy = *r.header("Content-Security-Policy");
    auto script = sources_of(policy, "script-src");
    ASSERT_EQ(script.size(), 1 + hashes.size());
    EXPECT_EQ(script[0], "'self'");
    EXPECT_TRUE(std::equal(hashes.begin(), hashes.end(), script.begin() + 1));
    EXPECT_EQ(policy.find("nonce"), std::string::npos);
    // Every directive other than script-src is sent as configured.
    auto configured = parse_policy(config::CONTENT_SECURITY_POLICY);
    auto sent = parse_policy(policy);
    ASSERT_EQ(sent.size(), configured.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].name, configured[i].name);
      if (sent[i].name != "script-src") {
        EXPECT_EQ(sent[i].sources, configured[i].sources);
      }
    }
  }
}

// The inline page has two script placeholders. Each gets its own nonce, placed after 'self' and
// before the hashes.
TEST(AssetServer, ScriptNoncesComeBeforeHashesAndEveryPlaceholderGetsItsOwn) {
  AssetServer server = fixture_server();
  Response r = server.serve("tarn://app/inline");
  ASSERT_EQ(r.status, 200);
  auto script = sources_of(*r.header("Content-Security-Policy"), "script-src");
  const auto hashes = script_hashes(fixture_assets(), "/inline.html");
  ASSERT_EQ(script.size(), 3 + hashes.size());
  EXPECT_EQ(script[0], "'self'");
  std::smatch m1, m2;
  ASSERT_TRUE(std::regex_match(script[1], m1, std::regex(R"('nonce-(\d+)')")));
  ASSERT_TRUE(std::regex_match(script[2], m2, std::regex(R"('nonce-(\d+)')")));
  EXPECT_NE(m1[1].str(), m2[1].str());
  EXPECT_TRUE(std::equal(hashes.begin(), hashes.end(), script.begin() + 3));
  // In the order made: the script element first, then the body attribute.
  std::string body(r.body.text());
  EXPECT_LT(body.find("nonce=\"" + m1[1].str() + "\""), body.find("nonce-twice=\"" + m2[1].str() + "\""));
  // No style nonce here, so style-src stays as configured.
  EXPECT_EQ(sources_of(*r.header("Content-Security-Policy"), "style-src"),
            (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
}

// Invalid bytes become the three-byte replacement character; the valid four-byte sequence passes
// through unchanged.
TEST(AssetServer, PageTextThatIsNotUtf8IsServedWithReplacementCharacters) {
  Response r = fixture_server().serve("tarn://app/broken.html");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body.text(), "<!doctype html>\n<html><body>caf\xEF\xBF\xBD \xF0\x9F\x8E\xB2 \xEF\xBF\xBD end</body></html>\n");
}

// With a nonce source that yields nothing, the page with a style placeholder answers 500.
TEST(AssetServer, APageIsRefusedWhenTheRandomSourceFails) {
  AssetServer server = fixture_server([] { return std::optional<std::uint64_t>{}; });
  EXPECT_EQ(server.serve("tarn://app/welcome").status, 500);
  // Pages without placeholders and other files need no nonce.
  EXPECT_EQ(server.serve("tarn://app/").status, 200);
  EXPECT_EQ(server.serve("tarn://app/app.js").status, 200);
}

// An empty table leaves every fallback without an answer: status 500, no headers and an empty
// body.
TEST(AssetServer, AnswersFiveHundredWhenNoFallbackAnswers) {
  AssetTable empty;
  auto server = AssetServer::create(empty, default_server_options());
  ASSERT_TRUE(server.ok());
  Response r = server->serve("tarn://app/");
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.headers.empty());
  EXPECT_TRUE(r.body.empty());
}

// Shortens two entries by two bytes, so their streams are cut. `get` then finds nothing, and the
// request falls through to the game page, typed text/html.
TEST(AssetServer, ACutStreamIsAbsentAndTheRequestFallsThrough) {
  auto files = embed::read_web_root(TW_FIXTURE_ROOT);
  ASSERT_TRUE(files.ok());
  auto built = embed::build_table(std::move(*files), 5);
  ASSERT_TRUE(built.ok());
  AssetTable table = built->view();
  std::vector<AssetEntry> entries(table.entries.begin(), table.entries.end());
  for (AssetEntry& e : entries)
    if (e.key == "/app.js" || e.key == "/welcome.html") e.length -= 2;
  table.entries = entries;

  auto server = AssetServer::create(table, default_server_options());
  ASSERT_TRUE(server.ok());
  EXPECT_FALSE(get(table, "/app.js").has_value());
  Response js = server->serve("tarn://app/app.js");
  ASSERT_EQ(js.status, 200);
  EXPECT_EQ(js.body.text(), fixture_file("index.html"));
  EXPECT_EQ(*js.header("Content-Type"), "text/html");
  // "/welcome" tries "/welcome.html" (cut), then "/welcome/index.html", then the game page.
  EXPECT_EQ(server->serve("tarn://app/welcome").body.text(), fixture_file("index.html"));
}

// Each origin misses either the scheme or the host, or has something after the host.
TEST(AssetServer, RefusesALocalOriginThatIsNotSchemeAndHost) {
  for (const char* origin : {"", "tarn", "tarn://", "tarn://app/", "://app"}) {
    auto options = default_server_options();
    options.local_origin = origin;
    EXPECT_FALSE(AssetServer::create(fixture_assets(), options).ok()) << origin;
  }
}

// Eight threads run 50 rounds each on one server. The atomic counts wrong bodies, and the mutex
// guards the set of policies. The jthreads join at the end of the inner scope, before the checks.
TEST(AssetServer, ServesFromManyThreadsAtOnce) {
  AssetServer server = fixture_server();
  const std::string app = fixture_file("app.js");
  std::atomic<int> wrong{0};
  std::set<std::string> seen;
  std::mutex m;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
          if (server.serve("tarn://app/app.js").body.text() != app) ++wrong;
          Response w = server.serve("tarn://app/welcome");
          std::lock_guard lock(m);
          seen.insert(*w.header("Content-Security-Policy"));
        }
      });
  }
  EXPECT_EQ(wrong.load(), 0);
  // 8 × 50 = 400 distinct policies means no two page loads shared a nonce.
  EXPECT_EQ(seen.size(), 400u);  // every page load had its own nonce
}

}  // namespace
}  // namespace tw::bundle
