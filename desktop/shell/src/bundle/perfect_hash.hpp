#pragma once
// Hash-and-displace perfect hash, shared by the table generator and the
// lookup. A key's hash picks a displacement pair (g mod pairs); the pair
// places it: slot = (f1 + d1 * f2 + d2) mod entries.
#include <cstdint>
#include <string_view>

namespace tw::bundle {

struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

struct KeyHash {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

KeyHash hash_key(std::string_view key, std::uint64_t seed);

inline std::uint32_t pair_index(const KeyHash& h, std::uint32_t pairs) { return h.g % pairs; }

inline std::uint32_t slot_index(const KeyHash& h, Displacement d, std::uint32_t entries) {
  // d1 * f2 < 2^64 - 2^33, so the sum cannot overflow.
  std::uint64_t v = std::uint64_t{h.f1} + std::uint64_t{d.d1} * h.f2 + d.d2;
  return static_cast<std::uint32_t>(v % entries);
}

}  // namespace tw::bundle
