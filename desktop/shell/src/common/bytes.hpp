#pragma once
// An owned byte buffer from malloc. `release` hands the memory to a C API
// that frees it with std::free, so a response body reaches the web view
// (as a GBytes) without a copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>

namespace tw::common {

class Bytes {
 public:
  Bytes() = default;
  // Takes ownership of `data`, which must come from malloc/realloc.
  Bytes(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  static Bytes copy_of(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    auto* p = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, bytes.data(), bytes.size());
    return {p, bytes.size()};
  }
  static Bytes copy_of(std::string_view text) {
    return copy_of(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const std::uint8_t> span() const { return {data_.get(), size_}; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }
  // The caller frees the result with std::free; may be null when empty.
  std::uint8_t* release() {
    size_ = 0;
    return data_.release();
  }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace tw::common

namespace tw::bundle {
using common::Bytes;
}  // namespace tw::bundle

namespace tw::fw {
using common::Bytes;
}  // namespace tw::fw
