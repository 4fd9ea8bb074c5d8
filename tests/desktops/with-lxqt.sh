#!/usr/bin/env bash
# Runs a command at the start of an LXQt session, as Debian 12 installs it, and returns its
# exit code: a minimal Debian 12 made by debootstrap from this machine's mirror (its downloads
# kept in the build folder, as the package test keeps them), `lxqt-panel` and `openbox`
# installed there without their recommends, and the session's bus and window manager started
# in it as an ordinary user under an Xvfb of this machine (reached through its abstract
# socket). The panel is not started: the command starts it, as a session does after the
# programs it starts at login. The command runs on this machine, on that display and that
# session bus (an abstract socket too).
#
#   with-lxqt.sh BUILD_FOLDER [--] COMMAND [ARG...]
#
# The command sees DISPLAY, QT_QPA_PLATFORM=xcb, DBUS_SESSION_BUS_ADDRESS, a private
# XDG_RUNTIME_DIR of its own, and:
#   PICTAVAN_LXQT_PANEL_START [PLUGIN,...]  starts lxqt-panel with the panel Debian ships, or
#                             with only the plugins named; returns once the panel's window is
#                             on the screen (status 1 when it is not within 60 s)
#   PICTAVAN_LXQT_PANEL_STOP  ends the panel, so that the next start is a new one
# Everything started here is stopped on exit, the session's processes included, and the
# mounts are removed. Needs root (debootstrap, chroot) and the mirror: exit status 77 without
# root.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../rig_processes.sh"
source "$here/../release/minimal_debian.sh"
source "$here/../install/checks.sh"
timeout_ms=60000

(($# >= 2)) || { echo "usage: $(basename "$0") BUILD_FOLDER [--] COMMAND [ARG...]" >&2; exit 2; }
build=$(realpath "$1")
shift
[[ ${1:-} == -- ]] && shift
(($#)) || { echo "no command" >&2; exit 2; }
if [[ $(id -u) != 0 ]]; then
  echo "needs root: debootstrap and chroot"
  exit 77
fi
codename=bookworm

out=$(new_scratch lxqt)
root=$out/root
xvfb=
host_runtime=$out/runtime
cleanup() {
  # The session's processes are no one's children here: they are known by their runtime folder.
  [[ -n ${session_runtime:-} ]] && for pid in $(processes_with_runtime_dir "$session_runtime"); do stop_process "$pid"; done
  for pid in $(processes_with_runtime_dir "$host_runtime"); do stop_process "$pid"; done
  [[ -n $xvfb ]] && stop_process "$xvfb"
  if mountpoint -q "$root/proc"; then umount "$root/proc" || umount -l "$root/proc"; fi
  # Never remove a tree that still has the host's files mounted in it.
  mountpoint -q "$root/proc" || rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
step() { echo "$(date +%T) $*"; }
in_root() { in_chroot "$root" "$@"; }
log_folder=$out
seconds_since() { echo "$((($(now_ms) - $1) / 1000))"; }

# 1. The base system, from the cached downloads when there are some.
started=$(now_ms)
minimal_debian "$codename" "$root" "$build/debootstrap" || { fail "debootstrap could not make $codename"; finish; }
step "base system unpacked in $(seconds_since "$started") s"

# 2. The desktop's panel and window manager without recommends, and the bus daemon.
installing=$(now_ms)
mount -t proc proc "$root/proc" || { fail "cannot mount /proc in the new root"; finish; }
run_logged apt-update in_root apt-get update -q || { fail "apt-get update failed in the new root"; finish; }
run_logged apt-install in_root apt-get install -y -q --no-install-recommends lxqt-panel openbox dbus ||
  { fail "lxqt-panel did not install"; finish; }
step "lxqt-panel installed in $(seconds_since "$installing") s ($(in_root dpkg-query -W -f '${Version}' lxqt-panel))"

# An ordinary user whose id no process on this machine has (other rigs' users run here too).
uid=46101
while [[ -n $(ps -o pid= -u "$uid" 2>/dev/null) ]] || getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
run_logged useradd in_root useradd -m -u "$uid" -U user || { fail "no user in the new root"; finish; }
session_runtime=/run/pictavan-$(basename "$out")
mkdir -p "$root$session_runtime"
chown "$uid:$uid" "$root$session_runtime"
chmod 700 "$root$session_runtime"

# 3. The X server, on this machine.
mkdir -m 700 "$host_runtime"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$out/display" >"$out/xvfb.log" 2>&1 </dev/null &
xvfb=$!
wait_until Xvfb "$xvfb" "$out/xvfb.log" file_has_line "$out/display"
((failures)) && finish
display=:$(head -n1 "$out/display")

# 4. The session's bus, on an abstract socket that this machine's programs reach too; its
# user's daemon lets them in (they run as root here). Then the window manager, which a
# session starts before anything else.
bus_address=unix:abstract=pictavan-$(basename "$out")
cat >"$root$session_runtime/bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>$bus_address</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
session_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/home/user USER=user LOGNAME=user LANG=C.UTF-8
  DISPLAY="$display" XDG_RUNTIME_DIR="$session_runtime" XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=LXQt
  DBUS_SESSION_BUS_ADDRESS="$bus_address" XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share XDG_DATA_DIRS=/usr/local/share:/usr/share)
setsid chroot --userspec=$uid:$uid "$root" "${session_env[@]}" dbus-daemon --config-file="$session_runtime/bus.conf" \
  --nofork --nopidfile >"$out/bus.log" 2>&1 </dev/null &
bus=$!
export DBUS_SESSION_BUS_ADDRESS=$bus_address
wait_until dbus-daemon "$bus" "$out/bus.log" bus_has_name org.freedesktop.DBus
setsid chroot --userspec=$uid:$uid "$root" "${session_env[@]}" openbox >"$out/openbox.log" 2>&1 </dev/null &
wm=$!
wm_running() { DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until openbox "$wm" "$out/openbox.log" wm_running
((failures)) && finish

# The panel's start and end, for the command: started apart from its caller, so that it
# lives on until the command or the rig ends it.
printf '%q ' "${session_env[@]}" >"$out/session-env"
cat >"$out/start-panel" <<EOF
#!/usr/bin/env bash
set -uo pipefail
source "$here/../rig_processes.sh"
timeout_ms=60000
fail() { echo "FAIL: \$*" >&2; exit 1; }
config=$root/home/user/.config/lxqt/panel.conf
rm -f "\$config"
if ((\$#)); then
  mkdir -p "\$(dirname "\$config")"
  printf '[General]\n__userfile__=true\n\npanels=panel1\n\n[panel1]\nplugins=%s\nposition=Bottom\n' "\$1" >"\$config"
  IFS=, read -ra plugins <<<"\$1"
  for plugin in "\${plugins[@]}"; do printf '\n[%s]\ntype=%s\n' "\$plugin" "\$plugin" >>"\$config"; done
  chown -R $uid:$uid "$root/home/user/.config"
fi
log=$out/panel.log
setsid chroot --userspec=$uid:$uid "$root" $(cat "$out/session-env") lxqt-panel >>"\$log" 2>&1 </dev/null &
echo \$! >$out/panel.pid
shown() { DISPLAY=$display xdotool search --onlyvisible --classname lxqt-panel >/dev/null 2>&1; }
wait_until lxqt-panel "\$!" "\$log" shown
EOF
cat >"$out/stop-panel" <<EOF
#!/usr/bin/env bash
source "$here/../rig_processes.sh"
[[ -s $out/panel.pid ]] && stop_process "\$(cat $out/panel.pid)"
rm -f $out/panel.pid
EOF
chmod 755 "$out/start-panel" "$out/stop-panel"

step "$*"
env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$host_runtime" DBUS_SESSION_BUS_ADDRESS="$bus_address" \
  PICTAVAN_LXQT_PANEL_START="$out/start-panel" PICTAVAN_LXQT_PANEL_STOP="$out/stop-panel" "$@"
status=$?
step "done in $(seconds_since "$started") s from the start"
exit $status
