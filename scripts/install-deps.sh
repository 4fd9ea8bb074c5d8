#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orvik Pictavan needs.
# Safe to run again: it only installs what is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config clang libclang-rt-14-dev
  # libraries the program links
  qt6-base-dev qt6-qpa-plugins libgl-dev libjpeg62-turbo-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-shm0-dev libxcb-randr0-dev
  libpipewire-0.3-dev
  # fonts the windows are drawn with (Arial-compatible metrics)
  fonts-liberation fontconfig
  # test and benchmark libraries, independent decoders
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev libjpeg-turbo-progs libxcb-xtest0-dev
  # the X test rig
  xvfb xdotool x11-utils x11-xserver-utils openbox trayer dbus xauth scrot libglib2.0-bin
  # the KWin test rig: KWin drawn by llvmpipe, the portal with its KDE backend (a Qt 5
  # program, hence qtwayland5), Breeze window frames, PipeWire, and the fake-input protocol
  # for the tests' key presser
  kwin-wayland kwin-style-breeze libegl-mesa0 libgl1-mesa-dri xdg-desktop-portal
  xdg-desktop-portal-kde qtwayland5 qt6-wayland pipewire wireplumber
  plasma-wayland-protocols libwayland-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
