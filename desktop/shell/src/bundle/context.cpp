/*
 * Builds the process's bundle Context. make_config copies the build-time constants and renders the
 * deep-link and updater plug-in settings as JSON text from those fields. generated_context then
 * adds the asset table, the window icon, the parsed package version, the permissions and the
 * bridge scripts. Icon failures are only recorded as text in icon_problem; a version that does not
 * parse is the one failure of the whole call.
 */
#include "bundle/context.hpp"

#include "app_config.hpp"
#include "bundle/embedded.hpp"

namespace tw::bundle {
namespace {

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // Only double quotes and backslashes get a backslash; every other character is copied
    // unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string json_list(const std::vector<std::string>& items) {
  std::string out = "[";
  // Example: {"a","b"} becomes ["a","b"], and an empty list gives [].
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + json_string(items[i]);
  return out + "]";
}

}  // namespace

Config make_config() {
  Config c;
  c.product_name = config::PRODUCT_NAME;
  c.version = config::VERSION;
  c.identifier = config::IDENTIFIER;
  c.content_security_policy = config::CONTENT_SECURITY_POLICY;
  c.web_root = config::WEB_ROOT;
  c.bundle_icons.assign(config::BUNDLE_ICONS.begin(), config::BUNDLE_ICONS.end());
  c.deep_link_schemes = {std::string(config::DEEP_LINK_SCHEME)};
  c.update_endpoints.assign(config::UPDATE_ENDPOINTS.begin(), config::UPDATE_ENDPOINTS.end());
  c.update_public_key = config::UPDATE_PUBLIC_KEY;
  c.update_install_mode = config::UPDATE_INSTALL_MODE;
  // The plug-in texts are built from the typed fields assigned just above, so those assignments
  // must come first.
  c.plugins.emplace_back("deep-link", "{\"desktop\":{\"schemes\":" + json_list(c.deep_link_schemes) + "}}");
  c.plugins.emplace_back("updater", "{\"endpoints\":" + json_list(c.update_endpoints) +
                                        ",\"pubkey\":" + json_string(c.update_public_key) +
                                        ",\"windows\":{\"installMode\":" + json_string(c.update_install_mode) + "}}");
  return c;
}

Result<Context> generated_context(const AssetTable& assets, ContextParts parts) {
  Context ctx;
  ctx.config = make_config();
  // Only the address is kept, so the asset table must outlive the Context.
  ctx.assets = &assets;

  // A non-empty icon_file passed in by the shell takes precedence over the embedded one.
  std::span<const std::uint8_t> ico = parts.icon_file.empty() ? embedded_icon_file() : parts.icon_file;
  if (ico.empty()) {
    ctx.icon_problem = "the build has no icon file";
  } else if (auto icon = icon_from_ico(ico, standard_icon_size(parts.reported_icon_size))) {
    ctx.default_window_icon = std::move(*icon);
  } else {
    ctx.icon_problem = icon.error().message;
  }

  auto version = parse_semver(ctx.config.version);
  if (!version) return version.error();
  ctx.package = {ctx.config.product_name, *version, {}, std::string(config::DESCRIPTION),
                 std::string(config::PACKAGE_NAME)};

  ctx.permissions = std::move(parts.permissions);
  ctx.bridge_scripts = std::move(parts.bridge_scripts);
  return ctx;
}

}  // namespace tw::bundle
