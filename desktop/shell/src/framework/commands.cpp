// The framework's own page-bridge commands: application information and a few
// window reads and changes (the permission list decides which the page may use).
#include "framework/internal.hpp"

namespace tw::fw {
namespace {

// Null once the label no longer names a live window, for example after it closed; each window
// command then fails with "no such window".
WindowImpl* calling_window(CallContext& ctx) {
  return static_cast<WindowImpl*>(ctx.app.window(ctx.window_label));
}

}  // namespace

void add_core_commands(CommandTable& t) {
  t["app.version"] = [](CallContext& c, const nlohmann::json&, Reply r) { r.ok(c.app.bundle().version); };
  t["app.name"] = [](CallContext& c, const nlohmann::json&, Reply r) { r.ok(c.app.bundle().product_name); };
  t["app.identifier"] = [](CallContext& c, const nlohmann::json&, Reply r) { r.ok(c.app.bundle().identifier); };
  // Replies before exiting, because exit ends the process at once when no loop runs; a missing
  // "code" means 0.
  t["app.exit"] = [](CallContext& c, const nlohmann::json& a, Reply r) {
    r.ok(nullptr);
    c.app.exit(a.value("code", 0));
  };
  t["window.title"] = [](CallContext& c, const nlohmann::json&, Reply r) {
    WindowImpl* w = calling_window(c);
    if (!w) return r.fail("no such window");
    const char* title = gtk_window_get_title(w->gtk_window());
    r.ok(title ? title : "");
  };
  t["window.inner_size"] = [](CallContext& c, const nlohmann::json&, Reply r) {
    WindowImpl* w = calling_window(c);
    if (!w) return r.fail("no such window");
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w->web_view()), &a);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->web_view()));
    // Reports physical pixels: the logical allocation times the scale factor, so 800 by 600 at
    // scale 2 gives 1600 by 1200.
    r.ok({{"width", a.width * scale}, {"height", a.height * scale}});
  };
  t["window.is_maximized"] = [](CallContext& c, const nlohmann::json&, Reply r) {
    WindowImpl* w = calling_window(c);
    if (!w) return r.fail("no such window");
    r.ok(bool(gtk_window_is_maximized(w->gtk_window())));
  };
  t["window.close"] = [](CallContext& c, const nlohmann::json&, Reply r) {
    WindowImpl* w = calling_window(c);
    if (!w) return r.fail("no such window");
    // The reply goes first, since closing the window can take its page away.
    r.ok(nullptr);
    gtk_window_close(w->gtk_window());
  };
  t["window.set_size"] = [](CallContext& c, const nlohmann::json& a, Reply r) {
    WindowImpl* w = calling_window(c);
    if (!w) return r.fail("no such window");
    // A missing size, or one below 1, becomes 1; for example a width of 0 resizes to a width of 1.
    gtk_window_resize(w->gtk_window(), std::max(1, a.value("width", 1)), std::max(1, a.value("height", 1)));
    r.ok(nullptr);
  };
}

}  // namespace tw::fw
