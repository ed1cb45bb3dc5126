#pragma once
// The web-view framework layer: the handful of operations the shell builds on.
// Everything here is platform-free; the GTK/WebKitGTK side lives in this
// folder's .cpp files and never leaks into the shell.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bytes.hpp"
#include "common/result.hpp"
#include "framework/url.hpp"

namespace tw::fw {

// ---- the bundle ------------------------------------------------------------

// One answer of the local origin.
struct AssetResponse {
  int status = 500;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  Bytes body;  // malloc'd, so the web view takes it without a copy
};
// Answers one request to the local origin (the full request address in).
using AssetServer = std::function<AssetResponse(std::string_view url)>;

// Checking a page-bridge call: command name, calling window's label, whether
// the calling page is served by the local origin.
using PermissionCheck =
    std::function<bool(std::string_view command, std::string_view window_label, bool local_origin)>;

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // tried in order
  std::string pubkey;                  // base64 of a minisign public-key file
};

struct WindowIcon {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top-down, 4 bytes a pixel
};

// What the framework needs of the application bundle.
struct Bundle {
  // The local origin: a custom scheme with a host of its own, e.g. tarn://app.
  std::string local_scheme;
  std::string local_host;
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<std::string> deep_link_schemes;
  UpdaterSettings updater;
  AssetServer assets;
  PermissionCheck permissions;  // a call not granted here is refused
  // The page bridge's scripts, put into every page in exactly this order
  // (the core first: the others extend its global).
  std::vector<std::string> bridge_scripts;
  std::optional<WindowIcon> window_icon;  // every window's icon when set

  // scheme://host + path (a "/" is put in front of a relative path)
  std::string local_url(std::string_view path) const;
  bool is_local(const Url& url) const { return url.scheme == local_scheme && url.host == local_host; }
};


// ---- windows ---------------------------------------------------------------

enum class Decision { allow, refuse };

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual bool unminimize() = 0;
  virtual bool focus() = 0;
  // Runs a script in the page without waiting for its result.
  virtual void eval(std::string_view script) = 0;
};

enum class WindowEventKind { close_requested, destroyed };

class WindowEvent {
 public:
  explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}
  WindowEventKind kind() const { return kind_; }
  // Only a close request can be cancelled.
  void prevent_close() { prevented_ = kind_ == WindowEventKind::close_requested; }
  bool close_prevented() const { return prevented_; }

 private:
  WindowEventKind kind_;
  bool prevented_ = false;
};

class App;

using NavigationHook = std::function<Decision(App&, const Url&)>;
// The new-window hook is told the address; the framework always denies the window.
using NewWindowHook = std::function<void(App&, const Url&)>;

struct WindowConfig {
  std::string label;
  std::string page;  // path on the local origin, e.g. "index.html"
  std::string title;
  int width = 800, height = 600;  // inner size, logical pixels
  int min_width = 0, min_height = 0;
  bool center = false;
  std::string init_script;  // top-level document, at document start, every load
  NavigationHook on_navigation;
  NewWindowHook on_new_window;
};

// ---- the application handle ------------------------------------------------

class App {
 public:
  virtual ~App() = default;
  virtual Window* window(std::string_view label) = 0;
  virtual Result<Window*> create_window(WindowConfig config) = 0;
  // Asks the loop to end with this code; runs the clean-up and ends the process
  // when there is no loop to ask.
  virtual void exit(int code) = 0;
  // The browser opener: hands the address to the desktop's default handler.
  virtual bool open_url(std::string_view url) = 0;
  // Deep-link support: per-user registration of the bundle's schemes.
  virtual Status register_url_schemes() = 0;
  // The deep-link event; the payload is a JSON array of URL strings.
  virtual void on_deep_link(std::function<void(App&, std::string_view payload)> listener) = 0;
  virtual const Bundle& bundle() const = 0;
};

using WindowEventHandler = std::function<void(App&, Window&, WindowEvent&)>;
using SetupHook = std::function<Status(App&)>;
using SecondInstanceHook = std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

// ---- components ------------------------------------------------------------

class Component;  // opaque; made by the factories below
struct ComponentDeleter {
  void operator()(Component* c) const;
};
using ComponentPtr = std::unique_ptr<Component, ComponentDeleter>;

ComponentPtr single_instance(SecondInstanceHook hook);
ComponentPtr deep_link_support();              // schemes from the bundle
ComponentPtr window_state(unsigned flags = 63);  // size 1, position 2, maximised 4, visible 8, decorations 16, full screen 32
ComponentPtr browser_opener();
ComponentPtr updater();                        // endpoints and key from the bundle

// ---- the builder -----------------------------------------------------------

class AppBuilder {
 public:
  AppBuilder();
  ~AppBuilder();
  AppBuilder(const AppBuilder&) = delete;
  AppBuilder& operator=(const AppBuilder&) = delete;

  // Components are initialised in registration order.
  AppBuilder& component(ComponentPtr c);
  AppBuilder& on_window_event(WindowEventHandler handler);
  AppBuilder& setup(SetupHook hook);
  // Builds and runs; answers the exit code once the loop has ended.
  Result<int> run(Bundle bundle);

 private:
  std::vector<ComponentPtr> components_;
  WindowEventHandler window_event_;
  SetupHook setup_;
};

}  // namespace tw::fw
