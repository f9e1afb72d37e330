#pragma once
// The checks of the Create New Project wizard: each step's boxes are read, checked and
// stored into the project records. The screen supplies its boxes, questions and
// option buttons through WizardPort, so the checks run without widgets.
#include <string>

#include "model/AppState.h"

namespace velk {

// Message texts of the wizard.
namespace wizmsg {
inline constexpr const char* kNoTitle = "The project must have a title.  Please re-enter.";
inline constexpr const char* kBadFileName = "Bad file name.  Please select another.";
inline constexpr const char* kNoPrimary = "You must have a primary path.";
inline constexpr const char* kBadFormat = "Invalid format. Please redo.";
inline constexpr const char* kBadPrimaryDir = "Invalid Primary directory name.";
inline constexpr const char* kBadBackupDir = "Invalid Backup directory name.";
inline constexpr const char* kDriveNotReady = "Drive is not ready or the disk is not correctly formatted.";
inline constexpr const char* kSameDirs = "The primary and backup directories cannot be the same.";
inline constexpr const char* kDifferentDrives =
    "It is recommended that you save the information to different drives.  Do you wish to change a directory?";
inline constexpr const char* kTests = "Number of tests must be between 1 and 15.";
inline constexpr const char* kItems = "Value for number of items must be greater than 0 and less than 1000.";
inline constexpr const char* kNoCategories = "You must enter the number of categories.";
inline constexpr const char* kCategories = "Value for number of categories must be numeric and between 1 and 5000.";
inline constexpr const char* kEqualCategories = "All categories must have an equal number of items.";
inline constexpr const char* kVarName = "You must have a name for each variable.";
inline constexpr const char* kVarLevel = "You must have at least 1 level per variable.  Please review.";
inline constexpr const char* kMinutes = "Value for number of minutes must be between 1 and 6000.";
inline constexpr const char* kRateMax = "Value for the maximum rating must be between 1 and 1000.";
inline constexpr const char* kNoRatedTest = "At least 1 test must be rated.";
inline constexpr const char* kNoAbbr = "You must have an abbreviation.";

// Texts that are written into quoted fields of the project file or into file names.
inline constexpr const char* kUnsafeTitle =
    "The project title cannot contain a double quote (\"), a slash (/ or \\) or a line break, and cannot be "
    "\".\" or \"..\".  Please re-enter.";
inline constexpr const char* kUnsafeAbbr =
    "The prefix cannot contain a double quote (\"), a slash (/ or \\) or a line break, and cannot be \".\" or "
    "\"..\".  Please re-enter.";
inline constexpr const char* kUnsafePath = "A directory path cannot contain a double quote (\") or a line break.";
inline constexpr const char* kUnsafeVarName = "A variable name cannot contain a double quote (\"), a comma or a line break.";
inline constexpr const char* kUnsafeLevelName = "A level name cannot contain a double quote (\") or a line break.";
// The per-project minute tables are indexed by minute x test in 16 bits.
inline constexpr const char* kMinutesTimesTests =
    "The number of minutes times the number of tests cannot exceed 32767.  Please enter fewer minutes.";

// A name that holds a mark that shows nothing or turns the text after it around, shown escaped:
// what is "project title", "prefix", "variable name" or "level name".
std::string HiddenMark(const std::string& what, const std::string& name);
// The refusal of a typed name that breaks its kind's rule: HiddenMark when that is what is
// wrong with it (HoldsHiddenMark), else the kind's own message.
std::string UnsafeName(const char* unsafeMessage, const std::string& what, const std::string& name);

std::string Exists(const std::string& title);           // "There already is an experiment entitled ..."
std::string CreateFolderQuestion(const std::string& path);  // "'<path>' Directory does not exist. ..."
}  // namespace wizmsg

// Leading and trailing blanks removed.
std::string TrimBlanks(const std::string& text);
// The first n characters as the screens show them (UTF-8 characters, or bytes of a text
// that is not UTF-8 and so is read as Windows-1252).
std::string LeftChars(const std::string& text, size_t n);
// Number of characters, counted the same way.
size_t CharCount(const std::string& text);

// A number box read the wizard's way: cut to its first cutTo characters (the cut text
// goes back into the box), accepted when the whole cut text is one number whose value
// lies in lo..hi (hi excluded when hiExclusive); the stored value is the leading number
// rounded half to even.
struct NumberBox {
    std::string cut;
    bool ok = false;
    double raw = 0;  // the leading number, before rounding
    I16 value = 0;   // valid when ok
};
NumberBox ReadNumberBox(const std::string& text, size_t cutTo, double lo, double hi, bool hiExclusive = false);

// The title as step 1 takes it: trimmed, a typed extension (a "." fourth from the end)
// cut off; "" when nothing is left.
std::string TitleFromBox(const std::string& box);

// A file name holds 255 bytes at most. A new project's title names the project file and,
// followed by " Backup.prm", its backup copy: the wizard keeps both within that bound.
inline constexpr size_t kMaxFileNameBytes = 255;
inline constexpr size_t kMaxTitleBytes = kMaxFileNameBytes - 11;

// The longest variable or level name the wizard takes, in characters: every screen that shows
// a name is laid out to show one of this length whole.
inline constexpr int kMaxNameChars = 60;
// The longest title the wizard takes, in characters, for the same reason: the screens name the
// open project.
inline constexpr int kMaxTitleChars = 60;

// Safe forms of the texts that go into quoted fields and file names.
// No double quote, no control character, and UTF-8 or Windows-1252 text (IsValidNameText).
bool IsSafeQuotedText(const std::string& text);
// The names typed into the wizard (title, prefix, variable and level names) are shown on
// screens and head masters' columns, so none may hold a mark that shows nothing or turns the
// text after it around (HasInvisibleMark), typed or read back from a project file.
// A name text that is text and holds such a mark.
bool HoldsHiddenMark(const std::string& text);
// A file-name part that still fits a name when ".prm" follows it.
bool IsSafeTitleOrPrefix(const std::string& text);
bool IsSafeLevelName(const std::string& text);
bool IsSafeVariableName(const std::string& text);   // and no comma

// A folder path of step 2 with its trailing separators (and, for the backup, blanks)
// removed one by one; a lone "/" stays. Stored folder paths carry no trailing separator.
std::string StripTrailing(const std::string& path, bool blanksToo);
// The one format test of a data directory, wherever a folder is typed or read: an absolute
// path. A path that ends in a separator is still a full path.
bool IsFullPath(const std::string& path);

enum class FolderProbe { Exists, Missing, Failed };
// Whether a folder of that path exists; Failed when the file system cannot say.
FolderProbe ProbeFolder(const std::string& path);
// True when the nearest existing folders of the two paths lie on one file system.
bool SameFileSystem(const std::string& a, const std::string& b);

// Step 1's name test: whether a file of that name can be written. It only ever writes files of
// its own: a new name is created empty (never over a file that appears meanwhile) and deleted;
// beside an existing file, which is left as it is until the new project is saved over it,
// a temporary file of our own is made and removed. Root writes them as the user who arranged
// the way to the folder, so the name works only where that user could write. False on a failure.
bool FileNameWorks(const std::string& path);

// What the checks need of the screen.
enum class WizBox { Exp, Path1, Path2, Tests, Itemmax, Categories, MinMax, Ratemax, Abbr, Variable };
enum class MsgIcon { None, Information, Exclamation };
enum class Reply { Yes, No, Cancel };

class WizardPort {
public:
    virtual ~WizardPort() = default;
    virtual std::string BoxText(WizBox box) = 0;
    virtual void SetBoxText(WizBox box, const std::string& text) = 0;
    virtual void FocusBox(WizBox box) = 0;
    // An OK message box with the program's name as title.
    virtual void Tell(const std::string& text, MsgIcon icon) = 0;
    // A Yes/No/Cancel question with the program's name as title.
    virtual Reply Ask(const std::string& text, MsgIcon icon, bool defaultNo) = 0;
    virtual bool CategorizedNo() = 0;     // optCatNo selected
    virtual bool FalseMemoryYes() = 0;    // optFalsemem selected
    // optRateno_Click, then optRateno selected.
    virtual void ResetRatingAnswer() = 0;
    // lblNote and lblIncluded.
    virtual void ShowLureNotes(bool shown) = 0;
    virtual bool RatingTicked(int test) = 0;
    // The variables editor: store-and-redraw, the highlight (0 = the name), the prompt.
    virtual void VarEnter() = 0;
    virtual void HighlightVarLabel(int k) = 0;
    virtual void SetVarPrompt(const std::string& text) = 0;
};

// ParamCheck: checks and stores the step given by WizardStep; sets ParamError.
class ParamChecker {
public:
    ParamChecker(AppState& s, WizardPort& port) : s_(s), port_(port) {}
    void ParamCheck();
    // The check optFalsemem_Click makes at once. True when NumCat was set from the box.
    bool FalseMemoryCategoryCheck();

    void Step1();
    void Step2();
    void Step3();
    void Step4();
    void Step5();
    void Step6();
    void Step7();
    void Step8();

private:
    void Refuse(const std::string& text, MsgIcon icon, WizBox focus, bool emptyBox = false);
    void RefuseNoFocus(const char* text, MsgIcon icon);
    // One data directory of step 2; false when the step is refused.
    bool CheckFolder(std::string& path, WizBox box, const char* badDirMessage);
    AppState& s_;
    WizardPort& port_;
};

// The critical lures of step 4, kept so that NumItems is always the study items plus
// one lure per category: the items box shows (and step 3 reads) the count with the lures
// counted so far (LuresCounted); step 4 takes those off again and counts one lure per
// category of the count in force when false memory is Yes, none when it is No or the
// list is not categorized.
I16 StudyItems(const ProjectParams& p, const ParamEditState& e);
// Takes the counted lures off NumItems (FalseMem = 0); true when there were any.
bool DropLures(ProjectParams& p, ParamEditState& e);

// ParamReset's clearing of the records, in its order: TestRated, variable names and
// levels, PrmFile and Abbr (before the screen's handlers run)...
void ParamResetClearNames(ProjectParams& p, VariableTable& v, EntryState& e);
// ...and the counts and tags (after them).
void ParamResetClearCounts(AppState& s);

}  // namespace velk
