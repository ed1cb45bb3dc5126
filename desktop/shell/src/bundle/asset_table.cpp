#include "bundle/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// Reads bits least significant first, as the format writes them.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> s) : s_(s) {}
  // Up to 24 bits; false past the end.
  bool get(int bits, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < bits; ++i, ++bit_) {
      if (bit_ / 8 >= s_.size()) return false;
      value |= std::uint32_t{(s_[bit_ / 8] >> (bit_ % 8)) & 1u} << i;
    }
    return true;
  }
  // Skips to the next byte; false when a skipped bit is set.
  bool align_zero() {
    if (bit_ % 8 == 0) return true;
    const unsigned rest = s_[bit_ / 8] >> (bit_ % 8);
    bit_ = (bit_ / 8 + 1) * 8;
    return rest == 0;
  }
  std::size_t byte() const { return bit_ / 8; }  // once aligned
  void skip_bytes(std::size_t n) { bit_ += n * 8; }
  std::size_t bytes_left() const { return s_.size() - bit_ / 8; }

 private:
  std::span<const std::uint8_t> s_;
  std::size_t bit_ = 0;
};

// Walks a stream of uncompressed meta-blocks, handing each block's place in
// the stream to `block`; false at the first thing outside that form (a
// compressed or metadata block, a large window, set padding bits, a length
// past the end, bytes after the last block).
template <typename Block>
bool walk_uncompressed(std::span<const std::uint8_t> stream, Block&& block) {
  BitReader in(stream);
  std::uint32_t v = 0;
  // WBITS: 0 | 1nnn | 1000mmm; m = 1 is the large-window extension.
  if (!in.get(1, v)) return false;
  if (v == 1) {
    if (!in.get(3, v)) return false;
    if (v == 0 && (!in.get(3, v) || v == 1)) return false;
  }
  while (true) {
    if (!in.get(1, v)) return false;
    if (v == 1) {  // ISLAST: only an empty one ends this kind of stream
      if (!in.get(1, v) || v != 1 || !in.align_zero()) return false;
      return in.bytes_left() == 0;
    }
    std::uint32_t nibbles = 0, mlen = 0, uncompressed = 0;
    if (!in.get(2, nibbles) || nibbles == 3) return false;  // 3: metadata
    nibbles += 4;
    if (!in.get(static_cast<int>(nibbles * 4), mlen)) return false;
    if (nibbles > 4 && (mlen >> ((nibbles - 1) * 4)) == 0) return false;
    if (!in.get(1, uncompressed) || uncompressed != 1 || !in.align_zero()) return false;
    const std::size_t len = std::size_t{mlen} + 1;
    if (len > in.bytes_left()) return false;
    block(in.byte(), len);
    in.skip_bytes(len);
  }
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
  if (auto copied = copy_uncompressed(*stream)) return copied;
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

std::optional<Bytes> copy_uncompressed(std::span<const std::uint8_t> stream) {
  // Check the whole stream first, so nothing is allocated for one we do not copy.
  std::size_t total = 0;
  if (!walk_uncompressed(stream, [&](std::size_t, std::size_t len) { total += len; })) return std::nullopt;
  if (total == 0) return Bytes{};
  auto* out = static_cast<std::uint8_t*>(std::malloc(total));
  if (!out) throw std::bad_alloc();
  Bytes file(out, total);
  std::size_t at = 0;
  (void)walk_uncompressed(stream, [&](std::size_t from, std::size_t len) {
    std::memcpy(out + at, stream.data() + from, len);
    at += len;
  });
  return file;
}

}  // namespace tw::bundle
