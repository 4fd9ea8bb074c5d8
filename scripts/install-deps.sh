#!/usr/bin/env bash
# Installs the Debian packages Orvik Pictavan needs:
#   install-deps.sh run    what building and running the program need
#   install-deps.sh test   that, and the tests' tools: test libraries, independent decoders,
#                          the X test rig, packaging and desktop-file checkers
# Safe to run again: it only installs what is missing.
set -euo pipefail

RUN_PACKAGES=(
  # toolchain (dpkg-dev, in build-essential, also works out the package's Depends)
  build-essential cmake pkg-config
  # libraries the program links
  qt6-base-dev qt6-qpa-plugins qt6-wayland libgl-dev libjpeg62-turbo-dev
  # the toolkit's Wayland connection: its platform native interface and libwayland-client
  qt6-base-private-dev libwayland-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xinput-dev
  libpipewire-0.3-dev
  # the --shot command's plain D-Bus call, which loads no toolkit
  libdbus-1-dev
  # fonts the windows are drawn with (Arial-compatible metrics)
  fonts-liberation fontconfig
)

TEST_PACKAGES=(
  # the settings-file fuzzer is built by clang with libFuzzer
  clang libclang-rt-dev
  # test and benchmark libraries, independent decoders
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev libjpeg-turbo-progs libxcb-xtest0-dev
  # the X test rig, and scrot as the benchmarks' peer
  xvfb xdotool x11-utils x11-xserver-utils openbox trayer dbus xauth scrot libglib2.0-bin
  # a compositing manager that fades windows out, for the shots under one
  xcompmgr
  # checks of the installed files and of the Debian package
  desktop-file-utils appstream man-db lintian
  # minimal Debian systems to install the package into, and the Debian 13 stage's own; the
  # desktop rigs keep their installed systems packed with zstd
  debootstrap zstd
  # the sway test rig: headless sway with its tray host and background, the wlr and gtk
  # portal backends, the compositor's own grab and key presses, PipeWire
  sway swaybg grim wtype xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
  # waybar: a StatusNotifierItem host that a test starts after the program
  waybar
  pipewire wireplumber libwayland-dev
)

# The KWin test rig: KWin drawn in software, the portal with its KDE backend (a Qt 5 program on
# Debian 12, hence qtwayland5), Breeze window frames, the fake-input protocol for the tests'
# key presser, and waybar as a tray host. Debian 12's KWin 5.27 runs every KWin test. Debian
# 13's KWin 6 composites with OpenGL, and so offers ScreenShot2, only on a render node, which
# these machines do not have: there only the KWin tests that need no picture run (the keys
# through the portal, the program's KWin scripts).
KWIN_RIG_PACKAGES=(
  kwin-wayland kwin-style-breeze libegl-mesa0 libgl1-mesa-dri xdg-desktop-portal-kde qtwayland5
  plasma-wayland-protocols waybar
)

release=$(. /etc/os-release && echo "${VERSION_ID%%.*}")

# The GNOME test rig (headless GNOME Shell 48 with its portal backend, Settings' shortcut
# keys, the AppIndicator extension as a tray host), on Debian 13 and newer only: Debian 12's
# GNOME 43 has no GlobalShortcuts portal.
GNOME_TEST_PACKAGES=(
  gnome-shell xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk pipewire wireplumber
  gnome-settings-daemon gnome-shell-extension-appindicator dbus-daemon libglib2.0-bin libgl1-mesa-dri
)

case "${1:-}" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  test)
    PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${KWIN_RIG_PACKAGES[@]}")
    ;;
  *) echo "usage: $(basename "$0") run|test" >&2; exit 2 ;;
esac
debian_release=$(. /etc/os-release && echo "${VERSION_ID:-0}")
if [ "${1:-}" = test ] && [ "${debian_release%%.*}" -ge 13 ] 2>/dev/null; then
  PACKAGES+=("${GNOME_TEST_PACKAGES[@]}")
fi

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
