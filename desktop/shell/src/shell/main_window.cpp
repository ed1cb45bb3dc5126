/*
 * Describes window main: its page, title, a 1280×800 size with a 960×600 minimum, centring,
 * start-up script and navigation policies.
 */
#include "framework/page_scripts.hpp"
#include "shell/shell.hpp"

namespace tw::shell {

fw::WindowConfig main_window_config() {
  fw::WindowConfig c;
  c.label = std::string(MAIN_LABEL);
  c.page = "index.html";
  c.title = "Tarn Wick";
  c.width = 1280;
  c.height = 800;
  c.min_width = 960;
  c.min_height = 600;
  c.center = true;
  c.init_script = std::string(scripts::STARTUP);
  c.on_navigation = navigation_policy;
  c.on_new_window = new_window_policy;
  return c;
}

}  // namespace tw::shell
