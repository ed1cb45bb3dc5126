// Loaded with LD_PRELOAD into both programs of the cold-start benchmark, so
// both are measured the same way. At a web view's first load it adds one
// script that watches every frame for the element TW_PROBE_SELECTOR names;
// one frame after the first that shows it uncovered, the page says so and
// the moment (CLOCK_REALTIME, nanoseconds) is appended to TW_PROBE_OUT.
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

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
         "  function frame() {\n"
         "    var el = document.querySelector(selector);\n"
         "    if (el && shown(el)) requestAnimationFrame(function () { port.postMessage('drawn'); });\n"
         "    else requestAnimationFrame(frame);\n"
         "  }\n"
         "  requestAnimationFrame(frame);\n"
         "})();";
}

void on_message(WebKitUserContentManager*, JSCValue*, gpointer) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const char* out = std::getenv("TW_PROBE_OUT");
  if (!out) return;
  if (FILE* f = std::fopen(out, "a")) {
    std::fprintf(f, "drawn %lld%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fclose(f);
  }
}

void add_watcher(WebKitWebView* view) {
  const char* selector = std::getenv("TW_PROBE_SELECTOR");
  if (!selector || g_object_get_data(G_OBJECT(view), HANDLER)) return;
  g_object_set_data(G_OBJECT(view), HANDLER, GINT_TO_POINTER(1));
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (!webkit_user_content_manager_register_script_message_handler(content, HANDLER)) return;
  g_signal_connect(content, "script-message-received::twFrameProbe", G_CALLBACK(on_message), nullptr);
  const std::string source = watcher(selector);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  using LoadUri = void (*)(WebKitWebView*, const gchar*);
  static const auto real = reinterpret_cast<LoadUri>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  add_watcher(view);
  real(view, uri);
}
