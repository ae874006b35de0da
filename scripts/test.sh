#!/usr/bin/env bash
# Installs what the project needs, builds it, starts the test servers, runs every test and stops
# the servers. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${VZ_BUILD_DIR:-build}

bash scripts/install-deps.sh
bash scripts/build.sh

export VZ_TEST_STATE=${VZ_TEST_STATE:-/tmp/vz-test-servers}
# Servers already running (shared with other runs) are used and left running; only those this
# run starts are stopped at its end.
VZ_TEST_STARTED=$(mktemp)
export VZ_TEST_STARTED
cleanup() {
  bash "$ROOT/scripts/test-servers.sh" stop || true
  rm -f "$VZ_TEST_STARTED"
}
trap cleanup EXIT
bash scripts/test-servers.sh start
# shellcheck disable=SC1091
source "$VZ_TEST_STATE/servers.env"
export VZ_TEST_REQUIRE_SERVERS=1
export QT_QPA_PLATFORM=offscreen

cd "$BUILD_DIR"
ctest --output-on-failure -j "${VZ_TEST_JOBS:-$(nproc)}" --timeout 900
