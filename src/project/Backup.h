#pragma once
#include <string>

#include "model/AppState.h"
#include "project/ProjectFile.h"

namespace velk {

inline constexpr const char* kBackupCreated = "The backup directory and files were successfully created.";
inline constexpr const char* kBackupUpdated = "The backup data files were updated.";

// Name of the project backup copy: the project title followed by " Backup.prm".
// FileError(0) when the project name cannot stand as a file name in its folder.
std::string ProjectBackupFileName(const ProjectParams& p);

// Prefix of the project's subject files in a listing: Abbr & " Sub#" for a project whose
// VersionTag begins with "VB", else Abbr (older projects keep the older names).
std::string SubjectFilePrefix(const ProjectParams& p);

// Restore: makes or refreshes the backup of the subject files. BackupPath/Sdata is created
// with every missing folder above it when it does not exist (BackupMessage then says the
// backup was created, otherwise that it was updated); every "*.dat" file directly in
// PrimaryPath/Sdata is copied into it under its name, replacing older copies (the unfinished
// subjects in the subfolder are not copied). Each step that fails goes to trap: Retry repeats
// the step; otherwise Restore ends at once and returns false. A backup directory that is not
// a full path fails as a path not found (76).
bool Restore(AppState& s, const RetryTrap& trap);

// The project file ParamPath/PrmFile, when it exists, copied into BackupPath under its name.
bool CopyProjectFileToBackup(AppState& s, const RetryTrap& trap);

// Writes the project backup copy BackupPath/<title> Backup.prm (replacing any old one):
// the project file's layout with OrigBackupPath in field 8 and "VB Backup" in field 20.
// WorkPath is the copy's path afterwards.
bool WriteProjectBackupFile(AppState& s, const RetryTrap& trap);

// What the backup chooser's OK makes of the path box.
struct ChosenFolder {
    // A volume root always exists here, so a missing folder is never a bare root: the
    // user is always asked before one is created.
    enum class Kind {
        Exists,     // an existing folder: accepted as it is
        Invalid,    // not a full path: "Invalid format. Please redo."
        CreateAsk,  // missing: ask before creating it
        Primary,    // the primary directory itself, under any spelling or link (SameFolder)
    };
    Kind kind = Kind::Invalid;
    std::string path;  // the folder to use (trailing blanks and separators removed when missing)
};
ChosenFolder CheckChosenFolder(const std::string& boxText, const std::string& primaryPath = std::string());

// Restore From Backup, after the chosen file was read: PrimaryPath/Sdata is created when
// missing and every subject file of the project in BackupPath/Sdata (SubjectFilePrefix,
// ".dat") is copied into it, replacing the file there. A primary or backup directory that
// is not a full path fails as a path not found (76).
bool RestoreSubjectFiles(AppState& s, const RetryTrap& trap);

// Restore From Backup of a project file: BackupPath/PrmFile, when it exists, is copied into
// the Param folder under its name.
bool RestoreProjectFile(AppState& s, const RetryTrap& trap);

// Restore From Backup of a project backup copy: BackupPath takes back the backup directory
// the copy recorded (OrigBackupPath, which is emptied), SaveParam writes the project file to
// the Param folder and the primary directory (the caller has set Restoring, so the backup
// directory gets none), and WorkFile names the project file in the Param folder. False when
// SaveParam was given up.
bool RebuildProjectFile(AppState& s, const RetryTrap& trap);

}  // namespace velk
