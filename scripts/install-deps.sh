#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git ca-certificates openssl clang-format
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  postgresql postgresql-client libpq-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libjpeg-dev libxlsxwriter-dev libdmtx-dev libdmtx0b
  libzxing-dev zxing-cpp-tools dmtx-utils zbar-tools python3-aiosmtpd poppler-utils libxml2-utils
  xvfb xauth fonts-dejavu-core fonts-dejavu-extra
  procps iproute2 util-linux
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
