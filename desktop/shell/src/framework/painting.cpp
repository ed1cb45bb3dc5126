#include "framework/painting.hpp"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace tw::fw {

namespace {
constexpr const char* CPU_PAINTING = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
}

bool has_gpu_device(const std::string& dev) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* node : {"nvidiactl", "dxg"})
    if (fs::exists(fs::path(dev) / node, ec)) return true;
  // Any entry of dri/ (card*, renderD*): a driver may be able to use it.
  fs::directory_iterator it(fs::path(dev) / "dri", ec);
  return !ec && it != fs::directory_iterator();
}

void choose_painting(const std::string& dev) {
  if (!has_gpu_device(dev)) g_setenv(CPU_PAINTING, "1", FALSE);
}

}  // namespace tw::fw
