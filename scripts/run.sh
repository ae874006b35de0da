#!/usr/bin/env bash
# Installs what the program needs, builds it, prepares the demo databases (Firebird files opened
# by the embedded engine) and starts the program on them.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${VZ_BUILD_DIR:-build}
DEMO_DIR=${VZ_DEMO_DIR:-$ROOT/demo}

bash scripts/install-deps.sh
bash scripts/build.sh
if [ -f scripts/demo-setup.sh ]; then
  bash scripts/demo-setup.sh "$DEMO_DIR"
fi
export VZ_PROGRAM_DIR="$DEMO_DIR"
APP="$BUILD_DIR/src/main/vzconfig"
if [ ! -x "$APP" ]; then
  echo "run: the program's main window is not built yet; the demo databases are ready in $DEMO_DIR"
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$APP" "$@"
fi
exec "$APP" "$@"
