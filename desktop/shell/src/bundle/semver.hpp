#pragma once
// A semantic version (major.minor.patch[-pre][+build]).
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tw::bundle {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // empty when none
  std::string build;  // empty when none

  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

Result<SemVer> parse_semver(std::string_view text);

}  // namespace tw::bundle
