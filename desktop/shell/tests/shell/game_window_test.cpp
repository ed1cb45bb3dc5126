// The whole road in the real window of the development build against the
// local stand-in: the title screen, a game against a bot played to the
// results with real clicks, a close request in the middle of it, and the
// update screen once the stand-in offers a newer build.
#include <deque>

#include "standin.hpp"

using namespace tw::test;

namespace {

// Generous: a game is about 40 turns with quick bots, on a busy machine.
const auto GAME_TIME = patient(100s);

// What the page offers now: the look the browser tests take, read from their
// own file, so the two cannot drift apart. It ends in its expression.
const std::string LOOK = [] {
  std::string text = read_file(TW_PAGE_LOOK);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}();

// The page answers a click with its next drawing, a frame or more later: a
// look taken before it still shows the control just clicked, and a second
// click at the same spot lands on whatever the new drawing put there (the
// card in the middle of the targeting view, the sheet's backdrop). Each look
// is kept in the page, and after a click the loop waits for a different one.
// The count of drawings is left out of the comparison: a timer's tick is no
// answer to a click.
const std::string LOOK_KEPT = "(() => { const v = " + LOOK +
                              "\n; const { drawn, ...shown } = v; window.__look = JSON.stringify(shown); return v; })()";
const std::string LOOK_CHANGED = "(() => { const { drawn, ...shown } = " + LOOK +
                                 "\n; return JSON.stringify(shown) !== window.__look ? true : null; })()";

// True once the action button `act` no longer takes a click: the move was
// taken and the page shows it (the button is disabled or gone).
std::string SETTLED(const std::string& act) {
  return "(() => { const b = document.querySelector('.actions [data-act=\"" + act +
         "\"]'); return !b || b.disabled ? true : null; })()";
}

// A real click near the top left corner of an overlay: beside its sheet.
bool click_beside(Program& p, const std::string& selector) {
  json r = p.eval("(() => { const el = document.querySelector(" + json(selector).dump() +
                  "); if (!el) return null; const b = el.getBoundingClientRect(); return { x: b.left + 4, y: b.top + 4 }; })()");
  return r.is_object() && p.request({{"op", "click"}, {"x", r["x"]}, {"y", r["y"]}}).value("ok", false);
}

// A real click on the n-th element the selector finds.
bool click_nth(Program& p, const std::string& selector, int n) {
  json r = p.eval("(() => { const el = document.querySelectorAll(" + json(selector).dump() + ")[" + std::to_string(n) +
                  "]; if (!el) return null; el.scrollIntoView({ block: 'nearest' }); const b = el.getBoundingClientRect();"
                  " return b.width && b.height ? { x: b.left + b.width / 2, y: b.top + b.height / 2 } : null; })()");
  return r.is_object() && p.request({{"op", "click"}, {"x", r["x"]}, {"y", r["y"]}}).value("ok", false);
}

}  // namespace

TEST(GameWindow, TitleABotsGameToTheResultsACloseRequestAndTheUpdateScreen) {
  if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
  UserFolders f;
  StandIn standin(f.root / "standin.log", {"--bot-ms", "60", "--answer-ms", "1500", "--snipe-ms", "800"});
  ASSERT_TRUE(standin.ready());
  ASSERT_FALSE(LOOK.empty()) << "cannot read " << TW_PAGE_LOOK;
  // a low starting HP, so the whole game fits the test's time on a busy machine
  standin.ctl("config", {{"startHp", 3}});
  std::string pubkey = standin.ctl("update")["publicKey"].get<std::string>();
  std::map<std::string, std::string> env = {{"TARNWICK_TEST_UPDATE_PUBKEY", pubkey}};
  // An update may replace the program: run a copy of it.
  fs::create_directories(f.root / "app");
  fs::path exe = f.root / "app" / "tarnwick";
  fs::copy_file(TW_PROGRAM, exe);

  std::optional<Program> first(std::in_place, f, std::vector<std::string>{}, env, exe.string());
  Program& p = *first;
  ASSERT_TRUE(p.connect());
  ASSERT_TRUE(p.wait_loaded(GAME_PAGE));

  // The title screen, drawn, with the desktop build's Quit, and no update in the way.
  ASSERT_EQ(p.wait_for("document.querySelector('[data-act=\"panel\"][data-p=\"play\"]') &&"
                       " !document.querySelector('.upd-wrap') &&"
                       " document.documentElement.classList.contains('styled') ? true : null", 30s),
            true)
      << standin.log();
  EXPECT_EQ(p.eval("document.querySelector('[data-act=\"quitAsk\"]') != null"), true);
  // The game's effects are not what this road is about: a player's stored
  // choice of none keeps the game to the pace of its moves.
  p.eval("window.__before = true, localStorage.setItem('tw.fxLevel', 'off'), location.reload(), true");
  ASSERT_EQ(p.wait_for("!window.__before && document.querySelector('[data-act=\"panel\"][data-p=\"play\"]') &&"
                       " !document.querySelector('.upd-wrap') &&"
                       " document.documentElement.classList.contains('styled') ? true : null", 40s),
            true)
      << standin.log();

  // A game against one bot, started by clicking.
  ASSERT_TRUE(click(p, "[data-act=\"panel\"][data-p=\"play\"]"));
  ASSERT_TRUE(wait_for_element(p, "[data-act=\"bots\"]"));
  ASSERT_TRUE(click(p, "[data-act=\"bots\"]"));
  ASSERT_TRUE(wait_for_element(p, "[data-act=\"start\"]", 20s, true)) << standin.log();
  EXPECT_EQ(p.eval("/^\\?room=[A-Z2-9]{8}$/.test(location.search)"), true);
  ASSERT_TRUE(click(p, "[data-act=\"start\"]"));
  ASSERT_TRUE(wait_for_element(p, ".table .hand", 20s));

  std::map<std::string, int> counts;
  bool asked = false;
  int missed = 0;
  int card_at = 0;  // the hand card to look at next, so one that cannot be played is not opened forever
  auto end = std::chrono::steady_clock::now() + GAME_TIME;
  // What the page showed lately, for the message of a failure.
  std::deque<json> seen;
  auto trace = [&] { return json(counts).dump() + "\nlately: " + json(seen).dump(); };
  bool acted = false;  // a click went in since the last look
  auto did = [&](bool clicked) {
    acted = acted || clicked;
    return clicked;
  };
  for (;;) {
    if (acted) {
      p.wait_for(LOOK_CHANGED, 3s);  // a click that changed nothing is tried again after it
      acted = false;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "no result in time: " << trace();
    ASSERT_FALSE(p.exited());
    json answer = p.request({{"op", "eval"}, {"js", LOOK_KEPT}});
    json v = answer.value("value", json());
    if (!v.is_object()) {
      // A busy page can miss the control socket's answer time, or be between documents.
      seen.push_back(answer);
      if (seen.size() > 12) seen.pop_front();
      ASSERT_LT(++missed, 50) << "the page stopped answering: " << trace();
      std::this_thread::sleep_for(200ms);
      continue;
    }
    missed = 0;
    seen.push_back(v);
    if (seen.size() > 12) seen.pop_front();
    if (v["results"] == true) break;
    if (!asked && v["match"] == true) {
      // Mid-match, the window's close request asks whether to leave; Stay keeps the game.
      p.request({{"op", "close"}});
      json title = p.wait_for("(() => { const h = document.querySelector('.quit-sheet h2'); return h ? h.textContent : null; })()", 10s);
      EXPECT_EQ(title, "Leave the game?");
      EXPECT_FALSE(p.exited());
      EXPECT_TRUE(click(p, ".quit-sheet [data-quit=\"stay\"]"));
      EXPECT_EQ(p.wait_for("document.querySelector('.quit-sheet') ? null : true", 5s), true);
      asked = true;
      // the next close request must ask afresh: 4 s on by the program's clock
      ASSERT_TRUE(p.advance_clock(4000ms));
      continue;
    }
    if (v["sending"] == true) {
      std::this_thread::sleep_for(40ms);
      continue;
    }
    if (v["prompt"] == true) {
      // use the answer when there is one, else pass
      if (v["respond"] == true && did(click(p, ".sheet.prompt [data-act=\"respond\"][data-use=\"1\"]") ||
                                      click(p, ".sheet.prompt [data-act=\"respond\"][data-use=\"0\"]")))
        counts["respond"]++;
      else std::this_thread::sleep_for(60ms);
      continue;
    }
    if (v["shed"] == true) {
      if (did(click(p, ".shed [data-act=\"shed\"]"))) counts["shed"]++;
      continue;
    }
    if (v["pick"] == true) {
      if (did(click(p, ".sheet.wide [data-act=\"pick\"]"))) counts["pick"]++;
      continue;
    }
    if (v["steal"] == true) {
      if (did(click(p, ".steal-card"))) counts["play"]++;
      continue;
    }
    if (v["target"] == true) {
      if (did(click(p, ".seat.targetable"))) counts["play"]++;
      continue;
    }
    if (v["sheet"] == true) {
      if (v["play"] == true) {
        did(click(p, ".sheet-actions [data-act=\"play\"]"));
      } else if (v["place"] == true) {
        if (did(click(p, ".sheet-actions [data-act=\"place\"]"))) counts["place"]++;
      } else if (v["discard"] == true && v["draw"] != true && v["end"] != true) {
        // a full hand of cards that cannot be played now: throw one away
        if (did(click(p, ".sheet-actions [data-act=\"discard\"]"))) counts["discard"]++;
      } else {
        did(click_beside(p, ".overlay[data-act=\"close\"]"));
        card_at++;
      }
      continue;
    }
    if (v["end"] == true) {
      // one click, then the page's answer: a player does not hammer the button
      if (did(click(p, ".actions [data-act=\"end\"]"))) counts["end"]++;
      p.wait_for(SETTLED("end"), 5s);
      card_at = 0;
      continue;
    }
    if (v["mine"] == true && card_at < v["hand"].get<int>()) {
      // my turn: look at a card first, play it when the sheet allows
      did(click_nth(p, ".hand .hand-card", card_at));
      continue;
    }
    if (v["draw"] == true) {
      if (did(click(p, ".actions [data-act=\"draw\"]"))) counts["draw"]++;
      p.wait_for(SETTLED("draw"), 5s);
      card_at = 0;
      continue;
    }
    if (v["closeable"] == true) {
      did(click_beside(p, ".overlay[data-act=\"close\"]"));
      continue;
    }
    std::this_thread::sleep_for(60ms);
  }
  // how the game went, in the test's log: a slow one shows where its time went
  auto took = GAME_TIME - std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  std::cerr << "the game: " << took.count() / 1000.0 << " s, " << trace() << "\n";
  EXPECT_TRUE(asked) << "the game ended before a close request could be made";
  // the page's debug globals are not in this build: the results are read from the markup
  json res = p.eval("({ rows: document.querySelectorAll('.sheet.results .results-list li').length,"
                    " head: document.querySelector('.sheet.results h2')?.textContent ?? '' })");
  EXPECT_EQ(res["rows"], 2) << res;
  EXPECT_NE(res["head"], "") << res;

  // The match is won: one close request ends the program at once.
  p.request({{"op", "close"}});
  EXPECT_EQ(p.wait_exit(), 0);
  first.reset();

  // The stand-in now offers a newer build: the next start shows the update
  // screen over everything (the download held half way so it stays up).
  standin.ctl("update", {{"version", "9.9.9"}, {"stall", true}});
  Program second(f, std::vector<std::string>{}, env, exe.string());
  ASSERT_TRUE(second.connect());
  ASSERT_TRUE(second.wait_loaded(GAME_PAGE));
  json head = second.wait_for(
      "(() => { const h = document.querySelector('.upd-sheet #upd-h'); return h && h.textContent !== 'Checking for updates…'"
      " ? h.textContent : null; })()",
      30s);
  EXPECT_EQ(head, "Updating to v9.9.9") << standin.log();
  EXPECT_EQ(second.eval("document.querySelector('.upd-wrap .upd-bar[role=\"progressbar\"]') != null"), true);
  EXPECT_FALSE(second.exited());
}
