#!/usr/bin/env bash
# Installs what building and running need, builds Orvik Pictavan (the program alone, no
# tests) and starts it. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTAVAN_TESTS=OFF -DPICTAVAN_BENCH=OFF >/dev/null
cmake --build build-run --target pictavan -j"$(nproc)"
exec ./build-run/bin/pictavan
