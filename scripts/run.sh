#!/usr/bin/env bash
# Installs what is missing, builds Orvik Pictavan and starts it. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pictavan -j"$(nproc)"
exec ./build/bin/pictavan
