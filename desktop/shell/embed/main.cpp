// tarn_embed: turns a web root into the asset table's sources.
//   tarn_embed --root DIR --out-dir DIR --name NAME --function NS::FN [--quality 0..11]
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "source_writer.hpp"
#include "table_builder.hpp"
#include "web_root.hpp"

// Reads the web root, compresses it into an asset table and writes the table's sources, in that
// order. It exits with 2 on bad arguments and with 1 when a step fails, writing the step's message
// to stderr.
int main(int argc, char** argv) {
  std::string root, out_dir, name, function;
  int quality = 11;
  // Flags are read in pairs. A last flag with no value after it is dropped without notice:
  // "--root" alone at the end leaves root empty, and the usage check then rejects it.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view flag = argv[i];
    std::string value = argv[i + 1];
    if (flag == "--root") root = value;
    else if (flag == "--out-dir") out_dir = value;
    else if (flag == "--name") name = value;
    else if (flag == "--function") function = value;
    else if (flag == "--quality") quality = std::atoi(value.c_str());
    else {
      std::fprintf(stderr, "tarn_embed: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (root.empty() || out_dir.empty() || name.empty() || function.empty() || quality < 0 || quality > 11) {
    std::fprintf(stderr, "usage: tarn_embed --root DIR --out-dir DIR --name NAME --function NS::FN [--quality 0..11]\n");
    return 2;
  }
  // libsodium must be started before any of its functions are used. A negative result means it
  // could not start.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "tarn_embed: libsodium failed to start\n");
    return 1;
  }
  auto files = tw::embed::read_web_root(root);
  if (!files) {
    std::fprintf(stderr, "tarn_embed: %s\n", files.error().message.c_str());
    return 1;
  }
  auto table = tw::embed::build_table(std::move(*files), quality);
  if (!table) {
    std::fprintf(stderr, "tarn_embed: %s\n", table.error().message.c_str());
    return 1;
  }
  auto written = tw::embed::write_sources(*table, out_dir, {name, function});
  if (!written) {
    std::fprintf(stderr, "tarn_embed: %s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
