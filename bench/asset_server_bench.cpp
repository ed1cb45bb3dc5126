// Serving embedded files through the asset server against a bare Brotli
// decode of the same stream into a buffer of the right size (what lookup,
// growth of the output buffer and the response cost) and against a plain
// memory copy of the file into a new buffer (the least a request can cost).
// The whole table is read once per iteration as built (media, and text past
// the table's decode budget, stored in uncompressed meta-blocks) and as every
// file compressed, which this program rebuilds from the embedded files at start.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bundle/asset_server.hpp"
#include "bundle/embedded.hpp"
#include "table_builder.hpp"

namespace {

using namespace tw::bundle;
namespace embed = tw::embed;

// The largest stored file whose key ends with `suffix`.
std::string largest(std::string_view suffix, std::string fallback) {
  std::uint64_t size = 0;
  for (const AssetEntry& e : embedded_assets().entries)
    if (e.key.ends_with(suffix) && e.length > size) {
      size = e.length;
      fallback = std::string(e.key);
    }
  return fallback;
}

// The composition root, the style sheet, the largest text module, the music
// (the largest sound file), the largest picture and a small icon.
std::vector<std::string> files() {
  return {"/app.js", "/style.css", "/i18n.js", largest(".m4a", "/audio/music.m4a"), largest(".webp", "/og.webp"),
          "/ui/icons/gear.webp"};
}

// The same files with every one of them compressed, as the table was built before.
embed::BuiltTable& all_compressed() {
  static embed::BuiltTable table = [] {
    std::vector<embed::WebFile> files;
    for (const AssetEntry& e : embedded_assets().entries) {
      Bytes b = *get(embedded_assets(), e.key);
      files.push_back({std::string(e.key), {}, std::vector<std::uint8_t>(b.data(), b.data() + b.size())});
    }
    std::fprintf(stderr, "compressing %zu files at quality 11 for the all-compressed table...\n", files.size());
    auto built = embed::build_table(std::move(files), 11, -std::numeric_limits<double>::infinity(),
                                     embed::NO_DECODE_BUDGET);
    if (!built) {
      std::fprintf(stderr, "%s\n", built.error().message.c_str());
      std::exit(1);
    }
    return std::move(*built);
  }();
  return table;
}

const AssetServer& server() {
  static const AssetServer s = std::move(*AssetServer::create(embedded_assets(), default_server_options()));
  return s;
}

const AssetServer& all_compressed_server() {
  static const AssetServer s = std::move(*AssetServer::create(all_compressed().view(), default_server_options()));
  return s;
}

void serve_from(benchmark::State& state, const AssetServer& server, const char* key) {
  const std::string url = "tarn://app" + std::string(key);
  if (!find_entry(embedded_assets(), key)) {
    state.SkipWithError("not in the web root");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    Response r = server.serve(url);
    bytes = r.body.size();
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void serve(benchmark::State& state, const char* key) { serve_from(state, server(), key); }

void serve_all_compressed(benchmark::State& state, const char* key) {
  serve_from(state, all_compressed_server(), key);
}

// The least a request can cost: the file copied into a new buffer.
void memory_copy(benchmark::State& state, const char* key) {
  auto file = get(embedded_assets(), key);
  if (!file) {
    state.SkipWithError("not in the web root");
    return;
  }
  for (auto _ : state) {
    auto* out = static_cast<std::uint8_t*>(std::malloc(file->size()));
    std::memcpy(out, file->data(), file->size());
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file->size()));
}

std::size_t stored_bytes(const AssetTable& table) {
  std::size_t n = 0;
  for (const AssetEntry& e : table.entries) n += e.length;
  return n;
}

// Every file of a table read once.
void whole_table(benchmark::State& state, const AssetTable& table) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const AssetEntry& e : table.entries) {
      auto file = get(table, e.key);
      if (!file) {
        state.SkipWithError("a file did not decode");
        return;
      }
      bytes += file->size();
      benchmark::DoNotOptimize(file->data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["files"] = static_cast<double>(table.entries.size());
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

// Keeps each benchmark's CPU time per iteration in seconds (the median when repeated)
// to print the ratios at the end. CPU time, since other work on the machine
// stretches wall time unevenly.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || (r.run_type == Run::RT_Iteration && !times.count(r.run_name.str())))
        times[r.run_name.str()] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<std::string> FILES = files();
  // On a busy machine even CPU time swells now and then: the least of the
  // repetitions is printed beside the median.
  const auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  benchmark::RegisterBenchmark("whole_table/as_built", [](benchmark::State& s) { whole_table(s, embedded_assets()); })
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", least);
  benchmark::RegisterBenchmark("whole_table/all_compressed",
                               [](benchmark::State& s) { whole_table(s, all_compressed().view()); })
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", least);
  for (const std::string& file : FILES) {
    const char* key = file.c_str();
    benchmark::RegisterBenchmark(("serve" + file).c_str(), serve, key);
    benchmark::RegisterBenchmark(("serve_all_compressed" + file).c_str(), serve_all_compressed, key);
    benchmark::RegisterBenchmark(("get" + file).c_str(), lookup_and_get, key);
    benchmark::RegisterBenchmark(("bare_decode" + file).c_str(), bare_decode, key);
    benchmark::RegisterBenchmark(("memory_copy" + file).c_str(), memory_copy, key);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto time_of = [&](const std::string& name) {
    auto it = reporter.times.find(name);
    return it == reporter.times.end() ? -1.0 : it->second;
  };
  std::printf("\nCPU time per request against the bare decode:  serve   get\n");
  for (const std::string& file : FILES) {
    const double s = time_of("serve" + file), g = time_of("get" + file), b = time_of("bare_decode" + file);
    if (s < 0 || g < 0 || b < 0) {
      std::printf("  %-40s not measured\n", file.c_str());
      continue;
    }
    std::printf("  %-40s %.3f   %.3f\n", file.c_str(), s / b, g / b);
  }
  std::printf("\nCPU time per request against a memory copy of the file:  serve   get   serve (all compressed)\n");
  for (const std::string& file : FILES) {
    const double s = time_of("serve" + file), g = time_of("get" + file), m = time_of("memory_copy" + file);
    const double c = time_of("serve_all_compressed" + file);
    if (s < 0 || g < 0 || m < 0 || c < 0) {
      std::printf("  %-40s not measured\n", file.c_str());
      continue;
    }
    std::printf("  %-40s %6.3f %6.3f %8.3f   (copy %.1f us)\n", file.c_str(), s / m, g / m, c / m, m * 1e6);
  }
  const double built = time_of("whole_table/as_built"), packed = time_of("whole_table/all_compressed");
  if (built >= 0 && packed >= 0)
    std::printf("\nwhole table read once (CPU): %.2f ms as built, %.2f ms with every file compressed "
                "(streams: %zu bytes, %zu bytes)\n",
                built * 1e3, packed * 1e3, stored_bytes(embedded_assets()), stored_bytes(all_compressed().view()));
  const AssetTable& t = embedded_assets();
  std::uint64_t stored = 0;
  for (const AssetEntry& e : t.entries) stored += e.length;
  std::printf("embedded: %zu files, %llu bytes of streams\n", t.entries.size(),
              static_cast<unsigned long long>(stored));
  benchmark::Shutdown();
  return 0;
}
