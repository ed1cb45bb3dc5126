// The development build's real game page against the local stand-in, in a
// real window: the close rule with the page's own close hook, in a match and
// outside one, and the self-update from the stand-in's signed builds, as the
// page shows it.
#include "standin.hpp"

using namespace tw::test;

#define NEED_DISPLAY() \
  if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run)"

namespace {

// The title screen is up, no update attempt covers it, and the page is styled whole.
const char* const TITLE_READY =
    "document.querySelector('[data-act=\"panel\"][data-p=\"play\"]') && !document.querySelector('.upd-wrap')"
    // the whole style sheet in: what a tap opens is shown
    " && document.documentElement.classList.contains('styled') ? true : null";

class GamePage : public ::testing::Test {
 protected:
  void SetUp() override {
    NEED_DISPLAY();
    standin.emplace(f.root / "standin.log", std::vector<std::string>{"--bot-ms", "60"});
    ASSERT_TRUE(standin->ready());
    json state = standin->ctl("update");
    ASSERT_TRUE(state.is_object() && state["publicKey"].is_string()) << state;
    pubkey = state["publicKey"].get<std::string>();
  }
  // The program (or the copy at `exe`) on the game page, checking the
  // stand-in's updates with the stand-in's key.
  ::testing::AssertionResult start(const std::string& exe = TW_PROGRAM) {
    program.emplace(f, std::vector<std::string>{}, std::map<std::string, std::string>{{"TARNWICK_TEST_UPDATE_PUBKEY", pubkey}},
                    exe);
    if (!program->connect()) return ::testing::AssertionFailure() << "no control socket";
    if (!program->wait_loaded(GAME_PAGE)) return ::testing::AssertionFailure() << "no game page:\n" << standin->log();
    return ::testing::AssertionSuccess();
  }
  // A copy of the program that an update may replace.
  fs::path copy_program() {
    fs::create_directories(f.root / "app");
    fs::path exe = f.root / "app" / "tarnwick";
    fs::copy_file(TW_PROGRAM, exe, fs::copy_options::overwrite_existing);
    return exe;
  }
  // The script an update installs: it records that the program restarted.
  std::string restart_script() const {
    return "#!/bin/sh\necho restarted \"$@\" > '" + (f.root / "restarted.txt").string() + "'\n";
  }
  // From the title screen into a running game against one bot.
  ::testing::AssertionResult start_bots_match() {
    if (!click(*program, "[data-act=\"panel\"][data-p=\"play\"]")) return ::testing::AssertionFailure() << "no Play";
    if (!wait_for_element(*program, "[data-act=\"bots\"]")) return ::testing::AssertionFailure() << "no bots game";
    // On a busy display the menu may still be sliding in when the first click
    // lands beside the button: click again while no lobby shows.
    bool lobby = false;
    for (int n = 0; n < 3 && !lobby; ++n) {
      click(*program, "[data-act=\"bots\"]");
      lobby = wait_for_element(*program, "[data-act=\"start\"]", 15s, true);
    }
    if (!lobby) return ::testing::AssertionFailure() << "no lobby:\n" << standin->log();
    click(*program, "[data-act=\"start\"]");
    if (!wait_for_element(*program, ".table .hand")) return ::testing::AssertionFailure() << "no table";
    return ::testing::AssertionSuccess();
  }
  json leave_sheet() {
    return program->wait_for(
        "(() => { const s = document.querySelector('.quit-sheet'); return s ? { title: s.querySelector('h2').textContent,"
        " line: (s.querySelector('p.muted') || {}).textContent || null, role: s.getAttribute('role'),"
        " buttons: [...s.querySelectorAll('[data-quit]')].map((b) => b.dataset.quit + ':' + b.textContent),"
        " focused: document.activeElement && document.activeElement.dataset.quit || null } : null; })()",
        10s);
  }
  // The update screen: heading, line, status and buttons.
  json update_screen() {
    return program->eval(
        "(() => { const s = document.querySelector('.upd-sheet'); if (!s) return null;"
        " const bar = s.querySelector('.upd-bar'); return { head: s.querySelector('#upd-h').textContent,"
        " line: (s.querySelector(':scope > p.muted') || {}).textContent || null,"
        " status: (s.querySelector('#upd-msg') || {}).textContent || null,"
        " value: bar ? bar.getAttribute('aria-valuenow') : null,"
        " acts: [...s.querySelectorAll('.upd-acts .btn')].map((b) => b.textContent) }; })()");
  }
  bool p_styled() { return program->eval("document.documentElement.classList.contains('styled')") == true; }

  json wait_update_head(const std::string& head, std::chrono::milliseconds limit = 30s) {
    auto end = std::chrono::steady_clock::now() + patient(limit);
    json s;
    while (std::chrono::steady_clock::now() < end && !program->exited()) {
      s = update_screen();
      // shown once the whole style sheet is in
      if (s.is_object() && s["head"] == head && p_styled()) return s;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "no update screen headed \"" << head << "\"; last seen: " << s << "\n" << standin->log();
    return nullptr;
  }

  UserFolders f;
  std::optional<StandIn> standin;
  std::optional<Program> program;
  std::string pubkey;
};

}  // namespace

TEST_F(GamePage, OutsideAMatchOneCloseRequestQuits) {
  ASSERT_TRUE(start());
  Program& p = *program;
  ASSERT_EQ(p.wait_for(TITLE_READY, 30s), true) << standin->log();
  // The title screen's Quit asks first; Stay keeps the game.
  ASSERT_TRUE(click(p, "[data-act=\"quitAsk\"]"));
  json sheet = leave_sheet();
  ASSERT_TRUE(sheet.is_object());
  EXPECT_EQ(sheet["title"], "Quit the game?");
  EXPECT_TRUE(sheet["line"].is_null()) << sheet;
  EXPECT_EQ(sheet["buttons"], json::parse(R"(["stay:Stay", "go:Quit game"])"));
  EXPECT_EQ(sheet["focused"], "stay");
  ASSERT_TRUE(click(p, ".quit-sheet [data-quit=\"stay\"]"));
  EXPECT_EQ(p.wait_for("document.querySelector('.quit-sheet') ? null : true", 5s), true);
  EXPECT_FALSE(p.exited());
  // The window's close request quits at once.
  p.request({{"op", "close"}});
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_TRUE(fs::exists(f.state_file()));
}

TEST_F(GamePage, ACloseRequestInAMatchAsksAndASecondWithinFourSecondsCloses) {
  ASSERT_TRUE(start());
  Program& p = *program;
  ASSERT_EQ(p.wait_for(TITLE_READY, 30s), true) << standin->log();
  ASSERT_TRUE(start_bots_match());

  // The first request asks; "Stay" (a real click) keeps the game.
  p.request({{"op", "close"}});
  json sheet = leave_sheet();
  ASSERT_TRUE(sheet.is_object()) << "the close request showed no sheet";
  EXPECT_EQ(sheet["title"], "Leave the game?");
  EXPECT_EQ(sheet["line"], "Closing the app leaves your match.");
  EXPECT_EQ(sheet["role"], "alertdialog");
  EXPECT_EQ(sheet["buttons"], json::parse(R"(["stay:Stay", "go:Leave"])"));
  EXPECT_EQ(sheet["focused"], "stay");
  EXPECT_FALSE(p.exited());
  ASSERT_TRUE(click(p, ".quit-sheet [data-quit=\"stay\"]"));
  EXPECT_EQ(p.wait_for("document.querySelector('.quit-sheet') ? null : true", 5s), true);
  EXPECT_EQ(p.eval("document.querySelector('.table .hand') != null"), true);
  EXPECT_FALSE(p.exited());
  // The next request must ask afresh: 4 s on by the program's clock, which
  // stays held from here, so the pair below is as close as the test makes it.
  ASSERT_TRUE(p.advance_clock(4000ms));

  // Ask again, then a second request soon after closes.
  p.request({{"op", "close"}});
  ASSERT_TRUE(leave_sheet().is_object());
  EXPECT_FALSE(p.exited());
  ASSERT_TRUE(p.advance_clock(1000ms));
  p.request({{"op", "close"}});
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_TRUE(fs::exists(f.state_file()));
}

TEST_F(GamePage, TheGameUpdatesItselfFromTheStandIn) {
  fs::path exe = copy_program();
  std::string script = restart_script();
  // The download stops half way, so the screen can be read while it runs.
  json offer = standin->ctl("update", {{"version", "9.9.9"}, {"payload", script}, {"stall", true}});
  ASSERT_EQ(offer["version"], "9.9.9") << offer;
  ASSERT_TRUE(start(exe.string()));
  Program& p = *program;

  json screen = wait_update_head("Updating to v9.9.9");
  ASSERT_TRUE(screen.is_object());
  EXPECT_TRUE(screen["acts"].empty()) << screen;
  // Half the build has come: the bar tells how much.
  json half = p.wait_for(
      "(() => { const m = document.querySelector('#upd-msg'); return m && /^Downloading… \\d+%$/.test(m.textContent)"
      " ? m.textContent : null; })()",
      20s);
  ASSERT_TRUE(half.is_string()) << update_screen();
  int pct = std::stoi(half.get<std::string>().substr(std::string("Downloading… ").size()));
  EXPECT_GE(pct, 40);
  EXPECT_LE(pct, 60);
  EXPECT_EQ(p.eval("document.querySelector('.upd-bar').getAttribute('aria-valuenow')"), std::to_string(pct));
  EXPECT_EQ(read_file(exe), read_file(TW_PROGRAM));

  // The rest comes: the signed build replaces the program, which restarts.
  standin->ctl("update", {{"stall", false}});
  EXPECT_EQ(p.wait_exit(30s), 0);
  EXPECT_EQ(read_file(exe), script);
  wait_for_file(f.root / "restarted.txt", 5s);
  EXPECT_EQ(read_file(f.root / "restarted.txt"), "restarted\n");
}

TEST_F(GamePage, ATamperedBuildIsRefusedAndThePageSaysSo) {
  fs::path exe = copy_program();
  std::string original = read_file(exe);
  std::string script = restart_script();
  standin->ctl("update", {{"version", "9.9.9"}, {"payload", script}, {"tamper", true}});
  ASSERT_TRUE(start(exe.string()));
  Program& p = *program;

  json screen = wait_update_head("The update didn’t finish.");
  ASSERT_TRUE(screen.is_object());
  // The stand-in's version manifest names a download page: it is offered too.
  EXPECT_EQ(screen["acts"], json::parse(R"(["Try again", "Open download page", "Quit game"])")) << screen;
  EXPECT_EQ(p.eval("document.activeElement && document.activeElement.dataset.upd"), "retry");
  EXPECT_FALSE(p.exited());
  EXPECT_EQ(read_file(exe), original);
  EXPECT_FALSE(fs::exists(f.root / "restarted.txt"));
  // No play behind the screen: it covers the title.
  EXPECT_EQ(p.eval("document.querySelector('.upd-wrap') != null"), true);

  // Once the stand-in serves the signed bytes, Try again installs them.
  standin->ctl("update", {{"tamper", false}});
  ASSERT_TRUE(click(p, "[data-upd=\"retry\"]"));
  EXPECT_EQ(p.wait_exit(30s), 0);
  EXPECT_EQ(read_file(exe), script);
}

TEST_F(GamePage, QuitOnTheFailedUpdateScreenEndsTheProgram) {
  fs::path exe = copy_program();
  standin->ctl("update", {{"version", "9.9.9"}, {"payload", restart_script()}, {"tamper", true}});
  ASSERT_TRUE(start(exe.string()));
  Program& p = *program;
  ASSERT_TRUE(wait_update_head("The update didn’t finish.").is_object());
  ASSERT_TRUE(click(p, "[data-upd=\"quit\"]"));
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_FALSE(fs::exists(f.root / "restarted.txt"));
}
