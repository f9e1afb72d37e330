#!/usr/bin/env bash
# tools/test.sh's closing list: ctest run through ctest_listing_skips names each skipped test with
# its reason (GTEST_SKIP, a row a table test left out, a QSKIP in a screen test that otherwise
# passes, a script's status 77, after much output too), and returns ctest's own status. A small
# CTest project stands in for the suite. Usage: skips_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
for need in cmake ctest python3; do
  command -v "$need" >/dev/null || { echo "skipped: no $need here (bash tools/test.sh installs it)"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$tmp/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
# A case GTEST_SKIP left, as GoogleTest writes it.
add_test(NAME Disk.Full COMMAND sh -c "printf '[ RUN      ] Disk.Full\nfiles_test.cpp:277: Skipped\ncannot mount a small\n  file system here: Operation not permitted\n\n[  SKIPPED ] Disk.Full (0 ms)\n[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] Disk.Full\n'")
add_test(NAME Disk.Fine COMMAND sh -c "echo '[       OK ] Disk.Fine (0 ms)'")
# A table's row left out, the others run (twice: once for each of two writers).
add_test(NAME Files.Attributes COMMAND sh -c "printf '[ ROW SKIPPED ] owner and group: only root can give a file another owner\n[ ROW SKIPPED ] owner and group: only root can give a file another owner\n[       OK ] Files.Attributes (3 ms)\n'")
# As gtest_discover_tests registers a case.
set_tests_properties(Disk.Full Disk.Fine Files.Attributes PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
# A screen test: many functions pass, one skips late in its output.
add_test(NAME ui_paramloc_test COMMAND sh -c "for i in $(seq 100); do echo \"PASS   : ParamLocTest::step$i()\"; done; echo 'SKIP   : ParamLocTest::fails(full) needs root'; echo '   Loc: [paramloc_test.cpp(558)]'; echo 'Totals: 100 passed, 0 failed, 1 skipped'")
add_test(NAME install_as_user COMMAND sh -c "echo 'skipped: needs root, useradd and runuser'; exit 77")
set_tests_properties(install_as_user PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME broken COMMAND sh -c "exit 1")
CMAKE
cmake -S "$tmp" -B "$tmp/build" >/dev/null
cd "$tmp/build"
source "$source/tools/skips.sh"
set +e
out=$(ctest_listing_skips -j 4 2>&1)
status=$?
set -e
[ "$status" = 8 ] || fail "status $status, not ctest's 8: $out"
grep -Eq 'Files\.Attributes \.+ +Passed' <<<"$out" || fail "a test that left a row out and passed is not Passed: $out"
# Files.Attributes ran: it passed, and its row is listed all the same.
want="Skipped (4), each with its reason:
  Disk.Full: cannot mount a small file system here: Operation not permitted
  Files.Attributes, owner and group: only root can give a file another owner
  ui_paramloc_test, ParamLocTest::fails(full): needs root
  install_as_user: needs root, useradd and runuser"
[ "$(printf '%s\n' "$out" | tail -n 5)" = "$want" ] || fail "the list is not
$want
but: $out"

# Nothing skipped: it says so, and a passing run keeps status 0.
out=$(ctest_listing_skips -R 'Disk.Fine' 2>&1) || fail "status $?: $out"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "No test was skipped." ] || fail "a run without skips says: $out"
echo "every case as expected"
