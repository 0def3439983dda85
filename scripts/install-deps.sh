#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the project needs.
# Idempotent: when everything is present it returns at once without touching apt.
# Works as root or through sudo.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config git clang clang-format libclang-rt-14-dev
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # core libraries
  libicu-dev libboost-regex-dev libcurl4-openssl-dev libssl-dev libgumbo-dev libxlsxwriter-dev libsqlite3-dev
  # sandbox marketplace (HTTP server, picture encoders) and benchmark-only comparison parser
  libcpp-httplib-dev libjpeg62-turbo-dev libpng-dev libgif-dev libpugixml-dev
  # desktop program
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev qt6-webengine-dev libgl-dev
  fonts-wqy-microhei qt6-translations-l10n
  # the Debian package's metainfo check (scripts/build-deb.sh)
  appstream
  # headless display for GUI checks, spreadsheet conversion for the list export
  xvfb xauth libreoffice-calc-nogui
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
