#pragma once
// The single-instance hand-over: the message a second start sends to the
// running instance, the wait for its endpoint, and deep-link recognition.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::fw {

inline constexpr int ENDPOINT_TRIES = 40;
inline constexpr std::chrono::milliseconds ENDPOINT_INTERVAL{25};
inline constexpr std::chrono::seconds DELIVERY_TIMEOUT{10};

struct Handover {
  std::vector<std::string> args;  // program path first
  std::string cwd;
};

std::vector<std::uint8_t> encode_handover(const Handover& h);

// Feeds bytes as they arrive; answers the message once it is whole.
class HandoverReader {
 public:
  enum class State { more, done, bad };
  State feed(const std::uint8_t* data, std::size_t size);
  const Handover& message() const { return message_; }

 private:
  State parse();
  std::vector<std::uint8_t> buf_;
  Handover message_;
};

// Tries to reach the running instance's endpoint `tries` times, `interval`
// apart. Answers the connection or nothing.
std::optional<int> wait_for_endpoint(const std::function<std::optional<int>()>& try_connect,
                                     const std::function<void(std::chrono::milliseconds)>& sleep,
                                     int tries = ENDPOINT_TRIES,
                                     std::chrono::milliseconds interval = ENDPOINT_INTERVAL);

// This process's arguments (program path first) and the path of its executable.
std::vector<std::string> own_arguments();
std::string running_executable();
// Splits a NUL-separated argument list such as /proc/<pid>/cmdline.
std::vector<std::string> split_arguments(std::string_view nul_separated);

// A second start's arguments are a deep link when exactly one argument follows
// the program path and it is an absolute URL of one of the schemes.
std::optional<std::string> deep_link_in(const std::vector<std::string>& args, const std::vector<std::string>& schemes);
// The deep-link event's payload for them: a JSON array holding the link, in
// ASCII even when the argument is not valid UTF-8.
std::optional<std::string> deep_link_payload(const std::vector<std::string>& args,
                                             const std::vector<std::string>& schemes);

}  // namespace tw::fw
