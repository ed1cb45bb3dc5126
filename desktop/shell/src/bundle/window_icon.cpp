/*
 * Reads the window icon from a Windows .ico file. icon_from_ico scans the directory for the square
 * entry of the requested size, checks its bitmap header and flips the rows to top-down order.
 * icon_from_bgra turns the BGRA pixels into RGBA, taking transparency from the AND mask when every
 * alpha byte is zero. Only uncompressed 32-bit bitmap entries are decoded; PNG, 1-bit and other
 * depths are refused with a message.
 */
#include "bundle/window_icon.hpp"

#include <algorithm>
#include <string>

namespace tw::bundle {
namespace {

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}

// Bitmap rows are stored bottom-up.
std::vector<std::uint8_t> rows_top_down(std::span<const std::uint8_t> stored, std::size_t row_bytes, std::size_t rows) {
  // stored must hold at least row_bytes * rows bytes, and its last stored row becomes row 0.
  std::vector<std::uint8_t> out(row_bytes * rows);
  for (std::size_t y = 0; y < rows; ++y)
    std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>((rows - 1 - y) * row_bytes), row_bytes,
                out.begin() + static_cast<std::ptrdiff_t>(y * row_bytes));
  return out;
}

}  // namespace

// Example: a reported size of 0 or -1 becomes FALLBACK_ICON_SIZE, while 48 stays 48.
int standard_icon_size(int reported) { return reported < 1 ? FALLBACK_ICON_SIZE : reported; }

Result<Icon> icon_from_bgra(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> bgra,
                            std::span<const std::uint8_t> mask) {
  const std::size_t pixels = std::size_t{width} * height;
  if (width == 0 || height == 0 || bgra.size() < pixels * 4) return Error{"icon picture too small"};
  Icon icon{width, height, std::vector<std::uint8_t>(bgra.begin(), bgra.begin() + static_cast<std::ptrdiff_t>(pixels * 4))};
  bool no_alpha = true;
  // The scan stops at the first non-zero alpha, so the alpha channel counts as absent only when
  // every alpha byte is zero.
  for (std::size_t p = 0; p < pixels && no_alpha; ++p) no_alpha = icon.rgba[p * 4 + 3] == 0;
  // Mask rows hold one bit per pixel, padded to 32 bits: a width of 48 gives (48 + 31) / 32 * 4 =
  // 8 bytes.
  const std::size_t mask_row = (width + 31) / 32 * 4;
  // Without a full mask, an all-zero alpha is kept as it is, and the picture stays fully
  // transparent.
  if (no_alpha && mask.size() >= mask_row * height) {
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        // The most significant bit is the leftmost pixel; a set bit makes the pixel fully
        // transparent and a clear bit makes it opaque.
        bool masked = (mask[y * mask_row + x / 8] >> (7 - x % 8)) & 1;
        icon.rgba[(std::size_t{y} * width + x) * 4 + 3] = masked ? 0 : 255;
      }
  }
  // Swapping bytes 0 and 2 turns each BGRA pixel into RGBA.
  for (std::size_t p = 0; p < pixels; ++p) std::swap(icon.rgba[p * 4], icon.rgba[p * 4 + 2]);
  return icon;
}

Result<Icon> icon_from_ico(std::span<const std::uint8_t> ico, int size) {
  if (ico.size() < 6 || le16(ico, 0) != 0 || le16(ico, 2) != 1) return Error{"not an icon file"};
  const std::uint32_t count = le16(ico, 4);
  if (ico.size() < 6 + std::size_t{count} * 16) return Error{"icon directory cut short"};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + std::size_t{i} * 16;
    // A stored width or height of 0 means 256.
    const int w = ico[e] == 0 ? 256 : ico[e];
    const int h = ico[e + 1] == 0 ? 256 : ico[e + 1];
    // The first entry of the right size is used, and an error in that entry ends the search
    // instead of trying later entries.
    if (w != size || h != size) continue;
    const std::size_t length = le32(ico, e + 8), offset = le32(ico, e + 12);
    // Written so that offset + length is never computed and cannot wrap around.
    if (offset > ico.size() || length > ico.size() - offset) return Error{"icon picture outside the file"};
    auto image = ico.subspan(offset, length);
    if (image.size() >= 8 && image[0] == 0x89 && image[1] == 'P') return Error{"PNG icon pictures are not read"};
    // The header size, at least 40, is also where the pixel data starts.
    if (image.size() < 40 || le32(image, 0) < 40) return Error{"bad icon bitmap header"};
    const std::uint32_t header = le32(image, 0);
    const std::uint32_t bits = le16(image, 14);
    if (bits == 1) return Error{"monochrome icons are not supported"};
    if (bits != 32) return Error{"icon pictures of " + std::to_string(bits) + " bits are not read"};
    const auto us = static_cast<std::uint32_t>(size);
    // The colour and mask sizes are computed from the requested size; the bitmap header's own
    // dimensions are not read.
    const std::size_t colour_bytes = std::size_t{us} * us * 4;
    const std::size_t mask_row = (us + 31) / 32 * 4;
    if (image.size() < header + colour_bytes) return Error{"icon picture cut short"};
    std::vector<std::uint8_t> bgra = rows_top_down(image.subspan(header, colour_bytes), std::size_t{us} * 4, us);
    std::vector<std::uint8_t> mask;
    // The mask is optional: a picture that ends after its colour data still loads, using its alpha
    // alone.
    if (image.size() >= header + colour_bytes + mask_row * us)
      mask = rows_top_down(image.subspan(header + colour_bytes, mask_row * us), mask_row, us);
    return icon_from_bgra(us, us, bgra, mask);
  }
  return Error{"the icon has no picture of " + std::to_string(size) + " pixels"};
}

}  // namespace tw::bundle
