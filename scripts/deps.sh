#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# This is the only list of them. Returns at once when all are present.
# `deps.sh windows` adds what the Windows build and its tests under Wine
# need (scripts/test-windows.sh).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libwxgtk3.2-dev libgtk-3-dev libcairo2-dev libpango1.0-dev
  fonts-liberation2
  libopencv-dev
  zlib1g-dev libminizip-dev libdeflate-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libxxhash-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils libxtst-dev imagemagick openbox xfwm4 xfconf dbus-x11 ffmpeg
  wodim genisoimage
  zip unzip pigz python3
  gnumeric locales tzdata
)
if [ "${1:-}" = windows ]; then
  PACKAGES+=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev nasm wine64 dpkg-dev
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
