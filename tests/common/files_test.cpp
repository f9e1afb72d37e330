#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/FileError.h"
#include "common/Files.h"
#include "common/QuotedRecords.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

int Components(const std::string& path) {
    int n = 0;
    for (const auto& part : fs::path(path))
        if (!part.empty()) ++n;
    return n;
}

TEST(MakeDirectories, CreatesOnlyWhatIsMissing) {
    TempFolder dir;
    fs::create_directories(dir / "A");
    MakeDirectories(dir / "A/B/C");
    EXPECT_TRUE(FolderExists(dir / "A/B/C"));
    // Everything exists: nothing to do, no failure.
    EXPECT_NO_THROW(MakeDirectories(dir / "A/B/C"));
    EXPECT_NO_THROW(MakeDirectories(dir.Path()));
}

TEST(MakeDirectories, FifteenComponentsAtMost) {
    TempFolder dir;
    std::string path = dir.Path();
    while (Components(path) < 15) path += "/d";
    MakeDirectories(path);  // the root and 14 folders
    EXPECT_TRUE(FolderExists(path));

    std::string deeper = path + "/e";
    try {
        MakeDirectories(deeper);
        ADD_FAILURE() << "accepted 16 components";
    } catch (const FileError&) {
    }
    EXPECT_FALSE(fs::exists(deeper));
}

TEST(MakeDirectories, AFolderThatCannotBeCreatedIsAFailure) {
    TempFolder dir;
    std::string file = dir.Write("plain", "x");
    EXPECT_THROW(MakeDirectories(file + "/sub"), FileError);
}

TEST(ReadWholeFile, EveryByteOrAFailure) {
    TempFolder dir;
    std::string bytes("a,\r\n\0b\xff", 7);
    bytes += std::string(200000, 'x');  // past any buffer the reading may use
    EXPECT_EQ(ReadWholeFile(dir.Write("bytes", bytes)), bytes);
    EXPECT_EQ(ReadWholeFile(dir.Write("empty", "")), "");

    auto errorNumber = [](const std::string& path) {
        try {
            ReadWholeFile(path);
        } catch (const FileError& e) {
            return e.Number();
        }
        return -1;
    };
    EXPECT_EQ(errorNumber(dir / "missing"), kErrPathNotFound);
    EXPECT_EQ(errorNumber(dir / "gone/missing"), kErrPathNotFound);
    EXPECT_NE(errorNumber(dir.Path()), -1);  // a folder is not read as an empty file
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StagedFile, TheTargetChangesOnlyOnCommit) {
    TempFolder dir;
    const std::string target = dir.Write("E Master.txt", "old master\r\n");
    {
        StagedFile f(target);
        f.WriteLine("header");
        f.WriteLine("row 1");
        EXPECT_EQ(Bytes(target), "old master\r\n");
        // The temporary file sits beside the target under a name no listing of projects,
        // subjects, orders or masters takes.
        EXPECT_EQ(fs::path(f.TempPath()).parent_path().string(), dir.Path());
        const std::string name = fs::path(f.TempPath()).filename().string();
        EXPECT_EQ(name.substr(0, 14), ".E Master.txt.");
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
        EXPECT_TRUE(ListByPrefix(dir.Path(), "E", ".txt").size() == 1);
    }  // dropped without Commit
    EXPECT_EQ(Bytes(target), "old master\r\n");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"E Master.txt"});

    StagedFile f(target);
    f.WriteLine("header");
    f.WriteLine("");
    f.Commit();
    f.Commit();  // once is enough
    EXPECT_EQ(Bytes(target), "header\r\n\r\n");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"E Master.txt"});

    try {
        StagedFile gone(dir / "gone/E Master.txt");
        ADD_FAILURE() << "a file in a missing folder";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrPathNotFound);
    }
}

TEST(StagedFile, ALineThatFailsPartWayIsTakenBackAndCanBeWrittenAgain) {
    TempFolder dir;
    const std::string target = dir.Write("M.txt", "earlier");
    const std::string line(1000, 'r');
    StagedFile f(target);
    test::FileSizeLimit limit(2500);  // room for two lines and half of the third
    f.WriteLine(line);
    f.WriteLine(line);
    EXPECT_THROW(f.WriteLine(line), FileError);
    EXPECT_EQ(fs::file_size(f.TempPath()), 2004u);
    EXPECT_THROW(f.WriteLine(line), FileError);  // still no room: the user retries too early
    limit.Lift();
    f.WriteLine(line);
    f.Commit();
    EXPECT_EQ(Bytes(target), line + "\r\n" + line + "\r\n" + line + "\r\n");
}

TEST(QuotedRecordReader, ALineEndAfterACommaEndsAnEmptyField) {
    QuotedRecordReader r("1,\r\n\"a\",  \n3,,\"\"\n\n4,", "f");
    EXPECT_EQ(r.ReadText(), "1");
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_EQ(r.ReadText(), "a");
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_EQ(r.ReadInt16(), 3);
    EXPECT_EQ(r.ReadInt16(), 0);
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_EQ(r.ReadInt16(), 4);  // the empty line between is skipped
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_THROW(r.ReadText(), FileError);
}

}  // namespace
}  // namespace velk
