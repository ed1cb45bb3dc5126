/*
 * Tests the embedded asset table end to end: web root files become Brotli streams in one blob, are
 * placed by a minimal perfect hash, and are read back by key through get, find_entry and
 * stored_stream. The hash builder is checked on random key sets, and the decoder is checked on
 * cut, damaged and overlong streams. The uncompressed-copy path must never accept a stream the
 * decoder refuses, and must agree with it when both accept. Further tests cover the choice between
 * storing and compressing under a saving threshold and a decode budget, CSP script hashes for
 * global and inline scripts, and how symlinks in the web root are named. Most tests read one of
 * two shared tables, fixture_assets and embedded_assets.
 */
#include "bundle/asset_table.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>

#include "bundle/embedded.hpp"
#include "fixture.hpp"
#include "script_hash.hpp"
#include "table_builder.hpp"
#include "web_root.hpp"

namespace tw::bundle {
namespace {

using bundle_test::fixture_assets;

// Turns raw file bytes into a string so they can be compared with an entry's text().
std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Every file of `root` comes back from `table` byte for byte, and nothing else is stored.
void expect_round_trip(const AssetTable& table, const char* root) {
  // Reads the same folder the table was built from; the size check below then fails on any extra
  // or missing stored key.
  auto files = embed::read_web_root(root);
  ASSERT_TRUE(files.ok()) << files.error().message;
  EXPECT_EQ(table.entries.size(), files->size());
  for (const embed::WebFile& f : *files) {
    auto got = get(table, f.key);
    ASSERT_TRUE(got.has_value()) << f.key;
    EXPECT_EQ(got->size(), f.bytes.size()) << f.key;
    EXPECT_TRUE(got->text() == as_text(f.bytes)) << f.key << " differs from the file";
  }
}

// The stream header's window: 4 bits "1011" mean 22 window bits.
void expect_window_22(const AssetTable& table) {
  for (const AssetEntry& e : table.entries) {
    // Even an empty file must have at least one stream byte, which also keeps blob[e.offset]
    // inside the entry.
    ASSERT_GT(e.length, 0u) << e.key;
    // Only the low nibble is compared; the upper bits of the first byte belong to the following
    // header fields.
    EXPECT_EQ(table.blob[e.offset] & 0x0F, 0x0B) << e.key;
  }
}

TEST(AssetTable, EveryFixtureFileRoundTrips) { expect_round_trip(fixture_assets(), TW_FIXTURE_ROOT); }

// Fails when the embedded build no longer matches the files in the web root folder.
TEST(AssetTable, EveryFileOfTheWebRootRoundTrips) { expect_round_trip(embedded_assets(), TW_WEB_ROOT); }

TEST(AssetTable, EveryStreamHasAWindowOf22Bits) {
  expect_window_22(fixture_assets());
  expect_window_22(embedded_assets());
}

TEST(AssetTable, AbsentKeysAreNothing) {
  // Lookup does no normalisation: the empty key, a missing slash, other case, a trailing space, a
  // folder prefix and a dot-dot path all miss.
  for (const char* key : {"", "/", "index.html", "/INDEX.HTML", "/index.html ", "/cards", "/nope.js", "/../app.js"})
    EXPECT_FALSE(get(fixture_assets(), key).has_value()) << key;
}

TEST(AssetTable, EntriesLieInSlotOrderWithAboutFiveKeysPerPair) {
  const AssetTable& t = fixture_assets();
  // One displacement pair per five keys, rounded up: 23 entries give (23 + 4) / 5 = 5 pairs.
  EXPECT_EQ(t.displacements.size(), (t.entries.size() + 4) / 5);
  // find_entry returning the address of entries[slot] shows that each key's hash slot is its own
  // position in entries.
  for (std::size_t slot = 0; slot < t.entries.size(); ++slot)
    EXPECT_EQ(find_entry(t, t.entries[slot].key), &t.entries[slot]);
}

TEST(PerfectHash, PlacesEveryKeyOfManyKeySets) {
  // The fixed seed makes every key set the same on each run.
  std::mt19937_64 rng(7);
  // The sizes cover no keys, one key, the five/six step in the pair count and some larger sets.
  for (std::size_t n : {0, 1, 2, 5, 6, 46, 229, 600}) {
    std::set<std::string> unique;
    while (unique.size() < n) {
      std::string key = "/";
      // Each key is "/" followed by 1 to 40 characters from a 24-character alphabet; the set drops
      // repeats, so the loop runs until n distinct keys exist.
      for (std::size_t i = 0, len = 1 + rng() % 40; i < len; ++i) key.push_back("abcdefghij/._-0123456789"[rng() % 24]);
      unique.insert(key);
    }
    std::vector<std::string> keys(unique.begin(), unique.end());
    // 42 is only the starting seed; the lookups below hash with ph->seed, whatever seed the
    // builder returns.
    auto ph = embed::build_perfect_hash(keys, 42);
    ASSERT_TRUE(ph.ok()) << n;
    const auto pairs = static_cast<std::uint32_t>(ph->displacements.size());
    // n = 0 still gets one pair, and n = 6 gives (6 + 4) / 5 = 2.
    EXPECT_EQ(pairs, std::max<std::size_t>(1, (n + 4) / 5));
    std::set<std::uint32_t> slots;
    for (std::size_t i = 0; i < n; ++i) {
      KeyHash h = hash_key(keys[i], ph->seed);
      // Recomputes the reader's path: hash the key, pick a pair with pair_index, then displace
      // into 0..n-1.
      std::uint32_t slot = slot_index(h, ph->displacements[pair_index(h, pairs)], static_cast<std::uint32_t>(n));
      // ph->slots[i] is where the builder put keys[i], and the recomputed slot must agree with it.
      EXPECT_EQ(slot, ph->slots[i]);
      slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), n);  // a permutation of 0..n-1
    if (n) {
      // n distinct unsigned values whose largest is n - 1 can only be exactly 0..n-1.
      EXPECT_EQ(*slots.rbegin(), n - 1);
    }
  }
}

TEST(PerfectHash, EqualKeysCannotBeSeparated) {
  // Equal keys always hash alike under any seed, so the builder must report an error rather than
  // return a table.
  EXPECT_FALSE(embed::build_perfect_hash({"/a", "/a"}, 1).ok());
}

TEST(ScriptHashes, GlobalHashesCoverEveryScriptAndSeeLfLineEnds) {
  // Any key gets the global list; 6 is the number of scripts in the fixture.
  auto hashes = script_hashes(fixture_assets(), "/app.js");
  EXPECT_EQ(hashes.size(), 6u);
  for (std::string_view h : hashes) {
    // 53 characters are two quotes, the seven of "sha256-" and the 44 base64 characters of a
    // 32-byte digest.
    EXPECT_EQ(h.size(), 53u) << h;
    EXPECT_TRUE(h.starts_with("'sha256-") && h.ends_with("='")) << h;
  }
  // cardtext.js is stored with CR LF; its digest is the LF text's.
  EXPECT_NE(std::find(hashes.begin(), hashes.end(), "'sha256-y0MCkvw0AY5BgCTgqlkbkNwog5Y7u6jDCyyLzmR8o1U='"),
            hashes.end());
  // The stored bytes keep the file's own CR LF line ends; only the hash input is normalised.
  EXPECT_EQ(get(fixture_assets(), "/cardtext.js")->text(), bundle_test::fixture_file("cardtext.js"));
}

TEST(ScriptHashes, APageAddsTheHashesOfItsOwnInlineScripts) {
  // A key that names no page gets the global hashes alone.
  auto global = script_hashes(fixture_assets(), "/nope");
  auto page = script_hashes(fixture_assets(), "/inline.html");
  // The page's two inline hashes are appended after the unchanged global ones.
  ASSERT_EQ(page.size(), global.size() + 2);
  EXPECT_TRUE(std::equal(global.begin(), global.end(), page.begin()));
  // The inline scripts in order; the JSON block and the src script are not hashed.
  EXPECT_EQ(page[global.size()], "'sha256-OHml2TCuGZmyeKOkmPfeP9g7qNrlkzD8+i2zHBA6wh0='");
  EXPECT_EQ(page[global.size() + 1], "'sha256-sxdb9iN0OAMg+JgyUFDVktcATJwflXzyXDGBgBewc3c='");
  // A page without inline scripts gets exactly the global list.
  EXPECT_EQ(script_hashes(fixture_assets(), "/index.html"), global);
}

TEST(ScriptHashes, TheRealPagesHaveNoInlineScripts) {
  const AssetTable& t = embedded_assets();
  for (const PageScripts& p : t.pages) EXPECT_TRUE(p.hashes.empty()) << p.key;
  for (std::string_view h : t.global_script_hashes) EXPECT_EQ(h.size(), 53u);
}

TEST(AssetTable, TheWebsiteFilesTravelAlongAndEveryScriptOfTheWebRootHasItsHash) {
  const AssetTable& t = embedded_assets();
  // Pages, scripts, dotfiles and files without an extension must all be embedded.
  for (const char* key : {"/welcome.html", "/welcome.js", "/access.html", "/access.js", "/404.html", "/notfound.js",
                          "/sw.js", "/_headers", "/manifest.webmanifest", "/.assetsignore"})
    EXPECT_TRUE(get(t, key).has_value()) << key;
  // the figures follow the folder: one global hash per .js file, whatever it holds today
  std::size_t scripts = 0, files = 0;
  // Counts every regular file under the root, at any depth, to compare with the table.
  for (const auto& e : std::filesystem::recursive_directory_iterator(TW_WEB_ROOT)) {
    if (!e.is_regular_file()) continue;
    ++files;
    if (e.path().extension() == ".js") ++scripts;
  }
  EXPECT_EQ(t.entries.size(), files);
  EXPECT_EQ(t.global_script_hashes.size(), scripts);
  // The same rule of one pair per five keys, rounded up, applied to the real root.
  EXPECT_EQ(t.displacements.size(), (files + 4) / 5);
}

TEST(BrotliDecode, ACutDamagedOrOverlongStreamIsNothing) {
  // stored_stream gives the raw stored bytes of an entry, before any decoding.
  auto stream = stored_stream(fixture_assets(), "/welcome.html");
  ASSERT_TRUE(stream.has_value());
  std::vector<std::uint8_t> bytes(stream->begin(), stream->end());
  // Every strict prefix, the empty one included, must fail, since only a complete final block ends
  // a stream.
  for (std::size_t keep = 0; keep < bytes.size(); ++keep)
    EXPECT_FALSE(brotli_decode({bytes.data(), keep}).has_value()) << keep;
  std::vector<std::uint8_t> longer = bytes;
  // A single trailing byte after a complete stream is refused, so the decoder has to consume all
  // of its input.
  longer.push_back(0);
  EXPECT_FALSE(brotli_decode(longer).has_value());
  std::vector<std::uint8_t> junk(64, 0xFF);
  EXPECT_FALSE(brotli_decode(junk).has_value());
  // The unchanged stream still decodes, so the failures above come from the edits alone.
  EXPECT_TRUE(brotli_decode(bytes).has_value());
}

TEST(BrotliDecode, LargeAndEmptyFilesRoundTrip) {
  std::mt19937 rng(3);
  std::vector<std::uint8_t> big(3'000'000);
  // In each cycle of 251 bytes, 200 cycle through 'a' to 'g' and the other 51 are random, mixing
  // long matches with literals.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i % 251 < 200 ? 'a' + i % 7 : rng());
  auto out = brotli_decode(embed::brotli_compress(big, 5));
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(std::equal(big.begin(), big.end(), out->data(), out->data() + out->size()));
  // Empty input compressed at quality 11 must decode to zero bytes rather than fail.
  auto empty = brotli_decode(embed::brotli_compress({}, 11));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 0u);
}

// Seeded, so a given size and seed give the same bytes on every run.
std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

bool same(const Bytes& got, std::span<const std::uint8_t> want) {
  // Sizes are compared first, so std::equal never reads past the end of got.
  return got.size() == want.size() && std::equal(want.begin(), want.end(), got.data());
}

// What the decoder makes of `stream` and what the copy makes of it: the copy
// either declines or agrees, and it declines whatever the decoder refuses.
void expect_copy_agrees(std::span<const std::uint8_t> stream, const std::string& what) {
  // The rule runs one way only: when the copy declines, nothing is required of the decoder.
  auto copied = copy_uncompressed(stream);
  if (!copied) return;
  auto decoded = brotli_decode(stream);
  ASSERT_TRUE(decoded.has_value()) << what << ": copied a stream the decoder refuses";
  EXPECT_TRUE(same(*copied, decoded->span())) << what;
}

TEST(StoredStream, TheDecoderAndTheCopyReadEveryLengthAndBlockSize) {
  struct Row {
    std::size_t size;
    std::size_t max_block;
  } rows[] = {
      {0, embed::MAX_META_BLOCK},       {1, embed::MAX_META_BLOCK},       {65536, embed::MAX_META_BLOCK},
      {65537, embed::MAX_META_BLOCK},   {1 << 20, embed::MAX_META_BLOCK}, {(1 << 20) + 1, embed::MAX_META_BLOCK},
      {(1 << 24) + 3, embed::MAX_META_BLOCK},  // two blocks, the first of the largest size
      {10, 1},                          {1000, 7},                        {200000, 65536},
  };
  // The sizes straddle 2^16 and 2^20, where a meta-block's length field grows from four to five to
  // six nibbles; the small blocks force many blocks per stream.
  for (const Row& r : rows) {
    const std::string what = std::to_string(r.size) + " bytes in blocks of " + std::to_string(r.max_block);
    auto file = random_bytes(r.size, static_cast<unsigned>(r.size));
    // brotli_store writes uncompressed meta-blocks of at most max_block bytes each.
    auto stream = embed::brotli_store(file, r.max_block);
    EXPECT_EQ(stream[0] & 0x0F, 0x0B) << what;  // a window of 22 bits, like every stream of the table
    // Ceiling division: 1000 bytes in blocks of 7 give 143 blocks.
    const std::size_t blocks = (r.size + r.max_block - 1) / r.max_block;
    // Overhead is at most one stream byte plus four header bytes per block: for 1000 bytes in
    // blocks of 7 that is 1000 + 1 + 572 = 1573.
    EXPECT_LE(stream.size(), r.size + 1 + 4 * blocks) << what;
    auto decoded = brotli_decode(stream);
    ASSERT_TRUE(decoded.has_value()) << what;
    EXPECT_TRUE(same(*decoded, file)) << what;
    auto copied = copy_uncompressed(stream);
    ASSERT_TRUE(copied.has_value()) << what;
    EXPECT_TRUE(same(*copied, file)) << what;
  }
  // A block size of zero, or one above MAX_META_BLOCK, throws invalid_argument.
  EXPECT_THROW(embed::brotli_store(random_bytes(4, 1), 0), std::invalid_argument);
  EXPECT_THROW(embed::brotli_store(random_bytes(4, 1), embed::MAX_META_BLOCK + 1), std::invalid_argument);
}

TEST(StoredStream, TheCopyNeverAcceptsWhatTheDecoderRefuses) {
  // The cases are empty input, one exact block, three blocks, and one block longer than 65536
  // bytes.
  for (auto [size, block] : {std::pair<std::size_t, std::size_t>{0, 1}, {5, 5}, {300, 100}, {70000, 65536 + 17}}) {
    const auto stream = embed::brotli_store(random_bytes(size, 9), block);
    const std::string what = std::to_string(size) + "/" + std::to_string(block);
    for (std::size_t keep = 0; keep < stream.size(); ++keep) {
      EXPECT_FALSE(copy_uncompressed({stream.data(), keep}).has_value()) << what << " cut to " << keep;
    }
    auto longer = stream;
    longer.push_back(0);
    EXPECT_FALSE(copy_uncompressed(longer).has_value()) << what;
    EXPECT_FALSE(brotli_decode(longer).has_value()) << what;
    // Every single bit flipped in the first and last 40 bytes (the headers, the
    // padding, the closing block and some content).
    std::size_t flips = 0, agreed = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
      // Skips the middle of the stream; a stream shorter than 80 bytes has every byte flipped.
      if (i >= 40 && i + 40 < stream.size()) continue;
      for (int bit = 0; bit < 8; ++bit) {
        auto bent = stream;
        bent[i] ^= static_cast<std::uint8_t>(1u << bit);
        ++flips;
        // agreed counts the flips that the copy still takes as a valid stream.
        if (copy_uncompressed(bent)) ++agreed;
        expect_copy_agrees(bent, what + " byte " + std::to_string(i) + " bit " + std::to_string(bit));
      }
    }
    if (size > 0) {
      // A flipped content bit leaves a valid stream, so nonempty input must have some accepted
      // flips; this shows the copy does not refuse every edit.
      EXPECT_GT(agreed, 0u) << what << ": a flipped content bit is still a stream to copy";
    }
    // Some flips, in the headers or the closing block, must be refused.
    EXPECT_LT(agreed, flips) << what;
  }
}

TEST(StoredStream, TheCopyDeclinesOtherStreamsAndTheTableStillReadsThem) {
  const std::string text(20000, 'a');
  const std::span<const std::uint8_t> text_bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // 20000 'a' bytes at quality 5 shrink into compressed meta-blocks, which the copy must decline.
  const auto packed = embed::brotli_compress(text_bytes, 5);
  EXPECT_FALSE(copy_uncompressed(packed).has_value());
  // A metadata block before the end (MNIBBLES = 3) and the large-window header.
  const std::vector<std::uint8_t> metadata{0x0B | 0x60, 0x00, 0x03};
  const std::vector<std::uint8_t> large_window{0x11, 0x00};
  for (const auto* s : {&metadata, &large_window}) {
    EXPECT_FALSE(copy_uncompressed(*s).has_value());
    // The copy declines both, so expect_copy_agrees returns early and the decoder's verdict goes
    // unchecked.
    expect_copy_agrees(*s, "hand-made");
  }
  // The encoder's own output for what it cannot shrink may be in the same form.
  expect_copy_agrees(embed::brotli_compress(random_bytes(50000, 4), 11), "encoder on noise");
}

TEST(StoredStream, FilesThatBarelyShrinkAreStoredAndTheRestCompressed) {
  // Random bytes do not compress, so this file is stored under the real threshold.
  const auto noise = random_bytes(100000, 5);
  std::vector<std::uint8_t> text;
  // Line numbers cycle through 97 values, so the text compresses well.
  for (int i = 0; text.size() < 100000; ++i) {
    const std::string line = "line " + std::to_string(i % 97) + " of the text\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  // Ninety per cent noise and ten per cent text: saves a little under a tenth.
  std::vector<std::uint8_t> mixed(noise.begin(), noise.begin() + 90000);
  mixed.insert(mixed.end(), text.begin(), text.begin() + 10000);
  // Minus infinity accepts any saving, even a negative one, so in that run every nonempty file is
  // compressed.
  for (double min_saving : {embed::MIN_SAVING, -std::numeric_limits<double>::infinity()}) {
    // Each WebFile is a key, an empty middle field and bytes, built at quality 5 with no decode
    // budget.
    auto table = embed::build_table({{"/noise.webp", {}, noise}, {"/text.js", {}, text}, {"/mixed.bin", {}, mixed},
                                     {"/empty.png", {}, {}}},
                                    5, min_saving, embed::NO_DECODE_BUDGET);
    ASSERT_TRUE(table.ok()) << table.error().message;
    const AssetTable& t = table->view();
    const bool storing = min_saving > 0;
    for (const char* key : {"/noise.webp", "/mixed.bin"}) {
      auto stream = stored_stream(t, key);
      ASSERT_TRUE(stream.has_value());
      auto decoded = brotli_decode(*stream);
      ASSERT_TRUE(decoded.has_value());
      if (storing) {
        EXPECT_TRUE(copy_uncompressed(*stream).has_value()) << key;
        // A stored 100000-byte file costs at most five extra bytes, one stream byte plus one block
        // header.
        EXPECT_LE(stream->size(), decoded->size() + 5) << key;
      } else if (std::string_view(key) == "/mixed.bin") {
        EXPECT_FALSE(copy_uncompressed(*stream).has_value()) << key;
        // Compressing the mixed file saves under a tenth: the stream size times 10 exceeds the
        // decoded size times 9.
        EXPECT_GT(stream->size() * 10, decoded->size() * 9) << key << ": the case saves under a tenth";
      }
    }
    // The text file compresses well enough to be compressed in both runs.
    EXPECT_FALSE(copy_uncompressed(*stored_stream(t, "/text.js")).has_value());
    EXPECT_TRUE(same(*get(t, "/noise.webp"), noise));
    EXPECT_TRUE(same(*get(t, "/mixed.bin"), mixed));
    EXPECT_TRUE(same(*get(t, "/text.js"), text));
    EXPECT_EQ(get(t, "/empty.png")->size(), 0u);
    expect_window_22(t);
  }
}

// Sizes and compressed sizes; which are compressed under a budget.
TEST(StoredStream, TheDecodeBudgetKeepsTheBestSavingsCompressed) {
  // sizes and packed hold each file's original and compressed size; compressed is the expected
  // flag for each file.
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes, packed;
    std::size_t budget;
    std::vector<bool> compressed;
  };
  const std::vector<Case> cases = {
      {"all fit", {100, 200, 300}, {20, 40, 60}, 1000, {true, true, true}},
      {"best share first", {100, 100, 100}, {50, 10, 30}, 200, {false, true, true}},
      {"one too big is skipped, smaller ones still fit", {500, 100, 100}, {10, 30, 30}, 300, {false, true, true}},
      {"a budget of nothing stores all but empty files", {100, 0}, {10, 1}, 0, {false, true}},
      {"under a tenth saved is stored whatever the budget", {100, 100}, {95, 20}, 1000, {false, true}},
      {"a file the encoder grows is stored", {100}, {104}, 1000, {false}},
      {"equal shares go in order", {100, 100}, {20, 20}, 100, {true, false}},
      {"exactly the budget", {100, 100}, {20, 20}, 200, {true, true}},
  };
  // The budget counts original bytes to decode. In "best share first" the savings are 50, 90 and
  // 70 of 100, so a budget of 200 takes files 2 and 3 and stores file 1. In "one too big", file 1
  // (500 bytes) exceeds 300 and is skipped, while the two files of 100 still fit.
  for (const Case& c : cases)
    EXPECT_EQ(embed::choose_compressed(c.sizes, c.packed, embed::MIN_SAVING, c.budget), c.compressed) << c.what;
  // Every file compressed, as the bench's comparison table is built.
  EXPECT_EQ(embed::choose_compressed(std::vector<std::size_t>{100, 100}, std::vector<std::size_t>{104, 99},
                                     -std::numeric_limits<double>::infinity(), embed::NO_DECODE_BUDGET),
            (std::vector<bool>{true, true}));
}

TEST(StoredStream, ABuiltTableDecodesNoMoreThanItsBudget) {
  std::vector<embed::WebFile> files;
  for (int f = 0; f < 6; ++f) {
    std::vector<std::uint8_t> text;
    for (int i = 0; text.size() < 40000; ++i) {
      // Each file repeats a different number of lines (13, 33, 53 and so on), so their savings
      // differ.
      const std::string line = "file " + std::to_string(f) + " line " + std::to_string(i % (13 + f * 20)) + "\n";
      text.insert(text.end(), line.begin(), line.end());
    }
    files.push_back({"/t" + std::to_string(f) + ".js", {}, std::move(text)});
  }
  // A copy is kept because files is moved into build_table.
  const std::vector<embed::WebFile> kept = files;
  auto table = embed::build_table(std::move(files), 5, embed::MIN_SAVING, 100000);
  ASSERT_TRUE(table.ok()) << table.error().message;
  const AssetTable& t = table->view();
  std::size_t decoded = 0, packed = 0;
  for (const embed::WebFile& f : kept) {
    auto stream = *stored_stream(t, f.key);
    EXPECT_TRUE(same(*get(t, f.key), f.bytes)) << f.key;
    // A stream the copy accepts was stored; any other stream is counted as decoded, by its
    // original size.
    if (copy_uncompressed(stream)) continue;
    decoded += f.bytes.size();
    ++packed;
  }
  EXPECT_LE(decoded, 100000u);
  // Each file is at least 40000 bytes, so at most two fit within the budget of 100000.
  EXPECT_EQ(packed, 2u);  // two of the 40 KB files fit in 100 KB
  expect_window_22(t);
}

// The real web root: whatever compression would barely shrink is copied out,
// not decoded, and no more than the budget is decoded in all.
TEST(StoredStream, TheWebRootDecodesOnlyWhereCompressionSavesATenth) {
  const AssetTable& t = embedded_assets();
  std::size_t copied = 0, decoded = 0;
  for (const AssetEntry& e : t.entries) {
    auto stream = *stored_stream(t, e.key);
    auto file = get(t, e.key);
    ASSERT_TRUE(file.has_value()) << e.key;
    if (copy_uncompressed(stream)) {
      ++copied;
    } else {
      decoded += file->size();
      // Every decoded entry must save at least MIN_SAVING of its size.
      EXPECT_LE(static_cast<double>(stream.size()), (1 - embed::MIN_SAVING) * static_cast<double>(file->size()))
          << e.key << " is decoded for a saving under a tenth";
    }
  }
  // The real root must have stored files as well as decoded ones, with the decoded total within
  // DECODE_BUDGET.
  EXPECT_GT(copied, 0u);
  EXPECT_LE(decoded, embed::DECODE_BUDGET);
  EXPECT_GT(decoded, 0u);
}

TEST(InlineScripts, OnlyScriptElementsWithoutSrcAndOfAScriptType) {
  const std::string html =
      "<SCRIPT>a()</SCRIPT>"
      "<script type='module'>b()</script>"
      "<script type=\"text/plain\">not()</script>"
      "<script src=\"/x.js\">ignored()</script>"
      "<scripts>not a tag</scripts>"
      "<script nonce=\"n\" async>c()</script>"
      "<script>unclosed()";
  // The tag name matches in any case, and text/plain and src scripts are skipped. <scripts> is not
  // a script tag, attributes other than type do not stop a script, and an unclosed script runs to
  // the end of the input.
  EXPECT_EQ(embed::inline_scripts(html), (std::vector<std::string>{"a()", "b()", "c()", "unclosed()"}));
}

TEST(InlineScripts, TheTypeDecidesAsTheBrowserDoes) {
  struct Row {
    const char* tag;
    bool runs;
  } rows[] = {
      {"<script type=\" Module \">", true},
      {"<script type=\"TEXT/ECMAScript\">", true},
      {"<script type=\"application/x-javascript\">", true},
      {"<script type=\"text/javascript1.5\">", true},
      {"<script type=\"\">", true},
      {"<script type=\"importmap\">", true},
      {"<script language=\"JavaScript\">", true},
      {"<script type=\"module\" language=\"vbscript\">", true},
      {"<script language=\"vbscript\">", false},
      {"<script type=\"application/ld+json\">", false},
      {"<script type=\"text/javascript2.0\">", false},
      {"<script type=\"text/template\">", false},
  };
  for (const Row& r : rows) {
    // Each row has the same body and end tag, so only the start tag's attributes differ.
    auto found = embed::inline_scripts(std::string(r.tag) + "x()</script>");
    // The type is trimmed and compared without case. An empty type, a module and an import map all
    // count, a type outweighs language, and language decides only when there is no type.
    EXPECT_EQ(found.size(), r.runs ? 1u : 0u) << r.tag;
  }
}

// A link in the web root is stored under its own name, not the name of what it points to.
TEST(WebRoot, LinkedFilesAndFoldersKeepTheirNamesInTheRoot) {
  namespace fs = std::filesystem;
  // The process id keeps concurrent runs in separate folders.
  const fs::path base = fs::temp_directory_path() / ("tw-web-root-" + std::to_string(::getpid()));
  // Clears whatever an earlier run left behind.
  fs::remove_all(base);
  fs::create_directories(base / "root" / "sub");
  fs::create_directories(base / "elsewhere");
  std::ofstream(base / "elsewhere" / "f.txt") << "linked";
  std::ofstream(base / "root" / "a.txt") << "plain";
  // One file link and one folder link both point into a folder outside the root.
  fs::create_symlink(base / "elsewhere" / "f.txt", base / "root" / "sub" / "link.txt");
  fs::create_directory_symlink(base / "elsewhere", base / "root" / "dir");
  // The same root is spelled plainly, with a trailing slash and with a trailing "/./", and the
  // keys must not change.
  for (const fs::path& root : {base / "root", fs::path((base / "root").string() + "/"), base / "root" / "." / ""}) {
    auto files = embed::read_web_root(root);
    ASSERT_TRUE(files.ok()) << files.error().message;
    std::vector<std::string> keys;
    for (const auto& f : *files) keys.push_back(f.key);
    // Keys are sorted and use the link's path inside the root, never the target's path.
    EXPECT_EQ(keys, (std::vector<std::string>{"/a.txt", "/dir/f.txt", "/sub/link.txt"})) << root;
    auto table = embed::build_table(std::move(*files), 1);
    ASSERT_TRUE(table.ok()) << table.error().message;
    EXPECT_EQ(get(table->view(), "/sub/link.txt")->text(), "linked");
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace tw::bundle
