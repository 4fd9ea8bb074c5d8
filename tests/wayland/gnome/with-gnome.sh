#!/usr/bin/env bash
# Runs a command inside a private headless GNOME Shell 48 session and returns its exit code:
#   the system bus (started here when none runs), a private session bus, PipeWire and
#   WirePlumber, gnome-shell --headless on one virtual monitor of 1920x1080 (software
#   drawn), a test-only Shell extension that turns on unsafe mode (org.gnome.Shell.Eval and
#   Shell.Screenshot open to the tests) and hides the overview, and xdg-desktop-portal with
#   its gnome and gtk backends, started by the bus.
#
#   with-gnome.sh [--app-id ID] [--bind-print] [--free-print] [--grant-screenshot]
#                 [--grant-screencast TOKEN] [--no-tray] [--] COMMAND [ARG...]
#
#   --app-id ID          the application id the presets are for (org.example.pictavan); a
#                        desktop entry of that id is installed, as the portal registers only
#                        ids it finds one for
#   --bind-print         the portal shortcut "tirar-shot" of ID already bound to Print, as after
#                        the user accepted GNOME Settings' "Add Keyboard Shortcuts" dialog
#   --free-print         GNOME's own screenshot UI without Print (show-screenshot-ui [])
#   --grant-screenshot   the Screenshot portal's permission for ID already given
#   --grant-screencast TOKEN
#                        a ScreenCast grant of the monitor for ID kept under TOKEN (a UUID), as
#                        after the user shared the screen once with persist_mode=2
#   --no-tray            no AppIndicator extension: no StatusNotifierItem host
#
# Exits with 77 (skipped) where GNOME Shell 48 or newer is not installed. Started as root
# (as in the Debian 13 stage of the test command), it runs itself again as an ordinary user
# (uid 1000, made when missing; PICTAVAN_RIG_USER=uid:gid for another) with a clean
# environment that keeps PATH, LANG and every PICTAVAN_* and GTEST_* variable. The command
# sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR (a fresh 0700 folder), HOME, XDG_CONFIG_HOME,
# XDG_DATA_HOME, DBUS_SESSION_BUS_ADDRESS, XDG_CURRENT_DESKTOP=GNOME, QT_QPA_PLATFORM=wayland
# and PICTAVAN_GNOME_PICTURES (the user's pictures folder, where the Screenshot portal writes).
#
# Everything started here is stopped again on exit, newest first, by PID; then whatever the
# bus started for us (portals, the permission store, dconf), found by the runtime folder in
# its environment; a system bus started here goes last.
set -uo pipefail

usage() {
  echo "usage: $(basename "$0") [--app-id ID] [--bind-print] [--free-print] [--grant-screenshot] [--grant-screencast TOKEN] [--no-tray] [--] COMMAND [ARG...]" >&2
  exit 2
}

here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$here/../../rig_processes.sh"

gnome_shell_major() {
  local version
  version=$(gnome-shell --version 2>/dev/null) || return 1
  version=${version##* }
  echo "${version%%.*}"
}
major=$(gnome_shell_major) || major=0
if ((major < 48)); then
  echo "with-gnome: GNOME Shell 48 or newer is not installed: skipped" >&2
  exit 77
fi

if [[ $(id -u) == 0 ]]; then
  fail() {
    echo "with-gnome: $*" >&2
    exit 1
  }
  timeout_ms=20000
  system_bus=
  root_teardown() { [[ -n $system_bus ]] && stop_process "$system_bus"; }
  trap root_teardown EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # Without a system bus the shell ends in its login manager's start.
  if ! dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    mkdir -p /run/dbus
    rm -f /run/dbus/system_bus_socket
    dbus-daemon --system --nofork --nopidfile >/tmp/pictavan-system-bus.log 2>&1 </dev/null &
    system_bus=$!
    wait_until "the system bus" "$system_bus" /tmp/pictavan-system-bus.log socket_exists /run/dbus/system_bus_socket
  fi
  # No logind here: seats it does not serve would send the shell looking for it.
  [[ -d /run/systemd/seats ]] && mv /run/systemd/seats /run/systemd/seats.pictavan-rig
  rig_user=${PICTAVAN_RIG_USER:-}
  if [[ -z $rig_user ]]; then
    getent passwd 1000 >/dev/null || useradd --uid 1000 --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin pictavan-rig || fail "cannot make the rig user"
    rig_user=1000:$(getent passwd 1000 | cut -d: -f4)
  fi
  keep=(PATH="$PATH" LANG="${LANG:-C.UTF-8}")
  while IFS= read -r name; do keep+=("$name=${!name}"); done < <(compgen -e | grep -E '^(PICTAVAN_|GTEST_|TMPDIR$)')
  # The user must reach the rig and the command: a checkout or build under a 0700 home (root's
  # is one) is out of its reach.
  for path in "$(realpath "$0")" "$@"; do
    [[ $path == /* && -e $path ]] || continue
    setpriv --reuid="${rig_user%%:*}" --regid="${rig_user##*:}" --clear-groups test -r "$path" ||
      fail "the rig user ($rig_user) cannot read $path: run from a folder that user can read"
  done
  # Not exec: the system bus started here is stopped after the session.
  setpriv --reuid="${rig_user%%:*}" --regid="${rig_user##*:}" --clear-groups \
    env -i "${keep[@]}" bash "$(realpath "$0")" "$@" <&0 &
  session=$!
  trap 'kill -TERM $session 2>/dev/null; wait $session; exit 130' INT
  trap 'kill -TERM $session 2>/dev/null; wait $session; exit 143' TERM
  wait $session
  status=$?
  [[ -d /run/systemd/seats.pictavan-rig ]] && mv /run/systemd/seats.pictavan-rig /run/systemd/seats
  exit $status
fi

app_id=org.example.pictavan
bind_print=0
free_print=0
grant_screenshot=0
grant_screencast=
want_tray=1
while (($#)); do
  case "$1" in
    --app-id) [[ -n ${2:-} ]] || usage; app_id=$2; shift 2 ;;
    --bind-print) bind_print=1; shift ;;
    --free-print) free_print=1; shift ;;
    --grant-screenshot) grant_screenshot=1; shift ;;
    --grant-screencast) [[ -n ${2:-} ]] || usage; grant_screencast=$2; shift 2 ;;
    --no-tray) want_tray=0; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($#)) || usage

timeout_ms=${PICTAVAN_RIG_TIMEOUT_MS:-30000}
open_rig gnome

export HOME=$rig_dir/home
export XDG_RUNTIME_DIR=$rig_dir/runtime
export XDG_CONFIG_HOME=$HOME/.config
export XDG_CACHE_HOME=$HOME/.cache
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CURRENT_DESKTOP=GNOME
export XDG_SESSION_TYPE=wayland
export XDG_SESSION_DESKTOP=gnome
export WAYLAND_DISPLAY=wayland-0
export QT_QPA_PLATFORM=wayland
export GTK_USE_PORTAL=0 NO_AT_BRIDGE=1
export PICTAVAN_GNOME_PICTURES=$HOME/Pictures
unset DISPLAY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME/applications" "$PICTAVAN_GNOME_PICTURES"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'XDG_PICTURES_DIR="%s"\n' "$PICTAVAN_GNOME_PICTURES" >"$XDG_CONFIG_HOME/user-dirs.dirs"

# The desktop entry the portal looks for when the program registers its id.
cat >"$XDG_DATA_HOME/applications/$app_id.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Orvik Pictavan
Exec=$(command -v true)
ENTRY

# The test-only extension: unsafe mode for the tests' looks at the shell, and no overview.
extension_uuid=pictavan-rig@tests.pictavan
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions/$extension_uuid"
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$extension_uuid/metadata.json" <<METADATA
{"uuid": "$extension_uuid", "name": "Pictavan rig", "description": "Test rig only", "shell-version": ["$major"]}
METADATA
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$extension_uuid/extension.js" <<'EXTENSION'
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class PictavanRig extends Extension {
    enable() {
        global.context.unsafe_mode = true;
        if (Main.layoutManager._startingUp)
            Main.layoutManager.connectObject('startup-complete', () => Main.overview.hide(), this);
        else
            Main.overview.hide();
    }

    disable() {
        Main.layoutManager.disconnectObject(this);
    }
}
EXTENSION

# 1. The session bus, with the whole session's environment: the portals and the shell's
#    helpers are started by it and inherit it.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=3 \
  3>"$rig_dir/bus-address" >"$rig_dir/dbus.log" 2>&1 </dev/null &
started+=($!)
wait_until "dbus-daemon" "$!" "$rig_dir/dbus.log" file_has_line "$rig_dir/bus-address"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus

# 2. Presets in place of dialogs, before the shell reads them.
extensions="'$extension_uuid'"
((want_tray)) && extensions+=", 'ubuntu-appindicators@ubuntu.com'"
gs() { gsettings set "$@" || fail "gsettings set $*"; }
gs org.gnome.shell enabled-extensions "[$extensions]"
gs org.gnome.shell disable-user-extensions false
gs org.gnome.desktop.session idle-delay 0
gs org.gnome.desktop.screensaver lock-enabled false
gs org.gnome.desktop.notifications show-banners false
((free_print)) && gs org.gnome.shell.keybindings show-screenshot-ui "[]"
if ((bind_print)); then
  gs org.gnome.settings-daemon.global-shortcuts applications "['$app_id']"
  gs "org.gnome.settings-daemon.global-shortcuts.application:/org/gnome/settings-daemon/global-shortcuts/$app_id/" \
    shortcuts "[('tirar-shot', {'shortcuts': <['Print']>, 'description': <'Tirar shot'>})]"
fi

# 3. PipeWire, for the screen casts, and its session manager.
pipewire >"$rig_dir/pipewire.log" 2>&1 </dev/null &
started+=($!)
wait_until "pipewire" "$!" "$rig_dir/pipewire.log" socket_exists "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$rig_dir/wireplumber.log" 2>&1 </dev/null &
started+=($!)

# 4. The shell, headless, drawn by the processor.
shell_started() { grep -q "GNOME Shell started" "$rig_dir/gnome-shell.log"; }
LIBGL_ALWAYS_SOFTWARE=1 gnome-shell --headless --wayland --no-x11 --virtual-monitor 1920x1080 \
  >"$rig_dir/gnome-shell.log" 2>&1 </dev/null &
started+=($!)
shell=$!
wait_until "gnome-shell" "$shell" "$rig_dir/gnome-shell.log" socket_exists "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
wait_until "gnome-shell" "$shell" "$rig_dir/gnome-shell.log" shell_started

shell_eval() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method org.gnome.Shell.Eval "$1" 2>/dev/null
}
unsafe_mode_on() { [[ $(shell_eval 'global.context.unsafe_mode') == "(true, 'true')" ]]; }
overview_hidden() { [[ $(shell_eval 'Main.overview.visible') == "(true, 'false')" ]]; }
wait_until "the rig's extension" "$shell" "$rig_dir/gnome-shell.log" unsafe_mode_on
shell_eval 'Main.overview.hide()' >/dev/null
wait_until "the overview to close" "$shell" "$rig_dir/gnome-shell.log" overview_hidden
if ((want_tray)); then
  wait_until "the AppIndicator extension" "$shell" "$rig_dir/gnome-shell.log" bus_has_name org.kde.StatusNotifierWatcher
fi

# 5. The portal, started by the bus on the first call; asked once here so that the tests
#    do not wait for its start.
portal_answers() {
  gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.GlobalShortcuts version >/dev/null 2>&1
}
timeout_ms=$((timeout_ms < 60000 ? 60000 : timeout_ms)) \
  wait_until "xdg-desktop-portal" "$shell" "$rig_dir/gnome-shell.log" portal_answers
if ((grant_screenshot)); then
  gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method org.freedesktop.impl.portal.PermissionStore.SetPermission screenshot true screenshot "$app_id" "['yes']" \
    >/dev/null || fail "the Screenshot permission could not be preset"
fi
# The portal keeps a grant as the permission store's "screencast" entry of its token: the
# program's id answered "yes", and the backend's restore data, which xdg-desktop-portal-gnome
# reads as ("GNOME", 1, <(created, last used, [(stream, 1 = monitor, <vendor:product:serial>)])>).
if [[ -n $grant_screencast ]]; then
  monitor=$(gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
    --method org.gnome.Mutter.DisplayConfig.GetCurrentState |
    sed -n "s/^(uint32 [0-9]*, \[(('[^']*', '\([^']*\)', '\([^']*\)', '\([^']*\)').*/\1:\2:\3/p")
  [[ -n $monitor ]] || fail "no monitor to preset the ScreenCast grant for"
  now=$(($(date +%s) * 1000000))
  gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method org.freedesktop.impl.portal.PermissionStore.Set screencast true "$grant_screencast" \
    "{'$app_id': ['yes']}" "<('GNOME', uint32 1, <(int64 $now, int64 $now, [(uint32 0, uint32 1, <'$monitor'>)])>)>" \
    >/dev/null || fail "the ScreenCast grant could not be preset"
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
