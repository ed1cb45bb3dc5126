// Where every address of window main opens: in the window, in the player's
// browser, or nowhere. The first matching row decides.
#include "app_config.hpp"
#include "shell/shell.hpp"

namespace tw::shell {
namespace {

bool is_web(const fw::Url& u) { return u.scheme == "http" || u.scheme == "https"; }

}  // namespace

std::string sign_in_suffix() {
  std::string_view domain = config::SIGN_IN_DOMAIN;
  if (auto colon = domain.find(':'); colon != std::string_view::npos) domain = domain.substr(0, colon);
  return "." + std::string(domain);
}

fw::Decision navigation_policy(fw::App& app, const fw::Url& u) {
  const std::string suffix = sign_in_suffix();
  const fw::Bundle& b = app.bundle();
  if (u.scheme == config::DEEP_LINK_SCHEME && u.host == "quit") {
    app.exit(0);
    return fw::Decision::refuse;
  }
  if (u.host.ends_with(suffix) && u.path.starts_with(AUTHORIZE_PATH)) {
    // Only web addresses go to the desktop's handler: another scheme on that
    // host (smb:, file:) would hand page-chosen input to some other program.
    if (is_web(u)) app.open_url(u.text);
    return fw::Decision::refuse;
  }
  if (u.scheme == "blob" || u.scheme == "data" || u.scheme == "about") return fw::Decision::allow;
  // The local origin exactly: a network address whose host merely reads "app"
  // (http://app/, https://app:444/) is someone else's page.
  if (u.scheme == b.local_scheme && u.host == b.local_host) return fw::Decision::allow;
  if (is_web(u) && u.host.ends_with(suffix)) return fw::Decision::allow;
  if (is_web(u) && u.host == COMMUNITY_HOST)
    for (std::string_view p : COMMUNITY_PATHS)
      if (u.path.starts_with(p)) return fw::Decision::allow;
  if (is_web(u)) app.open_url(u.text);
  return fw::Decision::refuse;
}

void new_window_policy(fw::App& app, const fw::Url& u) {
  if (is_web(u)) app.open_url(u.text);
}

}  // namespace tw::shell
