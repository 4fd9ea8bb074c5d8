#!/usr/bin/env bash
# A long run of timed shots: the program waits in the tray with the timer at one shot a second,
# in each format at once (one private X desktop per format, so four instances can run), for an
# hour unless told otherwise. Every few seconds it notes each instance's memory (VmRSS) and
# open file descriptors; at the end every shot is checked whole (JPEG through djpeg, BMP by its
# own length fields, GIF by walking its blocks to the trailer) and the figures are printed:
# memory and descriptors early and late, as ratios, and the shots taken against the seconds run.
# Not part of the test command: run it by hand after a build.
#
#   bench/soak.sh [--minutes N] [--build DIR]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
minutes=60
build=$root/build
while (($#)); do
  case "$1" in
    --minutes) minutes=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --one) shift; break ;;
    *) echo "usage: $(basename "$0") [--minutes N] [--build DIR]" >&2; exit 2 ;;
  esac
done

sample_every=5

# One format on the desktop this script was started on: the program's copy in a fresh folder,
# sampled until the time is up. Writes "seconds rss_kb fds shots" lines to $out/samples.
run_one() {
  local format=$1 out=$2 seconds=$3
  mkdir -p "$out/bin"
  cp "$build/bin/pictavan" "$build/bin/pictavan-program.so" "$out/bin/"
  local flags=""
  for f in BMP256 BMPTrue GIF JPG; do flags+="$f=$([[ $f == "$format" ]] && echo 1 || echo 0)"$'\n'; done
  printf '[Flags]\n%sJPGQuality=90\n[Config]\nFull=1\nTray=1\n[Timer]\nTimer=1\nIntervalo=1000\n' "$flags" \
    >"$out/bin/pictavan.ini"
  "$out/bin/pictavan" >"$out/program.log" 2>&1 </dev/null &
  local pid=$! start=$SECONDS
  while ((SECONDS - start < seconds)) && [[ -d /proc/$pid ]]; do
    local rss fds shots
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    shots=$(find "$out/bin" -maxdepth 1 -name 'shot*' | wc -l)
    echo "$((SECONDS - start)) ${rss:-0} $fds $shots" >>"$out/samples"
    sleep "$sample_every"
  done
  if [[ -d /proc/$pid ]]; then
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
  else
    echo "the program ended early" >>"$out/samples.error"
  fi
}

if (($# >= 1)); then
  run_one "$@"
  exit 0
fi

[[ -x $build/bin/pictavan && -x $build/bin/selection_owner ]] || {
  echo "soak: build the program first (no $build/bin/pictavan or selection_owner)" >&2
  exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/pictavan-soak.XXXXXX")
seconds=$((minutes * 60))
echo "soak: $minutes minute(s), one shot a second in each format, results in $work"
pids=()
for format in BMP256 BMPTrue GIF JPG; do
  PICTAVAN_SELECTION_OWNER=$build/bin/selection_owner \
    "$root/tests/e2e/with-rig.sh" "$here/soak.sh" --build "$build" --one "$format" "$work/$format" "$seconds" \
    >"$work/$format.rig.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

python3 - "$work" "$seconds" <<'EOF'
import os, struct, subprocess, sys

work, seconds = sys.argv[1], int(sys.argv[2])

def bmp_whole(data):
    if len(data) < 54 or data[:2] != b"BM":
        return False
    size, offset = struct.unpack_from("<I", data, 2)[0], struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    row = (width * bits + 31) // 32 * 4
    return size == len(data) and offset + row * abs(height) <= len(data)

def gif_whole(data):
    if data[:6] not in (b"GIF87a", b"GIF89a") or len(data) < 13:
        return False
    at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    def skip_blocks(at):
        while at < len(data) and data[at]:
            at += data[at] + 1
        return at + 1
    while at < len(data):
        kind = data[at]
        if kind == 0x3B:
            return at == len(data) - 1
        if kind == 0x21:
            at = skip_blocks(at + 2)
        elif kind == 0x2C:
            flags = data[at + 9]
            at += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
            at = skip_blocks(at + 1)
        else:
            return False
    return False

def jpeg_whole(path):
    return subprocess.run(["djpeg", "-outfile", os.devnull, path], capture_output=True).returncode == 0 and \
        open(path, "rb").read()[-2:] == b"\xff\xd9"

print(f"\n{'format':8} {'shots':>6} {'shots/s':>8} {'broken':>6} {'RSS early':>10} {'RSS late':>9} {'late/early':>10} "
      f"{'fds early':>9} {'fds late':>8}")
worst = 0.0
for fmt in ("BMP256", "BMPTrue", "GIF", "JPG"):
    folder = os.path.join(work, fmt)
    samples = [tuple(map(int, line.split())) for line in open(os.path.join(folder, "samples")) if line.strip()]
    shots = sorted(n for n in os.listdir(os.path.join(folder, "bin")) if n.startswith("shot"))
    broken = 0
    for name in shots:
        path = os.path.join(folder, "bin", name)
        data = open(path, "rb").read()
        ok = jpeg_whole(path) if name.endswith(".JPG") else gif_whole(data) if name.endswith(".GIF") else bmp_whole(data)
        broken += not ok
    # Early: after the first minute's warm-up (or the first sample of a short run); late: the last sample.
    warm = [s for s in samples if s[0] >= min(60, seconds // 4)] or samples
    early, late = warm[0], samples[-1]
    ratio = late[1] / early[1] if early[1] else float("nan")
    worst = max(worst, ratio)
    ended = " (ended early)" if os.path.exists(os.path.join(folder, "samples.error")) else ""
    print(f"{fmt:8} {len(shots):6} {len(shots) / seconds:8.2f} {broken:6} {early[1]:8} kB {late[1]:6} kB {ratio:10.3f} "
          f"{early[2]:9} {late[2]:8}{ended}")
print(f"\nmemory late/early, worst of the four: {worst:.3f} (flat: 1.00, aim at most 1.05)")
EOF
