// The browser opener: hands an address to the desktop's default handler
// (xdg-open), started directly without a shell; the result is not awaited.
#include "framework/clock.hpp"
#include "framework/internal.hpp"
#include "framework/launch_limit.hpp"
#include "framework/page_scripts.hpp"
#ifdef TARNWICK_TEST_HOOKS
#include "framework/test_control.hpp"
#endif

namespace tw::fw {
namespace {

bool spawn_opener(std::string_view target) {
  std::string arg(target);
  if (arg.empty() || arg.front() == '-') return false;  // never read as an option
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), arg.data(), nullptr};
  GErrorHolder err;
  // The call answers only whether xdg-open started, never whether a handler opened the target.
  // Because of the search-path flag and the argv array, the target reaches xdg-open as one
  // argument with no shell parsing it.
  bool started = g_spawn_async(nullptr, argv, nullptr,
                               GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL |
                                           G_SPAWN_STDIN_FROM_DEV_NULL),
                               nullptr, nullptr, nullptr, err.out());
#ifdef TARNWICK_TEST_HOOKS
  if (started) test_note("launch", {{"url", arg}});
#endif
  return started;
}

class BrowserOpener final : public Component {
 public:
  Status init(AppImpl& app) override {
    app.set_opener([this](std::string_view target) { return open(target); });
    return {};
  }
  void add_commands(CommandTable& t) override {
    // A missing url or path becomes an empty string, which spawn_opener refuses, so the reply
    // fails. On success the reply carries null.
    t["opener.open_url"] = [this](CallContext&, const nlohmann::json& a, Reply r) {
      open(a.value("url", std::string())) ? r.ok(nullptr) : r.fail("cannot open the address");
    };
    t["opener.open_path"] = [this](CallContext&, const nlohmann::json& a, Reply r) {
      open(a.value("path", std::string())) ? r.ok(nullptr) : r.fail("cannot open the path");
    };
    t["opener.reveal_item_in_dir"] = [](CallContext&, const nlohmann::json&, Reply r) { r.fail("not supported"); };
  }
  std::vector<std::string> page_scripts() const override {
    return {std::string(scripts::OPENER_CLICKS)};
  }

 private:
  // The limit is checked before the target is. A refused target still uses up a burst slot: four
  // empty calls within LAUNCH_SPAN block a fifth, valid one.
  bool open(std::string_view target) { return limit_.allow(wall_now()) && spawn_opener(target); }

  LaunchLimit limit_;
};

}  // namespace

ComponentPtr browser_opener() { return ComponentPtr(new BrowserOpener()); }

}  // namespace tw::fw
