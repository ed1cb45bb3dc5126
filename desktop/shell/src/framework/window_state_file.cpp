/*
 * Turns the map of window label to geometry into pretty-printed JSON and reads it back. Writing
 * uses ordered_json, so each entry's fields keep their insertion order; labels come out sorted,
 * because the std::map iterates that way. Reading needs an object at the root. Each entry must
 * carry all ten fields, with the right JSON type and within the range of its C++ field. An entry
 * that fails any check is dropped, and the others are kept.
 */
#include "framework/window_state_file.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace tw::fw {
namespace {

using ordered = nlohmann::ordered_json;

// Rejects missing keys, non-integers (1.0 included) and values outside T's range; on failure `out`
// is left untouched. For example, width -5 fails the uint32 check, and x 3000000000 is above the
// int32 maximum and fails.
template <typename T>
bool read_int(const nlohmann::json& o, const char* key, T& out) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return false;
  if constexpr (std::is_unsigned_v<T>) {
    if (it->is_number_unsigned()) {
      auto v = it->get<std::uint64_t>();
      if (v > std::numeric_limits<T>::max()) return false;
      out = T(v);
      return true;
    }
    auto v = it->get<std::int64_t>();
    if (v < 0 || std::uint64_t(v) > std::numeric_limits<T>::max()) return false;
    out = T(v);
  } else {
    // An unsigned JSON number above INT64_MAX would wrap when read as int64, so it is ruled out
    // before that read.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<T>::max()))
      return false;
    auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    out = T(v);
  }
  return true;
}

bool read_bool(const nlohmann::json& o, const char* key, bool& out) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

}  // namespace

std::string write_window_states(const WindowStates& states) {
  ordered root = ordered::object();
  for (const auto& [label, g] : states) {
    ordered e = ordered::object();
    e["width"] = g.width;
    e["height"] = g.height;
    e["x"] = g.x;
    e["y"] = g.y;
    e["prev_x"] = g.prev_x;
    e["prev_y"] = g.prev_y;
    e["maximized"] = g.maximized;
    e["visible"] = g.visible;
    e["decorated"] = g.decorated;
    e["fullscreen"] = g.fullscreen;
    root[label] = std::move(e);
  }
  return root.dump(2);
}

std::optional<WindowStates> read_window_states(std::string_view text) {
  // With exceptions off, a parse error yields a discarded value. That value is not an object, so
  // the whole file gives nothing.
  auto root = nlohmann::json::parse(text, nullptr, false);
  if (!root.is_object()) return std::nullopt;
  WindowStates out;
  for (auto& [label, e] : root.items()) {
    // A label whose value is not an object is skipped, not treated as an error.
    if (!e.is_object()) continue;
    WindowGeometry g;
    if (read_int(e, "width", g.width) && read_int(e, "height", g.height) && read_int(e, "x", g.x) &&
        read_int(e, "y", g.y) && read_int(e, "prev_x", g.prev_x) && read_int(e, "prev_y", g.prev_y) &&
        read_bool(e, "maximized", g.maximized) && read_bool(e, "visible", g.visible) &&
        read_bool(e, "decorated", g.decorated) && read_bool(e, "fullscreen", g.fullscreen))
      out[label] = g;
  }
  return out;
}

}  // namespace tw::fw
