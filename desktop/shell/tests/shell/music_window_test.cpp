// The background music in the real window: WebKitGTK decodes the shipped
// AAC track through GStreamer, and the page reads its loop points from the
// file's gapless tag, so the loop it plays skips the encoder's silence.
#include <cmath>

#include "window_harness.hpp"

using namespace tw::test;

namespace {

// The shipped track's gapless tag (the media generator writes it): delay 2048,
// padding 1024 and 1,329,152 samples of music at 44.1 kHz.
constexpr double kRate = 44100;
constexpr double kDelay = 2048, kPadding = 1024, kLength = 1329152;

const char* const kDecode = R"((async () => {
  const { gaplessTag, loopPoints, MUSIC_FILE } = await import('/client/music.js');
  const bytes = await (await fetch(MUSIC_FILE)).arrayBuffer();
  const ctx = new AudioContext();
  const track = await new Promise((ok, fail) => ctx.decodeAudioData(bytes.slice(0), ok, fail));
  const loop = loopPoints(bytes, track.duration);
  ctx.close();
  return { duration: track.duration, channels: track.numberOfChannels, tag: gaplessTag(bytes), start: loop.start, end: loop.end };
})())";

}  // namespace

TEST(MusicWindow, TrackDecodesAndItsLoopPointsAreRead) {
  if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
  UserFolders f;
  Program p(f);
  ASSERT_TRUE(p.connect());
  // A small page of the local origin: the game page's own start-up stays out of the way.
  const std::string page = "tarn://app/__test/sound.html";
  p.request({{"op", "load"}, {"uri", page}});
  ASSERT_TRUE(p.wait_loaded(page, 30s));
  json r = p.await(kDecode, 40s);
  ASSERT_TRUE(r.contains("v")) << r;
  json v = r["v"];
  EXPECT_EQ(v["tag"], json::parse(R"({"delay": 2048, "padding": 1024, "length": 1329152, "rate": 44100})"));
  EXPECT_GE(v["channels"].get<int>(), 1);

  // Whichever silence the decoder keeps, the loop covers only the music.
  struct Way {
    const char* kept;
    double samples, start, end;
  };
  const Way ways[] = {
      {"delay and padding", kDelay + kLength + kPadding, kDelay / kRate, (kDelay + kLength) / kRate},
      {"the padding", kLength + kPadding, 0, kLength / kRate},
      {"nothing", kLength, 0, 0},
  };
  double duration = v["duration"].get<double>();
  const Way* way = nullptr;
  double off = 0.02;
  for (const Way& w : ways)
    if (std::abs(duration - w.samples / kRate) <= off) off = std::abs(duration - w.samples / kRate), way = &w;
  ASSERT_NE(way, nullptr) << "decoded " << duration << " s matches no known trimming";
  EXPECT_NEAR(v["start"].get<double>(), way->start, 1e-9) << "kept " << way->kept;
  EXPECT_NEAR(v["end"].get<double>(), way->end, 1e-9) << "kept " << way->kept;
}
