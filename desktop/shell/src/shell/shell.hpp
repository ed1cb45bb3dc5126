#pragma once
// The shell: start-up, window main, its policies, the close rule and deep links.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/framework.hpp"

namespace tw::bundle {
struct Response;
}

namespace tw::shell {

// ---- start-up --------------------------------------------------------------

[[noreturn]] void run_shell();
fw::Status setup_main_window(fw::App& app);
void on_second_instance(fw::App& app, const std::vector<std::string>& args, const std::string& cwd);

// The application bundle: configuration, asset server and permission list.
// Fails when the permission file does not load.
fw::Result<fw::Bundle> build_bundle();
// An answer of the bundle's asset server as the local origin takes it.
fw::AssetResponse to_response(bundle::Response r);

// ---- window main -----------------------------------------------------------

inline constexpr std::string_view MAIN_LABEL = "main";
fw::WindowConfig main_window_config();

// ---- policies --------------------------------------------------------------

inline constexpr std::string_view AUTHORIZE_PATH = "/auth/v1/authorize";
inline constexpr std::string_view COMMUNITY_HOST = "discord.com";
inline constexpr std::string_view COMMUNITY_PATHS[] = {"/oauth2", "/login", "/api"};

// "." + the sign-in service's shared domain (without any port).
std::string sign_in_suffix();
fw::Decision navigation_policy(fw::App& app, const fw::Url& url);
void new_window_policy(fw::App& app, const fw::Url& url);

// ---- close rule and deep links -----------------------------------------------

inline std::atomic<std::uint64_t> LAST_CLOSE_REQUEST_MS{0};
inline constexpr std::uint64_t CLOSE_REPEAT_MS = 4000;

// Milliseconds since 1970; 0 for a time before it.
std::uint64_t millis_since_epoch(std::chrono::system_clock::time_point t);
void on_close_requested(fw::App& app, fw::Window& window, fw::WindowEvent& event);
// The rule with the clock read given (the handler passes the wall clock).
void on_close_requested_at(fw::App& app, fw::Window& window, fw::WindowEvent& event, std::uint64_t now_ms);
void on_deep_link(fw::App& app, std::string_view payload);

// ---- permission list ---------------------------------------------------------

struct Grant {
  std::string window;  // glob pattern over window labels
  bool local_only = true;
};
using PermissionList = std::map<std::string, std::vector<Grant>, std::less<>>;

// Resolves a capability file's text; an error when it is malformed.
fw::Result<PermissionList> resolve_capabilities(std::string_view text);
// The permission list built into the program.
std::string_view capability_file_text();
bool allowed(const PermissionList& list, std::string_view command, std::string_view window_label, bool local_origin);

}  // namespace tw::shell
