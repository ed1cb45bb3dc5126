// The close rule of window main and the deep links handed over by second starts.
#include <nlohmann/json.hpp>

#include "app_config.hpp"
#include "framework/clock.hpp"
#include "framework/page_scripts.hpp"
#include "shell/shell.hpp"

namespace tw::shell {

std::uint64_t millis_since_epoch(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return ms < 0 ? 0 : std::uint64_t(ms);
}

void on_close_requested(fw::App& app, fw::Window& window, fw::WindowEvent& event) {
  on_close_requested_at(app, window, event, millis_since_epoch(fw::wall_now()));
}

void on_close_requested_at(fw::App& app, fw::Window& window, fw::WindowEvent& event, std::uint64_t now_ms) {
  if (event.kind() != fw::WindowEventKind::close_requested || window.label() != MAIN_LABEL) return;
  std::uint64_t previous = LAST_CLOSE_REQUEST_MS.exchange(now_ms);
  std::uint64_t elapsed = previous > now_ms ? 0 : now_ms - previous;
  if (elapsed < CLOSE_REPEAT_MS) return;  // a repeated request: the window closes
  event.prevent_close();
  if (fw::Window* main = app.window(MAIN_LABEL)) main->eval(scripts::CLOSE);
}

void on_deep_link(fw::App& app, std::string_view payload) {
  auto links = nlohmann::json::parse(payload, nullptr, false);
  if (!links.is_array()) return;
  std::vector<fw::Url> urls;
  for (const auto& link : links) {
    if (!link.is_string()) return;
    auto url = fw::parse_url(link.get<std::string>());
    if (!url) return;  // not a list of URLs: ignored as a whole
    urls.push_back(std::move(*url));
  }
  for (const fw::Url& url : urls) {
    if (url.scheme != config::DEEP_LINK_SCHEME) continue;
    std::string target = app.bundle().local_url("/");
    if (url.query) target += "?" + *url.query;
    fw::Window* main = app.window(MAIN_LABEL);
    if (!main) continue;
    // ensure_ascii: the query is outside input and goes into a script as a string literal.
    main->eval("window.location.replace(" +
               nlohmann::json(target).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ")");
    main->unminimize();
    main->focus();
  }
}

}  // namespace tw::shell
