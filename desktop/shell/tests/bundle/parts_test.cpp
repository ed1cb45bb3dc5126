// The small parts of the asset server: text, paths, types, policy, version, icon.
#include <gtest/gtest.h>

#include "bundle/content_type.hpp"
#include "bundle/page_policy.hpp"
#include "bundle/request_path.hpp"
#include "bundle/semver.hpp"
#include "bundle/utf8.hpp"
#include "bundle/window_icon.hpp"
#include "ico.hpp"

namespace tw::bundle {
namespace {

// The rows require one U+FFFD for a cut but otherwise valid prefix (a lead byte plus its allowed
// continuation), and one per byte once a byte can no longer continue a valid sequence, as in the
// surrogate, overlong and above-U+10FFFF rows.
TEST(Utf8Lossy, ReplacesEachMaximalBadSubsequence) {
  struct Row {
    std::string_view in, out;
  } rows[] = {
      {"plain", "plain"},
      {"\xE0\xB8\xAA\xF0\x9F\x8E\xB2", "\xE0\xB8\xAA\xF0\x9F\x8E\xB2"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC3", "\xEF\xBF\xBD"},                                  // cut at the end
      {"\xE0\xA4" "x", "\xEF\xBF\xBD" "x"},                      // one U+FFFD for the cut sequence
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const Row& r : rows) EXPECT_EQ(utf8_lossy(r.in), r.out) << r.in;
}

// The rows show request_path's behaviour. Any address that is not the exact origin followed by "/"
// or the end resolves to index.html. Query and fragment are cut at whichever of '?' or '#' comes
// first. Percent escapes are decoded after that cut, so "%3F" gives a literal '?'. Decoding
// happens before one leading "/" is dropped, and one trailing "/" is dropped too. Malformed
// escapes stay literal, undecodable bytes become U+FFFD, and an empty result becomes index.html.
TEST(RequestPath, FollowsTheStepsInOrder) {
  struct Row {
    std::string_view url, path;
  } rows[] = {
      {"tarn://app/", "index.html"},
      {"tarn://app", "index.html"},
      {"tarn://app/?room=ABCD12", "index.html"},
      {"tarn://app/#x", "index.html"},
      {"tarn://app/a?b#c", "a"},
      {"tarn://app/a#b?c", "a"},
      {"tarn://app/cards/", "cards"},
      {"tarn://app//app.js", "/app.js"},
      {"tarn://app/app%2Ejs", "app.js"},
      {"tarn://app/%7", "%7"},
      {"tarn://app/%zz", "%zz"},
      {"tarn://app/%FF", "\xEF\xBF\xBD"},
      {"tarn://app/%2F", "/"},  // "//" once decoded, less one leading "/"
      {"tarn://app/a%3Fb", "a?b"},
      {"https://tarnwick.com/app.js", "index.html"},
      {"tarn://appx/app.js", "index.html"},
      {"tarn://app.evil/app.js", "index.html"},
      {"", "index.html"},
  };
  for (const Row& r : rows) EXPECT_EQ(request_path(r.url, "tarn://app"), r.path) << r.url;
}

// asset_key turns backslashes into "/", drops empty and "." segments and a trailing slash, and
// always adds a leading "/". ".." is kept as a plain segment, not resolved against its parent,
// while "..." is an ordinary name.
TEST(AssetKey, JoinsSegmentsAndKeepsDotDot) {
  struct Row {
    std::string_view path, key;
  } rows[] = {
      {"index.html", "/index.html"},
      {"/app.js", "/app.js"},
      {"./app.js", "/app.js"},
      {"cards\\art\\x.webp", "/cards/art/x.webp"},
      {"cards//art/./x.webp/", "/cards/art/x.webp"},
      {"cards/../app.js", "/cards/../app.js"},
      {"..", "/.."},
      {"", "/"},
      {"...", "/..."},
  };
  for (const Row& r : rows) EXPECT_EQ(asset_key(r.path), r.key) << r.path;
  // The first four candidates are the exact key, the key with ".html", the key as a directory's
  // index.html, and finally the root index.html.
  auto keys = candidate_keys("welcome");
  EXPECT_EQ(keys[0], "/welcome");
  EXPECT_EQ(keys[1], "/welcome.html");
  EXPECT_EQ(keys[2], "/welcome/index.html");
  EXPECT_EQ(keys[3], "/index.html");
}

// Matching is case-sensitive ("a.JS" is not script). Only a dot in the final segment starts an
// extension, so "v1.2/readme" has none. A trailing dot or an unknown extension such as webmanifest
// gives text/plain, and the stylesheet-language extensions map to text/css.
TEST(ContentType, ExtensionTable) {
  struct Row {
    std::string_view path, type;
  } rows[] = {
      {"a.bin", "application/octet-stream"}, {"a.css", "text/css"}, {"a.less", "text/css"},
      {"a.sass", "text/css"}, {"a.styl", "text/css"}, {"a.csv", "text/csv"}, {"a.html", "text/html"},
      {"a.ico", "image/vnd.microsoft.icon"}, {"a.js", "text/javascript"}, {"a.mjs", "text/javascript"},
      {"a.json", "application/json"}, {"a.jsonld", "application/ld+json"}, {"a.mp4", "video/mp4"},
      {"a.rtf", "application/rtf"}, {"a.svg", "image/svg+xml"}, {"a.txt", "text/plain"},
      {"manifest.webmanifest", "text/plain"}, {"_headers", "text/plain"}, {".assetsignore", "text/plain"},
      {"a.", "text/plain"}, {"v1.2/readme", "text/plain"}, {"a.JS", "text/plain"},
  };
  for (const Row& r : rows) EXPECT_EQ(type_by_extension(r.path), r.type) << r.path;
}

// A .svg name wins over any sniffed bytes. Otherwise a recognised signature (the PNG magic, a
// doctype after leading spaces, or an "<html>" tag) beats the extension. "<htmlx" is not a tag,
// and an empty body has nothing to sniff, so in both cases the extension decides.
TEST(ContentType, DetectorBeforeExtensionAndSvgBeforeBoth) {
  auto bytes = [](std::string_view s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(content_type("x.svg", bytes("\x89PNG\r\n\x1A\n....")), "image/svg+xml");
  EXPECT_EQ(content_type("x.js", bytes("\x89PNG\r\n\x1A\n....")), "image/png");
  EXPECT_EQ(content_type("shop", bytes("  <!DOCTYPE html>\n")), "text/html");
  EXPECT_EQ(content_type("x.js", bytes("<html>")), "text/html");
  EXPECT_EQ(content_type("x.js", bytes("<htmlx")), "text/javascript");
  EXPECT_EQ(content_type("x.css", bytes("")), "text/css");
  EXPECT_EQ(content_type("x.ico", bytes(std::string_view("\0\0\1\0\1\0", 6))), "image/vnd.microsoft.icon");
  EXPECT_EQ(detect_type(bytes(std::string_view("RIFF\0\0\0\0WAVEfmt ", 16))), "audio/wav");
  EXPECT_EQ(detect_type(bytes(std::string_view("OggS\0", 5))), "audio/ogg");
  // detect_type answers nullopt when no signature matches.
  EXPECT_EQ(detect_type(bytes("plain text")), std::nullopt);
}

TEST(PagePolicy, ParsesWritesAndAddsSources) {
  // parse_policy splits on ';', trims and collapses spaces, and drops empty directives such as the
  // ";;", leaving three.
  auto policy = parse_policy(" default-src 'self';script-src  'self' x ;; img-src 'self' data: ");
  ASSERT_EQ(policy.size(), 3u);
  EXPECT_EQ(policy[1].name, "script-src");
  EXPECT_EQ(policy[1].sources, (std::vector<std::string>{"'self'", "x"}));
  const std::uint64_t nonces[] = {18446744073709551615ULL, 7};
  const std::string_view hashes[] = {"'sha256-a'"};
  // Nonces are written as 'nonce-<decimal>' before the hashes; the largest uint64 value checks
  // that the decimal form is neither cut short nor signed.
  add_sources(policy, "script-src", nonces, hashes);
  // A directive that is not present and gets sources is appended at the end, seeded with 'self',
  // as media-src shows below.
  add_sources(policy, "style-src", {}, {});  // nothing to add: left absent
  add_sources(policy, "media-src", nonces, {});
  EXPECT_EQ(write_policy(policy),
            "default-src 'self'; script-src 'self' x 'nonce-18446744073709551615' 'nonce-7' 'sha256-a'; "
            "img-src 'self' data:; media-src 'self' 'nonce-18446744073709551615' 'nonce-7'");
}

// Each occurrence, adjacent ones included, gets its own value from the source in decimal, and
// every value is appended to `made` in order. With no occurrence the call succeeds even though
// this source yields nothing. It fails when a needed value is missing.
TEST(PagePolicy, ReplacesEveryPlaceholderWithItsOwnNonce) {
  std::uint64_t next = 10;
  NonceSource source = [&] { return std::optional<std::uint64_t>(next++); };
  std::string text = "a TOKEN b TOKENTOKEN c";
  std::vector<std::uint64_t> made;
  ASSERT_TRUE(replace_nonces(text, "TOKEN", source, made));
  EXPECT_EQ(text, "a 10 b 1112 c");
  EXPECT_EQ(made, (std::vector<std::uint64_t>{10, 11, 12}));
  std::string none = "no token";
  EXPECT_TRUE(replace_nonces(none, "TOKEN", [] { return std::optional<std::uint64_t>{}; }, made));
  // `text = "TOKEN"` reassigns the string inside the argument list, so this call sees exactly one
  // placeholder.
  EXPECT_FALSE(replace_nonces(text = "TOKEN", "TOKEN", [] { return std::optional<std::uint64_t>{}; }, made));
}

// parse_semver wants exactly three numeric parts without leading zeros. An optional pre-release
// after '-' and build after '+' must be non-empty and have no empty dot-separated identifier, and
// no surrounding space is allowed. to_string gives the input back.
TEST(SemVer, ParsesAndRefuses) {
  auto v = parse_semver("0.3.1");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, (SemVer{0, 3, 1, "", ""}));
  EXPECT_EQ(v->to_string(), "0.3.1");
  auto full = parse_semver("1.20.3-beta.2+exp.sha.5114f85");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->pre, "beta.2");
  EXPECT_EQ(full->build, "exp.sha.5114f85");
  EXPECT_EQ(full->to_string(), "1.20.3-beta.2+exp.sha.5114f85");
  for (const char* bad : {"", "0.3", "0.3.1.0", "01.3.1", "0.3.x", "0.3.1-", "0.3.1+", "0.3.1-a..b", " 0.3.1", "a.b.c"})
    EXPECT_FALSE(parse_semver(bad).ok()) << bad;
}

// A 2x2 picture: blue, green / red, white (BGRA, top-down).
const std::uint8_t PIXELS[] = {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30, 255, 255, 255, 40};

TEST(WindowIcon, SwapsBlueAndRedAndKeepsItsAlpha) {
  // With an empty mask each pixel goes from BGRA to RGBA by swapping bytes 0 and 2, and alpha is
  // copied unchanged; for example 255, 0, 0, 10 becomes 0, 0, 255, 10.
  auto icon = icon_from_bgra(2, 2, PIXELS, {});
  ASSERT_TRUE(icon.ok());
  EXPECT_EQ(icon->rgba, (std::vector<std::uint8_t>{0, 0, 255, 10, 0, 255, 0, 20, 255, 0, 0, 30, 255, 255, 255, 40}));
}

TEST(WindowIcon, AllZeroAlphaTakesTheMask) {
  std::vector<std::uint8_t> bgra(std::begin(PIXELS), std::end(PIXELS));
  // With every alpha byte zero, alpha is taken from the mask instead: a set bit gives 0 and a
  // clear bit 255, so pixels 0 and 3 turn transparent and pixels 1 and 2 opaque.
  for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 0;
  // Mask rows padded to 4 bytes: row 0 "10" (left pixel transparent), row 1 "01".
  const std::uint8_t mask[] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  auto icon = icon_from_bgra(2, 2, bgra, mask);
  ASSERT_TRUE(icon.ok());
  EXPECT_EQ(icon->rgba[3], 0);
  EXPECT_EQ(icon->rgba[7], 255);
  EXPECT_EQ(icon->rgba[11], 255);
  EXPECT_EQ(icon->rgba[15], 0);
}

// Icon bitmaps are stored bottom row first, colour picture and mask alike.
TEST(WindowIcon, TheStoredBottomRowBecomesThePicturesLastRow) {
  // make_ico writes these three parts first, so the colour rows start at byte 62.
  constexpr std::size_t BITMAP = 6 + 16 + 40;  // directory, one entry, bitmap header
  constexpr std::uint32_t SIZE = 32;
  // With alpha 255 the colour data's own alpha is kept; with alpha 0 the mask decides, so the mask
  // row written below only shows then.
  for (std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{0}}) {
    auto ico = bundle_test::make_ico(SIZE, 32, alpha);
    // The first stored colour row is the bottom one: paint it blue (BGRA).
    for (std::uint32_t x = 0; x < SIZE; ++x) {
      ico[BITMAP + x * 4] = 200;
      ico[BITMAP + x * 4 + 1] = 0;
      ico[BITMAP + x * 4 + 2] = 0;
    }
    // The first stored mask row is the bottom one too: mark all of it transparent.
    const std::size_t mask = BITMAP + SIZE * SIZE * 4;
    // A 32-pixel mask row takes (32 + 31) / 32 * 4 = 4 bytes, so these four bytes cover the whole
    // stored bottom row.
    for (std::size_t b = 0; b < 4; ++b) ico[mask + b] = 0xFF;
    auto icon = icon_from_ico(ico, SIZE);
    ASSERT_TRUE(icon.ok()) << icon.error().message;
    // The picture's last row starts (32 - 1) * 32 * 4 = 3968 bytes into the RGBA output.
    const std::size_t last = (SIZE - 1) * SIZE * 4;
    EXPECT_EQ(icon->rgba[last + 2], 200) << "bottom row is blue";
    // make_ico fills every pixel with BGRA 10, 20, 30; after the swap the top row's red byte is 30
    // and its blue byte is 10.
    EXPECT_EQ(icon->rgba[2], 10) << "top row keeps the fill";
    EXPECT_EQ(icon->rgba[0], 30);
    if (alpha == 0) {
      EXPECT_EQ(icon->rgba[last + (SIZE - 1) * 4 + 3], 0) << "bottom row masked everywhere";
      // make_ico sets the first (32 / 2) / 8 = 2 mask bytes of each row, covering pixels 0 to 15,
      // so the rightmost pixel is clear and opaque.
      EXPECT_EQ(icon->rgba[(SIZE - 1) * 4 + 3], 255) << "top row's right half shown";
    }
  }
}

TEST(WindowIcon, StandardSizeFallsBackTo32) {
  // A size of zero or below falls back to 32, and a positive size passes through unchanged.
  EXPECT_EQ(standard_icon_size(0), 32);
  EXPECT_EQ(standard_icon_size(-4), 32);
  EXPECT_EQ(standard_icon_size(48), 48);
}

}  // namespace
}  // namespace tw::bundle
