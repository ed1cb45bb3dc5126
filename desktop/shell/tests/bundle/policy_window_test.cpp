// The page policy in a real web view: what the configured policy, the script
// hashes and the per-response nonces let a page of the local origin do.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

#include "app_config.hpp"
#include "bundle/asset_server.hpp"
#include "bundle/embedded.hpp"
#include "fixture.hpp"
#include "framework/internal.hpp"
#include "shell/shell.hpp"

namespace tw::bundle {
namespace {

// The limit only guards against a hang: under a busy machine a load can take a minute.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(90)) {
  // The loop dispatches pending GLib events on this thread, which is how WebKit signals and async
  // callbacks run here. It sleeps 1 ms per pass and answers false only once the deadline has
  // passed with done() still false.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // FALSE makes the iteration non-blocking, so an idle context cannot hold the loop past its
    // deadline.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Each suite shares one web context whose local scheme is served by an AssetServer over the
// fixture table; each test gets a fresh view and window in that context.
class PolicyWindow : public ::testing::Test {
 protected:
  // The server and callback are function statics because register_local_origin is given a pointer
  // to `serve`. A failed ASSERT returns before context_ is set, so SetUp then skips every test of
  // the suite.
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    auto server = AssetServer::create(bundle_test::fixture_assets(), default_server_options());
    ASSERT_TRUE(server.ok());
    static AssetServer fixture_server = std::move(*server);
    // `serve` captures nothing; it reaches fixture_server as a static.
    static fw::AssetServer serve = [](std::string_view url) { return shell::to_response(fixture_server.serve(url)); };
    context_ = webkit_web_context_new();
    fw::register_local_origin(context_, std::string(config::LOCAL_SCHEME), &serve);
  }

  // A new view per test keeps page state from carrying over between tests.
  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no web context";
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
  }

  // Destroying the window also destroys the view it contains, so view_ is not released on its own.
  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
  }

  // The load flag lives on this stack frame, which is why the handler is disconnected once the
  // wait is over.
  void open(const std::string& path) {
    bool finished = false;
    // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK.
    gulong id = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer d) {
                                   if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(d) = true;
                                 }),
                                 &finished);
    webkit_web_view_load_uri(view_, (std::string(config::LOCAL_ORIGIN) + path).c_str());
    ASSERT_TRUE(spin_until([&] { return finished; })) << path << " did not load";
    g_signal_handler_disconnect(view_, id);
  }

  // Runs `body` as an async function in the page; its answer as text.
  std::string run(const std::string& body) {
    struct Out {
      bool done = false;
      std::string text;
    } out;
    // No arguments and the default script world are used; the completion callback fills `out`,
    // which spin_until then polls.
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* o = static_cast<Out*>(data);
          GError* error = nullptr;
          // A null result means the call failed; its message, prefixed with "error: ", becomes the
          // answer, so a broken probe shows up as a mismatched string.
          JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (v) {
            // jsc_value_to_string returns a newly allocated string, which is freed once copied.
            char* s = jsc_value_to_string(v);
            o->text = s;
            g_free(s);
            g_object_unref(v);
          } else {
            o->text = std::string("error: ") + error->message;
            g_error_free(error);
          }
          o->done = true;
        },
        &out);
    // EXPECT, not ASSERT: on a timeout the test goes on with whatever text is there, usually
    // empty.
    EXPECT_TRUE(spin_until([&] { return out.done; })) << "no answer from the page";
    return out.text;
  }

  // Starts `probe` in the page and answers the violations it caused, one
  // "directive blocked-address" line each, after a moment for their events.
  std::string violations_of(const std::string& probe) {
    // The listener is attached before the probe runs, and a throw from the probe is recorded as
    // "threw <name>". An empty answer therefore means no violation and no exception.
    return run(
        "const seen = [];"
        "document.addEventListener('securitypolicyviolation',"
        "  e => seen.push(e.effectiveDirective + ' ' + e.blockedURI));"
        "try { " + probe + " } catch (e) { seen.push('threw ' + e.name); }"
        "await new Promise(r => setTimeout(r, 400));"
        "return seen.join('\\n');");
  }

  // Shared by every test of the suite, and null when suite setup failed.
  static inline WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

// Reads the computed colour of three elements, or "none" for a missing one, joined with " | "; the
// expected colours come from the fixture pages' styles.
const char* const COLOURS =
    "const c = id => { const e = document.getElementById(id); return e ? getComputedStyle(e).color : 'none'; };"
    "return [c('marked'), c('unmarked'), c('attr')].join(' | ');";

// On policy.html only the nonce-marked block applies, and the unmarked block and the style
// attribute fall back to black. The plain page gets no nonce and shows both, so the nonce alone
// turns inline styles off.
TEST_F(PolicyWindow, AStyleNonceTurnsOffInlineStylesButItsOwnStyleApplies) {
  open("/policy.html");
  EXPECT_EQ(run(COLOURS), "rgb(1, 2, 3) | rgb(0, 0, 0) | rgb(0, 0, 0)");
  open("/policy-plain.html");
  EXPECT_EQ(run(COLOURS), "none | rgb(7, 8, 9) | rgb(4, 5, 6)");
}

// The page's inline script is allowed by its hash and sets data-hashed. A script injected at run
// time matches no hash, so it raises a script-src violation and never sets data-injected.
TEST_F(PolicyWindow, HashedInlineScriptsRunAndOthersAreRefused) {
  open("/policy.html");
  EXPECT_EQ(run("return document.documentElement.dataset.hashed || 'no';"), "ran");
  const std::string seen = violations_of(
      "const s = document.createElement('script');"
      "s.textContent = 'document.documentElement.dataset.injected = \"ran\"';"
      "document.head.appendChild(s);");
  EXPECT_NE(seen.find("script-src"), std::string::npos) << seen;
  EXPECT_EQ(run("return document.documentElement.dataset.injected || 'no';"), "no");
}

// A same-origin script loads through the local scheme, while one from another host is refused and
// its address appears in the violation line.
TEST_F(PolicyWindow, ScriptsComeOnlyFromTheEmbeddedFiles) {
  open("/policy-plain.html");
  EXPECT_EQ(run("return await new Promise(r => { const s = document.createElement('script');"
                "s.src = '/welcome.js'; s.onload = () => r('loaded'); s.onerror = () => r('refused');"
                "document.head.appendChild(s); });"),
            "loaded");
  const std::string seen = violations_of(
      "const s = document.createElement('script'); s.src = 'https://elsewhere.example/x.js';"
      "document.head.appendChild(s);");
  // The effective directive is script-src or, in newer engines, script-src-elem.
  EXPECT_TRUE(seen.starts_with("script-src") && seen.find(" https://elsewhere.example/x.js") != std::string::npos)
      << seen;
}

TEST_F(PolicyWindow, ConnectionsReachOnlyTheGameTheFallbackAndTheSignInService) {
  open("/policy-plain.html");
  const std::string allowed[] = {
      TW_WSS TW_GAME_HOST "/ws", TW_HTTPS TW_GAME_HOST "/api", TW_WSS TW_FALLBACK_HOST "/ws",
      TW_HTTPS TW_FALLBACK_HOST "/api",
#if !defined(TARN_DEV_STANDIN)
      "https://accounts." TW_SIGN_IN_DOMAIN "/token",
#endif
  };
  for (const std::string& url : allowed) {
    // The scheme chooses between a WebSocket and a fetch, so connect-src is checked either way.
    const std::string open_it = url.starts_with("ws") ? "new WebSocket('" + url + "');"
                                                      : "fetch('" + url + "').catch(() => {});";
    EXPECT_EQ(violations_of(open_it), "") << url;
  }
  const std::string refused[] = {
      "wss://elsewhere.example/ws", "https://elsewhere.example/api",
#if !defined(TARN_DEV_STANDIN)
      "https://" TW_SIGN_IN_DOMAIN ".elsewhere.example/token", "ws://" TW_GAME_HOST "/ws",
#endif
  };
  for (const std::string& url : refused) {
    const std::string open_it = url.starts_with("ws") ? "new WebSocket('" + url + "');"
                                                      : "fetch('" + url + "').catch(() => {});";
    EXPECT_NE(violations_of(open_it).find("connect-src"), std::string::npos) << url;
  }
}

// The real web root's website pages in a web view with the real policy: each
// styles itself through its nonce-marked style block, which must not be refused.
class RealPages : public PolicyWindow {
 protected:
  // The wiring is the same as the base suite's, but over embedded_assets(), the real web root,
  // with its own statics and context. SetUp is replaced to use that context and a larger window.
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    auto server = AssetServer::create(embedded_assets(), default_server_options());
    ASSERT_TRUE(server.ok());
    static AssetServer real_server = std::move(*server);
    static fw::AssetServer serve = [](std::string_view url) { return shell::to_response(real_server.serve(url)); };
    real_context_ = webkit_web_context_new();
    fw::register_local_origin(real_context_, std::string(config::LOCAL_SCHEME), &serve);
  }
  void SetUp() override {
    if (!real_context_) GTEST_SKIP() << "no web context";
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(real_context_));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1000, 700);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
  }
  // Kept apart from context_, which serves the fixture table.
  static inline WebKitWebContext* real_context_ = nullptr;
};

// Several checks run on each page. A layout value set only by its own style block shows that block
// applied, and the language toggle's text shows its script ran. No element carries a style
// attribute. Finally an inserted style attribute must be refused under style-src.
TEST_F(RealPages, TheDownloadAndTesterPagesStyleThemselvesAndRunTheirScripts) {
  struct Case {
    const char* path;
    const char* probe;  // a value only the page's own style block gives
    const char* want;
  };
  for (const Case& c : {Case{"/welcome.html", "getComputedStyle(document.querySelector('.page')).maxWidth", "1040px"},
                        Case{"/access.html", "getComputedStyle(document.querySelector('main')).maxWidth", "520px"}}) {
    open(c.path);
    EXPECT_EQ(run(std::string("return ") + c.probe + ";"), c.want) << c.path;
    // the script ran: the toggle shows and names the other language
    EXPECT_EQ(run("return document.getElementById('lang').hidden ? 'hidden' : document.getElementById('lang').textContent;"),
              "ไทย")
        << c.path;
    // its style block carries a fresh nonce, which turns style attributes off: the pages use none
    EXPECT_EQ(run("return document.querySelectorAll('[style]').length;"), "0") << c.path;
    const std::string nonce = run("return document.querySelector('style').nonce;");
    // An empty nonce or the untouched placeholder would mean the server did not put a fresh value
    // into the style block.
    EXPECT_FALSE(nonce.empty() || nonce == "__TARN_STYLE_NONCE__") << c.path << ": " << nonce;
    EXPECT_NE(violations_of("document.body.insertAdjacentHTML('beforeend', '<p style=\"color: red\">x</p>');")
                  .find("style-src"),
              std::string::npos)
        << c.path;
  }
}

// The host's rules and the other files of no kind a page has: text in the web
// view, never a document of the local origin.
TEST_F(RealPages, TheHostsRulesAndOtherUntypedFilesAreTextNotPages) {
  // These names have no known extension, so type_by_extension gives text/plain; opened directly
  // they become plain-text documents.
  for (const char* path : {"/_headers", "/.assetsignore", "/manifest.webmanifest"}) {
    open(path);
    EXPECT_EQ(run("return document.contentType;"), "text/plain") << path;
  }
  open("/welcome.html");
  // A fetch from a real page sees the same content type in the response header.
  EXPECT_EQ(run("return (await fetch('/_headers')).headers.get('content-type');"), "text/plain");
}

}  // namespace
}  // namespace tw::bundle
