#pragma once
// Writes a built table as sources for the build: NAME.bin (the streams),
// NAME.S (which pulls NAME.bin in with .incbin) and NAME.cpp (the index).
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "table_builder.hpp"

namespace tw::embed {

struct SourceNames {
  std::string name;      // file stem and symbol stem: [A-Za-z0-9_]+
  std::string function;  // qualified name of the accessor, e.g. tw::bundle::embedded_assets
};

// True when all three files are written, else the error.
bundle::Result<bool> write_sources(BuiltTable& table, const std::filesystem::path& out_dir,
                                   const SourceNames& names);

}  // namespace tw::embed
