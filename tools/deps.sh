#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages
# (only when root, with apt-get) and the npm dev dependencies (npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PKGS=(
  # browser tests
  chromium chromium-headless-shell xvfb xauth
  # desktop program and its tests
  cmake ninja-build g++ make pkg-config libbrotli-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libsoup-3.0-dev libsodium-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev gstreamer1.0-libav gstreamer1.0-plugins-good
  # the Thai line-break tool (tools/thai-breaks.js)
  libthai-dev
  # media tools (generators and inventory checks)
  webp imagemagick ffmpeg sox
)

# one dpkg-query for all of them: a process per package took seconds
installed=" $(dpkg-query -W -f='${Package}:${Status}\n' "${APT_PKGS[@]}" 2>/dev/null | sed -n 's/:install ok installed$//p' | tr '\n' ' ' || true) "
missing=()
for p in "${APT_PKGS[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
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

# npm ci only when the lock file changed since the last install. A node_modules
# that is a link to an install shared with other checkouts is only checked:
# npm ci would empty the shared folder under everyone using it, and a fresh
# checkout's lock file is always newer than that install.
if [ -L node_modules ]; then
  if ! npm ls --all >/dev/null 2>&1; then
    echo "deps: the shared node_modules ($(readlink node_modules)) does not match package.json; update it where it lives" >&2
    exit 1
  fi
elif [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
