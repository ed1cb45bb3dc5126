#pragma once
#include <cstdint>
#include <optional>

namespace tw::bundle {

// An unsigned 64-bit number from the operating system's random source;
// nothing if the source cannot be read.
std::optional<std::uint64_t> os_random_u64();

}  // namespace tw::bundle
