// Every reader of the program against what can stand where its file should be: a pipe with
// no writer, a link to an endless device, a folder and a sparse file of gigabytes. Each is
// refused at once, naming what it is; none hangs or reads on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/QuotedRecords.h"
#include "common/SetJournal.h"
#include "entry/Autosave.h"
#include "entry/ProjectTables.h"
#include "entry/SubjectFile.h"
#include "masters/NominalGroups.h"
#include "masters/OrderFiles.h"
#include "means/MasterLoader.h"
#include "model/AppState.h"
#include "project/Backup.h"
#include "project/HelpFile.h"
#include "project/ParamMove.h"
#include "project/ProjectFile.h"
#include "support/HostileFiles.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

using test::Hostile;
using test::kThreeGigabytes;
using test::Make;
using test::Name;
using test::Says;

// A reader's run over one folder: the file it reads is at Where(folder); Read throws the
// refusal (readers that report problems in a list throw the first as a FileError).
struct Reader {
    const char* name;
    std::function<std::string(const TempFolder&)> where;
    std::function<void(const TempFolder&, const std::string& path)> read;
    std::string kind;
    std::uintmax_t limit;
    bool linksIgnored = false;  // the program makes no link of that name: one is passed over
    bool othersIgnored = false;  // it takes only a file of its own there: anything else is passed over
};

AppState ExampleState(const TempFolder& dir) {
    AppState s;
    ExampleProject(dir.Path(), s.params, s.vars);
    ReDimArrays(s);
    return s;
}

std::vector<Reader> Readers() {
    const auto master = [](const TempFolder& d) { return d / "Example Master.txt"; };
    return {
        {"project", [](const TempFolder& d) { return d / "Hostile.prm"; },
         [](const TempFolder&, const std::string& path) {
             AppState s;
             ParamGuts(s.params, s.vars, path);
         },
         "a project file", kMaxProjectFileBytes},
        {"subject", [](const TempFolder& d) { return d / "Example Sub#101.dat"; },
         [](const TempFolder& d, const std::string& path) {
             AppState s = ExampleState(d);
             OldData(s.params, s.vars, s.subject, path);
         },
         "a subject file", kMaxSubjectFileBytes},
        {"autosave", [](const TempFolder& d) { return d / "Temp.txt"; },
         [](const TempFolder& d, const std::string& path) {
             AppState s = ExampleState(d);
             ReadAutosave(s.params, s.vars, s.subject, path);
         },
         "an autosave file", kMaxSubjectFileBytes},
        {"autosave's project name", [](const TempFolder& d) { return d / "Temp.txt"; },
         [](const TempFolder&, const std::string& path) { AutosaveProjectFile(path); }, "an autosave file",
         kMaxSubjectFileBytes},
        {"order", [](const TempFolder& d) { return d / "Example Serial Order.dat"; },
         [](const TempFolder&, const std::string& path) { ReadOrderFile(path); }, "an order file",
         kMaxOrderFileBytes},
        {"master, read once for the screen and the tools", master,
         [](const TempFolder&, const std::string& path) { ReadMasterFile(path); }, "a master", kMaxMasterFileBytes},
        {"master, its columns counted from the file", master,
         [](const TempFolder&, const std::string& path) { CountMasterColumns(path); }, "a master",
         kMaxMasterFileBytes},
        {"master, its rows counted from the file", master,
         [](const TempFolder&, const std::string& path) { CountMasterRows(path); }, "a master", kMaxMasterFileBytes},
        {"master, loaded from the file", master,
         [](const TempFolder&, const std::string& path) {
             LoadedMaster m;
             LoadTheBigOne(path, 1, 1, m);
         },
         "a master", kMaxMasterFileBytes},
        {"master, read for the group order", master,
         [](const TempFolder&, const std::string& path) {
             std::vector<std::string> ids;
             std::vector<int> levels;
             ReadMasterRowsForGroups(path, 1, ids, levels);
         },
         "a master", kMaxMasterFileBytes},
        {"settings file", [](const TempFolder& d) { return d / "Jorvin's VELK.ini"; },
         [](const TempFolder&, const std::string& path) { CheckSettingsFile(path); }, "a settings file",
         kMaxSettingsFileBytes},
        {"help file", [](const TempFolder& d) { return d / "VELK2.hlp"; },
         [](const TempFolder&, const std::string& path) { HelpFile::Load(path); }, "a help file", kMaxHelpFileBytes},
        {"journal of a set of masters", [](const TempFolder& d) { return d / ".Example Master.txt.set"; },
         [](const TempFolder& d, const std::string&) { RecoverFileSetsOf(d / "Example Master.txt"); },
         "the journal of a set of files", kMaxJournalBytes, true, true},
        {"journal of a Param folder move", [](const TempFolder& d) { return d / ".param-move.1.journal"; },
         [](const TempFolder& d, const std::string&) {
             const std::vector<RecoveredMove> moves = RecoverParamMoves(d.Path(), "");
             for (const RecoveredMove& m : moves)
                 if (!m.problems.empty()) throw FileError(kErrReadPastEnd, m.problems[0]);
         },
         "the journal of a move of the 'Param' folder", kMaxJournalBytes, true},
        {"Param folder move", [](const TempFolder& d) { return d / "Param/Example.prm"; },
         [](const TempFolder& d, const std::string& path) {
             std::string failure;
             ParamMove move(d / "Param", d / "New Param", {fs::path(path).filename().string()}, d / "Param",
                            d / "journals");
             const bool moved = move.Run(
                 [&](const std::function<void()>& step) {
                     try {
                         step();
                         return true;
                     } catch (const FileError& e) {
                         if (failure.empty()) failure = e.Description();
                         return false;
                     }
                 },
                 [] { return true; }, [] { return true; });
             EXPECT_FALSE(moved);
             if (!failure.empty()) throw FileError(kErrReadPastEnd, failure);
         },
         "a file of a 'Param' folder", std::uintmax_t(256) << 20},
    };
}

TEST(FileToRead, EveryReaderRefusesAtOnceWhatIsNoFileOfItsKind) {
    ::alarm(60);  // a reader that hangs on the pipe ends the test instead of stalling it
    for (const Reader& reader : Readers()) {
        for (Hostile h : test::kHostileKinds) {
            TempFolder dir;
            fs::create_directories(dir / "Param");
            const std::string path = reader.where(dir);
            Make(h, path);
            const std::string why = std::string(reader.name) + ", " + Name(h);
            const fs::file_status made = fs::symlink_status(path);
            const auto start = std::chrono::steady_clock::now();
            try {
                reader.read(dir, path);
                EXPECT_TRUE((h == Hostile::DeviceLink && reader.linksIgnored) || reader.othersIgnored) << why << ": read";
                // Passed over is left as it was.
                EXPECT_EQ(fs::symlink_status(path).type(), made.type()) << why;
            } catch (const FileError& e) {
                EXPECT_TRUE(IsRefusedFile(e.Number())) << why << ": " << e.Description();
                EXPECT_NE(e.Description().find(Says(h, reader.kind, reader.limit)), std::string::npos)
                    << why << ": " << e.Description();
                EXPECT_LT(e.Description().size(), 400u) << why;
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << why;
        }
    }
    ::alarm(0);
}

// A journal of the program's own (its head) is refused above its limit, naming the set left
// unfinished and the limit; at the limit it is read, and refused only for what it holds. The
// user's files that the table above passes over never reach the limit.
TEST(FileToRead, ASetsJournalIsRefusedAboveItsLimit) {
    TempFolder dir;
    const std::string master = dir.Write("Example Master.txt", "master"), journal = dir / ".Example Master.txt.set";
    const std::string head("VELK file set 2\0", 16);
    for (const std::uintmax_t size : {kMaxJournalBytes, kMaxJournalBytes + 1}) {
        SCOPED_TRACE(size);
        test::WriteBytes(journal, head);
        fs::resize_file(journal, size);
        try {
            RecoverFileSetsOf(master);
            ADD_FAILURE() << "taken";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), size > kMaxJournalBytes ? int(kErrFileTooLarge) : int(kErrReadPastEnd)) << e.Description();
            EXPECT_EQ(e.Description().rfind(master + " and the files of its set were left half in place", 0), 0u)
                << e.Description();
            const std::string tooLarge = ".Example Master.txt.set is too large: it is 16777217 bytes, and the journal "
                                         "of a set of files may be at most 16777216 bytes (16 MiB).";
            EXPECT_EQ(e.Description().find(tooLarge) != std::string::npos, size > kMaxJournalBytes) << e.Description();
        }
        EXPECT_EQ(fs::file_size(journal), size);
        EXPECT_EQ(test::ReadBytes(master), "master");
    }
}

// The settings file is taken up to its limit and refused one byte above it, saying so; no
// file there is no settings yet.
TEST(FileToRead, TheSettingsFileIsCheckedAtItsLimit) {
    TempFolder dir;
    const std::string path = dir / "Jorvin's VELK.ini";
    EXPECT_NO_THROW(CheckSettingsFile(path));
    test::WriteBytes(path, "");
    fs::resize_file(path, kMaxSettingsFileBytes);
    EXPECT_NO_THROW(CheckSettingsFile(path));
    fs::resize_file(path, kMaxSettingsFileBytes + 1);
    try {
        CheckSettingsFile(path);
        ADD_FAILURE() << "taken";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrFileTooLarge);
        EXPECT_EQ(e.Description(), "Jorvin's VELK.ini is too large: it is 1048577 bytes, and a settings file may be at "
                                   "most 1048576 bytes (1 MiB).");
    }
}

TEST(FileToRead, ReadsAPlainFileInPiecesAndStopsAtItsLimit) {
    TempFolder dir;
    const std::string path = dir.Write("A.txt", "0123456789");
    FileToRead f(path, 10, "a test file");
    EXPECT_EQ(f.Size(), 10u);
    char piece[4];
    EXPECT_EQ(f.Read(piece, 4), 4u);
    EXPECT_EQ(std::string(piece, 4), "0123");
    EXPECT_EQ(f.ReadRest(), "456789");
    EXPECT_EQ(f.Read(piece, 4), 0u);

    // A file that grew past the limit after it was opened is refused once the limit is passed.
    FileToRead grown(path, 10, "a test file");
    test::WriteBytes(path, "0123456789ABC");
    try {
        grown.ReadRest();
        ADD_FAILURE() << "read past the limit";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrFileTooLarge);
        EXPECT_EQ(e.Description(),
                  "A.txt is too large: it grew above 10 bytes while it was read, and a test file may be at most 10 bytes.");
    }

    // Missing: a missing folder is 76, the file itself missing is described; OpenIfThere
    // takes a missing file, or a link where links are not followed, for gone.
    try {
        FileToRead(dir / "gone/B.txt", 10, "a test file");
        ADD_FAILURE() << "opened";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrPathNotFound) << e.Description();
    }
    try {
        FileToRead(dir / "B.txt", 10, "a test file");
        ADD_FAILURE() << "opened";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Description(), "The file " + dir / "B.txt" + " is missing.");
    }
    FileToRead::Options noLinks;
    noLinks.followLinks = false;
    fs::create_symlink(path, dir / "Link.txt");
    EXPECT_FALSE(FileToRead::OpenIfThere(dir / "B.txt", 10, "a test file", noLinks));
    EXPECT_FALSE(FileToRead::OpenIfThere(dir / "Link.txt", 10, "a test file", noLinks));
    EXPECT_EQ(FileToRead::OpenIfThere(dir / "Link.txt", 20, "a test file", {})->ReadRest(), "0123456789ABC");
}

}  // namespace
}  // namespace velk
