#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: all tests in the normal
# build (which installs into /usr, as the Debian package does), then the unit and X11 tests
# again in a build with AddressSanitizer and UndefinedBehaviorSanitizer. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTAVAN_SANITIZE=ON -DPICTAVAN_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L 'unit|x11'
