#!/usr/bin/env bash
# Builds the libraries, the recorder and the library tests for 64-bit
# Windows with Debian's MinGW-w64 and runs the tests under Wine, headless.
# Installs what it needs with apt-get. The third-party libraries that Debian
# does not package for MinGW are built from Debian's own sources, at the
# versions the Linux build uses, and kept in the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)

BUILD_DIR="${BUILD_DIR:-build-windows}"
JOBS="${JOBS:-$(nproc)}"
mkdir -p "$BUILD_DIR"
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
TOOLCHAIN="$PWD/cmake/mingw-w64-x86_64.cmake"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# ---------------------------------------------------------------- packages
bash scripts/deps.sh windows

# The versions of Debian's packages that the Linux build uses: the Windows
# build takes the same sources.
source_version() { dpkg-query -W -f='${source:Version}' "$1"; }
MINIZIP_VERSION="$(source_version libminizip-dev)"
JPEG_VERSION="$(source_version libturbojpeg0-dev)"
GTEST_VERSION="$(source_version googletest)"

# ------------------------------------------------------ third-party sources
THIRD="$BUILD_DIR/third_party"
PREFIX="$THIRD/prefix"
STAMP="minizip=$MINIZIP_VERSION jpeg=$JPEG_VERSION gtest=$GTEST_VERSION toolchain=$(sha1sum "$TOOLCHAIN" cmake/windows/minizip/CMakeLists.txt | sha1sum | cut -c1-12)"
if [ "$(cat "$PREFIX/.built" 2>/dev/null)" != "$STAMP" ]; then
  # apt-get source needs a deb-src entry for this release.
  if ! apt-get source --print-uris -qq "minizip=$MINIZIP_VERSION" >/dev/null 2>&1; then
    . /etc/os-release
    echo "test-windows: adding deb-src entries for $VERSION_CODENAME"
    $SUDO tee /etc/apt/sources.list.d/trakvue-deb-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $VERSION_CODENAME-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    $SUDO apt-get update -qq
  fi
  rm -rf "$THIRD"
  mkdir -p "$THIRD/src" "$PREFIX"
  (cd "$THIRD/src" && apt-get source -qq "minizip=$MINIZIP_VERSION" "libjpeg-turbo=$JPEG_VERSION" 2>&1 |
    grep -v "^W: Download is performed unsandboxed" || true)
  MINIZIP_SRC="$(find "$THIRD/src" -maxdepth 1 -type d -name 'minizip-*' | head -1)"
  JPEG_SRC="$(find "$THIRD/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)"
  [ -n "$MINIZIP_SRC" ] && [ -n "$JPEG_SRC" ] || { echo "test-windows: Debian sources missing" >&2; exit 1; }
  CROSS=(-G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DTRAKVUE_WINDOWS_PREFIX="$PREFIX"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX")
  cmake -S cmake/windows/minizip -B "$THIRD/build-minizip" "${CROSS[@]}" -DMINIZIP_SOURCE_DIR="$MINIZIP_SRC" >/dev/null
  cmake --build "$THIRD/build-minizip" -j "$JOBS" --target install >/dev/null
  cmake -S "$JPEG_SRC" -B "$THIRD/build-jpeg" "${CROSS[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
  cmake --build "$THIRD/build-jpeg" -j "$JOBS" --target install >/dev/null
  # GoogleTest from the sources Debian's googletest package installs.
  cmake -S /usr/src/googletest -B "$THIRD/build-gtest" "${CROSS[@]}" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$THIRD/build-gtest" -j "$JOBS" --target install >/dev/null
  echo "$STAMP" >"$PREFIX/.built"
fi

# ------------------------------------------------------------------- build
# The cross-read check compares with the Linux build's recorder and reader:
# those of LINUX_BUILD_DIR (CI's Linux build), else a small build of them.
LINUX_BUILD_DIR="${LINUX_BUILD_DIR:-build}"
if [ ! -f "$LINUX_BUILD_DIR/CMakeCache.txt" ]; then
  LINUX_BUILD_DIR="$BUILD_DIR/linux"
  cmake -S . -B "$LINUX_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAKVUE_GUI=OFF >/dev/null
fi
LINUX_BUILD_DIR="$(cd "$LINUX_BUILD_DIR" && pwd)"
cmake --build "$LINUX_BUILD_DIR" -j "$JOBS" --target dvrstation station_dump

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DTRAKVUE_WINDOWS_PREFIX="$PREFIX" -DTRAKVUE_GUI=OFF -DTRAKVUE_LINUX_BUILD_DIR="$LINUX_BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

# -------------------------------------------------------------------- test
# A Wine prefix of the build's own; its first start takes a few seconds. It
# gets a floppy drive A:, a CD drive D: and a removable drive E: for the
# copy-drive lists (TRAKVUE_TEST_WINE_DRIVES tells the test).
WINE=/usr/lib/wine/wine64
export WINEPREFIX="$BUILD_DIR/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.trakvue-drives" ]; then
  "$WINE" cmd /c exit >/dev/null 2>&1 || true
  for drive in a:floppy d:cdrom e:floppy; do
    letter="${drive%%:*}"
    mkdir -p "$BUILD_DIR/wine-drives/$letter"
    ln -sfn "$BUILD_DIR/wine-drives/$letter" "$WINEPREFIX/dosdevices/$letter:"
    "$WINE" reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d "${drive#*:}" /f >/dev/null 2>&1
  done
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.trakvue-drives"
fi
export TRAKVUE_TEST_WINE_DRIVES=1
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@" || status=$?
/usr/lib/wine/wineserver -k 2>/dev/null || true
echo "== Windows build and tests took $(( $(date +%s) - start )) s"
exit $status
