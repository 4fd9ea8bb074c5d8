#!/usr/bin/env bash
# Builds and runs every benchmark, each printing its ratios to a floor or peer measured in the
# same run, then the conversion and whole-shot benchmarks once more on one processor
# (taskset -c 0), so that the gain from the second core shows on its own. The X benchmarks
# run on the test desktop, the Wayland one on the sway rig (one rig at a time). Prints the load average first: the figures only mean something
# beside it. Last the GNOME ones (bench/gnome_benchmarks.sh: Print through the screen cast
# beside X11, the compositor's cost of the waiting program, a shot with the window shown): on this machine where it has GNOME
# Shell 48 or newer, else in the Debian 13 chroot of the test command's other-release stage.
#
#   scripts/bench.sh [REPETITIONS]     (default 3; each ratio is taken from the best ones)
#   PICTAVAN_BENCH_GNOME_SECONDS=60 scripts/bench.sh   (each side of the compositor's cost; 600)
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions="${1:-3}"
build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_imaging bench_gif bench_jpeg bench_shot bench_hotkey_latency \
  bench_x11_grab selection_owner bench_wayland_shot known_background pictavan
bin="$build/bin"
export PICTAVAN_SELECTION_OWNER="$bin/selection_owner"
rig=tests/e2e/with-rig.sh
reps=(--benchmark_repetitions="$repetitions")

section() { printf '\n==== %s (load average: %s)\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)"; }

section "conversions and BMP save"
"$bin/bench_imaging" "${reps[@]}"
section "GIF encoder"
"$bin/bench_gif" "${reps[@]}"
section "JPEG writer"
"$bin/bench_jpeg" "${reps[@]}"
section "whole shot, 1920x1080 and 3840x2160"
"$rig" --no-wm --no-tray --size 3840x2160 "$bin/bench_shot" "${reps[@]}"
section "Print to closed file, in the tray"
"$rig" "$bin/bench_hotkey_latency"
section "Print to closed file, in the tray, busy screen"
PICTAVAN_BENCH_SCREEN=busy "$rig" "$bin/bench_hotkey_latency"
section "Print with the main window shown, fading compositor beside openbox"
bench/shown_window_shot.sh --build "$build"

section "pictavan --shot to closed file on Wayland (sway rig)"
PICTAVAN_PROGRAM=$bin/pictavan flock /tmp/wayland-rig.lock tests/wayland/with-sway.sh \
  --bg "$build/tests/wayland/known_background.png" "$bin/bench_wayland_shot" "${reps[@]}"

section "one processor: conversions"
taskset -c 0 "$bin/bench_imaging" "${reps[@]}" --benchmark_filter='Memcpy|Convert|NearestTable'
section "one processor: whole shot"
taskset -c 0 "$rig" --no-wm --no-tray --size 3840x2160 "$bin/bench_shot" "${reps[@]}"

section "memory around one whole-screen shot"
bench/memory_peaks.sh --build "$build"

section "GNOME Shell: Print through the cast beside X11, the compositor's cost, the window shown"
gnome=(bench/gnome_benchmarks.sh --rounds "$repetitions" --seconds "${PICTAVAN_BENCH_GNOME_SECONDS:-600}")
gnome_major=$(gnome-shell --version 2>/dev/null | awk '{ split($NF, v, "."); print v[1] }')
if ((${gnome_major:-0} >= 48)); then
  cmake --build "$build" -j"$(nproc)" --target bench_gnome_print bench_gnome_compositor bench_gnome_shown_window pictavan
  "${gnome[@]}" --build "$build"
else
  bash tests/release/debian_stage.sh trixie "$build" --run "${gnome[@]}" --build build
fi
