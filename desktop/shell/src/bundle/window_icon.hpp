#pragma once
// The default window icon: the program's own icon at the system's standard
// icon size, as an RGBA picture.
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.hpp"

namespace tw::bundle {

inline constexpr int FALLBACK_ICON_SIZE = 32;

struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top-down, 4 bytes a pixel
};

// The size reported by the system, or 32 when it is less than 1.
int standard_icon_size(int reported);

// From a 32-bit colour picture (blue-green-red-alpha, rows top-down) and its
// 1-bit mask (rows top-down, each padded to 32 bits; may be empty). When every
// alpha byte is 0 the alpha comes from the mask: 255 where the mask bit is 0.
Result<Icon> icon_from_bgra(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> bgra,
                            std::span<const std::uint8_t> mask);

// The picture of `size` by `size` pixels in an .ico file (32-bit bitmap entries;
// monochrome and PNG entries are not read).
Result<Icon> icon_from_ico(std::span<const std::uint8_t> ico, int size);

}  // namespace tw::bundle
