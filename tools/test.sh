#!/usr/bin/env bash
# Builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/as-user.sh
as_user --test tools/test.sh "$@"
bash tools/build.sh --test
cd build
ctest --output-on-failure -j "$(nproc)"
