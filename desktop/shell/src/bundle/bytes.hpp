#pragma once
// An owned byte buffer from malloc. `release` hands the memory to a C API
// that frees it with std::free (for example GBytes without a copy).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

namespace tw::bundle {

class Bytes {
 public:
  Bytes() = default;
  // Takes ownership of `data`, which must come from malloc/realloc.
  Bytes(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  static Bytes copy_of(std::span<const std::uint8_t> bytes);
  static Bytes copy_of(std::string_view text);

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

}  // namespace tw::bundle
