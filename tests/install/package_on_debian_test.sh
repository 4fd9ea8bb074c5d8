#!/usr/bin/env bash
# The package installed as a user installs it, on a minimal Debian of the given release (by
# default the build machine's own): a minbase system made by debootstrap from this machine's
# mirror (its downloads kept in the build folder for the next run), then
# `apt-get install ./orvik-pictavan_*.deb` there with nothing but the package's Depends. The
# installed program must start under an X server (the host's, reached through its abstract
# socket) with a session bus of its own, answer --version, and take a shot when asked with
# `pictavan --shot`: a BMP in the user's pictures folder.
#   package_on_debian_test.sh BUILD_FOLDER VERSION [CODENAME]
# Needs root (debootstrap, chroot) and the mirror.
set -uo pipefail
build=$1
version=$2
codename=${3:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
source "$(dirname "$0")/../release/minimal_debian.sh"
source "$(dirname "$0")/checks.sh"
timeout_ms=30000
source "$(dirname "$0")/../rig_processes.sh"
if [[ $(id -u) != 0 ]]; then
  echo "needs root: debootstrap and chroot"
  exit 77
fi

out=$(new_scratch debian)
root=$out/root
xvfb=
cleanup() {
  [[ -n $xvfb ]] && stop_process "$xvfb"
  if mountpoint -q "$root/proc"; then umount "$root/proc" || umount -l "$root/proc"; fi
  # Never remove a tree that still has the host's files mounted in it.
  mountpoint -q "$root/proc" || rm -rf "$out"
}
trap cleanup EXIT
step() { echo "$(date +%T) $*"; }
in_root() { in_chroot "$root" "$@"; }
log_folder=$out

# 1. The base system, from the cached downloads when there are some.
step "making the base system"
minimal_debian "$codename" "$root" "$build/debootstrap" || { fail "debootstrap could not make $codename"; finish; }

# 2. The package, installed with apt as a user would.
step "making the package"
deb=$(make_package "$build" "$out" "$version") || exit 1
cp "$deb" "$root/tmp/"
mount -t proc proc "$root/proc" || { fail "cannot mount /proc in the new root"; finish; }
step "apt-get install ./$(basename "$deb")"
run_logged apt-update in_root apt-get update -q || { fail "apt-get update failed in the new root"; finish; }
run_logged apt-install in_root apt-get install -y -q --no-install-recommends "./tmp/$(basename "$deb")" ||
  { fail "apt-get install ./$(basename "$deb") failed"; finish; }
# The test's own tool: a session bus for the program (the package only recommends one).
run_logged apt-dbus in_root apt-get install -y -q --no-install-recommends dbus || { fail "no dbus in the new root"; finish; }

version_text=$(in_root pictavan --version 2>&1)
[[ $version_text == "Orvik Pictavan $version" ]] || fail "pictavan --version said: $version_text"

# 3. The program under the host's X server, asked for a shot.
step "a shot from the installed program"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$out/display" >"$out/xvfb.log" 2>&1 </dev/null &
xvfb=$!
wait_until Xvfb "$xvfb" "$out/xvfb.log" file_has_line "$out/display"
display=:$(head -n1 "$out/display")
mkdir -p "$root/root/Pictures"
in_root env DISPLAY="$display" XDG_RUNTIME_DIR=/tmp timeout 60 dbus-run-session -- sh -c '
  pictavan >/tmp/program.log 2>&1 &
  program=$!
  # The first request that the running program accepts is the shot.
  tries=0
  until pictavan --shot 2>/tmp/shot.log; do
    kill -0 $program 2>/dev/null || { echo "the program ended:"; cat /tmp/program.log; exit 1; }
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "no answer to pictavan --shot:"; cat /tmp/shot.log /tmp/program.log; exit 1; }
    sleep 0.1
  done
  # Complete when the size in its header is the file'"'"'s.
  shot=/root/Pictures/shot0000.BMP
  tries=0
  until [ -s $shot ] && [ "$(od -An -tu4 -j2 -N4 $shot | tr -d " ")" = "$(stat -c %s $shot)" ]; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "no shot file:"; ls -la /root/Pictures; cat /tmp/program.log; exit 1; }
    sleep 0.1
  done
  kill $program
  wait $program
  exit 0
' >"$out/shot.log" 2>&1 || { fail "no shot from the installed program:"; cat "$out/shot.log" >&2; }

shot=$root/root/Pictures/shot0000.BMP
if [[ -f $shot ]]; then
  # A whole BMP: its signature, and the size its header gives is the file's.
  [[ $(head -c 2 "$shot") == BM ]] || fail "shot0000.BMP is not a BMP"
  header_size=$(od -An -tu4 -j2 -N4 "$shot" | tr -d ' ')
  [[ $header_size == "$(stat -c %s "$shot")" ]] || fail "shot0000.BMP: header says $header_size bytes, file has $(stat -c %s "$shot")"
fi
finish "the package installs on a minimal $codename ($(in_root dpkg-query -W -f '${Version}' orvik-pictavan)) and takes a shot"
