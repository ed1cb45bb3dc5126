/*
 * Unit tests for the handover between a second launch and the running program. They cover
 * encode_handover and HandoverReader, fed whole, byte by byte or in pieces; refusal of foreign,
 * trailing and oversized input; wait_for_endpoint's retries; splitting of NUL-separated argument
 * lists; and recognition of deep links on the command line. wait_for_endpoint gets injected
 * connect and sleep callbacks, so no real time passes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/handover.hpp"

using namespace tw::fw;

TEST(Handover, RoundTripsArgumentsAndFolder) {
  Handover h{{"/opt/tarnwick", "tarnwick://auth?code=x", "", "two words"}, "/home/p"};
  auto bytes = encode_handover(h);
  HandoverReader r;
  // The empty argument and the one with a space survive the round trip unchanged.
  ASSERT_EQ(r.feed(bytes.data(), bytes.size()), HandoverReader::State::done);
  EXPECT_EQ(r.message().args, h.args);
  EXPECT_EQ(r.message().cwd, "/home/p");
}

TEST(Handover, WaitsForTheWholeMessageByteByByte) {
  auto bytes = encode_handover({{"/opt/tarnwick"}, "/"});
  HandoverReader r;
  // Feeding stops one byte short of the end, and every byte before the last must report more.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) ASSERT_EQ(r.feed(&bytes[i], 1), HandoverReader::State::more);
  EXPECT_EQ(r.feed(&bytes.back(), 1), HandoverReader::State::done);
}

TEST(Handover, RefusesForeignOrOverlongInput) {
  const std::uint8_t junk[] = {'G', 'E', 'T', ' ', '/'};
  HandoverReader a;
  // Input that does not begin like an encoded message is refused at once, not held as more.
  EXPECT_EQ(a.feed(junk, sizeof junk), HandoverReader::State::bad);

  auto bytes = encode_handover({{"/opt/tarnwick"}, "/"});
  bytes.push_back(0);  // trailing byte after a whole message
  HandoverReader b;
  EXPECT_EQ(b.feed(bytes.data(), bytes.size()), HandoverReader::State::bad);

  // Twelve bytes only: the reader must answer bad without waiting for the rest.
  std::vector<std::uint8_t> huge = {'T', 'W', 'H', '1', 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f};
  HandoverReader c;
  EXPECT_EQ(c.feed(huge.data(), huge.size()), HandoverReader::State::bad);
}

TEST(Handover, TakesAnyRealCommandLineButRefusesAFloodEarly) {
  // The largest single argument Linux passes on, and a folder at the longest path.
  Handover big{{"/opt/tarnwick", "tarnwick://auth?code=" + std::string(128 * 1024 - 64, 'x')}, std::string(4095, 'd')};
  // The link is 21 bytes of prefix plus 131008 x's, 131029 in all, just under 128 KiB.
  auto bytes = encode_handover(big);
  HandoverReader r;
  ASSERT_EQ(r.feed(bytes.data(), bytes.size()), HandoverReader::State::done);
  EXPECT_EQ(r.message().args, big.args);

  // A message of 3 MiB, each argument small, arriving in pieces, is refused
  // well before the running program has taken in 2 MiB of it.
  Handover flood_message{std::vector<std::string>(96, std::string(32 * 1024, 'z')), "/"};
  // That is 96 arguments of 32 KiB each, 3 MiB in all, each far below the single argument accepted
  // above, so only a limit on the total can refuse it.
  auto flood_bytes = encode_handover(flood_message);
  HandoverReader flood;
  auto state = HandoverReader::State::more;
  std::size_t fed = 0;
  while (state == HandoverReader::State::more && fed < flood_bytes.size()) {
    std::size_t n = std::min<std::size_t>(64 * 1024, flood_bytes.size() - fed);
    // The pieces are 64 KiB, and the loop stops at the first answer other than more.
    state = flood.feed(flood_bytes.data() + fed, n);
    fed += n;
  }
  EXPECT_EQ(state, HandoverReader::State::bad);
  // fed includes the piece that turned bad, so staying under 2 MiB means the refusal came within
  // the first 31 pieces.
  EXPECT_LT(fed, std::size_t(2) << 20);
}

// Stands in for a connection attempt: it counts tries and collects the waits it is asked for.
struct FakeEndpoint {
  int ready_at_try = -1;  // -1: never
  int tries = 0;
  std::vector<std::chrono::milliseconds> sleeps;
  std::optional<int> connect() {
    ++tries;
    // Only a positive ready_at_try ever succeeds, and 42 is just checked to pass through as the
    // result.
    if (ready_at_try > 0 && tries >= ready_at_try) return 42;
    return std::nullopt;
  }
};

TEST(Handover, GivesUpAfterFortyTriesTwentyFiveMillisecondsApart) {
  FakeEndpoint e;
  auto fd = wait_for_endpoint([&] { return e.connect(); }, [&](auto d) { e.sleeps.push_back(d); });
  EXPECT_FALSE(fd);
  // Forty tries with 39 waits of 25 ms between them give at most 975 ms of waiting.
  EXPECT_EQ(e.tries, 40);
  // Between the tries only: no wait after the last one.
  ASSERT_EQ(e.sleeps.size(), 39u);
  for (auto d : e.sleeps) EXPECT_EQ(d, std::chrono::milliseconds(25));
}

TEST(Handover, FirstTryNeedsNoWait) {
  FakeEndpoint e;
  e.ready_at_try = 1;
  EXPECT_TRUE(wait_for_endpoint([&] { return e.connect(); }, [&](auto d) { e.sleeps.push_back(d); }));
  EXPECT_TRUE(e.sleeps.empty());
}

TEST(Handover, SplitsANulSeparatedArgumentList) {
  using namespace std::string_literals;
  // The s literal keeps the embedded NULs. Two NULs in a row give an empty argument, and the final
  // NUL adds no extra one.
  EXPECT_EQ(split_arguments("/opt/tarnwick\0tarnwick://auth?code=x\0\0two words\0"s),
            (std::vector<std::string>{"/opt/tarnwick", "tarnwick://auth?code=x", "", "two words"}));
  // Empty input gives no arguments at all, not one empty argument.
  EXPECT_TRUE(split_arguments("").empty());
  // This process's own list starts with its path.
  auto own = own_arguments();
  ASSERT_FALSE(own.empty());
  // This depends on the test binary being named tarn_shell_unit_tests.
  EXPECT_NE(own[0].find("tarn_shell_unit_tests"), std::string::npos) << own[0];
  EXPECT_NE(running_executable().find("tarn_shell_unit_tests"), std::string::npos);
}

TEST(Handover, StopsWaitingOnceTheEndpointAnswers) {
  FakeEndpoint e;
  e.ready_at_try = 5;
  auto fd = wait_for_endpoint([&] { return e.connect(); }, [&](auto d) { e.sleeps.push_back(d); });
  ASSERT_TRUE(fd);
  EXPECT_EQ(*fd, 42);
  // It stops at the first success: five tries and four waits.
  EXPECT_EQ(e.tries, 5);
  EXPECT_EQ(e.sleeps.size(), 4u);
}

TEST(DeepLinkRecognition, TakesExactlyOneAbsoluteLinkOfTheScheme) {
  const std::vector<std::string> schemes = {"tarnwick"};
  struct Case {
    std::vector<std::string> args;
    bool link;
  } cases[] = {
      {{"/opt/tarnwick", "tarnwick://auth?code=x"}, true},
      {{"/opt/tarnwick", "TARNWICK://auth"}, true},
      {{"/opt/tarnwick", "tarnwick://quit"}, true},
      {{"/opt/tarnwick"}, false},
      {{"/opt/tarnwick", "tarnwick://auth", "--more"}, false},
      {{"/opt/tarnwick", "https://example.com/"}, false},
      {{"/opt/tarnwick", "auth?code=x"}, false},
      {{"/opt/tarnwick", ""}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    auto got = deep_link_in(c.args, schemes);
    EXPECT_EQ(bool(got), c.link) << (c.args.size() > 1 ? c.args[1] : "(none)");
    if (got) {
      // The link comes back as the argument itself, so TARNWICK keeps its case.
      EXPECT_EQ(*got, c.args[1]);
    }
  }
}

TEST(DeepLinkRecognition, AcceptsAPercentThatStartsNoEscape) {
  // A web view keeps such a "%" as it is, so the link is still an absolute URL.
  EXPECT_EQ(deep_link_in({"/opt/tarnwick", "tarnwick://auth?msg=100%"}, {"tarnwick"}), "tarnwick://auth?msg=100%");
}

TEST(DeepLinkPayload, IsAJsonArrayOfTheOneLinkInAscii) {
  const std::vector<std::string> schemes = {"tarnwick"};
  // There is no payload when there is no link.
  EXPECT_EQ(deep_link_payload({"/opt/tarnwick", "tarnwick://auth?code=x"}, schemes), R"(["tarnwick://auth?code=x"])");
  EXPECT_FALSE(deep_link_payload({"/opt/tarnwick", "https://example.com/"}, schemes));
  // An argument that is not UTF-8 still makes a payload (it used to throw and skip the focusing).
  auto odd = deep_link_payload({"/opt/tarnwick", "tarnwick://auth?code=\xff\xfe"}, schemes);
  ASSERT_TRUE(odd);
  EXPECT_EQ(*odd, R"(["tarnwick://auth?code=\ufffd\ufffd"])");
}
