/*
 * Encodes and decodes the message a second start hands to the running program: four magic bytes, a
 * little-endian 32-bit string count, then each string as a 32-bit length and its bytes, with the
 * working folder first and the arguments after. HandoverReader buffers the pieces given to feed
 * and parses the whole buffer again each time, answering more, bad or done. The file also reads
 * this process's own command line and executable path from /proc. It picks out a deep link when
 * the only argument is a URL whose scheme belongs to the bundle.
 */
#include "framework/handover.hpp"

#include <glib.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "framework/gobj.hpp"
#include "framework/url.hpp"

namespace tw::fw {
namespace {

constexpr char MAGIC[4] = {'T', 'W', 'H', '1'};
constexpr std::uint32_t MAX_STRINGS = 4096;
// A hand-over is one command line and a folder: a megabyte is far beyond any
// real one, and bounds what a connection can make the running program hold.
constexpr std::size_t MAX_BYTES = 1 << 20;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Little-endian: 258 is written as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

bool get_u32(const std::vector<std::uint8_t>& in, std::size_t& at, std::uint32_t& v) {
  // Written as a subtraction so it cannot overflow; `at` is never past the end of the buffer.
  if (in.size() - at < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(in[at + i]) << (8 * i);
  at += 4;
  return true;
}

}  // namespace

std::vector<std::uint8_t> encode_handover(const Handover& h) {
  std::vector<std::uint8_t> out(MAGIC, MAGIC + 4);
  // The count includes the folder string, so a command line of 2 arguments writes 3.
  put_u32(out, std::uint32_t(h.args.size() + 1));
  auto put = [&](const std::string& s) {
    put_u32(out, std::uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  put(h.cwd);
  for (const auto& a : h.args) put(a);
  return out;
}

HandoverReader::State HandoverReader::feed(const std::uint8_t* data, std::size_t size) {
  // The bound is checked before copying, so the buffer never holds more than MAX_BYTES.
  if (buf_.size() + size > MAX_BYTES) return State::bad;
  buf_.insert(buf_.end(), data, data + size);
  return parse();
}

HandoverReader::State HandoverReader::parse() {
  if (buf_.size() < 4) return State::more;
  if (std::memcmp(buf_.data(), MAGIC, 4) != 0) return State::bad;
  std::size_t at = 4;
  std::uint32_t count = 0;
  if (!get_u32(buf_, at, count)) return State::more;
  // Zero is refused because the folder string is required; strings.front() below relies on that.
  if (count == 0 || count > MAX_STRINGS) return State::bad;
  // The lengths first: nothing is copied until the message is whole, so a
  // message arriving in many pieces is not copied once per piece.
  const std::size_t first = at;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t len = 0;
    if (!get_u32(buf_, at, len)) return State::more;
    if (len > MAX_BYTES) return State::bad;
    // A body not yet complete asks for more; the message is only judged once everything has
    // arrived.
    if (buf_.size() - at < len) return State::more;
    at += len;
  }
  // Bytes after the last string make the message bad instead of being ignored.
  if (at != buf_.size()) return State::bad;
  std::vector<std::string> strings;
  for (at = first; at < buf_.size();) {
    std::uint32_t len = 0;
    // Left unchecked, because the first pass proved that every length and body fits.
    get_u32(buf_, at, len);
    strings.emplace_back(reinterpret_cast<const char*>(buf_.data() + at), len);
    at += len;
  }
  message_.cwd = std::move(strings.front());
  message_.args.assign(std::make_move_iterator(strings.begin() + 1), std::make_move_iterator(strings.end()));
  return State::done;
}

std::optional<int> wait_for_endpoint(const std::function<std::optional<int>()>& try_connect,
                                     const std::function<void(std::chrono::milliseconds)>& sleep, int tries,
                                     std::chrono::milliseconds interval) {
  // Sleeps only between attempts, so 3 tries sleep twice; a count of zero or less answers nullopt
  // without trying.
  for (int i = 0; i < tries; ++i) {
    if (i > 0) sleep(interval);
    if (auto fd = try_connect()) return fd;
  }
  return std::nullopt;
}

std::vector<std::string> split_arguments(std::string_view nul_separated) {
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends with a NUL, and bytes after the last NUL are dropped: "a\0b\0" gives a and
  // b, while "a\0b" gives only a.
  for (std::size_t i = 0; i < nul_separated.size(); ++i)
    if (nul_separated[i] == '\0') {
      args.emplace_back(nul_separated.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

std::vector<std::string> own_arguments() {
  GOwned<gchar> raw;
  gsize len = 0;
  // A failed read gives an empty list.
  if (!g_file_get_contents("/proc/self/cmdline", raw.out(), &len, nullptr)) return {};
  return split_arguments(std::string_view(raw.get(), len));
}

std::string running_executable() {
  GOwned<gchar> path(g_file_read_link("/proc/self/exe", nullptr));
  // Empty when the link cannot be read.
  return path.get() ? path.get() : "";
}

std::optional<std::string> deep_link_in(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  if (args.size() != 2) return std::nullopt;
  auto url = parse_url(args[1]);
  if (!url) return std::nullopt;
  for (const auto& s : schemes)
    if (url->scheme == s) return args[1];
  return std::nullopt;
}

std::optional<std::string> deep_link_payload(const std::vector<std::string>& args,
                                             const std::vector<std::string>& schemes) {
  auto link = deep_link_in(args, schemes);
  if (!link) return std::nullopt;
  // With ensure_ascii set, non-ASCII is written as escapes, and invalid UTF-8 is replaced rather
  // than thrown on.
  return nlohmann::json::array({*link}).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace tw::fw
