#!/usr/bin/env bash
# Installs what is missing and builds into build/. With --test the tests and benchmarks too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh "$@"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
