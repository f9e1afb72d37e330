#include "project/ProjectFile.h"

#include <cctype>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/Numbers.h"
#include "common/QuotedRecords.h"
#include "common/ReplacementFile.h"
#include "project/WizardChecks.h"

namespace velk {

namespace {

// The file format has no escape: a double quote or a line end would break every later field.
void CheckStorable(const std::string& text, const char* what) {
    // Any one of the three characters anywhere in the text refuses it; there is no way to store it
    // quoted.
    if (text.find_first_of("\"\r\n") != std::string::npos)
        throw FileError(0, std::string(what) + " cannot hold a double quote or a line end: " + QuoteField(text));
}

std::string ProjectText(const ProjectParams& p, const VariableTable& v, bool backupCopy) {
    // The test count bounds the ratings records, so it is checked here only when those records are
    // written.
    if (p.NumVars < 0 || p.NumVars > 10) throw FileError(0, "Too many variables for the project file");
    if (p.RateYes == 1 && (p.NumTests < 0 || p.NumTests > 15))
        throw FileError(0, "Too many tests for the project file");
    CheckStorable(p.Abbr, "The file prefix");
    CheckStorable(p.PrimaryPath, "The primary directory");
    CheckStorable(p.BackupPath, "The backup directory");
    CheckStorable(p.PrmFile, "The project name");
    // Field 8 is written only for a backup copy, so only then must it be storable.
    if (backupCopy) CheckStorable(p.OrigBackupPath, "The backup directory");

    QuotedRecordWriter w;
    w.Int(p.NumTests).Int(p.NumItems).Int(p.CatYes).Int(p.NumCat).Int(p.ItemsPerCat).Int(p.MinYes).Int(p.NumMinutes);
    if (backupCopy)
        w.Text(p.OrigBackupPath);
    else
        w.Empty();
    w.Empty().Int(p.RateYes).Int(p.RateMax).Empty().Int(p.NumVars);
    w.Text(p.Abbr).Text(p.PrimaryPath).Text(p.BackupPath).Text(p.PrmFile).Int(p.FalseMem).Empty();
    // Validate accepts a non-empty field 8 only under the backup marker, so the two must go
    // together.
    w.Text(backupCopy ? kVersionBackup : kVersionCurrent).EndRecord();

    // Every level count comes first, then each variable's name with its level names;
    // ReadVariableBlocks reads them back in that same order.
    if (p.NumVars > 0) {
        for (int k = 1; k <= p.NumVars; ++k) {
            if (v.NumLevels(k) < 0 || v.NumLevels(k) > 11)
                throw FileError(0, "Too many levels for the project file");
            w.Int(v.NumLevels(k)).EndRecord();
        }
        for (int k = 1; k <= p.NumVars; ++k) {
            CheckStorable(v.VarName(k), "A variable name");
            w.Text(v.VarName(k)).EndRecord();
            for (int l = 1; l <= v.NumLevels(k); ++l) {
                CheckStorable(v.LevelName(k, l), "A level name");
                w.Text(v.LevelName(k, l)).EndRecord();
            }
        }
    }
    if (p.RateYes == 1) {
        for (int t = 1; t <= p.NumTests; ++t) {
            CheckStorable(p.TestRated(t), "A rating answer");
            w.Text(p.TestRated(t)).EndRecord();
        }
    }
    return w.Str();
}

std::string Upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) {
    // A string shorter than the prefix compares unequal, so it gives false.
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string Target(const std::string& folder, const std::string& name) {
    // An empty folder would join into a path relative to the working folder, so it is refused,
    // naming the file.
    if (folder.empty()) throw FileError::PathNotFound(name);
    return JoinPath(folder, name);
}

std::string Num(long v) { return std::to_string(v); }

std::string Quoted(const std::string& text) { return QuoteField(text); }

// Passed to the reader along with the byte limit whenever a project file is opened.
constexpr const char* kProjectKind = "a project file";
// What is wrong with a name that shows nothing in places or turns the text after it around.
constexpr const char* kHiddenMark = "an invisible or direction mark";

// Counts read from line 1 bound the blocks that follow.
void CheckBlockCounts(const ProjectParams& p, const QuotedRecordReader& r) {
    if (p.NumVars < 0 || p.NumVars > 10)
        throw FileError::BadFormatAt(r.FileName(), 1, "the number of variables " + Num(p.NumVars) + " is outside 0..10");
    // Tests must number 1 to 15 even when no ratings block follows.
    if (p.NumTests < 1 || p.NumTests > 15)
        throw FileError::BadFormatAt(r.FileName(), 1, "the number of tests " + Num(p.NumTests) + " is outside 1..15");
}

void ReadVariableBlocks(QuotedRecordReader& r, const ProjectParams& p, VariableTable& v) {
    for (int k = 1; k <= p.NumVars; ++k) {
        const std::string what = "the number of levels of variable " + Num(k);
        I16 levels = r.ReadInt16(what);
        // The variables editor gives every variable 1 to 10 levels.
        if (levels < 1 || levels > 10) throw r.Damaged(what + ", " + Num(levels) + ", is outside 1..10");
        v.NumLevels(k) = levels;
    }
    for (int k = 1; k <= p.NumVars; ++k) {
        v.VarName(k) = r.ReadText("the name of variable " + Num(k));
        // A comma or a line end would split the variable's column of every master.
        if (TrimBlanks(v.VarName(k)).empty()) throw r.Damaged("variable " + Num(k) + " has no name");
        // The message names a hidden mark when the name holds one, and otherwise the other things
        // the check refuses.
        if (!IsSafeVariableName(v.VarName(k)))
            throw r.Damaged("the variable name " + Quoted(v.VarName(k)) + " holds " +
                            (HoldsHiddenMark(v.VarName(k)) ? kHiddenMark : "a comma or a control character"));
        for (int l = 1; l <= v.NumLevels(k); ++l) {
            v.LevelName(k, l) = r.ReadText("level " + Num(l) + " of " + Quoted(v.VarName(k)));
            if (TrimBlanks(v.LevelName(k, l)).empty())
                throw r.Damaged("level " + Num(l) + " of " + Quoted(v.VarName(k)) + " has no name");
            if (!IsSafeLevelName(v.LevelName(k, l)))
                throw r.Damaged("the level name " + Quoted(v.LevelName(k, l)) + " holds " +
                                (HoldsHiddenMark(v.LevelName(k, l)) ? kHiddenMark : "a control character"));
        }
    }
}

// upperCase is set for the older layouts, so "y" there is read as "Y". For example N, N, Y passes,
// while N, N, N is refused by the last check.
void ReadRatingsBlock(QuotedRecordReader& r, ProjectParams& p, bool upperCase) {
    bool any = false;
    for (int t = 1; t <= p.NumTests; ++t) {
        std::string answer = r.ReadText("the rating answer of test " + Num(t));
        if (upperCase) answer = Upper(answer);
        if (answer != "Y" && answer != "N")
            throw r.Damaged("the rating answer of test " + Num(t) + " is " + Quoted(answer) + ", not \"Y\" or \"N\"");
        any = any || answer == "Y";
        p.TestRated(t) = answer;
    }
    if (!any) throw r.Damaged("ratings are recorded but no test is rated");
}

// A data directory as the wizard takes it (a full path), or as an older layout builds it (a drive letter, a colon and a folder).
bool IsDataDirectory(const std::string& path) {
    if (path.empty() || !IsSafeQuotedText(path)) return false;
    // "D:" and "D:\Data" pass, "D:Data" fails; anything not starting with a letter and a colon
    // must pass IsFullPath.
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return path.size() == 2 || path[2] == '\\';
    return IsFullPath(path);
}

// Everything the wizard would have refused. Line 1 holds every field checked here.
void Validate(const ProjectParams& p, const std::string& file) {
    auto refuse = [&](const std::string& why) { return FileError::BadFormatAt(file, 1, why); };
    auto flag = [&](I16 value, const char* name) {
        if (value != 0 && value != 1) throw refuse(std::string(name) + " is " + Num(value) + ", not 0 or 1");
    };
    flag(p.CatYes, "the categorized flag");
    flag(p.MinYes, "the minutes flag");
    flag(p.RateYes, "the ratings flag");
    flag(p.FalseMem, "the false-memory flag");
    if (p.FalseMem == 1 && p.CatYes != 1) throw refuse("a false-memory list must be categorized");

    // NumItems counts one critical lure per category on top of the study items.
    const long study = static_cast<long>(p.NumItems) - (p.FalseMem == 1 ? p.NumCat : 0);
    if (p.CatYes == 1) {
        if (p.NumCat < 1 || p.NumCat > 5000)
            throw refuse("the number of categories " + Num(p.NumCat) + " is outside 1..5000");
        if (study < 1 || study > 999)
            throw refuse("the number of study items " + Num(study) + " is outside 1..999");
        // For example, 66 items, 6 categories and false memory give 60 study items; 60 divides by
        // 6, and ItemsPerCat must be 60/6 + 1 = 11.
        if (study % p.NumCat != 0 || p.ItemsPerCat != study / p.NumCat + p.FalseMem)
            throw refuse("the categories do not divide the items (" + Num(p.NumItems) + " items, " + Num(p.NumCat) +
                         " categories of " + Num(p.ItemsPerCat) + ")");
    } else {
        if (p.NumCat != 0) throw refuse("the number of categories " + Num(p.NumCat) + " in a list without categories");
        if (study < 1 || study > 999) throw refuse("the number of items " + Num(study) + " is outside 1..999");
        // A count left from an earlier category answer is kept, and never used.
        if (p.ItemsPerCat < 0 || p.ItemsPerCat > 1000)
            throw refuse("the number of items per category " + Num(p.ItemsPerCat) + " is outside 0..1000");
    }
    if (p.MinYes == 1 ? p.NumMinutes < 1 || p.NumMinutes > 6000 : p.NumMinutes != 0)
        throw refuse("the number of minutes " + Num(p.NumMinutes) + " is outside " + (p.MinYes == 1 ? "1..6000" : "0..0"));
    // Computed in long; for example 6000 minutes times 15 tests is 90000 and is refused.
    if (static_cast<long>(p.NumMinutes) * p.NumTests > 32767) throw refuse("minutes times tests exceeds 32767");
    if (p.RateYes == 1 ? p.RateMax < 1 || p.RateMax > 1000 : p.RateMax != 0)
        throw refuse("the maximum rating " + Num(p.RateMax) + " is outside " + (p.RateYes == 1 ? "1..1000" : "0..0"));

    // Checked first so the message names the mark rather than a bare refusal.
    if (HoldsHiddenMark(p.Abbr)) throw refuse("the file prefix " + Quoted(p.Abbr) + " holds " + kHiddenMark);
    if (p.Abbr.empty() || CharCount(p.Abbr) > 20 || !IsSafeTitleOrPrefix(p.Abbr))
        throw refuse("the file prefix " + Quoted(p.Abbr) + " cannot name a file");
    if (!IsDataDirectory(p.PrimaryPath))
        throw refuse("the primary directory " + Quoted(p.PrimaryPath) + " is not a full path");
    // "(none)" is the one value that means there is no backup folder.
    if (p.BackupPath != "(none)" && !IsDataDirectory(p.BackupPath))
        throw refuse("the backup directory " + Quoted(p.BackupPath) + " is not a full path");
    // Plain equality catches identical text; SameFolder catches other spellings of the same
    // folder.
    if (p.BackupPath == p.PrimaryPath || (p.BackupPath != "(none)" && SameFolder(p.BackupPath, p.PrimaryPath)))
        throw refuse("the primary and backup directories are the same");
    // A non-empty field 8 is accepted only under the backup marker, and then must be "(none)" or a
    // data directory.
    if (!p.OrigBackupPath.empty() &&
        (p.VersionTag != kVersionBackup || (p.OrigBackupPath != "(none)" && !IsDataDirectory(p.OrigBackupPath))))
        throw refuse("field 8 holds " + Quoted(p.OrigBackupPath));
    if (HoldsHiddenMark(p.PrmFile)) throw refuse("the project name " + Quoted(p.PrmFile) + " holds " + kHiddenMark);
    // At least one character must come before the last four. For markers starting with "VB" those
    // four must be ".prm".
    if (p.PrmFile.size() <= 4 || !IsSafeTitleOrPrefix(p.Title()) ||
        (StartsWith(p.VersionTag, "VB") && p.PrmFile.compare(p.PrmFile.size() - 4, 4, ".prm") != 0))
        throw refuse("the project name " + Quoted(p.PrmFile) + " is not a title followed by .prm");
}

// Fields 1 to 7 mean the same in every layout.
void ReadDesignFields(QuotedRecordReader& r, ProjectParams& p) {
    p.NumTests = r.ReadInt16("the number of tests");
    p.NumItems = r.ReadInt16("the number of items");
    p.CatYes = r.ReadInt16("the categorized flag");
    p.NumCat = r.ReadInt16("the number of categories");
    p.ItemsPerCat = r.ReadInt16("the number of items per category");
    p.MinYes = r.ReadInt16("the minutes flag");
    p.NumMinutes = r.ReadInt16("the number of minutes");
}

// Older layouts store a folder with its closing character; the drive goes in front.
std::string OldFolder(const std::string& drive, std::string folder) {
    // Drops the stored closing character, then trailing blanks and separators. For example,
    // "DATA\" on drive C gives "C:\DATA", and an empty folder gives "C:\" and then "C:".
    if (!folder.empty()) folder.pop_back();
    std::string path = drive + ":\\" + folder;
    while (!path.empty() && (path.back() == ' ' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

std::string ProjectFileText(const ProjectParams& p, const VariableTable& v) { return ProjectText(p, v, false); }

std::string ProjectBackupFileText(const ProjectParams& p, const VariableTable& v) {
    return ProjectText(p, v, true);
}

// Stops at the first step the user gives up on, returning false; files already written to earlier
// places stay written.
bool SaveParam(AppState& s, const RetryTrap& trap) {
    ProjectParams& p = s.params;
    std::string text;
    // The file-name check runs inside the retry so a bad name is reported like any other failed
    // step.
    if (!WithRetry(trap, [&] {
            if (!IsSafeFileNamePart(p.PrmFile))
                throw FileError(0, "The project name cannot be used as a file name: " + QuoteField(p.PrmFile));
            text = ProjectFileText(p, s.vars);
        }))
        return false;

    // Place 1 is the settings folder, 2 the primary folder and 3 the backup folder. A folder
    // starting with "(" (such as "(none)") is skipped, and an Sdata folder is made in 2 and 3
    // before the file is written.
    for (int place = 1; place <= 3; ++place) {
        std::string folder = "(none)";
        if (place == 1) {
            folder = s.shell.ParamPath;
        } else if (place == 2) {
            folder = p.PrimaryPath;
            if (!StartsWith(folder, "(") &&
                !WithRetry(trap, [&] { MakeFolder(Target(folder, "Sdata")); }))
                return false;
        } else {
            if (!StartsWith(p.BackupPath, "(") && !s.shell.Restoring) {
                folder = p.BackupPath;
                if (!WithRetry(trap, [&] { MakeFolder(Target(folder, "Sdata")); })) return false;
            }
            // While restoring, the backup is neither made nor written, and the function returns
            // before VersionTag is updated.
            if (s.shell.Restoring) return true;
        }
        if (StartsWith(folder, "(")) continue;
        if (!WithRetry(trap, [&] { WriteWholeFile(Target(folder, p.PrmFile), text); })) return false;
    }
    // The file now has the current layout, so the in-memory marker says so.
    p.VersionTag = kVersionCurrent;
    return true;
}

void ParamGuts(ProjectParams& params, VariableTable& vars, const std::string& workFile) {
    // Read into fresh records: nothing of an earlier project mixes in, and a failed read
    // leaves every field empty, so a half-read file never passes for an open project.
    ProjectParams p;
    VariableTable v;
    try {
        QuotedRecordReader r = QuotedRecordReader::FromFile(workFile, kMaxProjectFileBytes, kProjectKind);
        // The oldest layout has the text prefix where the others have the top of the rating scale.
        for (int i = 1; i <= 10; ++i) r.ReadText("field 11 of line 1");
        std::string field11 = r.ReadText("field 11 of line 1");
        // Text that is not a whole number means the oldest layout; an empty field 11 counts as
        // numeric.
        if (!field11.empty() && !IsWholeNumberText(field11)) {
            BackCompat(p, v, workFile);
        } else {
            // The newer layouts are read again from field 1.
            r.Rewind();
            ReadDesignFields(r, p);
            p.OrigBackupPath = r.ReadText("field 8 of line 1");
            r.ReadText("field 9 of line 1");
            p.RateYes = r.ReadInt16("the ratings flag");
            p.RateMax = r.ReadInt16("the maximum rating");
            r.ReadText("field 12 of line 1");
            p.NumVars = r.ReadInt16("the number of variables");
            p.Abbr = r.ReadText("the file prefix");
            p.PrimaryPath = r.ReadText("the primary directory");
            p.BackupPath = r.ReadText("the backup directory");
            p.PrmFile = r.ReadText("the project name");
            p.FalseMem = r.ReadInt16("the false-memory flag");
            r.ReadText("field 19 of line 1");
            p.VersionTag = r.ReadText("the layout marker");
            const bool older = StartsWith(p.VersionTag, "Sc");
            if (!older && p.VersionTag != kVersionCurrent && p.VersionTag != kVersionBackup)
                throw FileError::BadFormatAt(workFile, 1, "the layout marker " + Quoted(p.VersionTag) + " is not known");
            CheckBlockCounts(p, r);
            if (p.NumVars >= 1 || p.RateYes == 1) {
                r.Rewind();
                r.SkipLine();
                if (p.NumVars >= 1) ReadVariableBlocks(r, p, v);
                if (p.RateYes == 1) ReadRatingsBlock(r, p, older);
            }
            if (older) BackCompat(p, v, workFile);
        }
        // A folder edited by hand with a closing separator is the same folder, stored as the wizard stores it.
        for (std::string* folder : {&p.PrimaryPath, &p.BackupPath, &p.OrigBackupPath})
            *folder = StripTrailing(*folder, false);
        // Runs after the folders are stripped, so "C:\DATA\" and "C:\DATA" already compare as the
        // same folder.
        Validate(p, workFile);
    } catch (...) {
        // Half a project must not pass for an open one, nor leave names for the next to find.
        params = ProjectParams{};
        vars.Clear();
        throw;
    }
    // Only a read that passed Validate reaches the caller's records.
    params = std::move(p);
    vars = std::move(v);
}

void BackCompat(ProjectParams& p, VariableTable& v, const std::string& workFile) {
    QuotedRecordReader r = QuotedRecordReader::FromFile(workFile, kMaxProjectFileBytes, kProjectKind);
    int primaryFlag = 0, backupFlag = 0;
    std::string backupFolder, primaryFolder, drive;
    ReadDesignFields(r, p);
    primaryFlag = r.ReadInt16("the primary-directory flag");
    backupFlag = r.ReadInt16("the backup-directory flag");
    // Only "Sc" layouts take this branch; their variable and rating blocks were read by ParamGuts,
    // and here their answers are upper-cased again.
    if (StartsWith(p.VersionTag, "Sc")) {
        p.RateYes = r.ReadInt16("the ratings flag");
        p.RateMax = r.ReadInt16("the maximum rating");
        r.ReadText("field 12 of line 1");
        p.NumVars = r.ReadInt16("the number of variables");
        p.Abbr = r.ReadText("the file prefix");
        backupFolder = r.ReadText("the backup folder");
        primaryFolder = r.ReadText("the primary folder");
        drive = r.ReadText("the backup drive");
        p.FalseMem = r.ReadInt16("the false-memory flag");
        r.ReadText("field 19 of line 1");
        p.VersionTag = r.ReadText("the layout marker");
        CheckBlockCounts(p, r);
        for (int t = 1; t <= p.NumTests; ++t) p.TestRated(t) = Upper(p.TestRated(t));
    } else {
        p.NumVars = r.ReadInt16("the number of variables");
        p.Abbr = r.ReadText("the file prefix");
        backupFolder = r.ReadText("the backup folder");
        primaryFolder = r.ReadText("the primary folder");
        drive = r.ReadText("the backup drive");
        CheckBlockCounts(p, r);
        if (p.NumVars >= 1) ReadVariableBlocks(r, p, v);
        p.FalseMem = 0;
        p.RateYes = 0;
        p.RateMax = 0;
        p.VersionTag = kVersionOldest;
    }
    // Fields 8 and 9 are flags here; the wizard of those layouts required a primary directory.
    if (primaryFlag != 1) throw FileError::BadFormatAt(workFile, 1, "the primary-directory flag is " + Num(primaryFlag) + ", not 1");
    if (backupFlag != 0 && backupFlag != 1)
        throw FileError::BadFormatAt(workFile, 1, "the backup-directory flag is " + Num(backupFlag) + ", not 0 or 1");
    if (backupFlag == 1 && (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))))
        throw FileError::BadFormatAt(workFile, 1, "the backup drive " + Quoted(drive) + " is not a drive letter");
    p.OrigBackupPath.clear();
    // These layouts kept the primary folder without a drive, so drive C is put in front.
    p.PrimaryPath = OldFolder("C", primaryFolder);
    p.BackupPath = backupFlag == 1 ? OldFolder(Upper(drive), backupFolder) : "(none)";
    // The project name is the part after the last '/', for example "/data/old.prm" gives
    // "old.prm"; with no '/' the whole path is used.
    size_t slash = workFile.find_last_of('/');
    p.PrmFile = slash == std::string::npos ? workFile : workFile.substr(slash + 1);
}

// The values pass Validate: 66 items, 6 categories and false memory give 11 per category, 7
// minutes times 3 tests is 21, and test 3 rated "Y" keeps the ratings block from being all "N".
void ExampleProject(const std::string& sampleDataFolder, ProjectParams& p, VariableTable& v) {
    p = ProjectParams{};
    v.Clear();
    p.NumTests = 3;
    p.NumItems = 66;
    p.CatYes = 1;
    p.NumCat = 6;
    p.ItemsPerCat = 11;
    p.MinYes = 1;
    p.NumMinutes = 7;
    p.RateYes = 1;
    p.RateMax = 6;
    p.NumVars = 2;
    p.Abbr = "Example";
    p.PrimaryPath = sampleDataFolder;
    p.BackupPath = "(none)";
    p.PrmFile = "Example.prm";
    p.FalseMem = 1;
    p.VersionTag = kVersionCurrent;
    p.TestRated(1) = "N";
    p.TestRated(2) = "N";
    p.TestRated(3) = "Y";
    v.NumLevels(1) = 2;
    v.NumLevels(2) = 3;
    v.VarName(1) = "Experimenter";
    v.LevelName(1, 1) = "Qib";
    v.LevelName(1, 2) = "Vrel";
    v.VarName(2) = "Interval";
    v.LevelName(2, 1) = "24 Hours";
    v.LevelName(2, 2) = "1 Week";
    v.LevelName(2, 3) = "2 Weeks";
}

// Serializes the example in the current layout, without a backup copy's field 8.
std::string ExampleProjectText(const std::string& sampleDataFolder) {
    ProjectParams p;
    VariableTable v;
    ExampleProject(sampleDataFolder, p, v);
    return ProjectFileText(p, v);
}

}  // namespace velk
