/*
 * Copies a project's subject data files and project file between its primary, Param and backup
 * folders, and classifies a folder typed in as the backup folder. Each public step runs its file
 * work inside WithRetry with the caller's trap and returns false when the trap gives the step up.
 * Steps record the path they are working on in shell.WorkPath or WorkFile before touching it, so a
 * reported failure can name it. Subject files go one at a time through CopyListed, which stops at
 * the first file given up. A copy is skipped whenever SameFolder finds source and target to be one
 * folder.
 */
#include <vector>

#include "project/Backup.h"

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/ReplacementFile.h"
#include "project/WizardChecks.h"

namespace velk {

namespace {

void RequireFullPath(const std::string& path) {
    // A path that IsFullPath rejects is reported with the same not-found error as a missing
    // folder.
    if (!IsFullPath(path)) throw FileError::PathNotFound(path);
}

void RequireSafeName(const std::string& name) {
    if (!IsSafeFileNamePart(name)) throw FileError(0, "The project name cannot be used as a file name: " + QuoteField(name));
}

// The target is replaced only once the whole copy is there, so a failed copy never leaves
// half a subject file in place of a whole one. A file far larger than any subject file (a
// stray one) is refused, naming it, before a byte of it is copied.
bool CopyListed(const std::string& from, const std::string& to, const std::vector<std::string>& names,
                const RetryTrap& trap) {
    // Each file gets its own WithRetry, so a retry repeats only that file; files copied before a
    // give-up stay copied.
    for (const std::string& name : names)
        if (!WithRetry(trap, [&] {
                CopyFileInBlocks(JoinPath(from, name), JoinPath(to, name), kMaxSubjectFileBytes, "a subject file");
            }))
            return false;
    return true;
}

void CopyProjectFile(const std::string& from, const std::string& to) {
    CopyFileInBlocks(from, to, kMaxProjectFileBytes, "a project file");
}

}  // namespace

std::string ProjectBackupFileName(const ProjectParams& p) {
    // Refuses when PrmFile is not a safe file-name part; otherwise a title "Ward" gives "Ward
    // Backup.prm".
    RequireSafeName(p.PrmFile);
    return p.Title() + " Backup.prm";
}

std::string SubjectFilePrefix(const ProjectParams& p) {
    // True only when VersionTag starts with "VB"; with Abbr "AB", tag "VB2" gives "AB Sub#" and an
    // empty tag gives "AB".
    return p.VersionTag.compare(0, 2, "VB") == 0 ? p.Abbr + " Sub#" : p.Abbr;
}

bool Restore(AppState& s, const RetryTrap& trap) {
    ProjectParams& p = s.params;
    ShellState& sh = s.shell;
    std::string target;
    // The backup Sdata folder is made, and the message chosen, inside one retried step, so a retry
    // re-checks whether it exists.
    if (!WithRetry(trap, [&] {
            RequireFullPath(p.BackupPath);
            target = JoinPath(p.BackupPath, "Sdata");
            sh.WorkPath = target;
            if (!FolderExists(target)) {
                MakeDirectories(target);
                sh.BackupMessage = kBackupCreated;
            } else {
                sh.BackupMessage = kBackupUpdated;
            }
        }))
        return false;

    // Once the backup folder is in place, a missing or relative primary folder or a primary Sdata
    // that is the backup itself leaves nothing to copy, and that counts as success.
    if (!IsFullPath(p.PrimaryPath)) return true;
    const std::string source = JoinPath(p.PrimaryPath, "Sdata");
    if (!FolderExists(source) || SameFolder(source, target)) return true;
    // The empty prefix lists every ".dat" file, not only this project's.
    return CopyListed(source, target, ListByPrefix(source, "", ".dat"), trap);
}

bool CopyProjectFileToBackup(AppState& s, const RetryTrap& trap) {
    const ProjectParams& p = s.params;
    return WithRetry(trap, [&] {
        RequireSafeName(p.PrmFile);
        RequireFullPath(p.BackupPath);
        // A relative ParamPath, a missing project file or a Param folder that is the backup folder
        // ends the step successfully without copying.
        if (!IsFullPath(s.shell.ParamPath)) return;
        const std::string from = JoinPath(s.shell.ParamPath, p.PrmFile);
        if (!FileExists(from) || SameFolder(s.shell.ParamPath, p.BackupPath)) return;
        CopyProjectFile(from, JoinPath(p.BackupPath, p.PrmFile));
    });
}

bool WriteProjectBackupFile(AppState& s, const RetryTrap& trap) {
    return WithRetry(trap, [&] {
        RequireFullPath(s.params.BackupPath);
        // WorkPath is set before the write so a failure reported through the trap names this file.
        s.shell.WorkPath = JoinPath(s.params.BackupPath, ProjectBackupFileName(s.params));
        WriteWholeFile(s.shell.WorkPath, ProjectBackupFileText(s.params, s.vars));
    });
}

ChosenFolder CheckChosenFolder(const std::string& boxText, const std::string& primaryPath) {
    ChosenFolder c;
    // Stored without its trailing separators, so the backup copy names it as the wizard would.
    c.path = StripTrailing(boxText, false);
    // An existing folder is accepted first; otherwise a full path asks to create it and anything
    // else is Invalid, and any kind but Invalid then becomes Primary when it is the primary
    // folder.
    if (FolderExists(c.path)) {
        c.kind = ChosenFolder::Kind::Exists;
    } else {
        c.path = StripTrailing(c.path, true);
        // Never the question "does not exist" for a folder that does ("/ " is the root).
        if (FolderExists(c.path)) c.kind = ChosenFolder::Kind::Exists;
        else c.kind = IsFullPath(c.path) ? ChosenFolder::Kind::CreateAsk : ChosenFolder::Kind::Invalid;
    }
    // Every save would write the subject twice into one file, and the backup would be no backup.
    if (c.kind != ChosenFolder::Kind::Invalid && !primaryPath.empty() && SameFolder(c.path, primaryPath))
        c.kind = ChosenFolder::Kind::Primary;
    return c;
}

bool RestoreSubjectFiles(AppState& s, const RetryTrap& trap) {
    const ProjectParams& p = s.params;
    std::string target;
    if (!WithRetry(trap, [&] {
            RequireFullPath(p.PrimaryPath);
            target = JoinPath(p.PrimaryPath, "Sdata");
            s.shell.WorkPath = target;
            MakeDirectories(target);
            if (!FolderExists(target)) MakeDirectories(target);
        }))
        return false;

    std::string source;
    std::vector<std::string> names;
    // Listing the backup is a second retried step, so retrying it does not redo the folder
    // creation above.
    if (!WithRetry(trap, [&] {
            RequireFullPath(p.BackupPath);
            source = JoinPath(p.BackupPath, "Sdata");
            names = ListByPrefix(source, SubjectFilePrefix(p), ".dat");
        }))
        return false;
    if (SameFolder(source, target)) return true;
    return CopyListed(source, target, names, trap);
}

bool RestoreProjectFile(AppState& s, const RetryTrap& trap) {
    const ProjectParams& p = s.params;
    return WithRetry(trap, [&] {
        RequireSafeName(p.PrmFile);
        RequireFullPath(p.BackupPath);
        // Unlike CopyProjectFileToBackup, a ParamPath that is not a full path fails here instead
        // of skipping the copy.
        RequireFullPath(s.shell.ParamPath);
        const std::string from = JoinPath(p.BackupPath, p.PrmFile);
        if (!FileExists(from) || SameFolder(p.BackupPath, s.shell.ParamPath)) return;
        CopyProjectFile(from, JoinPath(s.shell.ParamPath, p.PrmFile));
    });
}

bool RebuildProjectFile(AppState& s, const RetryTrap& trap) {
    ProjectParams& p = s.params;
    // BackupPath is restored before SaveParam so the saved project file records the original
    // backup folder; WorkFile is set only after a successful save.
    p.BackupPath = p.OrigBackupPath;
    p.OrigBackupPath.clear();
    if (!SaveParam(s, trap)) return false;
    s.shell.WorkFile = JoinPath(s.shell.ParamPath, p.PrmFile);
    return true;
}

}  // namespace velk
