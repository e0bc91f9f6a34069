#!/usr/bin/env bash
# Installs what Kestrova needs to build, test and run, from Debian's packages.
# Does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git file
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libcairo2-dev libdbus-1-dev
  fonts-dejavu-core fonts-noto-color-emoji
  libboost-dev libpcre2-dev libcpp-httplib-dev
  libssl-dev
  redis-server postgresql
  xvfb xauth jq
  clang libclang-rt-dev
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# redis-server and postgresql would start system services on install; the
# tests start their own in a temporary folder, so none is started here.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
  $sudo chmod 755 /usr/sbin/policy-rc.d
  trap '$sudo rm -f /usr/sbin/policy-rc.d' EXIT
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
