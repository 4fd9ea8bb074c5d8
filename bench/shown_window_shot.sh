#!/usr/bin/env bash
# What a shot with the main window shown costs under a compositing manager that fades windows
# out (the rig's xcompmgr, 20 steps of 10 ms), beside the same shot on the plain rig (openbox
# alone): Print to a closed BMP True file, the median of ten presses on each rig, run one after
# the other in this run. Printed as the ratio of the two and as the compositor's extra time
# beside the fade's own length. scripts/bench.sh runs it; by hand, after a build:
#
#   bench/shown_window_shot.sh [--build DIR]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build
[[ ${1:-} == --build ]] && build=$2
fade_ms=200

if [[ ${1:-} == --one ]]; then
  build=$2
  folder=$(mktemp -d)
  cp "$build/bin/pictavan" "$build/bin/pictavan-program.so" "$folder/"
  printf '[PosWin]\nX=600\nY=300\n[Flags]\nBMP256=0\nBMPTrue=1\n' >"$folder/pictavan.ini"
  "$folder/pictavan" 2>/dev/null &
  program=$!
  until xdotool search --onlyvisible --name '^Orvik Pictavan$' >/dev/null 2>&1; do sleep 0.05; done
  sleep 1.5  # the start's preparation is over
  python3 - "$folder" <<'PY'
import os, statistics, struct, subprocess, sys, time
folder, times = sys.argv[1], []
for n in range(12):
    name = f"{folder}/shot{n:04d}.BMP"
    time.sleep(0.6)  # the window is back and faded in again
    start = time.monotonic()
    subprocess.run(["xdotool", "key", "Print"], check=True)
    while True:  # closed once it is as long as its header says
        try:
            with open(name, "rb") as f:
                head = f.read(6)
            if len(head) == 6 and struct.unpack("<I", head[2:6])[0] == os.path.getsize(name):
                break
        except OSError:
            pass
        time.sleep(0.001)
    times.append((time.monotonic() - start) * 1000)
print("%.2f" % statistics.median(times[2:]))
PY
  kill "$program"
  rm -rf "$folder"
  exit 0
fi

rig() { env PICTAVAN_SELECTION_OWNER="$build/bin/selection_owner" "$root/tests/e2e/with-rig.sh" "$@" "$0" --one "$build"; }
plain=$(rig 2>/dev/null | tail -n1)
fading=$(rig --compositor 2>/dev/null | tail -n1)
python3 - "$plain" "$fading" "$fade_ms" <<'PY'
import sys
plain, fading, fade = map(float, sys.argv[1:])
print(f"shot with the window shown, Print to closed BMPTrue file: openbox {plain:.1f} ms, fading compositor {fading:.1f} ms")
print(f"fading compositor / openbox: {fading / plain:.2f}")
print(f"(fading compositor - openbox) / fade length: {(fading - plain) / fade:.2f}   goal <= 1.5 (the fade, and the settling after it)")
PY
