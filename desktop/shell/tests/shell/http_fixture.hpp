#pragma once
// A small HTTP server on 127.0.0.1 for the window tests: fixed answers by
// path, and hostile ones (a body far too large, a body trickled forever).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tw::test {

class HttpFixture {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    bool chunked = false;  // no Content-Length: the size is not told
    // Bytes of filler (spaces, which JSON allows anywhere between values)
    // sent before `body`, made as they are sent: a body of any size.
    std::size_t padding = 0;
    // A pause before each byte of the body, which then goes one byte at a time.
    std::chrono::milliseconds trickle{0};
  };
  // How one answer's sending ended.
  struct Sent {
    std::size_t body_bytes = 0;  // of the body (padding included) that went out
    std::size_t body_size = 0;   // of the whole body
    bool cut = false;            // the client closed before the end
  };

  HttpFixture() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 16);
    thread_ = std::thread([this] { loop(); });
  }
  ~HttpFixture() {
    stop_ = true;
    thread_.join();
    for (auto& a : answering_) a.thread.join();
    close(fd_);
  }

  // A new answer on `path`; how an earlier one's sending ended is forgotten.
  void set(const std::string& path, Answer a) {
    std::lock_guard lock(mu_);
    answers_[path] = std::move(a);
    sent_.erase(path);
  }
  // How many requests have come in, for any path.
  int requests() const { return requests_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Waits until the answer on `path` has ended (sent whole, or cut by the
  // client) and says how; nothing when it has not ended within `limit`.
  std::optional<Sent> wait_sent(const std::string& path, std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    if (!ended_.wait_for(lock, limit, [&] { return sent_.count(path) > 0; })) return std::nullopt;
    return sent_[path];
  }

 private:
  void loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // each on its own, so an answer trickled forever holds up no other;
      // those that have ended are joined first, so a flood of requests does
      // not run the test out of threads
      std::erase_if(answering_, [](Answering& a) {
        if (!*a.done) return false;
        a.thread.join();
        return true;
      });
      auto done = std::make_shared<std::atomic<bool>>(false);
      answering_.push_back({std::thread([this, c, done] {
                              answer(c);
                              *done = true;
                            }),
                            done});
    }
  }

  // Writes all of `data`, giving up when the client has gone or the fixture stops.
  bool write_all(int c, const char* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size && !stop_) {
      pollfd p{c, POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t n = send(c, data + at, size - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += std::size_t(n);
    }
    return at == size;
  }

  void answer(int c) {
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      req.append(buf, std::size_t(n));
    }
    ++requests_;
    std::string path;
    if (auto sp = req.find(' '); sp != std::string::npos) path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
    Answer a{404, "not found"};
    {
      std::lock_guard lock(mu_);
      if (auto it = answers_.find(path); it != answers_.end()) a = it->second;
    }
    Sent sent;
    sent.body_size = a.padding + a.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nConnection: close\r\n";
    head += a.chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: " + std::to_string(sent.body_size) + "\r\n\r\n";
    // The body in pieces: the padding a block at a time, then the body itself.
    auto piece = [&](const char* data, std::size_t size) {
      if (a.chunked) {
        char line[32];
        int n = std::snprintf(line, sizeof line, "%zx\r\n", size);
        if (!write_all(c, line, std::size_t(n))) return false;
      }
      if (!write_all(c, data, size)) return false;
      sent.body_bytes += size;
      return !a.chunked || write_all(c, "\r\n", 2);
    };
    bool ok = write_all(c, head.data(), head.size());
    const std::string block(a.trickle.count() ? 1 : 64 * 1024, ' ');
    for (std::size_t left = a.padding; ok && left > 0 && !stop_;) {
      if (a.trickle.count()) std::this_thread::sleep_for(a.trickle);
      std::size_t n = std::min(left, block.size());
      ok = piece(block.data(), n);
      left -= n;
    }
    for (std::size_t at = 0; ok && at < a.body.size() && !stop_;) {
      if (a.trickle.count()) std::this_thread::sleep_for(a.trickle);
      std::size_t n = a.trickle.count() ? 1 : a.body.size() - at;
      ok = piece(a.body.data() + at, n);
      at += n;
    }
    if (ok && a.chunked) ok = write_all(c, "0\r\n\r\n", 5);
    sent.cut = !ok && !stop_;
    close(c);
    {
      std::lock_guard lock(mu_);
      sent_[path] = sent;
    }
    ended_.notify_all();
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mu_;
  std::condition_variable ended_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, Sent> sent_;
  struct Answering {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Answering> answering_;  // touched by the accepting thread only, until it is joined
  std::thread thread_;
};

}  // namespace tw::test
