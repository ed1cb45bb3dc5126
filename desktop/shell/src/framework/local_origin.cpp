// The local origin: a custom scheme whose requests the bundle's asset server
// answers. Decoding runs on a worker; the answer is handed back on the main thread.
#include <libsoup/soup.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "framework/internal.hpp"

namespace tw::fw {
namespace {

struct Job {
  const AssetServer* server;
  std::string url;
  AssetResponse response;
};

// Requests being answered on a worker. A quit ends the main loop at once, and
// the application (with the server these call) goes after it: it first waits
// here, or a worker still answering would call a server already gone.
std::mutex busy_mutex;
std::condition_variable busy_idle;
int busy = 0;

const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    default: return status >= 500 ? "Internal Server Error" : "";
  }
}

void finish(WebKitURISchemeRequest* request, AssetResponse& r) {
  const gsize size = r.body.size();
  std::uint8_t* data = r.body.release();
  GBytesRef bytes(g_bytes_new_with_free_func(data, size, [](gpointer p) { std::free(p); }, data));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), gint64(size)));
  webkit_uri_scheme_response_set_status(response.get(), guint(r.status), reason_of(r.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (auto& [name, value] : r.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

#ifdef TARNWICK_TEST_HOOKS
// Test builds serve /__test/<file> from the folder TARNWICK_TEST_ASSETS names.
bool serve_test_asset(const std::string& url, AssetResponse& out) {
  const char* dir = std::getenv("TARNWICK_TEST_ASSETS");
  auto parsed = parse_url(url);
  if (!dir || !parsed || parsed->path.rfind("/__test/", 0) != 0) return false;
  std::string name = parsed->path.substr(8);
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return false;
  GOwned<gchar> text;
  gsize len = 0;
  if (!g_file_get_contents((std::string(dir) + "/" + name).c_str(), text.out(), &len, nullptr)) return false;
  out.status = 200;
  out.body = Bytes::copy_of(std::string_view(text.get(), len));
  auto ends = [&](std::string_view ext) { return name.size() > ext.size() && name.ends_with(ext); };
  out.headers.emplace_back("Content-Type", ends(".js") ? "text/javascript" : "text/html");
  return true;
}

// Test builds hold a request whose address asks `?hold`, or whose path is
// TARNWICK_TEST_HOLD_PATH, until the folder TARNWICK_TEST_HOLD holds a file
// `release`, writing `held` there first, so a test can end the program or
// leave the page while a request is still being answered.
void hold_if_asked(const std::string& url) {
  const char* dir = std::getenv("TARNWICK_TEST_HOLD");
  const char* path = std::getenv("TARNWICK_TEST_HOLD_PATH");
  auto parsed = path ? parse_url(url) : std::nullopt;
  if (!dir || (url.find("?hold") == std::string::npos && !(parsed && parsed->path == path))) return;
  const std::string release = std::string(dir) + "/release";
  g_file_set_contents((std::string(dir) + "/held").c_str(), "", 0, nullptr);
  for (int i = 0; i < 60'000 && !g_file_test(release.c_str(), G_FILE_TEST_EXISTS); i++) g_usleep(1000);
}
#endif

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* job = new Job{static_cast<const AssetServer*>(data), webkit_uri_scheme_request_get_uri(request), {}};
  GTask* task = g_task_new(request, nullptr,
                           [](GObject* source, GAsyncResult* result, gpointer) {
                             auto* j = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
                             finish(WEBKIT_URI_SCHEME_REQUEST(source), j->response);
                           },
                           nullptr);
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
  {
    std::lock_guard lock(busy_mutex);
    ++busy;
  }
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer task_data, GCancellable*) {
    auto* j = static_cast<Job*>(task_data);
    try {
      bool served = false;
#ifdef TARNWICK_TEST_HOOKS
      hold_if_asked(j->url);
      served = serve_test_asset(j->url, j->response);
#endif
      if (!served) j->response = (*j->server)(j->url);
    } catch (...) {
      j->response = AssetResponse{500, {}, {}};
    }
    {
      std::lock_guard lock(busy_mutex);
      --busy;
    }
    busy_idle.notify_all();
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

}  // namespace

void wait_for_local_origin() {
  std::unique_lock lock(busy_mutex);
  busy_idle.wait(lock, [] { return busy == 0; });
}

void register_local_origin(WebKitWebContext* context, const std::string& scheme, const AssetServer* server) {
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetServer*>(server), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tw::fw
