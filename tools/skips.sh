# Sourced by test.sh. ctest_listing_skips ARGS... runs ctest with ARGS in the current folder (a
# build), then names each skipped test with the reason it gives (GTEST_SKIP, QSKIP, or a script's
# "skipped: ..." line with status 77), and returns ctest's own status.
ctest_listing_skips() {
  local junit=Testing/Temporary/velk-tests.junit.xml status=0
  rm -f "$junit"
  # ctest keeps only 1 KiB of a passing test's output by default; a screen test's skip comes later.
  ctest "$@" --output-junit "$junit" --test-output-size-passed 4194304 || status=$?
  if [ -s "$junit" ]; then
    python3 - "$junit" <<'PY' || echo "(the skipped tests could not be read from $junit)"
import re
import sys
import xml.etree.ElementTree as ET

lines = []
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    name = case.get("name", "")
    out = case.findtext("system-out") or ""
    found = []
    # GTEST_SKIP: "file:line: Skipped", the reason, then "[  SKIPPED ] Suite.Case (n ms)".
    for m in re.finditer(r": Skipped\n(.*?)\n\[  SKIPPED \] (\S+)", out, re.S):
        found.append((m.group(2) if m.group(2) != name else "", m.group(1)))
    # A row of a table that a test leaves out and goes on without (tests/support/SkippedRow.h):
    # "[ ROW SKIPPED ] row: reason"; the test itself passes or fails on the rows it ran.
    for m in re.finditer(r"^\[ ROW SKIPPED \] (.+?): (\S.*)$", out, re.M):
        found.append((m.group(1), m.group(2)))
    # QSKIP: "SKIP   : Class::function(tag) reason".
    for m in re.finditer(r"^SKIP   : (\S+?\(.*?\)) (.*)$", out, re.M):
        found.append((m.group(1), m.group(2)))
    # A script's own skip (status 77).
    for m in re.finditer(r"^skipped: (.*)$", out, re.M):
        found.append(("", m.group(1)))
    skipped = case.find("skipped")
    if skipped is not None and not found:
        found.append(("", "not run: " + (skipped.get("message") or "no reason given")))
    for part, why in found:
        why = " ".join(why.split()) or "no reason given"
        line = f"  {name}{', ' + part if part else ''}: {why}"
        if line not in lines:  # a case left out for each of several writers, say
            lines.append(line)
print()
if lines:
    print(f"Skipped ({len(lines)}), each with its reason:")
    print("\n".join(lines))
else:
    print("No test was skipped.")
PY
  fi
  return "$status"
}
