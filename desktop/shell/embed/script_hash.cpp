/*
 * Finds the inline script elements of an HTML page and computes the content security policy hash
 * source of a script's text. inline_scripts scans for "<script" in any case and reads the start
 * tag's attributes with read_attributes. It then takes the text up to the next "</script" and
 * keeps it when there is no src and is_javascript_type accepts the type or language. script_hash
 * streams the bytes into a SHA-256 state, leaving out the CR of each CR LF pair, and wraps the
 * standard base64 digest as 'sha256-...'.
 */
#include "script_hash.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "bundle/ascii.hpp"

namespace tw::embed {
namespace {

using bundle::ascii_lower;

// Only `s` is lowered, so `needle` must already be lowercase: "<SCRIPT" matches "<script". The
// result is npos when `from` leaves too little room.
std::size_t find_ignoring_case(std::string_view s, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= s.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < needle.size() && match; ++k) match = ascii_lower(s[i + k]) == needle[k];
    if (match) return i;
  }
  return std::string_view::npos;
}

// '/' counts as a separator, so the "/" of "/>" is skipped like whitespace, and "<script/" passes
// the tag check.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/'; }

// `value` is empty for an attribute without "=" (async). It is "" for type="".
struct Attribute {
  std::string name;
  std::optional<std::string> value;
};

// Attributes of a start tag from `i` (just after the tag name) to its ">";
// `i` ends after the ">".
std::vector<Attribute> read_attributes(std::string_view s, std::size_t& i) {
  std::vector<Attribute> out;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    if (i >= s.size()) break;
    if (s[i] == '>') {
      ++i;
      break;
    }
    Attribute a;
    while (i < s.size() && !is_space(s[i]) && s[i] != '>' && s[i] != '=') a.name.push_back(ascii_lower(s[i++]));
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    // A quoted value runs to the matching quote, or to the end of the input if the quote is never
    // closed. An unquoted value stops at a separator or ">".
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
      std::string v;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        char q = s[i++];
        while (i < s.size() && s[i] != q) v.push_back(s[i++]);
        if (i < s.size()) ++i;
      } else {
        while (i < s.size() && !is_space(s[i]) && s[i] != '>') v.push_back(s[i++]);
      }
      a.value = std::move(v);
    }
    // The name is empty only when "=" starts the attribute, as in ="x". That value is read and
    // then dropped.
    if (!a.name.empty()) out.push_back(std::move(a));
  }
  return out;
}

// Whether the browser runs the element's text, as HTML decides from its
// type (trimmed, any case) or, without one, its language attribute.
bool is_javascript_type(const std::optional<std::string>& type, const std::optional<std::string>& language) {
  static constexpr std::string_view JS_TYPES[] = {
      "application/ecmascript", "application/javascript", "application/x-ecmascript", "application/x-javascript",
      "text/ecmascript", "text/javascript", "text/javascript1.0", "text/javascript1.1", "text/javascript1.2",
      "text/javascript1.3", "text/javascript1.4", "text/javascript1.5", "text/jscript", "text/livescript",
      "text/x-ecmascript", "text/x-javascript", "module", "importmap"};
  std::string t;
  // A type attribute that is present is used even when it is empty. language="JavaScript1.2"
  // becomes "text/JavaScript1.2", which is lowered to a listed type.
  if (type) {
    t = *type;
  } else if (language && !language->empty()) {
    t = "text/" + *language;
  }
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!t.empty() && blank(t.back())) t.pop_back();
  std::size_t start = 0;
  while (start < t.size() && blank(t[start])) ++start;
  t.erase(0, start);
  // type="" and a tag with neither attribute both count as JavaScript.
  if (t.empty()) return true;
  for (char& c : t) c = ascii_lower(c);
  return std::find(std::begin(JS_TYPES), std::end(JS_TYPES), t) != std::end(JS_TYPES);
}

}  // namespace

std::string script_hash(std::span<const std::uint8_t> script) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // Feed runs between CR LF pairs, each CR LF as one LF.
  std::size_t from = 0;
  // The run before each CR is fed, and the next run starts at the LF. So "a\r\nb" feeds "a" and
  // then "\nb", which hashes "a\nb". A lone CR is kept.
  for (std::size_t i = 0; i + 1 < script.size(); ++i) {
    if (script[i] == '\r' && script[i + 1] == '\n') {
      crypto_hash_sha256_update(&state, script.data() + from, i - from);
      from = i + 1;
    }
  }
  // This feeds the tail, including a final CR with no LF after it. Empty input hashes the empty
  // string.
  crypto_hash_sha256_update(&state, script.data() + from, script.size() - from);
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  // The size includes the terminating NUL: 44 characters plus 1 for 32 bytes. b64.data() is
  // therefore a C string.
  std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)> b64{};
  sodium_bin2base64(b64.data(), b64.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64.data()) + "'";
}

std::string script_hash(std::string_view script) {
  return script_hash(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(script.data()), script.size()));
}

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while ((i = find_ignoring_case(html, "<script", i)) != std::string_view::npos) {
    // 7 is the length of "<script".
    i += 7;
    if (i < html.size() && !is_space(html[i]) && html[i] != '>') continue;  // <scripts>, not a script
    std::vector<Attribute> attrs = read_attributes(html, i);
    // Without a closing tag, the body runs to the end of the page.
    std::size_t close = find_ignoring_case(html, "</script", i);
    std::size_t end = close == std::string_view::npos ? html.size() : close;
    bool has_src = false;
    std::optional<std::string> type, language;
    for (const Attribute& a : attrs) {
      if (a.name == "src") has_src = true;
      // Only the first type and the first language count.
      if (a.name == "type" && !type) type = a.value.value_or("");
      if (a.name == "language" && !language) language = a.value.value_or("");
    }
    if (!has_src && is_javascript_type(type, language)) out.emplace_back(html.substr(i, end - i));
    // The next search starts at the closing tag, past the body.
    i = end;
  }
  return out;
}

}  // namespace tw::embed
