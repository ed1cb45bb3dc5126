#pragma once
// The application bundle the shell starts from: the build-time configuration,
// the package record, the default window icon, the asset table, the
// permission list and the page-bridge scripts. Built once per process.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bundle/asset_table.hpp"
#include "common/result.hpp"
#include "bundle/semver.hpp"
#include "bundle/window_icon.hpp"

namespace tw::bundle {

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string content_security_policy;
  std::string web_root;
  std::vector<std::string> bundle_icons;
  // Plug-in settings as JSON texts, in order: "deep-link", "updater".
  std::vector<std::pair<std::string, std::string>> plugins;
  // The same settings, typed.
  std::vector<std::string> deep_link_schemes;
  std::vector<std::string> update_endpoints;
  std::string update_public_key;
  std::string update_install_mode;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

// What the shell hands in: the parts of the bundle it owns.
struct ContextParts {
  int reported_icon_size = 0;              // the system's icon size; < 1 means 32
  std::span<const std::uint8_t> icon_file;  // empty: the embedded icons/icon.ico
  std::string permissions;                 // window main's permission list
  std::vector<std::string> bridge_scripts;  // in order
};

struct Context {
  Config config;
  const AssetTable* assets = nullptr;
  std::optional<Icon> default_window_icon;
  std::string icon_problem;  // why there is no icon, when there is none
  PackageInfo package;
  std::string permissions;
  std::vector<std::string> bridge_scripts;
};

// The configuration record with its plug-in settings.
Config make_config();

// Builds the bundle in order: configuration, asset table, icon, package
// record, permission list, page-bridge scripts. Fails when the version does
// not parse; a missing or unreadable icon only leaves the bundle without one.
Result<Context> generated_context(const AssetTable& assets, ContextParts parts);

}  // namespace tw::bundle
