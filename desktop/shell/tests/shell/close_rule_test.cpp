/*
 * Tests the shell's close and deep-link handlers against fake windows. A close request on the main
 * window is cancelled and the page is asked, through an evaluated script, to close itself, unless
 * the previous request in shell::LAST_CLOSE_REQUEST_MS came less than 4000 ms earlier. That stored
 * time is global state, so each close test resets it. Deep links of the app's scheme make the main
 * window replace its page with the start address plus the link's query; bad payloads, other
 * schemes and other windows are left alone.
 */
#include <gtest/gtest.h>

#include "fake_app.hpp"
#include "framework/page_scripts.hpp"
#include "shell/shell.hpp"

using namespace tw;

namespace {

struct CloseRule : ::testing::Test {
  // The stored time is shared by every test, so each one starts from 0, meaning no earlier
  // request.
  void SetUp() override { shell::LAST_CLOSE_REQUEST_MS.store(0); }
  // Answers true when the close went ahead.
  bool request(std::uint64_t now, const std::string& label = "main") {
    fw::WindowEvent e(fw::WindowEventKind::close_requested);
    fw::Window& w = label == "main" ? static_cast<fw::Window&>(main) : static_cast<fw::Window&>(other);
    shell::on_close_requested_at(app, w, e, now);
    return !e.close_prevented();
  }
  // app is declared before main and other because their initialisers call app.add, and members
  // initialise in declaration order.
  test::FakeApp app;
  test::FakeWindow& main = app.add("main");
  test::FakeWindow& other = app.add("other");
};

// The value is far enough above 0 that a time 60 s earlier is still positive.
const std::uint64_t T0 = 1'700'000'000'000ULL;

}  // namespace

TEST_F(CloseRule, FirstRequestAsksThePage) {
  EXPECT_FALSE(request(T0));
  ASSERT_EQ(main.scripts.size(), 1u);
  // The script calls the page's own close hook if there is one, and otherwise navigates to the
  // quit deep link.
  EXPECT_EQ(main.scripts[0], "(window.__tarnClose ? window.__tarnClose() : (location.href = 'tarnwick://quit'))");
  EXPECT_EQ(shell::LAST_CLOSE_REQUEST_MS.load(), T0);
}

TEST_F(CloseRule, RepeatWithinTheWindowCloses) {
  EXPECT_FALSE(request(T0));
  // 3999 ms is inside the window, so the close proceeds and no second script is evaluated.
  EXPECT_TRUE(request(T0 + 3999));
  EXPECT_EQ(main.scripts.size(), 1u);
}

TEST_F(CloseRule, RepeatAtFourSecondsAsksAgain) {
  EXPECT_FALSE(request(T0));
  // At exactly 4000 ms the request is cancelled again and the page is asked a second time, so the
  // bound is strict.
  EXPECT_FALSE(request(T0 + 4000));
  EXPECT_EQ(main.scripts.size(), 2u);
}

TEST_F(CloseRule, ThreeRequestsThreeSecondsApart) {
  EXPECT_FALSE(request(T0));
  EXPECT_TRUE(request(T0 + 3000));
  // 6000 is only 3000 after the second request, so a request that closes also updates the stored
  // time.
  EXPECT_TRUE(request(T0 + 6000));  // compared with the one just before
}

TEST_F(CloseRule, ClockSetBackCountsAsNoTimeAtAll) {
  EXPECT_FALSE(request(T0));
  // A time before the stored one counts as no time elapsed, which is inside the window.
  EXPECT_TRUE(request(T0 - 60'000));
}

TEST_F(CloseRule, OtherWindowsAndOtherEventsAreLeftAlone) {
  // A close of a window not labelled main goes ahead, and a destroyed event on main runs no script
  // and leaves the stored time at 0.
  EXPECT_TRUE(request(T0, "other"));
  fw::WindowEvent destroyed(fw::WindowEventKind::destroyed);
  shell::on_close_requested_at(app, main, destroyed, T0);
  EXPECT_TRUE(main.scripts.empty());
  EXPECT_EQ(shell::LAST_CLOSE_REQUEST_MS.load(), 0u);
}

TEST(CloseClock, BeforeNineteenSeventyReadsAsZero) {
  using namespace std::chrono;
  // Times before the epoch clamp to 0 instead of wrapping in the unsigned result.
  EXPECT_EQ(shell::millis_since_epoch(system_clock::time_point(milliseconds(-5))), 0u);
  EXPECT_EQ(shell::millis_since_epoch(system_clock::time_point(milliseconds(1234))), 1234u);
}

namespace {

struct DeepLinks : ::testing::Test {
  test::FakeApp app;
  test::FakeWindow& main = app.add("main");
};

}  // namespace

TEST_F(DeepLinks, ReplacesThePageWithTheStartAddressAndTheQuery) {
  shell::on_deep_link(app, R"(["tarnwick://auth?code=x&state=y"])");
  ASSERT_EQ(main.scripts.size(), 1u);
  EXPECT_EQ(main.scripts[0], R"(window.location.replace("tarn://app/?code=x&state=y"))");
  // The window is evaluated, then unminimized, then focused, in that order.
  EXPECT_EQ(main.calls, (std::vector<std::string>{"eval", "unminimize", "focus"}));
}

TEST_F(DeepLinks, FragmentWithoutQueryGivesTheBareStartAddress) {
  shell::on_deep_link(app, R"(["tarnwick://auth/path#frag"])");
  ASSERT_EQ(main.scripts.size(), 1u);
  EXPECT_EQ(main.scripts[0], R"(window.location.replace("tarn://app/"))");
}

TEST_F(DeepLinks, QuitLinkReloadsLikeAnyOther) {
  // A quit link gets no special case: no exit is recorded and the page is replaced as usual.
  shell::on_deep_link(app, R"(["tarnwick://quit"])");
  EXPECT_TRUE(app.exits.empty());
  ASSERT_EQ(main.scripts.size(), 1u);
}

TEST_F(DeepLinks, QueryIsKeptInsideTheScriptString) {
  shell::on_deep_link(app, R"(["tarnwick://auth?a=\");alert(1);(\"\u2028"])");
  ASSERT_EQ(main.scripts.size(), 1u);
  EXPECT_EQ(main.scripts[0], R"(window.location.replace("tarn://app/?a=\");alert(1);(\"%E2%80%A8"))");
}

TEST_F(DeepLinks, QueryWithAPercentThatStartsNoEscape) {
  // A '%' without two hex digits after it is written as %25, and the rest of the query is kept.
  shell::on_deep_link(app, R"(["tarnwick://auth?msg=100%&code=x"])");
  ASSERT_EQ(main.scripts.size(), 1u);
  EXPECT_EQ(main.scripts[0], R"(window.location.replace("tarn://app/?msg=100%25&code=x"))");
}

TEST_F(DeepLinks, BadPayloadsAreIgnoredWhole) {
  // A payload that is not a JSON array of strings, or that holds a string with no scheme, is
  // dropped whole, even when it also contains a valid link.
  for (const char* p : {"", "not json", "{\"a\":1}", "\"tarnwick://auth\"", "[\"tarnwick://auth?x=1\", 5]",
                        "[\"tarnwick://auth?x=1\", \"no scheme\"]"}) {
    shell::on_deep_link(app, p);
    EXPECT_TRUE(main.calls.empty()) << p;
  }
}

TEST_F(DeepLinks, OtherSchemesAreSkipped) {
  // The other-scheme link is skipped while the valid one in the same array is still applied.
  shell::on_deep_link(app, R"(["https://example.com/?code=1", "tarnwick://auth?code=2"])");
  ASSERT_EQ(main.scripts.size(), 1u);
  EXPECT_EQ(main.scripts[0], R"(window.location.replace("tarn://app/?code=2"))");
}

TEST(DeepLinksWithoutWindowMain, TouchNoOtherWindow) {
  test::FakeApp app;
  test::FakeWindow& other = app.add("other");
  shell::on_deep_link(app, R"(["tarnwick://auth?code=2", "tarnwick://auth?code=3"])");
  EXPECT_TRUE(other.calls.empty());
  EXPECT_TRUE(app.exits.empty());
}

TEST(CloseRuleWithoutWindowMain, StillCancelsTheFirstRequest) {
  // The handler is told of a window labelled main that the lookup no longer finds.
  shell::LAST_CLOSE_REQUEST_MS.store(0);
  test::FakeApp app;
  test::FakeWindow gone("main");
  fw::WindowEvent e(fw::WindowEventKind::close_requested);
  // The window was never added to the app, yet the first request on a window labelled main is
  // still cancelled; no script runs on it.
  shell::on_close_requested_at(app, gone, e, T0);
  EXPECT_TRUE(e.close_prevented());
  EXPECT_TRUE(gone.scripts.empty());
}
