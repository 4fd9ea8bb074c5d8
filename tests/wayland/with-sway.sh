#!/usr/bin/env bash
# Runs a command inside a private headless sway session and returns its exit code:
#   a private D-Bus session bus, PipeWire and WirePlumber, sway (one or more headless
#   outputs of 1920x1080, or the --size given; no GPU: pixman), swaybar as the tray host
#   (StatusNotifierItem), and xdg-desktop-portal with its wlr and gtk backends.
#
#   with-sway.sh [--bg PNG] [--size WIDTHxHEIGHT] [--outputs N] [--cast-output NAME]
#                [--print-command CMD] [--no-portal] [--no-bar] [--] COMMAND [ARG...]
#
#   --bg PNG             the background of every output (`bg PNG fill`); a flat red otherwise
#   --outputs N          N headless outputs side by side, HEADLESS-1 leftmost at 0,0
#   --cast-output NAME   the output the wlr backend gives a screen cast (HEADLESS-1 unless told)
#   --print-command CMD  sway runs CMD when Print is pressed (`bindsym Print exec CMD`)
#   --no-portal          no xdg-desktop-portal at all (the Screenshot portal is missing)
#   --no-bar             no swaybar: no tray host on the bus
#
# sway refuses to run as root: started as root, the script runs itself again as the user
# nobody (PICTAVAN_RIG_USER, uid:gid), from a copy it can read (below), with a clean
# environment that keeps PATH, LANG and every PICTAVAN_* and GTEST_* variable. The command
# sees WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR (a fresh 0700 folder of that user),
# XDG_CONFIG_HOME, HOME, DBUS_SESSION_BUS_ADDRESS, XDG_CURRENT_DESKTOP=sway and
# QT_QPA_PLATFORM=wayland.
#
# The ScreenCast path of xdg-desktop-portal-wlr needs the screencopy shim preloaded (see
# screencopy_dmabuf_shim.c); its path comes in PICTAVAN_SCREENCOPY_SHIM. Without it the
# backend runs plain (Screenshot works, ScreenCast does not).
#
# Everything started here is stopped again on exit, newest first, by PID; then whatever the
# bus started for us (the portal backends), found by the runtime folder in its environment.
set -uo pipefail

usage() {
  echo "usage: $(basename "$0") [--bg PNG] [--size WxH] [--outputs N] [--cast-output NAME] [--print-command CMD] [--no-portal] [--no-bar] [--] COMMAND [ARG...]" >&2
  exit 2
}

# The rig user may not enter the folder this runs from (a checkout in a 0700 home, root's
# included). So it runs from a copy in a fresh folder of its own: this script and its helper,
# and every file the command line or a PICTAVAN_* variable names (the rig's background, its
# helper programs, the test, the program under test with its module). The copy is removed
# when the rig ends.
if [[ $(id -u) == 0 ]]; then
  rig_user=${PICTAVAN_RIG_USER:-65534:65534}
  here=$(dirname "$(realpath "$0")")
  unset PICTAVAN_RIG_COPY
  copy=$(mktemp -d /tmp/pictavan-sway-copy.XXXXXX) || exit 1
  trap 'rm -rf "$copy"' EXIT
  mkdir "$copy/wayland"
  cp "$here/with-sway.sh" "$copy/wayland/" && cp "$here/../rig_processes.sh" "$copy/" || exit 1
  carried=()  # the command line, then the kept variables, with each file's copy in its place
  carry() {
    local folder=$copy/${#carried[@]} file
    if [[ -f $1 ]]; then
      file=$(realpath "$1")
      mkdir "$folder" && cp -p "$file" "$folder/" || exit 1
      # The program loads its module from beside it.
      if [[ -f $(dirname "$file")/pictavan-program.so ]]; then cp -p "$(dirname "$file")/pictavan-program.so" "$folder/" || exit 1; fi
      carried+=("$2$folder/$(basename "$file")")
    else
      carried+=("$2$1")
    fi
  }
  for arg; do carry "$arg" ""; done
  while IFS= read -r name; do carry "${!name}" "$name="; done < <(compgen -e | grep -E '^(PICTAVAN_|GTEST_|TMPDIR$)')
  args=("${carried[@]:0:$#}")
  keep=(PATH="$PATH" LANG="${LANG:-C.UTF-8}" PICTAVAN_RIG_COPY="$copy" "${carried[@]:$#}")
  chown -R "$rig_user" "$copy" && chmod 700 "$copy" && cd "$copy" || exit 1
  exec setpriv --reuid="${rig_user%%:*}" --regid="${rig_user##*:}" --clear-groups \
    env -i "${keep[@]}" bash "$copy/wayland/with-sway.sh" "${args[@]}"
fi
# Removed with the rig (the copy made above, when there is one).
rig_copy=${PICTAVAN_RIG_COPY:-}
unset PICTAVAN_RIG_COPY
[[ -n $rig_copy && $(realpath "$0") == "$rig_copy/wayland/with-sway.sh" ]] || rig_copy=
[[ -n $rig_copy ]] && trap 'rm -rf "$rig_copy"' EXIT

background=
screen_size=1920x1080
outputs=1
cast_output=HEADLESS-1
print_command=
want_portal=1
want_bar=1
while (($#)); do
  case "$1" in
    --bg) [[ -r ${2:-} ]] || usage; background=$(realpath "$2"); shift 2 ;;
    --size) [[ ${2:-} =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || usage; screen_size=$2; shift 2 ;;
    --outputs) [[ ${2:-} =~ ^[1-9]$ ]] || usage; outputs=$2; shift 2 ;;
    --cast-output) [[ ${2:-} =~ ^HEADLESS-[1-9]$ ]] || usage; cast_output=$2; shift 2 ;;
    --print-command) [[ -n ${2:-} ]] || usage; print_command=$2; shift 2 ;;
    --no-portal) want_portal=0; shift ;;
    --no-bar) want_bar=0; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($#)) || usage

timeout_ms=${PICTAVAN_RIG_TIMEOUT_MS:-20000}
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../rig_processes.sh"
rig_also_remove=$rig_copy
open_rig sway

swaybg_runs() {
  local pid
  for pid in $(processes_with_runtime_dir "$XDG_RUNTIME_DIR"); do [[ $(cat "/proc/$pid/comm" 2>/dev/null) == swaybg ]] && return 0; done
  return 1
}
sway_answers() { swaymsg -t get_version >/dev/null 2>&1; }

export HOME=$rig_dir/home
export XDG_RUNTIME_DIR=$rig_dir/runtime
export XDG_CONFIG_HOME=$rig_dir/config
export XDG_CACHE_HOME=$rig_dir/cache
export XDG_DATA_HOME=$rig_dir/data
export XDG_CURRENT_DESKTOP=sway
export XDG_SESSION_TYPE=wayland
export WAYLAND_DISPLAY=wayland-1
export SWAYSOCK=$XDG_RUNTIME_DIR/sway-ipc.sock
export QT_QPA_PLATFORM=wayland
export GTK_USE_PORTAL=0 GDK_BACKEND=wayland NO_AT_BRIDGE=1
unset DISPLAY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# 1. A private session bus. Its environment is what the services it starts see, so the
#    Wayland variables above are set before it starts. The wlr backend is started through a
#    service file of our own (it takes precedence over the installed one) that preloads the
#    screencopy shim, so a backend the bus restarts keeps it too.
if [[ -n ${PICTAVAN_SCREENCOPY_SHIM:-} ]]; then
  [[ -r $PICTAVAN_SCREENCOPY_SHIM ]] || fail "PICTAVAN_SCREENCOPY_SHIM=$PICTAVAN_SCREENCOPY_SHIM is not readable"
  mkdir -p "$XDG_RUNTIME_DIR/dbus-1/services"
  cat >"$XDG_RUNTIME_DIR/dbus-1/services/org.freedesktop.impl.portal.desktop.wlr.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.impl.portal.desktop.wlr
Exec=/usr/bin/env LD_PRELOAD=$PICTAVAN_SCREENCOPY_SHIM /usr/libexec/xdg-desktop-portal-wlr
SERVICE
fi
mkdir -p "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr"
printf '[screencast]\nchooser_type=none\noutput_name=%s\n' "$cast_output" >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config"

# Without the portal, the bus must not start the installed one on demand either: it then
# knows no services but our own.
bus_config=(--session)
if ((!want_portal)); then
  cat >"$rig_dir/bus.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$XDG_RUNTIME_DIR/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
  bus_config=(--config-file="$rig_dir/bus.conf")
fi
dbus-daemon "${bus_config[@]}" --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=3 \
  3>"$rig_dir/bus-address" >"$rig_dir/dbus.log" 2>&1 </dev/null &
started+=($!)
wait_until "dbus-daemon" "$!" "$rig_dir/dbus.log" file_has_line "$rig_dir/bus-address"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$rig_dir/bus-address")

# 2. PipeWire, for the ScreenCast streams, and its session manager.
pipewire >"$rig_dir/pipewire.log" 2>&1 </dev/null &
started+=($!)
wait_until "pipewire" "$!" "$rig_dir/pipewire.log" socket_exists "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$rig_dir/wireplumber.log" 2>&1 </dev/null &
started+=($!)

# 3. sway on headless outputs, drawn without a GPU.
width=${screen_size%x*}
height=${screen_size#*x}
{
  for ((n = 1; n <= outputs; n++)); do
    if [[ -n $background ]]; then bg="bg $background fill"; else bg="bg #ff0000 solid_color"; fi
    echo "output HEADLESS-$n mode ${screen_size} pos $(((n - 1) * width)) 0 $bg"
  done
  echo "default_border none"
  echo "focus_follows_mouse no"
  # No X server: a program that fell back to X11 would be caught, not served.
  echo "xwayland disable"
  ((want_bar)) && printf 'bar {\n  position top\n  tray_output *\n}\n' 
  [[ -n $print_command ]] && echo "bindsym Print exec $print_command"
} >"$rig_dir/sway.conf"
WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=$outputs WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$rig_dir/sway.conf" >"$rig_dir/sway.log" 2>&1 </dev/null &
started+=($!)
wait_until "sway" "$!" "$rig_dir/sway.log" socket_exists "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
wait_until "sway" "${started[-1]}" "$rig_dir/sway.log" sway_answers
if [[ -n $background ]]; then
  # swaybg draws a moment after it starts: a test that looks for the picture polls for it.
  wait_until "swaybg" "${started[-1]}" "$rig_dir/sway.log" swaybg_runs
fi
if ((want_bar)); then
  wait_until "swaybar" "${started[-2]}" "$rig_dir/sway.log" bus_has_name org.kde.StatusNotifierWatcher
fi

# 4. The portals: the front end, which starts its wlr and gtk backends through the bus.
#    Only those two: another installed backend (KDE's) would otherwise be asked too, and a
#    backend that cannot start here holds up the front end's start.
if ((want_portal)); then
  mkdir -p "$rig_dir/portals"
  cp /usr/share/xdg-desktop-portal/portals/{wlr,gtk}.portal "$rig_dir/portals/" || fail "the wlr and gtk portal backends are not installed"
  XDG_DESKTOP_PORTAL_DIR=$rig_dir/portals /usr/libexec/xdg-desktop-portal -r >"$rig_dir/portal.log" 2>&1 </dev/null &
  started+=($!)
  # The front end starts its backends through the bus and waits for them; on a loaded machine
  # one of them is now and then late past the bus's own activation time-out (25 s), after which
  # the front end goes on. So it gets more time than the rest of the rig.
  timeout_ms=$((timeout_ms < 60000 ? 60000 : timeout_ms)) \
    wait_until "xdg-desktop-portal" "$!" "$rig_dir/portal.log" bus_has_name org.freedesktop.portal.Desktop
fi

# The command keeps our standard input; it runs in the background so that a signal to the
# rig is acted on at once, and is stopped with the rest.
"$@" <&0 &
started+=($!)
wait "${started[-1]}"
status=$?
if ((status != 0)) && [[ -n ${PICTAVAN_RIG_LOGS:-} ]]; then
  for log in "$rig_dir"/*.log; do echo "== $log" >&2; cat "$log" >&2; done
fi
exit "$status"
