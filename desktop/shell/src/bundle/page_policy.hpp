#pragma once
// The content security policy of one page response.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::bundle {

using NonceSource = std::function<std::optional<std::uint64_t>()>;

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Directives split at ";", trimmed, words split at single blanks.
std::vector<Directive> parse_policy(std::string_view policy);

// Replaces every occurrence of `token` in `text` by its own fresh nonce,
// written in decimal, and appends the numbers to `made` in order. False when
// the random source fails (the text is then left partly replaced).
bool replace_nonces(std::string& text, std::string_view token, const NonceSource& source,
                    std::vector<std::uint64_t>& made);

// Adds 'self' (when missing), one 'nonce-N' per nonce and then the hashes to
// the directive `name`, but only when there is at least one nonce or hash.
void add_sources(std::vector<Directive>& policy, std::string_view name, std::span<const std::uint64_t> nonces,
                 std::span<const std::string_view> hashes);

// Directive name and sources joined by blanks, directives by "; ".
std::string write_policy(const std::vector<Directive>& policy);

}  // namespace tw::bundle
