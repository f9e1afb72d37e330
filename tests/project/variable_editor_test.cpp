/*
 * Tests the variable editor's free functions on a VariableTable, where entry 0 of a variable is
 * its name and entries 1 to NumLevels are its levels, with one free slot after the last level.
 * StoreEntry, DeleteLevel, EraseVariable and ClearVariables are judged by the table's names,
 * levels and counts afterward. MoveSelection is judged by the entry each arrow key reaches from a
 * given entry and level count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/VariableEditor.h"

using namespace velk;

namespace {
// Variable var with the given levels.
void Fill(VariableTable& v, int var, const std::string& name, const std::vector<std::string>& levels) {
    // Writes name, count and levels straight into the table instead of through StoreEntry, so each
    // case starts from a known state; levels[0] lands at level 1.
    v.VarName(var) = name;
    v.NumLevels(var) = static_cast<I16>(levels.size());
    for (size_t l = 0; l < levels.size(); ++l) v.LevelName(var, static_cast<int>(l) + 1) = levels[l];
}

// Reads only levels 1 to NumLevels, so a leftover name past the count is not returned here; the
// tests probe such slots with LevelName.
std::vector<std::string> Levels(const VariableTable& v, int var) {
    std::vector<std::string> out;
    for (int l = 1; l <= v.NumLevels(var); ++l) out.push_back(v.LevelName(var, l));
    return out;
}
}  // namespace

TEST(VariableEditor, EnteringTheFreeSlotAddsALevel) {
    VariableTable v;
    // Entering at the free slot grows the count: with no levels the free slot is 1, and after
    // Young it is 2.
    StoreEntry(v, 1, 0, "Age");
    StoreEntry(v, 1, 1, "Young");
    StoreEntry(v, 1, 2, "Old");
    EXPECT_EQ(v.VarName(1), "Age");
    EXPECT_EQ(Levels(v, 1), (std::vector<std::string>{"Young", "Old"}));
    StoreEntry(v, 1, 1, "Child");  // renaming keeps the count
    EXPECT_EQ(Levels(v, 1), (std::vector<std::string>{"Child", "Old"}));
    StoreEntry(v, 1, 0, "");  // an empty name is not stored
    EXPECT_EQ(v.VarName(1), "Age");
}

TEST(VariableEditor, DeletingLevels) {
    struct Case {
        int k;
        std::vector<std::string> after;
    } cases[] = {
        {1, {"b", "c"}},       // later levels move up
        {3, {"a", "b"}},       // the last one
        {4, {"a", "b", "c"}},  // the free slot: entered empty, then taken out again
    };
    for (const Case& c : cases) {
        VariableTable v;
        Fill(v, 1, "X", {"a", "b", "c"});
        // Each case stores an empty text at k and then deletes k; for k = 4, the free slot of
        // three levels, the pair must leave all three levels in place.
        StoreEntry(v, 1, c.k, "");
        DeleteLevel(v, 1, c.k);
        EXPECT_EQ(Levels(v, 1), c.after) << c.k;
        EXPECT_EQ(v.LevelName(1, 4), "");
    }
    VariableTable full;
    // Ten levels leave no free slot, as the arrow cases show, so this checks deleting the last
    // level of a full variable.
    Fill(full, 1, "X", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    DeleteLevel(full, 1, 10);
    EXPECT_EQ(full.NumLevels(1), 9);
    EXPECT_EQ(full.LevelName(1, 10), "");
}

TEST(VariableEditor, ErasingVariables) {
    {
        VariableTable v;
        Fill(v, 1, "A", {"a1"});
        Fill(v, 2, "B", {"b1", "b2", "b3"});
        Fill(v, 3, "C", {"c1"});
        // Erasing variable 2 of 3 moves C down into slot 2, lowers the count to 2 and moves the
        // current index back to 1.
        I16 n = 3, cur = 2;
        EraseVariable(v, n, cur);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(cur, 1);
        EXPECT_EQ(v.VarName(2), "C");
        EXPECT_EQ(Levels(v, 2), (std::vector<std::string>{"c1"}));
        EXPECT_EQ(v.LevelName(2, 2), "") << "levels beyond the moved count are emptied";
        EXPECT_EQ(v.VarName(3), "");
        EXPECT_EQ(v.NumLevels(3), 0);
    }
    {
        VariableTable v;
        Fill(v, 1, "A", {"a1"});
        I16 n = 1, cur = 1;
        EraseVariable(v, n, cur);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(cur, 0);
        EXPECT_EQ(v.VarName(1), "");
    }
    {
        VariableTable v;
        for (int i = 1; i <= 10; ++i) Fill(v, i, "V" + std::to_string(i), {"l" + std::to_string(i)});
        I16 n = 10, cur = 3;
        // Variables 4 to 10 each move down one, and slot 10, now past the count, is emptied of
        // name, count and levels.
        EraseVariable(v, n, cur);
        EXPECT_EQ(n, 9);
        EXPECT_EQ(cur, 2);
        EXPECT_EQ(v.VarName(3), "V4");
        EXPECT_EQ(v.VarName(9), "V10");
        EXPECT_EQ(v.VarName(10), "");
        EXPECT_EQ(v.NumLevels(10), 0);
        EXPECT_EQ(v.LevelName(10, 1), "");
    }
    {
        VariableTable v;
        Fill(v, 1, "A", {"a1"});
        Fill(v, 2, "B", {"b1"});
        I16 n = 2, cur = 1;
        EraseVariable(v, n, cur);
        EXPECT_EQ(cur, 1) << "the first variable erased: the next one is shown";
        EXPECT_EQ(v.VarName(1), "B");
    }
}

TEST(VariableEditor, ClearingEverything) {
    VariableTable v;
    ProjectParams p;
    ParamEditState e;
    Fill(v, 1, "A", {"a1", "a2"});
    Fill(v, 2, "B", {"b1"});
    p.NumVars = 2;
    e.CurrentVar = 2;
    e.VarEditIndex = 3;
    ClearVariables(v, p, e);
    EXPECT_EQ(p.NumVars, 0);
    // Erasing the only variable leaves the current index at 0, but clearing everything sets it to
    // 1.
    EXPECT_EQ(e.CurrentVar, 1);
    EXPECT_EQ(e.VarEditIndex, 0);
    EXPECT_EQ(v.VarName(2), "");
    EXPECT_EQ(v.LevelName(1, 2), "");
    EXPECT_EQ(v.NumLevels(1), 0);
}

TEST(VariableEditor, ArrowKeys) {
    struct Case {
        Arrow key;
        int k, n, after;
    } cases[] = {
        {Arrow::Up, 1, 3, 0},     {Arrow::Up, 0, 3, 0},       {Arrow::Down, 0, 3, 1},
        {Arrow::Down, 3, 3, 4},   // to the free slot
        {Arrow::Down, 4, 3, 4},   {Arrow::Down, 10, 10, 10},  // no slot after level 10
        {Arrow::Left, 7, 8, 1},   {Arrow::Left, 6, 8, 6},     {Arrow::Right, 1, 6, 7},
        {Arrow::Right, 1, 5, 1},  // 7 exists only from 6 levels on
        {Arrow::Right, 0, 5, 6},  {Arrow::Right, 5, 10, 5},   {Arrow::Right, 4, 9, 10},
    };
    // Up and Down step by one between 0 and the free slot, which is never past 10. Right adds six
    // and Left subtracts six, but only when the target is a level from 1 to that slot. So 1 goes
    // Right to 7 with six levels but stays put with five, and 0 goes Right to 6.
    for (const Case& c : cases)
        EXPECT_EQ(MoveSelection(c.key, c.k, c.n), c.after) << static_cast<int>(c.key) << " " << c.k << " " << c.n;
}
