# Sourced by the desktop rigs (with-cinnamon.sh, with-mate.sh, with-lxqt.sh; needs bash): runs
# a command beside a desktop session as Debian 12 installs it, and returns its exit code. A minimal
# Debian 12 made by debootstrap from this machine's mirror, the desktop's packages installed
# there without their recommends (that root kept in the build folder, so that later runs only
# unpack it), and the session started in it as an ordinary user under an Xvfb of this machine
# (reached through its abstract socket). The command runs on this machine, on that display: the
# program it starts is managed and offered Print by the desktop as on a user's desktop.
#
# The rig sets, then calls desktop_rig "$@":
#   desktop              its name, for its folders and cached root (cinnamon, mate, lxqt)
#   desktop_packages     what apt installs (the session's bus, and gsettings where it has
#                        settings, come with them)
#   desktop_session      the session's command, run through dbus-launch
#   desktop_current      XDG_CURRENT_DESKTOP, as the session's own programs see it
#   desktop_tools        the desktop's own screenshot tools, replaced by a stand-in that only
#                        says it ran
#   desktop_settings     a gschema override (the plain background among them)
#   desktop_started      a shell test that succeeds once the session has started ($log: the
#                        session's output, $uid: its user, $display: its X display, $runtime:
#                        its runtime folder as seen from here); the rig then also waits until
#                        the desktop holds Print (core or XInput2)
# and, where a desktop's session differs from those of a session manager:
#   desktop_session_env  more of the session's environment (NAME=VALUE ...)
#   desktop_bus=shared   the session's bus is started by the rig before the session, and the
#                        command runs on it too (its services, such as a panel's tray watcher,
#                        are then the command's); desktop_session runs on it without dbus-launch
#   desktop_holds_print=no  the desktop holds no Print: the rig waits for desktop_started only
#   desktop_helpers      a function of the rig, called before the session starts: adds what
#                        else the session or the command needs (stand-ins with stand_in,
#                        programs the command starts in the session with write_session_program,
#                        their variables in command_env)
#
#   with-DESKTOP.sh BUILD_FOLDER [--no-session] [--] COMMAND [ARG...]
#
#   --no-session  the session is not started before the command: the command starts it with
#                 $PICTAVAN_DESKTOP_START, after starting what must come first (a program
#                 started before the desktop takes its keys, as at login)
#
# The command sees DISPLAY, QT_QPA_PLATFORM=xcb, XDG_CURRENT_DESKTOP, a private XDG_RUNTIME_DIR
# and session bus of its own (with desktop_bus=shared: the session's), and:
#   PICTAVAN_DESKTOP_START    starts the session; returns once it has started and the desktop
#                             holds its keys (status 1 when it does not within 60 s)
#   PICTAVAN_DESKTOP_RUN      runs its one argument as a shell line of the session's user, in
#                             the session (its display and bus), as a terminal there would
#   PICTAVAN_DESKTOP_SCREENSHOT_LOG  a line is added to it each time the desktop runs its own
#                             screenshot tool
#   PICTAVAN_DESKTOP_COMMAND_LOG     a line with the arguments each time the desktop runs
#                             `pictavan` (a stand-in in the session: the program runs here)
#   PICTAVAN_DESKTOP_BACKGROUND      the desktop's plain background colour, RRGGBB
# Everything started here is stopped on exit, the session's processes included, and the
# mounts are removed. Needs root (debootstrap, chroot) and the mirror: exit status 77 without
# root. The probe that tells when the desktop holds Print comes in PICTAVAN_PRINT_GRAB_PROBE.
set -uo pipefail
desktop_session_env=
desktop_bus=own
desktop_holds_print=yes
desktop_settings=
desktop_tools=
desktop_here=$(dirname "${BASH_SOURCE[0]}")
source "$desktop_here/../rig_processes.sh"
source "$desktop_here/../release/minimal_debian.sh"
source "$desktop_here/../install/checks.sh"
timeout_ms=60000
codename=bookworm
background=2D5F8A

step() { echo "$(date +%T) $*"; }
seconds_since() { echo "$((($(now_ms) - $1) / 1000))"; }

# desktop_root ROOT CACHE_FOLDER: the minimal Debian with the desktop's packages in ROOT,
# unpacked from the cached root made by the first run with this package list.
desktop_root() {
  local root=$1 key cache
  key=$(echo "$codename $desktop_packages" | md5sum | cut -c1-12)
  cache=$2/$codename-$desktop-$key.tar.zst
  if [[ -s $cache ]]; then
    mkdir -p "$root"
    run_logged unpack tar -C "$root" --zstd -xf "$cache" || return 1
    step "cached $desktop root unpacked"
    return
  fi
  minimal_debian "$codename" "$root" "$2" || { fail "debootstrap could not make $codename"; return 1; }
  mount -t proc proc "$root/proc" || { fail "cannot mount /proc in the new root"; return 1; }
  run_logged apt-update in_chroot "$root" apt-get update -q &&
    run_logged apt-install in_chroot "$root" apt-get install -y -q --no-install-recommends $desktop_packages
  local status=$?
  in_chroot "$root" apt-get clean
  umount "$root/proc" || umount -l "$root/proc"
  ((status == 0)) || { fail "$desktop_packages did not install"; return 1; }
  # /proc is no longer mounted; the tree is all the root's own files.
  # Packed under a name of this run's own, so that a rig started beside it never unpacks half.
  if run_logged pack tar -C "$root" --zstd -cf "$cache.$$.part" .; then
    mv "$cache.$$.part" "$cache"
    step "$desktop root made and cached in $cache"
  else
    rm -f "$cache.$$.part"
  fi
}

desktop_rig() {
  (($# >= 2)) || { echo "usage: $(basename "$0") BUILD_FOLDER [--no-session] [--] COMMAND [ARG...]" >&2; exit 2; }
  local build
  build=$(realpath "$1")
  shift
  local start_session_first=1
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
  if [[ $desktop_holds_print == yes ]]; then
    probe=$(command -v "${PICTAVAN_PRINT_GRAB_PROBE:-print_grab_probe}") || { echo "no print_grab_probe" >&2; exit 2; }
  fi

  out=$(new_scratch "$desktop")
  root=$out/root
  xvfb=
  host_runtime=$out/runtime
  session_runtime=/run/pictavan-$(basename "$out")
  log_folder=$out
  trap desktop_cleanup EXIT
  trap 'exit 143' TERM INT

  # 1. The system with the desktop's packages.
  local started
  started=$(now_ms)
  desktop_root "$root" "$build/debootstrap" || finish
  mount -t proc proc "$root/proc" || { fail "cannot mount /proc in the new root"; finish; }
  step "$desktop root ready in $(seconds_since "$started") s ($(in_chroot "$root" dpkg-query -W -f '${Package} ${Version}' "${desktop_packages%% *}"))"

  prepare_session || finish
  start_xvfb || finish
  if [[ $desktop_bus == shared ]]; then start_shared_bus || finish; fi

  write_session_scripts
  set_command_env
  [[ $(type -t desktop_helpers) == function ]] && desktop_helpers
  if ((start_session_first)); then
    local session_start
    session_start=$(now_ms)
    if ! "$out/start-session"; then
      # Cinnamon came up once in a loaded test run without ever taking Print, and came up
      # whole in every run after: the session is started once more from nothing before the run
      # counts as failed.
      step "$desktop did not come up whole; its session is started once more"
      for pid in $(processes_with_runtime_dir "$session_runtime"); do stop_process "$pid"; done
      "$out/start-session" || { fail "$desktop did not start"; finish; }
    fi
    step "$desktop started in $(seconds_since "$session_start") s"
  fi

  step "$*"
  run_command "$@"
  local status=$?
  step "done in $(seconds_since "$started") s from the start"
  exit $status
}

# What the command sees, as env arguments in command_env (a rig's helpers add theirs).
set_command_env() {
  command_env=(DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$host_runtime"
    XDG_CURRENT_DESKTOP="$desktop_current" PICTAVAN_DESKTOP_START="$out/start-session"
    PICTAVAN_DESKTOP_RUN="$out/in-session"
    PICTAVAN_DESKTOP_SCREENSHOT_LOG="$root$session_runtime/desktop-screenshot.log"
    PICTAVAN_DESKTOP_COMMAND_LOG="$root$session_runtime/desktop-command.log"
    PICTAVAN_DESKTOP_BACKGROUND=$background)
}

# The command, on the session's bus when it is shared, else on a private one of its own.
run_command() {
  if [[ $desktop_bus == shared ]]; then
    env "${command_env[@]}" DBUS_SESSION_BUS_ADDRESS="$bus_address" "$@"
  else
    env "${command_env[@]}" dbus-run-session -- "$@"
  fi
}

# The session's side of the root: a plain background, so that whatever is not the desktop shows
# in a shot; the desktop's own screenshot tools, and the program, replaced by stand-ins that
# only say they ran; its user and runtime folder.
prepare_session() {
  if [[ -n $desktop_settings ]]; then
    echo "$desktop_settings" >"$root/usr/share/glib-2.0/schemas/90_pictavan-rig.gschema.override"
    in_chroot "$root" glib-compile-schemas /usr/share/glib-2.0/schemas || { fail "the settings did not compile"; return 1; }
  fi
  local tool
  for tool in $desktop_tools; do stand_in "$tool" desktop-screenshot.log; done
  stand_in pictavan desktop-command.log

  # An ordinary user whose id no process on this machine has (other rigs' users run here too).
  uid=46001
  while [[ -n $(ps -o pid= -u "$uid" 2>/dev/null) ]] || getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
  run_logged useradd in_chroot "$root" useradd -m -u "$uid" -U user || { fail "no user in the new root"; return 1; }
  mkdir -p "$root$session_runtime"
  chown "$uid:$uid" "$root$session_runtime"
  chmod 700 "$root$session_runtime"
}

# The X server, on this machine.
start_xvfb() {
  mkdir -m 700 "$host_runtime"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$out/display" >"$out/xvfb.log" 2>&1 </dev/null &
  xvfb=$!
  # wait_until goes on after a failure that does not end the shell; this one does.
  (fail() { echo "FAIL: $*" >&2; exit 1; }; wait_until Xvfb "$xvfb" "$out/xvfb.log" file_has_line "$out/display") ||
    { failures=$((failures + 1)); return 1; }
  display=:$(head -n1 "$out/display")
}

# The session's bus for desktop_bus=shared, on an abstract socket that this machine's programs
# reach too; its user's daemon lets them in (they run as root here). Up before the session, as
# at login, so that a command started before the session has it.
start_shared_bus() {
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
  echo "$bus_address" >"$root$session_runtime/bus"
  setsid chroot --userspec=$uid:$uid "$root" $(session_user_env) dbus-daemon --config-file="$session_runtime/bus.conf" \
    --nofork --nopidfile >"$out/bus.log" 2>&1 </dev/null &
  local bus=$!
  (fail() { echo "FAIL: $*" >&2; exit 1; }
    DBUS_SESSION_BUS_ADDRESS=$bus_address wait_until dbus-daemon "$bus" "$out/bus.log" bus_has_name org.freedesktop.DBus) ||
    { failures=$((failures + 1)); return 1; }
}

# stand_in COMMAND LOG: COMMAND in the session's PATH only adds its time and arguments to LOG
# in the session's runtime folder.
stand_in() {
  cat >"$root/usr/local/bin/$1" <<EOF
#!/bin/sh
echo "\$(date +%s.%N) \$*" >>$session_runtime/$2
EOF
  chmod 755 "$root/usr/local/bin/$1"
}

# The session's start and a command inside it, for the rig or the command: the session is
# started apart from its caller, so that it lives on until the rig ends it; its bus address is
# left where a command in it finds it (by dbus-launch, or by the rig for a shared bus).
write_session_scripts() {
  local session=$desktop_session ready=started
  if [[ $desktop_bus == shared ]]; then
    session="DBUS_SESSION_BUS_ADDRESS=$bus_address $desktop_session"
  else
    session="dbus-launch --exit-with-session sh -c 'echo \"\$DBUS_SESSION_BUS_ADDRESS\" >$session_runtime/bus; exec $desktop_session'"
  fi
  [[ $desktop_holds_print == yes ]] && ready="started && holds_print"
  {
    script_start
    cat <<EOF
log=$out/session.log
uid=$uid
display=$display
runtime=$root$session_runtime
$(as_session_user) \\
  $session \\
  >"\$log" 2>&1 </dev/null &
session=\$!
holds_print() { [[ \$(DISPLAY=$display "${probe:-}" xi2) == "xi2 held" || \$(DISPLAY=$display "${probe:-}" core) == "core held" ]]; }
started() { $desktop_started; }
ready() { $ready; }
wait_until ${desktop_session%% *} "\$session" "\$log" ready
EOF
  } >"$out/start-session"
  cat >"$out/in-session" <<EOF
#!/usr/bin/env bash
bus=\$(cat "$root$session_runtime/bus") || { echo "no session runs" >&2; exit 1; }
exec chroot --userspec=$uid:$uid "$root" $(session_user_env) DBUS_SESSION_BUS_ADDRESS="\$bus" sh -c "\$1"
EOF
  chmod 755 "$out/start-session" "$out/in-session"
}

# The environment of the session's user, as env arguments.
session_user_env() {
  echo "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/home/user USER=user LOGNAME=user LANG=C.UTF-8" \
    "DISPLAY=$display XDG_RUNTIME_DIR=$session_runtime XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=$desktop_current" \
    $desktop_session_env
}

# The start of a command line that runs the rest apart from its caller, as the session's user.
as_session_user() { echo "setsid chroot --userspec=$uid:$uid \"$root\" $(session_user_env)"; }

# The first lines of a script written for the rig or the command, which waits with wait_until.
script_start() {
  cat <<EOF
#!/usr/bin/env bash
set -uo pipefail
source "$desktop_here/../rig_processes.sh"
timeout_ms=60000
fail() { echo "FAIL: \$*" >&2; exit 1; }
EOF
}

# write_session_program NAME PROGRAM SHOWN < SETUP: $out/start-NAME, which runs the shell lines
# SETUP (its arguments are theirs), then PROGRAM in the session as its user, apart from its
# caller so that it lives on until the rig ends it, and returns once the shell test SHOWN
# succeeds (status 1 when it does not within 60 s); and $out/stop-NAME, which ends it, so that
# the next start is a new one.
write_session_program() {
  local name=$1 program=$2 shown=$3
  {
    script_start
    cat
    cat <<EOF
log=$out/$name.log
bus=\$(cat "$root$session_runtime/bus") || fail "no session runs"
$(as_session_user) DBUS_SESSION_BUS_ADDRESS="\$bus" $program >>"\$log" 2>&1 </dev/null &
echo \$! >$out/$name.pid
shown() { $shown; }
wait_until ${program%% *} "\$!" "\$log" shown
EOF
  } >"$out/start-$name"
  cat >"$out/stop-$name" <<EOF
#!/usr/bin/env bash
source "$desktop_here/../rig_processes.sh"
[[ -s $out/$name.pid ]] && stop_process "\$(cat $out/$name.pid)"
rm -f $out/$name.pid
EOF
  chmod 755 "$out/start-$name" "$out/stop-$name"
}

desktop_cleanup() {
  # The session's processes are no one's children here: they are known by their runtime folder.
  local pid
  for pid in $(processes_with_runtime_dir "$session_runtime"); do stop_process "$pid"; done
  for pid in $(processes_with_runtime_dir "$host_runtime"); do stop_process "$pid"; done
  [[ -n $xvfb ]] && stop_process "$xvfb"
  if mountpoint -q "$root/proc"; then umount "$root/proc" || umount -l "$root/proc"; fi
  # Never remove a tree that still has the host's files mounted in it.
  mountpoint -q "$root/proc" || rm -rf "$out"
}
