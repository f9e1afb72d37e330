#include "project/ProjectFile.h"

#include <cctype>

#include "common/Files.h"
#include "common/Numbers.h"
#include "common/QuotedRecords.h"

namespace velk {

namespace {

// The file format has no escape: a double quote or a line end would break every later field.
void CheckStorable(const std::string& text, const char* what) {
    if (text.find_first_of("\"\r\n") != std::string::npos)
        throw FileError(0, std::string(what) + " cannot hold a double quote or a line end: " + text);
}

std::string ProjectText(const ProjectParams& p, const VariableTable& v, bool backupCopy) {
    if (p.NumVars < 0 || p.NumVars > 10) throw FileError(0, "Too many variables for the project file");
    if (p.RateYes == 1 && (p.NumTests < 0 || p.NumTests > 15))
        throw FileError(0, "Too many tests for the project file");
    CheckStorable(p.Abbr, "The file prefix");
    CheckStorable(p.PrimaryPath, "The primary directory");
    CheckStorable(p.BackupPath, "The backup directory");
    CheckStorable(p.PrmFile, "The project name");
    if (backupCopy) CheckStorable(p.OrigBackupPath, "The backup directory");

    QuotedRecordWriter w;
    w.Int(p.NumTests).Int(p.NumItems).Int(p.CatYes).Int(p.NumCat).Int(p.ItemsPerCat).Int(p.MinYes).Int(p.NumMinutes);
    if (backupCopy)
        w.Text(p.OrigBackupPath);
    else
        w.Empty();
    w.Empty().Int(p.RateYes).Int(p.RateMax).Empty().Int(p.NumVars);
    w.Text(p.Abbr).Text(p.PrimaryPath).Text(p.BackupPath).Text(p.PrmFile).Int(p.FalseMem).Empty();
    w.Text(backupCopy ? kVersionBackup : kVersionCurrent).EndRecord();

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

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string Target(const std::string& folder, const std::string& name) {
    if (folder.empty()) throw FileError::PathNotFound(name);
    return JoinPath(folder, name);
}

// Counts read from line 1 bound the blocks that follow.
void CheckBlockCounts(const ProjectParams& p, const std::string& file) {
    if (p.NumVars < 0 || p.NumVars > 10)
        throw FileError::BadFormat(file, "number of variables " + std::to_string(p.NumVars) + " is not 0 to 10");
    if (p.NumTests < 1 || p.NumTests > 15)
        throw FileError::BadFormat(file, "number of tests " + std::to_string(p.NumTests) + " is not 1 to 15");
}

void ReadVariableBlocks(QuotedRecordReader& r, const ProjectParams& p, VariableTable& v) {
    for (int k = 1; k <= p.NumVars; ++k) {
        I16 levels = r.ReadInt16();
        if (levels < 0 || levels > 11)
            throw FileError::BadFormat(r.FileName(), "variable " + std::to_string(k) + " has " +
                                                         std::to_string(levels) + " levels");
        v.NumLevels(k) = levels;
    }
    for (int k = 1; k <= p.NumVars; ++k) {
        v.VarName(k) = r.ReadText();
        for (int l = 1; l <= v.NumLevels(k); ++l) v.LevelName(k, l) = r.ReadText();
    }
}

void Validate(const ProjectParams& p, const std::string& file) {
    CheckBlockCounts(p, file);
    auto nonNegative = [&](I16 value, const char* name) {
        if (value < 0) throw FileError::BadFormat(file, std::string(name) + " is negative");
    };
    nonNegative(p.NumItems, "the number of items");
    nonNegative(p.NumCat, "the number of categories");
    nonNegative(p.ItemsPerCat, "the number of items per category");
    nonNegative(p.NumMinutes, "the number of minutes");
    if (static_cast<long>(p.NumMinutes) * p.NumTests > 32767)
        throw FileError::BadFormat(file, "minutes times tests exceeds 32767");
    // Scoring finds an item's category by division; categories must cover the list exactly.
    if (p.CatYes == 1 || p.FalseMem == 1) {
        if (p.NumCat < 1 || p.ItemsPerCat < 1 ||
            static_cast<long>(p.NumCat) * p.ItemsPerCat != static_cast<long>(p.NumItems))
            throw FileError::BadFormat(file, "the categories do not divide the items");
    }
    if (!IsSafeFileNamePart(p.Abbr)) throw FileError::BadFormat(file, "the file prefix \"" + p.Abbr + "\"");
    if (!IsSafeFileNamePart(p.PrmFile))
        throw FileError::BadFormat(file, "the project name \"" + p.PrmFile + "\"");
}

// Fields 1 to 7 mean the same in every layout.
void ReadDesignFields(QuotedRecordReader& r, ProjectParams& p) {
    p.NumTests = r.ReadInt16();
    p.NumItems = r.ReadInt16();
    p.CatYes = r.ReadInt16();
    p.NumCat = r.ReadInt16();
    p.ItemsPerCat = r.ReadInt16();
    p.MinYes = r.ReadInt16();
    p.NumMinutes = r.ReadInt16();
}

// Older layouts store a folder with its closing character; the drive goes in front.
std::string OldFolder(const std::string& drive, std::string folder) {
    if (!folder.empty()) folder.pop_back();
    std::string path = drive + ":\\" + folder;
    while (!path.empty() && (path.back() == ' ' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string ProjectFileText(const ProjectParams& p, const VariableTable& v) { return ProjectText(p, v, false); }

std::string ProjectBackupFileText(const ProjectParams& p, const VariableTable& v) {
    return ProjectText(p, v, true);
}

bool SaveParam(AppState& s, const RetryTrap& trap) {
    ProjectParams& p = s.params;
    std::string text;
    if (!WithRetry(trap, [&] {
            if (!IsSafeFileNamePart(p.PrmFile))
                throw FileError(0, "The project name cannot be used as a file name: " + p.PrmFile);
            text = ProjectFileText(p, s.vars);
        }))
        return false;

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
            if (s.shell.Restoring) return true;
        }
        if (StartsWith(folder, "(")) continue;
        if (!WithRetry(trap, [&] { WriteWholeFile(Target(folder, p.PrmFile), text); })) return false;
    }
    p.VersionTag = kVersionCurrent;
    return true;
}

void ParamGuts(ProjectParams& p, VariableTable& v, const std::string& workFile) {
    try {
        QuotedRecordReader r = QuotedRecordReader::FromFile(workFile);
        // The oldest layout has the text prefix where the others have the top of the rating scale.
        for (int i = 1; i <= 10; ++i) r.ReadText();
        std::string field11 = r.ReadText();
        if (!field11.empty() && !IsWholeNumberText(field11)) {
            p.VersionTag.clear();
            BackCompat(p, v, workFile);
        } else {
            r.Rewind();
            ReadDesignFields(r, p);
            p.OrigBackupPath = r.ReadText();
            r.ReadText();
            p.RateYes = r.ReadInt16();
            p.RateMax = r.ReadInt16();
            r.ReadText();
            p.NumVars = r.ReadInt16();
            p.Abbr = r.ReadText();
            p.PrimaryPath = r.ReadText();
            p.BackupPath = r.ReadText();
            p.PrmFile = r.ReadText();
            p.FalseMem = r.ReadInt16();
            r.ReadText();
            p.VersionTag = r.ReadText();
            CheckBlockCounts(p, workFile);
            if (p.NumVars >= 1 || p.RateYes == 1) {
                r.Rewind();
                r.SkipLine();
                if (p.NumVars >= 1) ReadVariableBlocks(r, p, v);
                if (p.RateYes == 1)
                    for (int t = 1; t <= p.NumTests; ++t) p.TestRated(t) = r.ReadText();
            }
            if (StartsWith(p.VersionTag, "Sc")) BackCompat(p, v, workFile);
        }
        Validate(p, workFile);
    } catch (...) {
        // Half a project must not pass for an open one, nor leave names for the next to find.
        p = ProjectParams{};
        v.Clear();
        throw;
    }
}

void BackCompat(ProjectParams& p, VariableTable& v, const std::string& workFile) {
    QuotedRecordReader r = QuotedRecordReader::FromFile(workFile);
    int primaryFlag = 0, backupFlag = 0;
    std::string backupFolder, primaryFolder, drive;
    if (StartsWith(p.VersionTag, "Sc")) {
        ReadDesignFields(r, p);
        primaryFlag = r.ReadInt16();
        backupFlag = r.ReadInt16();
        p.RateYes = r.ReadInt16();
        p.RateMax = r.ReadInt16();
        r.ReadText();
        p.NumVars = r.ReadInt16();
        p.Abbr = r.ReadText();
        backupFolder = r.ReadText();
        primaryFolder = r.ReadText();
        drive = r.ReadText();
        p.FalseMem = r.ReadInt16();
        r.ReadText();
        p.VersionTag = r.ReadText();
        CheckBlockCounts(p, workFile);
        for (int t = 1; t <= p.NumTests; ++t) p.TestRated(t) = Upper(p.TestRated(t));
    } else {
        ReadDesignFields(r, p);
        primaryFlag = r.ReadInt16();
        backupFlag = r.ReadInt16();
        p.NumVars = r.ReadInt16();
        p.Abbr = r.ReadText();
        backupFolder = r.ReadText();
        primaryFolder = r.ReadText();
        drive = r.ReadText();
        CheckBlockCounts(p, workFile);
        if (p.NumVars >= 1) ReadVariableBlocks(r, p, v);
        p.FalseMem = 0;
        p.RateYes = 0;
        p.VersionTag = kVersionOldest;
    }
    p.PrimaryPath = primaryFlag == 1 ? OldFolder("C", primaryFolder) : "(none)";
    p.BackupPath = backupFlag == 1 ? OldFolder(Upper(drive), backupFolder) : "(none)";
    size_t slash = workFile.find_last_of('/');
    p.PrmFile = slash == std::string::npos ? workFile : workFile.substr(slash + 1);
}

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

std::string ExampleProjectText(const std::string& sampleDataFolder) {
    ProjectParams p;
    VariableTable v;
    ExampleProject(sampleDataFolder, p, v);
    return ProjectFileText(p, v);
}

}  // namespace velk
