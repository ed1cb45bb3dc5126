/*
 * Builds throwaway device folders and checks two things against them. has_gpu_device must report a
 * GPU only for a dri/ entry, nvidiactl or dxg. choose_painting must set the CPU-painting variable
 * to "1" only when that search fails and the variable is unset.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/painting.hpp"

using namespace tw::fw;
namespace fs = std::filesystem;

namespace {

// A device folder of its own, holding the given entries ("dri/" makes a folder).
struct DevFolder {
  fs::path root;
  explicit DevFolder(std::initializer_list<std::string> entries) {
    char tmpl[] = "/tmp/tw-dev-XXXXXX";
    // g_mkdtemp rewrites the six X's in place, so the template must be a writable array.
    root = g_mkdtemp(tmpl);
    for (const std::string& e : entries) {
      // A trailing slash makes just a folder. Any other entry becomes a one-byte file under parent
      // folders made first, so "dri/card0" gives dri/ holding card0.
      if (e.back() == '/') {
        fs::create_directories(root / e);
      } else {
        fs::create_directories((root / e).parent_path());
        std::ofstream(root / e).put('\n');
      }
    }
  }
  ~DevFolder() { fs::remove_all(root); }
};

constexpr const char* VAR = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

}  // namespace

TEST(Painting, FindsAGpuDevice) {
  struct Case {
    std::initializer_list<std::string> entries;
    bool gpu;
  };
  const Case cases[] = {
      {{}, false},
      {{"null", "dri/"}, false},  // an empty dri/ holds no device
      {{"dri/renderD128"}, true},
      {{"dri/card0"}, true},
      {{"nvidiactl"}, true},
      {{"dxg"}, true},
  };
  for (const Case& c : cases) {
    DevFolder dev(c.entries);
    EXPECT_EQ(has_gpu_device(dev.root.string()), c.gpu) << dev.root;
  }
  EXPECT_FALSE(has_gpu_device("/nonexistent/tw-dev"));
}

TEST(Painting, AsksForCpuPaintingOnlyWithoutAGpu) {
  DevFolder none({});
  DevFolder gpu({"dri/renderD128"});

  // The variable is process-wide, so it is cleared before the first check and again at the end.
  g_unsetenv(VAR);
  choose_painting(gpu.root.string());
  EXPECT_EQ(g_getenv(VAR), nullptr);

  choose_painting(none.root.string());
  ASSERT_NE(g_getenv(VAR), nullptr);
  EXPECT_STREQ(g_getenv(VAR), "1");

  // The user's own choice stands.
  g_setenv(VAR, "0", TRUE);
  choose_painting(none.root.string());
  EXPECT_STREQ(g_getenv(VAR), "0");
  g_unsetenv(VAR);
}
