#pragma once
// Fixed tokens that pages carry where a per-response nonce belongs, for
// example <style nonce="__TARN_STYLE_NONCE__">. The asset server replaces
// every occurrence with a fresh number and adds it to the page's policy.
#include <string_view>

namespace tw::bundle {

inline constexpr std::string_view SCRIPT_NONCE_PLACEHOLDER = "__TARN_SCRIPT_NONCE__";
inline constexpr std::string_view STYLE_NONCE_PLACEHOLDER = "__TARN_STYLE_NONCE__";

}  // namespace tw::bundle
