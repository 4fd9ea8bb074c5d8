#!/usr/bin/env bash
# Runs a command on a private X desktop and returns its exit code:
#   Xvfb (1920x1080, 24-bit, or the --size given), a private D-Bus session bus, openbox and
#   trayer.
#
#   with-rig.sh [--no-wm] [--no-tray] [--size WIDTHxHEIGHT] [--] COMMAND [ARG...]
#
# The command sees DISPLAY, XDG_RUNTIME_DIR (a fresh 0700 folder), DBUS_SESSION_BUS_ADDRESS
# and QT_QPA_PLATFORM=xcb. Everything started here is stopped again on exit, newest first,
# and then what the rig's bus started.
# Waiting for openbox and trayer needs the selection_owner helper built by CMake: its path
# comes in PICTAVAN_SELECTION_OWNER (CTest sets it through PICTAVAN_WITH_RIG), or it is
# looked up on PATH.
set -uo pipefail
source "$(dirname "$(realpath "$0")")/../rig_processes.sh"

usage() {
  echo "usage: $(basename "$0") [--no-wm] [--no-tray] [--size WIDTHxHEIGHT] [--] COMMAND [ARG...]" >&2
  exit 2
}

want_wm=1
want_tray=1
screen_size=1920x1080
while (($#)); do
  case "$1" in
    --no-wm) want_wm=0; shift ;;
    --no-tray) want_tray=0; shift ;;
    --size)
      [[ ${2:-} =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || usage
      screen_size=$2; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($#)) || usage

timeout_ms=${PICTAVAN_RIG_TIMEOUT_MS:-10000}
selection_owner=${PICTAVAN_SELECTION_OWNER:-selection_owner}

rig_dir=$(mktemp -d "${TMPDIR:-/tmp}/pictavan-rig.XXXXXX") || exit 1
chmod 700 "$rig_dir"
started=()  # PIDs in the order they were started

fail() {
  echo "with-rig: $*" >&2
  exit 1
}

teardown() {
  stop_rig "$rig_dir" "${started[@]}"
  rm -rf "$rig_dir"
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

selection_owned() { "$selection_owner" "$1" 100 >/dev/null 2>&1; }
root_has_property() { xprop -root "$1" 2>/dev/null | grep -q '# 0x'; }

export XDG_RUNTIME_DIR=$rig_dir
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# 1. The X server. -displayfd picks a free display and writes its number once the server
#    accepts connections; -noreset keeps the root picture when the last client leaves.
Xvfb -screen 0 "${screen_size}x24" -nolisten tcp -noreset -displayfd 3 3>"$rig_dir/display" \
  >"$rig_dir/xvfb.log" 2>&1 </dev/null &
started+=($!)
wait_until "Xvfb" "$!" "$rig_dir/xvfb.log" file_has_line "$rig_dir/display"
export DISPLAY=":$(head -n1 "$rig_dir/display")"

# 2. A private session bus, so nothing of the user's session (or a StatusNotifier watcher)
#    is seen, and nothing outlives the rig.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$rig_dir/bus" --print-address=3 \
  3>"$rig_dir/bus-address" >"$rig_dir/dbus.log" 2>&1 </dev/null &
started+=($!)
wait_until "dbus-daemon" "$!" "$rig_dir/dbus.log" file_has_line "$rig_dir/bus-address"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$rig_dir/bus-address")

if ((want_wm || want_tray)) && ! command -v "$selection_owner" >/dev/null; then
  fail "selection_owner helper not found (set PICTAVAN_SELECTION_OWNER)"
fi

# 3. openbox without its own Print and Alt+Print bindings, which would hold the key.
if ((want_wm)); then
  [[ -r /etc/xdg/openbox/rc.xml ]] || fail "/etc/xdg/openbox/rc.xml is missing (is openbox installed?)"
  sed '/<keybind key="\(A-\)\{0,1\}Print">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$rig_dir/rc.xml"
  ! grep -q 'key="[^"]*Print"' "$rig_dir/rc.xml" || fail "could not take the Print bindings out of rc.xml"
  openbox --sm-disable --config-file "$rig_dir/rc.xml" >"$rig_dir/openbox.log" 2>&1 </dev/null &
  started+=($!)
  wait_until "openbox" "$!" "$rig_dir/openbox.log" selection_owned WM_S0
  # Set once openbox redirects the root's map requests: from here on it manages every
  # new window.
  wait_until "openbox" "${started[-1]}" "$rig_dir/openbox.log" root_has_property _NET_SUPPORTING_WM_CHECK
fi

# 4. A tray host (XEmbed).
if ((want_tray)); then
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true --transparent false \
    >"$rig_dir/trayer.log" 2>&1 </dev/null &
  started+=($!)
  wait_until "trayer" "$!" "$rig_dir/trayer.log" selection_owned _NET_SYSTEM_TRAY_S0
fi

# The command keeps our standard input; run in the background so that a signal to the rig
# is acted on at once, and stopped with the rest.
"$@" <&0 &
started+=($!)
wait "${started[-1]}"
status=$?
exit "$status"
