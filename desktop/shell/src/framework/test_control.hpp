#pragma once
// Test builds only.
namespace tw::fw {
class AppImpl;
void start_test_control(AppImpl& app);
}  // namespace tw::fw
