#pragma once
// Builds small .ico files for the icon tests.
#include <cstdint>
#include <vector>

namespace tw::bundle_test {

// One square bitmap entry of `size` pixels and `bits` per pixel. Every pixel
// is (b, g, r, alpha); the mask marks the left half transparent.
inline std::vector<std::uint8_t> make_ico(int size, int bits, std::uint8_t alpha) {
  auto put16 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
  };
  auto put32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  const auto s = static_cast<std::uint32_t>(size);
  std::vector<std::uint8_t> image;
  put32(image, 40);
  put32(image, s);
  put32(image, s * 2);
  put16(image, 1);
  put16(image, static_cast<std::uint32_t>(bits));
  for (int i = 0; i < 6; ++i) put32(image, 0);
  const std::uint32_t row_bytes = bits == 32 ? s * 4 : (s + 31) / 32 * 4;
  for (std::uint32_t y = 0; y < s; ++y)
    for (std::uint32_t x = 0; x < row_bytes / 4; ++x) {
      if (bits == 32) {
        image.insert(image.end(), {10, 20, 30, alpha});
      } else {
        image.insert(image.end(), {0, 0, 0, 0});
      }
    }
  const std::uint32_t mask_row = (s + 31) / 32 * 4;
  for (std::uint32_t y = 0; y < s; ++y)
    for (std::uint32_t b = 0; b < mask_row; ++b) image.push_back(b * 8 < s / 2 ? 0xFF : 0x00);

  std::vector<std::uint8_t> ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, 1);
  ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
  ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
  ico.push_back(0);
  ico.push_back(0);
  put16(ico, 1);
  put16(ico, static_cast<std::uint32_t>(bits));
  put32(ico, static_cast<std::uint32_t>(image.size()));
  put32(ico, 22);
  ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

}  // namespace tw::bundle_test
