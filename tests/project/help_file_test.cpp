/*
 * Checks the help-file reader. HelpFile::Parse turns text into numbered topics, Find looks one up
 * by number, and Index gives the topics sorted by title. Load reads a file from disk and throws
 * FileError when the file is absent; the last test holds the shipped file to a fixed list of topic
 * numbers.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/FileError.h"
#include "project/HelpFile.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

TEST(HelpFile, TopicsTitlesAndParagraphs) {
    const std::string text =
        "# a comment\r\n"
        "text before the first topic is not a topic\r\n"
        "[50] Create New Project  \r\n"
        "\r\n"
        "First paragraph.   \r\n"
        "\r\n"
        "Second paragraph,\r\n"
        "# comments inside a topic are left out\r\n"
        "second line.\r\n"
        "\r\n"
        "[7]No blank after the number\n"
        "[x] not a header\n"
        "[12 not a header either\n"
        "[600] Measures\n";
    // Comment lines, any text before the first header and trailing blanks are all dropped. CRLF
    // and LF line ends both work, and a topic starts only at a digit run closed by ']'.
    HelpFile help = HelpFile::Parse(text);
    ASSERT_EQ(help.Topics().size(), 3u);
    EXPECT_EQ(help.Topics()[0].number, 50);
    EXPECT_EQ(help.Topics()[0].title, "Create New Project");
    // Paragraphs stay apart by a single empty line, and the comment between two lines of one
    // paragraph leaves no gap.
    EXPECT_EQ(help.Topics()[0].text, "First paragraph.\n\nSecond paragraph,\nsecond line.");
    EXPECT_EQ(help.Topics()[1].number, 7);
    EXPECT_EQ(help.Topics()[1].title, "No blank after the number");
    // Bracketed lines that fail the header rule are kept as plain text of the topic before them.
    EXPECT_EQ(help.Topics()[1].text, "[x] not a header\n[12 not a header either");
    EXPECT_EQ(help.Topics()[2].title, "Measures");
    EXPECT_EQ(help.Topics()[2].text, "");

    ASSERT_NE(help.Find(600), nullptr);
    EXPECT_EQ(help.Find(600)->title, "Measures");
    // Both 0 and a number lying between existing topics give nullptr.
    EXPECT_EQ(help.Find(0), nullptr);
    EXPECT_EQ(help.Find(51), nullptr);
}

TEST(HelpFile, IndexIsAlphabeticalIgnoringCase) {
    HelpFile help = HelpFile::Parse("[3] cut/Paste\n[1] Welcome\n[2] Ascending Order\n[4] Delete\n");
    std::vector<std::string> titles;
    for (const HelpTopic* t : help.Index()) titles.push_back(t->title);
    // Case is ignored, so "cut/Paste" lands between "Ascending Order" and "Delete"; a byte-wise
    // sort would put it last.
    EXPECT_EQ(titles, (std::vector<std::string>{"Ascending Order", "cut/Paste", "Delete", "Welcome"}));
}

TEST(HelpFile, MissingFileIsPathNotFound) {
    test::TempFolder folder;
    try {
        // The folder is new and empty, so the file is certain to be missing.
        HelpFile::Load(folder / "VELK2.hlp");
        FAIL() << "no failure";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrPathNotFound);
    }
}

// Every control that shows fast help has a topic in the help file that ships with the program.
TEST(HelpFile, ShippedFileHasEveryContextNumber) {
    // The path comes from the source tree's data folder, so the test checks the file that ships.
    const HelpFile help = HelpFile::Load(std::string(VELK_SOURCE_DIR) + "/data/VELK2.hlp");
    const int numbers[] = {50,  60,  70,  80,  90,  100, 110, 120, 130, 140, 580, 585, 595, 516, 517,
                           590, 518, 560, 500, 510, 520, 530, 540, 550, 503, 501, 502, 504, 506, 507,
                           508, 509, 511, 512, 513, 514, 565, 575, 505, 515, 525, 535, 545, 555, 600};
    for (int n : numbers) {
        const HelpTopic* t = help.Find(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_FALSE(t->title.empty()) << n;
        EXPECT_FALSE(t->text.empty()) << n;
    }
    std::set<int> seen;
    // A repeated topic number fails with the number shown after "twice:".
    for (const HelpTopic& t : help.Topics()) EXPECT_TRUE(seen.insert(t.number).second) << "twice: " << t.number;
}

}  // namespace
}  // namespace velk
