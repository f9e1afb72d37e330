// Opening a project: the "Load Project" dialog, the reader's screen side and the open commands.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <optional>

#include "app/MainWindow.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "entry/ProjectTables.h"
#include "project/ProjectFile.h"

namespace velk {

namespace {
const QString kTitle = QStringLiteral("VELK");
}  // namespace

// On a FileError the project's file name and labels are cleared before the error is passed on to
// the caller, so ParamGuts and the wizard's Done see the failure.
void MainWindow::SizeProjectTables() {
    try {
        ReDimArrays(state_);
    } catch (const FileError&) {
        // Tables of the old size must not pass for the new project's.
        state_.params.PrmFile.clear();
        SetProjectLabels(QString());
        throw;
    }
    QAction* skip = items_.value("mnuSkip");
    // The Skip menu item is checked from SkipMinutes and enabled only when MinYes is 1.
    skip->setChecked(state_.entry.SkipMinutes == 1);
    skip->setEnabled(state_.params.MinYes == 1);
    // The subject-information steps start again.
    if (auto* counter = workArea_->findChild<QLabel*>(QStringLiteral("lblInfCtr")))
        counter->setText(QStringLiteral("1 of %1").arg(state_.entry.InfoSteps));
    for (const char* name : {"cmdBack", "cmdEntered"})
        if (auto* b = workArea_->findChild<QPushButton*>(QString::fromLatin1(name))) b->setEnabled(false);
}

// Reads the project file named by WorkFile into params and vars; a failure clears the labels and
// is passed on, so labels and tables are touched only after a good read.
void MainWindow::ParamGuts() {
    try {
        velk::ParamGuts(state_.params, state_.vars, state_.shell.WorkFile);
    } catch (const FileError&) {
        SetProjectLabels(QString());
        throw;
    }
    SetProjectLabels(QStringLiteral("Project: ") + Q(state_.params.Title()));
    SizeProjectTables();
    if (state_.params.MinYes == 1) items_.value("mnuSkip")->setEnabled(true);
}

void MainWindow::ResetProject() {
    // When the ParamReset command runs, it does all of the reset and nothing below runs.
    if (CallCommand(QStringLiteral("ParamReset"))) return;
    // The wizard's reset is not there: empty the project here, so nothing stays half-open.
    ProjectParams& p = state_.params;
    // Rated tests are numbered 1 to 15.
    for (int t = 1; t <= 15; ++t) p.TestRated(t).clear();
    state_.vars.Clear();
    p.PrmFile.clear();
    p.Abbr.clear();
    SetProjectLabels(QString());
    p.MinYes = p.NumMinutes = p.RateYes = p.RateMax = p.NumCat = 0;
    p.NumTests = p.NumVars = p.NumItems = p.ItemsPerCat = p.CatYes = p.FalseMem = 0;
    p.VersionTag.clear();
    items_.value("mnuView")->setEnabled(false);
    cmdOpen_->setText(QStringLiteral("Open Existing Project"));
    lblProject_->setText(QStringLiteral("(none)"));
    TurnOffMnu();
}

void MainWindow::GetParam() {
    ShellState& sh = state_.shell;
    // The loop shows the open dialog again after an error unless Trap leaves Proceed at 0.
    for (;;) {
        try {
            std::optional<QString> chosen =
                Dlg().OpenFile(QStringLiteral("Load Project"), Q(sh.ParamPath),
                               QStringLiteral("PRM files (*.prm)|*.prm|") + QStringLiteral("All files (*.*)| *.*"));
            // Cancelling the dialog goes through the same Trap path as a read failure, as a
            // Cancelled FileError.
            if (!chosen) throw FileError::Cancelled();
            SetBusy(true);

            // The wizard and the previous project go first, so nothing of it mixes with the new one.
            if (!CallCommand(QStringLiteral("cmdCancel1_Click")) && state_.params.IsOpen()) ResetProject();
            CallCommand(QStringLiteral("Initialize"));

            sh.WorkFile = chosen->toStdString();
            ParamGuts();

            // A parameter file tagged "VB Backup" is refused: the project is reset, the standard
            // menus come back and Proceed is set to 0.
            if (state_.params.VersionTag == "VB Backup") {
                Dlg().Say(QStringLiteral("You cannot use the backup parameters to open this project.  If the proper "
                                         "project file does not exist in the 'Param' folder then you must first use "
                                         "the 'Restore From Backup' feature on the 'Tools' menu."),
                          Buttons::Ok, Icon::Exclamation, kTitle);
                SetBusy(false);
                ResetProject();
                stdmnuON();
                sh.Proceed = 0;
                return;
            }

            TurnOnMnu();
            // The unfinished-data check runs only when Proceed is 1 and the imgButton_5 frame is
            // not showing.
            if (sh.Proceed == 1 && !FrameShown(QStringLiteral("imgButton_5"))) {
                const ProjectParams& p = state_.params;
                sh.WorkPath = JoinPath(p.PrimaryPath, "Sdata/Unfinished/");
                if (UnfinishedFilesExist(p)) {
                    items_.value("mnuUnfinished")->setEnabled(true);
                    Answer a = Dlg().Say(QStringLiteral("You have unfinished business for this experiment.  Do you "
                                                        "want to complete some data now?"),
                                         Buttons::YesNoCancel, Icon::Information, kTitle, Answer::Yes);
                    if (a == Answer::Yes) {
                        SetBusy(false);
                        CallCommand(QStringLiteral("mnuUnfinished_Click"));
                        // After Yes, Proceed 0 makes mnuOpen_Click report the command as stopped;
                        // No and Cancel leave Proceed as it is.
                        sh.Proceed = 0;
                    }
                } else {
                    items_.value("mnuUnfinished")->setEnabled(false);
                }
            }
            SetBusy(false);
            return;
        } catch (const FileError& e) {
            SetBusy(false);
            Trap(e);
            if (sh.Proceed == 0) return;
        }
    }
}

void MainWindow::mnuOpen_Click() {
    GetParam();
    // Proceed 0 after GetParam means the open was given up, by the user or after an error.
    if (state_.shell.Proceed == 0) CommandStopped();
}

void MainWindow::cmdOpen_Click() { mnuOpen_Click(); }

}  // namespace velk
