// Window-geometry persistence: read at start, applied to a window right after
// it is made, kept current while it lives, written when the loop ends.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "framework/internal.hpp"
#include "framework/window_state_file.hpp"

namespace tw::fw {
namespace {

// Answers whether the rectangle at (x, y) overlaps any monitor of the default display. Width and
// height are raised to at least 1, so a window with no recorded size still tests its corner point.
// With no display the answer is false, so `apply` skips the move.
bool on_some_monitor(int x, int y, int w, int h) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  GdkRectangle window{x, y, std::max(w, 1), std::max(h, 1)};
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (gdk_rectangle_intersect(&window, &area, nullptr)) return true;
  }
  return false;
}

// The widest and the tallest of the displays, in logical pixels; nothing
// when the display has no monitors to tell.
std::optional<std::pair<int, int>> largest_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  int width = 0, height = 0;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    width = std::max(width, area.width);
    height = std::max(height, area.height);
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  return std::pair{width, height};
}

class WindowStatePersistence;

// The user data given to the two GTK handlers of one window. It sits behind a unique_ptr in
// `tracked_`, so its address stays fixed while that vector grows. Its signal connections live and
// go with it.
struct Tracked {
  WindowStatePersistence* owner;
  WindowImpl* window;
  std::vector<SignalConnection> signals;
};

class WindowStatePersistence final : public Component {
 public:
  explicit WindowStatePersistence(unsigned flags) : flags_(flags) {}

  // Path: user config dir / bundle identifier / state file. A missing, unreadable or unparsable
  // file leaves `states_` empty, and start-up still succeeds.
  Status init(AppImpl& app) override {
    path_ = std::string(g_get_user_config_dir()) + "/" + app.bundle().identifier + "/" + WINDOW_STATE_FILE;
    GOwned<gchar> text;
    gsize len = 0;
    if (g_file_get_contents(path_.c_str(), text.out(), &len, nullptr))
      if (auto states = read_window_states(std::string_view(text.get(), len))) states_ = std::move(*states);
    return {};
  }

  // A saved entry for the label is applied first. From then on every configure and window-state
  // event records the geometry again, so `states_` follows the window while it lives.
  void window_created(WindowImpl& w) override {
    auto it = states_.find(w.label());
    if (it != states_.end()) apply(w, it->second, flags_);
    auto t = std::make_unique<Tracked>();
    t->owner = this;
    t->window = &w;
    t->signals.emplace_back(w.gtk_window(), "configure-event", G_CALLBACK(on_configure), t.get());
    t->signals.emplace_back(w.gtk_window(), "window-state-event", G_CALLBACK(on_state), t.get());
    tracked_.push_back(std::move(t));
  }

  // A close request records the window. Destruction drops its `Tracked` entry together with that
  // entry's signal connections.
  void window_event(WindowImpl& w, const WindowEvent& e) override {
    if (e.kind() == WindowEventKind::close_requested) record(w);
    if (e.kind() == WindowEventKind::destroyed) std::erase_if(tracked_, [&](auto& t) { return t->window == &w; });
  }

  // Every window still alive is recorded once more before the file is written. The result of
  // `save` is not used here.
  void loop_ended(AppImpl& app) override {
    for (auto& w : app.windows())
      if (w->alive()) record(*w);
    save();
  }

  void add_commands(CommandTable& t) override {
    t["window_state.filename"] = [](CallContext&, const nlohmann::json&, Reply r) { r.ok(WINDOW_STATE_FILE); };
    // Does the same as the end of the loop, but reports a write failure to the caller.
    t["window_state.save"] = [this](CallContext& c, const nlohmann::json&, Reply r) {
      for (auto& w : c.app.windows())
        if (w->alive()) record(*w);
      save() ? r.ok(nullptr) : r.fail("cannot write the window state");
    };
    // An unknown label, or a label with no entry, still answers ok with nothing applied. A "flags"
    // argument replaces `flags_` for this call only.
    t["window_state.restore"] = [this](CallContext& c, const nlohmann::json& a, Reply r) {
      auto* w = static_cast<WindowImpl*>(c.app.window(a.value("label", std::string())));
      auto it = w ? states_.find(w->label()) : states_.end();
      if (it != states_.end()) apply(*w, it->second, a.value("flags", flags_));
      r.ok(nullptr);
    };
  }

 private:
  // Stored values are physical pixels and are divided by the widget's scale factor. For example,
  // 2560×1600 at scale 2 gives 1280×800, which is then clamped to the largest monitor. The clamped
  // size also decides whether the position is on screen.
  static void apply(WindowImpl& w, const WindowGeometry& g, unsigned flags) {
    GtkWindow* gw = w.gtk_window();
    const std::uint32_t scale = std::uint32_t(std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(gw))));
    // An edited or stale file may name any size: the window stays within the
    // largest display, or its surface cannot even be made and the page stays blank.
    std::uint32_t max_width = 16384, max_height = 16384;
    if (auto display = largest_display()) {
      max_width = std::uint32_t(display->first);
      max_height = std::uint32_t(display->second);
    }
    int width = int(std::min(g.width / scale, max_width)), height = int(std::min(g.height / scale, max_height));
    // A zero width or height means no size was ever recorded, so the window keeps its configured
    // size.
    if ((flags & STATE_SIZE) && width > 0 && height > 0) gtk_window_resize(gw, width, height);
    const int x = g.x / int(scale), y = g.y / int(scale);
    if ((flags & STATE_POSITION) && on_some_monitor(x, y, width, height)) gtk_window_move(gw, x, y);
    if (flags & STATE_DECORATIONS) gtk_window_set_decorated(gw, g.decorated);
    // Maximised and fullscreen are only ever turned on here; a saved false leaves the window as it
    // is.
    if ((flags & STATE_MAXIMIZED) && g.maximized) gtk_window_maximize(gw);
    if ((flags & STATE_FULLSCREEN) && g.fullscreen) gtk_window_fullscreen(gw);
    // A window saved as hidden is still shown: it could never be brought back otherwise.
  }

  // Creates the label's entry if it is missing. The state flags are always refreshed. Size and
  // position are taken only in the normal state, so a maximised, fullscreen or iconified window
  // keeps its last normal geometry. At scale 2 a 1280×800 window is stored as 2560×1600.
  void record(WindowImpl& w) {
    GtkWindow* gw = w.gtk_window();
    WindowGeometry& g = states_[w.label()];
    int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(gw)));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gw));
    // A window not yet realised has no GdkWindow; it is then treated as being in the normal state.
    GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    g.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
    g.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    g.visible = gtk_widget_get_visible(GTK_WIDGET(gw));
    g.decorated = gtk_window_get_decorated(gw);
    if (!g.maximized && !g.fullscreen && !(state & GDK_WINDOW_STATE_ICONIFIED)) {
      int width = 0, height = 0, x = 0, y = 0;
      gtk_window_get_size(gw, &width, &height);
      gtk_window_get_position(gw, &x, &y);
      g.width = std::uint32_t(std::max(0, width * scale));
      g.height = std::uint32_t(std::max(0, height * scale));
      g.x = x * scale;
      g.y = y * scale;
      g.prev_x = g.x;
      g.prev_y = g.y;
    }
  }

  // Creates the directory with owner-only rights, then writes the whole file through GLib. Returns
  // false if either step fails.
  bool save() {
    GOwned<char> dir(g_path_get_dirname(path_.c_str()));
    if (g_mkdir_with_parents(dir.get(), 0700) != 0) return false;
    std::string text = write_window_states(states_);
    return g_file_set_contents(path_.c_str(), text.c_str(), gssize(text.size()), nullptr);
  }

  // Both handlers return FALSE so that the event still reaches the other handlers.
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    keep_current(static_cast<Tracked*>(data));
    return FALSE;
  }
  static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
    keep_current(static_cast<Tracked*>(data));
    return FALSE;
  }
  // An exception must not unwind through GTK's C signal emission, so it is caught here and logged
  // as a warning.
  static void keep_current(Tracked* t) {
    try {
      t->owner->record(*t->window);
    } catch (...) {
      g_warning("cannot record the window geometry");
    }
  }

  unsigned flags_;
  std::string path_;
  WindowStates states_;
  std::vector<std::unique_ptr<Tracked>> tracked_;
};

}  // namespace

// The component factory; `flags` picks which parts of the saved state `apply` restores.
ComponentPtr window_state(unsigned flags) { return ComponentPtr(new WindowStatePersistence(flags)); }

}  // namespace tw::fw
