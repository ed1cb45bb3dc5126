#pragma once
// The wall clock the shell's timing rules read. Test builds can hold it and
// move it on through the control socket, so a window test checks a rule of
// seconds without waiting them, and a slow display cannot push apart two
// requests that the test means to be close together.
#include <chrono>

namespace tw::fw {

std::chrono::system_clock::time_point wall_now();

#ifdef TARNWICK_TEST_HOOKS
// Stops the clock where it stands (on the first call) and moves it on by `by`.
std::chrono::system_clock::time_point hold_and_advance_wall_clock(std::chrono::milliseconds by);
#endif

}  // namespace tw::fw
