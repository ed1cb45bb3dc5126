// Serving embedded files through the asset server against a bare Brotli
// decode of the same stream into a buffer of the right size. The ratio is
// what lookup, growth of the output buffer and the response cost.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bundle/asset_server.hpp"
#include "bundle/embedded.hpp"

namespace {

using namespace tw::bundle;

// The composition root, the style sheet, the largest text module, the music
// (the largest sound file) and a small icon.
std::vector<std::string> files() {
  std::string music = "/audio/music.m4a";
  std::uint64_t largest = 0;
  for (const AssetEntry& e : embedded_assets().entries)
    if (e.key.ends_with(".m4a") && e.length > largest) {
      largest = e.length;
      music = std::string(e.key);
    }
  return {"/app.js", "/style.css", "/i18n.js", music, "/ui/icons/gear.webp"};
}

const AssetServer& server() {
  static const AssetServer s = std::move(*AssetServer::create(embedded_assets(), default_server_options()));
  return s;
}

void serve(benchmark::State& state, const char* key) {
  const std::string url = "tarn://app" + std::string(key);
  if (!find_entry(embedded_assets(), key)) {
    state.SkipWithError("not in the web root");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    Response r = server().serve(url);
    bytes = r.body.size();
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void lookup_and_get(benchmark::State& state, const char* key) {
  if (!find_entry(embedded_assets(), key)) {
    state.SkipWithError("not in the web root");
    return;
  }
  for (auto _ : state) {
    auto bytes = get(embedded_assets(), key);
    benchmark::DoNotOptimize(bytes->data());
  }
}

void bare_decode(benchmark::State& state, const char* key) {
  auto stream = stored_stream(embedded_assets(), key);
  if (!stream) {
    state.SkipWithError("not in the web root");
    return;
  }
  // Like every read, into a new buffer; unlike a read, its size is known.
  const std::size_t size = get(embedded_assets(), key)->size();
  for (auto _ : state) {
    auto* out = static_cast<std::uint8_t*>(std::malloc(size + 1));
    std::size_t out_size = size + 1;
    auto r = BrotliDecoderDecompress(stream->size(), stream->data(), &out_size, out);
    if (r != BROTLI_DECODER_RESULT_SUCCESS || out_size != size) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["stream_bytes"] = static_cast<double>(stream->size());
}

// Keeps each benchmark's CPU time per iteration (the median when repeated)
// to print the ratios at the end. CPU time, since other work on the machine
// stretches wall time unevenly.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || (r.run_type == Run::RT_Iteration && !times.count(r.run_name.str())))
        times[r.run_name.str()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<std::string> FILES = files();
  for (const std::string& file : FILES) {
    const char* key = file.c_str();
    benchmark::RegisterBenchmark(("serve" + file).c_str(), serve, key);
    benchmark::RegisterBenchmark(("get" + file).c_str(), lookup_and_get, key);
    benchmark::RegisterBenchmark(("bare_decode" + file).c_str(), bare_decode, key);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nCPU time per request against the bare decode:  serve   get\n");
  for (const std::string& file : FILES) {
    auto s = reporter.times.find("serve" + file);
    auto g = reporter.times.find("get" + file);
    auto b = reporter.times.find("bare_decode" + file);
    if (s == reporter.times.end() || g == reporter.times.end() || b == reporter.times.end()) {
      std::printf("  %-40s not measured\n", file.c_str());
      continue;
    }
    std::printf("  %-40s %.3f   %.3f\n", file.c_str(), s->second / b->second, g->second / b->second);
  }
  const AssetTable& t = embedded_assets();
  std::uint64_t stored = 0;
  for (const AssetEntry& e : t.entries) stored += e.length;
  std::printf("embedded: %zu files, %llu bytes of streams\n", t.entries.size(),
              static_cast<unsigned long long>(stored));
  benchmark::Shutdown();
  return 0;
}
