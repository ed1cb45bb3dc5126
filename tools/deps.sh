#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages
# (only when root, with apt-get) and the npm dev dependencies (npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PKGS=(
  # browser tests
  chromium xvfb xauth
  # desktop program and its tests
  cmake ninja-build g++ make pkg-config libbrotli-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libsoup-3.0-dev libsodium-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev gstreamer1.0-libav gstreamer1.0-plugins-good
  # media tools (generators and inventory checks)
  webp imagemagick ffmpeg sox
)

missing=()
for p in "${APT_PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    echo "deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "deps: missing Debian packages (run as root to install): ${missing[*]}" >&2
  fi
fi

# npm ci only when the lock file changed since the last install
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
