/*
 * Replaces ill-formed UTF-8 with U+FFFD. Each lead byte fixes how many continuation bytes must
 * follow and the range allowed for the first of them. Valid sequences and ASCII runs are copied
 * unchanged.
 */
#include "bundle/utf8.hpp"

namespace tw::bundle {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

std::string utf8_lossy(std::string_view s) {
  bool ascii = true;
  for (char c : s) ascii &= static_cast<unsigned char>(c) < 0x80;
  // Pure ASCII input is returned without the byte-by-byte check.
  if (ascii) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      // Copy a run of ASCII at once.
      std::size_t j = i + 1;
      while (j < n && static_cast<unsigned char>(s[j]) < 0x80) ++j;
      out.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    int need = 0;
    // The narrowed bounds on the first continuation byte refuse overlong forms, surrogates and
    // values above U+10FFFF; for example, E0 80 80 fails at its second byte.
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      out.append(REPLACEMENT);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      auto c = static_cast<unsigned char>(s[j]);
      unsigned char lo = k == 0 ? lower : 0x80, hi = k == 0 ? upper : 0xBF;
      if (c < lo || c > hi) {
        ok = false;
        break;
      }
    }
    if (ok) {
      out.append(s.substr(i, j - i));
    } else {
      out.append(REPLACEMENT);
    }
    // On failure, i moves to the first offending byte, so one U+FFFD replaces the valid prefix and
    // that byte is decoded again: E2 82 41 gives U+FFFD and then "A".
    i = j;
  }
  return out;
}

}  // namespace tw::bundle
