#!/usr/bin/env bash
# ctest reads a test's result as it is: a GoogleTest case that leaves a row of its table out and
# then fails is Failed, one that crashes after that is a crash, one that skips whole is Skipped,
# and tools/skips.sh names each row left out. The cases (probe/results_probe.cpp) are built and
# registered in a project of their own, as the suite registers its own (cmake/VelkTestRegistration.cmake),
# through the launcher; none leaves its home behind: not a test whose process is killed, nor one
# that ctest ends at a real time limit (it stops and kills the test's whole tree, which no trap
# sees). No test of the suite prints GoogleTest's words for a skip itself: ctest would take the
# test that did for skipped, whatever its status.
# Usage: results_probe_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
for need in cmake ctest c++ python3; do
  command -v "$need" >/dev/null || { echo "skipped: no $need here (bash tools/test.sh installs it)"; exit 77; }
done
source "$(dirname "$0")/../support/temp-exec.sh"
if ! why=$(temp_exec_refusal); then
  echo "skipped: $why: the probe's programs cannot be built and started there"
  exit 77
fi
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
# One sleeps past its time limit, noting its home first; one ends in time beside it.
velk_script_test(Limit.SleepsPastItsTimeLimit sh -c "echo \"$HOME\" >\"$1\" && sleep 60 && echo late" sh "${HOME_NOTE}")
velk_script_test(Limit.EndsInTime true)
set_tests_properties(Limit.SleepsPastItsTimeLimit PROPERTIES TIMEOUT 2 LABELS limit)
set_tests_properties(Limit.EndsInTime PROPERTIES LABELS limit)
CMAKE
cmake -S "$tmp/probe" -B "$tmp/probe/build" -DVELK_SOURCE="$source" -DHOME_NOTE="$tmp/home-was" >/dev/null
cmake --build "$tmp/probe/build" >/dev/null
cd "$tmp/probe/build"
source "$source/tools/skips.sh"
set +e
out=$(TMPDIR="$tmp/homes" ctest_listing_skips -j 4 -LE limit 2>&1)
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

# A test whose own process is killed (SIGKILL: the system's memory killer, say).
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

# ctest's own time limit, beside a test that passes: whatever ctest kills of the test's tree,
# nothing of the test's is left a few seconds after ctest ends.
mkdir "$tmp/limit-homes"
set +e
out=$(TMPDIR="$tmp/limit-homes" ctest -j 2 -L limit 2>&1)
status=$?
set -e
[ "$status" = 8 ] || fail "status $status, not ctest's 8 for a test past its time limit: $out"
grep -Eq "Limit\.SleepsPastItsTimeLimit \.+ *\*\*\*Timeout" <<<"$out" || fail "the sleeping test did not reach its time limit: $out"
grep -Eq "Limit\.EndsInTime \.+ *Passed" <<<"$out" || fail "the test beside it did not pass: $out"
home=$(cat "$tmp/home-was" 2>/dev/null || true)
[ "${home#"$tmp/limit-homes/"}" != "$home" ] || fail "the sleeping test ran without a home of the launcher's: $home"
for _ in $(seq 50); do
  [ -n "$(ls -A "$tmp/limit-homes")" ] || break
  sleep 0.1
done
left=$(ls -A "$tmp/limit-homes")
[ -z "$left" ] || fail "5 seconds after ctest ended, a test past its time limit left its home: $left"
echo "each result read as it is, each row left out named, no home left behind, a time limit's included"
