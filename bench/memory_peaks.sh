#!/usr/bin/env bash
# The program's memory around one shot of a whole large screen, in each format: resident
# memory in the tray before the shot, its peak (VmHWM) over the shot, and what stays resident
# once the program is idle again (12 s after the file: the shot bitmap and the heap's spare
# memory go back 10 s after the last shot), beside the size of one 24-bit frame of that
# screen. One private X desktop per screen size; the shot is the timer's first, 30 s after
# the start (the next comes 30 s later). Run by hand after a build.
#
#   bench/memory_peaks.sh [--build DIR] [WIDTHxHEIGHT ...]     (default 3840x2160 7680x4320)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build
if [[ ${1:-} == --build ]]; then build=$2; shift 2; fi

kb() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$2/status" 2>/dev/null; }
whole() { [[ $1 != *.JPG || $(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n') == ffd9 ]]; }

# On the desktop this script was started on: one program per format, each in a fresh folder.
measure_here() {
  local size=$1 width=${1%x*} height=${1#*x}
  local frame_kb=$(( (width * 3 + 3) / 4 * 4 * height / 1024 ))
  for format in BMPTrue BMP256 GIF JPG; do
    local dir flags="" pid idle peak after
    dir=$(mktemp -d "${TMPDIR:-/tmp}/pictavan-memory.XXXXXX")
    cp "$build/bin/pictavan" "$build/bin/pictavan-program.so" "$dir/"
    for f in BMP256 BMPTrue GIF JPG; do flags+="$f=$([[ $f == "$format" ]] && echo 1 || echo 0)"$'\n'; done
    printf '[Flags]\n%sJPGQuality=90\n[Config]\nFull=1\nTray=1\n[Timer]\nTimer=1\nIntervalo=30000\n' "$flags" \
      >"$dir/pictavan.ini"
    "$dir/pictavan" >"$dir/program.log" 2>&1 </dev/null &
    pid=$!
    sleep 3
    idle=$(kb VmRSS "$pid")
    for _ in $(seq 900); do compgen -G "$dir/shot*" >/dev/null && break; sleep 0.05; done
    # The file written whole (its size steady; a JPEG, written in pieces as it is compressed,
    # up to its end marker), then the program idle again.
    local last=-1 now
    while now=$(stat -c %s "$dir"/shot* 2>/dev/null | head -1) && [[ $now != "$last" ]] || ! whole "$dir"/shot*; do
      last=$now
      sleep 0.5
    done
    sleep 12
    peak=$(kb VmHWM "$pid")
    after=$(kb VmRSS "$pid")
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
    printf '%-9s %-8s %9s %9s %9s %9s %12s\n' "$size" "$format" "$frame_kb" "${idle:-?}" "${peak:-?}" "${after:-?}" \
      "$(awk -v p="${peak:-0}" -v i="${idle:-0}" -v f="$frame_kb" 'BEGIN {printf "%.2f", p / f}')"
    rm -rf "$dir"
  done
}

if [[ ${1:-} == --here ]]; then
  measure_here "$2"
  exit 0
fi

(($#)) || set -- 3840x2160 7680x4320
printf '%-9s %-8s %9s %9s %9s %9s %12s\n' size format "frame kB" "idle kB" "peak kB" "after kB" "peak/frame"
for size in "$@"; do
  PICTAVAN_SELECTION_OWNER=$build/bin/selection_owner \
    "$root/tests/e2e/with-rig.sh" --size "$size" "$here/memory_peaks.sh" --build "$build" --here "$size" 2>/dev/null
done
