#pragma once
// The rules of the subject screens that need no screen: the id and level rules of the
// subject-information steps, the range checks of a typed value, what each cell of the
// entry grid shows, and where the cursor goes after a value is stored.
#include <string>
#include <vector>

#include "model/AppState.h"

namespace velk {

// ---- subject id and levels ----

enum class IdVerdict {
    Accepted,
    BadLength,  // not 1 to 20 characters after trimming
    Unsafe,     // cannot be part of a file name or of a stored record
    Invisible,  // holds a mark that shows nothing or turns the text after it around
};

struct IdResult {
    IdVerdict verdict = IdVerdict::BadLength;
    std::string id;  // the text with the blanks around it removed
};

// The id rule: the box's text less leading and trailing blanks, 1 to 20 characters. The id
// becomes part of a file name, is stored between quotes and heads a row of a master, so a path
// separator, "." or "..", a comma, a double quote or a line end (any control character) is
// refused too, and so is a mark that would hide in it or turn the master's row around
// (IsInvisibleMark: a direction override, a zero width, ...).
IdResult IdRule(const std::string& boxText);

// The same rules for an id however it came: typed, recovered from the autosave file, read
// back from a subject file's name. Characters are counted as the screens show them, so 20 of
// them stay well within a file name's 255 bytes.
IdVerdict CheckSubjectId(const std::string& id);

// Why an id read from a file breaks the rules ("" when it keeps them), for the message that
// names the file: 'the subject id "1,2" holds a comma'.
std::string SubjectIdFault(const std::string& id);

// The message of a refused id; id is shown, escaped, where the fault cannot be seen in it.
std::string IdRefusalMessage(IdVerdict verdict, const std::string& id = std::string());

// The level rule's value of the level box: the leading number of a text shorter than three
// characters (0 when it begins with no number); 0 for a longer text.
double LevelRuleValue(const std::string& boxText);

// A forward step accepts a level above 0 and not above the variable's number of levels.
bool LevelAccepted(double value, int numLevels);

// The level stored for an accepted value: 16 bits, halves to the even neighbour.
I16 LevelToStore(double value);

// Whether the file at path exists (the duplicate-subject check); FileError when that cannot
// be told (a folder on the way cannot be searched).
bool StoredFileExists(const std::string& path);

// ---- the recall grid ----

inline constexpr const char* kNotTaken = "XXXXXXX";

struct GridCell {
    int row = 1;
    int col = 1;
    bool operator==(const GridCell&) const = default;
};

// A selection, start <= end.
struct GridSelection {
    int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    bool Single() const { return r1 == r2 && c1 == c2; }
};

// The test is rated: ratings are kept and the test is marked "Y".
bool IsRatedTest(const ProjectParams& p, int t);

// What cell (row, col) of test t shows: the value when above 0, nothing otherwise, or
// "XXXXXXX" in a Minute column of a project without minutes and a Rating column of a test
// without ratings.
std::string CellText(const ProjectParams& p, const SubjectData& sd, int t, int row, int col);

// The range check of a value typed into one cell of column col (1 Recalled, 2 Minute,
// 3 Rating): "" when it may be stored, else the message that refuses it.
std::string CheckCellValue(const ProjectParams& p, int t, int col, double value);

// Stores an accepted value (16 bits, halves to the even neighbour).
void StoreCellValue(SubjectData& sd, int t, int row, int col, double value);

// A value applied to a selection of several cells, column by column; returns the messages of
// the columns that refused it, in order. currentRow is the row whose item a one-row
// selection sets.
std::vector<std::string> FillSelection(const ProjectParams& p, SubjectData& sd, int t, const GridSelection& sel,
                                       int currentRow, double value);

// Where the cursor goes after a value was stored in one cell (Next Blank off): the next
// column the project and the test take, or column 1 of the next row; never below row N.
GridCell CursorAfterCommit(const ProjectParams& p, I16 skipMinutes, int t, GridCell from);

struct NextBlankResult {
    GridCell cell;
    bool reachedLastRow = false;  // the search ended in row N: the option goes off
};

// The next empty cell in reading order over the columns the test takes ("next blank space").
// The search ends in row N at the latest, in column 1.
NextBlankResult NextAvailable(const ProjectParams& p, const SubjectData& sd, I16 skipMinutes, int t, GridCell from);

}  // namespace velk
