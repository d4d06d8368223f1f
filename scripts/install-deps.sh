#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need. The GTK 3 headers are for
# the self-extractor's window (loaded at run time, never linked); Xvfb, xdotool, ImageMagick and the X11
# utilities let the window's tests run without a screen.
# Skips apt-get entirely when everything is present already.
set -euo pipefail
packages=(cmake ninja-build g++ clang-14 libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          libssl-dev libcli11-dev nlohmann-json3-dev binutils
          pkg-config libgtk-3-dev xvfb xauth xdotool imagemagick x11-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The presets name clang++; Debian 12 installs it as clang++-14 only unless the clang package is present.
if ! command -v clang++ >/dev/null 2>&1; then
  ln -sf "$(command -v clang++-14)" /usr/local/bin/clang++
fi
