/*
 * Handles the Backup and Restore From Backup commands and the backup-destination chooser frame.
 * mnubackup_Click either refreshes the current backup in place or shows the frame, where a drive
 * list, a folder list and a path box pick a new folder. cmdSetPath_Click checks that folder,
 * offers to create it, and then switches the project's backup path and writes the backup; if that
 * fails, it puts the former paths back. File errors reach the shell's error dialog through trap_,
 * whose answer tells the copy helpers whether to try again. After a failed step, shell.Proceed is
 * set back to 1.
 */
#include "project/ui/BackupScreen.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>

#include "app/Platform.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "masters/ui/FolderChooser.h"
#include "project/WizardChecks.h"
#include "project/Backup.h"

namespace velk {

namespace {

// Title of this screen's message boxes.
const QString kTitle = QStringLiteral("VELK");


// The path box starts out as "(none)", so a backup path that is empty or holds that text counts as
// having no backup location.
bool HasBackupDirectory(const std::string& path) { return !path.empty() && path != "(none)"; }

// Restoring is true from the user's Yes until Restore From Backup ends, whichever way it ends.
class RestoringFlag {
public:
    // Sets the flag on construction and clears it in the destructor, so Restoring is cleared on
    // every exit: a break, a return or an exception.
    explicit RestoringFlag(ShellState& sh) : sh_(sh) { sh_.Restoring = true; }
    ~RestoringFlag() { sh_.Restoring = false; }

private:
    ShellState& sh_;
};

}  // namespace

BackupScreen::BackupScreen(Shell& shell) : QFrame(shell.WorkArea()), shell_(shell) {
    setObjectName(QStringLiteral("fraParamPath"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    PlaceTwips(this, -100, -120, 7215, 6270);
    Build();
    // Stays hidden until mnubackup_Click shows it.
    hide();

    // trap_ is the RetryTrap handed to the backup helpers: returning true asks them to repeat the
    // failed step.
    trap_ = [this](const FileError& e) { return RetryStep(e); };

    // The commands are registered by name for the shell's command calls, and are also connected to
    // the menu actions when the shell has them.
    shell_.RegisterCommand(QStringLiteral("mnubackup_Click"), [this] { mnubackup_Click(); });
    shell_.RegisterCommand(QStringLiteral("mnuRestore_Click"), [this] { mnuRestore_Click(); });
    if (QAction* a = shell_.MenuItem(QStringLiteral("mnubackup")))
        connect(a, &QAction::triggered, this, [this] { mnubackup_Click(); });
    if (QAction* a = shell_.MenuItem(QStringLiteral("mnuRestore")))
        connect(a, &QAction::triggered, this, [this] { mnuRestore_Click(); });
}

void BackupScreen::Build() {
    QFont big = font();
    big.setPointSizeF(13.5);
    auto label = [this](const char* name, const QString& text, int l, int t, int w, int h) {
        return MakeLabel(this, name, text, l, t, w, h);
    };
    QLabel* heading = label("lblParamPath", QStringLiteral("New Backup Destination"), 1080, 480, 4455, 375);
    heading->setFont(big);
    heading->setWordWrap(false);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label("lblParamPath1",
          QStringLiteral("Please choose the location for the backup information by selecting the appropriate "
                         "drive and double-clicking on the appropriate directory or typing it in directly."),
          720, 1440, 2295, 1215);
    // Down to the path box's label: the note needs that many lines at the interface font.
    label("lblParamPath3",
          QStringLiteral("NOTE: This will not change your parameter settings.  If you restore this data using "
                         "the 'Restore From Backup' feature, your original destination directories will "
                         "remain unchanged."),
          720, 2760, 2415, 1455);
    QLabel* path = label("lblParamPath2", QStringLiteral("Path"), 720, 4320, 615, 375);
    path->setFont(big);
    path->setWordWrap(false);

    drvParamPath_ = new DriveList(this);
    drvParamPath_->setObjectName(QStringLiteral("drvParamPath"));
    PlaceTwips(drvParamPath_, 3360, 1440, 2895, 315);
    // A drive change lists that drive in the folder list, and a failure sends both lists back to
    // the root.
    connect(drvParamPath_, &DriveList::Changed, this, [this] { drvParamPath_Change(); });

    dirParamPath_ = new FolderList(this);
    dirParamPath_->setObjectName(QStringLiteral("dirParamPath"));
    PlaceTwips(dirParamPath_, 3360, 1800, 2895, 2115);
    connect(dirParamPath_, &FolderList::Changed, this, [this] { dirParamPath_Change(); });
    connect(dirParamPath_, &FolderList::OpenRequested, this, [this](const QString& p) { OpenFolder(p); });

    txtParamPath_ = MakeBox(this, "txtParamPath", 1440, 4320, 4815, 285);
    txtParamPath_->setText(QStringLiteral("(none)"));

    auto button = [this](const char* name, const QString& text, int l) {
        return MakeButton(this, name, text, l, 4920, 1095, 495);
    };
    connect(button("cmdSetPath", QStringLiteral("OK"), 3840), &QPushButton::clicked, this,
            [this] { cmdSetPath_Click(); });
    connect(button("cmdCancel3", QStringLiteral("Cancel"), 5160), &QPushButton::clicked, this,
            [this] { cmdCancel3_Click(); });
}

// Shows the error through the shell's Trap. It asks for a retry only when the error is not a
// refused file and the user's answer left Proceed at 1. In that case the busy state is turned back
// on for the repeated attempt.
bool BackupScreen::RetryStep(const FileError& e) {
    shell_.Trap(e);
    // After the format message there is nothing to repeat.
    if (IsRefusedFile(e.Number()) || shell_.State().shell.Proceed != 1) return false;
    shell_.SetBusy(true);
    return true;
}

// Runs velk::Restore with the busy state on, returning its result. The result is false when the
// copy failed and the user did not retry it to success.
bool BackupScreen::Restore() {
    shell_.SetBusy(true);
    const bool done = velk::Restore(shell_.State(), trap_);
    shell_.SetBusy(false);
    return done;
}

void BackupScreen::mnubackup_Click() {
    AppState& s = shell_.State();
    // When a backup location already exists, the user chooses: Cancel stops, No refreshes that
    // location, and Yes falls through to the chooser.
    if (HasBackupDirectory(s.params.BackupPath)) {
        Answer a = shell_.Dlg().Say(
            QStringLiteral("This feature will create a new backup of all the entered data for the current project.  "
                           "This project's data already has a backup location at: '") +
                Q(s.params.BackupPath) +
                QStringLiteral("'.  To recreate or refresh the data at this location, select 'No'.  Do you want to "
                               "specify a new backup location?"),
            Buttons::YesNoCancel, Icon::Information, kTitle, Answer::No);
        if (a == Answer::Cancel) return;
        if (a == Answer::No) {
            // The project file is copied only after Restore succeeds. A failure at either step
            // turns the menus back on and resets Proceed without showing the backup message.
            bool done = Restore();
            if (done) {
                shell_.SetBusy(true);
                done = CopyProjectFileToBackup(s, trap_);
                shell_.SetBusy(false);
            }
            if (!done) {
                shell_.TurnOnMnu();
                s.shell.Proceed = 1;
                return;
            }
            shell_.Dlg().Say(Q(s.shell.BackupMessage), Buttons::Ok, Icon::Information, kTitle);
            return;
        }
    }
    // The chooser always opens at the root folder.
    ListsToRoot();
    show();
    raise();
}

void BackupScreen::ListsToRoot() {
    drvParamPath_->SetDrive(QStringLiteral("/"));
    try {
        dirParamPath_->SetPath(QStringLiteral("/"));
    } catch (const FileError&) {
        // The root can always be listed; the path box names it either way.
    }
    // If the folder list has no path, the box still shows "/".
    txtParamPath_->setText(dirParamPath_->Path().isEmpty() ? QStringLiteral("/") : dirParamPath_->Path());
}

void BackupScreen::dirParamPath_Change() { txtParamPath_->setText(dirParamPath_->Path()); }

void BackupScreen::drvParamPath_Change() {
    // TryStep is true when the drive's folders could be listed. Otherwise Proceed is reset and
    // both lists go back to the root.
    if (shell_.TryStep([&] { dirParamPath_->SetPath(drvParamPath_->Drive()); })) return;
    shell_.State().shell.Proceed = 1;
    ListsToRoot();
}

void BackupScreen::OpenFolder(const QString& path) {
    // A folder that cannot be opened leaves the list where it was, and resets Proceed.
    if (!shell_.TryStep([&] { dirParamPath_->SetPath(path); })) shell_.State().shell.Proceed = 1;
}

void BackupScreen::cmdSetPath_Click() {
    AppState& s = shell_.State();
    ProjectParams& p = s.params;
    // The project may have been closed while the chooser was up: there is nothing to back up.
    if (!p.IsOpen()) {
        hide();
        return;
    }
    Dialogs& dlg = shell_.Dlg();
    // The typed path is judged against the primary folder. It may be the same folder, badly
    // formed, missing (so creation is offered) or usable as it stands.
    const ChosenFolder chosen = CheckChosenFolder(S8(txtParamPath_->text()), p.PrimaryPath);
    if (chosen.kind == ChosenFolder::Kind::Primary) {
        dlg.Say(Q(wizmsg::kSameDirs), Buttons::Ok, Icon::Exclamation, kTitle);
        txtParamPath_->setFocus();
        return;
    }
    if (chosen.kind == ChosenFolder::Kind::Invalid) {
        dlg.Say(QStringLiteral("Invalid format. Please redo."), Buttons::Ok, Icon::Exclamation, kTitle);
        txtParamPath_->setFocus();
        return;
    }
    if (chosen.kind == ChosenFolder::Kind::CreateAsk) {
        Answer a = dlg.Say(QStringLiteral("'") + Q(chosen.path) + QStringLiteral("'") +
                               QStringLiteral(" Directory does not exist.  Do you wish to create it?"),
                           Buttons::YesNoCancel, Icon::None, kTitle, Answer::Yes);
        // Only Yes creates the folder; No or Cancel return the focus to the path box so the user
        // can choose again.
        if (a != Answer::Yes) {
            txtParamPath_->setFocus();
            return;
        }
        s.shell.WorkPath = chosen.path;
        // WithRetry repeats the creation while trap_ asks for it. The busy state is turned off on
        // both outcomes because RetryStep may have turned it on.
        if (!WithRetry(trap_, [&] { MakeDirectories(s.shell.WorkPath); })) {
            shell_.SetBusy(false);
            s.shell.Proceed = 1;
            return;
        }
        shell_.SetBusy(false);
    }

    // Both former paths are saved so that a failed backup can restore them. OrigBackupPath takes
    // the former backup path, and BackupPath takes the new one before Restore and
    // WriteProjectBackupFile run.
    const std::string formerOrig = p.OrigBackupPath;
    const std::string formerBackup = p.BackupPath;
    p.OrigBackupPath = p.BackupPath;
    p.BackupPath = chosen.path;
    bool done = Restore();
    if (done) {
        shell_.SetBusy(true);
        done = WriteProjectBackupFile(s, trap_);
        shell_.SetBusy(false);
    }
    if (!done) {
        // The new backup was not made: the project keeps its backup directory and the
        // chooser stays up for another choice.
        p.OrigBackupPath = formerOrig;
        p.BackupPath = formerBackup;
        s.shell.Proceed = 1;
        return;
    }
    // The chooser is hidden before the backup message is shown.
    hide();
    dlg.Say(Q(s.shell.BackupMessage), Buttons::Ok, Icon::Information, kTitle);
}

void BackupScreen::cmdCancel3_Click() { hide(); }

void BackupScreen::mnuRestore_Click() {
    Dialogs& dlg = shell_.Dlg();
    Answer a = dlg.Say(
        QStringLiteral("This procedure will allow you to select a parameter (.prm) file for a project.  The file can "
                       "be found in the 'Param' directory.  Backups can also be found in the primary or backup "
                       "directories of a project.  Once the file is selected, VELK will copy all appropriate files "
                       "and directories from the backup location to the primary location.  VELK will overwrite all "
                       "existing data (.dat) files in primary directory that are related to the project.  Do you "
                       "wish to continue?"),
        Buttons::YesNoCancel, Icon::Exclamation, QStringLiteral("Restore from Backup"), Answer::No);
    // Only Yes continues; the question's default answer is No.
    if (a != Answer::Yes) return;

    AppState& s = shell_.State();
    ShellState& sh = s.shell;
    RestoringFlag restoring(sh);
    // A failed copy goes to the error dialog of the whole command, which starts it again at
    // its file dialog on Retry.
    std::optional<FileError> failure;
    // handOver records the error and declines the retry, so the helper returns false. step then
    // throws that error into the catch below, where the shell's dialog decides whether to start
    // again at the file dialog.
    const RetryTrap handOver = [&](const FileError& e) {
        failure = e;
        return false;
    };
    auto step = [&](bool done) {
        // A false result with no recorded error is passed on unchanged.
        if (!done && failure) throw *failure;
        return done;
    };

    for (;;) {
        // Cleared on each pass, so that an error from an earlier pass is not thrown again.
        failure.reset();
        try {
            std::optional<QString> chosen =
                dlg.OpenFile(QStringLiteral("Please select a (.prm) file."), Q(sh.ParamPath),
                             QStringLiteral("PRM files (*.prm)|*.prm|") + QStringLiteral("All files (*.*)| *.*"));
            // A cancelled file dialog becomes a FileError, so it goes through the same Trap and
            // Proceed handling as a failed copy.
            if (!chosen) throw FileError::Cancelled();
            shell_.SetBusy(true);
            // The records are reset before WorkFile names the chosen file, and ParamGuts then runs
            // with that name in place.
            shell_.CallCommand(QStringLiteral("ParamReset"));
            sh.WorkFile = S8(*chosen);
            shell_.ParamGuts();

            if (HasBackupDirectory(s.params.BackupPath)) {
                step(RestoreSubjectFiles(s, handOver));
                // A project file whose VersionTag is not kVersionBackup is copied back. Otherwise
                // it is rebuilt, retrying in place through trap_, and then read again with
                // ParamReset and ParamGuts.
                if (s.params.VersionTag != kVersionBackup) {
                    step(RestoreProjectFile(s, handOver));
                } else if (!RebuildProjectFile(s, trap_)) {
                    // The project file was not written: the restore is not done.
                    break;
                } else {
                    shell_.CallCommand(QStringLiteral("ParamReset"));
                    shell_.ParamGuts();
                }
                shell_.SetBusy(false);
                dlg.Say(QStringLiteral("The data was successfully restored."), Buttons::Ok, Icon::Information,
                        QStringLiteral("Restore"));
            } else {
                shell_.SetBusy(false);
                dlg.Say(QStringLiteral("There was not a backup location for this project.  If you saved one manually "
                                       "you can create an 'Sdata' folder in your primary directory and copy all data "
                                       "(.dat) files to it.  You can determine your primary directory by selecting "
                                       "'Options', 'View Parameters', then 'Next'."),
                        Buttons::Ok, Icon::Exclamation, kTitle);
            }
            break;
        } catch (const FileError& e) {
            shell_.SetBusy(false);
            shell_.Trap(e);
            // The loop runs again only when the error dialog left Proceed at 1.
            if (sh.Proceed != 1) break;
        }
    }
    // On every way out of the loop, the busy state is turned off, the menus are turned back on and
    // Proceed is reset. After that, the destructor of restoring clears Restoring.
    shell_.SetBusy(false);
    shell_.TurnOnMnu();
    sh.Proceed = 1;
}

}  // namespace velk
