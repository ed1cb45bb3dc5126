/*
 * Turns a list of web files into an in-memory asset table. build_table builds a perfect hash over
 * the file keys by trying seeds until every bucket of keys finds a displacement onto free slots.
 * It then Brotli-compresses each file on a pool of threads and keeps compression only for the
 * files choose_compressed picks; the rest are rewrapped by brotli_store. Streams are laid end to
 * end in the blob in slot order, and a second perfect hash over the .html keys holds each page's
 * inline-script hashes. BuiltTable::view exposes the result as the reader's AssetTable, pointing
 * into the table's own buffers.
 */
#include "table_builder.hpp"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "script_hash.hpp"

namespace tw::embed {
namespace {

// The number of seeds build_perfect_hash tries before it fails. With two equal keys every seed
// fails: both keys always share a bucket and land on the same slot.
constexpr int SEED_TRIES = 1000;

// Advances `state` by a fixed step and scrambles the result with xor-shifts and multiplies, so one
// starting value gives a spread-out sequence of seeds. The same first seed always gives the same
// sequence.
std::uint64_t next_seed(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Places every bucket, largest first; false when some bucket fits nowhere.
bool try_seed(const std::vector<std::string>& keys, std::uint64_t seed, PerfectHash& out) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  // One bucket per KEYS_PER_PAIR keys, rounded up, and at least one so that an empty key list
  // still has a displacement. For example, 12 keys give 3 buckets and 0 keys give 1.
  const std::uint32_t pairs = std::max<std::uint32_t>(1, (n + KEYS_PER_PAIR - 1) / KEYS_PER_PAIR);
  std::vector<bundle::KeyHash> hashes(n);
  std::vector<std::vector<std::uint32_t>> buckets(pairs);
  for (std::uint32_t i = 0; i < n; ++i) {
    hashes[i] = bundle::hash_key(keys[i], seed);
    buckets[bundle::pair_index(hashes[i], pairs)].push_back(i);
  }
  // Bigger buckets are placed first, while most slots are still free. stable_sort keeps equal
  // sizes in index order, so a given seed always gives the same result.
  std::vector<std::uint32_t> order(pairs);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return buckets[a].size() > buckets[b].size(); });

  out.seed = seed;
  out.displacements.assign(pairs, {});
  out.slots.assign(n, 0);
  std::vector<bool> taken(n, false);
  std::vector<std::uint32_t> trial;
  for (std::uint32_t b : order) {
    const auto& bucket = buckets[b];
    // Buckets are sorted by size, so the first empty bucket means all the rest are empty too, and
    // their displacement stays {0, 0}. With no keys the loop ends at once and the seed succeeds.
    if (bucket.empty()) break;
    bool placed = false;
    // Tries pairs (d1, d2) with each value from 0 to n-1, at most n*n pairs. It takes the first
    // pair under which every key of the bucket lands on a slot that no earlier bucket has taken
    // and no other key of this bucket uses.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        trial.clear();
        bool fits = true;
        for (std::uint32_t k : bucket) {
          std::uint32_t slot = bundle::slot_index(hashes[k], {d1, d2}, n);
          // The search in `trial` catches two keys of one bucket that land on the same slot;
          // `taken` catches slots claimed by earlier buckets.
          if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) {
            fits = false;
            break;
          }
          trial.push_back(slot);
        }
        if (!fits) continue;
        // Slots are claimed only after a full fit, so a failed trial leaves `taken` untouched.
        for (std::size_t j = 0; j < bucket.size(); ++j) {
          taken[trial[j]] = true;
          out.slots[bucket[j]] = trial[j];
        }
        out.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    // A bucket that fits nowhere fails this seed; the caller then tries the next seed, and
    // try_seed resets `out` at the start of each attempt.
    if (!placed) return false;
  }
  return true;
}

}  // namespace

bundle::Result<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys, std::uint64_t first_seed) {
  std::uint64_t state = first_seed;
  PerfectHash ph;
  // next_seed advances `state` on each try, so every attempt uses a new seed.
  for (int t = 0; t < SEED_TRIES; ++t)
    if (try_seed(keys, next_seed(state), ph)) return ph;
  return bundle::Error{"no perfect hash found (are two keys equal?)"};
}

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> bytes, int quality) {
  // The streaming encoder always writes the window we ask for; the one-shot
  // call writes a 16-bit window for empty input and may fall back to its own
  // uncompressed framing.
  std::unique_ptr<BrotliEncoderState, void (*)(BrotliEncoderState*)> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), BrotliEncoderDestroyInstance);
  if (!encoder || !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality)) ||
      !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, BROTLI_WINDOW_BITS) ||
      !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC))
    throw std::runtime_error("brotli encoder set-up failed");
  // Starts from the library's worst-case bound plus a margin, so one pass normally suffices; the
  // loop still doubles the buffer whenever the encoder fills it.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
  const std::uint8_t* next_in = bytes.data();
  std::size_t avail_in = bytes.size();
  std::size_t used = 0;
  while (true) {
    if (used == out.size()) out.resize(out.size() * 2);
    std::uint8_t* next_out = out.data() + used;
    std::size_t avail_out = out.size() - used;
    // With BROTLI_OPERATION_FINISH the encoder consumes all the input and writes the end of the
    // stream. One call may stop early when output space runs out, so the call repeats until the
    // encoder reports finished.
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out,
                                     &next_out, nullptr))
      throw std::runtime_error("brotli compression failed");
    // The encoder has moved next_out past what it wrote, so `used` counts the bytes from the start
    // of `out` across all calls.
    used = out.size() - avail_out;
    if (BrotliEncoderIsFinished(encoder.get())) break;
  }
  out.resize(used);
  return out;
}

namespace {

// Writes bits least significant first, as the format reads them.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // Appends a fresh zero byte whenever the previous one is full, then ORs in the bits of `value`
  // from the lowest up. For example, put(5, 3) with 2 bits already used sets bits 2 and 4 of the
  // current byte.
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used_ == 0) out_.push_back(0);
      out_.back() = static_cast<std::uint8_t>(out_.back() | ((value >> i) & 1u) << used_);
      used_ = (used_ + 1) % 8;
    }
  }
  // The rest of the byte stays zero, as the format requires of padding.
  void align() { used_ = 0; }

 private:
  std::vector<std::uint8_t>& out_;
  // Bits filled in the last byte of out_; 0 means the next bit needs a new byte.
  int used_ = 0;
};

}  // namespace

std::vector<std::uint8_t> brotli_store(std::span<const std::uint8_t> bytes, std::size_t max_block) {
  static_assert(BROTLI_WINDOW_BITS >= 18 && BROTLI_WINDOW_BITS <= 24, "the 4-bit window header");
  if (max_block == 0 || max_block > MAX_META_BLOCK) throw std::invalid_argument("meta-block size out of range");
  std::vector<std::uint8_t> out;
  // The reserve covers the input plus a few header bytes per block and at the ends; it only avoids
  // regrowth.
  out.reserve(bytes.size() + 8 + 4 * (bytes.size() / max_block));
  BitWriter bits(out);
  // A leading 1 followed by three bits holding BROTLI_WINDOW_BITS - 17 (5 for 22) forms the window
  // header.
  bits.put(1, 1);
  bits.put(BROTLI_WINDOW_BITS - 17, 3);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t len = std::min(max_block, bytes.size() - at);
    // MLEN is stored as the length minus one, which is why blocks hold 1 to MAX_META_BLOCK bytes.
    // For example, a 65536-byte block has mlen 65535 and takes 4 nibbles; a 65537-byte block takes
    // 5.
    const auto mlen = static_cast<std::uint32_t>(len - 1);
    // The fewest nibbles: the format rejects a leading zero nibble beyond four.
    const int nibbles = mlen < (1u << 16) ? 4 : mlen < (1u << 20) ? 5 : 6;
    bits.put(0, 1);  // ISLAST: an uncompressed meta-block is never the last
    bits.put(static_cast<std::uint32_t>(nibbles - 4), 2);
    bits.put(mlen, nibbles * 4);
    bits.put(1, 1);  // ISUNCOMPRESSED
    // The block's bytes must start on a byte boundary, so the writer skips to the next byte and
    // appends the data as is. The next put starts a new byte after the data.
    bits.align();
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  }
  // For empty input no blocks are written, which leaves just the window header and this empty last
  // block.
  bits.put(1, 1);  // ISLAST
  bits.put(1, 1);  // ISLASTEMPTY
  return out;
}

std::vector<bool> choose_compressed(std::span<const std::size_t> sizes, std::span<const std::size_t> packed_sizes,
                                    double min_saving, std::size_t decode_budget) {
  const std::size_t n = sizes.size();
  std::vector<bool> packed(n, false);
  std::vector<std::size_t> worth;
  // Fraction of the size that compression saves. For example, 1000 bytes packing to 850 give 0.15,
  // which passes the 0.10 default.
  const auto share = [&](std::size_t i) {
    return (static_cast<double>(sizes[i]) - static_cast<double>(packed_sizes[i])) / static_cast<double>(sizes[i]);
  };
  for (std::size_t i = 0; i < n; ++i) {
    // An empty file is marked compressed without being ranked, which also keeps `share` from
    // dividing by zero.
    if (sizes[i] == 0) packed[i] = true;
    else if (share(i) >= min_saving) worth.push_back(i);
  }
  // Ties by position, so the same web root always gives the same table.
  std::stable_sort(worth.begin(), worth.end(), [&](std::size_t a, std::size_t b) { return share(a) > share(b); });
  // A greedy pass in saving order; only the decoded size counts against the budget, and a file too
  // big for what is left is skipped while the loop goes on. For example, with 256 KiB left and
  // files of 200, 100 and 50 KiB in that order, the 200 and 50 KiB files are taken and the 100 KiB
  // file is stored.
  std::size_t left = decode_budget;
  for (std::size_t i : worth) {
    if (sizes[i] > left) continue;
    left -= sizes[i];
    packed[i] = true;
  }
  return packed;
}

// Rebuilds every view from the public fields on each call, so it must be called again after those
// fields change.
const bundle::AssetTable& BuiltTable::view() {
  entry_views_.clear();
  // Keys and hash strings are viewed in place, so the views point into entries, global_hashes and
  // pages.
  for (const Entry& e : entries) entry_views_.push_back({e.key, e.offset, e.length});
  global_views_.assign(global_hashes.begin(), global_hashes.end());
  page_hash_views_.clear();
  page_views_.clear();
  for (const Page& p : pages) page_hash_views_.emplace_back(p.hashes.begin(), p.hashes.end());
  for (std::size_t i = 0; i < pages.size(); ++i) page_views_.push_back({pages[i].key, page_hash_views_[i]});
  view_ = {seed, displacements, entry_views_, blob.data(), global_views_, page_seed, page_displacements, page_views_};
  return view_;
}

bundle::Result<BuiltTable> build_table(std::vector<WebFile> files, int quality, double min_saving,
                                       std::size_t decode_budget) {
  // sodium_init returns a negative value only on failure; the build stops before doing any work.
  if (sodium_init() < 0) return bundle::Error{"libsodium failed to start"};
  BuiltTable t;
  std::vector<std::string> keys;
  for (const WebFile& f : files) keys.push_back(f.key);
  // A fixed first seed makes the same keys always give the same hash and table.
  auto ph = build_perfect_hash(keys, 0x7461726e7769636bULL);
  if (!ph) return ph.error();

  // Compress in parallel: quality 11 over a few megabytes takes a while.
  std::vector<std::vector<std::uint8_t>> streams(files.size());
  // Workers share `next` as a work counter: each takes the next unclaimed file index, so exactly
  // one thread compresses each file. `failed` lets the other workers stop after one throws.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  // hardware_concurrency may return 0, so there is at least one worker and at most 16.
  unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 16));
  {
    // The jthreads join when `pool` leaves this block, so every stream is written and `failed` is
    // final before it is read below.
    std::vector<std::jthread> pool;
    for (unsigned w = 0; w < workers; ++w)
      pool.emplace_back([&] {
        // An exception leaving a thread would end the generator without a message.
        try {
          for (std::size_t i; !failed && (i = next++) < files.size();)
            streams[i] = brotli_compress(files[i].bytes, quality);
        } catch (...) {
          failed = true;
        }
      });
  }
  if (failed) return bundle::Error{"brotli compression failed"};
  std::vector<std::size_t> sizes, packed_sizes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    sizes.push_back(files[i].bytes.size());
    packed_sizes.push_back(streams[i].size());
  }
  const std::vector<bool> packed = choose_compressed(sizes, packed_sizes, min_saving, decode_budget);
  // Files that were not chosen are rewrapped as uncompressed meta-blocks, which the reader copies
  // out without decoding.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!packed[i]) streams[i] = brotli_store(files[i].bytes);

  t.seed = ph->seed;
  t.displacements = ph->displacements;
  t.entries.resize(files.size());
  std::vector<std::size_t> by_slot(files.size());
  // Inverts `slots` so that by_slot[s] is the file in slot s; for example, slots {2, 0, 1} give
  // by_slot {1, 2, 0}. Entries and blob are then filled in slot order, with each stream placed at
  // the blob's current end.
  for (std::size_t i = 0; i < files.size(); ++i) by_slot[ph->slots[i]] = i;
  for (std::size_t s = 0; s < files.size(); ++s) {
    std::size_t i = by_slot[s];
    t.entries[s] = {files[i].key, t.blob.size(), streams[i].size()};
    t.blob.insert(t.blob.end(), streams[i].begin(), streams[i].end());
  }

  std::vector<BuiltTable::Page> pages;
  for (const WebFile& f : files) {
    // Every .js file adds its hash to the global list, in the order the files were passed in.
    if (f.key.ends_with(".js")) t.global_hashes.push_back(script_hash(f.bytes));
    if (f.key.ends_with(".html")) {
      BuiltTable::Page p{f.key, {}};
      // The page's bytes are viewed as text without copying, so inline_scripts can find the
      // scripts in them.
      std::string_view html(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
      for (const std::string& script : inline_scripts(html)) p.hashes.push_back(script_hash(script));
      pages.push_back(std::move(p));
    }
  }
  std::vector<std::string> page_keys;
  for (const auto& p : pages) page_keys.push_back(p.key);
  // With no .html files the key list is empty; the hash still succeeds, with one displacement and
  // no pages.
  auto page_ph = build_perfect_hash(page_keys, 0x7061676573ULL);
  if (!page_ph) return page_ph.error();
  t.page_seed = page_ph->seed;
  t.page_displacements = page_ph->displacements;
  t.pages.resize(pages.size());
  // Each page is moved into the slot its key was given.
  for (std::size_t i = 0; i < pages.size(); ++i) t.pages[page_ph->slots[i]] = std::move(pages[i]);
  return t;
}

}  // namespace tw::embed
