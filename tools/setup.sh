#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kelmorant needs.
# Idempotent: when everything is present it only checks and returns. Extra package
# names given as arguments are installed too.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  libwxgtk3.2-dev libwxgtk-gl3.2-1
  libgl-dev libglu1-mesa-dev mesa-utils libgl1-mesa-dri
  xvfb xauth xdotool openbox x11-utils
  libtiff-dev libopenjp2-7-dev libcminpack-dev libeigen3-dev zlib1g-dev libdeflate-dev libjpeg-dev
  libgtest-dev googletest
  python3 python3-pydicom python3-gdcm python3-nibabel python3-numpy python3-scipy python3-skimage python3-vtk9 python3-meshio python3-tifffile python3-pil python3-freetype fonts-cabin
  dcmtk libgdcm-tools imagemagick libtiff-tools zip teem-apps
)
# Callers may ask for more (the fuzz build asks for clang).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
