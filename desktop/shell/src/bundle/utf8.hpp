#pragma once
#include <string>
#include <string_view>

namespace tw::bundle {

// The bytes as UTF-8 text: every maximal ill-formed subsequence becomes one
// U+FFFD, as browsers decode.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tw::bundle
