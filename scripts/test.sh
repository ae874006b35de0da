#!/usr/bin/env bash
# Installs what the project needs, checks the format of the sources, builds, starts the test
# servers, runs every test and stops the servers. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${VZ_BUILD_DIR:-build}

bash scripts/install-deps.sh

# Every tracked C++ source of src, tests and bench must be as .clang-format writes it.
check_format() {
  local out rc=0 bad
  out=$(git ls-files -z -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' |
    xargs -0 -r -n 64 clang-format --dry-run -Werror 2>&1 >/dev/null) || rc=$?
  [ "$rc" -eq 0 ] && return 0
  bad=$(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' | sort -u)
  if [ -z "$bad" ]; then
    # clang-format itself failed (missing, or a .clang-format it cannot read).
    printf '%s\n' "$out" >&2
    echo "test: the format check could not run (clang-format failed)." >&2
  else
    echo "test: these files are not formatted as .clang-format says:" >&2
    sed 's/^/  /' <<<"$bad" >&2
    echo "test: run clang-format -i on them and commit the result." >&2
  fi
  return 1
}
check_format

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
