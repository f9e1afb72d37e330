// Cases whose results ctest must read as they are: run through the suite's own registration by
// tests/install/results_probe_test.sh, never as part of the suite.
#include <gtest/gtest.h>

#include <csignal>

#include "support/SkippedRow.h"

using velk::test::SkipRow;

TEST(Probe, SkipsARowThenFails) {
    SkipRow("owner and group", "only root can give a file another owner");
    ADD_FAILURE() << "a fault that the other rows catch";
}

TEST(Probe, SkipsARowThenPasses) { SkipRow("owner and group", "only root can give a file another owner"); }

TEST(Probe, SkipsARowThenCrashes) {
    SkipRow("owner and group", "only root can give a file another owner");
    std::raise(SIGSEGV);
}

TEST(Probe, SkipsWhole) { GTEST_SKIP() << "cannot mount a small file system here"; }

TEST(Probe, FailsThenSkips) {
    ADD_FAILURE() << "a fault before the skip";
    GTEST_SKIP() << "too late to skip";
}
