/*
 * Checks that TextTable cells read back what was set without disturbing their neighbours, and that
 * rows split from one adopted text give the expected cells and still take later edits.
 */
#include <gtest/gtest.h>

#include "model/TextTable.h"

namespace velk {
namespace {

TEST(TextTable, CellsSetOneByOneKeepTheirNeighbours) {
    TextTable t(2, 3);
    EXPECT_EQ(t.View(1, 1), "");
    t.Set(1, 2, "b");
    t.Set(1, 1, "a, with comma");
    t.Set(1, 3, "");
    t.Set(2, 0, "zero");
    t.Set(1, 2, "bb");
    EXPECT_EQ(t(1, 0), "");
    EXPECT_EQ(t(1, 1), "a, with comma");
    EXPECT_EQ(t(1, 2), "bb");
    EXPECT_EQ(t(1, 3), "");
    EXPECT_EQ(t(2, 0), "zero");
    EXPECT_EQ(t(2, 1), "");
    EXPECT_EQ(t(0, 3), "");
    // After Resize the test expects cell (1,1) to read as empty, although it held text before.
    t.Resize(1, 1);
    EXPECT_EQ(t(1, 1), "");
}

TEST(TextTable, RowsSplitInPlace) {
    TextTable t;
    t.ResizeToFill(2, 2);
    t.Adopt("x,y\nab,\n");
    // Read as offsets into the adopted text: row 1 starts at 0 and ends cells at 1 and 3, giving
    // "x" and "y"; row 2 starts at 4 and ends cells at 6 and 7, giving "ab" and an empty cell.
    const uint32_t row1[] = {1, 3}, row2[] = {6, 7};
    t.SetRowCells(1, 0, row1);
    t.SetRowCells(2, 4, row2);
    EXPECT_EQ(t(0, 0), "");
    EXPECT_EQ(t(0, 2), "");
    EXPECT_EQ(t(1, 0), "");
    EXPECT_EQ(t(1, 1), "x");
    EXPECT_EQ(t(1, 2), "y");
    EXPECT_EQ(t(2, 0), "");
    EXPECT_EQ(t(2, 1), "ab");
    EXPECT_EQ(t(2, 2), "");
    // Setting a split cell afterwards must leave the other split cells as they were.
    t.Set(2, 2, "new");
    EXPECT_EQ(t(2, 1), "ab");
    EXPECT_EQ(t(2, 2), "new");
    EXPECT_EQ(t(1, 2), "y");
}

}  // namespace
}  // namespace velk
