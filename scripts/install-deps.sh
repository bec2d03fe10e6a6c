#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the main job need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  juce-modules-source libeigen3-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxtst-dev libxdamage-dev
  libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
  libasound2-dev
  fontconfig-config fonts-dejavu-core
  xvfb xauth ccache
  amsynth zynaddsubfx-vst zam-plugins
  fst-dev
  clang libclang-rt-14-dev
  cppcheck
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
