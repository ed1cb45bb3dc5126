/*
 * Builds each application window as a GTK window holding one WebKit view, and carries calls from
 * its page to the app's command table. WindowImpl::create injects the init script, the bundle's
 * bridge scripts and the components' scripts at document start, registers the reply-capable
 * message handler, wires the window's signals to the static handlers and loads the bundle's page.
 * Each page message is wrapped in a Reply; dispatch checks it against the bundle's permissions
 * before running the command, and the Reply's shared state lets only one answer through and
 * settles a dropped call with an error. Navigation and new-window requests pass through the window
 * config's hooks, and on_create never returns a second view.
 */
#include <exception>

#include "framework/internal.hpp"
#ifdef TARNWICK_TEST_HOOKS
#include "framework/test_control.hpp"
#endif

namespace tw::fw {
namespace {

// Must match the detail in the "script-message-with-reply-received::tarnBridge" signal connected
// in create.
constexpr const char* BRIDGE_HANDLER = "tarnBridge";

// Copied so the script text ends in a NUL; it runs in the top frame before the page's own scripts,
// and the manager keeps its own reference.
void add_user_script(WebKitUserContentManager* content, std::string_view source) {
  std::string text(source);
  WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// A null action, request or address gives nothing, as does any address parse_url refuses.
std::optional<Url> request_url(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return std::nullopt;
  return parse_url(uri);
}

// Centers on the primary monitor's work area, or the first monitor when none is primary: a
// 1920-wide area at x 0 with an 800-wide window puts it at x 560.
void center_on_primary(GtkWindow* window, int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

}  // namespace

// ---- downloads ---------------------------------------------------------------

// The game never downloads through its window, and the sign-in pages shown
// there have no business doing so: a page must not write into the player's
// folders, whatever link or address it uses.
void refuse_downloads(WebKitWebContext* context) {
  // The unary + turns each capture-free lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     // should the cancel not hold, asking for a place is refused too
                     g_signal_connect(download, "decide-destination",
                                      G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer) -> gboolean {
                                        webkit_download_cancel(d);
                                        // TRUE claims the signal, so no handler chooses a
                                        // destination.
                                        return TRUE;
                                      }),
                                      nullptr);
                     webkit_download_cancel(download);
                   }),
                   nullptr);
}

// ---- replies -----------------------------------------------------------------

struct Reply::State {
  // Shared by every copy of a Reply, so only one answer reaches the page whichever copy gives it;
  // the destructor runs when the last copy goes.
  WebKitScriptMessageReply* reply = nullptr;
  GRef<JSCContext> context;
  bool answered = false;
  ~State() {
    // A command that dropped its reply must still settle the page's promise.
    if (!answered && reply) webkit_script_message_reply_return_error_message(reply, "the call was dropped");
    if (reply) webkit_script_message_reply_unref(reply);
  }
};

Reply::Reply(WebKitScriptMessageReply* reply, JSCContext* context) : state_(std::make_shared<State>()) {
  // The Reply keeps its own references, so it may answer after the signal handler returns.
  state_->reply = webkit_script_message_reply_ref(reply);
  state_->context = GRef<JSCContext>::retain(context);
}

void Reply::ok(const nlohmann::json& value) const {
  // Later answers are ignored.
  if (state_->answered) return;
  state_->answered = true;
  // The value is sent as a JSON string, not a JS object; the replace handler turns invalid UTF-8
  // into U+FFFD instead of throwing.
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto v = GRef<JSCValue>::adopt(jsc_value_new_string(state_->context.get(), text.c_str()));
  webkit_script_message_reply_return_value(state_->reply, v.get());
}

void Reply::fail(const std::string& message) const {
  if (state_->answered) return;
  state_->answered = true;
  webkit_script_message_reply_return_error_message(state_->reply, message.c_str());
}

// ---- windows -----------------------------------------------------------------

Result<std::unique_ptr<WindowImpl>> WindowImpl::create(AppImpl& app, WindowConfig config) {
  std::unique_ptr<WindowImpl> w(new WindowImpl(app, std::move(config)));
  WebKitWebContext* context = app.web_context();

  // Scripts are added in this order: init script, bridge scripts, then component scripts.
  w->content_ = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* content = w->content_.get();
  if (!w->config_.init_script.empty()) add_user_script(content, w->config_.init_script);
  for (const std::string& s : app.bundle().bridge_scripts) add_user_script(content, s);
  // Components' own page behaviour (not the bridge) comes after the bridge.
  for (const std::string& s : app.component_scripts()) add_user_script(content, s);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, BRIDGE_HANDLER, nullptr))
    return make_error("cannot register the page bridge");
  // signals_ holds the connections so the destructor can cut them before the widgets go.
  w->signals_.emplace_back(content, "script-message-with-reply-received::tarnBridge", G_CALLBACK(on_bridge_message),
                           w.get());

  auto policies = GRef<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                            "website-policies", policies.get(), nullptr));
  if (!view) return make_error("cannot create the web view");
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Every window.open reaches the new-window hook, which never makes a window.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) {
    // The view is still floating; sinking then unrefing frees it since no container took it.
    g_object_ref_sink(view);
    g_object_unref(view);
    return make_error("cannot create the window");
  }
  w->window_ = window;
  w->view_ = view;
  GtkWindow* gw = GTK_WINDOW(window);
  gtk_window_set_title(gw, w->config_.title.c_str());
  // The icon is used only when the buffer holds exactly width × height × 4 bytes: 32 × 32 needs
  // 4096; rows are width × 4 bytes apart.
  if (const auto& icon = app.bundle().window_icon; icon && icon->rgba.size() == std::size_t(icon->width) * icon->height * 4) {
    GBytesRef pixels(g_bytes_new(icon->rgba.data(), icon->rgba.size()));
    auto picture = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, int(icon->width), int(icon->height), int(icon->width) * 4));
    if (picture) gtk_window_set_icon(gw, picture.get());
  }
  gtk_window_set_default_size(gw, w->config_.width, w->config_.height);
  if (w->config_.min_width > 0 || w->config_.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = w->config_.min_width;
    geometry.min_height = w->config_.min_height;
    gtk_window_set_geometry_hints(gw, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  if (w->config_.center) {
    // The window cannot be smaller than its minimum, so centering uses the larger of default and
    // minimum size.
    int width = std::max(w->config_.width, w->config_.min_width);
    int height = std::max(w->config_.height, w->config_.min_height);
    center_on_primary(gw, width, height);
  }

  w->signals_.emplace_back(window, "delete-event", G_CALLBACK(on_delete), w.get());
  w->signals_.emplace_back(window, "destroy", G_CALLBACK(on_destroy), w.get());
  w->signals_.emplace_back(view, "decide-policy", G_CALLBACK(on_decide_policy), w.get());
  w->signals_.emplace_back(view, "create", G_CALLBACK(on_create), w.get());

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), app.bundle().local_url(w->config_.page).c_str());
  return w;
}

WindowImpl::~WindowImpl() {
  // Disconnecting first keeps on_destroy from running on this half-destroyed object.
  signals_.clear();
  destroy();
}

void WindowImpl::destroy() {
  if (destroyed_ || !window_) return;
  // Set before destroying; on_destroy also sets it when GTK destroys the window by itself, and a
  // second call does nothing.
  destroyed_ = true;
  gtk_widget_destroy(window_);
}

bool WindowImpl::unminimize() {
  if (destroyed_) return false;
  gtk_window_deiconify(gtk_window());
  return true;
}

bool WindowImpl::focus() {
  if (destroyed_) return false;
  gtk_window_present(gtk_window());
  gtk_widget_grab_focus(view_);
  return true;
}

void WindowImpl::eval(std::string_view script) {
  if (destroyed_) return;
  // Fire and forget: the result and any script error are dropped; the length lets a string_view
  // without a NUL pass.
  webkit_web_view_evaluate_javascript(web_view(), script.data(), gssize(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// Feeds the permission check: false when destroyed, without an address, or not one of the bundle's
// local addresses.
bool WindowImpl::showing_local_origin() const {
  if (destroyed_) return false;
  const char* uri = webkit_web_view_get_uri(web_view());
  auto url = uri ? parse_url(uri) : std::nullopt;
  return url && app_.bundle().is_local(*url);
}

gboolean WindowImpl::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  WindowEvent event(WindowEventKind::close_requested);
  try {
    w->app_.window_event(*w, event);
  } catch (const std::exception& e) {
    g_warning("close request: %s", e.what());
  } catch (...) {
    g_warning("close request failed");
  }
  // TRUE stops GTK's default destroy; a throwing handler is logged and the close goes on unless it
  // was prevented first.
  return event.close_prevented() ? TRUE : FALSE;
}

void WindowImpl::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  w->destroyed_ = true;
  try {
    w->app_.window_destroyed(*w);
  } catch (...) {
    g_warning("window destroy handler failed");
  }
}

// Only navigation and new-window decisions are handled; returning FALSE leaves the rest to
// WebKit's default.
gboolean WindowImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  try {
    auto url = request_url(action);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      if (url && w->config_.on_new_window) w->config_.on_new_window(w->app_, *url);
      webkit_policy_decision_ignore(decision);
#ifdef TARNWICK_TEST_HOOKS
      test_note("new-window", {{"uri", url ? url->text : ""}});
#endif
      return TRUE;
    }
    // An address that does not parse is always refused; with no hook every parsed one is allowed.
    bool allow = url && (!w->config_.on_navigation || w->config_.on_navigation(w->app_, *url) == Decision::allow);
#ifdef TARNWICK_TEST_HOOKS
    test_note("navigation", {{"uri", url ? url->text : ""}, {"allowed", allow}});
#endif
    if (allow)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
  } catch (...) {
    // A throwing hook refuses the navigation.
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* WindowImpl::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  try {
    auto url = request_url(action);
    if (url && w->config_.on_new_window) w->config_.on_new_window(w->app_, *url);
#ifdef TARNWICK_TEST_HOOKS
    test_note("new-window", {{"uri", url ? url->text : ""}});
#endif
  } catch (...) {
  }
  // Reached for window.open calls, which the settings let through; null refuses the new view.
  return nullptr;  // never a second window
}

gboolean WindowImpl::on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer self) {
  auto* w = static_cast<WindowImpl*>(self);
  Reply answer(reply, jsc_value_get_context(value));
  try {
    w->dispatch(value, answer);
  } catch (const std::exception& e) {
    answer.fail(e.what());
  } catch (...) {
    answer.fail("the call failed");
  }
  // TRUE tells WebKit the reply is handled, possibly later through a kept copy of the Reply.
  return TRUE;
}

void WindowImpl::dispatch(JSCValue* value, const Reply& answer) {
  if (!jsc_value_is_string(value)) return answer.fail("malformed call");
  GOwned<char> text(jsc_value_to_string(value));
  // Parsing without exceptions: bad text gives a discarded value, which fails is_object below.
  auto call = nlohmann::json::parse(text.get() ? text.get() : "", nullptr, false);
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) return answer.fail("malformed call");
  std::string cmd = call["cmd"].get<std::string>();
  const auto& check = app_.bundle().permissions;
  // Without a permission function every command is refused; the check sees the command, window
  // label and whether the page is local.
  const bool allowed = check && check(cmd, label(), showing_local_origin());
#ifdef TARNWICK_TEST_HOOKS
  test_note("bridge", {{"cmd", cmd}, {"allowed", allowed}});
#endif
  if (!allowed) return answer.fail("Command " + cmd + " not allowed by ACL");
  auto it = app_.commands().find(cmd);
  if (it == app_.commands().end()) return answer.fail("Command " + cmd + " not found");
  // A call without args gets an empty object.
  nlohmann::json args = call.contains("args") ? call["args"] : nlohmann::json::object();
  CallContext ctx{app_, label()};
  it->second(ctx, args, answer);
}

}  // namespace tw::fw
