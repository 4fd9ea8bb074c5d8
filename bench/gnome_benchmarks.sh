#!/usr/bin/env bash
# The GNOME benchmarks, on a system with GNOME Shell 48 or newer (Debian 13), as root or as a
# user the GNOME rig runs as; the build's programs in BUILD/bin:
#   1. Print in the tray to a closed BMP True file through the screen cast (timer armed in the
#      tray), beside the same shot on X11 on this machine (bench_hotkey_latency on the X rig);
#      the Screenshot portal's path (Print outside the timer) beside it too, for information.
#      The two sides run in processes of their own, one after the other, ROUNDS times; each
#      side's best round gives the ratio (the machine is shared).
#   2. gnome-shell's processor time over SECONDS (600) with the program in the tray and the
#      timer armed at 60 s, on a screen that changes at every frame, beside the same span of
#      the same screen without the program (bench_gnome_compositor).
#   3. Print with the main window shown (the Screenshot portal): with another program's window focused
#      (ours kept mapped, drawn transparent) beside ours focused (hidden and mapped again),
#      best of ROUNDS (bench_gnome_shown_window).
#
#   bench/gnome_benchmarks.sh [--build BUILD] [--rounds ROUNDS] [--seconds SECONDS] [--only print|compositor|shown]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
rounds=3
seconds=600
only=
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: $0 [--build BUILD] [--rounds ROUNDS] [--seconds SECONDS] [--only print|compositor|shown]" >&2; exit 2 ;;
  esac
done
bin=$(cd "$build/bin" && pwd)
# The rig's user reads the programs.
[[ $(id -u) == 0 ]] && chmod -R a+rX "$bin"
out=$(mktemp -d /tmp/pictavan-gnome-bench-XXXXXX)
chmod 777 "$out"  # the rig's user writes its figures there
trap 'rm -rf "$out"' EXIT

# A grant of the screen cast kept under this token, for the rig and the program alike.
token=7e3f1c2a-5b6d-4e8f-9a0b-1c2d3e4f5a6b
export PICTAVAN_BENCH_CAST_TOKEN=$token
gnome_rig() {
  tests/wayland/gnome/with-gnome.sh --app-id org.example.pictavan --bind-print --free-print --grant-screenshot \
    --grant-screencast "$token" "$@"
}
load() { cut -d' ' -f1-3 /proc/loadavg; }

# figure CSV... BENCHMARK COLUMN: the smallest value of that column (real_time in ms, or
# median_s in s, given in ms) over the CSV files of the rounds.
figure() {
  local column=${*: -1} name=${*: -2:1}
  awk -F, -v name="\"$name/iterations" -v column="$column" '
    $1 == "name" { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); at[h] = i } next }
    index($1, name) == 1 && $(at["error_occurred"]) == "" {
      v = $(at[column]); if (column == "median_s") v *= 1000
      if (best == "" || v < best) best = v
    }
    END { print best }' "${@:1:$#-2}"
}
ratio_line() {  # LABEL OURS PEER GOAL
  awk -v label="$1" -v ours="$2" -v peer="$3" -v goal="$4" 'BEGIN {
    if (ours == "" || peer == "" || peer <= 0) { printf "%-66s  no figure\n", label; exit }
    r = ours / peer
    printf "%-66s %6.2f (%.2f / %.2f ms) goal %s %s\n", label, r, ours, peer, goal, goal == "-" ? "" : (r <= goal ? "ok" : "OVER")
  }'
}

if [[ -z $only || $only == print ]]; then
  printf '\n==== Print in the tray to BMP True: GNOME (cast, portal) beside X11, %s rounds (load average: %s)\n' \
    "$rounds" "$(load)"
  for ((round = 1; round <= rounds; round++)); do
    PICTAVAN_SELECTION_OWNER=$bin/selection_owner tests/e2e/with-rig.sh "$bin/bench_hotkey_latency" \
      --benchmark_filter='^BM_PrintToFileInTray_BMPTrue' --benchmark_out="$out/x11-$round.csv" \
      --benchmark_out_format=csv >"$out/x11-$round.log" 2>&1 || { cat "$out/x11-$round.log" >&2; exit 1; }
    gnome_rig "$bin/bench_gnome_print" --benchmark_out="$out/gnome-$round.csv" --benchmark_out_format=csv \
      >"$out/gnome-$round.log" 2>&1 || { cat "$out/gnome-$round.log" >&2; exit 1; }
    grep -h 'manual_time",' "$out/x11-$round.csv" "$out/gnome-$round.csv" | cut -d, -f1,3,11 |
      sed "s/^/round $round (load $(load)): /"
  done
  for column in real_time median_s; do
    x11=$(figure "$out"/x11-*.csv BM_PrintToFileInTray_BMPTrue "$column")
    cast=$(figure "$out"/gnome-*.csv BM_PrintThroughTheCast_BMPTrue "$column")
    portal=$(figure "$out"/gnome-*.csv BM_PrintThroughThePortal_BMPTrue "$column")
    what=$([[ $column == real_time ]] && echo means || echo medians)
    ratio_line "Print to BMP True, GNOME through the cast / X11 ($what)" "$cast" "$x11" 2
    ratio_line "Print to BMP True, GNOME through the Screenshot portal / X11 ($what)" "$portal" "$x11" -
  done
fi

if [[ -z $only || $only == shown ]]; then
  printf '\n==== Print with the window shown on GNOME, %s rounds (load average: %s)\n' "$rounds" "$(load)"
  for ((round = 1; round <= rounds; round++)); do
    gnome_rig "$bin/bench_gnome_shown_window" --benchmark_out="$out/shown-$round.csv" --benchmark_out_format=csv \
      >"$out/shown-$round.log" 2>&1 || { cat "$out/shown-$round.log" >&2; exit 1; }
    grep -h 'manual_time",' "$out/shown-$round.csv" | cut -d, -f1,3,11 | sed "s/^/round $round (load $(load)): /"
  done
  for column in real_time median_s; do
    kept=$(figure "$out"/shown-*.csv BM_PrintWithTheWindowShown_OtherFocused "$column")
    hidden=$(figure "$out"/shown-*.csv BM_PrintWithTheWindowShown_OursFocused "$column")
    what=$([[ $column == real_time ]] && echo means || echo medians)
    ratio_line "Window shown, another focused (kept mapped) / ours focused (hidden) ($what)" "$kept" "$hidden" 1
  done
fi

if [[ -z $only || $only == compositor ]]; then
  printf '\n==== gnome-shell processor time, %s s each side (load average: %s)\n' "$seconds" "$(load)"
  gnome_rig "$bin/bench_gnome_compositor" --seconds "$seconds"
fi
printf 'load average after: %s; processors: %s\n' "$(load)" "$(nproc)"
