/*
 * Validates each wizard step. ParamCheck clears ParamError and runs the check for WizardStep 1 to
 * 8; each check reads boxes through port_ and stores accepted values in s_.params. On a refusal it
 * tells the user, sets ParamError to 1 and usually focuses the box. The helpers cut text by
 * characters, parse number boxes, test names and paths for storage, probe folders and test whether
 * a file name can be written. Step4 and DropLures keep NumItems, ItemsPerCat, FalseMem and
 * LuresCounted consistent, with one lure item added per category.
 */
#include "project/WizardChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "common/HeldFolder.h"
#include "common/Numbers.h"
#include "common/ReplacementFile.h"
#include "common/Text.h"

namespace fs = std::filesystem;

namespace velk {

namespace wizmsg {
std::string HiddenMark(const std::string& what, const std::string& name) {
    return "The " + what + " " + QuoteField(name) +
           " holds an invisible or direction mark (shown here as \\u or \\U and its code), which would hide in it or turn "
           "around the text after it.  Please re-enter.";
}
// The hidden-mark message is chosen only when the name is valid name text holding an invisible
// mark; any other failure gets unsafeMessage.
std::string UnsafeName(const char* unsafeMessage, const std::string& what, const std::string& name) {
    return HoldsHiddenMark(name) ? HiddenMark(what, name) : std::string(unsafeMessage);
}
std::string Exists(const std::string& title) {
    return "There already is an experiment entitled '" + title +
           "'!  Are you sure you want to overwrite this data?";
}
std::string CreateFolderQuestion(const std::string& path) {
    return "'" + EscapeForMessage(path) + "' Directory does not exist.  Do you wish to create it?";
}
}  // namespace wizmsg

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offsets where each character starts, as the screens show the text: a text that is not
// UTF-8 is Windows-1252, one byte a character.
std::vector<size_t> CharStarts(const std::string& text) {
    // This is decided once for the whole text: one invalid sequence makes every byte count as its
    // own character.
    const bool utf8 = IsValidUtf8(text);
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if (!utf8 || !IsContinuation(static_cast<unsigned char>(text[i]))) starts.push_back(i);
    return starts;
}
}  // namespace

std::string TrimBlanks(const std::string& text) {
    size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    size_t b = text.find_last_not_of(' ');
    return text.substr(a, b - a + 1);
}

size_t CharCount(const std::string& text) { return ShownCharCount(text); }

// Returns the text unchanged when it has n characters or fewer; otherwise it cuts at the start of
// character n, never splitting a multi-byte character. E.g. "abcdef" with n 3 gives "abc".
std::string LeftChars(const std::string& text, size_t n) {
    std::vector<size_t> starts = CharStarts(text);
    if (starts.size() <= n) return text;
    return text.substr(0, starts[n]);
}

// The box is cut to cutTo characters first, and callers write the cut text back. ok needs the
// whole cut text to be a whole number in [lo, hi], or in [lo, hi) when hiExclusive. value is set
// only when ok; raw is kept either way.
NumberBox ReadNumberBox(const std::string& text, size_t cutTo, double lo, double hi, bool hiExclusive) {
    NumberBox nb;
    nb.cut = LeftChars(text, cutTo);
    nb.raw = LeadingNumber(nb.cut);
    bool inRange = nb.raw >= lo && (hiExclusive ? nb.raw < hi : nb.raw <= hi);
    nb.ok = IsWholeNumberText(nb.cut) && inRange;
    if (nb.ok) nb.value = ToInt16(nb.raw);
    return nb;
}

// A dot as the fourth character from the end marks a three-character extension, which is dropped
// whatever it is. "Study.prm" and "Study.txt" both give "Study", and ".prm" alone gives an empty
// title.
std::string TitleFromBox(const std::string& box) {
    std::string title = TrimBlanks(box);
    std::vector<size_t> starts = CharStarts(title);
    if (starts.size() >= 4 && title[starts[starts.size() - 4]] == '.') title.resize(starts[starts.size() - 4]);
    return title;
}

bool IsSafeQuotedText(const std::string& text) {
    return text.find('"') == std::string::npos && IsValidNameText(text);
}

bool HoldsHiddenMark(const std::string& text) { return IsValidNameText(text) && HasInvisibleMark(text); }

// The 4 spare bytes leave room for the ".prm" extension within kMaxFileNameBytes.
bool IsSafeTitleOrPrefix(const std::string& text) {
    return text.size() + 4 <= kMaxFileNameBytes && IsSafeFileNamePart(text) && IsSafeLevelName(text);
}

bool IsSafeLevelName(const std::string& text) { return IsSafeQuotedText(text) && !HasInvisibleMark(text); }

// A comma is refused in variable names only, because ParamGuts treats a variable name with a comma
// as damage.
bool IsSafeVariableName(const std::string& text) {
    return IsSafeLevelName(text) && text.find(',') == std::string::npos;
}

// At least one character is kept, so "/" stays "/". With blanksToo, spaces and slashes are
// stripped in any mix: "/data/ /" gives "/data".
std::string StripTrailing(const std::string& path, bool blanksToo) {
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || (blanksToo && p.back() == ' '))) p.pop_back();
    return p;
}

bool IsFullPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// not_found is tested before ec because a missing path also sets ec. Any other error gives Failed.
// An existing non-directory counts as Missing, so CheckFolder offers to create it.
FolderProbe ProbeFolder(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return FolderProbe::Missing;
    if (ec) return FolderProbe::Failed;
    return st.type() == fs::file_type::directory ? FolderProbe::Exists : FolderProbe::Missing;
}

namespace {
// Walks up to the nearest ancestor that stat can reach, so a folder not yet created gets that
// ancestor's device. Returns false when no ancestor can be reached.
bool DeviceOfNearest(const std::string& path, dev_t& dev) {
    fs::path p(path);
    for (;;) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) {
            dev = st.st_dev;
            return true;
        }
        if (!p.has_parent_path() || p.parent_path() == p) return false;
        p = p.parent_path();
    }
}
}  // namespace

// Both paths must resolve; an equal st_dev means one file system, and Step2 then asks about
// putting both directories there.
bool SameFileSystem(const std::string& a, const std::string& b) {
    dev_t da{}, db{};
    return DeviceOfNearest(a, da) && DeviceOfNearest(b, db) && da == db;
}

bool FileNameWorks(const std::string& path) {
    // An existing file is tested by opening a ReplacementFile for the path and discarding it; a
    // FileError means the name does not work.
    if (FileExists(path)) {
        try {
            ReplacementFile probe(path);
            probe.Discard();
            return true;
        } catch (const FileError&) {
            return false;
        }
    }
    // Made and removed where the folder was found, as the user who arranged the way there, so
    // the name works only where that user's own write would.
    HeldName at;
    try {
        at = Locate(path, "Cannot write", path);
    } catch (const FileError&) {
        return false;
    }
    ActAs as(at.dir->Arranger(), at.dir->Path());
    const int dir = at.dir->Fd();
    // O_EXCL with O_NOFOLLOW makes the call fail on any name already taken, a symbolic link
    // included, instead of opening it.
    const int fd = ::openat(dir, at.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return false;
    // Another writer of a shared folder may put a file of theirs at the name meanwhile.
    struct stat made {}, named {};
    const bool still = ::fstat(fd, &made) == 0 && ::fstatat(dir, at.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       made.st_dev == named.st_dev && made.st_ino == named.st_ino;
    // The file is always closed. It is removed only when it is still the one made here, and a
    // failed close also fails the probe.
    const bool closed = ::close(fd) == 0;
    return still && ::unlinkat(dir, at.name.c_str(), 0) == 0 && closed;
}

// NumItems includes the lures added at step 4, so this gives the study items alone.
I16 StudyItems(const ProjectParams& p, const ParamEditState& e) {
    return static_cast<I16>(p.NumItems - e.LuresCounted);
}

// Returns false when there are no lures to undo. E.g. 66 items in 6 categories with false memory
// (LuresCounted 6, ItemsPerCat 11) become 60 items and 10 per category.
bool DropLures(ProjectParams& p, ParamEditState& e) {
    if (p.FalseMem != 1 && e.LuresCounted == 0) return false;
    p.NumItems = StudyItems(p, e);
    if (p.FalseMem == 1 && p.ItemsPerCat > 0) p.ItemsPerCat = static_cast<I16>(p.ItemsPerCat - 1);
    p.FalseMem = 0;
    e.LuresCounted = 0;
    return true;
}

// ---------------------------------------------------------------------------------------

void ParamChecker::Refuse(const std::string& text, MsgIcon icon, WizBox focus, bool emptyBox) {
    port_.Tell(text, icon);
    s_.paramEdit.ParamError = 1;
    // With emptyBox the box is cleared before focus moves to it.
    if (emptyBox) port_.SetBoxText(focus, std::string());
    port_.FocusBox(focus);
}

void ParamChecker::RefuseNoFocus(const char* text, MsgIcon icon) {
    port_.Tell(text, icon);
    s_.paramEdit.ParamError = 1;
}

// ParamError starts at 0 on each check, so only a refusal in this step leaves it at 1; a step
// outside 1 to 8 always passes.
void ParamChecker::ParamCheck() {
    s_.paramEdit.ParamError = 0;
    switch (s_.entry.WizardStep) {
        case 1: Step1(); break;
        case 2: Step2(); break;
        case 3: Step3(); break;
        case 4: Step4(); break;
        case 5: Step5(); break;
        case 6: Step6(); break;
        case 7: Step7(); break;
        case 8: Step8(); break;
        default: break;
    }
}

void ParamChecker::Step1() {
    ProjectParams& p = s_.params;
    ShellState& sh = s_.shell;
    // PrmFile holds the trimmed entry, then the title, even when a later test refuses it.
    p.PrmFile = TrimBlanks(port_.BoxText(WizBox::Exp));
    if (p.PrmFile.empty()) return Refuse(wizmsg::kNoTitle, MsgIcon::Information, WizBox::Exp);
    std::string title = TitleFromBox(p.PrmFile);
    p.PrmFile = title;
    if (title.empty()) return Refuse(wizmsg::kNoTitle, MsgIcon::Information, WizBox::Exp);
    // The file system would refuse the name of the project's backup copy.
    if (title.size() > kMaxTitleBytes) return Refuse(wizmsg::kBadFileName, MsgIcon::Exclamation, WizBox::Exp, true);
    if (!IsSafeTitleOrPrefix(title))
        return Refuse(wizmsg::UnsafeName(wizmsg::kUnsafeTitle, "project title", title), MsgIcon::Exclamation, WizBox::Exp);
    // Each accepted title overwrites the prefix box with its first 20 characters, the most that
    // Step8 keeps.
    port_.SetBoxText(WizBox::Abbr, LeftChars(title, 20));
    p.PrmFile = title + ".prm";
    sh.WorkPath = JoinPath(sh.ParamPath, p.PrmFile);
    if (FileExists(sh.WorkPath)) {
        Reply r = port_.Ask(wizmsg::Exists(title), MsgIcon::Exclamation, true);
        // Any reply but Yes keeps the wizard on this step with the box focused and no further
        // message.
        if (r != Reply::Yes) {
            port_.FocusBox(WizBox::Exp);
            s_.paramEdit.ParamError = 1;
            return;
        }
    }
    sh.WorkFile = sh.WorkPath;
    // The Param folder must exist and the name must be writable there; WorkFile is already set
    // even if this refuses.
    if (!FolderExists(sh.ParamPath) || !FileNameWorks(sh.WorkFile))
        return Refuse(wizmsg::kBadFileName, MsgIcon::Exclamation, WizBox::Exp, true);
}

// Returns true when path names an existing folder or one just created; it must be a full path and
// storable before it is shown or probed. Declining to create the folder sets path to "(none)" and
// ParamError without a message.
bool ParamChecker::CheckFolder(std::string& path, WizBox box, const char* badDirMessage) {
    if (!IsFullPath(path)) {
        Refuse(wizmsg::kBadFormat, MsgIcon::Exclamation, box);
        return false;
    }
    if (!IsSafeQuotedText(path)) {
        Refuse(wizmsg::kUnsafePath, MsgIcon::Exclamation, box);
        return false;
    }
    port_.SetBoxText(box, path);
    switch (ProbeFolder(path)) {
        case FolderProbe::Exists:
            return true;
        case FolderProbe::Failed:
            RefuseNoFocus(wizmsg::kDriveNotReady, MsgIcon::Exclamation);
            return false;
        case FolderProbe::Missing:
            break;
    }
    Reply r = port_.Ask(wizmsg::CreateFolderQuestion(path), MsgIcon::None, false);
    if (r != Reply::Yes) {
        path = "(none)";
        s_.paramEdit.ParamError = 1;
        return false;
    }
    port_.FocusBox(box);
    s_.shell.WorkPath = path;
    try {
        MakeDirectories(s_.shell.WorkPath);
    } catch (const FileError&) {
        RefuseNoFocus(badDirMessage, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

void ParamChecker::Step2() {
    ProjectParams& p = s_.params;
    p.PrimaryPath = StripTrailing(TrimBlanks(port_.BoxText(WizBox::Path1)), false);
    if (p.PrimaryPath.empty() || p.PrimaryPath == "(none)")
        return Refuse(wizmsg::kNoPrimary, MsgIcon::Exclamation, WizBox::Path1);
    if (!CheckFolder(p.PrimaryPath, WizBox::Path1, wizmsg::kBadPrimaryDir)) return;

    std::string typed = port_.BoxText(WizBox::Path2);
    // An empty or "(none)" backup means no backup, and the box is set to show "(none)".
    if (typed.empty() || typed == "(none)") {
        p.BackupPath = "(none)";
        port_.SetBoxText(WizBox::Path2, p.BackupPath);
    } else {
        p.BackupPath = StripTrailing(typed, true);
        if (!CheckFolder(p.BackupPath, WizBox::Path2, wizmsg::kBadBackupDir)) return;
    }

    bool hasBackup = p.BackupPath != "(none)";
    // Equal strings are refused directly; SameFolder catches different spellings of one folder
    // when a backup is given.
    if (p.BackupPath == p.PrimaryPath || (hasBackup && SameFolder(p.BackupPath, p.PrimaryPath)))
        return RefuseNoFocus(wizmsg::kSameDirs, MsgIcon::Exclamation);
    if (hasBackup && SameFileSystem(p.PrimaryPath, p.BackupPath)) {
        // Only a No reply lets the step pass with both directories on one file system.
        if (port_.Ask(wizmsg::kDifferentDrives, MsgIcon::None, false) != Reply::No) s_.paramEdit.ParamError = 1;
    }
}

void ParamChecker::Step3() {
    ProjectParams& p = s_.params;
    NumberBox tests = ReadNumberBox(port_.BoxText(WizBox::Tests), 3, 1, 15);
    port_.SetBoxText(WizBox::Tests, tests.cut);
    if (!tests.ok) return Refuse(wizmsg::kTests, MsgIcon::Exclamation, WizBox::Tests);
    if (tests.raw != p.NumTests) port_.ResetRatingAnswer();
    p.NumTests = tests.value;

    // The box holds the lures counted at step 4 as well.
    const double lures = s_.paramEdit.LuresCounted;
    // E.g. with 6 lures counted the box must hold 7 to 1005, so the study items run from 1 to 999.
    NumberBox items = ReadNumberBox(port_.BoxText(WizBox::Itemmax), 4, 1 + lures, 1000 + lures, true);
    port_.SetBoxText(WizBox::Itemmax, items.cut);
    if (!items.ok) return Refuse(wizmsg::kItems, MsgIcon::Exclamation, WizBox::Itemmax);
    p.NumItems = items.value;
}

// Parses the categories as Step4 does, but tells the user without setting ParamError; the result
// says whether NumCat was stored.
bool ParamChecker::FalseMemoryCategoryCheck() {
    std::string box = port_.BoxText(WizBox::Categories);
    if (box.empty()) {
        port_.Tell(wizmsg::kNoCategories, MsgIcon::Exclamation);
        port_.FocusBox(WizBox::Categories);
        return false;
    }
    NumberBox nb = ReadNumberBox(box, 4, 1, 5000);
    port_.SetBoxText(WizBox::Categories, nb.cut);
    if (!nb.ok) {
        port_.Tell(wizmsg::kCategories, MsgIcon::Exclamation);
        port_.FocusBox(WizBox::Categories);
        return false;
    }
    s_.params.NumCat = nb.value;
    return true;
}

void ParamChecker::Step4() {
    ProjectParams& p = s_.params;
    ParamEditState& e = s_.paramEdit;
    // When not categorized, any lures are taken out and the item box shows the study count again.
    if (port_.CategorizedNo()) {
        p.CatYes = 0;
        if (DropLures(p, e)) {
            port_.ShowLureNotes(false);
            port_.SetBoxText(WizBox::Itemmax, IntText(p.NumItems));
        }
        return;
    }
    p.CatYes = 1;
    std::string box = port_.BoxText(WizBox::Categories);
    if (box.empty()) return Refuse(wizmsg::kNoCategories, MsgIcon::Exclamation, WizBox::Categories);
    NumberBox nb = ReadNumberBox(box, 4, 1, 5000);
    port_.SetBoxText(WizBox::Categories, nb.cut);
    if (!nb.ok) return Refuse(wizmsg::kCategories, MsgIcon::Exclamation, WizBox::Categories);
    p.NumCat = nb.value;

    // The equal-size test is made on the study items, before any lure is counted.
    const int study = StudyItems(p, e);
    // NumCat is at least 1 here, so there is no division by zero. E.g. 60 study items in 6
    // categories give 10 per category; 61 items, or fewer than 6, are refused.
    if (study < p.NumCat || study % p.NumCat != 0)
        return Refuse(wizmsg::kEqualCategories, MsgIcon::Exclamation, WizBox::Categories);
    p.ItemsPerCat = static_cast<I16>(study / p.NumCat);

    // One lure per category is added: 60 study items in 6 categories become 66 items, 11 per
    // category and LuresCounted 6. Running again does not stack lures, since study already
    // excludes them.
    if (port_.FalseMemoryYes()) {
        p.FalseMem = 1;
        e.LuresCounted = p.NumCat;
        p.NumItems = static_cast<I16>(study + p.NumCat);
        p.ItemsPerCat = static_cast<I16>(p.ItemsPerCat + 1);
        port_.ShowLureNotes(true);
        port_.SetBoxText(WizBox::Itemmax, IntText(p.NumItems));
    } else if (p.FalseMem == 1 || e.LuresCounted != 0) {
        p.FalseMem = 0;
        e.LuresCounted = 0;
        p.NumItems = static_cast<I16>(study);
        port_.ShowLureNotes(false);
        port_.SetBoxText(WizBox::Itemmax, IntText(p.NumItems));
    }
}

void ParamChecker::Step5() {
    ProjectParams& p = s_.params;
    ParamEditState& e = s_.paramEdit;
    const int n = std::clamp<int>(p.NumVars, 0, 10);
    // The first variable with a blank name or an empty level 1 reopens the editor at that entry,
    // with the box emptied.
    for (int v = 1; v <= n; ++v) {
        if (TrimBlanks(s_.vars.VarName(v)).empty()) {
            port_.Tell(wizmsg::kVarName, MsgIcon::Exclamation);
            e.ParamError = 1;
            e.VarEditIndex = 0;
            e.CurrentVar = static_cast<I16>(v);
            port_.SetBoxText(WizBox::Variable, std::string());
            port_.VarEnter();
            port_.HighlightVarLabel(0);
            return;
        }
        if (s_.vars.LevelName(v, 1).empty()) {
            port_.Tell(wizmsg::kVarLevel, MsgIcon::Exclamation);
            e.ParamError = 1;
            port_.SetVarPrompt("What is the name of level 1?");
            e.VarEditIndex = 1;
            e.CurrentVar = static_cast<I16>(v);
            port_.SetBoxText(WizBox::Variable, std::string());
            port_.VarEnter();
            port_.HighlightVarLabel(1);
            return;
        }
    }
}

void ParamChecker::Step6() {
    ProjectParams& p = s_.params;
    if (p.MinYes != 1) return;
    NumberBox nb = ReadNumberBox(port_.BoxText(WizBox::MinMax), 4, 1, 6000);
    port_.SetBoxText(WizBox::MinMax, nb.cut);
    if (!nb.ok) return Refuse(wizmsg::kMinutes, MsgIcon::Exclamation, WizBox::MinMax, true);
    // Minutes times tests must fit a signed 16-bit value: 6000 minutes on 6 tests is 36000 and is
    // refused.
    if (static_cast<long>(nb.value) * p.NumTests > 32767)
        return Refuse(wizmsg::kMinutesTimesTests, MsgIcon::Exclamation, WizBox::MinMax, true);
    p.NumMinutes = nb.value;
}

void ParamChecker::Step7() {
    ProjectParams& p = s_.params;
    if (p.RateYes != 1) return;
    NumberBox nb = ReadNumberBox(port_.BoxText(WizBox::Ratemax), 4, 1, 1000);
    port_.SetBoxText(WizBox::Ratemax, nb.cut);
    if (!nb.ok) return Refuse(wizmsg::kRateMax, MsgIcon::Exclamation, WizBox::Ratemax, true);
    p.RateMax = nb.value;
    bool any = false;
    const int n = std::clamp<int>(p.NumTests, 0, 15);
    for (int t = 1; t <= n; ++t) {
        bool ticked = port_.RatingTicked(t);
        // Every test gets a Y or N mark, stored even when none is ticked and the step is refused.
        p.TestRated(t) = ticked ? "Y" : "N";
        any = any || ticked;
    }
    if (!any) RefuseNoFocus(wizmsg::kNoRatedTest, MsgIcon::Exclamation);
}

void ParamChecker::Step8() {
    ProjectParams& p = s_.params;
    p.Abbr = LeftChars(TrimBlanks(port_.BoxText(WizBox::Abbr)), 20);
    if (p.Abbr.empty()) return RefuseNoFocus(wizmsg::kNoAbbr, MsgIcon::Information);
    if (!IsSafeTitleOrPrefix(p.Abbr))
        Refuse(wizmsg::UnsafeName(wizmsg::kUnsafeAbbr, "prefix", p.Abbr), MsgIcon::Exclamation, WizBox::Abbr);
}

// ---------------------------------------------------------------------------------------

void ParamResetClearNames(ProjectParams& p, VariableTable& v, EntryState& e) {
    // These loops are bounded by NumTests and NumVars, so this must run before
    // ParamResetClearCounts zeroes them.
    const int tests = std::clamp<int>(p.NumTests, 0, 15);
    for (int t = 1; t <= tests; ++t) p.TestRated(t).clear();
    e.CurrentTest = static_cast<I16>(tests + 1);
    const int vars = std::clamp<int>(p.NumVars, 0, 10);
    for (int i = 1; i <= vars; ++i) {
        v.VarName(i).clear();
        const int levels = std::clamp<int>(v.NumLevels(i), 0, 11);
        for (int l = 1; l <= levels; ++l) v.LevelName(i, l).clear();
    }
    p.PrmFile.clear();
    p.Abbr.clear();
}

void ParamResetClearCounts(AppState& s) {
    s.groups.SubjectsPerGroup = 0;
    s.groups.SeparatingVariable = 0;
    s.master.CombiningGroups = 0;
    ProjectParams& p = s.params;
    p.NumTests = 0;
    p.NumVars = 0;
    p.NumItems = 0;
    p.ItemsPerCat = 0;
    p.CatYes = 0;
    p.NumCat = 0;
    p.FalseMem = 0;
    p.VersionTag.clear();
    s.master.ItrProblems.clear();
    s.master.ArcProblems.clear();
    // With LuresCounted at 0, StudyItems equals NumItems again.
    s.paramEdit.LuresCounted = 0;
}

}  // namespace velk
