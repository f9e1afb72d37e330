#!/usr/bin/env bash
# ctest reads a test's result as it is: a GoogleTest case that leaves a row of its table out and
# then fails is Failed, one that crashes after that is a crash, one that skips whole is Skipped,
# and tools/skips.sh names each row left out. The cases (probe/results_probe.cpp) are built and
# registered in a project of their own, as the suite registers its own (cmake/VelkTestRegistration.cmake),
# through the launcher; none leaves its home behind, not even when it is killed as ctest's time
# limit kills (SIGKILL, which no trap sees). No test of the suite prints GoogleTest's words for a
# skip itself: ctest would take the test that did for skipped, whatever its status.
# Usage: results_probe_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
for need in cmake ctest c++ python3; do
  command -v "$need" >/dev/null || { echo "skipped: no $need here (bash tools/test.sh installs it)"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
launcher="$source/tests/support/in-temp-home.sh"

words=$(grep -rln --include='*.cpp' --include='*.h' '\[  SKIPPED \]' "$source/tests" || true)
[ -z "$words" ] || fail "these print GoogleTest's words for a skip themselves (use SkipRow or GTEST_SKIP): $words"

mkdir "$tmp/probe" "$tmp/homes"
cat > "$tmp/probe/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(probe CXX)
set(CMAKE_CXX_STANDARD 20)
enable_testing()
find_package(GTest REQUIRED)
include("${VELK_SOURCE}/cmake/VelkTestRegistration.cmake")
add_executable(results_probe "${VELK_SOURCE}/tests/install/probe/results_probe.cpp")
target_include_directories(results_probe PRIVATE "${VELK_SOURCE}/tests")
target_link_libraries(results_probe PRIVATE GTest::gtest GTest::gtest_main)
velk_gtest(results_probe)
CMAKE
cmake -S "$tmp/probe" -B "$tmp/probe/build" -DVELK_SOURCE="$source" >/dev/null
cmake --build "$tmp/probe/build" >/dev/null
cd "$tmp/probe/build"
source "$source/tools/skips.sh"
set +e
out=$(TMPDIR="$tmp/homes" ctest_listing_skips -j 4 2>&1)
status=$?
set -e
[ "$status" = 8 ] || fail "status $status, not ctest's 8 for failing tests: $out"
while read -r test result; do
  grep -Eq "Test +#[0-9]+: Probe\.$test \.+ *$result" <<<"$out" || fail "Probe.$test is not $result: $out"
done <<'RESULTS'
SkipsARowThenFails \*\*\*Failed
SkipsARowThenPasses Passed
SkipsARowThenCrashes \*\*\*Exception: SegFault
SkipsWhole \*\*\*Skipped
FailsThenSkips \*\*\*Failed
RESULTS
for row in "Probe.SkipsARowThenFails, owner and group: only root can give a file another owner" \
           "Probe.SkipsARowThenPasses, owner and group: only root can give a file another owner" \
           "Probe.SkipsWhole: cannot mount a small file system here"; do
  grep -Fxq "  $row" <<<"$out" || fail "the closing list does not name \"$row\": $out"
done
left=$(ls -A "$tmp/homes")
[ -z "$left" ] || fail "homes left behind: $left"

# A test killed as ctest kills one at its time limit: the process ctest started, with SIGKILL.
mkfifo "$tmp/said" "$tmp/never"
TMPDIR="$tmp/homes" sh "$launcher" sh -c 'echo "$HOME"; exec cat "$1"' _ "$tmp/never" >"$tmp/said" &
test_pid=$!
exec 5<"$tmp/said"
read -r home <&5
[ -d "$home" ] || fail "the test ran without its home: $home"
kill -KILL "$test_pid"
wait "$test_pid" 2>/dev/null || true
cat <&5 >/dev/null  # the end of its output: the launcher's watcher has done its work
exec 5<&-
left=$(ls -A "$tmp/homes")
[ -z "$left" ] || fail "a killed test left its home behind: $left"
echo "each result read as it is, each row left out named, no home left behind"
