/*
 * Copies a span or a string into a new malloc block, so that release can hand the block to code
 * that frees it with std::free.
 */
#include "bundle/bytes.hpp"

#include <cstring>
#include <new>

namespace tw::bundle {

Bytes Bytes::copy_of(std::span<const std::uint8_t> bytes) {
  // Empty input gives an empty buffer with a null pointer and no allocation.
  if (bytes.empty()) return {};
  auto* p = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, bytes.data(), bytes.size());
  return {p, bytes.size()};
}

Bytes Bytes::copy_of(std::string_view text) {
  return copy_of(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tw::bundle
