/*
 * Supplies the shell's wall clock. In test builds, a held time in milliseconds since 1970 replaces
 * the system clock from the first hold onward, and each later call moves it further on.
 */
#include "framework/clock.hpp"

#include <atomic>

namespace tw::fw {

#ifdef TARNWICK_TEST_HOOKS
namespace {
// Milliseconds since 1970 of the held clock; 0 while it runs.
std::atomic<long long> held_ms{0};
}  // namespace

std::chrono::system_clock::time_point wall_now() {
  long long held = held_ms.load();
  if (held == 0) return std::chrono::system_clock::now();
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(held));
}

std::chrono::system_clock::time_point hold_and_advance_wall_clock(std::chrono::milliseconds by) {
  // Zero means running, so the first hold starts from the current time.
  long long start = held_ms.load();
  if (start == 0)
    start = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  held_ms.store(start + by.count());
  return wall_now();
}
#else
std::chrono::system_clock::time_point wall_now() { return std::chrono::system_clock::now(); }
#endif

}  // namespace tw::fw
