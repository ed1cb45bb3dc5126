#pragma once
// Shared inside the framework layer only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/framework.hpp"
#include "framework/gobj.hpp"

namespace tw::fw {

class AppImpl;
class WindowImpl;

// The answer to one page-bridge call; answered at most once.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* context);
  void ok(const nlohmann::json& value) const;
  void fail(const std::string& message) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct CallContext {
  AppImpl& app;
  std::string window_label;
};

using Command = std::function<void(CallContext&, const nlohmann::json& args, Reply reply)>;
using CommandTable = std::map<std::string, Command, std::less<>>;

class Component {
 public:
  virtual ~Component() = default;
  virtual Status init(AppImpl&) { return {}; }
  virtual void window_created(WindowImpl&) {}
  // Told after the shell's handler, so it sees whether a close went ahead.
  virtual void window_event(WindowImpl&, const WindowEvent&) {}
  virtual void loop_ended(AppImpl&) {}
  // The process is about to be replaced by a new one (self-update restart).
  virtual void release_for_restart() {}
  virtual void add_commands(CommandTable&) {}
  virtual std::vector<std::string> page_scripts() const { return {}; }
};

class WindowImpl final : public Window {
 public:
  static Result<std::unique_ptr<WindowImpl>> create(AppImpl& app, WindowConfig config);
  ~WindowImpl() override;

  const std::string& label() const override { return config_.label; }
  bool unminimize() override;
  bool focus() override;
  void eval(std::string_view script) override;

  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  WebKitWebView* web_view() const { return WEBKIT_WEB_VIEW(view_); }
  // The page shown now is served by the local origin.
  bool showing_local_origin() const;
  bool alive() const { return !destroyed_; }
  void destroy();

 private:
  WindowImpl(AppImpl& app, WindowConfig config) : app_(app), config_(std::move(config)) {}
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);

  void dispatch(JSCValue* value, const Reply& answer);

  AppImpl& app_;
  WindowConfig config_;
  GtkWidget* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  GtkWidget* view_ = nullptr;
  GRef<WebKitUserContentManager> content_;
  std::vector<SignalConnection> signals_;
  bool destroyed_ = false;
};

class AppImpl final : public App {
 public:
  AppImpl(Bundle bundle, WindowEventHandler handler) : bundle_(std::move(bundle)), window_event_(std::move(handler)) {}
  ~AppImpl() override;

  Window* window(std::string_view label) override;
  Result<Window*> create_window(WindowConfig config) override;
  void exit(int code) override;
  bool open_url(std::string_view url) override;
  Status register_url_schemes() override;
  void on_deep_link(std::function<void(App&, std::string_view)> listener) override;
  const Bundle& bundle() const override { return bundle_; }

  Status init_components(std::vector<ComponentPtr> components);
  int run_loop(SetupHook setup);

  // Framework-internal plumbing.
  WebKitWebContext* web_context();
  const CommandTable& commands() const { return commands_; }
  std::vector<std::string> component_scripts() const;
  void window_event(WindowImpl& w, WindowEvent& e);
  void window_destroyed(WindowImpl& w);
  void emit_deep_link(const std::string& payload);
  void set_opener(std::function<bool(std::string_view)> f) { opener_ = std::move(f); }
  void set_scheme_registrar(std::function<Status()> f) { registrar_ = std::move(f); }
  // Second-start arguments go to these in order (deep-link support first).
  void add_argument_observer(std::function<void(const std::vector<std::string>&)> f) { arg_observers_.push_back(std::move(f)); }
  void deliver_arguments(const std::vector<std::string>& args) { for (auto& f : arg_observers_) f(args); }
  // The bridge pushes channel messages into the page of a window.
  void push_channel(const std::string& label, std::uint32_t channel, const nlohmann::json& message);
  const std::vector<std::unique_ptr<WindowImpl>>& windows() const { return windows_; }
  void release_for_restart() { for (auto& c : components_) c->release_for_restart(); }
  bool loop_running() const { return loop_ != nullptr && g_main_loop_is_running(loop_); }

 private:
  void loop_end_cleanup();

  Bundle bundle_;
  WindowEventHandler window_event_;
  std::vector<ComponentPtr> components_;
  CommandTable commands_;
  std::vector<std::unique_ptr<WindowImpl>> windows_;
  std::vector<std::function<void(App&, std::string_view)>> deep_link_listeners_;
  std::vector<std::function<void(const std::vector<std::string>&)>> arg_observers_;
  std::function<bool(std::string_view)> opener_;
  std::function<Status()> registrar_;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = 0;
  bool cleaned_up_ = false;
  bool scheme_registered_ = false;
};

// Local origin: registers the custom scheme on the context (once).
void register_local_origin(WebKitWebContext* context, const std::string& scheme, const AssetServer* server);
// Waits until no request of the local origin is still being answered on a
// worker: the server they call must outlive them.
void wait_for_local_origin();
// Every download any page starts is cancelled before it has a file.
void refuse_downloads(WebKitWebContext* context);
// The framework's own commands (application information, windows).
void add_core_commands(CommandTable& table);

[[noreturn]] void die(std::string_view message);

}  // namespace tw::fw
