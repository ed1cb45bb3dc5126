#pragma once
// How the web view paints. Without a GPU the web view's GL is Mesa's software
// renderer, and painting through it costs a shader build for every kind of
// drawing a page uses before its first frame shows; the web view's own CPU
// painting draws the same pictures without that wait.
#include <string>

namespace tw::fw {

// Whether `dev` (the device folder, "/dev") holds a device a GL driver can
// render on: a DRM node, NVIDIA's control device or WSL's GPU device.
bool has_gpu_device(const std::string& dev);

// Asks the web view for CPU painting when there is no GPU device; a choice the
// user made in the environment is kept. Call before any web view exists and
// before other threads run (it sets an environment variable).
void choose_painting(const std::string& dev = "/dev");

}  // namespace tw::fw
