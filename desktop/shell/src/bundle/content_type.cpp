/*
 * Decides the media type of a served file. content_type forces SVG for ".svg" paths, then asks
 * detect_type, and falls back to type_by_extension. detect_type matches leading byte signatures in
 * a fixed order and returns the first hit, so an earlier check wins when prefixes overlap. HTML is
 * found by a tag test that runs after all binary signatures. The extension table is only a
 * fallback, and a missing or unknown extension gives text/plain.
 */
#include "bundle/content_type.hpp"

#include <array>
#include <utility>

#include "bundle/ascii.hpp"

namespace tw::bundle {
namespace {

using Content = std::span<const std::uint8_t>;

// True when sig's bytes appear at offset at. Content that is too short gives false instead of a
// read past the end; for example, "ftyp" at 4 needs at least 8 bytes.
bool starts_with(Content c, std::string_view sig, std::size_t at = 0) {
  if (c.size() < at + sig.size()) return false;
  for (std::size_t i = 0; i < sig.size(); ++i)
    if (c[at + i] != static_cast<std::uint8_t>(sig[i])) return false;
  return true;
}

// The HTML patterns of browsers' sniffing: after leading white space, one of
// these tags (any case) followed by a blank or ">" (a "!--" comment needs none).
bool looks_like_html(Content c) {
  static constexpr std::array<std::string_view, 17> TAGS = {
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
      "<a", "<style", "<title", "<b", "<body", "<br", "<p", "<!--"};
  std::size_t i = 0;
  // A leading UTF-8 byte order mark is skipped before the white space.
  if (starts_with(c, "\xEF\xBB\xBF")) i = 3;
  while (i < c.size() && (c[i] == ' ' || c[i] == '\t' || c[i] == '\n' || c[i] == '\r' || c[i] == '\f')) ++i;
  // Short tags that are prefixes of longer ones, such as "<b" and "<body>", are told apart by the
  // byte after the tag, which must be a blank or ">".
  for (std::string_view tag : TAGS) {
    if (c.size() < i + tag.size()) continue;
    bool match = true;
    // Only the content is lowercased, because the tags are already lower case; so "<HTML " matches
    // "<html".
    for (std::size_t k = 0; k < tag.size() && match; ++k) match = ascii_lower(static_cast<char>(c[i + k])) == tag[k];
    if (!match) continue;
    if (tag == "<!--") return true;
    // A tag that ends exactly at the end of the content does not match, since the following byte
    // is needed: "<p" alone is not HTML, but "<p>" is.
    if (c.size() > i + tag.size()) {
      std::uint8_t next = c[i + tag.size()];
      if (next == ' ' || next == '>') return true;
    }
  }
  return false;
}

std::optional<std::string_view> detect_iso_media(Content c) {
  // The box type sits at offset 4 and the brand at offset 8, so 12 bytes are required before any
  // brand is read; an unknown brand falls through to video/mp4.
  if (!starts_with(c, "ftyp", 4) || c.size() < 12) return std::nullopt;
  if (starts_with(c, "M4A ", 8) || starts_with(c, "M4B ", 8) || starts_with(c, "M4P ", 8)) return "audio/mp4";
  if (starts_with(c, "avif", 8) || starts_with(c, "avis", 8)) return "image/avif";
  if (starts_with(c, "heic", 8) || starts_with(c, "heix", 8)) return "image/heic";
  if (starts_with(c, "qt  ", 8)) return "video/quicktime";
  return "video/mp4";
}

}  // namespace

std::optional<std::string_view> detect_type(Content c) {
  // Both RIFF forms need the form type at offset 8; a RIFF file of any other form goes on to the
  // later checks.
  if (starts_with(c, "RIFF") && starts_with(c, "WEBP", 8)) return "image/webp";
  if (starts_with(c, "RIFF") && starts_with(c, "WAVE", 8)) return "audio/wav";
  if (starts_with(c, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts_with(c, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with(c, "GIF87a") || starts_with(c, "GIF89a")) return "image/gif";
  if (starts_with(c, "wOFF")) return "font/woff";
  if (starts_with(c, "wOF2")) return "font/woff2";
  if (starts_with(c, "OTTO")) return "font/otf";
  // The length is given explicitly because the signature holds zero bytes, and converting a plain
  // literal would stop at the first zero.
  if (starts_with(c, std::string_view("\x00\x01\x00\x00\x00", 5))) return "font/ttf";
  if (auto iso = detect_iso_media(c)) return iso;
  if (starts_with(c, "OggS")) return "audio/ogg";
  if (starts_with(c, "ID3") || starts_with(c, "\xFF\xFB") || starts_with(c, "\xFF\xF3")) return "audio/mpeg";
  if (starts_with(c, "fLaC")) return "audio/x-flac";
  if (starts_with(c, "\x1A\x45\xDF\xA3")) return "video/webm";
  if (starts_with(c, std::string_view("\x00\x00\x01\x00", 4))) return "image/vnd.microsoft.icon";
  if (starts_with(c, "%PDF-")) return "application/pdf";
  if (starts_with(c, "PK\x03\x04")) return "application/zip";
  if (starts_with(c, "\x1F\x8B\x08")) return "application/gzip";
  if (starts_with(c, std::string_view("\x00" "asm", 4))) return "application/wasm";
  // HTML is tried last, so any binary signature above takes precedence over a leading tag.
  if (looks_like_html(c)) return "text/html";
  return std::nullopt;
}

std::string_view type_by_extension(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> TABLE = {{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  // Both slash kinds end a directory, so a dot in a folder name, as in "a.b/file", is not taken
  // for the extension.
  std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A file of no kind the table knows is text, never a page: served as HTML,
  // the host's rules or any such file would become a document of the local origin.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "text/plain";
  // The match is case-sensitive and uses only the last extension: "x.JS" and "x.tar.gz" both give
  // text/plain.
  std::string_view ext = name.substr(dot + 1);
  for (const auto& [e, type] : TABLE)
    if (e == ext) return type;
  return "text/plain";
}

std::string_view content_type(std::string_view request_path, std::span<const std::uint8_t> content) {
  // The path is checked before sniffing, so an SVG that begins with "<!--" or another listed tag
  // is not served as HTML.
  if (request_path.ends_with(".svg")) return "image/svg+xml";
  if (auto detected = detect_type(content); detected && *detected != "text/plain") return *detected;
  return type_by_extension(request_path);
}

}  // namespace tw::bundle
