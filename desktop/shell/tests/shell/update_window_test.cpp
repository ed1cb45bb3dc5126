// The self-update client end to end: a copy of the program checks a local
// server, downloads, verifies and installs (or refuses) the offered build.
#include "http_fixture.hpp"
#include "minisign_signer.hpp"
#include "window_harness.hpp"

using namespace tw::test;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const char* const MANIFEST_PATH = "/linux/x86_64/0.3.1/bin.json";

struct UpdateRig {
  UpdateRig() {
    fs::create_directories(f.root / "app");
    exe = f.root / "app" / "tarnwick";
    fs::copy_file(TW_PROGRAM, exe);
    original = read_file(exe);
    payload = "#!/bin/sh\necho restarted \"$@\" > '" + (f.root / "restarted.txt").string() + "'\n";
  }
  std::string manifest(const std::string& version, const std::string& signature, const std::string& download = "/new",
                       const std::string& notes = "Better cards") const {
    json m = {{"version", version},
              {"notes", notes},
              {"pub_date", "2026-12-01T10:00:00Z"},
              {"platforms", {{"linux-x86_64", {{"url", http.url(download)}, {"signature", signature}}}}}};
    return m.dump();
  }
  void offer(const std::string& version, const std::string& signature, const std::string& download = "/new") {
    http.set(MANIFEST_PATH, {200, manifest(version, signature, download)});
    http.set("/new", {200, payload});
  }
  std::map<std::string, std::string> env() const {
    // The first endpoint fails: the client goes on to the next, filling in its placeholders.
    return {{"TARNWICK_TEST_UPDATE_ENDPOINTS",
             endpoints.empty() ? http.url("/down.json") + "," +
                                     http.url("/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}.json")
                               : endpoints},
            {"TARNWICK_TEST_UPDATE_PUBKEY", key.public_key_file()}};
  }
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(f.root / "app"))
      if (e.path() != exe) out.push_back(e.path());
    return out;
  }
  // The copy of the program, started on the game page.
  ::testing::AssertionResult start() {
    program.emplace(f, std::vector<std::string>{}, env(), exe.string());
    if (!program->connect()) return ::testing::AssertionFailure() << "no control socket";
    if (!program->wait_loaded("tarn://app/index.html")) return ::testing::AssertionFailure() << "no game page";
    return ::testing::AssertionSuccess();
  }
  UserFolders f;
  HttpFixture http;
  MinisignKey key;
  fs::path exe;
  std::string original;
  std::string payload;
  std::string endpoints;  // when set, the endpoints instead of the usual two
  std::optional<Program> program;
};

const char* START_UPDATE = R"(window.__ev = []; window.__u = null; window.__end = null;
  window.__TARN_BRIDGE.updater.check({ timeout: 10000 }).then((u) => {
    window.__u = u ? u.version : 'none';
    return u && u.downloadAndInstall((e) => window.__ev.push(e));
  }).then(() => { window.__end = 'ok'; }, (e) => { window.__end = 'error: ' + e.message; }); 1)";

// Checks for an update, installs what it finds, and answers "ok" or "error: ...".
json update_outcome(Program& p) {
  p.eval(START_UPDATE);
  return p.wait_for("window.__end || null", 15s);
}

}  // namespace

TEST(Update, GoodSignatureIsInstalledAndTheProgramRestarts) {
  if (!have_display()) GTEST_SKIP() << "no display";
  UpdateRig rig;
  rig.offer("9.9.9", rig.key.sign(bytes_of(rig.payload)));
  ASSERT_TRUE(rig.start());
  Program& p = *rig.program;
  p.eval(START_UPDATE);
  EXPECT_EQ(p.wait_exit(15s), 0);
  EXPECT_EQ(read_file(rig.exe), rig.payload);
  EXPECT_EQ(fs::status(rig.exe).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_TRUE(rig.leftovers().empty());
  wait_for_file(rig.f.root / "restarted.txt", 5s);
  EXPECT_EQ(read_file(rig.f.root / "restarted.txt"), "restarted\n");
  EXPECT_FALSE(fs::exists(rig.f.state_file()));  // the update ends the process without the loop's clean-up
}

TEST(Update, TamperedDownloadIsRefusedAndNothingChanges) {
  if (!have_display()) GTEST_SKIP() << "no display";
  UpdateRig rig;
  std::string other = rig.payload + "# changed\n";
  rig.offer("9.9.9", rig.key.sign(bytes_of(other)));
  ASSERT_TRUE(rig.start());
  Program& p = *rig.program;
  json end = update_outcome(p);
  ASSERT_TRUE(end.is_string());
  EXPECT_EQ(end.get<std::string>().rfind("error: the update's signature is not valid", 0), 0u) << end;
  EXPECT_EQ(p.eval("window.__u"), "9.9.9");
  json ev = p.eval("window.__ev");
  ASSERT_GE(ev.size(), 3u) << ev;
  EXPECT_EQ(ev.front()["event"], "Started");
  EXPECT_EQ(ev.front()["data"]["contentLength"], rig.payload.size());
  std::size_t received = 0;
  for (std::size_t i = 1; i + 1 < ev.size(); ++i) {
    EXPECT_EQ(ev[i]["event"], "Progress");
    received += ev[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, rig.payload.size());
  EXPECT_EQ(ev.back()["event"], "Finished");
  EXPECT_FALSE(p.exited());
  EXPECT_EQ(read_file(rig.exe), rig.original);
  EXPECT_TRUE(rig.leftovers().empty());

  // A download whose size is not told starts without a content length.
  rig.http.set("/new", {200, rig.payload, true});
  ASSERT_TRUE(update_outcome(p).is_string());
  json started = p.eval("window.__ev[0]");
  EXPECT_EQ(started["event"], "Started");
  EXPECT_FALSE(started["data"].contains("contentLength")) << started;
  EXPECT_EQ(read_file(rig.exe), rig.original);
}

TEST(Update, AnOldSignedBuildOfferedAsANewerVersionIsRefused) {
  if (!have_display()) GTEST_SKIP() << "no display";
  UpdateRig rig;
  // signed for 0.3.2, offered as 99.0.0 by a manifest nobody signs
  rig.offer("99.0.0", rig.key.sign(bytes_of(rig.payload), true, "timestamp:1700000000\tversion:0.3.2"));
  ASSERT_TRUE(rig.start());
  Program& p = *rig.program;
  json end = update_outcome(p);
  ASSERT_TRUE(end.is_string());
  EXPECT_EQ(end.get<std::string>(),
            "error: the update's signature is not valid: the signature is for version 0.3.2, not 99.0.0")
      << end;
  EXPECT_FALSE(p.exited());
  EXPECT_EQ(read_file(rig.exe), rig.original);
  EXPECT_TRUE(rig.leftovers().empty());
}

TEST(Update, NoNewerVersionOrFailedDownloadChangesNothing) {
  if (!have_display()) GTEST_SKIP() << "no display";
  UpdateRig rig;
  rig.offer("0.3.1", rig.key.sign(bytes_of(rig.payload)));
  ASSERT_TRUE(rig.start());
  Program& p = *rig.program;
  EXPECT_EQ(update_outcome(p), "ok");
  EXPECT_EQ(p.eval("window.__u"), "none");

  rig.offer("9.9.9", rig.key.sign(bytes_of(rig.payload)), "/missing");
  EXPECT_EQ(update_outcome(p), "error: download failed with status 404");
  EXPECT_FALSE(p.exited());
  EXPECT_EQ(read_file(rig.exe), rig.original);
}

TEST(Update, APageLeavingForTheLocalOriginCannotBorrowItsGrants) {
  if (!have_display()) GTEST_SKIP() << "no display";
  UpdateRig rig;
  rig.offer("0.3.1", rig.key.sign(bytes_of(rig.payload)));
  ASSERT_TRUE(rig.start());
  Program& p = *rig.program;
  p.request({{"op", "load"}, {"uri", "about:blank"}});
  ASSERT_TRUE(p.wait_loaded("about:blank"));
  const std::size_t mark = p.note_mark();
  // The calls leave while the foreign page is still the one shown, with the
  // navigation to the local origin already under way.
  p.eval(R"(const bridge = window.__TARN_BRIDGE;
    const call = () => bridge.invoke('updater.check', { timeout: 5000 }).catch(() => {});
    location.href = 'tarn://app/index.html';
    for (let n = 0; n < 50; n++) call();
    // Until the page is gone, also from later turns of its event loop.
    setInterval(() => { for (let n = 0; n < 20; n++) call(); }, 0);
    1)");
  ASSERT_TRUE(p.wait_loaded("tarn://app/index.html"));
  // The game page itself may check.
  EXPECT_EQ(p.await("window.__TARN_BRIDGE.updater.check({ timeout: 5000 })"), json::parse(R"({"v": null})"));
  EXPECT_EQ(rig.http.requests(), 2);
  // Calls are taken in the order they come, so the foreign page's had all had
  // their turn before the game page's own: each of them was refused.
  std::vector<json> checks;
  for (const json& n : p.notes("bridge", 0, mark))
    if (n["cmd"] == "updater.check") checks.push_back(n["allowed"]);
  ASSERT_FALSE(checks.empty());
  EXPECT_EQ(checks.back(), true);
  checks.pop_back();
  EXPECT_EQ(std::count(checks.begin(), checks.end(), json(true)), 0);
}

// Hostile update servers: a manifest far past any real size is refused without
// being read whole (with its size told or not), the next endpoint is still
// tried, and one trickled a byte at a time ends at the check's deadline.
TEST(Update, AHugeOrTrickledManifestIsRefusedWithinItsCapAndDeadline) {
  if (!have_display()) GTEST_SKIP() << "no display";
  UpdateRig rig;
  rig.endpoints = rig.http.url("/first.json") + "," + rig.http.url("/second.json");
  ASSERT_TRUE(rig.start());
  Program& p = *rig.program;
  const std::string sig = rig.key.sign(bytes_of(rig.payload));
  using Answer = HttpFixture::Answer;
  const std::size_t HUGE_SIZE = std::size_t(256) << 20;
  const std::string nine = rig.manifest("9.9.9", sig), eight = rig.manifest("8.8.8", sig);
  struct Case {
    const char* name;
    Answer first, second;
    int timeout_ms;
    json outcome;     // {"v": version} or {"e": message}
    bool first_cut;   // the program hung up on the first endpoint before its end
  } cases[] = {
      {"huge, size told", {200, nine, false, HUGE_SIZE}, {200, eight}, 10000, {{"v", "8.8.8"}}, true},
      {"huge, size not told", {200, nine, true, HUGE_SIZE}, {200, eight}, 10000, {{"v", "8.8.8"}}, true},
      {"both huge", {200, nine, true, HUGE_SIZE}, {200, eight, false, HUGE_SIZE}, 10000,
       {{"e", "could not fetch a valid update manifest: the update manifest is larger than 256 KiB"}}, true},
      {"long notes, a real size", {200, rig.manifest("9.9.9", sig, "/new", std::string(200 * 1024, 'n'))},
       {200, eight}, 10000, {{"v", "9.9.9"}}, false},
      // within the size cap, but at this pace hours long
      {"trickled forever", {200, nine, false, 100 * 1024, 200ms}, {200, eight}, 1000,
       {{"e", "could not fetch a valid update manifest: no answer within 1000 ms"}}, true},
  };
  for (const Case& c : cases) {
    rig.http.set("/first.json", c.first);
    rig.http.set("/second.json", c.second);
    json got = p.await("window.__TARN_BRIDGE.updater.check({ timeout: " + std::to_string(c.timeout_ms) +
                           " }).then((u) => (u ? u.version : 'none'))",
                       20s);
    EXPECT_EQ(got, c.outcome) << c.name;
    auto sent = rig.http.wait_sent("/first.json", patient(10s));
    ASSERT_TRUE(sent) << c.name << ": the first answer never ended";
    EXPECT_EQ(sent->cut, c.first_cut) << c.name << ": " << sent->body_bytes << " of " << sent->body_size;
    if (c.first_cut) {
      EXPECT_LT(sent->body_bytes, std::size_t(64) << 20) << c.name;
    }
  }
  EXPECT_FALSE(p.exited());
}
