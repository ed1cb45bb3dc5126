// Loaded with LD_PRELOAD into both programs of the cold-start benchmark, so
// both are measured the same way. At a web view's first load it adds one
// script that watches every frame for the element TW_PROBE_SELECTOR names;
// one frame after the first that shows it uncovered, the page says so and
// the moment (CLOCK_REALTIME, nanoseconds) is appended to TW_PROBE_OUT.
// On the way it notes the phases of the start, so the time can be split:
// the probe's load (the process is running), the first page load asked for,
// each request of a custom scheme asked and answered, the load committed, the
// page's first script, DOMContentLoaded and load.
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <mutex>

namespace {

constexpr const char* HANDLER = "twFrameProbe";

// The selector goes in as a JSON string; the watcher keeps its own reference
// to the handler in case a page script hides window.webkit later.
std::string watcher(const char* selector) {
  std::string quoted = "\"";
  for (const char* c = selector; *c; ++c) {
    if (*c == '"' || *c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(*c) >= 0x20) quoted += *c;
  }
  quoted += '"';
  return "(function () {\n"
         "  var port = window.webkit.messageHandlers." + std::string(HANDLER) + ";\n"
         "  var selector = " + quoted + ";\n"
         "  function shown(el) {\n"
         "    var r = el.getBoundingClientRect();\n"
         "    if (r.width <= 0 || r.height <= 0 || r.bottom <= 0 || r.right <= 0 ||\n"
         "        r.top >= innerHeight || r.left >= innerWidth) return false;\n"
         "    if (el.checkVisibility && !el.checkVisibility({ opacityProperty: true, visibilityProperty: true }))\n"
         "      return false;\n"
         "    // Not under an overlay (a notice drawn over the screen hides it).\n"
         "    var top = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);\n"
         "    return !!top && (top === el || el.contains(top));\n"
         "  }\n"
         "  var present = false, frames = [];\n"
         "  function frame() {\n"
         "    frames.push(Math.round(performance.timeOrigin + performance.now()));\n"
         "    var el = document.querySelector(selector);\n"
         "    if (el && !present) { present = true; port.postMessage('present'); }\n"
         "    if (el && shown(el)) {\n"
         "      port.postMessage('shown');\n"
         "      requestAnimationFrame(function () {\n"
         "        port.postMessage('drawn');\n"
         "        var t = performance.timeOrigin;\n"
         "        var rs = performance.getEntriesByType('resource').map(function (e) {\n"
         "          return [e.name.replace(/^[a-z]+:\\/\\/[^/]*/, ''), Math.round(t + e.startTime), Math.round(t + e.responseEnd)];\n"
         "        });\n"
         "        var ms = performance.getEntriesByType('mark').map(function (e) { return [e.name, Math.round(t + e.startTime)]; });\n"
         "        var ps = performance.getEntriesByType('paint').map(function (e) { return [e.name, Math.round(t + e.startTime)]; });\n"
         "        port.postMessage('page ' + JSON.stringify({ origin: Math.round(t), frames: frames, paints: ps, marks: ms }));\n"
         "      });\n"
         "    } else requestAnimationFrame(frame);\n"
         "  }\n"
         "  port.postMessage('doc');\n"
         "  document.addEventListener('DOMContentLoaded', function () { port.postMessage('dcl'); });\n"
         "  addEventListener('load', function () { port.postMessage('load'); });\n"
         "  requestAnimationFrame(frame);\n"
         "})();";
}

// One line "<what> <nanoseconds> [detail]"; scheme requests are answered on
// workers in the program, so lines are written under a lock.
void note(const char* what, const char* detail = nullptr) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const char* out = std::getenv("TW_PROBE_OUT");
  if (!out) return;
  static std::mutex lock;
  std::lock_guard hold(lock);
  if (FILE* f = std::fopen(out, "a")) {
    std::fprintf(f, "%s %lld%09ld%s%s\n", what, static_cast<long long>(now.tv_sec), now.tv_nsec, detail ? " " : "",
                 detail ? detail : "");
    std::fclose(f);
  }
}

__attribute__((constructor)) void loaded() { note("start", program_invocation_short_name); }

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const std::string what = text ? text : "drawn";
  g_free(text);
 if (what.rfind("page ", 0) == 0) {
    note("page", what.c_str() + 5);
    return;
  }
  if (what == "doc" || what == "dcl" || what == "load" || what == "present" || what == "shown" || what == "drawn")
    note(what.c_str());
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) note("committed");
  if (event == WEBKIT_LOAD_FINISHED) note("finished");
}

void add_watcher(WebKitWebView* view) {
  const char* selector = std::getenv("TW_PROBE_SELECTOR");
  if (!selector || g_object_get_data(G_OBJECT(view), HANDLER)) return;
  g_object_set_data(G_OBJECT(view), HANDLER, GINT_TO_POINTER(1));
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (!webkit_user_content_manager_register_script_message_handler(content, HANDLER)) return;
  g_signal_connect(content, "script-message-received::twFrameProbe", G_CALLBACK(on_message), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  const std::string source = watcher(selector);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // A trial: a style sheet laid over the page (TW_PROBE_CSS) to see what a look costs.
  if (const char* css = std::getenv("TW_PROBE_CSS")) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  using LoadUri = void (*)(WebKitWebView*, const gchar*);
  static const auto real = reinterpret_cast<LoadUri>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  if (!g_object_get_data(G_OBJECT(view), HANDLER)) note("load_uri");
  add_watcher(view);
  real(view, uri);
}

// Each request of a custom scheme, noted as it is asked and as it is answered.
struct Handler {
  WebKitURISchemeRequestCallback callback;
  gpointer data;
  GDestroyNotify destroy;
};

void asked(WebKitURISchemeRequest* request, gpointer p) {
  note("asked", webkit_uri_scheme_request_get_path(request));
  auto* h = static_cast<Handler*>(p);
  h->callback(request, h->data);
}

extern "C" __attribute__((visibility("default"))) void webkit_web_context_register_uri_scheme(
    WebKitWebContext* context, const gchar* scheme, WebKitURISchemeRequestCallback callback, gpointer data,
    GDestroyNotify destroy) {
  using Register = void (*)(WebKitWebContext*, const gchar*, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify);
  static const auto real = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "webkit_web_context_register_uri_scheme"));
  real(context, scheme, asked, new Handler{callback, data, destroy}, [](gpointer p) {
    auto* h = static_cast<Handler*>(p);
    if (h->destroy) h->destroy(h->data);
    delete h;
  });
}

extern "C" __attribute__((visibility("default"))) void webkit_uri_scheme_request_finish_with_response(
    WebKitURISchemeRequest* request, WebKitURISchemeResponse* response) {
  using Finish = void (*)(WebKitURISchemeRequest*, WebKitURISchemeResponse*);
  static const auto real = reinterpret_cast<Finish>(dlsym(RTLD_NEXT, "webkit_uri_scheme_request_finish_with_response"));
  note("answered", webkit_uri_scheme_request_get_path(request));
  real(request, response);
}

extern "C" __attribute__((visibility("default"))) void webkit_uri_scheme_request_finish(
    WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, const gchar* type) {
  using Finish = void (*)(WebKitURISchemeRequest*, GInputStream*, gint64, const gchar*);
  static const auto real = reinterpret_cast<Finish>(dlsym(RTLD_NEXT, "webkit_uri_scheme_request_finish"));
  note("answered", webkit_uri_scheme_request_get_path(request));
  real(request, stream, length, type);
}
