#!/usr/bin/env bash
# Runs a command beside a Cinnamon session, as Debian 12 installs it, and returns its exit code:
# a minimal Debian 12 made by debootstrap from this machine's mirror (its downloads kept in the
# build folder, as the package test keeps them), `cinnamon-core` installed there without its
# recommends, and `cinnamon-session` started in it as an ordinary user under an Xvfb of this
# machine (reached through its abstract socket). The command runs on this machine, on that
# display: the program it starts is managed, composited and offered Print by Cinnamon as on a
# user's desktop.
#
#   with-cinnamon.sh BUILD_FOLDER [--no-session] [--] COMMAND [ARG...]
#
#   --no-session  the session is not started before the command: the command starts it with
#                 $PICTAVAN_CINNAMON_START, after starting what must come first (a program
#                 started before the desktop takes its keys, as at login)
#
# The command sees DISPLAY, QT_QPA_PLATFORM=xcb, a private XDG_RUNTIME_DIR and session bus of
# its own, and:
#   PICTAVAN_CINNAMON_START   starts the session; returns once Cinnamon has started and holds
#                             its keys (status 1 when it does not within 60 s)
#   PICTAVAN_DESKTOP_SCREENSHOT_LOG  a line is added to it each time the desktop runs its own
#                             screenshot tool (a stand-in `gnome-screenshot` in the session)
#   PICTAVAN_CINNAMON_BACKGROUND  the desktop's plain background colour, RRGGBB
# Everything started here is stopped on exit, the session's processes included, and the
# mounts are removed. Needs root (debootstrap, chroot) and the mirror: exit status 77 without
# root. The probe that tells when Cinnamon holds Print comes in PICTAVAN_PRINT_GRAB_PROBE.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../rig_processes.sh"
source "$here/../release/minimal_debian.sh"
source "$here/../install/checks.sh"
timeout_ms=60000

(($# >= 2)) || { echo "usage: $(basename "$0") BUILD_FOLDER [--no-session] [--] COMMAND [ARG...]" >&2; exit 2; }
build=$(realpath "$1")
shift
start_session_first=1
while (($#)); do
  case "$1" in
    --no-session) start_session_first=0; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
(($#)) || { echo "no command" >&2; exit 2; }
if [[ $(id -u) != 0 ]]; then
  echo "needs root: debootstrap and chroot"
  exit 77
fi
probe=$(command -v "${PICTAVAN_PRINT_GRAB_PROBE:-print_grab_probe}") || { echo "no print_grab_probe" >&2; exit 2; }
codename=bookworm
background=2D5F8A

out=$(new_scratch cinnamon)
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

# 2. The desktop: Cinnamon's core without recommends, and the session bus it is started on.
installing=$(now_ms)
mount -t proc proc "$root/proc" || { fail "cannot mount /proc in the new root"; finish; }
run_logged apt-update in_root apt-get update -q || { fail "apt-get update failed in the new root"; finish; }
run_logged apt-install in_root apt-get install -y -q --no-install-recommends cinnamon-core dbus dbus-x11 ||
  { fail "cinnamon-core did not install"; finish; }
step "cinnamon-core installed in $(seconds_since "$installing") s ($(in_root dpkg-query -W -f '${Version}' cinnamon))"

# A plain background, so that whatever is not the desktop shows in a shot; the desktop's own
# screenshot tool replaced by one that only says it ran.
cat >"$root/usr/share/glib-2.0/schemas/90_pictavan-rig.gschema.override" <<EOF
[org.cinnamon.desktop.background]
picture-options='none'
primary-color='#$background'
color-shading-type='solid'
EOF
in_root glib-compile-schemas /usr/share/glib-2.0/schemas || { fail "the settings did not compile"; finish; }
session_runtime=/run/pictavan-$(basename "$out")
cat >"$root/usr/local/bin/gnome-screenshot" <<EOF
#!/bin/sh
echo "\$(date +%s.%N) \$*" >>$session_runtime/desktop-screenshot.log
EOF
chmod 755 "$root/usr/local/bin/gnome-screenshot"

# An ordinary user whose id no process on this machine has (other rigs' users run here too).
uid=46001
while [[ -n $(ps -o pid= -u "$uid" 2>/dev/null) ]] || getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
run_logged useradd in_root useradd -m -u "$uid" -U user || { fail "no user in the new root"; finish; }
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

# The session's start, for the rig or the command: started apart from its caller, so that
# it lives on until the rig ends it.
cat >"$out/start-session" <<EOF
#!/usr/bin/env bash
set -uo pipefail
source "$here/../rig_processes.sh"
timeout_ms=60000
fail() { echo "FAIL: \$*" >&2; exit 1; }
log=$out/session.log
setsid chroot --userspec=$uid:$uid "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/home/user USER=user \\
  LOGNAME=user LANG=C.UTF-8 DISPLAY=$display XDG_RUNTIME_DIR=$session_runtime XDG_SESSION_TYPE=x11 \\
  dbus-launch --exit-with-session cinnamon-session >"\$log" 2>&1 </dev/null &
session=\$!
started() { grep -q 'Cinnamon took .* to start' "\$log" && [[ \$(DISPLAY=$display "$probe" xi2) == "xi2 held" ]]; }
wait_until cinnamon-session "\$session" "\$log" started
EOF
chmod 755 "$out/start-session"
if ((start_session_first)); then
  session_start=$(now_ms)
  "$out/start-session" || { fail "Cinnamon did not start"; finish; }
  step "Cinnamon started in $(seconds_since "$session_start") s"
fi

step "$*"
env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$host_runtime" \
  PICTAVAN_CINNAMON_START="$out/start-session" \
  PICTAVAN_DESKTOP_SCREENSHOT_LOG="$root$session_runtime/desktop-screenshot.log" \
  PICTAVAN_CINNAMON_BACKGROUND=$background \
  dbus-run-session -- "$@"
status=$?
step "done in $(seconds_since "$started") s from the start"
exit $status
