#pragma once
// Everything the desktop program knows about itself, fixed at build time.
// The hosts are named once here; the policy and the update endpoints are made
// from them. A development build (CMake option TARN_DEV_STANDIN=host:port)
// points them at the local stand-in over plain http/ws; the production values
// are the defaults.
#include <array>
#include <string_view>

#if defined(TARN_DEV_STANDIN)
#define TW_GAME_HOST TARN_DEV_STANDIN
#define TW_FALLBACK_HOST TARN_DEV_STANDIN
#define TW_HTTPS "http://"
#define TW_WSS "ws://"
// The stand-in's sign-in service listens on its own port of the same host.
#define TW_SIGN_IN_SOURCE "http://" TARN_DEV_HOST ":*"
#define TW_SIGN_IN_DOMAIN TARN_DEV_STANDIN
#else
#define TW_GAME_HOST "tarnwick.com"
#define TW_FALLBACK_HOST "fallback.tarnwick.com"
#define TW_HTTPS "https://"
#define TW_WSS "wss://"
// The hosted sign-in service (Supabase) gives each project a host under its shared domain.
#define TW_SIGN_IN_DOMAIN "supabase.co"
#define TW_SIGN_IN_SOURCE "https://*." TW_SIGN_IN_DOMAIN
#endif

// The page bridge's HTTP transport on its own local host.
#define TW_BRIDGE_HTTP_ORIGIN "http://ipc.localhost"

namespace tw::config {

inline constexpr std::string_view PRODUCT_NAME = "Tarn Wick";
inline constexpr std::string_view VERSION = "0.3.1";
inline constexpr std::string_view IDENTIFIER = "com.tarnwick.game";
inline constexpr std::string_view PACKAGE_NAME = "tarn-wick";
inline constexpr std::string_view DESCRIPTION = "Tarn Wick, the fast online card game, for the desktop";
inline constexpr std::string_view COMPANY_NAME = "tarnwick";

// Relative to the folder of this file (the build reads this line too).
inline constexpr std::string_view WEB_ROOT = "../../public";
inline constexpr std::array<std::string_view, 4> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};

inline constexpr std::string_view GAME_ORIGIN_HOST = TW_GAME_HOST;
inline constexpr std::string_view FALLBACK_SERVER_HOST = TW_FALLBACK_HOST;
inline constexpr std::string_view SIGN_IN_DOMAIN = TW_SIGN_IN_DOMAIN;
inline constexpr std::string_view GAME_ORIGIN = TW_HTTPS TW_GAME_HOST;

// The origin the embedded files are served from (a custom URI scheme of the
// web view, registered secure and CORS-enabled). It is 'self' of the policy.
inline constexpr std::string_view LOCAL_SCHEME = "tarn";
inline constexpr std::string_view LOCAL_HOST = "app";
inline constexpr std::string_view LOCAL_ORIGIN = "tarn://app";

inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "font-src 'self'; "
    "img-src 'self' data:; "
    "media-src 'self'; "
    "connect-src 'self' ipc: " TW_BRIDGE_HTTP_ORIGIN
    " " TW_HTTPS TW_GAME_HOST " " TW_WSS TW_GAME_HOST
    " " TW_HTTPS TW_FALLBACK_HOST " " TW_WSS TW_FALLBACK_HOST
    " " TW_SIGN_IN_SOURCE "; "
    "base-uri 'none'; "
    "form-action 'self'; "
    "object-src 'none'";

inline constexpr std::string_view DEEP_LINK_SCHEME = "tarnwick";

inline constexpr std::array<std::string_view, 2> UPDATE_ENDPOINTS = {
    TW_HTTPS TW_GAME_HOST "/app/latest.json",
    TW_HTTPS TW_FALLBACK_HOST "/app/latest.json",
};

// base64 of the minisign public-key file keys/tarnwick.pub. The secret key
// never enters the repository: releases are signed outside it.
inline constexpr std::string_view UPDATE_PUBLIC_KEY =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNzNERUQzQjU5ODM5REVCRgpSV1MvM2ptWXRkUGVjNGRid2F6YUVvNUd0RTc4d3BXTGk5UlErS1pLbkFvUFRlaGJBYVk3cWQ2eQo=";

// Accepted: "basicUi", "quiet", "passive".
inline constexpr std::string_view UPDATE_INSTALL_MODE = "passive";

// Windows executable resources (not built on this machine).
inline constexpr int ICON_RESOURCE_ID = 32512;
inline constexpr std::array<int, 4> FILE_VERSION = {0, 3, 1, 0};

}  // namespace tw::config
