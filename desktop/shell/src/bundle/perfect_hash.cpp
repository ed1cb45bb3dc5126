/*
 * Hashes an asset key with a seed into the three 32-bit values the perfect-hash lookup uses. g
 * comes from the upper half of the final state and f1 from its lower half, while f2 comes from a
 * further mix of that state. The table generator and the lookup must pass the same seed.
 */
#include "bundle/perfect_hash.hpp"

#include <cstring>

namespace tw::bundle {
namespace {

constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

std::uint64_t load_le(const char* p, std::size_t n) {
  std::uint64_t v = 0;
  // Bytes are read one at a time as little-endian, so the result does not depend on the host's
  // byte order or on alignment.
  for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return v;
}

}  // namespace

KeyHash hash_key(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = seed ^ (key.size() * 0x9e3779b97f4a7c15ULL);
  std::size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) h = mix(h ^ load_le(key.data() + i, 8)) + 0x9e3779b97f4a7c15ULL;
  if (i < key.size()) h = mix(h ^ load_le(key.data() + i, key.size() - i));
  h = mix(h ^ 0x5bd1e9955bd1e995ULL);
  std::uint64_t h2 = mix(h + 0x632be59bd9b4e019ULL);
  return {static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(h2 >> 32)};
}

}  // namespace tw::bundle
