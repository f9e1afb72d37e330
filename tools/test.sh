#!/usr/bin/env bash
# Builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/as-user.sh
as_user --test tools/test.sh "$@"
bash tools/build.sh --test
cd build
source ../tools/skips.sh
# Its last lines name each skipped test and why; its status is ctest's.
ctest_listing_skips --output-on-failure -j "$(nproc)"
