#include <gtest/gtest.h>

#include <filesystem>

#include "common/FileError.h"
#include "common/Files.h"
#include "common/QuotedRecords.h"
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

TEST(CopyFolderOnce, CopiesATreeOnceAndNeverOverAnExistingFolder) {
    TempFolder dir;
    fs::create_directories(dir / "from/Sdata");
    dir.Write("from/Sdata/a.dat", "one");
    fs::permissions(dir / "from/Sdata/a.dat", fs::perms::owner_read);  // installed files may be read-only
    // A copy broken off earlier is replaced, not taken for the whole one.
    fs::create_directories(dir / "to.part~");
    dir.Write("to.part~/stale", "x");

    CopyFolderOnce(dir / "from", dir / "to");
    EXPECT_EQ(test::ReadBytes(dir / "to/Sdata/a.dat"), "one");
    EXPECT_FALSE(fs::exists(dir / "to/stale"));
    EXPECT_FALSE(fs::exists(dir / "to.part~"));
    EXPECT_NE(fs::status(dir / "to/Sdata/a.dat").permissions() & fs::perms::owner_write, fs::perms::none);

    // The user's copy is theirs: a second call leaves it as it is.
    dir.Write("to/Sdata/a.dat", "changed");
    CopyFolderOnce(dir / "from", dir / "to");
    EXPECT_EQ(test::ReadBytes(dir / "to/Sdata/a.dat"), "changed");

    EXPECT_THROW(CopyFolderOnce(dir / "missing", dir / "other"), FileError);
    EXPECT_THROW(CopyFolderOnce(dir / "from", dir / "no/such/place"), FileError);
    EXPECT_FALSE(fs::exists(dir / "other"));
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
