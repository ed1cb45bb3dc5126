#pragma once
// The media type of a served file.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tw::bundle {

// A small signature detector for the formats a web root holds: images,
// fonts, audio and video containers, archives and HTML documents.
std::optional<std::string_view> detect_type(std::span<const std::uint8_t> content);

// By the text after the last "." of the path's last segment; "text/plain"
// for no extension or one not in the table (pages are found by the detector).
std::string_view type_by_extension(std::string_view path);

// ".svg" paths are SVG whatever they hold; then the detector (whose
// "text/plain" counts as no answer); then the extension.
std::string_view content_type(std::string_view request_path, std::span<const std::uint8_t> content);

}  // namespace tw::bundle
