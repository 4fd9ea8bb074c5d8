#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in stages:
#   1. this machine's release: the normal build (which installs into /usr, as the Debian
#      package does) and all its tests;
#   2. the unit and X11 tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the other supported Debian release (Debian 13 on Debian 12, and the reverse), in a chroot
#      that is kept in the build folder: its packages, a build and its tests there.
# Every stage runs, also after one has failed; each one's time and the tests' count come last.
# Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/install-deps.sh test
packages_time=$((SECONDS - start))
jobs="$(nproc)"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
case $codename in
  bookworm) other_release=trixie ;;
  *) other_release=bookworm ;;
esac
# What the other release's chroot runs: all but the KWin rig (Debian 13's KWin needs a render
# node), the Debian 12 desktops' sessions (labels cinnamon, mate and lxqt, which make a Debian 12
# of their own and run in stage 1 with all the rest), the fuzzer and the sanitizers, which this
# release covers.
other_release_labels='unit|x11|e2e|sway|install|package|gnome|kwin-scripts'

mkdir -p build
log=build/test-stages.log
: >"$log"
times=("$(printf '%-46s %6d s' "$codename: packages" "$packages_time")")
failed=()
# stage NAME COMMAND...: runs COMMAND, its output also kept in the log for the tests' count.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" 2>&1 | tee -a "$log" || status=$?
  times+=("$(printf '%-46s %6d s%s' "$name" $((SECONDS - start)) "$( ((status)) && echo '  FAILED')")")
  ((status == 0)) || failed+=("$name")
  return 0
}
build_tree() {  # build_tree FOLDER CMAKE_OPTIONS...
  local folder=$1
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null && cmake --build "$folder" -j"$jobs"
}

stage "$codename: build" build_tree build -DCMAKE_INSTALL_PREFIX=/usr
[[ ${#failed[@]} -eq 0 ]] && stage "$codename: tests" ctest --test-dir build --output-on-failure -j"$jobs"
stage "$codename: sanitizer build" build_tree build-asan -DPICTAVAN_SANITIZE=ON -DPICTAVAN_BENCH=OFF
[[ ${failed[*]} == *sanitizer* ]] ||
  stage "$codename: sanitizer tests (unit, x11)" ctest --test-dir build-asan --output-on-failure -j"$jobs" -L 'unit|x11'
stage "$other_release in a chroot: packages, build, tests" \
  bash tests/release/debian_stage.sh "$other_release" build "$other_release_labels"

echo
echo "Stages (on $(nproc) processors):"
printf '  %s\n' "${times[@]}"
passed=0 failures=0
while read -r run_failed run_total; do
  passed=$((passed + run_total - run_failed))
  failures=$((failures + run_failed))
done < <(sed -nE 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log")
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "Failed: ${failed[*]}"
  # A stage that failed before its tests ran counts as one failure.
  ((failures > 0)) || failures=1
fi
echo "tests: $passed passed, $failures failed"
((${#failed[@]} == 0))
