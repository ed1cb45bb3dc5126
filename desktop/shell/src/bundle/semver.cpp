/*
 * Parses and prints semantic versions. parse_semver splits off the build part after the first "+",
 * then the pre-release part after the first "-", and reads the remaining core as three dotted
 * numbers. Both suffixes must be dot-separated identifiers. to_string writes the parts back in the
 * same order.
 */
#include "bundle/semver.hpp"

#include <charconv>

namespace tw::bundle {
namespace {

bool parse_number(std::string_view part, std::uint64_t& out) {
  // Leading zeros such as "01" are refused. from_chars must consume the whole part, so a sign or a
  // value above 2^64 - 1 fails.
  if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
  return ec == std::errc{} && end == part.data() + part.size();
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    for (char c : id) {
      bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The build part is split off first, so a "-" inside it, as in "1.0.0+a-b", is not taken for a
  // pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!valid_identifiers(v.build)) return Error{"bad build part in version: " + std::string(text)};
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    if (!valid_identifiers(v.pre)) return Error{"bad pre-release part in version: " + std::string(text)};
    core = core.substr(0, dash);
  }
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = core.find('.');
    std::string_view part = i < 2 ? core.substr(0, dot) : core;
    if ((i < 2 && dot == std::string_view::npos) || !parse_number(part, *fields[i]))
      return Error{"not a semantic version: " + std::string(text)};
    if (i < 2) core = core.substr(dot + 1);
  }
  return v;
}

}  // namespace tw::bundle
