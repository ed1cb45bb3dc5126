// Test builds only: a control socket through which the window tests drive the
// running program (one JSON request per line, one JSON answer per line). A
// request's "id" comes back in its answer, so a test that stopped waiting for
// a slow answer can tell it from the answer it waits for now.
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/clock.hpp"
#include "framework/internal.hpp"
#include "framework/test_control.hpp"

namespace tw::fw {
namespace {

struct Client {
  AppImpl* app;
  int fd;
  std::string in;
};

// A left click at (x, y) of the web view, as GTK delivers one from the
// display: pointer motion, press and release with the seat's pointer device,
// so the page sees trusted pointer, mouse and click events.
bool click_at(GtkWidget* view, double x, double y) {
  GdkWindow* target = gtk_widget_get_window(view);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!target || !pointer) return false;
  int ox = 0, oy = 0;
  gdk_window_get_origin(target, &ox, &oy);
  auto deliver = [&](GdkEventType type) {
    GdkEvent* e = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      e->motion.window = GDK_WINDOW(g_object_ref(target));
      e->motion.time = GDK_CURRENT_TIME;
      e->motion.x = x;
      e->motion.y = y;
      e->motion.x_root = ox + x;
      e->motion.y_root = oy + y;
    } else {
      e->button.window = GDK_WINDOW(g_object_ref(target));
      e->button.time = GDK_CURRENT_TIME;
      e->button.x = x;
      e->button.y = y;
      e->button.x_root = ox + x;
      e->button.y_root = oy + y;
      e->button.button = 1;
      e->button.state = type == GDK_BUTTON_RELEASE ? guint(GDK_BUTTON1_MASK) : 0u;
    }
    gdk_event_set_device(e, pointer);
    gtk_main_do_event(e);
    gdk_event_free(e);  // drops the window reference
  };
  deliver(GDK_MOTION_NOTIFY);
  deliver(GDK_BUTTON_PRESS);
  deliver(GDK_BUTTON_RELEASE);
  return true;
}

// Where an answer goes: the client's socket and the request's id.
struct Reply {
  int fd;
  nlohmann::json id;
};

void send_line(const Reply& to, nlohmann::json j) {
  if (!to.id.is_null()) j["id"] = to.id;
  int fd = to.fd;
  std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::size_t at = 0;
  while (at < line.size()) {
    ssize_t n = write(fd, line.data() + at, line.size() - at);
    if (n <= 0) return;
    at += std::size_t(n);
  }
}

// ---- notes -----------------------------------------------------------------

// Every note, numbered from 0 in the order made.
std::vector<nlohmann::json>& notes() {
  static std::vector<nlohmann::json> all;
  return all;
}

// A request waiting for `count` notes of `kind` numbered `since` or later.
struct NoteWaiter {
  Reply to;
  std::string kind;
  std::size_t count;
  std::size_t since;
};
std::vector<NoteWaiter>& note_waiters() {
  static std::vector<NoteWaiter> all;
  return all;
}

nlohmann::json notes_of(const std::string& kind, std::size_t since) {
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = since; i < notes().size(); ++i)
    if (kind.empty() || notes()[i]["kind"] == kind) out.push_back(notes()[i]);
  return out;
}

// Answers the waiters whose notes are all there.
void answer_note_waiters() {
  auto& waiters = note_waiters();
  for (auto it = waiters.begin(); it != waiters.end();) {
    nlohmann::json found = notes_of(it->kind, it->since);
    if (found.size() < it->count) {
      ++it;
      continue;
    }
    send_line(it->to, {{"ok", true}, {"notes", found}, {"next", notes().size()}});
    it = waiters.erase(it);
  }
}

// Each download's end as WebKit tells it, whatever the program did about it.
void note_downloads() {
  g_signal_connect(webkit_web_context_get_default(), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer) {
                                        g_object_set_data(G_OBJECT(d), "tw-failed", GINT_TO_POINTER(1));
                                      }),
                                      nullptr);
                     g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                                        WebKitURIRequest* request = webkit_download_get_request(d);
                                        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
                                        const char* dest = webkit_download_get_destination(d);
                                        test_note("download", {{"uri", uri ? uri : ""},
                                                               {"failed", g_object_get_data(G_OBJECT(d), "tw-failed") != nullptr},
                                                               {"destination", dest ? dest : ""}});
                                      }),
                                      nullptr);
                   }),
                   nullptr);
}

void handle(AppImpl& app, const Reply& to, const nlohmann::json& req) {
  std::string op = req.value("op", "");
  if (op == "notes") {
    // Answers once `count` notes of `kind` (any kind when empty) numbered
    // `since` or later are there, with all of them and the next number.
    note_waiters().push_back(NoteWaiter{to, req.value("kind", std::string()), req.value("count", std::size_t(0)),
                                        req.value("since", std::size_t(0))});
    return answer_note_waiters();
  }
  auto* w = static_cast<WindowImpl*>(app.window(req.value("label", std::string("main"))));
  if (op == "ping") return send_line(to, {{"ok", true}});
  if (op == "clock") {
    // Holds the wall clock and moves it on, so timing rules are tested without waiting.
    auto now = hold_and_advance_wall_clock(std::chrono::milliseconds(req.value("advance_ms", 0LL)));
    return send_line(to, {{"ok", true},
                          {"now_ms", std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()}});
  }
  if (op == "steal-focus") {
    // Another toplevel takes the keyboard focus (no window manager under Xvfb).
    static GtkWidget* thief = nullptr;
    if (!thief) {
      thief = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_default_size(GTK_WINDOW(thief), 50, 50);
      gtk_widget_show_all(thief);
    }
    gtk_window_present(GTK_WINDOW(thief));
    return send_line(to, {{"ok", true}});
  }
  if (!w) return send_line(to, {{"ok", false}, {"error", "no window"}});
  GtkWindow* gw = w->gtk_window();
  if (op == "eval") {
    std::string js = req.value("js", "");
    webkit_web_view_evaluate_javascript(
        w->web_view(), js.c_str(), gssize(js.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          std::unique_ptr<Reply> to(static_cast<Reply*>(data));
          GErrorHolder err;
          auto v = GRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), res, err.out()));
          if (!v) return send_line(*to, {{"ok", false}, {"error", err ? err.message() : "failed"}});
          GOwned<char> json(jsc_value_is_undefined(v.get()) ? nullptr : jsc_value_to_json(v.get(), 0));
          nlohmann::json value = json.get() ? nlohmann::json::parse(json.get(), nullptr, false) : nlohmann::json(nullptr);
          send_line(*to, {{"ok", true}, {"value", value}});
        },
        new Reply(to));
    return;
  }
  if (op == "await-active") {
    // Answers once the window's focus is as asked: at once, or when GTK says it changed.
    const bool want = req.value("active", true);
    if (bool(gtk_window_is_active(gw)) == want) return send_line(to, {{"ok", true}});
    struct Waiter {
      Reply to;
      bool want;
      gulong id = 0;
    };
    auto* wait = new Waiter{to, want};
    wait->id = g_signal_connect_data(
        gw, "notify::is-active",
        G_CALLBACK(+[](GtkWindow* win, GParamSpec*, gpointer data) {
          auto* w = static_cast<Waiter*>(data);
          if (bool(gtk_window_is_active(win)) != w->want) return;
          send_line(w->to, {{"ok", true}});
          g_signal_handler_disconnect(win, w->id);
        }),
        wait, +[](gpointer data, GClosure*) { delete static_cast<Waiter*>(data); }, GConnectFlags(0));
    return;
  }
  if (op == "close") {
    gtk_window_close(gw);
    return send_line(to, {{"ok", true}});
  }
  if (op == "info") {
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(gw, &width, &height);
    gtk_window_get_position(gw, &x, &y);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gw));
    GdkWindowState st = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    const char* uri = webkit_web_view_get_uri(w->web_view());
    const char* title = gtk_window_get_title(gw);
    return send_line(to, {{"ok", true},
                          {"title", title ? title : ""},
                          {"uri", uri ? uri : ""},
                          {"active", bool(gtk_window_is_active(gw))},
                          {"width", width},
                          {"height", height},
                          {"x", x},
                          {"y", y},
                          {"maximized", bool(st & GDK_WINDOW_STATE_MAXIMIZED)},
                          {"iconified", bool(st & GDK_WINDOW_STATE_ICONIFIED)},
                          {"loading", bool(webkit_web_view_is_loading(w->web_view()))},
                          {"icon", gtk_window_get_icon(gw) ? gdk_pixbuf_get_width(gtk_window_get_icon(gw)) : 0}});
  }
  if (op == "click") {
    bool done = click_at(GTK_WIDGET(w->web_view()), req.value("x", 0.0), req.value("y", 0.0));
    return send_line(to, {{"ok", done}});
  }
  if (op == "move") {
    gtk_window_move(gw, req.value("x", 0), req.value("y", 0));
    return send_line(to, {{"ok", true}});
  }
  if (op == "resize") {
    gtk_window_resize(gw, req.value("width", 100), req.value("height", 100));
    return send_line(to, {{"ok", true}});
  }
  if (op == "maximize") {
    gtk_window_maximize(gw);
    return send_line(to, {{"ok", true}});
  }
  if (op == "reload") {
    webkit_web_view_reload(w->web_view());
    return send_line(to, {{"ok", true}});
  }
  if (op == "load") {
    webkit_web_view_load_uri(w->web_view(), req.value("uri", "").c_str());
    return send_line(to, {{"ok", true}});
  }
  send_line(to, {{"ok", false}, {"error", "unknown op"}});
}

gboolean on_client(gint fd, GIOCondition, gpointer data) {
  auto* c = static_cast<Client*>(data);
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) {
    close(fd);
    delete c;
    return G_SOURCE_REMOVE;
  }
  c->in.append(buf, std::size_t(n));
  std::size_t nl;
  while ((nl = c->in.find('\n')) != std::string::npos) {
    auto req = nlohmann::json::parse(c->in.substr(0, nl), nullptr, false);
    c->in.erase(0, nl + 1);
    if (!req.is_object()) req = nlohmann::json::object();
    Reply to{fd, req.value("id", nlohmann::json())};
    try {
      handle(*c->app, to, req);
    } catch (const std::exception& e) {
      send_line(to, {{"ok", false}, {"error", e.what()}});
    } catch (...) {
      send_line(to, {{"ok", false}, {"error", "the request failed"}});
    }
  }
  return G_SOURCE_CONTINUE;
}

gboolean on_accept(gint fd, GIOCondition, gpointer app) {
  int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (client >= 0) {
    auto* c = new Client{static_cast<AppImpl*>(app), client, {}};
    g_unix_fd_add(client, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_client, c);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void test_note(const std::string& kind, nlohmann::json detail) {
  detail["kind"] = kind;
  detail["n"] = notes().size();
  notes().push_back(std::move(detail));
  answer_note_waiters();
}

void start_test_control(AppImpl& app) {
  // before the framework's own handler, so each download is seen from its start
  note_downloads();
  const char* path = std::getenv("TARNWICK_TEST_CONTROL");
  if (!path || !*path) return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof addr.sun_path) return;
  std::strcpy(addr.sun_path, path);
  unlink(path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) return;
  g_unix_fd_add(fd, G_IO_IN, on_accept, &app);
}

}  // namespace tw::fw
