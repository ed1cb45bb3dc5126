#pragma once
// Test builds only.
#include <nlohmann/json.hpp>
#include <string>

namespace tw::fw {
class AppImpl;
void start_test_control(AppImpl& app);
// Records something the program did (a decision, a launch, a download's end)
// for the window tests to wait for: they learn that a thing had its chance to
// happen instead of sleeping and hoping it had.
void test_note(const std::string& kind, nlohmann::json detail);
}  // namespace tw::fw
