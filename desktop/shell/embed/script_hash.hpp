#pragma once
// Content security policy hash sources for scripts.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::embed {

// "'sha256-<base64>'" of the script with every CR LF turned into LF, as the
// browser hashes the text it reads.
std::string script_hash(std::span<const std::uint8_t> script);
std::string script_hash(std::string_view script);

// The text of each inline script element (no src, a JavaScript type) of a page.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace tw::embed
