#pragma once
// What the build put into the executable.
#include <cstdint>
#include <span>

#include "bundle/asset_table.hpp"

namespace tw::bundle {

// Every file of the web root.
const AssetTable& embedded_assets();

// The bundle's icon file (icons/icon.ico); empty when the build had none.
std::span<const std::uint8_t> embedded_icon_file();

}  // namespace tw::bundle
