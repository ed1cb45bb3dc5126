/*
 * Parses update manifests, compares semantic versions and checks minisign signatures with
 * libsodium. A manifest from parse_manifest gives a version and per-platform entries, and
 * release_for picks the entry for this build's update_target and update_arch. fill_endpoint builds
 * the request URL from the same values, and is_newer compares a manifest version with the running
 * one. verify_minisign then checks a download against the entry's signature and a public key, both
 * given as base64 of whole minisign files, using the helpers above it to decode and split those
 * files.
 */
#include "framework/update_logic.hpp"

#include <sodium.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

namespace tw::fw {
namespace {

// Strips whitespace, then decodes standard base64 with padding. The output buffer is sized to the
// input, which is always enough because decoding only shrinks. Any invalid character gives
// nullopt.
std::optional<std::string> base64_decode(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') clean.push_back(c);
  std::string out(clean.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), clean.data(), clean.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

// Splits on '\n', drops a trailing '\r' from each line and drops empty lines at the end. For
// example, "a\r\nb\n\n" gives ["a", "b"], and empty text gives no lines at all.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// An empty pre means a release. Otherwise it holds the dot-separated pre-release identifiers in
// order.
struct SemVer {
  std::uint64_t major, minor, patch;
  std::vector<std::string> pre;
};

bool numeric(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Rejects leading zeros ("01") and more than 19 digits. Every 19-digit number fits in 64 bits, so
// stoull can neither overflow nor throw here.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!numeric(s) || (s.size() > 1 && s[0] == '0') || s.size() > 19) return std::nullopt;
  return std::stoull(std::string(s));
}

// Keeps empty pieces, so "1..3" gives ["1", "", "3"] and parse_semver rejects it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// Accepts an optional leading 'v', drops build metadata after '+', and takes the pre-release from
// the first '-'. For example, "v1.2.3-rc.1+abc" gives 1, 2, 3 with pre ["rc", "1"]. "1.2" and
// "1.2.3-" fail.
std::optional<SemVer> parse_semver(std::string_view text) {
  if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
  if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);  // build: no order
  std::string_view pre;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    if (pre.empty()) return std::nullopt;
  }
  auto parts = split(text, '.');
  if (parts.size() != 3) return std::nullopt;
  auto a = number(parts[0]), b = number(parts[1]), c = number(parts[2]);
  if (!a || !b || !c) return std::nullopt;
  SemVer v{*a, *b, *c, {}};
  if (!pre.empty())
    for (auto id : split(pre, '.')) {
      if (id.empty()) return std::nullopt;
      v.pre.emplace_back(id);
    }
  return v;
}

// Returns -1, 0 or 1. Numeric identifiers compare by length and then by digits, so "9" < "10". A
// numeric identifier ranks below a text one, and when all shared identifiers are equal the shorter
// list is lower, so "rc" < "rc.1".
int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // For example, 1.0.0 ranks above 1.0.0-rc.1.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);  // a release is above its pre-releases
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    bool an = numeric(a[i]), bn = numeric(b[i]);
    if (an && bn) {
      if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
      if (int c = a[i].compare(b[i])) return c < 0 ? -1 : 1;
    } else if (an != bn) {
      return an ? -1 : 1;  // numeric identifiers sort first
    } else if (int c = a[i].compare(b[i])) {
      return c < 0 ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// version must be a semantic-version string and platforms must be an object. notes and pub_date
// are optional and ignored unless they are strings. Platform entries without string url and
// signature are skipped, so a manifest can succeed with no usable platforms.
Result<UpdateManifest> parse_manifest(std::string_view text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return make_error("the update manifest is not a JSON object");
  UpdateManifest m;
  auto version = j.find("version");
  if (version == j.end() || !version->is_string()) return make_error("the update manifest has no version");
  m.version = version->get<std::string>();
  if (!parse_semver(m.version)) return make_error("the update manifest's version is not a semantic version");
  if (auto n = j.find("notes"); n != j.end() && n->is_string()) m.notes = n->get<std::string>();
  if (auto d = j.find("pub_date"); d != j.end() && d->is_string()) m.pub_date = d->get<std::string>();
  auto platforms = j.find("platforms");
  if (platforms == j.end() || !platforms->is_object()) return make_error("the update manifest has no platforms");
  for (auto& [key, entry] : platforms->items()) {
    if (!entry.is_object()) continue;
    auto url = entry.find("url");
    auto sig = entry.find("signature");
    if (url == entry.end() || !url->is_string() || sig == entry.end() || !sig->is_string()) continue;
    m.platforms[key] = PlatformRelease{url->get<std::string>(), sig->get<std::string>()};
  }
  return m;
}

// Tries the most specific key first, for example "linux-x86_64-deb", then "linux-x86_64".
std::optional<PlatformRelease> release_for(const UpdateManifest& m, std::string_view target, std::string_view arch,
                                           std::string_view bundle_kind) {
  std::string key = std::string(target) + "-" + std::string(arch);
  if (auto it = m.platforms.find(key + "-" + std::string(bundle_kind)); it != m.platforms.end()) return it->second;
  if (auto it = m.platforms.find(key); it != m.platforms.end()) return it->second;
  return std::nullopt;
}

// Scans left to right and replaces each placeholder where it appears. Inserted values are not
// rescanned, and other braces are copied as they are. For example, "{{target}}/{{arch}}" becomes
// "linux/x86_64".
std::string fill_endpoint(std::string_view endpoint, std::string_view current_version, std::string_view target,
                          std::string_view arch, std::string_view bundle_type) {
  const std::pair<std::string_view, std::string_view> fills[] = {{"{{current_version}}", current_version},
                                                                 {"{{target}}", target},
                                                                 {"{{arch}}", arch},
                                                                 {"{{bundle_type}}", bundle_type}};
  std::string out;
  for (std::size_t at = 0; at < endpoint.size();) {
    bool filled = false;
    for (auto [name, value] : fills)
      if (endpoint.substr(at, name.size()) == name) {
        out.append(value);
        at += name.size();
        filled = true;
        break;
      }
    if (!filled) out.push_back(endpoint[at++]);
  }
  return out;
}

std::string_view update_target() { return "linux"; }

// Chosen at compile time from the target architecture.
std::string_view update_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#else
  return "unknown";
#endif
}

// Gives nullopt when either side is not a semantic version. Otherwise major, minor and patch
// decide first, then the pre-release. Build metadata is ignored, so "1.0.0+a" equals "1.0.0+b".
std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto x = parse_semver(a), y = parse_semver(b);
  if (!x || !y) return std::nullopt;
  for (auto [p, q] : {std::pair{x->major, y->major}, {x->minor, y->minor}, {x->patch, y->patch}})
    if (p != q) return p < q ? -1 : 1;
  return compare_pre(x->pre, y->pre);
}

// An unparsable candidate or current version counts as not newer.
bool is_newer(std::string_view candidate, std::string_view current) {
  auto c = compare_versions(candidate, current);
  return c && *c > 0;
}

// Splits on spaces and tabs and collects the value of every "version:" field. For example,
// "timestamp:1 file:x version:1.4.0" gives ["1.4.0"]. Empty fields from repeated blanks match
// nothing.
std::vector<std::string> signed_versions(std::string_view trusted_comment) {
  constexpr std::string_view FIELD = "version:";
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < trusted_comment.size()) {
    std::size_t end = trusted_comment.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = trusted_comment.size();
    std::string_view field = trusted_comment.substr(at, end - at);
    if (field.starts_with(FIELD)) out.emplace_back(field.substr(FIELD.size()));
    at = end + 1;
  }
  return out;
}

Status verify_minisign(std::span<const std::uint8_t> data, std::string_view signature_b64, std::string_view pubkey_b64,
                       std::optional<std::string_view> version) {
  // sodium_init returns 1 when libsodium is already set up, which is not an error here.
  if (sodium_init() < 0) return make_error("the signature library does not start");
  auto key_file = base64_decode(pubkey_b64);
  if (!key_file) return make_error("the public key is not base64");
  // The key file has two lines, and the second is base64 of a 2-byte algorithm, an 8-byte key id
  // and the public key.
  auto key_lines = lines_of(*key_file);
  if (key_lines.size() != 2) return make_error("the public key file is malformed");
  auto key = base64_decode(key_lines[1]);
  if (!key || key->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || key->compare(0, 2, "Ed") != 0)
    return make_error("the public key is malformed");

  auto sig_file = base64_decode(signature_b64);
  if (!sig_file) return make_error("the signature is not base64");
  auto sig_lines = lines_of(*sig_file);
  constexpr std::string_view TRUSTED = "trusted comment: ";
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  if (sig_lines.size() != 4 || sig_lines[2].rfind(TRUSTED, 0) != 0) return make_error("the signature file is malformed");
  auto sig = base64_decode(sig_lines[1]);
  auto global = base64_decode(sig_lines[3]);
  if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES)
    return make_error("the signature is malformed");
  // Bytes 2 to 9 of both are the key id, so a signature from another key is refused before any
  // cryptographic check.
  if (sig->compare(2, 8, *key, 2, 8) != 0) return make_error("the signature was made with another key");

  const auto* pk = reinterpret_cast<const unsigned char*>(key->data() + 10);
  const auto* signature = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  // "ED" means the signature covers a 64-byte BLAKE2b hash of the data, and "Ed" means it covers
  // the raw data.
  bool prehashed;
  if (sig->compare(0, 2, "ED") == 0) prehashed = true;
  else if (sig->compare(0, 2, "Ed") == 0) prehashed = false;
  else return make_error("the signature's algorithm is unknown");

  int ok;
  if (prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, data.data(), data.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(signature, hash, sizeof hash, pk);
  } else {
    ok = crypto_sign_verify_detached(signature, data.data(), data.size(), pk);
  }
  if (ok != 0) return make_error("the signature does not match the download");

  // The global signature covers the 64 signature bytes followed by the trusted comment text. This
  // ties the comment, and the version it names, to this signature.
  std::string trusted = sig_lines[2].substr(TRUSTED.size());
  std::string signed_comment(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
  signed_comment += trusted;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  pk) != 0)
    return make_error("the signature's trusted comment does not match");
  // An unsigned manifest could otherwise offer an old signed build as any
  // newer version; signatures without a version field still pass.
  if (version)
    for (const auto& named : signed_versions(trusted))
      if (named != *version)
        return make_error("the signature is for version " + named + ", not " + std::string(*version));
  return {};
}

}  // namespace tw::fw
