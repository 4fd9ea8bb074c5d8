#!/usr/bin/env bash
# Runs a command N times, each time with PICTAVAN_RUN set to the run's number (0 to N-1), and
# stops at the first run that fails; its status. For a test that spends what it runs on, a
# rig it kills, say:
#   repeat-runs.sh N with-sway.sh [rig options] -- TEST [ARG...]
set -uo pipefail
(($# >= 2)) && [[ $1 =~ ^[1-9][0-9]*$ ]] || { echo "usage: $(basename "$0") N COMMAND [ARG...]" >&2; exit 2; }
runs=$1
shift
for ((run = 0; run < runs; run++)); do
  echo "run $run of $runs"
  PICTAVAN_RUN=$run "$@" || exit
done
