/*
 * Builds and runs the application. AppBuilder collects components, a window-event handler and a
 * set-up hook, and `run` checks the bundle, chooses painting, initialises the components before
 * GTK, then runs the GLib main loop. AppImpl holds the windows, the components and the command
 * table. The set-up hook runs from a high-priority idle callback once the loop starts, and any
 * failure there aborts the process. Window events go to the builder's handler first, then to each
 * component in order, and when the last live window is destroyed the program exits with code 0.
 */
#include <cstdio>
#include <cstdlib>

#include "framework/internal.hpp"
#include "framework/painting.hpp"
#ifdef TARNWICK_TEST_HOOKS
#include "framework/test_control.hpp"
#endif

namespace tw::fw {

std::string Bundle::local_url(std::string_view path) const {
  std::string u = local_scheme + "://" + local_host;
  if (path.empty() || path.front() != '/') u.push_back('/');
  u.append(path);
  return u;
}

void die(std::string_view message) {
  // The size is passed as the precision, so a view that does not end in NUL prints only its own
  // bytes; the flush comes before abort, which need not flush stdio buffers.
  std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

void ComponentDeleter::operator()(Component* c) const { delete c; }

// ---- builder ---------------------------------------------------------------

AppBuilder::AppBuilder() = default;
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::component(ComponentPtr c) {
  components_.push_back(std::move(c));
  return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
  window_event_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

// Answers an error without starting the loop when the bundle lacks an asset server or a local
// origin, when a component's init fails, or when GTK cannot open a display; otherwise answers the
// loop's exit code.
Result<int> AppBuilder::run(Bundle bundle) {
  if (!bundle.assets) return make_error("the bundle has no asset server");
  if (bundle.local_scheme.empty() || bundle.local_host.empty()) return make_error("the bundle names no local origin");
  choose_painting();  // before the components' threads and the web view's processes
  // Components come first: a second start must end before any display work.
  auto app = std::make_unique<AppImpl>(std::move(bundle), std::move(window_event_));
  // The builder's components and window handler have been moved into the app, so the builder holds
  // none of them afterwards.
  if (Status s = app->init_components(std::move(components_)); !s) return make_error(s.message());
  if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open a display (is DISPLAY set?)");
  return app->run_loop(std::move(setup_));
}

// ---- application -----------------------------------------------------------

AppImpl::~AppImpl() {
  // Runs before the windows go, so no request still being answered outlives the bundle's asset
  // server.
  wait_for_local_origin();  // the bundle's server outlives every request still answered
  windows_.clear();
  if (loop_) g_main_loop_unref(loop_);
}

Status AppImpl::init_components(std::vector<ComponentPtr> components) {
  // The core commands go in first, so a component that adds a command of the same name replaces
  // the core entry.
  add_core_commands(commands_);
  for (auto& c : components) {
    components_.push_back(std::move(c));
    // The component is stored before its init, so a failing one stays in the list; components
    // after it are never added or initialised.
    if (Status s = components_.back()->init(*this); !s) return s;
    components_.back()->add_commands(commands_);
  }
  return {};
}

int AppImpl::run_loop(SetupHook setup) {
  loop_ = g_main_loop_new(nullptr, FALSE);
  struct SetupCall {
    AppImpl* app;
    SetupHook hook;
  };
  // Freed by the destroy notify when the idle source goes, which is after its single run.
  auto* call = new SetupCall{this, std::move(setup)};
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer p) -> gboolean {
        auto* c = static_cast<SetupCall*>(p);
        if (c->hook) {
          Status s;
          // Exceptions become errors here so that every failure takes the same path to die below.
          try {
            s = c->hook(*c->app);
          } catch (const std::exception& e) {
            s = make_error(e.what());
          } catch (...) {
            s = make_error("the set-up hook failed");
          }
          if (!s) die("failed to set up the application: " + s.message());
        }
        return G_SOURCE_REMOVE;
      },
      call, [](gpointer p) { delete static_cast<SetupCall*>(p); });
#ifdef TARNWICK_TEST_HOOKS
  start_test_control(*this);
#endif
  g_main_loop_run(loop_);
  // Reached once the loop has quit; components hear loop_ended before any window is destroyed.
  loop_end_cleanup();
  return exit_code_;
}

void AppImpl::loop_end_cleanup() {
  // Both the normal loop end and `exit` without a loop reach this function, and the guard keeps
  // the work to one run.
  if (cleaned_up_) return;
  cleaned_up_ = true;
  for (auto& c : components_) c->loop_ended(*this);
  for (auto& w : windows_) w->destroy();
}

WebKitWebContext* AppImpl::web_context() {
  WebKitWebContext* ctx = webkit_web_context_get_default();
  // The local scheme and the download refusal are set on the default context only once, on the
  // first call.
  if (!scheme_registered_) {
    register_local_origin(ctx, bundle_.local_scheme, &bundle_.assets);
    refuse_downloads(ctx);
    scheme_registered_ = true;
  }
  return ctx;
}

Window* AppImpl::window(std::string_view label) {
  for (auto& w : windows_)
    if (w->alive() && w->label() == label) return w.get();
  return nullptr;
}

Result<Window*> AppImpl::create_window(WindowConfig config) {
  // Only live windows are matched, so the label of a destroyed window can be used again.
  if (window(config.label)) return make_error("a window labelled '" + config.label + "' already exists");
  auto made = WindowImpl::create(*this, std::move(config));
  if (!made) return made.error();
  // Stored before the components hear of it, so a lookup by label inside window_created already
  // finds it.
  windows_.push_back(std::move(made.value()));
  WindowImpl& w = *windows_.back();
  for (auto& c : components_) c->window_created(w);
  gtk_widget_show_all(GTK_WIDGET(w.gtk_window()));
  return static_cast<Window*>(&w);
}

void AppImpl::exit(int code) {
  exit_code_ = code;
  // With a loop running, only the code is recorded; run_loop then does the clean-up and answers
  // the code.
  if (loop_running()) {
    g_main_loop_quit(loop_);
    return;
  }
  loop_end_cleanup();
  wait_for_local_origin();
  std::exit(code);
}

// False when no component has set an opener.
bool AppImpl::open_url(std::string_view url) { return opener_ ? opener_(url) : false; }

Status AppImpl::register_url_schemes() {
  if (!registrar_) return make_error("deep-link support is not registered");
  return registrar_();
}

void AppImpl::on_deep_link(std::function<void(App&, std::string_view)> listener) {
  deep_link_listeners_.push_back(std::move(listener));
}

void AppImpl::emit_deep_link(const std::string& payload) {
  for (auto& l : deep_link_listeners_) l(*this, payload);
}

std::vector<std::string> AppImpl::component_scripts() const {
  std::vector<std::string> out;
  for (auto& c : components_)
    for (auto& s : c->page_scripts()) out.push_back(std::move(s));
  return out;
}

void AppImpl::window_event(WindowImpl& w, WindowEvent& e) {
  if (window_event_) window_event_(*this, w, e);
  for (auto& c : components_) c->window_event(w, e);
}

void AppImpl::window_destroyed(WindowImpl& w) {
  WindowEvent e(WindowEventKind::destroyed);
  window_event(w, e);
  // The last window gone ends the program with code 0.
  bool any_left = false;
  // The dying window is excluded by address as well as by alive().
  for (auto& other : windows_)
    if (other.get() != &w && other->alive()) any_left = true;
  // Exit is asked for only while the loop runs.
  if (!any_left && loop_running()) exit(0);
}

// An unknown label drops the message silently.
void AppImpl::push_channel(const std::string& label, std::uint32_t channel, const nlohmann::json& message) {
  Window* w = window(label);
  if (!w) return;
  // Example: channel 3 and message {"a":1} give "window.__TARN_BRIDGE &&
  // window.__TARN_BRIDGE.__deliver(3, {"a":1})"; a page without the bridge ignores it, and with
  // `replace` invalid UTF-8 in strings becomes U+FFFD instead of throwing.
  std::string js = "window.__TARN_BRIDGE && window.__TARN_BRIDGE.__deliver(" + std::to_string(channel) + ", " +
                   message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
  w->eval(js);
}

}  // namespace tw::fw
