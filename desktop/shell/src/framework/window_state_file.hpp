#pragma once
// The window-geometry file: one pretty-printed JSON object, one member per
// window label, each with its fields in a fixed order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw::fw {

inline constexpr const char* WINDOW_STATE_FILE = ".window-state.json";

enum StateFlags : unsigned {
  STATE_SIZE = 1,
  STATE_POSITION = 2,
  STATE_MAXIMIZED = 4,
  STATE_VISIBLE = 8,
  STATE_DECORATIONS = 16,
  STATE_FULLSCREEN = 32,
  STATE_ALL = 63,
};

struct WindowGeometry {
  std::uint32_t width = 0, height = 0;  // physical pixels
  std::int32_t x = 0, y = 0;
  std::int32_t prev_x = 0, prev_y = 0;  // position before the last maximise
  bool maximized = false, visible = true, decorated = true, fullscreen = false;
  bool operator==(const WindowGeometry&) const = default;
};

using WindowStates = std::map<std::string, WindowGeometry>;

std::string write_window_states(const WindowStates& states);
// A file that does not parse gives nothing; an entry with a missing or
// mistyped field is left out.
std::optional<WindowStates> read_window_states(std::string_view text);

}  // namespace tw::fw
