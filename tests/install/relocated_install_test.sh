#!/usr/bin/env bash
# The build installed elsewhere than the prefix it was configured for: under another prefix
# (`cmake --install BUILD --prefix ~/.local`), and as the package's files unpacked into some
# folder (a DESTDIR install). In each tree the program and its module lie where the install
# puts them, and the program, started from there on the X rig, finds its module, runs as an
# installed program (shots in the pictures folder, nothing written beside the program) and
# takes a shot when asked with `pictavan --shot`.
#   relocated_install_test.sh BUILD_FOLDER   (inside with-rig.sh: DISPLAY, a session bus)
set -uo pipefail
build=$1

source "$(dirname "$0")/checks.sh"
timeout_ms=30000
source "$(dirname "$0")/../rig_processes.sh"
scratch=$(new_scratch relocated)
program=
cleanup() {
  [[ -n $program ]] && stop_process "$program"
  rm -rf "$scratch"
}
trap cleanup EXIT

configured=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p')
libdir=$(cmake -LA -N "$build" 2>/dev/null | sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p')
bindir=$(cmake -LA -N "$build" 2>/dev/null | sed -n 's/^CMAKE_INSTALL_BINDIR:PATH=//p')

# The shot file is whole once the size its header gives is the file's.
whole_bmp() { [[ -s $1 && $(od -An -tu4 -j2 -N4 "$1" | tr -d ' ') == "$(stat -c %s "$1")" ]]; }

# Installs with the given options, then runs the program of the tree under PREFIX.
check_tree() {
  local what=$1 prefix=$2 home=$scratch/home-$1 log=$scratch/$1.log
  shift 2
  if ! "$@" >"$log" 2>&1; then
    fail "$what: the install failed: $(cat "$log")"
    return
  fi
  [[ -x $prefix/$bindir/pictavan ]] || { fail "$what: no $bindir/pictavan under $prefix"; return; }
  [[ -f $prefix/$libdir/orvik-pictavan/pictavan-program.so ]] ||
    { fail "$what: no $libdir/orvik-pictavan/pictavan-program.so under $prefix"; return; }
  [[ $(ls "$prefix/$bindir") == pictavan ]] || fail "$what: $bindir holds more than the program: $(ls "$prefix/$bindir")"

  mkdir -p "$home/Pictures"
  HOME=$home XDG_CONFIG_HOME= "$prefix/$bindir/pictavan" >"$scratch/$what-program.log" 2>&1 </dev/null &
  program=$!
  # The first request the running program accepts is the shot.
  local deadline=$(($(now_ms) + timeout_ms))
  until HOME=$home "$prefix/$bindir/pictavan" --shot 2>/dev/null; do
    if process_gone "$program" || (($(now_ms) > deadline)); then
      fail "$what: the installed program did not answer pictavan --shot: $(cat "$scratch/$what-program.log")"
      return
    fi
    sleep 0.1
  done
  until whole_bmp "$home/Pictures/shot0000.BMP"; do
    if (($(now_ms) > deadline)); then
      fail "$what: no shot in the pictures folder: $(ls -A "$home/Pictures" "$prefix/$bindir") $(cat "$scratch/$what-program.log")"
      break
    fi
    sleep 0.1
  done
  stop_process "$program"
  program=
  [[ $(ls "$prefix/$bindir") == pictavan ]] || fail "$what: the program wrote beside itself: $(ls "$prefix/$bindir")"
}

prefix=$scratch/prefix
[[ $prefix != "$configured" ]] || fail "the scratch prefix is the configured one"
check_tree prefix "$prefix" cmake --install "$build" --prefix "$prefix"
check_tree unpacked "$scratch/unpacked$configured" env DESTDIR="$scratch/unpacked" cmake --install "$build"

finish "installed under $prefix and unpacked under $scratch/unpacked: the program loads its module there and takes a shot"
