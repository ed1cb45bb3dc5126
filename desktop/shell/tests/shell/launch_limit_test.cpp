#include <gtest/gtest.h>

#include "framework/launch_limit.hpp"

using namespace tw::fw;
using namespace std::chrono_literals;

namespace {
const LaunchLimit::time_point T0{std::chrono::hours(500000)};
}

TEST(LaunchLimit, AFewAtOnceThenOneMoreAsEachGetsOld) {
  LaunchLimit limit;
  int allowed = 0;
  for (int i = 0; i < 30; ++i) allowed += limit.allow(T0 + std::chrono::milliseconds(i));
  EXPECT_EQ(allowed, 4);
  // still within ten seconds of the first
  EXPECT_FALSE(limit.allow(T0 + 9999ms));
  // the first is ten seconds old: one more, and then none again
  EXPECT_TRUE(limit.allow(T0 + 10000ms));
  EXPECT_FALSE(limit.allow(T0 + 10000ms));
  // all four spent ones are old
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow(T0 + 10004ms)) << i;
  EXPECT_FALSE(limit.allow(T0 + 10004ms));
}

TEST(LaunchLimit, RefusedCallsDoNotPushTheNextLaunchBack) {
  LaunchLimit limit;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(limit.allow(T0));
  // a page that keeps asking gains nothing and loses nothing
  for (auto t = T0; t < T0 + 10000ms; t += 100ms) ASSERT_FALSE(limit.allow(t));
  EXPECT_TRUE(limit.allow(T0 + 10000ms));
}

TEST(LaunchLimit, AClockSetBackDoesNotBlockLaunches) {
  LaunchLimit limit;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(limit.allow(T0));
  EXPECT_TRUE(limit.allow(T0 - 1h));
}
