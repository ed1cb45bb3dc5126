// The real program in a real window (under Xvfb): start, page, second start,
// geometry, close rule, policies and the page bridge.
#include "framework/handover.hpp"
#include "window_harness.hpp"

using namespace tw::test;

#define NEED_DISPLAY() \
  if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run)"

namespace {

const char* const INDEX = "tarn://app/index.html";
const char* const PROBE = "tarn://app/__test/first.html";

// The program started in its own user folders, its window showing the game page.
class WindowOnIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    NEED_DISPLAY();
    program.emplace(f);
    ASSERT_TRUE(program->connect());
    ASSERT_TRUE(program->wait_loaded(INDEX));
    // The game's own script comes after the page's load, and its start puts in
    // the close hook a test may replace.
    ASSERT_EQ(program->wait_for("typeof window.__tarnClose === 'function' ? 1 : null"), 1);
  }
  // Loads the probe page (its first script records the flag).
  bool open_probe() {
    program->request({{"op", "load"}, {"uri", PROBE}});
    return program->wait_loaded(PROBE);
  }
  // Starts the program again with these arguments; its exit code.
  std::optional<int> second_start(std::vector<std::string> args = {}) {
    return Program(f, std::move(args)).wait_exit(12s);
  }
  // Marks the page; a reload drops the mark.
  void mark_page() { program->eval("window.__mark = 1; 1"); }
  // The address the page was loaded from once the marked page is gone.
  json address_after_reload() {
    return program->wait_for(
        "window.__mark === undefined ? performance.getEntriesByType('navigation')[0].name : null");
  }
  // Another window takes the focus (no window manager under Xvfb).
  bool lose_focus() {
    program->request({{"op", "steal-focus"}});
    return program->await_active(false);
  }
  // A display shared with other window tests hands focus over late: the program says when.
  bool wait_active() { return program->await_active(true); }
  UserFolders f;
  std::optional<Program> program;
};

}  // namespace

TEST_F(WindowOnIndex, OpensIndexFromTheEmbeddedTable) {
  Program& p = *program;
  json i = p.info();
  EXPECT_EQ(i["title"], "Tarn Wick");
  EXPECT_EQ(i["icon"], 32);  // the program's own icon at the standard size
  EXPECT_EQ(p.eval("window.__TARN_APP"), "windows");
  json served = p.await("fetch('/index.html').then(r => r.text())");
  ASSERT_TRUE(served.contains("v")) << served;
  EXPECT_EQ(served["v"], read_file(TW_PUBLIC_DIR "/index.html"));
}

TEST(Window, FirstSizeIsCentredOnThePrimaryDisplay) {
  NEED_DISPLAY();
  UserFolders f;
  Program p(f);
  ASSERT_TRUE(p.connect());
  json i = p.info();
  EXPECT_EQ(i["width"], 1280);
  EXPECT_EQ(i["height"], 800);
  // Xvfb's screen is 1920x1080 in `make test-cpp`.
  int screen_w = p.eval("screen.width").get<int>(), screen_h = p.eval("screen.height").get<int>();
  EXPECT_EQ(i["x"], (screen_w - 1280) / 2);
  EXPECT_EQ(i["y"], (screen_h - 800) / 2);
  // The minimum inner size holds.
  p.request({{"op", "resize"}, {"width", 300}, {"height", 200}});
  json small = p.wait_for("innerWidth < 1280 ? [innerWidth, innerHeight] : null", 5s);
  ASSERT_TRUE(small.is_array());
  EXPECT_EQ(small[0], 960);
  EXPECT_EQ(small[1], 600);
}

TEST_F(WindowOnIndex, FlagIsSetBeforeThePagesFirstScriptAlsoAfterAReload) {
  Program& p = *program;
  ASSERT_TRUE(open_probe());
  EXPECT_EQ(p.eval("window.__seen"), "windows");
  EXPECT_EQ(p.eval("sessionStorage.getItem('loads')"), "1");
  p.request({{"op", "reload"}});
  EXPECT_EQ(p.wait_for("sessionStorage.getItem('loads') === '2' ? window.__seen : null"), "windows");
}

TEST_F(WindowOnIndex, PageMayStartSoundWithoutAUserGesture) {
  Program& p = *program;
  p.request({{"op", "load"}, {"uri", "tarn://app/__test/sound.html"}});
  // An audio context made at load, with no gesture, runs (it stays suspended where a gesture is required).
  EXPECT_EQ(p.wait_for("window.__audio"), "running");
}

TEST_F(WindowOnIndex, StartupScriptWorksInTheRealPage) {
  Program& p = *program;
  ASSERT_TRUE(open_probe());
  json r = p.eval(R"((() => {
    const key = (k, o) => { const e = new KeyboardEvent('keydown', Object.assign({ key: k, cancelable: true, bubbles: true }, o)); document.body.dispatchEvent(e); return e.defaultPrevented; };
    const menu = (el) => { const e = new MouseEvent('contextmenu', { cancelable: true, bubbles: true }); el.dispatchEvent(e); return e.defaultPrevented; };
    return [key('F5'), key('r', { ctrlKey: true }), key('c', { ctrlKey: true }), menu(document.body), menu(document.getElementById('field')),
            getComputedStyle(document.body).webkitUserSelect];
  })())");
  EXPECT_EQ(r, json::parse(R"([true, true, false, true, false, "none"])"));
}

TEST_F(WindowOnIndex, SecondStartLeavesOneProcessAndFocusesTheFirst) {
  mark_page();
  ASSERT_TRUE(lose_focus());
  EXPECT_EQ(second_start(), 0);
  EXPECT_TRUE(wait_active());
  EXPECT_FALSE(program->exited());
  EXPECT_EQ(program->eval("window.__mark"), 1);  // not reloaded
}

TEST_F(WindowOnIndex, SecondStartWithALinkReloadsTheRunningPageWithItsQuery) {
  mark_page();
  const std::size_t mark = program->note_mark();
  EXPECT_EQ(second_start({"https://example.com/?code=1"}), 0);
  EXPECT_EQ(second_start({"tarnwick://auth?code=2", "more"}), 0);
  EXPECT_EQ(second_start({"tarnwick://auth/ignored?code=x#frag"}), 0);
  // The page may tidy its address once it has read the code; the load itself is what counts.
  EXPECT_EQ(address_after_reload(), "tarn://app/?code=x");
  // Hand-overs are taken in order, so by the last one's load the first two had
  // their chance: neither was a deep link, and the page went nowhere for them.
  json went = program->notes("navigation", 1, mark);
  EXPECT_EQ(Program::field(went, "uri"), std::vector<json>{"tarn://app/?code=x"}) << went;
}

TEST_F(WindowOnIndex, LinksWithAPercentThatStartsNoEscapeStillWork) {
  // The web view keeps such a "%" as it is; the policy must still read the address.
  program->eval("location.href = '/__test/first.html?off=50%'; 1");
  EXPECT_TRUE(program->wait_loaded("tarn://app/__test/first.html?off=50%"))
      << "where the window is: " << program->info().dump() << "\nthe program wrote:\n" << program->log();

  mark_page();
  EXPECT_EQ(second_start({"tarnwick://auth?msg=100%&code=y"}), 0);
  EXPECT_EQ(address_after_reload(), "tarn://app/?msg=100%25&code=y");
}

TEST_F(WindowOnIndex, SecondStartWithALinkThatIsNotUtf8StillReloadsAndFocuses) {
  mark_page();
  ASSERT_TRUE(lose_focus());
  EXPECT_EQ(second_start({"tarnwick://auth?code=\xff"}), 0);
  EXPECT_EQ(address_after_reload(), "tarn://app/?code=%EF%BF%BD");
  EXPECT_TRUE(wait_active());
}

TEST(Window, GeometryIsSavedAtTheEndAndRestoredAtTheNextStart) {
  NEED_DISPLAY();
  UserFolders f;
  {
    Program p(f);
    ASSERT_TRUE(p.connect());
    ASSERT_TRUE(p.wait_loaded(INDEX));
    p.request({{"op", "move"}, {"x", 40}, {"y", 30}});
    p.request({{"op", "resize"}, {"width", 1000}, {"height", 700}});
    ASSERT_TRUE(p.wait_for("innerWidth === 1000 ? 1 : null", 20s) == 1);  // a busy display resizes late
    p.eval("location.href = 'tarnwick://quit'; 1");
    ASSERT_EQ(p.wait_exit(), 0);
  }
  json saved = json::parse(read_file(f.state_file()), nullptr, false);
  ASSERT_TRUE(saved.is_object()) << read_file(f.state_file());
  EXPECT_EQ(saved["main"]["width"], 1000);
  EXPECT_EQ(saved["main"]["height"], 700);
  EXPECT_EQ(saved["main"]["x"], 40);
  EXPECT_EQ(saved["main"]["y"], 30);
  EXPECT_EQ(saved["main"]["maximized"], false);

  Program again(f);
  ASSERT_TRUE(again.connect());
  json i = again.info();
  EXPECT_EQ(i["width"], 1000);
  EXPECT_EQ(i["height"], 700);
  EXPECT_EQ(i["x"], 40);
  EXPECT_EQ(i["y"], 30);
}

TEST(Window, SavedPositionOffEveryDisplayIsNotApplied) {
  NEED_DISPLAY();
  UserFolders f;
  std::filesystem::create_directories(f.state_file().parent_path());
  std::ofstream(f.state_file()) << R"({"main": {"width": 1100, "height": 650, "x": 9000, "y": 9000, "prev_x": 0,
    "prev_y": 0, "maximized": false, "visible": true, "decorated": true, "fullscreen": false}})";
  Program p(f);
  ASSERT_TRUE(p.connect());
  json i = p.info();
  EXPECT_EQ(i["width"], 1100);
  EXPECT_LT(i["x"].get<int>(), 1920);
  EXPECT_LT(i["y"].get<int>(), 1080);
}

TEST(Window, AnEditedSizeBeyondTheDisplaysIsBoundedToThem) {
  NEED_DISPLAY();
  UserFolders f;
  std::filesystem::create_directories(f.state_file().parent_path());
  std::ofstream(f.state_file()) << R"({"main": {"width": 100000, "height": 90000, "x": 0, "y": 0, "prev_x": 0,
    "prev_y": 0, "maximized": false, "visible": true, "decorated": true, "fullscreen": false}})";
  Program p(f);
  ASSERT_TRUE(p.connect());
  ASSERT_TRUE(p.wait_loaded(INDEX));
  // the game page is up and answering, in a window no larger than the display
  ASSERT_EQ(p.wait_for("typeof window.__tarnClose === 'function' ? 1 : null"), 1);
  json i = p.info();
  json screen = p.eval("[screen.width, screen.height, innerWidth, innerHeight]");
  ASSERT_TRUE(screen.is_array()) << screen;
  EXPECT_LE(i["width"].get<int>(), screen[0].get<int>()) << i;
  EXPECT_LE(i["height"].get<int>(), screen[1].get<int>()) << i;
  EXPECT_GE(i["width"].get<int>(), 960) << i;
  EXPECT_GE(i["height"].get<int>(), 600) << i;
  EXPECT_EQ(screen[2], i["width"]) << "the page is laid out in the window: " << screen;
}

TEST_F(WindowOnIndex, QuitAddressEndsTheProgramWithCodeZero) {
  Program& p = *program;
  const std::size_t mark = p.note_mark();
  p.eval("location.href = 'tarnwick://auth?code=1'; 1");  // refused, nothing happens
  json decided = p.notes("navigation", 1, mark);
  ASSERT_EQ(decided.size(), 1u) << decided;
  EXPECT_EQ(decided[0]["uri"], "tarnwick://auth?code=1");
  EXPECT_EQ(decided[0]["allowed"], false);
  // the loop still runs after that decision: it did not end the program
  EXPECT_TRUE(p.ping());
  EXPECT_FALSE(p.exited());
  p.eval("location.href = 'tarnwick://quit'; 1");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::exists(f.state_file()));
}

TEST_F(WindowOnIndex, CloseRequestAsksThePageThenARepeatCloses) {
  Program& p = *program;
  p.eval("window.__asked = 0; window.__tarnClose = () => { window.__asked++; }; 1");
  // The program's clock is held: however slow the display, the requests are
  // as far apart as the test moves the clock, never further.
  ASSERT_TRUE(p.advance_clock(0ms));
  p.request({{"op", "close"}});
  ASSERT_EQ(p.wait_for("window.__asked >= 1 ? window.__asked : null", 20s), 1);
  // 4 s after the one before, a request is a first one again: the page is asked.
  ASSERT_TRUE(p.advance_clock(4000ms));
  p.request({{"op", "close"}});
  ASSERT_EQ(p.wait_for("window.__asked >= 2 ? window.__asked : null", 20s), 2);
  EXPECT_FALSE(p.exited());
  // Just inside the 4 s, the repeat closes the window.
  ASSERT_TRUE(p.advance_clock(3999ms));
  p.request({{"op", "close"}});
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::exists(f.state_file()));
}

TEST_F(WindowOnIndex, PageWithoutCloseHookQuitsOnTheFirstRequest) {
  Program& p = *program;
  p.eval("delete window.__tarnClose; window.__tarnClose = undefined; 1");
  p.request({{"op", "close"}});
  EXPECT_EQ(p.wait_exit(), 0);
}

// A quit while a request of the page is still being answered on a worker: the
// program waits for the answer and ends with code 0, never in a server already gone.
TEST(Window, QuitWhileARequestIsStillAnsweredEndsCleanly) {
  NEED_DISPLAY();
  UserFolders f;
  const fs::path hold = f.root / "hold";
  fs::create_directories(hold);
  Program p(f, {}, {{"TARNWICK_TEST_HOLD", hold.string()}});
  ASSERT_TRUE(p.connect());
  ASSERT_TRUE(p.wait_loaded(INDEX));
  p.eval("delete window.__tarnClose; window.__tarnClose = undefined; fetch('/app.js?hold'); 1");
  auto there = [](const fs::path& x) { return fs::exists(x); };
  ASSERT_TRUE(wait_for_file(hold / "held", there, 10s));
  p.request({{"op", "close"}});
  std::ofstream(hold / "release") << "";
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_FALSE(p.signalled());
}

TEST(Window, LeavingTheGamePageWhileItsModulesComeOpensTheNextPage) {
  NEED_DISPLAY();
  UserFolders f;
  const fs::path hold = f.root / "hold";
  fs::create_directories(hold);
  // The game's own module is held on its way, so the page is left while it comes.
  Program p(f, {}, {{"TARNWICK_TEST_HOLD", hold.string()}, {"TARNWICK_TEST_HOLD_PATH", "/app.js"}});
  ASSERT_TRUE(p.connect());
  ASSERT_TRUE(wait_for_file(hold / "held", [](const fs::path& x) { return fs::exists(x); }, 40s));
  p.eval("location.href = '/__test/first.html?next'; 1");
  // The load it cut off is no failed load: the game page does not load itself
  // again (which would replace the next page) but gives way.
  json where = p.wait_for(
      "sessionStorage.getItem('tw.loadRetry') !== null ? 'loaded again'"
      " : location.pathname === '/__test/first.html' && document.readyState === 'complete' ? 'next page' : null",
      40s);
  std::ofstream(hold / "release") << "";
  ASSERT_EQ(where, "next page");
  EXPECT_TRUE(p.wait_loaded("tarn://app/__test/first.html?next"));
  EXPECT_EQ(p.eval("sessionStorage.getItem('tw.loadRetry')"), nullptr);
}

TEST_F(WindowOnIndex, LinkToAnotherSiteGoesToTheBrowserAndThePageStays) {
  Program& p = *program;
  ASSERT_TRUE(open_probe());
  std::size_t mark = p.note_mark();
  p.eval("document.getElementById('away').click(); 1");
  json decided = p.notes("navigation", 1, mark);
  EXPECT_EQ(Program::field(decided, "allowed"), std::vector<json>{false}) << decided;
  EXPECT_EQ(Program::field(p.notes("launch", 0, mark), "url"), std::vector<json>{"https://example.com/away"});
  wait_for_file(f.root / "opened.txt", has_text, 5s);
  EXPECT_EQ(f.opened(), std::vector<std::string>{"https://example.com/away"});
  EXPECT_EQ(p.info()["uri"], PROBE);
  EXPECT_EQ(p.eval("window.__seen"), "windows");

  // A same-host link with target _blank asks for a window of the local
  // origin: no window, and no browser either.
  mark = p.note_mark();
  p.eval("document.getElementById('blank').click(); 1");
  EXPECT_EQ(Program::field(p.notes("new-window", 1, mark), "uri"), std::vector<json>{"tarn://app/__test/first.html"});
  EXPECT_EQ(p.notes("launch", 0, mark), json::array());
  EXPECT_EQ(p.info()["uri"], PROBE);
}

TEST_F(WindowOnIndex, PageBridgeAnswersGrantedCallsAndRefusesTheRest) {
  Program& p = *program;
  EXPECT_EQ(p.await("window.__TARN_BRIDGE.app.getVersion()")["v"], "0.3.1");
  // Reading the window works; changing it does not (below).
  EXPECT_EQ(p.await("window.__TARN_BRIDGE.window.innerSize()")["v"], json::parse(R"({"width": 1280, "height": 800})"));
  struct Refused {
    const char* call;
    const char* command;
  } refused[] = {
      {"window.__TARN_BRIDGE.opener.openUrl('https://example.com/')", "opener.open_url"},
      {"window.__TARN_BRIDGE.deepLink.getCurrent()", "deep_link.get_current"},
      {"window.__TARN_BRIDGE.windowState.save(63)", "window_state.save"},
      {"window.__TARN_BRIDGE.window.close()", "window.close"},
      {"window.__TARN_BRIDGE.window.setSize(300, 200)", "window.set_size"},
      {"window.__TARN_BRIDGE.invoke('app.exit')", "app.exit"},
      {"window.__TARN_BRIDGE.invoke('no.such.command')", "no.such.command"},
  };
  for (const auto& r : refused)
    EXPECT_EQ(p.await(r.call)["e"], std::string("Command ") + r.command + " not allowed by ACL") << r.call;
  EXPECT_TRUE(f.opened().empty());
  EXPECT_FALSE(p.exited());

  // A page of any other origin, also in window main, gets every call refused.
  p.request({{"op", "load"}, {"uri", "about:blank"}});
  ASSERT_TRUE(p.wait_loaded("about:blank"));
  EXPECT_EQ(p.await("window.__TARN_BRIDGE.app.getVersion()")["e"], "Command app.version not allowed by ACL");
}

// Each bridge script adds its interface to the core's global as it runs, so
// the global's own key order is the order the scripts ran in the page.
TEST_F(WindowOnIndex, BridgeScriptsRunInTheirStatedOrder) {
  Program& p = *program;
  json keys = p.eval("Object.keys(window.__TARN_BRIDGE).filter((k) => !k.startsWith('__'))");
  EXPECT_EQ(keys, json::parse(R"(["invoke", "channel", "closeChannel", "app", "window",
                                  "deepLink", "opener", "updater", "windowState"])"));
  // The same after a reload.
  mark_page();
  p.request({{"op", "reload"}});
  ASSERT_FALSE(address_after_reload().is_null());
  ASSERT_TRUE(p.wait_loaded(INDEX));
  EXPECT_EQ(p.eval("Object.keys(window.__TARN_BRIDGE).filter((k) => !k.startsWith('__')).slice(-4)"),
            json::parse(R"(["deepLink", "opener", "updater", "windowState"])"));
}

TEST_F(WindowOnIndex, NewWindowRequestsOpenWebAddressesInTheBrowserAndNoWindow) {
  Program& p = *program;
  const std::size_t mark = p.note_mark();
  EXPECT_EQ(p.eval("String(window.open('https://example.com/new'))"), "null");
  EXPECT_EQ(p.eval("String(window.open('mailto:a@example.com'))"), "null");
  EXPECT_EQ(p.eval("String(window.open('/index.html'))"), "null");
  EXPECT_EQ(p.notes("new-window", 3, mark).size(), 3u);
  EXPECT_EQ(Program::field(p.notes("launch", 0, mark), "url"), std::vector<json>{"https://example.com/new"});
  wait_for_file(f.root / "opened.txt", has_text, 5s);
  EXPECT_EQ(f.opened(), std::vector<std::string>{"https://example.com/new"});
  EXPECT_EQ(p.info()["uri"], INDEX);
}

TEST_F(WindowOnIndex, APageAskingForWindowsInALoopStartsTheBrowserAFewTimesOnly) {
  Program& p = *program;
  // The program's clock is held: however slow the machine, the flood is one moment.
  ASSERT_TRUE(p.advance_clock(0ms));
  std::size_t mark = p.note_mark();
  p.eval("for (let i = 0; i < 30; i++) window.open('https://example.com/flood/' + i); 1");
  ASSERT_EQ(p.notes("new-window", 30, mark).size(), 30u);
  const std::vector<json> first_four = {"https://example.com/flood/0", "https://example.com/flood/1",
                                        "https://example.com/flood/2", "https://example.com/flood/3"};
  EXPECT_EQ(Program::field(p.notes("launch", 0, mark), "url"), first_four);
  // the launches that went ahead are real ones
  EXPECT_TRUE(wait_for_file(f.root / "opened.txt", [&](const fs::path&) { return f.opened().size() >= 4; }, 10s));
  // Still within ten seconds of the flood: nothing. Ten seconds on: the browser opens again.
  ASSERT_TRUE(p.advance_clock(9999ms));
  mark = p.note_mark();
  p.eval("window.open('https://example.com/soon'); 1");
  ASSERT_EQ(p.notes("new-window", 1, mark).size(), 1u);
  EXPECT_EQ(p.notes("launch", 0, mark), json::array());
  ASSERT_TRUE(p.advance_clock(1ms));
  p.eval("window.open('https://example.com/later'); 1");
  ASSERT_EQ(p.notes("new-window", 2, mark).size(), 2u);
  EXPECT_EQ(Program::field(p.notes("launch", 0, mark), "url"), std::vector<json>{"https://example.com/later"});
}

// Every file under `dir`, however deep.
std::vector<std::string> files_under(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir).string());
  return out;
}

TEST_F(WindowOnIndex, NoPageCanWriteAFileByDownloading) {
  Program& p = *program;
  p.request({{"op", "load"}, {"uri", "tarn://app/__test/downloads.html"}});
  ASSERT_TRUE(p.wait_loaded("tarn://app/__test/downloads.html"));
  const auto home_before = files_under(f.root / "home");
  ASSERT_EQ(p.eval("window.__ways.length"), 3);
  for (int i = 0; i < 3; ++i) {
    const std::size_t mark = p.note_mark();
    ASSERT_EQ(p.eval("window.__download(" + std::to_string(i) + ")"), i);
    // WebKit tells the download's end, whatever became of it.
    json ends = p.notes("download", 1, mark);
    ASSERT_EQ(ends.size(), 1u) << "way " << i << ": " << ends;
    EXPECT_EQ(ends[0]["failed"], true) << ends;
    EXPECT_EQ(ends[0]["destination"], "") << ends;
  }
  EXPECT_EQ(files_under(f.root / "home"), home_before);
  for (const auto& file : files_under(f.root)) EXPECT_EQ(file.find("evil"), std::string::npos) << file;
  EXPECT_FALSE(p.exited());
}

TEST(Window, WithoutADisplayItSaysSo) {
  UserFolders f;
  Program p(f, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(p.wait_exit(10s), std::nullopt);
  EXPECT_TRUE(p.signalled());
  EXPECT_NE(read_file(f.root / "stderr.txt").find("error while running Tarn Wick: "), std::string::npos);
}

TEST_F(WindowOnIndex, RegistersTheSchemeForThisUserNamingTheRunningProgram) {
  fs::path entry = f.root / "data" / "applications" / "com.tarnwick.game.url-handler.desktop";
  std::string text = read_file(entry);
  EXPECT_NE(text.find("MimeType=x-scheme-handler/tarnwick;"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("Exec=\"") + fs::canonical(TW_PROGRAM).string() + "\" %u"), std::string::npos) << text;
  std::string mimeapps = read_file(f.root / "cfg" / "mimeapps.list");
  EXPECT_NE(mimeapps.find("x-scheme-handler/tarnwick=com.tarnwick.game.url-handler.desktop"), std::string::npos)
      << mimeapps;
}

TEST(Window, StartsNormallyWhenTheSchemeCannotBeRegistered) {
  NEED_DISPLAY();
  UserFolders f;
  std::ofstream(f.root / "data" / "applications") << "a file where the folder should be";
  Program p(f);
  ASSERT_TRUE(p.connect());
  EXPECT_TRUE(p.wait_loaded(INDEX));
}

TEST(Window, ALinkGivenToTheFirstStartIsNotActedOn) {
  NEED_DISPLAY();
  UserFolders f;
  Program p(f, {"tarnwick://auth?code=first"});
  ASSERT_TRUE(p.connect());
  ASSERT_TRUE(p.wait_loaded(INDEX));
  // The set-up step and the page's own start are over once its close hook is in.
  ASSERT_EQ(p.wait_for("typeof window.__tarnClose === 'function' ? 1 : null"), 1);
  EXPECT_EQ(p.eval("performance.getEntriesByType('navigation')[0].name"), INDEX);
  // every navigation since the start: the game page alone
  EXPECT_EQ(Program::field(p.notes("navigation", 1, 0), "uri"), std::vector<json>{INDEX});
}

TEST(Window, SecondStartGivesUpWhenTheRunningInstanceHasNoEndpointYet) {
  UserFolders f;
  // Holding the guard's lock without an endpoint is what a first start looks like while it starts.
  int lock = open((f.root / "rt" / "com.tarnwick.game.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  Program p(f);
  EXPECT_EQ(p.wait_exit(10s), 0);
  EXPECT_FALSE(p.try_connect(200ms));  // it never got as far as a window
  close(lock);
}

TEST(Window, SecondStartHandsOverItsArgumentsAndFolderToTheRunningInstance) {
  UserFolders f;
  // A running instance: the guard's lock held and its endpoint listening.
  int lock = open((f.root / "rt" / "com.tarnwick.game.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  int endpoint = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, (f.root / "rt" / "com.tarnwick.game.sock").c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(bind(endpoint, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(endpoint, 1), 0);

  Program p(f, {"tarnwick://auth?code=z"});
  pollfd ready{endpoint, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1);
  int conn = accept(endpoint, nullptr, nullptr);
  ASSERT_GE(conn, 0);
  timeval tv{10, 0};
  setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  tw::fw::HandoverReader reader;
  auto state = tw::fw::HandoverReader::State::more;
  std::uint8_t buf[4096];
  for (ssize_t n; state == tw::fw::HandoverReader::State::more && (n = read(conn, buf, sizeof buf)) > 0;)
    state = reader.feed(buf, std::size_t(n));
  ASSERT_EQ(state, tw::fw::HandoverReader::State::done);
  const auto& got = reader.message();
  ASSERT_EQ(got.args.size(), 2u);
  EXPECT_EQ(fs::path(got.args[0]).filename(), fs::path(TW_PROGRAM).filename());
  EXPECT_EQ(got.args[1], "tarnwick://auth?code=z");
  EXPECT_EQ(got.cwd, fs::current_path().string());
  EXPECT_FALSE(p.exited());  // it waits for the receipt
  char receipt = 1;
  ASSERT_EQ(write(conn, &receipt, 1), 1);
  EXPECT_EQ(p.wait_exit(10s), 0);
  EXPECT_FALSE(p.try_connect(200ms));  // no window of its own
  close(conn);
  close(endpoint);
  close(lock);
}

// ---- the single-instance guard's checks of who it hands over to ----

namespace {

constexpr uid_t NOBODY = 65534;

// A socket bound at `path` whose listener is another user: the peer identity
// a connecting start sees is the one of whoever called listen().
int foreign_listener(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  pid_t child = fork();
  if (child == 0) _exit(setresgid(NOBODY, NOBODY, NOBODY) == 0 && setresuid(NOBODY, NOBODY, NOBODY) == 0 &&
                                listen(fd, 4) == 0
                            ? 0
                            : 1);
  int st = 0;
  if (child < 0 || waitpid(child, &st, 0) != child || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
  return fd;
}

// What reaches `listener` within `limit`: the bytes of the first connection, or nothing.
std::optional<std::string> received(int listener, std::chrono::milliseconds limit) {
  pollfd ready{listener, POLLIN, 0};
  if (poll(&ready, 1, int(limit.count())) != 1) return std::nullopt;
  int conn = accept(listener, nullptr, nullptr);
  if (conn < 0) return std::nullopt;
  timeval tv{5, 0};
  setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(conn, buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
  close(conn);
  return got;
}

int hold_lock(const fs::path& path) {
  int lock = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0) {
    close(lock);
    return -1;
  }
  return lock;
}

}  // namespace

TEST(SingleInstance, ASecondStartRefusesToHandOverToAnotherUsersListener) {
  NEED_DISPLAY();
  if (geteuid() != 0) GTEST_SKIP() << "making another user's listener needs root";
  UserFolders f;
  int lock = hold_lock(f.root / "rt" / "com.tarnwick.game.lock");
  ASSERT_GE(lock, 0);
  int endpoint = foreign_listener(f.root / "rt" / "com.tarnwick.game.sock");
  ASSERT_GE(endpoint, 0);

  Program p(f, {"tarnwick://auth?code=secret"});
  EXPECT_EQ(p.wait_exit(10s), std::nullopt);
  EXPECT_TRUE(p.signalled());
  std::string err = read_file(f.root / "stderr.txt");
  EXPECT_NE(err.find("error while running Tarn Wick: the instance socket "), std::string::npos) << err;
  EXPECT_NE(err.find("is held by another user"), std::string::npos) << err;
  // it connected, saw who listens and sent nothing
  EXPECT_EQ(received(endpoint, 2s), std::optional<std::string>(""));
  EXPECT_FALSE(p.try_connect(200ms));
  close(endpoint);
  close(lock);
}

TEST(SingleInstance, ALockFileThatIsALinkOrNotOursIsRefused) {
  NEED_DISPLAY();
  struct Case {
    const char* name;
    bool link;
    bool foreign;
  };
  for (const Case c : {Case{"a link", true, false}, Case{"another user's file", false, true}}) {
    if (c.foreign && geteuid() != 0) continue;  // only root can give a file away
    UserFolders f;
    fs::path lock = f.root / "rt" / "com.tarnwick.game.lock";
    fs::path target = f.root / "home" / "precious";
    if (c.link) fs::create_symlink(target, lock);
    if (c.foreign) {
      std::ofstream(lock) << "";
      ASSERT_EQ(chown(lock.c_str(), NOBODY, NOBODY), 0);
    }
    Program p(f);
    EXPECT_EQ(p.wait_exit(10s), std::nullopt) << c.name;
    EXPECT_TRUE(p.signalled()) << c.name;
    std::string err = read_file(f.root / "stderr.txt");
    EXPECT_NE(err.find("error while running Tarn Wick: "), std::string::npos) << c.name << ": " << err;
    EXPECT_FALSE(fs::exists(target)) << c.name << ": the link was followed";
  }
}

TEST(SingleInstance, ARuntimeFolderOthersCanWriteToIsNotUsed) {
  NEED_DISPLAY();
  if (geteuid() != 0) GTEST_SKIP() << "making another user's listener needs root";
  UserFolders f;
  // another user planted a lock and a listener in a world-writable runtime folder
  fs::permissions(f.root / "rt", fs::perms::all, fs::perm_options::replace);
  int lock = hold_lock(f.root / "rt" / "com.tarnwick.game.lock");
  ASSERT_GE(lock, 0);
  int endpoint = foreign_listener(f.root / "rt" / "com.tarnwick.game.sock");
  ASSERT_GE(endpoint, 0);

  // the start keeps to a private folder of its own and opens its window
  Program p(f, {"tarnwick://auth?code=secret"});
  ASSERT_TRUE(p.connect());  // window main of its own
  EXPECT_EQ(received(endpoint, 500ms), std::nullopt);
  EXPECT_FALSE(p.exited());
  close(endpoint);
  close(lock);
}

// ---- the single-instance socket under a flood of the same user's connections ----

namespace {

int connect_instance(const UserFolders& f) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, (f.root / "rt" / "com.tarnwick.game.sock").c_str(), sizeof a.sun_path - 1);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The other end has closed: a read answers the end of the stream (or an error).
bool closed_by_peer(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, int(limit.count())) != 1) return false;
  char c;
  return recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

std::size_t open_descriptors(pid_t pid) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

}  // namespace

TEST_F(WindowOnIndex, AFloodOfIdleConnectionsHoldsLittleAndARealSecondStartStillGetsIn) {
  Program& p = *program;
  const std::size_t before = open_descriptors(p.pid());
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    int fd = connect_instance(f);
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  mark_page();
  EXPECT_EQ(second_start({"tarnwick://auth?code=flood"}), 0);
  EXPECT_EQ(address_after_reload(), "tarn://app/?code=flood");
  // The connections are taken in the order they came, so all 200 have been by
  // now: the program holds a few of them, not all.
  std::size_t still_open = 0;
  for (int fd : idle) still_open += !closed_by_peer(fd, 0ms);
  EXPECT_LE(still_open, 8u);
  EXPECT_LT(open_descriptors(p.pid()), before + 20) << "before the flood: " << before;
  for (int fd : idle) close(fd);
}

TEST_F(WindowOnIndex, AHandOverTooLargeOrTooSlowIsCutOff) {
  // A hand-over of 3 MiB in arguments of 32 KiB: no second start's is anywhere
  // near that, and the program stops taking it in long before the end.
  tw::fw::Handover flood{std::vector<std::string>(96, std::string(32 * 1024, 'z')), "/"};
  const auto bytes = tw::fw::encode_handover(flood);
  for (int round = 0; round < 3; ++round) {
    int fd = connect_instance(f);
    ASSERT_GE(fd, 0);
    std::size_t sent = 0;
    bool cut = false;
    // all of it but the last byte, so that it is never whole
    while (!cut && sent + 1 < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + sent, std::min<std::size_t>(64 * 1024, bytes.size() - 1 - sent), MSG_NOSIGNAL);
      if (n <= 0) cut = true;
      else sent += std::size_t(n);
    }
    EXPECT_TRUE(cut || closed_by_peer(fd, patient(10s))) << "round " << round << ": " << sent << " bytes taken";
    EXPECT_LT(sent, std::size_t(2) << 20) << "round " << round;
    close(fd);
  }

  // A hand-over trickled a byte at a time never ends on its own: the program
  // ends it, although each byte comes well within a second of the one before.
  int slow = connect_instance(f);
  ASSERT_GE(slow, 0);
  const std::vector<std::uint8_t> start = {'T', 'W', 'H', '1', 1, 0, 0, 0, 0, 0, 1, 0};
  ASSERT_EQ(send(slow, start.data(), start.size(), MSG_NOSIGNAL), ssize_t(start.size()));
  bool ended = false;
  for (auto end = std::chrono::steady_clock::now() + patient(30s); !ended && std::chrono::steady_clock::now() < end;) {
    ended = closed_by_peer(slow, 200ms) || send(slow, "z", 1, MSG_NOSIGNAL) != 1;
  }
  EXPECT_TRUE(ended);
  close(slow);
  EXPECT_TRUE(program->ping());
}
