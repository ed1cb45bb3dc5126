#include "bundle/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <new>

namespace tw::bundle {
namespace {

struct DecoderFree {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

struct BufferFree {
  void operator()(std::uint8_t* p) const { std::free(p); }
};

// Streams hold no decoded length. Text shrinks up to eightfold, so eight
// times the stream seldom needs to grow; media barely shrink and give the
// rest back with one realloc at the end. Large buffers are mmapped by
// malloc, so growing them with realloc moves pages, not bytes.
std::size_t first_capacity(std::size_t stream_size) {
  return std::max<std::size_t>(stream_size * 8, 4096);
}

// The only slot `key` can be in; an absent key lands somewhere too, so the
// caller still compares the stored key.
template <typename T>
const T* slot_of(std::span<const Displacement> displacements, std::span<const T> slots, std::uint64_t seed,
                 std::string_view key) {
  if (slots.empty() || displacements.empty()) return nullptr;
  KeyHash h = hash_key(key, seed);
  Displacement d = displacements[pair_index(h, static_cast<std::uint32_t>(displacements.size()))];
  return &slots[slot_index(h, d, static_cast<std::uint32_t>(slots.size()))];
}

}  // namespace

const AssetEntry* find_entry(const AssetTable& table, std::string_view key) {
  const AssetEntry* e = slot_of(table.displacements, table.entries, table.seed, key);
  return e && e->key == key ? e : nullptr;
}

std::optional<std::span<const std::uint8_t>> stored_stream(const AssetTable& table, std::string_view key) {
  const AssetEntry* e = find_entry(table, key);
  if (!e) return std::nullopt;
  return std::span<const std::uint8_t>(table.blob + e->offset, e->length);
}

std::optional<Bytes> get(const AssetTable& table, std::string_view key) {
  auto stream = stored_stream(table, key);
  if (!stream) return std::nullopt;
  return brotli_decode(*stream);
}

std::vector<std::string_view> script_hashes(const AssetTable& table, std::string_view page_key) {
  std::vector<std::string_view> out(table.global_script_hashes.begin(), table.global_script_hashes.end());
  const PageScripts* p = slot_of(table.page_displacements, table.pages, table.page_seed, page_key);
  if (p && p->key == page_key) out.insert(out.end(), p->hashes.begin(), p->hashes.end());
  return out;
}

std::optional<Bytes> brotli_decode(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) throw std::bad_alloc();
  std::size_t capacity = first_capacity(stream.size());
  std::unique_ptr<std::uint8_t, BufferFree> buffer(static_cast<std::uint8_t*>(std::malloc(capacity)));
  if (!buffer) throw std::bad_alloc();

  const std::uint8_t* next_in = stream.data();
  std::size_t avail_in = stream.size();
  std::size_t total = 0;
  while (true) {
    std::uint8_t* next_out = buffer.get() + total;
    std::size_t avail_out = capacity - total;
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    total = capacity - avail_out;
    if (r == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;  // error, or the stream was cut
    capacity *= 2;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(buffer.get(), capacity));
    if (!grown) throw std::bad_alloc();
    (void)buffer.release();
    buffer.reset(grown);
  }
  if (avail_in != 0) return std::nullopt;  // bytes after the end: not a stream we stored
  if (total == 0) return Bytes{};
  if (total < capacity) {
    if (auto* shrunk = static_cast<std::uint8_t*>(std::realloc(buffer.get(), total))) {
      (void)buffer.release();
      buffer.reset(shrunk);
    }
  }
  return Bytes(buffer.release(), total);
}

}  // namespace tw::bundle
