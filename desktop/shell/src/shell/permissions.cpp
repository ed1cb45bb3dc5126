// The permission list of the page bridge: resolved from the capability file
// that the build embeds, checked before every call runs.
#include <nlohmann/json.hpp>

#include "shell/capability_file.hpp"
#include "shell/shell.hpp"

namespace tw::shell {
namespace {

// Glob match of a window label: "*" any run, "?" one character.
bool glob(std::string_view pattern, std::string_view text) {
  // An empty pattern matches only empty text.
  if (pattern.empty()) return text.empty();
  // A star either matches nothing (the star is dropped) or eats one character and stays. For
  // example, "*n" against "main" eats "m", "a" and "i", then matches "n".
  if (pattern.front() == '*')
    return glob(pattern.substr(1), text) || (!text.empty() && glob(pattern, text.substr(1)));
  if (text.empty()) return false;
  if (pattern.front() != '?' && pattern.front() != text.front()) return false;
  return glob(pattern.substr(1), text.substr(1));
}

}  // namespace

std::string_view capability_file_text() { return CAPABILITY_FILE_TEXT; }

// Every command paired with every window pattern gives one local-only grant. A non-string entry,
// or an origin other than "local", rejects the whole file. When permissions is empty, the window
// entries are never type-checked.
fw::Result<PermissionList> resolve_capabilities(std::string_view text) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return fw::make_error("the capability file is not a JSON object");
  auto windows = doc.find("windows");
  auto permissions = doc.find("permissions");
  auto origin = doc.find("origin");
  if (windows == doc.end() || !windows->is_array() || permissions == doc.end() || !permissions->is_array() ||
      origin == doc.end() || !origin->is_string())
    return fw::make_error("the capability file lacks windows, origin or permissions");
  if (*origin != "local") return fw::make_error("the capability file grants an origin other than the local one");
  PermissionList list;
  for (const auto& command : *permissions) {
    if (!command.is_string()) return fw::make_error("a permission is not a command name");
    for (const auto& w : *windows) {
      if (!w.is_string()) return fw::make_error("a window pattern is not text");
      list[command.get<std::string>()].push_back(Grant{w.get<std::string>(), true});
    }
  }
  return list;
}

// An unknown command is refused. A local-only grant also needs a local origin.
bool allowed(const PermissionList& list, std::string_view command, std::string_view window_label, bool local_origin) {
  auto it = list.find(command);
  if (it == list.end()) return false;
  for (const Grant& g : it->second)
    if (glob(g.window, window_label) && (local_origin || !g.local_only)) return true;
  return false;
}

}  // namespace tw::shell
