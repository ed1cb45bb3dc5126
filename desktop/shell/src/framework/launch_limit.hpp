#pragma once
// How often the page may start the player's browser: a few launches at once,
// then no more until the oldest of them is a span old. A page opening windows
// or clicking links in a loop would otherwise start a browser for each.
#include <chrono>
#include <cstddef>
#include <deque>

namespace tw::fw {

inline constexpr std::size_t LAUNCH_BURST = 4;
inline constexpr std::chrono::milliseconds LAUNCH_SPAN{10000};

class LaunchLimit {
 public:
  using time_point = std::chrono::system_clock::time_point;

  // Whether a launch at `now` may go ahead; one that may is counted.
  bool allow(time_point now) {
    // Launches older than the span no longer count, and neither do ones the
    // clock has been set back past (or a changed clock could block for hours).
    std::erase_if(recent_, [&](time_point t) { return t > now || now - t >= LAUNCH_SPAN; });
    if (recent_.size() >= LAUNCH_BURST) return false;
    recent_.push_back(now);
    return true;
  }

 private:
  std::deque<time_point> recent_;
};

}  // namespace tw::fw
