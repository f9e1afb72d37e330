#pragma once
#include <QFrame>

#include "app/Shell.h"
#include "project/ProjectFile.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velk {

class DriveList;
class FolderList;

// fraParamPath: the backup-location chooser of the main window, with the two Tools
// commands Create New Backup and Restore From Backup.
class BackupScreen : public QFrame {
    Q_OBJECT
public:
    explicit BackupScreen(Shell& shell);

    // Tools > Create New Backup.
    void mnubackup_Click();
    // Tools > Restore From Backup.
    void mnuRestore_Click();
    // The backup of the subject files with the shell's error dialog; sets BackupMessage.
    // False when a failure was cancelled.
    bool Restore();

    // The chooser.
    void cmdSetPath_Click();
    void cmdCancel3_Click();
    void dirParamPath_Change();
    void drvParamPath_Change();
    // A double click on a folder of the folder list.
    void OpenFolder(const QString& path);

private:
    void Build();
    // The error dialog for a failed step of the backup: true to repeat it (Retry), with the
    // hourglass shown again.
    bool RetryStep(const FileError& e);
    // Both lists and the path box on the file-system root.
    void ListsToRoot();

    Shell& shell_;
    RetryTrap trap_;
    DriveList* drvParamPath_ = nullptr;
    FolderList* dirParamPath_ = nullptr;
    QLineEdit* txtParamPath_ = nullptr;
};

}  // namespace velk
