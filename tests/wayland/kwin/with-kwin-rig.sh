#!/usr/bin/env bash
# Runs a command inside a private headless KWin session and returns its exit code:
#   a private D-Bus session bus, KWin on a virtual 1024x768 output (software rendering), and
#   xdg-desktop-portal with its KDE backend.
#
#   with-kwin-rig.sh [--no-portal] [--screenshot-checks] [--animations] [--] COMMAND [ARG...]
#
#   --no-portal          no xdg-desktop-portal at all (GlobalShortcuts and Screenshot are missing)
#   --screenshot-checks  ScreenShot2 answers only programs whose installed desktop entry allows it
#   --animations         KWin animates windows as with a GPU (drawn in software, it leaves its
#                        animation effects out: the windows' fade and scale as they open and close)
#
# KWin runs without its permission checks, so fake input and (unless told otherwise) ScreenShot2
# answer any client.
# The command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR (a fresh 0700 folder), fresh HOME and
# XDG_CONFIG_HOME (KWin keeps global shortcuts in kglobalshortcutsrc there),
# DBUS_SESSION_BUS_ADDRESS, XDG_CURRENT_DESKTOP=KDE and QT_QPA_PLATFORM=wayland.
#
# Everything started here is stopped again on exit, newest first, by PID; then whatever the
# bus started for us, found by the runtime folder in its environment.
set -uo pipefail
source "$(dirname "$(realpath "$0")")/../../rig_processes.sh"

usage() {
  echo "usage: $(basename "$0") [--no-portal] [--screenshot-checks] [--animations] [--] COMMAND [ARG...]" >&2
  exit 2
}

want_portal=1
screenshot_checks=(KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1)
animations=()
while (($#)); do
  case "$1" in
    --no-portal) want_portal=0; shift ;;
    --screenshot-checks) screenshot_checks=(); shift ;;
    --animations) animations=(KWIN_EFFECTS_FORCE_ANIMATIONS=1); shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($#)) || usage

timeout_ms=${PICTAVAN_RIG_TIMEOUT_MS:-20000}
open_rig kwin

export HOME=$rig_dir/home
export XDG_RUNTIME_DIR=$rig_dir/runtime
export XDG_CONFIG_HOME=$rig_dir/config
export XDG_CACHE_HOME=$rig_dir/cache
export XDG_DATA_HOME=$rig_dir/data
export XDG_CURRENT_DESKTOP=KDE
export XDG_SESSION_TYPE=wayland
export WAYLAND_DISPLAY=pictavan-kwin
export QT_QPA_PLATFORM=wayland
unset DISPLAY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$rig_dir/bin"
chmod 700 "$XDG_RUNTIME_DIR"

# 1. A private session bus. Its environment is what the services it starts see, so the
#    Wayland variables above are set before it starts. Without the portal, a service file of
#    ours (it takes precedence over the installed one) keeps the bus from starting it.
if ((!want_portal)); then
  mkdir -p "$XDG_RUNTIME_DIR/dbus-1/services"
  printf '[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/false\n' \
    >"$XDG_RUNTIME_DIR/dbus-1/services/org.freedesktop.portal.Desktop.service"
fi
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=3 \
  3>"$rig_dir/bus-address" >"$rig_dir/dbus.log" 2>&1 </dev/null &
started+=($!)
wait_until "dbus-daemon" "$!" "$rig_dir/dbus.log" file_has_line "$rig_dir/bus-address"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$rig_dir/bus-address")

# 2. KWin. The installed binary carries a file capability (CAP_SYS_RESOURCE) that a
#    container refuses to grant at exec; a plain copy under the same file name runs.
#    llvmpipe draws on one thread to leave the shared cores to the tests. Every new window
#    gets the focus, so a test's window is the active one.
printf '[Windows]\nFocusStealingPreventionLevel=0\n' >"$XDG_CONFIG_HOME/kwinrc"
kwin_binary=$(command -v kwin_wayland) || fail "kwin_wayland is not installed"
cp "$kwin_binary" "$rig_dir/bin/kwin_wayland" || fail "could not copy $kwin_binary"
env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "${screenshot_checks[@]}" "${animations[@]}" LP_NUM_THREADS=1 \
  "$rig_dir/bin/kwin_wayland" --virtual --no-lockscreen --no-kactivities \
  --socket "$WAYLAND_DISPLAY" --width 1024 --height 768 \
  >"$rig_dir/kwin.log" 2>&1 </dev/null &
started+=($!)
wait_until "kwin_wayland" "$!" "$rig_dir/kwin.log" socket_exists "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
wait_until "kwin_wayland" "${started[-1]}" "$rig_dir/kwin.log" bus_has_name org.kde.KWin
# KWin's ScreenShot2 is there only when KWin composites with OpenGL: KWin 5.27 does with
# llvmpipe alone, KWin 6 only on a render node (/dev/dri). Without one, the tests of pictures
# fail for that reason; it is said here once.
compositing=$(dbus-send --session --print-reply --dest=org.kde.KWin /Compositor org.freedesktop.DBus.Properties.Get \
  string:org.kde.kwin.Compositing string:compositingType 2>/dev/null | sed -n 's/.*string "\(.*\)"/\1/p')
[[ $compositing == gl* ]] ||
  echo "$(basename "$0"): KWin composites with ${compositing:-nothing known}, not OpenGL (no render node?): it takes no pictures here" >&2

# 3. PipeWire, for ScreenCast streams, and its session manager.
pipewire >"$rig_dir/pipewire.log" 2>&1 </dev/null &
started+=($!)
wait_until "pipewire" "$!" "$rig_dir/pipewire.log" socket_exists "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$rig_dir/wireplumber.log" 2>&1 </dev/null &
started+=($!)

# 4. The portal and its KDE backend, started here rather than by the bus so that a failure
#    shows its log.
if ((want_portal)); then
  kde_backend=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
  [[ -x $kde_backend ]] || kde_backend=$(dpkg -L xdg-desktop-portal-kde 2>/dev/null | grep '/xdg-desktop-portal-kde$' | head -n1)
  [[ -x $kde_backend ]] || fail "xdg-desktop-portal-kde is not installed"
  "$kde_backend" >"$rig_dir/portal-kde.log" 2>&1 </dev/null &
  started+=($!)
  wait_until "xdg-desktop-portal-kde" "$!" "$rig_dir/portal-kde.log" \
    bus_has_name org.freedesktop.impl.portal.desktop.kde
  # Only the KDE backend: the others installed (wlr, gtk) are not for this desktop.
  mkdir -p "$rig_dir/portals"
  cp /usr/share/xdg-desktop-portal/portals/kde.portal "$rig_dir/portals/" || fail "the KDE portal backend is not installed"
  XDG_DESKTOP_PORTAL_DIR=$rig_dir/portals /usr/libexec/xdg-desktop-portal >"$rig_dir/portal.log" 2>&1 </dev/null &
  started+=($!)
  wait_until "xdg-desktop-portal" "$!" "$rig_dir/portal.log" bus_has_name org.freedesktop.portal.Desktop
fi

# The command keeps our standard input; run in the background so that a signal to the rig
# is acted on at once, and stopped with the rest.
"$@" <&0 &
started+=($!)
wait "${started[-1]}"
status=$?
exit "$status"
