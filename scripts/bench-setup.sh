#!/usr/bin/env bash
# Benchmark set-up: installs the reference barcode encoders the barcode benchmarks compare with
# (Debian libqrencode-dev and libzint-dev; linked into those benchmarks only, never into the
# program), then configures and builds every benchmark into ${VZ_BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${VZ_BUILD_DIR:-build}
JOBS=${VZ_JOBS:-$(nproc)}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ! dpkg -s libqrencode-dev libzint-dev >/dev/null 2>&1; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends libqrencode-dev libzint-dev
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
ninja -C "$BUILD_DIR" -j "$JOBS" bench
