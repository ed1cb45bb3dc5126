// Single-instance guard: a lock file decides who runs, a Unix socket in the
// user's runtime folder carries a second start's arguments to the running one.
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "framework/handover.hpp"
#include "framework/internal.hpp"

namespace tw::fw {
namespace {

bool is_private_dir(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == getuid() && !(st.st_mode & 077); }

// A folder only this user can reach: the runtime folder, or one of our own in /tmp.
// A runtime folder others may write to could hold their lock and listener.
Result<std::string> private_dir(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  if (runtime && *runtime && stat(runtime, &st) == 0 && is_private_dir(st)) return std::string(runtime);
  std::string dir = "/tmp/" + identifier + "-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return make_error("cannot create " + dir);
  if (lstat(dir.c_str(), &st) != 0 || !is_private_dir(st))
    return make_error(dir + " is not a private folder of this user");
  return dir;
}

// The lock file itself, never a link planted in its place, and ours.
Result<int> open_lock(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return make_error("cannot open " + path + ": " + std::strerror(errno));
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    return make_error(path + " is not a lock file of this user");
  }
  return fd;
}

bool fill_address(sockaddr_un& addr, const std::string& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

std::optional<int> connect_to(const std::string& path) {
  sockaddr_un addr;
  if (!fill_address(addr, path)) return std::nullopt;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return std::nullopt;
  }
  return fd;
}

bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Hands the arguments over and waits (bounded) for the running instance's receipt.
void hand_over(int fd, const Handover& h) {
  timeval tv{};
  tv.tv_sec = DELIVERY_TIMEOUT.count();
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  auto bytes = encode_handover(h);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    sent += std::size_t(n);
  }
  shutdown(fd, SHUT_WR);
  char ack;
  while (recv(fd, &ack, 1, 0) < 0 && errno == EINTR) {
  }
}

// A second start sends its whole hand-over as soon as it is connected; more
// than a few at once, or one that takes longer than the second start itself
// waits for its receipt, is no second start.
constexpr std::size_t MAX_CONNECTIONS = 8;
constexpr auto CONNECTION_TIME = DELIVERY_TIMEOUT;

class SingleInstance;

// One incoming hand-over connection, read without blocking the loop.
struct Connection {
  SingleInstance* owner;
  int fd;
  HandoverReader reader;
  SourceId source;
  SourceId timer;
};

// Which of a connection's sources is running the callback that drops it.
enum class From { elsewhere, reader, timer };

class SingleInstance final : public Component {
 public:
  explicit SingleInstance(SecondInstanceHook hook) : hook_(std::move(hook)) {}
  ~SingleInstance() override { release_for_restart(); }

  // Lets the restarted program be the running instance.
  void release_for_restart() override {
    while (!connections_.empty()) drop(connections_.back(), From::elsewhere);
    listen_source_.reset();
    if (listen_fd_ >= 0) {
      close(listen_fd_);
      unlink(socket_path_.c_str());
    }
    listen_fd_ = -1;
    if (lock_fd_ >= 0) close(lock_fd_);
    lock_fd_ = -1;
  }

  Status init(AppImpl& app) override {
    app_ = &app;
    const std::string& id = app.bundle().identifier;
    auto dir = private_dir(id);
    if (!dir) return dir.error();
    socket_path_ = *dir + "/" + id + ".sock";
    std::string lock_path = *dir + "/" + id + ".lock";
    auto lock = open_lock(lock_path);
    if (!lock) return lock.error();
    lock_fd_ = *lock;
    if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return make_error("cannot lock " + lock_path);
      return second_start();  // returns only a refusal
    }
    return listen_on_socket();
  }

 private:
  // Ends the process, or answers why the listener gets nothing.
  Status second_start() {
    auto fd = wait_for_endpoint([&] { return connect_to(socket_path_); },
                                [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); });
    if (fd && !peer_is_this_user(*fd)) {
      // the arguments may hold a sign-in code: they go to this user's instance only
      close(*fd);
      return make_error("the instance socket " + socket_path_ + " is held by another user");
    }
    if (fd) {
      Handover h;
      h.args = own_arguments();
      GOwned<char> cwd(g_get_current_dir());
      h.cwd = cwd.get() ? cwd.get() : "";
      hand_over(*fd, h);
      close(*fd);
    }
    std::exit(0);
  }

  Status listen_on_socket() {
    sockaddr_un addr;
    if (!fill_address(addr, socket_path_)) return make_error("socket path too long: " + socket_path_);
    unlink(socket_path_.c_str());  // left behind by a run that did not end cleanly; we hold the lock
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ < 0) return make_error("cannot create the instance socket");
    mode_t old = umask(077);
    int bound = bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (bound != 0 || listen(listen_fd_, 8) != 0) return make_error("cannot listen on " + socket_path_);
    listen_source_ = SourceId(g_unix_fd_add(listen_fd_, G_IO_IN, on_accept, this));
    return {};
  }

  static gboolean on_accept(gint fd, GIOCondition, gpointer self) {
    try {
      static_cast<SingleInstance*>(self)->accept_one(fd);
    } catch (...) {
      g_warning("cannot take a second start's connection");
    }
    return G_SOURCE_CONTINUE;
  }

  void accept_one(int fd) {
    int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return;
    if (!peer_is_this_user(client)) {
      close(client);
      return;
    }
    // The oldest makes room: a flood of idle connections then holds nothing
    // for long, and a real second start still gets in.
    if (connections_.size() >= MAX_CONNECTIONS) drop(connections_.front(), From::elsewhere);
    auto c = std::make_unique<Connection>(this, client);
    connections_.push_back(c.get());
    c->source = SourceId(g_unix_fd_add(client, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, c.get()));
    c->timer = SourceId(g_timeout_add_seconds(guint(CONNECTION_TIME.count()), on_expired, c.get()));
    c.release();
  }

  static gboolean on_expired(gpointer data) {
    auto* c = static_cast<Connection*>(data);
    c->owner->drop(c, From::timer);
    return G_SOURCE_REMOVE;
  }

  static gboolean on_readable(gint fd, GIOCondition, gpointer data) {
    auto* c = static_cast<Connection*>(data);
    try {
      return read_some(fd, c);
    } catch (...) {
      g_warning("cannot read a second start's hand-over");
      c->owner->drop(c, From::reader);
      return G_SOURCE_REMOVE;
    }
  }

  static gboolean read_some(int fd, Connection* c) {
    std::uint8_t buf[4096];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        auto state = c->reader.feed(buf, std::size_t(n));
        if (state == HandoverReader::State::more) continue;
        SingleInstance* owner = c->owner;
        Handover h = c->reader.message();
        bool ok = state == HandoverReader::State::done;
        if (ok) {
          char ack = 1;
          (void)!write(fd, &ack, 1);
        }
        owner->drop(c, From::reader);
        if (ok) owner->deliver(h);
        return G_SOURCE_REMOVE;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
      c->owner->drop(c, From::reader);  // closed before the message was whole
      return G_SOURCE_REMOVE;
    }
  }

  void drop(Connection* c, From from) {
    // the running callback answers G_SOURCE_REMOVE for its own source
    if (from == From::reader) c->source.forget();
    if (from == From::timer) c->timer.forget();
    close(c->fd);
    std::erase(connections_, c);
    delete c;
  }

  void deliver(const Handover& h) {
    try {
      app_->deliver_arguments(h.args);
      if (hook_) hook_(*app_, h.args, h.cwd);
    } catch (...) {
      g_warning("second-start handler failed");
    }
  }

  SecondInstanceHook hook_;
  AppImpl* app_ = nullptr;
  std::string socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  SourceId listen_source_;
  std::vector<Connection*> connections_;
};

}  // namespace

ComponentPtr single_instance(SecondInstanceHook hook) { return ComponentPtr(new SingleInstance(std::move(hook))); }

}  // namespace tw::fw
