#pragma once
// Builds the asset table from a web root: one Brotli stream per file (window
// 2^22), a hash-and-displace perfect hash over the keys, the global script
// hashes and the per-page inline-script hashes. A file that compression
// barely shrinks (media already compressed) is stored in uncompressed
// meta-blocks: still a Brotli stream, but the reader copies it out. Decoding
// runs at a few hundred bytes a microsecond whatever the quality, so the
// table also caps how much of it is decoded: past that, text is stored too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bundle/asset_table.hpp"
#include "common/result.hpp"
#include "web_root.hpp"

namespace tw::embed {

inline constexpr int BROTLI_WINDOW_BITS = 22;
inline constexpr std::uint32_t KEYS_PER_PAIR = 5;
// Compression has to save this share of a file to be worth its decode.
inline constexpr double MIN_SAVING = 0.10;
// The most decoded bytes the table's compressed streams may hold together, so
// reading every file once stays near a millisecond. The files that shrink the
// most are compressed first.
inline constexpr std::size_t DECODE_BUDGET = std::size_t{256} << 10;
// No cap: every file that saves `min_saving` is compressed.
inline constexpr std::size_t NO_DECODE_BUDGET = SIZE_MAX;
// The format's largest meta-block.
inline constexpr std::size_t MAX_META_BLOCK = std::size_t{1} << 24;

struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<bundle::Displacement> displacements;
  std::vector<std::uint32_t> slots;  // slot of keys[i]
};

// Fails only when no seed separates the keys (equal keys).
bundle::Result<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys, std::uint64_t first_seed);

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> bytes, int quality);

// A Brotli stream holding `bytes` as they are: the window header, uncompressed
// meta-blocks of at most `max_block` bytes (1 to MAX_META_BLOCK), then an
// empty last meta-block.
std::vector<std::uint8_t> brotli_store(std::span<const std::uint8_t> bytes, std::size_t max_block = MAX_META_BLOCK);

// Which files the table compresses, by their sizes and their compressed
// sizes: those that save at least `min_saving` of their size, best saving
// share first, while their decoded sizes add up to at most `decode_budget`
// (a file that would pass it is skipped and smaller ones still tried).
// Empty files are always compressed: they decode to nothing.
std::vector<bool> choose_compressed(std::span<const std::size_t> sizes, std::span<const std::size_t> packed_sizes,
                                    double min_saving, std::size_t decode_budget);

// A table built in memory. Move-only: its view points into its own buffers.
class BuiltTable {
 public:
  struct Entry {
    std::string key;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  struct Page {
    std::string key;
    std::vector<std::string> hashes;
  };

  BuiltTable(const BuiltTable&) = delete;
  BuiltTable& operator=(const BuiltTable&) = delete;
  BuiltTable(BuiltTable&&) = default;
  BuiltTable& operator=(BuiltTable&&) = default;

  std::uint64_t seed = 0;
  std::vector<bundle::Displacement> displacements;
  std::vector<Entry> entries;  // slot order
  std::vector<std::uint8_t> blob;
  std::vector<std::string> global_hashes;  // in key order
  std::uint64_t page_seed = 0;
  std::vector<bundle::Displacement> page_displacements;
  std::vector<Page> pages;  // slot order

  // A lookup view over this table; valid while the table lives and is not changed.
  const bundle::AssetTable& view();

 private:
  BuiltTable() = default;
  friend bundle::Result<BuiltTable> build_table(std::vector<WebFile> files, int quality, double min_saving,
                                                std::size_t decode_budget);

  bundle::AssetTable view_;
  std::vector<bundle::AssetEntry> entry_views_;
  std::vector<std::string_view> global_views_;
  std::vector<std::vector<std::string_view>> page_hash_views_;
  std::vector<bundle::PageScripts> page_views_;
};

// `min_saving` and `decode_budget` as for choose_compressed; minus infinity
// and NO_DECODE_BUDGET compress every file.
bundle::Result<BuiltTable> build_table(std::vector<WebFile> files, int quality, double min_saving = MIN_SAVING,
                                       std::size_t decode_budget = DECODE_BUDGET);

}  // namespace tw::embed
