#pragma once
// The embedded asset table: every web file as one Brotli stream, found by its
// asset key ("/index.html", "/cards/art/x.webp") through a perfect hash, plus
// the script hashes each page's content security policy needs. The table is
// read-only, so lookups and decodes run from any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "bundle/perfect_hash.hpp"

namespace tw::bundle {

struct AssetEntry {
  std::string_view key;
  std::uint64_t offset = 0;  // of the stream in the table's blob
  std::uint64_t length = 0;
};

struct PageScripts {
  std::string_view key;
  std::span<const std::string_view> hashes;
};

struct AssetTable {
  std::uint64_t seed = 0;
  std::span<const Displacement> displacements;
  std::span<const AssetEntry> entries;  // in slot order
  const std::uint8_t* blob = nullptr;
  std::span<const std::string_view> global_script_hashes;
  std::uint64_t page_seed = 0;
  std::span<const Displacement> page_displacements;
  std::span<const PageScripts> pages;  // in slot order
};

// The entry stored under `key`: one hash, one displacement, one comparison.
const AssetEntry* find_entry(const AssetTable& table, std::string_view key);

// The stored (compressed) stream of `key`.
std::optional<std::span<const std::uint8_t>> stored_stream(const AssetTable& table, std::string_view key);

// The decoded file in a new buffer; nothing when the key is not stored or its
// stream does not decode to its end. Decodes anew on every call; a stream of
// uncompressed meta-blocks is copied out without the decoder.
std::optional<Bytes> get(const AssetTable& table, std::string_view key);

// The global script hashes followed by the page's own inline-script hashes.
std::vector<std::string_view> script_hashes(const AssetTable& table, std::string_view page_key);

// A whole Brotli stream into a new buffer; nothing on an error, a cut
// stream or bytes after its end.
std::optional<Bytes> brotli_decode(std::span<const std::uint8_t> stream);

// The content of a stream made only of uncompressed meta-blocks and an empty
// last one, copied into a new buffer. Nothing for any other stream, valid or
// not: the decoder is the judge of those. What this returns is what
// brotli_decode would.
std::optional<Bytes> copy_uncompressed(std::span<const std::uint8_t> stream);

}  // namespace tw::bundle
