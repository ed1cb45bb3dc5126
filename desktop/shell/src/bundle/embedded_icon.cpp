/*
 * Exposes the icon file linked into the executable as the span between its start and end symbols.
 */
#include "bundle/embedded.hpp"

extern "C" const unsigned char tw_icon_file[];
extern "C" const unsigned char tw_icon_file_end[];

namespace tw::bundle {

std::span<const std::uint8_t> embedded_icon_file() {
  return {tw_icon_file, static_cast<std::size_t>(tw_icon_file_end - tw_icon_file)};
}

}  // namespace tw::bundle
