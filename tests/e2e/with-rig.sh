#!/usr/bin/env bash
# Runs a command on a private X desktop and returns its exit code:
#   Xvfb (1920x1080, 24-bit, or the --size and --depth given), a private D-Bus session bus,
#   openbox and trayer.
#
#   with-rig.sh [--no-wm] [--wm-print] [--compositor] [--no-tray] [--size WIDTHxHEIGHT] [--depth BITS] [--dpi DPI]
#               [--scale FACTOR] [--monitor [*]WIDTHxHEIGHT+X+Y]... [--] COMMAND [ARG...]
#
#   --wm-print openbox keeps its stock Print bindings (it then holds the key, as a desktop's
#              screenshot tool would); PICTAVAN_RIG_OPENBOX_CONFIG names the configuration it
#              reads, PICTAVAN_RIG_OPENBOX_CONFIG_NO_PRINT the same without them, to copy over
#              it before `openbox --reconfigure`
#   --compositor  a compositing manager that fades windows in and out (xcompmgr, 200 ms),
#              as the compositing desktops do
#   --depth    the X screen's depth: 8, 15, 16, 24 or 30 (Xvfb's visuals of that depth)
#   --dpi      the X resource Xft.dpi, loaded with xrdb before anything else starts: Qt
#              scales its windows by DPI / 96
#   --scale    QT_SCALE_FACTOR for the command
#   --monitor  a RandR 1.5 monitor (xrandr --setmonitor), once per monitor; a leading "*"
#              makes it the primary one. The screen (--size) must hold them all. The X
#              server's one output is given to the primary monitor (else the first), so no
#              monitor of the whole screen remains beside them.
#
# The command sees DISPLAY, XDG_RUNTIME_DIR (a fresh 0700 folder), DBUS_SESSION_BUS_ADDRESS
# and QT_QPA_PLATFORM=xcb, and PICTAVAN_RIG_WM_PID, the window manager's process (for tests
# that hold it up), when there is one. Everything started here is stopped again on exit,
# newest first, and then what the rig's bus started.
# Waiting for openbox and trayer needs the selection_owner helper built by CMake: its path
# comes in PICTAVAN_SELECTION_OWNER (CTest sets it through PICTAVAN_WITH_RIG), or it is
# looked up on PATH.
set -uo pipefail
source "$(dirname "$(realpath "$0")")/../rig_processes.sh"

usage() {
  echo "usage: $(basename "$0") [--no-wm] [--no-tray] [--size WIDTHxHEIGHT] [--depth BITS] [--dpi DPI]" \
    "[--wm-print] [--compositor] [--scale FACTOR] [--monitor [*]WIDTHxHEIGHT+X+Y]... [--] COMMAND [ARG...]" >&2
  exit 2
}

want_wm=1
wm_print=0
want_compositor=0
want_tray=1
screen_size=1920x1080
screen_depth=24
xft_dpi=
scale_factor=
monitors=()
while (($#)); do
  case "$1" in
    --no-wm) want_wm=0; shift ;;
    --wm-print) wm_print=1; shift ;;
    --compositor) want_compositor=1; shift ;;
    --no-tray) want_tray=0; shift ;;
    --size)
      [[ ${2:-} =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || usage
      screen_size=$2; shift 2 ;;
    --depth)
      [[ ${2:-} =~ ^(8|15|16|24|30)$ ]] || usage
      screen_depth=$2; shift 2 ;;
    --dpi)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || usage
      xft_dpi=$2; shift 2 ;;
    --scale)
      [[ ${2:-} =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
      scale_factor=$2; shift 2 ;;
    --monitor)
      [[ ${2:-} =~ ^\*?[1-9][0-9]*x[1-9][0-9]*\+[0-9]+\+[0-9]+$ ]] || usage
      monitors+=("$2"); shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($#)) || usage

timeout_ms=${PICTAVAN_RIG_TIMEOUT_MS:-10000}
selection_owner=${PICTAVAN_SELECTION_OWNER:-selection_owner}

# The rig's folder is the runtime folder too.
open_rig rig ""

selection_owned() { "$selection_owner" "$1" 100 >/dev/null 2>&1; }
root_has_property() { xprop -root "$1" 2>/dev/null | grep -q '# 0x'; }

export XDG_RUNTIME_DIR=$rig_dir
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
[[ -z $scale_factor ]] || export QT_SCALE_FACTOR=$scale_factor

# 1. The X server. -displayfd picks a free display and writes its number once the server
#    accepts connections; -noreset keeps the root picture when the last client leaves.
Xvfb -screen 0 "${screen_size}x${screen_depth}" -nolisten tcp -noreset -displayfd 3 3>"$rig_dir/display" \
  >"$rig_dir/xvfb.log" 2>&1 </dev/null &
started+=($!)
wait_until "Xvfb" "$!" "$rig_dir/xvfb.log" file_has_line "$rig_dir/display"
export DISPLAY=":$(head -n1 "$rig_dir/display")"

# Display settings that programs read when they start: the resources, then the monitors.
if [[ -n $xft_dpi ]]; then
  echo "Xft.dpi: $xft_dpi" | xrdb -merge - || fail "xrdb could not set Xft.dpi"
fi
if ((${#monitors[@]})); then
  # Sizes in millimetres at 96 DPI; xrandr wants them beside the pixels.
  output=$(xrandr | awk '$2 == "connected" { print $1; exit }')
  [[ -n $output ]] || fail "the X server names no connected output"
  owner=0
  for i in "${!monitors[@]}"; do [[ ${monitors[i]} == \** ]] && owner=$i; done
  for i in "${!monitors[@]}"; do
    spec=${monitors[i]#\*}
    [[ $spec =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]
    name=RIG-$i
    [[ ${monitors[i]} == \** ]] && name="*$name"
    geometry="${BASH_REMATCH[1]}/$((BASH_REMATCH[1] * 254 / 960))x${BASH_REMATCH[2]}/$((BASH_REMATCH[2] * 254 / 960))+${BASH_REMATCH[3]}+${BASH_REMATCH[4]}"
    outputs=none
    ((i == owner)) && outputs=$output
    xrandr --setmonitor "$name" "$geometry" "$outputs" >/dev/null || fail "xrandr could not set monitor ${monitors[i]}"
  done
fi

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

# 3. openbox without its own Print and Alt+Print bindings, which would hold the key (unless
#    --wm-print asks for them).
if ((want_wm)); then
  [[ -r /etc/xdg/openbox/rc.xml ]] || fail "/etc/xdg/openbox/rc.xml is missing (is openbox installed?)"
  sed '/<keybind key="\(A-\)\{0,1\}Print">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$rig_dir/rc-no-print.xml"
  ! grep -q 'key="[^"]*Print"' "$rig_dir/rc-no-print.xml" || fail "could not take the Print bindings out of rc.xml"
  if ((wm_print)); then
    grep -q 'key="Print"' /etc/xdg/openbox/rc.xml || fail "the stock rc.xml binds no Print"
    cp /etc/xdg/openbox/rc.xml "$rig_dir/rc.xml"
  else
    cp "$rig_dir/rc-no-print.xml" "$rig_dir/rc.xml"
  fi
  export PICTAVAN_RIG_OPENBOX_CONFIG=$rig_dir/rc.xml PICTAVAN_RIG_OPENBOX_CONFIG_NO_PRINT=$rig_dir/rc-no-print.xml
  openbox --sm-disable --config-file "$rig_dir/rc.xml" >"$rig_dir/openbox.log" 2>&1 </dev/null &
  started+=($!)
  export PICTAVAN_RIG_WM_PID=$!
  wait_until "openbox" "$!" "$rig_dir/openbox.log" selection_owned WM_S0
  # Set once openbox redirects the root's map requests: from here on it manages every
  # new window.
  wait_until "openbox" "${started[-1]}" "$rig_dir/openbox.log" root_has_property _NET_SUPPORTING_WM_CHECK
fi

# A compositing manager, fading out in 20 steps of 10 ms; it owns _NET_WM_CM_S0 once it runs.
if ((want_compositor)); then
  xcompmgr -f -O 0.05 -I 0.05 -D 10 >"$rig_dir/xcompmgr.log" 2>&1 </dev/null &
  started+=($!)
  wait_until "xcompmgr" "$!" "$rig_dir/xcompmgr.log" selection_owned _NET_WM_CM_S0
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
