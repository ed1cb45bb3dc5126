/*
 * Fills a 64-bit value from getrandom, looping over short reads and retrying calls interrupted by
 * a signal; any other error gives nothing.
 */
#include "bundle/os_random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace tw::bundle {

std::optional<std::uint64_t> os_random_u64() {
  std::uint64_t value = 0;
  auto* p = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    ssize_t n = getrandom(p + got, sizeof value - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  return value;
}

}  // namespace tw::bundle
