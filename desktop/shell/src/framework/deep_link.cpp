// Deep-link support: recognises links handed over by a second start and
// registers the bundle's schemes for this user with the desktop.
#include <gio/gdesktopappinfo.h>
#include <unistd.h>

#include "framework/handover.hpp"
#include "framework/internal.hpp"

namespace tw::fw {
namespace {

// Quoting of one Exec argument, then the key file's own escaping of backslashes.
std::string exec_argument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

// A CR or LF would end the key's line and start a new line in the desktop entry.
bool is_key_file_safe(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

class DeepLinkSupport final : public Component {
 public:
  Status init(AppImpl& app) override {
    app_ = &app;
    // Lets App::register_url_schemes reach this component's registration.
    app.set_scheme_registrar([this] { return register_all(); });
    // Each hand-over from a second start that carries a matching link becomes a deep-link event.
    app.add_argument_observer([this](const std::vector<std::string>& args) {
      if (auto payload = deep_link_payload(args, app_->bundle().deep_link_schemes)) app_->emit_deep_link(*payload);
    });
    // The link this process itself was started with, read once during init.
    start_link_ = deep_link_in(own_arguments(), app.bundle().deep_link_schemes);
    return {};
  }

  void add_commands(CommandTable& t) override {
    t["deep_link.get_current"] = [this](CallContext&, const nlohmann::json&, Reply r) {
      // Answers a one-element array, or null when the process started without a link.
      r.ok(start_link_ ? nlohmann::json::array({*start_link_}) : nlohmann::json(nullptr));
    };
    t["deep_link.register"] = [this](CallContext&, const nlohmann::json&, Reply r) {
      Status s = register_all();
      s ? r.ok(nullptr) : r.fail(s.message());
    };
    t["deep_link.is_registered"] = [this](CallContext&, const nlohmann::json& a, Reply r) {
      std::string scheme = a.value("scheme", std::string());
      auto info = GRef<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
      const char* id = info ? g_app_info_get_id(info.get()) : nullptr;
      // True only when the scheme's default handler is this bundle's own desktop entry.
      r.ok(id && desktop_id() == id);
    };
  }

 private:
  std::string desktop_id() const { return app_->bundle().identifier + ".url-handler.desktop"; }

  // Writes a hidden desktop entry under the user's data folder, loads it back, and makes it the
  // default handler for each scheme of the bundle.
  Status register_all() {
    const Bundle& b = app_->bundle();
    std::string exe = running_executable();
    // The path is empty when /proc/self/exe cannot be read.
    if (exe.empty() || !is_key_file_safe(exe) || !is_key_file_safe(b.product_name))
      return make_error("cannot name the running executable");
    std::string dir = std::string(g_get_user_data_dir()) + "/applications";
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return make_error("cannot create " + dir);
    std::string path = dir + "/" + desktop_id();
    std::string mime;
    // Example: schemes "tarn" and "x" give "x-scheme-handler/tarn;x-scheme-handler/x;".
    for (const auto& s : b.deep_link_schemes) mime += "x-scheme-handler/" + s + ";";
    // %u makes the desktop pass the link as the one argument after the program, which is the form
    // deep_link_in accepts.
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + b.product_name + "\nExec=" + exec_argument(exe) +
                        " %u\nMimeType=" + mime + "\nNoDisplay=true\nTerminal=false\n";
    GErrorHolder err;
    if (!g_file_set_contents(path.c_str(), entry.c_str(), gssize(entry.size()), err.out()))
      return make_error(err.message());
    auto info = GRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info) return make_error("the desktop entry does not load");
    // Schemes made default before a failing one stay registered.
    for (const auto& s : b.deep_link_schemes) {
      GErrorHolder e;
      std::string type = "x-scheme-handler/" + s;
      // The first failure ends the registration.
      if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), e.out()))
        return make_error(e.message());
    }
    return {};
  }

  AppImpl* app_ = nullptr;
  std::optional<std::string> start_link_;
};

}  // namespace

ComponentPtr deep_link_support() { return ComponentPtr(new DeepLinkSupport()); }

}  // namespace tw::fw
