/*
 * Tests the new-project wizard's per-step checks through ParamChecker, driven by FakePort.
 * FakePort is a scripted screen that holds box texts, answers Ask from a queue and records every
 * message, focus change and call. Checker ties an AppState to that port; Run sets WizardStep and
 * calls ParamCheck, and a step counts as refused when ParamError ends at 1. Steps 1 to 8 cover the
 * title, the folders, the counts, categories with false-memory lures, variables, minutes, ratings
 * and the abbreviation, and other steps check nothing. Helpers for number boxes, character counts,
 * safe names, folder identity and resetting the project are tested directly, partly on real
 * temporary folders, and one test runs only as root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/ReplacementFile.h"
#include "project/WizardChecks.h"
#include "support/OtherUser.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace velk;

namespace {

// The screen as the checks see it: boxes, scripted answers and a record of what was shown.
class FakePort : public WizardPort {
public:
    std::map<WizBox, std::string> box;
    std::vector<std::string> told;
    std::vector<MsgIcon> icons;
    std::vector<std::string> asked;
    // Scripted answers for Ask, taken from the front; once the queue is empty, Ask answers Cancel.
    std::vector<Reply> replies;
    std::vector<WizBox> focused;
    // Answers to the categorized and false-memory questions, returned whenever the checks ask for
    // them.
    bool catNo = false, falseYes = false;
    int ratingResets = 0;
    int lureNotes = -1;  // -1 untouched, 0 hidden, 1 shown
    // Test numbers whose rating box counts as ticked.
    std::set<int> ticked;
    int varEnters = 0;
    // Stays -1 unless a variable check highlights a label.
    int highlighted = -1;
    std::string prompt;

    // operator[] inserts an empty text for a box never set, so an unset box reads as "".
    std::string BoxText(WizBox b) override { return box[b]; }
    void SetBoxText(WizBox b, const std::string& t) override { box[b] = t; }
    void FocusBox(WizBox b) override { focused.push_back(b); }
    void Tell(const std::string& t, MsgIcon i) override {
        told.push_back(t);
        icons.push_back(i);
    }
    // The icon and flag are ignored; asked keeps each question in order, so a case can compare the
    // whole sequence.
    Reply Ask(const std::string& t, MsgIcon, bool) override {
        asked.push_back(t);
        if (replies.empty()) return Reply::Cancel;
        Reply r = replies.front();
        replies.erase(replies.begin());
        return r;
    }
    bool CategorizedNo() override { return catNo; }
    bool FalseMemoryYes() override { return falseYes; }
    void ResetRatingAnswer() override { ++ratingResets; }
    void ShowLureNotes(bool shown) override { lureNotes = shown ? 1 : 0; }
    bool RatingTicked(int t) override { return ticked.count(t) > 0; }
    void VarEnter() override { ++varEnters; }
    void HighlightVarLabel(int k) override { highlighted = k; }
    void SetVarPrompt(const std::string& t) override { prompt = t; }

    // Empty when nothing was told, so cases expect "" for no message.
    std::string LastTold() const { return told.empty() ? std::string() : told.back(); }
};

using test::TempFolder;

// s and port are declared before check, so both exist when check is built from them.
struct Checker {
    AppState s;
    FakePort port;
    ParamChecker check{s, port};
    // Only WizardStep is written before each run, so state left by one step carries over to the
    // next, which the lure test relies on.
    void Run(int step) {
        s.entry.WizardStep = static_cast<I16>(step);
        check.ParamCheck();
    }
    bool Refused() const { return s.paramEdit.ParamError == 1; }
};

}  // namespace

TEST(WizardNumbers, BoxIsCutThenReadWhole) {
    struct Case {
        const char* text;
        size_t cut;
        double lo, hi;
        bool exclusive;
        const char* cutText;
        bool ok;
        int value;
    } cases[] = {
        {"1.5", 3, 1, 15, false, "1.5", true, 2},   // half to even upward
        {"2.5", 3, 1, 15, false, "2.5", true, 2},   // half to even downward
        {"15.9", 3, 1, 15, false, "15.", true, 15},  // cut before the range test
        {"0.4", 3, 1, 15, false, "0.4", false, 0},
        {"16", 3, 1, 15, false, "16", false, 0},
        {"abc", 3, 1, 15, false, "abc", false, 0},
        {"", 3, 1, 15, false, "", false, 0},
        {" 3 ", 3, 1, 15, false, " 3 ", true, 3},
        {"2x", 3, 1, 15, false, "2x", false, 0},   // leading number but not a whole number
        {"1e1", 3, 1, 15, false, "1e1", true, 10},
        {"999", 4, 1, 1000, true, "999", true, 999},
        {"1000", 4, 1, 1000, true, "1000", false, 0},
        {"12345", 4, 1, 1000, true, "1234", false, 0},
        {"0.5", 4, 1, 1000, true, "0.5", false, 0},
    };
    // ReadNumberBox cuts the text to cut characters and keeps that cut text. It then reads the
    // text as a number rounded half to even and tests it against lo to hi, with hi excluded when
    // exclusive is set. So "15.9" cut to "15." reads 15 and passes, and "12345" cut to "1234"
    // fails. 1000 fails only because the upper bound is exclusive, and "2x" fails even though it
    // starts with a number.
    for (const Case& c : cases) {
        NumberBox nb = ReadNumberBox(c.text, c.cut, c.lo, c.hi, c.exclusive);
        EXPECT_EQ(nb.cut, c.cutText) << c.text;
        EXPECT_EQ(nb.ok, c.ok) << c.text;
        if (c.ok) EXPECT_EQ(nb.value, c.value) << c.text;
    }
}

TEST(WizardNumbers, CharactersNotBytes) {
    // Counts are in characters: LeftChars keeps 2 characters here as 3 bytes, and the 5 bytes on
    // the next line count as 3.
    EXPECT_EQ(LeftChars("\xC3\xA9t\xC3\xA9s", 2), "\xC3\xA9t");
    EXPECT_EQ(CharCount("\xC3\xA9t\xC3\xA9"), 3u);
    EXPECT_EQ(TitleFromBox("\xC3\xA9tude.prm"), "\xC3\xA9tude");
    // Text that is not UTF-8 is Windows-1252, one character a byte: continuation bytes alone
    // are characters, not parts of the "Ex" before them.
    const std::string ex300 = "Ex" + std::string(300, '\x80');
    // The two letters plus 300 bytes counted one each give 302.
    EXPECT_EQ(CharCount(ex300), 302u);
    EXPECT_EQ(LeftChars(ex300, 20), ex300.substr(0, 20));
    // Twelve bytes that are not UTF-8 count as twelve characters.
    EXPECT_EQ(CharCount("Exp\xE9rimenter"), 12u);
}

TEST(WizardNames, ValidTextBoundedInBytes) {
    struct Case {
        std::string text;
        bool titleOrPrefix, quoted, variable;
    };
    const std::vector<Case> cases = {
        {"Study", true, true, true},
        {"Exp\xE9rimenter", true, true, true},  // Windows-1252 from an older file
        {"Exp\xC3\xA9rimenter", true, true, true},
        {"a\x81", false, false, false},  // neither UTF-8 nor a Windows-1252 character
        {"a\x7F", false, false, false},
        {"a,b", true, true, false},
        {std::string(251, 'a'), true, true, true},   // with ".prm" a name of 255 bytes
        {std::string(252, 'a'), false, true, true},  // the project file could not be named
    };
    // Only the title-or-prefix check bounds the length, with 252 bytes failing. A comma fails only
    // as a variable name, and the texts holding \x81 or \x7F fail all three checks.
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeTitleOrPrefix(c.text), c.titleOrPrefix) << c.text.size();
        EXPECT_EQ(IsSafeQuotedText(c.text), c.quoted) << c.text.size();
        EXPECT_EQ(IsSafeVariableName(c.text), c.variable) << c.text.size();
    }
}

TEST(WizardStep1, TitleLongerThanItsBackupCopyCanBeNamedIsRefused) {
    // title & " Backup.prm" must fit a file name of 255 bytes.
    for (size_t n : {kMaxTitleBytes, kMaxTitleBytes + 1}) {
        // Exactly kMaxTitleBytes passes, and one byte more is refused with kBadFileName.
        TempFolder param;
        Checker k;
        k.s.shell.ParamPath = param.Path();
        k.port.box[WizBox::Exp] = std::string(n, 'a');
        k.Run(1);
        EXPECT_EQ(k.Refused(), n > kMaxTitleBytes) << n;
        EXPECT_EQ(k.port.LastTold(), n > kMaxTitleBytes ? wizmsg::kBadFileName : "") << n;
        if (!k.Refused()) {
            // Writing the backup name itself proves that the accepted length can really be named
            // in the folder.
            EXPECT_NO_THROW(WriteWholeFile(param / (std::string(n, 'a') + " Backup.prm"), "x"));
        }
    }
}

TEST(WizardStep2, FoldersAreComparedByWhatTheyAre) {
    TempFolder root;
    fs::create_directories(root / "x/data");
    fs::create_directories(root / "other");
    // The link reaches x/data by another path, so it must compare equal to it.
    fs::create_directory_symlink(root / "x/data", root / "link");
    const std::string data = root / "x/data";
    struct Case {
        std::string a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {data, data, true},
        {data, root / "x/./data", true},
        {data, root.Path() + "//x//data", true},
        {data, root / "x/../x/data/", true},
        {data, root / "link", true},
        {data, root / "other", false},
        // Folders not made yet are the same place when their spellings are.
        {root / "new/b", root / "new/./b", true},
        {root / "link/new", root / "x/data/new", true},
        {root / "new/b", root / "new/c", false},
    };
    // Existing folders compare after dot parts, repeated and trailing slashes and links are
    // resolved. Folders that do not exist yet compare by their cleaned spellings, with an existing
    // linked parent still resolved, as link/new shows.
    for (const Case& c : cases) EXPECT_EQ(SameFolder(c.a, c.b), c.same) << c.a << " | " << c.b;

    // The wizard refuses a backup that is the primary under another name.
    for (const std::string& backup : {root / "x/./data", root.Path() + "//x/data", root / "link"}) {
        // Each respelling of the primary, when given as the backup, is refused with kSameDirs.
        Checker k;
        k.port.box[WizBox::Path1] = data;
        k.port.box[WizBox::Path2] = backup;
        k.Run(2);
        EXPECT_TRUE(k.Refused()) << backup;
        EXPECT_EQ(k.port.LastTold(), wizmsg::kSameDirs) << backup;
    }
}

TEST(WizardStep1, Title) {
    struct Case {
        const char* box;
        bool refused;
        const char* message;
        const char* prmFile;
        const char* abbrBox;
    } cases[] = {
        {"", true, wizmsg::kNoTitle, "", ""},
        {"    ", true, wizmsg::kNoTitle, "", ""},
        {"Study.prm", false, "", "Study.prm", "Study"},
        {"ab.txt", false, "", "ab.prm", "ab"},
        {"x.ab", false, "", "x.ab.prm", "x.ab"},  // the dot is not fourth from the end
        {"abc", false, "", "abc.prm", "abc"},      // shorter than four: never cut
        {".abc", true, wizmsg::kNoTitle, "", ""},
        {"  My Exp  ", false, "", "My Exp.prm", "My Exp"},
        {"False Memory Exp Spring 1997", false, "", "False Memory Exp Spring 1997.prm", "False Memory Exp Spr"},
        {"a\"b", true, wizmsg::kUnsafeTitle, "a\"b", ""},
        {"a/b", true, wizmsg::kUnsafeTitle, "a/b", ""},
        {"a\\b", true, wizmsg::kUnsafeTitle, "a\\b", ""},
        {"..", true, wizmsg::kUnsafeTitle, "..", ""},
        {"...prm", true, wizmsg::kUnsafeTitle, "..", ""},
    };
    // Step 1 trims the box and drops a four-character extension whose dot is fourth from the end.
    // It then adds .prm and puts the first 20 characters in the Abbr box, so "False Memory Exp
    // Spring 1997" becomes "False Memory Exp Spr". A title left empty, such as ".abc" without its
    // extension, gets kNoTitle. Quotes, slashes, backslashes and ".." get kUnsafeTitle, with the
    // rejected text still stored in PrmFile.
    for (const Case& c : cases) {
        TempFolder param;
        Checker k;
        k.s.shell.ParamPath = param.Path();
        k.port.box[WizBox::Exp] = c.box;
        k.Run(1);
        EXPECT_EQ(k.Refused(), c.refused) << c.box;
        EXPECT_EQ(k.port.LastTold(), c.message) << c.box;
        EXPECT_EQ(k.s.params.PrmFile, c.prmFile) << c.box;
        EXPECT_EQ(k.port.box[WizBox::Abbr], c.abbrBox) << c.box;
        // Any refusal puts the focus back on the title box.
        if (c.refused) {
            ASSERT_FALSE(k.port.focused.empty());
            EXPECT_EQ(k.port.focused.back(), WizBox::Exp);
        } else {
            // WorkPath and WorkFile both become the Param folder joined with the project file
            // name.
            EXPECT_EQ(k.s.shell.WorkPath, param / c.prmFile);
            EXPECT_EQ(k.s.shell.WorkFile, k.s.shell.WorkPath);
            EXPECT_FALSE(fs::exists(k.s.shell.WorkPath)) << "the name test leaves no file";
        }
    }
}

TEST(WizardStep1, ExistingProjectAsksBeforeOverwriting) {
    for (Reply r : {Reply::No, Reply::Cancel, Reply::Yes}) {
        TempFolder param;
        WriteWholeFile(param / "Old.prm", "1,1\r\n");
        Checker k;
        k.s.shell.ParamPath = param.Path();
        k.port.box[WizBox::Exp] = "Old";
        k.port.replies = {r};
        // One of Yes, No or Cancel is scripted per round; only Yes accepts the title, and no
        // answer brings a Tell.
        k.Run(1);
        ASSERT_EQ(k.port.asked.size(), 1u);
        EXPECT_EQ(k.port.asked[0],
                  "There already is an experiment entitled 'Old'!  Are you sure you want to overwrite this data?");
        EXPECT_TRUE(k.port.told.empty());
        EXPECT_EQ(k.Refused(), r != Reply::Yes);
        // Whatever the answer, the old file stays as it was (Done! replaces it later) and the
        // name test leaves nothing of its own behind.
        EXPECT_EQ(ReadWholeFile(param / "Old.prm"), "1,1\r\n");
        // Only Old.prm remains in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(param.Path()), fs::directory_iterator()), 1);
    }
}

TEST(WizardStep1, NameTheFileSystemRefuses) {
    TempFolder param;
    Checker k;
    k.s.shell.ParamPath = param.Path();
    // 300 bytes is more than a file name can hold, so the title is refused and the box is emptied
    // and focused.
    k.port.box[WizBox::Exp] = std::string(300, 'a');
    k.Run(1);
    EXPECT_TRUE(k.Refused());
    EXPECT_EQ(k.port.LastTold(), wizmsg::kBadFileName);
    EXPECT_EQ(k.port.box[WizBox::Exp], "");
    EXPECT_EQ(k.port.focused.back(), WizBox::Exp);
}

// Root tries a name in a user's Param folder as the user: where the user may not write (a
// folder of theirs they made read-only, which root could still write), the name does not work,
// and where they may, the test leaves nothing behind, root's least of all.
TEST(WizardStep1, RootTriesANameAsTheUserWhoseFolderItIs) {
    // Acting as another user needs root, so on other accounts the test is skipped.
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    const struct {
        const char* why;
        mode_t folderMode;
        bool projectThere;
        bool works;
    } cases[] = {
        {"a folder the user may write", 0755, false, true},
        {"a folder the user may write, the project there", 0755, true, true},
        {"a folder the user may not write", 0555, false, false},
        {"a folder the user may not write, the project there", 0555, true, false},
    };
    for (const auto& c : cases) {
        TempFolder param;
        if (c.projectThere) WriteWholeFile(param / "Study.prm", "1,1\r\n");
        // The folder is handed to kColleagueA and kLabGroup, and its mode then decides whether
        // that user may write; 0555 leaves no write bit.
        ASSERT_TRUE(test::GiveTo(param.Path(), test::kColleagueA, test::kLabGroup)) << c.why;
        ASSERT_EQ(::chmod(param.Path().c_str(), c.folderMode), 0) << c.why;
        // FileNameWorks is checked on its own first, then through step 1, where the scripted Yes
        // answers the overwrite question when Study.prm exists.
        EXPECT_EQ(FileNameWorks(param / "Study.prm"), c.works) << c.why;
        Checker k;
        k.s.shell.ParamPath = param.Path();
        k.port.box[WizBox::Exp] = "Study";
        k.port.replies = {Reply::Yes};
        k.Run(1);
        EXPECT_EQ(k.Refused(), !c.works) << c.why;
        EXPECT_EQ(k.port.LastTold(), c.works ? "" : wizmsg::kBadFileName) << c.why;
        // Nothing new may remain in the folder, only the premade project if there is one.
        EXPECT_EQ(std::distance(fs::directory_iterator(param.Path()), fs::directory_iterator()), c.projectThere ? 1 : 0)
            << c.why;
        // NotOwnedBy lists entries not owned by kColleagueA; an empty list shows that root left
        // nothing of its own there.
        EXPECT_EQ(test::NotOwnedBy(param.Path(), test::kColleagueA), std::vector<std::string>{}) << c.why;
        ::chmod(param.Path().c_str(), 0755);
    }
}

namespace {
// One step 2 case: both boxes, the scripted replies, whether the step is refused, the last
// message, the questions asked in order, and the PrimaryPath and BackupPath expected afterward; an
// empty backupPath skips that last check.
struct FolderCase {
    std::string primary, backup;
    std::vector<Reply> replies;
    bool refused;
    std::string message;  // "" = none
    std::vector<std::string> asked;
    std::string primaryPath, backupPath;
};
}  // namespace

TEST(WizardStep2, Directories) {
    TempFolder root;
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    WriteWholeFile(root / "file", "x");
    const std::string a = root / "a", b = root / "b";
    const std::string longPart(300, 'z');
    const std::string drives = wizmsg::kDifferentDrives;
    std::vector<FolderCase> cases = {
        {"(none)", "(none)", {}, true, wizmsg::kNoPrimary, {}, "(none)", ""},
        {"", "", {}, true, wizmsg::kNoPrimary, {}, "", ""},
        {"relative/dir", "", {}, true, wizmsg::kBadFormat, {}, "relative/dir", ""},
        {a + "\"q", "", {}, true, wizmsg::kUnsafePath, {}, a + "\"q", ""},
        // Trailing separators go; a backup of "(none)" or nothing asks nothing.
        {"  " + a + "//", "", {}, false, "", {}, a, "(none)"},
        {a, "(none)", {}, false, "", {}, a, "(none)"},
        // Missing folders: Yes creates them, No and Cancel leave "(none)".
        {root / "new/deep", "", {Reply::Yes}, false, "", {wizmsg::CreateFolderQuestion(root / "new/deep")},
         root / "new/deep", "(none)"},
        {root / "no", "", {Reply::No}, true, "", {wizmsg::CreateFolderQuestion(root / "no")}, "(none)", ""},
        // A folder may be named with a direction mark; the question shows it escaped.
        {root / "r\u202Etl", "", {Reply::No}, true, "",
         {"'" + (root / "r\\u202Etl") + "' Directory does not exist.  Do you wish to create it?"}, "(none)", ""},
        {root / "no", "", {Reply::Cancel}, true, "", {wizmsg::CreateFolderQuestion(root / "no")}, "(none)", ""},
        {root / "file/sub", "", {Reply::Yes}, true, wizmsg::kBadPrimaryDir,
         {wizmsg::CreateFolderQuestion(root / "file/sub")}, root / "file/sub", ""},
        {root / longPart, "", {}, true, wizmsg::kDriveNotReady, {}, root / longPart, ""},
        // Backup checks.
        {a, " " + b, {}, true, wizmsg::kBadFormat, {}, a, " " + b},
        {a, b + "/ / ", {Reply::No}, false, "", {drives}, a, b},
        {a, b, {Reply::Yes}, true, "", {drives}, a, b},
        {a, b, {Reply::Cancel}, true, "", {drives}, a, b},
        {a, a + "/", {}, true, wizmsg::kSameDirs, {}, a, a},
        {a, a + "/.", {}, true, wizmsg::kSameDirs, {}, a, a + "/."},
        {a, root / "nb", {Reply::No}, true, "", {wizmsg::CreateFolderQuestion(root / "nb")}, a, "(none)"},
        {a, root / "file/x", {Reply::Yes}, true, wizmsg::kBadBackupDir,
         {wizmsg::CreateFolderQuestion(root / "file/x")}, a, root / "file/x"},
        {a, b + "\"", {}, true, wizmsg::kUnsafePath, {}, a, b + "\""},
    };
    // An empty or (none) primary gets kNoPrimary, and a relative primary or a backup with a
    // leading space gets kBadFormat. A quote gets kUnsafePath. A missing folder is asked about:
    // Yes creates it, while No or Cancel refuse silently with (none) stored. A Yes that cannot
    // create the folder under a file gets kBadPrimaryDir or kBadBackupDir, and a 300-character
    // part gets kDriveNotReady without any question. An existing, distinct backup asks
    // kDifferentDrives, and only No lets the step pass.
    for (const FolderCase& c : cases) {
        Checker k;
        k.port.box[WizBox::Path1] = c.primary;
        k.port.box[WizBox::Path2] = c.backup;
        k.port.replies = c.replies;
        k.Run(2);
        EXPECT_EQ(k.Refused(), c.refused) << c.primary << " | " << c.backup;
        EXPECT_EQ(k.port.LastTold(), c.message) << c.primary << " | " << c.backup;
        EXPECT_EQ(k.port.asked, c.asked) << c.primary << " | " << c.backup;
        EXPECT_EQ(k.s.params.PrimaryPath, c.primaryPath) << c.primary;
        if (!c.backupPath.empty()) EXPECT_EQ(k.s.params.BackupPath, c.backupPath) << c.backup;
    }
    // The cases share one temporary folder: only the folder answered Yes was created, and the
    // declined one was not.
    EXPECT_TRUE(FolderExists(root / "new/deep"));
    EXPECT_FALSE(FolderExists(root / "no"));
}

TEST(WizardStep2, BoxesShowTheCleanedPaths) {
    TempFolder root;
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    Checker k;
    k.port.box[WizBox::Path1] = " " + (root / "a") + "/";
    k.port.box[WizBox::Path2] = (root / "b") + "// ";
    // No answers the kDifferentDrives question, which lets the step pass.
    k.port.replies = {Reply::No};
    k.Run(2);
    EXPECT_FALSE(k.Refused());
    // Leading spaces and trailing slashes and spaces are removed from both boxes.
    EXPECT_EQ(k.port.box[WizBox::Path1], root / "a");
    EXPECT_EQ(k.port.box[WizBox::Path2], root / "b");
    // A declined creation keeps the typed path in the box.
    Checker d;
    d.port.box[WizBox::Path1] = (root / "missing") + "/";
    d.port.replies = {Reply::No};
    d.Run(2);
    // The box keeps the cleaned typed path, while PrimaryPath falls back to (none).
    EXPECT_EQ(d.port.box[WizBox::Path1], root / "missing");
    EXPECT_EQ(d.s.params.PrimaryPath, "(none)");
}

TEST(WizardStep2, SameFileSystemLooksAtNearestExistingFolders) {
    TempFolder root;
    // root/x/y/z does not exist, so it is compared through its nearest existing folder, root
    // itself.
    EXPECT_TRUE(SameFileSystem(root / "x/y/z", root.Path()));
    EXPECT_TRUE(SameFileSystem("/", "/"));
    EXPECT_EQ(ProbeFolder(root.Path()), FolderProbe::Exists);
    EXPECT_EQ(ProbeFolder(root / "none"), FolderProbe::Missing);
}

TEST(WizardStep3, TestsAndItems) {
    struct Case {
        const char* tests;
        const char* items;
        int lures;
        bool refused;
        const char* message;
        int numTests, numItems;
        const char* testsBox;
        const char* itemsBox;
    } cases[] = {
        {"0.4", "10", 0, true, wizmsg::kTests, 0, 0, "0.4", "10"},
        {"0", "10", 0, true, wizmsg::kTests, 0, 0, "0", "10"},
        {"16", "10", 0, true, wizmsg::kTests, 0, 0, "16", "10"},
        {"abc", "10", 0, true, wizmsg::kTests, 0, 0, "abc", "10"},
        {"", "10", 0, true, wizmsg::kTests, 0, 0, "", "10"},
        {"1.5", "10", 0, false, "", 2, 10, "1.5", "10"},
        {"2.5", "10", 0, false, "", 2, 10, "2.5", "10"},
        {"15.9", "10", 0, false, "", 15, 10, "15.", "10"},
        {"3", "999", 0, false, "", 3, 999, "3", "999"},
        {"3", "1000", 0, true, wizmsg::kItems, 3, 0, "3", "1000"},
        {"3", "0.5", 0, true, wizmsg::kItems, 3, 0, "3", "0.5"},
        {"3", "12345", 0, true, wizmsg::kItems, 3, 0, "3", "1234"},
        {"3", "", 0, true, wizmsg::kItems, 3, 0, "3", ""},
        // With lures counted the box holds them too: 999 study items and 6 lures.
        {"3", "1005", 6, false, "", 3, 1005, "3", "1005"},
        {"3", "1006", 6, true, wizmsg::kItems, 3, 0, "3", "1006"},
        {"3", "6", 6, true, wizmsg::kItems, 3, 0, "3", "6"},
    };
    // The tests box takes 3 characters, rounded, from 1 to 15. The item box takes 4 characters,
    // and its number minus LuresCounted must be from 1 to 999: with 6 lures, 1005 passes as 999
    // items, while 1006 and 6 fail. NumItems keeps the box number including its lures, and
    // NumTests is stored even when the item count is refused.
    for (const Case& c : cases) {
        Checker k;
        k.s.paramEdit.LuresCounted = static_cast<I16>(c.lures);
        k.port.box[WizBox::Tests] = c.tests;
        k.port.box[WizBox::Itemmax] = c.items;
        k.Run(3);
        EXPECT_EQ(k.Refused(), c.refused) << c.tests << "/" << c.items;
        EXPECT_EQ(k.port.LastTold(), c.message) << c.tests << "/" << c.items;
        EXPECT_EQ(k.s.params.NumTests, c.numTests) << c.tests;
        EXPECT_EQ(k.s.params.NumItems, c.numItems) << c.items;
        EXPECT_EQ(k.port.box[WizBox::Tests], c.testsBox);
        EXPECT_EQ(k.port.box[WizBox::Itemmax], c.itemsBox);
        // The focus goes to the box that failed, which is the Tests box when no test count was
        // stored.
        if (c.refused)
            EXPECT_EQ(k.port.focused.back(), c.numTests == 0 ? WizBox::Tests : WizBox::Itemmax) << c.tests;
    }
}

TEST(WizardStep3, RatingsResetWhenTheTypedCountDiffers) {
    struct Case {
        int before;
        const char* typed;
        int resets;
    } cases[] = {{0, "3", 1}, {3, "3", 0}, {3, "4", 1}, {2, "1.5", 1}, {2, "2.0", 0}};
    // The comparison uses the typed number before rounding: 1.5 differs from 2 and resets even
    // though it rounds to 2, while 2.0 equals 2 and does not reset.
    for (const Case& c : cases) {
        Checker k;
        k.s.params.NumTests = static_cast<I16>(c.before);
        k.port.box[WizBox::Tests] = c.typed;
        k.port.box[WizBox::Itemmax] = "10";
        k.Run(3);
        EXPECT_EQ(k.port.ratingResets, c.resets) << c.before << " -> " << c.typed;
    }
}

TEST(WizardStep4, CategoriesChecks) {
    struct Case {
        bool catNo;
        const char* box;
        int items;
        bool refused;
        const char* message;
        const char* boxAfter;
    } cases[] = {
        {true, "", 60, false, "", ""},
        {false, "", 60, true, wizmsg::kNoCategories, ""},
        {false, "0", 60, true, wizmsg::kCategories, "0"},
        {false, "5001", 60, true, wizmsg::kCategories, "5001"},
        {false, "abc", 60, true, wizmsg::kCategories, "abc"},
        {false, "12345", 60, true, wizmsg::kEqualCategories, "1234"},  // 1234 categories
        {false, "6", 61, true, wizmsg::kEqualCategories, "6"},
        {false, "6", 60, false, "", "6"},
        {false, "6.5", 60, false, "", "6.5"},  // 6.5 rounds to 6
    };
    // When CategorizedNo is true the box is not read and CatYes is 0. Otherwise the count must be
    // in range, with 0 and 5001 failing, and must divide NumItems evenly. "12345" is cut to 1234,
    // which is in range but does not divide 60, and 6.5 rounds to 6, giving 10 items per category.
    for (const Case& c : cases) {
        Checker k;
        k.s.params.NumItems = static_cast<I16>(c.items);
        k.port.catNo = c.catNo;
        k.port.box[WizBox::Categories] = c.box;
        k.Run(4);
        EXPECT_EQ(k.Refused(), c.refused) << c.box;
        EXPECT_EQ(k.port.LastTold(), c.message) << c.box;
        EXPECT_EQ(k.port.box[WizBox::Categories], c.boxAfter) << c.box;
        EXPECT_EQ(k.s.params.CatYes, c.catNo ? 0 : 1);
        if (c.refused) EXPECT_EQ(k.port.focused.back(), WizBox::Categories);
        if (!c.refused && !c.catNo) EXPECT_EQ(k.s.params.ItemsPerCat, 10);
    }
}

TEST(WizardStep4, LuresFollowTheAnswersBackAndForth) {
    Checker k;
    k.s.params.NumItems = 60;
    auto step4 = [&](bool catNo, const char* cats, bool falseYes) {
        k.port.catNo = catNo;
        k.port.falseYes = falseYes;
        k.port.box[WizBox::Categories] = cats;
        k.Run(4);
        EXPECT_FALSE(k.Refused()) << cats;
    };
    struct Expect {
        int items, perCat, falseMem, lures;
    };
    auto expect = [&](Expect e, const char* what) {
        EXPECT_EQ(k.s.params.NumItems, e.items) << what;
        EXPECT_EQ(k.s.params.ItemsPerCat, e.perCat) << what;
        EXPECT_EQ(k.s.params.FalseMem, e.falseMem) << what;
        EXPECT_EQ(k.s.paramEdit.LuresCounted, e.lures) << what;
        EXPECT_EQ(k.port.box[WizBox::Itemmax], std::to_string(e.items)) << what;
    };
    // 60 items in 6 categories are 10 each; one lure per category adds 6, so NumItems becomes 66,
    // ItemsPerCat 11 and the Itemmax box shows 66.
    step4(false, "6", true);
    expect({66, 11, 1, 6}, "60 items, 6 categories, false memory");
    EXPECT_EQ(k.port.lureNotes, 1);
    // Repeating the same answers must not add the lures a second time.
    step4(false, "6", true);
    expect({66, 11, 1, 6}, "the same answers again");
    // The 6 old lures come out before 3 new ones go in: 60 over 3 is 20, plus a lure makes 21, for
    // a total of 63.
    step4(false, "3", true);
    expect({63, 21, 1, 3}, "fewer categories, lures counted afresh");
    step4(false, "3", false);
    expect({60, 20, 0, 0}, "false memory No");
    EXPECT_EQ(k.port.lureNotes, 0);
    step4(false, "6", true);
    // Turning categories off also removes the 6 lures added on the line before.
    step4(true, "", false);
    expect({60, 10, 0, 0}, "not categorized any more");
    EXPECT_EQ(k.s.params.CatYes, 0);

    // Step 3 reads the count with its lures: 72 shown with 6 lures are 66 study items.
    step4(false, "6", true);
    k.port.box[WizBox::Tests] = "1";
    k.port.box[WizBox::Itemmax] = "72";
    k.Run(3);
    EXPECT_FALSE(k.Refused());
    // Step 3 stored 66 study items, so 6 categories hold 11 each, plus a lure makes 12, and the
    // total stays 72.
    step4(false, "6", true);
    expect({72, 12, 1, 6}, "a new count typed with the lures");
}

TEST(WizardStep4, EqualSizeTestIsMadeBeforeLures) {
    Checker k;
    k.s.params.NumItems = 61;
    k.port.falseYes = true;
    k.port.box[WizBox::Categories] = "6";
    // 61 items do not split evenly into 6 categories, so the step stops before adding lures, and
    // NumItems and FalseMem keep their values.
    k.Run(4);
    EXPECT_TRUE(k.Refused());
    EXPECT_EQ(k.port.LastTold(), wizmsg::kEqualCategories);
    EXPECT_EQ(k.s.params.NumItems, 61);
    EXPECT_EQ(k.s.params.FalseMem, 0);
}

TEST(WizardStep4, FalseMemoryYesChecksTheCategoryBoxAtOnce) {
    struct Case {
        const char* box;
        bool ok;
        const char* message;
        int numCat;
    } cases[] = {{"", false, wizmsg::kNoCategories, 0},
                 {"0", false, wizmsg::kCategories, 0},
                 {"x", false, wizmsg::kCategories, 0},
                 {"12345", true, "", 1234},
                 {"7", true, "", 7}};
    for (const Case& c : cases) {
        Checker k;
        k.port.box[WizBox::Categories] = c.box;
        // Called on its own, this check reads only the Categories box and its range, so "12345" is
        // cut and accepted as 1234, which step 4 refuses for 60 items.
        EXPECT_EQ(k.check.FalseMemoryCategoryCheck(), c.ok) << c.box;
        EXPECT_EQ(k.port.LastTold(), c.message) << c.box;
        EXPECT_EQ(k.s.params.NumCat, c.numCat);
        if (!c.ok) EXPECT_EQ(k.port.focused.back(), WizBox::Categories);
    }
}

TEST(WizardStep5, EveryVariableNeedsANameAndALevel) {
    struct Case {
        const char* name1;
        const char* level1;
        const char* name2;
        const char* level2;
        const char* message;
        int currentVar, editIndex, highlight;
    } cases[] = {
        {"Age", "Young", "Sex", "F", "", 1, 0, -1},
        {"Age", "Young", "  ", "F", wizmsg::kVarName, 2, 0, 0},
        {"Age", "", "", "", wizmsg::kVarLevel, 1, 1, 1},
        {"Age", "Young", "Sex", "", wizmsg::kVarLevel, 2, 1, 1},
    };
    for (const Case& c : cases) {
        Checker k;
        k.s.params.NumVars = 2;
        k.s.vars.VarName(1) = c.name1;
        k.s.vars.LevelName(1, 1) = c.level1;
        k.s.vars.VarName(2) = c.name2;
        k.s.vars.LevelName(2, 1) = c.level2;
        k.s.paramEdit.CurrentVar = 1;
        k.port.box[WizBox::Variable] = "typed";
        // Variables are checked in order, name first and then first level. A blank name selects
        // that variable with edit index and highlight 0, and a missing first level selects it with
        // 1. The third case stops at variable 1 even though variable 2 is empty too. Each refusal
        // calls VarEnter once and empties the Variable box.
        k.Run(5);
        EXPECT_EQ(k.port.LastTold(), c.message);
        EXPECT_EQ(k.Refused(), *c.message != '\0');
        if (*c.message) {
            EXPECT_EQ(k.s.paramEdit.CurrentVar, c.currentVar);
            EXPECT_EQ(k.s.paramEdit.VarEditIndex, c.editIndex);
            EXPECT_EQ(k.port.highlighted, c.highlight);
            EXPECT_EQ(k.port.varEnters, 1);
            EXPECT_EQ(k.port.box[WizBox::Variable], "");
        }
    }
    Checker none;
    // With no variables there is nothing to refuse.
    none.Run(5);
    EXPECT_FALSE(none.Refused());
}

TEST(WizardStep6, Minutes) {
    struct Case {
        int minYes, tests;
        const char* box;
        bool refused;
        const char* message;
        int minutes;
        const char* boxAfter;
    } cases[] = {
        {0, 3, "abc", false, "", 0, "abc"},
        {1, 3, "0", true, wizmsg::kMinutes, 0, ""},
        {1, 3, "", true, wizmsg::kMinutes, 0, ""},
        {1, 3, "6001", true, wizmsg::kMinutes, 0, ""},
        {1, 3, "6000", false, "", 6000, "6000"},
        {1, 3, "12345", false, "", 1234, "1234"},
        {1, 15, "2184", false, "", 2184, "2184"},
        {1, 15, "2185", true, wizmsg::kMinutesTimesTests, 0, ""},
    };
    // With MinYes 0 the box is not read. Otherwise 1 to 6000 minutes pass, with "12345" cut to
    // 1234, and minutes times tests must stay within a limit: 2184 times 15 is 32760 and passes,
    // while 2185 times 15 is 32775 and is refused. A refusal empties the box and leaves NumMinutes
    // at 0.
    for (const Case& c : cases) {
        Checker k;
        k.s.params.MinYes = static_cast<I16>(c.minYes);
        k.s.params.NumTests = static_cast<I16>(c.tests);
        k.port.box[WizBox::MinMax] = c.box;
        k.Run(6);
        EXPECT_EQ(k.Refused(), c.refused) << c.box;
        EXPECT_EQ(k.port.LastTold(), c.message) << c.box;
        EXPECT_EQ(k.s.params.NumMinutes, c.minutes) << c.box;
        EXPECT_EQ(k.port.box[WizBox::MinMax], c.boxAfter) << c.box;
        if (c.refused) EXPECT_EQ(k.port.focused.back(), WizBox::MinMax);
    }
}

TEST(WizardStep7, Ratings) {
    struct Case {
        int rateYes;
        const char* box;
        std::set<int> ticked;
        bool refused;
        const char* message;
        int rateMax;
        const char* rated;  // TestRated(1..3)
    } cases[] = {
        {0, "x", {}, false, "", 0, ""},
        {1, "0", {1}, true, wizmsg::kRateMax, 0, ""},
        {1, "1001", {1}, true, wizmsg::kRateMax, 0, ""},
        {1, "1000", {2}, false, "", 1000, "NYN"},
        {1, "7", {}, true, wizmsg::kNoRatedTest, 7, "NNN"},
        {1, "7", {1, 3}, false, "", 7, "YNY"},
    };
    // With RateYes 0 nothing is read. RateMax must be from 1 to 1000; a refusal there empties and
    // focuses the box and writes no TestRated. Then each ticked test gets Y and the rest get N.
    // With none ticked, kNoRatedTest is told, RateMax 7 and the N marks stay, and the focus does
    // not move.
    for (const Case& c : cases) {
        Checker k;
        k.s.params.RateYes = static_cast<I16>(c.rateYes);
        k.s.params.NumTests = 3;
        k.port.box[WizBox::Ratemax] = c.box;
        k.port.ticked = c.ticked;
        k.Run(7);
        EXPECT_EQ(k.Refused(), c.refused) << c.box;
        EXPECT_EQ(k.port.LastTold(), c.message) << c.box;
        EXPECT_EQ(k.s.params.RateMax, c.rateMax) << c.box;
        std::string rated;
        for (int t = 1; t <= 3; ++t) rated += k.s.params.TestRated(t);
        EXPECT_EQ(rated, c.rated) << c.box;
        if (std::string(c.message) == wizmsg::kRateMax) {
            EXPECT_EQ(k.port.box[WizBox::Ratemax], "");
            EXPECT_EQ(k.port.focused.back(), WizBox::Ratemax);
        }
        if (std::string(c.message) == wizmsg::kNoRatedTest) EXPECT_TRUE(k.port.focused.empty());
    }
}

TEST(WizardStep8, Abbreviation) {
    struct Case {
        const char* box;
        bool refused;
        const char* message;
        const char* abbr;
    } cases[] = {
        {"", true, wizmsg::kNoAbbr, ""},
        {"    ", true, wizmsg::kNoAbbr, ""},
        {"  Pre  ", false, "", "Pre"},
        {"abcdefghijklmnopqrstuvwxy", false, "", "abcdefghijklmnopqrst"},
        {"a/b", true, wizmsg::kUnsafeAbbr, "a/b"},
        {"a\"b", true, wizmsg::kUnsafeAbbr, "a\"b"},
        {"..", true, wizmsg::kUnsafeAbbr, ".."},
    };
    // The abbreviation is trimmed and cut to 20 characters into Abbr while the box keeps what was
    // typed; unsafe text is still stored in Abbr when refused.
    for (const Case& c : cases) {
        Checker k;
        k.port.box[WizBox::Abbr] = c.box;
        k.Run(8);
        EXPECT_EQ(k.Refused(), c.refused) << c.box;
        EXPECT_EQ(k.port.LastTold(), c.message) << c.box;
        EXPECT_EQ(k.s.params.Abbr, c.abbr) << c.box;
        EXPECT_EQ(k.port.box[WizBox::Abbr], c.box) << "the box is not rewritten";
    }
    Checker k;
    k.port.box[WizBox::Abbr] = "";
    k.Run(8);
    // A missing abbreviation is told with the Information icon.
    EXPECT_EQ(k.port.icons.back(), MsgIcon::Information);
}

TEST(WizardChecks, StepOutsideOneToEightChecksNothing) {
    for (int step : {0, 9}) {
        Checker k;
        // ParamError is preset to 1, so a run must clear it even at steps that have no checks.
        k.s.paramEdit.ParamError = 1;
        k.Run(step);
        EXPECT_FALSE(k.Refused());
        EXPECT_TRUE(k.port.told.empty());
    }
}

TEST(WizardReset, ClearsExactlyTheProjectsNamesAndCounts) {
    AppState s;
    s.params.NumTests = 3;
    for (int t = 1; t <= 4; ++t) s.params.TestRated(t) = "Y";
    s.params.NumVars = 2;
    s.vars.VarName(1) = "Age";
    s.vars.NumLevels(1) = 3;
    s.vars.VarName(2) = "Sex";
    s.vars.NumLevels(2) = 4;
    for (int l = 1; l <= 5; ++l) {
        s.vars.LevelName(1, l) = "a" + std::to_string(l);
        s.vars.LevelName(2, l) = "b" + std::to_string(l);
    }
    s.params.PrmFile = "T.prm";
    s.params.Abbr = "T";
    s.params.PrimaryPath = "/p";
    s.params.BackupPath = "/b";
    s.params.NumItems = 66;
    s.params.NumCat = 6;
    s.params.FalseMem = 1;
    s.params.VersionTag = "VB Version";
    s.paramEdit.LuresCounted = 6;
    s.groups.SubjectsPerGroup = 3;
    s.master.ItrProblems = "x";

    // Names are cleared only up to each count: TestRated 1 to 3 for NumTests 3, and levels 1 to 3
    // of the first variable and 1 to 4 of the second. Later entries keep their text, and
    // CurrentTest becomes 4.
    ParamResetClearNames(s.params, s.vars, s.entry);
    EXPECT_EQ(s.entry.CurrentTest, 4);
    EXPECT_EQ(s.params.TestRated(3), "");
    EXPECT_EQ(s.params.TestRated(4), "Y");
    EXPECT_EQ(s.vars.VarName(1), "");
    EXPECT_EQ(s.vars.LevelName(1, 3), "");
    EXPECT_EQ(s.vars.LevelName(1, 4), "a4");
    EXPECT_EQ(s.vars.LevelName(2, 4), "");
    EXPECT_EQ(s.vars.LevelName(2, 5), "b5");
    EXPECT_EQ(s.params.PrmFile, "");
    EXPECT_EQ(s.params.Abbr, "");
    EXPECT_EQ(s.params.NumVars, 2) << "counts are cleared after the screen's handlers";

    // The counts, lure count, group size, problem text and version tag are zeroed or emptied,
    // while both folder paths are kept.
    ParamResetClearCounts(s);
    EXPECT_EQ(s.params.NumTests, 0);
    EXPECT_EQ(s.params.NumVars, 0);
    EXPECT_EQ(s.params.NumItems, 0);
    EXPECT_EQ(s.params.NumCat, 0);
    EXPECT_EQ(s.params.FalseMem, 0);
    EXPECT_EQ(s.params.VersionTag, "");
    EXPECT_EQ(s.paramEdit.LuresCounted, 0);
    EXPECT_EQ(s.groups.SubjectsPerGroup, 0);
    EXPECT_EQ(s.master.ItrProblems, "");
    EXPECT_EQ(s.params.PrimaryPath, "/p");
    EXPECT_EQ(s.params.BackupPath, "/b");
}
