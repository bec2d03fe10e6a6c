#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: packages
# already present are left alone. Run as root or with sudo.
#   install-deps.sh           everything: the build, the tests, the static
#                             analysis, the sanitizer builds, the peer plug-ins
#   install-deps.sh --plugin  only what building the plug-in (and lumohost) needs
set -euo pipefail

# What the plug-in and the tools build from.
build_packages=(
  build-essential cmake ninja-build pkg-config git ccache
  juce-modules-source libeigen3-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxtst-dev
  libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
  fontconfig-config fonts-dejavu-core
)
# What the tests, benchmarks and checks add: test frameworks, the X server
# the editor tests open windows on, the peer plug-ins they load, clang for
# the sanitizer and fuzz builds, cppcheck.
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxdamage-dev libasound2-dev
  xvfb xauth
  amsynth zynaddsubfx-vst zam-plugins
  fst-dev
  clang libclang-rt-14-dev
  cppcheck
)

case "${1:-}" in
  "") packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  --plugin) packages=("${build_packages[@]}") ;;
  *) echo "usage: install-deps.sh [--plugin]" >&2; exit 2 ;;
esac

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
