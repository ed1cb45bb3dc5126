#pragma once
// The self-update client's logic: the update manifest, version order and the
// minisign signature check. No network or display here.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tw::fw {

struct PlatformRelease {
  std::string url;
  std::string signature;  // base64 of a minisign signature file
};

struct UpdateManifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, PlatformRelease> platforms;
};

Result<UpdateManifest> parse_manifest(std::string_view text);

// "<target>-<arch>", also accepted with "-<bundle kind>" after it.
std::optional<PlatformRelease> release_for(const UpdateManifest& m, std::string_view target, std::string_view arch,
                                           std::string_view bundle_kind);

// An endpoint address with its {{current_version}}, {{target}}, {{arch}} and
// {{bundle_type}} placeholders filled in.
std::string fill_endpoint(std::string_view endpoint, std::string_view current_version, std::string_view target,
                          std::string_view arch, std::string_view bundle_type);

// This build's target and architecture as the manifest names them.
std::string_view update_target();
std::string_view update_arch();

// Semantic-version order: <0, 0, >0; nothing when either does not parse.
std::optional<int> compare_versions(std::string_view a, std::string_view b);
bool is_newer(std::string_view candidate, std::string_view current);

// Checks `data` against a minisign signature (base64 of the .sig file) with a
// public key (base64 of the public-key file): key id, signature and the
// trusted comment's global signature. With `version`, a trusted comment that
// names a version (`version:X.Y.Z`) must name exactly that one.
Status verify_minisign(std::span<const std::uint8_t> data, std::string_view signature_b64, std::string_view pubkey_b64,
                       std::optional<std::string_view> version = std::nullopt);

// The versions a trusted comment names, in order: each `version:` field
// (fields are separated by white space).
std::vector<std::string> signed_versions(std::string_view trusted_comment);

}  // namespace tw::fw
