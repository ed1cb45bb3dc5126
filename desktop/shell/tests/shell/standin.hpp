#pragma once
// The local stand-in (devserver/main.js) on the port the development build was
// made for, and the page-side helpers of the tests that run the real game page
// of that build against it.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>

#include "window_harness.hpp"

namespace tw::test {

struct HttpAnswer {
  int status = 0;
  std::string body;
};

// One HTTP/1.1 request to 127.0.0.1:port, read to the end (Connection: close).
inline HttpAnswer http_call(int port, const std::string& method, const std::string& path, const std::string& body = "",
                            std::chrono::milliseconds limit = 10s) {
  HttpAnswer out;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return out;
  limit = patient(limit);
  timeval tv{long(limit.count() / 1000), long(limit.count() % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(std::uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return out;
  }
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nx-tarn-control: 1\r\nConnection: close\r\n";
  if (!body.empty()) req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  req += "\r\n" + body;
  for (std::size_t at = 0; at < req.size();) {
    ssize_t n = write(fd, req.data() + at, req.size() - at);
    if (n <= 0) break;
    at += std::size_t(n);
  }
  std::string in;
  char buf[8192];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) in.append(buf, std::size_t(n));
  close(fd);
  auto head_end = in.find("\r\n\r\n");
  if (in.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) return out;
  out.status = std::atoi(in.c_str() + 9);
  std::string head = in.substr(0, head_end);
  out.body = in.substr(head_end + 4);
  // Node answers small JSON bodies in one chunk when it sends no length.
  for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (head.find("transfer-encoding: chunked") != std::string::npos) {
    std::string plain;
    std::size_t at = 0;
    while (at < out.body.size()) {
      std::size_t eol = out.body.find("\r\n", at);
      if (eol == std::string::npos) break;
      std::size_t size = std::stoul(out.body.substr(at, eol - at), nullptr, 16);
      if (size == 0) break;
      plain += out.body.substr(eol + 2, size);
      at = eol + 2 + size + 2;
    }
    out.body = plain;
  }
  return out;
}

// The stand-in, started fresh for one test with quick bots, stopped at the end.
class StandIn {
 public:
  explicit StandIn(const fs::path& log, std::vector<std::string> flags = {}) : log_(log) {
    // A program that ended makes a control write fail, not end the test.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv_s = {TW_NODE, TW_STANDIN_MAIN, "--port", std::to_string(TW_STANDIN_PORT)};
    argv_s.insert(argv_s.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (posix_spawn(&pid_, TW_NODE, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~StandIn() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int n = 0; n < 100; ++n, std::this_thread::sleep_for(20ms))
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // Waits until the control API answers; a port held by someone else shows in the log.
  ::testing::AssertionResult ready(std::chrono::milliseconds limit = 30s) {
    auto end = std::chrono::steady_clock::now() + patient(limit);
    while (std::chrono::steady_clock::now() < end) {
      if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return ::testing::AssertionFailure() << "the stand-in ended at start:\n" << read_file(log_);
      }
      if (http_call(TW_STANDIN_PORT, "GET", "/__ctl/update", "", 2s).status == 200) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(100ms);
    }
    return ::testing::AssertionFailure() << "the stand-in did not answer:\n" << read_file(log_);
  }
  // A control call: its JSON answer (null when it failed).
  json ctl(const std::string& name, const json& body = json::object()) {
    HttpAnswer a = http_call(TW_STANDIN_PORT, "POST", "/__ctl/" + name, body.dump());
    if (a.status != 200) {
      ADD_FAILURE() << "control call " << name << " answered " << a.status << ": " << a.body;
      return nullptr;
    }
    return a.body.empty() ? json::object() : json::parse(a.body, nullptr, false);
  }
  std::string log() const { return read_file(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
};

// ---- the game page ------------------------------------------------------

inline const char* const GAME_PAGE = "tarn://app/index.html";

// A real left click (pointer events through GTK) on the centre of the first
// element the selector finds; false when there is none or it has no size.
inline bool click(Program& p, const std::string& selector) {
  json r = p.eval("(() => { const el = document.querySelector(" + json(selector).dump() +
                  "); if (!el) return null; el.scrollIntoView({ block: 'nearest' });"
                  " const b = el.getBoundingClientRect(); if (!b.width || !b.height) return null;"
                  " return { x: b.left + b.width / 2, y: b.top + b.height / 2 }; })()");
  if (!r.is_object()) return false;
  return p.request({{"op", "click"}, {"x", r["x"]}, {"y", r["y"]}}).value("ok", false);
}

// Waits for an element to be on the page (and, when `enabled`, not disabled).
inline bool wait_for_element(Program& p, const std::string& selector, std::chrono::milliseconds limit = 20s,
                             bool enabled = false) {
  std::string test = "(() => { const el = document.querySelector(" + json(selector).dump() + "); return el" +
                     (enabled ? " && !el.disabled" : "") + " ? true : null; })()";
  return p.wait_for(test, limit) == true;
}

inline std::string text_of(Program& p, const std::string& selector) {
  json t = p.eval("(() => { const el = document.querySelector(" + json(selector).dump() +
                  "); return el ? el.textContent : null; })()");
  return t.is_string() ? t.get<std::string>() : "";
}

}  // namespace tw::test
