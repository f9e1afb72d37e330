/*
 * Checks the readers and writers of the order files. SplitOrderValues cuts text into values at
 * commas and line ends, trims spaces around each value and keeps a comma that sits inside
 * enclosing quotes. It reports a damaged line as a FileError with kErrReadPastEnd, naming the
 * file's base name and the line. ReadSerialOrderFile goes through the same splitter and takes the
 * first values as positions. The text writers must split back into the values they hold, and the
 * path builders must refuse abbreviations that would leave the primary folder.
 */
#include <gtest/gtest.h>

#include "common/FileError.h"
#include "masters/OrderFiles.h"
#include "masters/SerialMaster.h"
#include "support/TempFolder.h"

namespace velk {
using test::TempFolder;
using test::WriteBytes;

// A line end after the last line adds no value, but a line with nothing on it adds one empty
// value. So the empty text gives no values, and a lone line end gives one empty value.
TEST(OrderFiles, ValuesEndAtCommasAndLineEnds) {
    using V = std::vector<std::string>;
    struct Case {
        const char* content;
        V values;
    } cases[] = {
        {"2\r\n1\r\n", V{"2", "1"}},
        {"2\r\n1", V{"2", "1"}},                              // no line end after the last line
        {" 3 \r\nA\r\n\r\nB\r\n\r\n", V{"3", "A", "", "B", ""}},  // an empty line is an empty value
        {"a,b\nc\n", V{"a", "b", "c"}},
        {"a,\r\nb\r\n", V{"a", "", "b"}},                    // a comma before the line end
        {"\"x, y\" , z\r\n", V{"x, y", "z"}},                 // enclosing quotes keep a comma
        {"", V{}},
        {"\r\n", V{""}},
    };
    // The content is streamed after a mismatch so that the failing case can be picked out of the
    // table.
    for (const Case& c : cases) EXPECT_EQ(SplitOrderValues(c.content, "o.dat"), c.values) << c.content;
}

TEST(OrderFiles, TextAfterAClosingQuoteIsADamagedLine) {
    struct Case {
        const char* content;
        const char* why;
    } cases[] = {
        {"2\r\n\"S1\"2\r\n", "o.dat, line 2: the field \"S1\" has text after its closing quote: \"2\""},
        {"2\r\n\"S1\" \"S2\",S3\r\n", "o.dat, line 2: the field \"S1\" has text after its closing quote: \"\"S2\"\""},
        {"2\r\n\r\n\"S1\r\nS2\"\r\n", "o.dat, line 3: the quote that opens \"\"S1\" is not closed on its line"},
    };
    for (const Case& c : cases) {
        try {
            SplitOrderValues(c.content, "/data/o.dat");
            ADD_FAILURE() << c.content;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            EXPECT_EQ(e.Description(), c.why);
        }
    }
    // Spaces and tabs may stand on either side of a quoted field; only other text after the
    // closing quote is damage.
    EXPECT_EQ(SplitOrderValues("\"S1\"  ,\t\"S 2\"\t\r\n", "o.dat"), (std::vector<std::string>{"S1", "S 2"}));

    // The serial order's reader is the same reader.
    TempFolder dir;
    WriteBytes(dir / "o.dat", "2\r\n\"1\"0\r\n4\r\n3\r\n");
    try {
        ReadSerialOrderFile(dir / "o.dat", 4);
        ADD_FAILURE() << "accepted";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Description(), "o.dat, line 2: the field \"1\" has text after its closing quote: \"0\"");
    }
}

TEST(OrderFiles, SerialFileIsOneBareNumberPerRow) {
    // Every position, the last one included, is a bare number followed by CR LF.
    EXPECT_EQ(SerialOrderFileText({2, 1, 4, 3}), "2\r\n1\r\n4\r\n3\r\n");

    TempFolder dir;
    WriteBytes(dir / "o.dat", "2\r\n\r\n4\r\n3\r\n99\r\n");
    // A blank line reads 0 (the check refuses it later); values after the positions are ignored.
    EXPECT_EQ(ReadSerialOrderFile(dir / "o.dat", 4), (std::vector<int>{2, 0, 4, 3}));

    struct Damaged {
        const char* content;
        int positions;
    } damaged[] = {{"2\r\n1\r\n", 3}, {"2\r\nx\r\n", 2}, {"2\r\n99999\r\n", 2}, {"", 1}};
    for (const Damaged& d : damaged) {
        WriteBytes(dir / "bad.dat", d.content);
        try {
            ReadSerialOrderFile(dir / "bad.dat", d.positions);
            ADD_FAILURE() << d.content;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd) << d.content;
            // The description must name the file that was read, so the user can find it.
            EXPECT_NE(e.Description().find("bad.dat"), std::string::npos);
        }
    }
}

TEST(OrderFiles, CombineFileHoldsTheGroupSizeThenEverySlot) {
    GroupOrder g;
    g.SubjectsPerGroup = 2;
    g.SlotsPerLevel = 3;
    g.ResizeSlots(2, 3);
    g.GroupSlots(1, 1, 1) = "11";
    g.GroupSlots(1, 2, 1) = "12";
    g.GroupSlots(1, 3, 1) = "13";
    g.GroupSlots(2, 1, 1) = "21";
    g.GroupSlots(2, 2, 1) = "22";
    g.GroupSlots(1, 1, 0) = "1";  // group numbers are not stored
    // The group size comes first, padded with spaces. Then one line follows per slot, with the
    // first index outer: 11, 12, 13, 21, 22, and an empty line for the unset slot (2, 3).
    EXPECT_EQ(CombineOrderFileText(g, 2), " 2 \r\n11\r\n12\r\n13\r\n21\r\n22\r\n\r\n");
    // The group size plus 6 slots gives the 7 values read back, the empty slot among them.
    EXPECT_EQ(SplitOrderValues(CombineOrderFileText(g, 2), "o.dat").size(), 7u);
}

TEST(OrderFiles, PathsStayInThePrimaryFolder) {
    ProjectParams p;
    p.PrimaryPath = "/data/study";
    p.Abbr = "EX";
    EXPECT_EQ(SerialOrderFilePath(p), "/data/study/EX Serial Order.dat");
    EXPECT_EQ(CombineOrderFilePath(p), "/data/study/EX Combine Order.dat");
    // A parent step, a separator or an empty abbreviation is refused with kErrReadPastEnd instead
    // of yielding a path outside PrimaryPath.
    for (const char* abbr : {"../EX", "a/b", ""}) {
        p.Abbr = abbr;
        try {
            SerialOrderFilePath(p);
            ADD_FAILURE() << abbr;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
        }
    }
}

}  // namespace velk
