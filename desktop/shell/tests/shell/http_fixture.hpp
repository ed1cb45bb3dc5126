#pragma once
// A small HTTP server on 127.0.0.1 for the window tests: fixed answers by path.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tw::test {

class HttpFixture {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    bool chunked = false;  // no Content-Length: the size is not told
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
    close(fd_);
  }

  void set(const std::string& path, Answer a) {
    std::lock_guard lock(mu_);
    answers_[path] = std::move(a);
  }
  // How many requests have come in, for any path.
  int requests() const { return requests_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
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
      std::string all = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nConnection: close\r\n";
      if (a.chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx", a.body.size());
        all += "Transfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" + a.body + "\r\n0\r\n\r\n";
      } else {
        all += "Content-Length: " + std::to_string(a.body.size()) + "\r\n\r\n" + a.body;
      }
      std::size_t at = 0;
      while (at < all.size()) {
        ssize_t n = write(c, all.data() + at, all.size() - at);
        if (n <= 0) break;
        at += std::size_t(n);
      }
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mu_;
  std::map<std::string, Answer> answers_;
  std::thread thread_;
};

}  // namespace tw::test
