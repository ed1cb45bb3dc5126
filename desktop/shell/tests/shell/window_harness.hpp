#pragma once
// Starts the test build of the program in a window (under Xvfb) with its own
// user folders, and drives it through its control socket.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tw::test {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// A limit only guards against a hang: every wait returns as soon as what it
// waits for happens, so a pass costs no more with a long limit. On a machine
// loaded far past its cores (a load of 100 on 8) a window took over three
// minutes to draw its title, so each stated limit is given this many times
// over; ctest's own limit per test still ends a real hang.
inline constexpr int PATIENCE = 12;
inline std::chrono::milliseconds patient(std::chrono::milliseconds limit) { return limit * PATIENCE; }

// Waits until `done` holds for the file at `path`, looking again each time
// the kernel reports a change in its folder (or the patient limit passes).
template <class F>
bool wait_for_file(const fs::path& path, F done, std::chrono::milliseconds limit) {
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return done(path);
  // watched before the first look, so a change between the two is not missed
  inotify_add_watch(fd, path.parent_path().c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
  auto end = std::chrono::steady_clock::now() + patient(limit);
  bool ok = done(path);
  while (!ok) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) break;
    char events[4096];
    while (read(fd, events, sizeof events) > 0) {
    }
    ok = done(path);
  }
  close(fd);
  return ok;
}
inline bool has_text(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return !ec && n > 0;
}
inline bool wait_for_file(const fs::path& path, std::chrono::milliseconds limit) {
  return wait_for_file(path, [](const fs::path& p) { return fs::exists(p); }, limit);
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One set of user folders: what the program sees as this user's home.
struct UserFolders {
  UserFolders() {
    char tmpl[] = "/tmp/tw-window-XXXXXX";
    root = mkdtemp(tmpl);
    for (const char* d : {"rt", "cfg", "data", "cache", "home", "bin"}) fs::create_directories(root / d);
    fs::permissions(root / "rt", fs::perms::owner_all, fs::perm_options::replace);
    // A stand-in for the desktop's default handler that records each address.
    std::ofstream(root / "bin" / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << (root / "opened.txt").string()
                                              << "\"\n";
    fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);
    // The desktop's "animations off", which the page reads as reduced motion:
    // drawn in software under Xvfb, the title's animations alone kept four
    // cores busy in each window, and the windows of a run start side by side.
    fs::create_directories(root / "cfg" / "gtk-3.0");
    std::ofstream(root / "cfg" / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-enable-animations=0\n";
  }
  ~UserFolders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path state_file() const { return root / "cfg" / "com.tarnwick.game" / ".window-state.json"; }
  std::vector<std::string> opened() const {
    std::vector<std::string> out;
    std::istringstream in(read_file(root / "opened.txt"));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  fs::path root;
};

class Program {
 public:
  Program(const UserFolders& f, std::vector<std::string> args = {}, std::map<std::string, std::string> extra = {},
          std::string program = TW_PROGRAM)
      : control_(f.root / ("ctl-" + std::to_string(counter()++) + ".sock")), log_(f.root / "stderr.txt") {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env["XDG_RUNTIME_DIR"] = (f.root / "rt").string();
    env["XDG_CONFIG_HOME"] = (f.root / "cfg").string();
    env["XDG_DATA_HOME"] = (f.root / "data").string();
    env["XDG_CACHE_HOME"] = (f.root / "cache").string();
    env["HOME"] = (f.root / "home").string();
    env["PATH"] = (f.root / "bin").string() + ":" + env["PATH"];
    env["TARNWICK_TEST_CONTROL"] = control_.string();
    env["TARNWICK_TEST_ASSETS"] = TW_FIXTURES_DIR;
    // GStreamer keeps its plugin registry under the cache folder, and a fresh
    // folder per start would scan all its plugins again (seconds of CPU each
    // time the page starts its sound): the starts share one in the build folder
    // (not beside `program`, which may be a copy whose folder a test checks).
    env.try_emplace("GST_REGISTRY", (fs::path(TW_PROGRAM).parent_path() / "gst-registry.bin").string());
    for (auto& [k, v] : extra) {
      if (v.empty()) env.erase(k);
      else env[k] = v;
    }
    std::vector<std::string> envs;
    for (auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_s = {program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, (f.root / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Program() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Connects to the control socket and waits for window main: the socket can
  // answer before the set-up step has made the window.
  bool connect(std::chrono::milliseconds limit = 15s) {
    limit = patient(limit);
    auto end = std::chrono::steady_clock::now() + limit;
    if (try_connect(limit)) {
      while (std::chrono::steady_clock::now() < end && !exited()) {
        if (json i = info(); i.is_object() && i.value("ok", false)) return true;
        std::this_thread::sleep_for(20ms);
      }
    }
    ADD_FAILURE() << "no control socket or no window; the program wrote:\n" << read_file(log_);
    return false;
  }
  bool try_connect(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (exited()) return false;
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::strncpy(a.sun_path, control_.c_str(), sizeof a.sun_path - 1);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        fd_ = fd;
        timeval tv{long(patient(10s).count() / 1000), 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return true;
      }
      close(fd);
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // One request and its answer. Each request carries a new id: the answer to
  // an earlier request that timed out arrives late and is skipped, so it is
  // never taken for this one's.
  json request(json req) {
    const long id = ++last_id_;
    req["id"] = id;
    std::string line = req.dump() + "\n";
    // a program that has ended is a failed request, not a signal that ends the test
    if (fd_ < 0 || send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) return {{"ok", false}};
    std::string in;
    char c;
    while (read(fd_, &c, 1) == 1) {
      if (c != '\n') {
        in.push_back(c);
        continue;
      }
      json answer = json::parse(in, nullptr, false);
      in.clear();
      if (answer.is_object() && answer.value("id", 0L) == id) {
        answer.erase("id");
        return answer;
      }
    }
    return {{"ok", false}, {"error", "no answer"}};
  }

  json eval(const std::string& js) { return request({{"op", "eval"}, {"js", js}})["value"]; }
  // Holds the program's wall clock and moves it on by `by`: from the first
  // call on, only these moves separate one timed request from the next.
  bool advance_clock(std::chrono::milliseconds by) {
    return request({{"op", "clock"}, {"advance_ms", by.count()}}).value("ok", false);
  }
  json info() { return request({{"op", "info"}}); }
  // True while the program's loop still answers.
  bool ping() { return request({{"op", "ping"}}).value("ok", false); }

  // The program notes what it decided and did (navigations, new-window
  // requests, page-bridge calls, browser launches, downloads' ends). The
  // number its next note will have: a test's own notes start there.
  std::size_t note_mark() { return request({{"op", "notes"}, {"count", 0}}).value("next", std::size_t(0)); }
  // Waits until there are `count` notes of `kind` numbered `since` or later
  // and answers all of them (an empty kind: notes of every kind), or null when
  // they did not come.
  json notes(const std::string& kind, std::size_t count, std::size_t since) {
    json a = request({{"op", "notes"}, {"kind", kind}, {"count", count}, {"since", since}});
    return a.value("ok", false) ? a["notes"] : json();
  }
  // One field of each note, in order.
  static std::vector<json> field(const json& notes, const char* name) {
    std::vector<json> out;
    if (notes.is_array())
      for (const auto& n : notes) out.push_back(n.value(name, json()));
    return out;
  }
  // Waits for the window to gain (or lose) the focus: the program answers when GTK reports it.
  bool await_active(bool active = true) {
    return request({{"op", "await-active"}, {"active", active}}).value("ok", false);
  }

  // Runs an expression that may give a promise and waits for its outcome:
  // {"v": value} or {"e": message}.
  json await(const std::string& expr, std::chrono::milliseconds limit = 10s) {
    eval("window.__done = undefined; Promise.resolve().then(() => (" + expr +
         ")).then(v => { window.__done = { v: v === undefined ? null : v }; }, e => { window.__done = { e: String(e && e.message || e) }; }); 1");
    return wait_for("window.__done === undefined ? null : window.__done", limit);
  }

  // Polls an expression until it gives something other than null.
  json wait_for(const std::string& expr, std::chrono::milliseconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + patient(limit);
    while (std::chrono::steady_clock::now() < end) {
      json v = eval(expr);
      if (!v.is_null()) return v;
      std::this_thread::sleep_for(50ms);
    }
    return nullptr;
  }

  // Waits for the page at exactly `uri` to finish loading. The game page loads
  // some forty modules and draws its title screen: on a busy machine with
  // several windows at once that takes well over ten seconds.
  bool wait_loaded(const std::string& uri, std::chrono::milliseconds limit = 40s) {
    auto end = std::chrono::steady_clock::now() + patient(limit);
    while (std::chrono::steady_clock::now() < end) {
      json i = info();
      if (i.value("uri", "") == uri && !i.value("loading", true) &&
          eval("document.readyState") == "complete")
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // What the program wrote to its error stream so far, for a failure's message.
  std::string log() const { return read_file(log_); }

  bool exited() {
    if (status_ || pid_ <= 0) return true;  // waitpid(-1) would reap any child
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
    return bool(status_);
  }

  // The exit code, or nothing when the program did not end in time or ended abnormally.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + patient(limit);
    while (!exited() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }
  bool signalled() const { return status_ && WIFSIGNALED(*status_); }
  pid_t pid() const { return pid_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  fs::path control_;
  fs::path log_;
  pid_t pid_ = -1;
  int fd_ = -1;
  long last_id_ = 0;
  std::optional<int> status_;
};

inline bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

}  // namespace tw::test
