#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "masters/NominalGroups.h"
#include "means/MasterLoader.h"
#include "means/MasterText.h"

namespace velk {
namespace {

using testing::LoadMasterFile;
using testing::LoadMasterText;
using testing::TempFolder;

int ErrorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FileError& e) {
        return e.Number();
    }
    return -1;
}

TEST(MasterChoice, AcceptsEveryMasterOfTheProjectAndRefusesTheRest) {
    struct Case {
        const char* path;
        MasterChoice choice;
    };
    const Case cases[] = {
        {"/data/ABC Master.txt", MasterChoice::Accepted},
        {"/data/ABC Combined Master.txt", MasterChoice::Accepted},
        {"/data/ABC Serial Position Master.txt", MasterChoice::Accepted},
        {"/data/abc Master.txt", MasterChoice::OtherProject},
        {"/data/XABC Master.txt", MasterChoice::OtherProject},
        {"/ABC/XYZ Master.txt", MasterChoice::OtherProject},  // the folder is not the name
        {"/data/ABC Master2.txt", MasterChoice::Incomplete},
        {"/data/ABC Combined Master12.txt", MasterChoice::Incomplete},
        {"/data/ABC master.txt", MasterChoice::NotAMasterFile},
        {"/Master data/ABC master.txt", MasterChoice::Incomplete},
        {"/data/ABC notes.txt", MasterChoice::NotAMasterFile},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckMasterChoice(c.path, "ABC"), c.choice) << c.path;
    EXPECT_TRUE(MasterChoiceMessage(MasterChoice::Accepted).empty());
}

// Which refused names are part files of a wide master, and of which master.
TEST(MasterChoice, PartFilesNameTheirMaster) {
    struct Case {
        const char* path;
        const char* master;  // "" for a name that is no part file's
    };
    const Case cases[] = {
        {"/data/ABC Master2.txt", "ABC Master.txt"},
        {"/data/ABC Combined Master12.txt", "ABC Combined Master.txt"},
        {"Master1.txt", "Master.txt"},
        {"/data/Masters/notes.txt", ""},         // "Master" only in a folder
        {"/Master2.txt/ABC notes.txt", ""},
        {"/data/ABC master2.txt", ""},
        {"/data/ABC Master02.txt", ""},          // parts are numbered from 1, without a leading zero
        {"/data/ABC Master.txt", ""},
        {"/data/ABC Master2.csv", ""},
        {"/data/ABC Masters2.txt", ""},
        {"/data/ABC Serial Position Master2.txt", ""},  // written whole, never in parts
    };
    for (const Case& c : cases) EXPECT_EQ(PartFileMaster(c.path), c.master) << c.path;
}

// A file under a part's name is a whole master when it is no part of the master beside it and
// begins as a master does; a part, or a first part with no master to tell it by, is not.
TEST(MasterChoice, TellsAWholeMasterUnderAPartsName) {
    TempFolder dir;
    // A master of 257 columns and its two parts, each with the header and one row.
    std::string header = "Sub ID's", row = "s1";
    for (int c = 2; c <= 257; ++c) {
        header += ", C" + std::to_string(c);
        row += ",  " + std::to_string(c);
    }
    const size_t cut = header.rfind(','), rowCut = row.rfind(',');
    const std::string wide = header + "\r\n" + row + "\r\n";
    const std::string part1 = header.substr(0, cut) + "\r\n" + row.substr(0, rowCut) + "\r\n";
    const std::string part2 = header.substr(cut + 1) + "\r\n" + row.substr(rowCut + 1) + "\r\n";
    const std::string narrow = "Sub ID's, Net(Test 1)\r\ns1,  3\r\n";
    struct Case {
        const char* name;
        std::string text;
        bool whole;
    };
    const Case cases[] = {
        {"Wide Master1.txt", part1, false},
        {"Wide Master2.txt", part2, false},
        {"Wide Master3.txt", wide, true},    // the master itself, copied under a part's name
        {"Wide Master4.txt", narrow, true},  // another master of the project
        {"Gone Master1.txt", part1, false},  // a first part whose master is not beside it
        {"Gone Master7.txt", narrow, true},
        {"Gone Master8.txt", "Type, SP(Test 1 Pos 1)\r\nActual, .5\r\n", true},
        {"Gone Master9.txt", "notes\r\n", false},
        {"Wide notes.txt", narrow, false},   // no part's name
    };
    dir.Write("Wide Master.txt", wide);
    for (const Case& c : cases) EXPECT_EQ(IsWholeMasterUnderPartName(dir.Write(c.name, c.text)), c.whole) << c.name;
}

TEST(MasterLoader, CellsKeepTheBlankAfterEachComma) {
    LoadedMaster m = LoadMasterText("Sub ID's, Group, Net1\r\ns1, 2, 7\r\n");
    EXPECT_EQ(m.SubjectCount, 1);
    EXPECT_EQ(m.ColumnCount, 3);
    EXPECT_EQ(m.MasterTable.Hi1(), 2);
    EXPECT_EQ(m.MasterTable.Hi2(), 3);
    EXPECT_EQ(m.MasterTable(1, 1), "Sub ID's");
    EXPECT_EQ(m.MasterTable(1, 2), " Group");
    EXPECT_EQ(m.MasterTable(1, 3), " Net1");
    EXPECT_EQ(m.MasterTable(2, 1), "s1");
    EXPECT_EQ(m.MasterTable(2, 2), " 2");
    EXPECT_EQ(m.MasterTable(2, 3), " 7");
    EXPECT_EQ(m.MasterTable(0, 0), "");
    EXPECT_EQ(m.MasterTable(2, 0), "");
}

TEST(MasterLoader, LineShapes) {
    // A line ends at CR LF, a bare CR or a bare LF, mixed in one file or not; the last line
    // needs no line end; a one-field header gives the whole line to column 1.
    struct Case {
        const char* content;
        std::vector<std::vector<std::string>> rows;  // the cells after the header's
    };
    const Case cases[] = {
        {"A, B\nx,  1\ny, -2\n", {{"x", "  1"}, {"y", " -2"}}},
        {"A, B\rx,  1\ry, -2\r", {{"x", "  1"}, {"y", " -2"}}},
        {"A, B\r\nx,  1\ry, -2\r\nz,  3", {{"x", "  1"}, {"y", " -2"}, {"z", "  3"}}},
        {"A, B\rx,  1\ny, -2\r\r\n", {{"x", "  1"}, {"y", " -2"}}},
        {"Sub ID's\r\nid 1\rid 2", {{"id 1"}, {"id 2"}}},
    };
    for (const Case& c : cases) {
        LoadedMaster m = LoadMasterText(c.content);
        ASSERT_EQ(m.SubjectCount, static_cast<int>(c.rows.size())) << c.content;
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t k = 0; k < c.rows[r].size(); ++k)
                EXPECT_EQ(m.MasterTable(static_cast<int>(r) + 2, static_cast<int>(k) + 1), c.rows[r][k]) << c.content;
    }
}

TEST(MasterLoader, SplitsEveryLineAsAPlainScanDoes) {
    // Random masters: cells of any length (empty ones in runs, so that many commas share
    // a few bytes), CR LF, CR or LF line ends.
    std::mt19937 rng(5);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* const lineEnds[] = {"\r\n", "\n", "\r"};
    for (int trial = 0; trial < 40; ++trial) {
        int columns = 1 + pick(trial < 20 ? 6 : 60), rows = pick(12);
        std::vector<std::vector<std::string>> cells;
        std::string text;
        for (int r = 0; r <= rows; ++r) {
            std::vector<std::string> line;
            for (int c = 0; c < columns; ++c) {
                std::string cell;
                for (int k = pick(3) == 0 ? 0 : pick(12); k > 0; --k) cell += " -.0123456789Xx"[pick(15)];
                line.push_back(cell);
            }
            // A row of one blank cell would be a blank line, which is refused.
            if (r > 0 && columns == 1 && line[0].find_first_not_of(' ') == std::string::npos) line[0] += 'x';
            for (int c = 0; c < columns; ++c) text += (c ? "," : "") + line[static_cast<size_t>(c)];
            if (r < rows || pick(2)) text += lineEnds[pick(3)];
            cells.push_back(line);
        }
        LoadedMaster m = LoadMasterText(text);
        ASSERT_EQ(m.ColumnCount, columns) << text;
        ASSERT_EQ(m.SubjectCount, rows) << text;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c < columns; ++c)
                ASSERT_EQ(m.MasterTable(r + 1, c + 1), cells[static_cast<size_t>(r)][static_cast<size_t>(c)])
                    << "line " << r + 1 << ", field " << c + 1 << " of\n" << text;
    }
}

TEST(MasterLoader, ABigMasterReportsItsFirstFault) {
    // Masters big enough to be split on several processors, where there are several.
    TempFolder folder;
    auto master = [&](std::initializer_list<int> shortLines) {
        std::string text = "Sub ID's, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P\r\n";
        for (int line = 2; line <= 30000; ++line) {
            bool isShort = std::find(shortLines.begin(), shortLines.end(), line) != shortLines.end();
            text += isShort ? "s,  1\r\n" : "s,  1, -2,  .25,  3.5,  10,  7,  8,  9,  10,  11,  12,  13,  14,  15,  16,  17\r\n";
        }
        return folder.Write("B Master.txt", text);
    };
    auto fault = [](const std::string& path, int rows) {
        LoadedMaster m;
        try {
            LoadTheBigOne(path, rows, 17, m);
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            return e.Description();
        }
        return std::string("loaded");
    };
    struct Case {
        std::initializer_list<int> shortLines;
        int rows;
        const char* reported;
    };
    const Case cases[] = {
        {{150, 29000}, 29999, "line 150: it has"},    // the first of two short lines far apart
        {{29000}, 30000, "line 29000: it has"},       // a short line before the file's early end
        {{}, 30000, "ends before line 30001"},
    };
    for (const Case& c : cases) {
        std::string reported = fault(master(c.shortLines), c.rows);
        EXPECT_NE(reported.find(c.reported), std::string::npos) << reported;
    }
}

TEST(MasterLoader, CountsEveryLineAfterTheFirst) {
    TempFolder folder;
    struct Case {
        const char* content;
        int columns, rows;
    };
    const Case cases[] = {
        {"A, B, C", 3, 0},
        {"A, B, C\r\n", 3, 0},
        {"A, B, C\r\n\r\n", 3, 0},         // blank lines at the end are no rows
        {"A, B\r\ns, 1\r\n\r\n \r\n\n", 2, 1},
        {"A\r\n\r\ns, 1\r\n", 1, 2},       // an empty line inside is one
        {"A, B\r\ns, 1\r\nt, 2", 2, 2},    // no line end after the last row
        {"\r\nx\r\n", 1, 1},               // an empty header is one field
        {"\nx\n", 1, 1},                   // ended by LF alone too
        {"\n", 1, 0},
        {"A, B\rs, 1\rt, 2\r", 2, 2},      // bare CRs end lines
        {"A, B, C\rs, 1, 2\n", 3, 1},       // the header ends at its CR
        {"A\r\r\ns\r\n\r", 1, 2},           // CR, then CR LF: an empty line between
    };
    for (const Case& c : cases) {
        std::string path = folder.Write("X Master.txt", c.content);
        EXPECT_EQ(CountMasterColumns(path), c.columns) << c.content;
        EXPECT_EQ(CountMasterRows(path), c.rows) << c.content;
        EXPECT_EQ(CountMasterColumns(c.content, path), c.columns) << c.content;
        EXPECT_EQ(CountMasterRows(c.content, path), c.rows) << c.content;
    }
}

// The counting pass over a file reads it in pieces of 1 MiB: a CR LF cut in two by a piece's
// end is still one line end, and a bare CR at a piece's end is one too.
TEST(MasterLoader, CountsALineEndCutBetweenTwoReads) {
    TempFolder folder;
    constexpr size_t kPiece = 1 << 20;
    for (const char* end : {"\r\n", "\r"}) {
        std::string text = "A, B\r\n";
        while (text.size() < kPiece - 200) text += "s,  " + std::string(100, '5') + "\r\n";
        text += "t, " + std::string(kPiece - 1 - text.size() - 3, '7') + end;
        ASSERT_EQ(text[kPiece - 1], '\r');
        text += "u,  9\r\n";
        const std::string path = folder.Write("C Master.txt", text);
        EXPECT_EQ(CountMasterRows(path), CountMasterRows(text, path)) << end;
        LoadedMaster m = LoadMasterText(text);
        EXPECT_EQ(m.MasterTable(m.SubjectCount + 1, 1), "u") << end;
    }
}

// A master whose first line is empty has a header of one empty field, counted so from the
// file and from its text alike: rows of one field load under it, a row of more is refused.
TEST(MasterLoader, AnEmptyFirstLineIsAHeaderOfOneField) {
    TempFolder folder;
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        const std::string path = folder.Write("E Master.txt", end + "s1" + end + "s2" + end);
        LoadedMaster m;
        LoadTheBigOne(path, CountMasterRows(path), CountMasterColumns(path), m);
        EXPECT_EQ(m.ColumnCount, 1);
        EXPECT_EQ(m.MasterTable(1, 1), "");
        EXPECT_EQ(m.MasterTable(3, 1), "s2");

        const std::string text = end + "s1,  1,  7" + end;
        folder.Write("E Master.txt", text);
        for (int columns : {CountMasterColumns(path), CountMasterColumns(text, path)}) {
            EXPECT_EQ(columns, 1);
            try {
                LoadTheBigOne(path, 1, columns, m);
                ADD_FAILURE() << "loaded";
            } catch (const FileError& e) {
                EXPECT_EQ(e.Number(), kErrReadPastEnd);
                EXPECT_EQ(e.Description(), "E Master.txt, line 2: it has more fields than its header");
            }
        }
    }
}

TEST(MasterLoader, BlankLinesAtTheEndAreNoSubjects) {
    TempFolder folder;
    const std::string text = "Sub ID's, Group, Net\r\ns1,  1,  7\r\ns2,  2,  5\r\n\r\n  \r\n\r\n";
    const std::string path = folder.Write("A Master.txt", text);
    const int rows = CountMasterRows(text, path), columns = CountMasterColumns(text, path);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(CountMasterRows(path), 2);
    LoadedMaster m;
    LoadTheBigOne(path, rows, columns, m);
    EXPECT_EQ(m.SubjectCount, 2);
    EXPECT_EQ(m.MasterTable(3, 1), "s2");
    EXPECT_EQ(m.MasterTable(3, 3), "  5");
}

TEST(MasterLoader, FailuresCarryTheDialogsNumbers) {
    TempFolder folder;
    std::string empty = folder.Write("E Master.txt", "");
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterColumns(empty); }), kErrReadPastEnd);
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterRows(empty); }), kErrReadPastEnd);
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterColumns(std::string_view(), empty); }), kErrReadPastEnd);
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterRows(std::string_view(), empty); }), kErrReadPastEnd);

    std::string missing = folder / "gone/M Master.txt";
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterColumns(missing); }), kErrPathNotFound);
    LoadedMaster m;
    EXPECT_EQ(ErrorNumberOf([&] { LoadTheBigOne(missing, 0, 1, m); }), kErrPathNotFound);
    EXPECT_EQ(ErrorNumberOf([&] { ReadMasterFile(missing); }), kErrPathNotFound);

    std::string tallText = "A\r\n";
    for (int i = 0; i < 32768; ++i) tallText += "s\n";
    std::string tall = folder.Write("T Master.txt", tallText);
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterRows(tall); }), kErrOverflow);
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterRows(tallText, tall); }), kErrOverflow);
    std::string wideText = std::string(32767, ',') + "\r\n";
    std::string wide = folder.Write("W Master.txt", wideText);
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterColumns(wide); }), kErrOverflow);
    EXPECT_EQ(ErrorNumberOf([&] { CountMasterColumns(wideText, wide); }), kErrOverflow);
}

// A master holding a NUL byte is refused by every reader of a master's file, naming the line
// of the first one; a master of nothing but zeros at the size limit is refused at its first
// block, without reading the rest.
TEST(MasterLoader, ANulByteIsRefusedByItsLine) {
    TempFolder folder;
    const std::string nul(1, '\0');
    constexpr size_t kPiece = 1 << 20;  // the row count reads in pieces of this size
    std::string afterAPiece = "A, B\r\n";
    while (afterAPiece.size() < kPiece - 1) afterAPiece += "s,  1\r";
    afterAPiece.resize(kPiece - 1);
    afterAPiece += "\r\n" + nul + "t,  1\r\n";  // a CR LF cut between two reads, then the NUL
    const long linesBefore = static_cast<long>(std::count(afterAPiece.begin(), afterAPiece.begin() + kPiece, '\r'));
    struct Case {
        std::string why, text;
        long line;
    };
    const Case cases[] = {
        {"in the header", "Sub ID's," + nul + " Net\r\ns1,  1\r\n", 1},
        {"a whole row of it", "Sub ID's, Net\r\ns1,  1\r\n" + std::string(40, '\0') + "\r\ns3,  2\r\n", 3},
        {"after bare CRs and LFs", "Sub ID's, Net\rs1,  1\ns2,  2\r\ns3, 1" + nul + "\r\n", 4},
        {"as the last byte, after the rows", "Sub ID's, Net\r\ns1,  1\r\n" + nul, 3},
        {"after a line end cut between two reads", afterAPiece, linesBefore + 1},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Write("N Master.txt", c.text);
        const std::string says =
            "N Master.txt, line " + std::to_string(c.line) + ": it holds a NUL byte (a zero byte), which no master holds";
        std::vector<std::function<void()>> readers = {[&] { ReadMasterFile(path); }, [&] { CountMasterRows(path); },
                                                      [&] { LoadMasterFile(path); },
                                                      [&] {  // velk-master's group order
                                                          std::vector<std::string> ids;
                                                          std::vector<int> levels;
                                                          ReadMasterRowsForGroups(path, 1, ids, levels);
                                                      }};
        if (c.line == 1) readers.push_back([&] { CountMasterColumns(path); });
        for (const auto& read : readers) {
            try {
                read();
                ADD_FAILURE() << c.why << ": read";
            } catch (const FileError& e) {
                EXPECT_EQ(e.Number(), kErrReadPastEnd) << c.why;
                EXPECT_EQ(e.Description(), says) << c.why;
            }
        }
    }

    const std::string zeros = folder / "Z Master.txt";
    {
        std::FILE* f = std::fopen(zeros.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::filesystem::resize_file(zeros, kMaxMasterFileBytes);
    for (const auto& read : std::vector<std::function<void()>>{[&] { ReadMasterFile(zeros); },
                                                                [&] { CountMasterRows(zeros); },
                                                                [&] { CountMasterColumns(zeros); }}) {
        try {
            read();
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Description(), "Z Master.txt, line 1: it holds a NUL byte (a zero byte), which no master holds");
        }
    }
}

TEST(MasterLoader, RefusesRowsItCannotFillAndKeepsThePreviousTable) {
    TempFolder folder;
    LoadedMaster m = LoadMasterText("A, B\r\nkept,  1\r\n");

    struct Case {
        const char* content;
        int rows, columns;
        const char* why;
    };
    const Case cases[] = {
        {"A, B, C\r\ns1,  1,  2\r\ns2,  3\r\n", 2, 3, "B Master.txt, line 3: it has fewer fields than its header"},
        {"A, B, C\r\n\r\ns1,  1,  2\r\n", 2, 3, "B Master.txt, line 2: the line is blank"},
        {"A, B, C\r\ns1,  1,  2\r\n  \t\r\ns2,  1,  2\r\n", 3, 3, "B Master.txt, line 3: the line is blank"},
        {"A\r\n\r\ns1\r\n", 2, 1, "B Master.txt, line 2: the line is blank"},  // one column
        {"A, B\r\ns1,  1\r\n", 2, 2, "B Master.txt: it ends before line 3"},          // shorter than counted
        // A comma in an id, as masters written before ids were checked may hold: the row
        // would read one place to the right.
        {"A, B, C\r\ns1,  1,  2\r\n1,2,  1,  2\r\n", 2, 3, "B Master.txt, line 3: it has more fields than its header"},
        {"A\r\ns1\r\n1,2\r\n", 2, 1, "B Master.txt, line 3: it has more fields than its header"},  // one column
        {"A, B\r\ns1,  1, \r\n", 1, 2, "B Master.txt, line 2: it has more fields than its header"},
    };
    for (const Case& c : cases) {
        std::string path = folder.Write("B Master.txt", c.content);
        try {
            LoadTheBigOne(path, c.rows, c.columns, m);
            ADD_FAILURE() << "loaded " << c.content;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            EXPECT_EQ(e.Description(), c.why);
        }
        EXPECT_EQ(m.SubjectCount, 1);
        EXPECT_EQ(m.MasterTable(2, 1), "kept");
    }
}

}  // namespace
}  // namespace velk
