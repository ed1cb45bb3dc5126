// The baseline of the cold-start benchmark: a bare GTK 3 window with a
// WebKitGTK web view that loads a trivial page from a custom scheme,
// registered as secure and CORS-enabled like the program's local origin,
// in a window of the program's size.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char PAGE[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body><section class=\"title\"><button class=\"title-play\">Play</button></section></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* body = g_memory_input_stream_new_from_data(PAGE, std::strlen(PAGE), nullptr);
  webkit_uri_scheme_request_finish(request, body, static_cast<gint64>(std::strlen(PAGE)), "text/html");
  g_object_unref(body);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "barebench", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "barebench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "barebench");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "barebench://app/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
