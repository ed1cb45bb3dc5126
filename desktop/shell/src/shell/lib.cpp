// The shell's start: assembles the framework with its components, builds the
// bundle on a thread of its own, and runs the event loop.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app_config.hpp"
#include "bundle/asset_server.hpp"
#include "bundle/context.hpp"
#include "bundle/embedded.hpp"
#include "framework/page_scripts.hpp"
#include "framework/window_state_file.hpp"
#include "shell/shell.hpp"

namespace tw::shell {
namespace {

// Stack size of the thread that builds the bundle: 8 MiB.
constexpr std::size_t BUNDLE_THREAD_STACK = 8 * 1024 * 1024;

// Flushes explicitly, since abort runs no stdio clean-up, then ends the process.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

std::vector<std::string> bridge_scripts() {
  return {std::string(scripts::BRIDGE_CORE), std::string(scripts::BRIDGE_DEEP_LINK), std::string(scripts::BRIDGE_OPENER),
          std::string(scripts::BRIDGE_UPDATER), std::string(scripts::BRIDGE_WINDOW_STATE)};
}

// Runs `build_bundle` on a new thread with an 8 MiB stack and waits for it.
fw::Result<fw::Bundle> build_bundle_on_thread() {
  // Written only by the thread. The body catches everything, because an exception leaving a
  // pthread start routine would end the process.
  std::optional<fw::Result<fw::Bundle>> result;
  auto body = [](void* p) -> void* {
    auto* out = static_cast<std::optional<fw::Result<fw::Bundle>>*>(p);
    try {
      out->emplace(build_bundle());
    } catch (const std::exception& e) {
      out->emplace(fw::make_error(e.what()));
    } catch (...) {
      out->emplace(fw::make_error("the bundle could not be built"));
    }
    return nullptr;
  };
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) fail("unable to create thread with 8MiB stack");
  pthread_t thread;
  // If setting the stack size fails, the thread is never created. The attribute is destroyed in
  // both cases.
  bool started =
      pthread_attr_setstacksize(&attr, BUNDLE_THREAD_STACK) == 0 && pthread_create(&thread, &attr, body, &result) == 0;
  pthread_attr_destroy(&attr);
  if (!started) fail("unable to create thread with 8MiB stack");
  // After the join, `result` always holds a value, because every path of the body calls `emplace`.
  pthread_join(thread, nullptr);
  return std::move(*result);
}

}  // namespace

// Moves the status, each header name and value, and the body into the framework's response type.
fw::AssetResponse to_response(bundle::Response r) {
  fw::AssetResponse out;
  out.status = r.status;
  for (auto& h : r.headers) out.headers.emplace_back(std::move(h.name), std::move(h.value));
  out.body = std::move(r.body);
  return out;
}

// Resolves the capability file first; then builds the generated context and the asset server. The
// first error stops the build and is returned as a message.
fw::Result<fw::Bundle> build_bundle() {
  auto list = resolve_capabilities(capability_file_text());
  if (!list) return list.error();
  bundle::ContextParts parts;
  parts.permissions = std::string(capability_file_text());
  parts.bridge_scripts = bridge_scripts();
  auto context = bundle::generated_context(bundle::embedded_assets(), std::move(parts));
  if (!context) return fw::make_error(context.error().message);
  auto server = bundle::AssetServer::create(bundle::embedded_assets(), bundle::default_server_options());
  if (!server) return fw::make_error(server.error().message);

  fw::Bundle b;
  b.local_scheme = std::string(config::LOCAL_SCHEME);
  b.local_host = std::string(config::LOCAL_HOST);
  b.product_name = context->config.product_name;
  b.version = context->package.version.to_string();
  b.identifier = context->config.identifier;
  if (context->default_window_icon) {
    const auto& icon = *context->default_window_icon;
    b.window_icon = fw::WindowIcon{icon.width, icon.height, icon.rgba};
  }
  b.bridge_scripts = context->bridge_scripts;
  b.deep_link_schemes = context->config.deep_link_schemes;
  b.updater.endpoints = context->config.update_endpoints;
  b.updater.pubkey = context->config.update_public_key;
  // Shared ownership lets every copy of the closure use the same server and permission list.
  auto shared_server = std::make_shared<bundle::AssetServer>(std::move(*server));
  b.assets = [shared_server](std::string_view url) { return to_response(shared_server->serve(url)); };
  auto shared_list = std::make_shared<PermissionList>(std::move(*list));
  b.permissions = [shared_list](std::string_view command, std::string_view label, bool local) {
    return allowed(*shared_list, command, label, local);
  };
  return b;
}

// Registers the components and handlers before the bundle is built. Any build or run error aborts
// with a message; otherwise the process exits with the loop's code.
void run_shell() {
  fw::AppBuilder builder;
  builder.component(fw::single_instance(on_second_instance))
      .component(fw::deep_link_support())
      .component(fw::window_state(fw::STATE_ALL))
      .component(fw::browser_opener())
      .component(fw::updater());
  builder.on_window_event(on_close_requested);
  builder.setup(setup_main_window);
  auto bundle = build_bundle_on_thread();
  if (!bundle) fail("error while running Tarn Wick: " + bundle.error().message);
  auto code = builder.run(std::move(*bundle));
  if (!code) fail("error while running Tarn Wick: " + code.error().message);
  std::exit(*code);
}

// A failure to create the window ends setup. The result of registering URL schemes is not checked.
fw::Status setup_main_window(fw::App& app) {
  auto window = app.create_window(main_window_config());
  if (!window) return window.error();
  (void)app.register_url_schemes();
  app.on_deep_link(on_deep_link);
  return {};
}

// The arguments and working directory of the second start are ignored; the main window is brought
// forward, if it exists.
void on_second_instance(fw::App& app, const std::vector<std::string>&, const std::string&) {
  fw::Window* main = app.window(MAIN_LABEL);
  if (!main) return;
  (void)main->unminimize();
  (void)main->focus();
}

}  // namespace tw::shell
