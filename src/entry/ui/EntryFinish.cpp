// Saving a subject, autosave and recovery, unfinished subjects and Read Old Data: the
// handlers of the subject screens that finish or reopen a subject.
#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Grid.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "entry/Autosave.h"
#include "entry/ProtocolChecks.h"
#include "entry/StoredSubjects.h"
#include "entry/SubjectFile.h"
#include "entry/ui/EntryScreens.h"
#include "project/ProjectFile.h"

namespace velk {

namespace {

const QString kTitle = QStringLiteral("VELK");


void EnableItem(Shell& shell, const char* name, bool on) {
    if (QAction* a = shell.MenuItem(QString::fromLatin1(name))) a->setEnabled(on);
}

// Removes the file when it is there; a file that cannot be removed is left (nothing is lost).
// Removed through the Param folder's held way, as the user who arranged it (root in a user's
// Param folder removes the user's file as the user could).
void RemoveIfThere(const std::string& path) {
    if (!FileExists(path)) return;
    try {
        DeleteFile(path);
    } catch (const FileError&) {
        // Gone meanwhile, or not the program's to remove: the next start offers it again.
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The checks

void EntryScreens::FormatCheck() {
    AppState& s = S();
    EntryState& e = s.entry;
    e.StepRejected = 0;
    const CheckProblem problem = FormatPasses(s.params, s.subject, e);
    if (problem.column != 0) {
        Redraw();
        grdInput->SetRow(e.ProblemRow);
        grdInput->SetCol(e.ProblemColumn);
        grdInput->SetSelection(e.ProblemRow, e.ProblemColumn, e.ProblemRow, e.ProblemColumn);
        ShowTestCaptions(e.CurrentTest);
        Tell(Q(problem.message), Icon::Exclamation);
        return;
    }
    for (const WarningQuestion& w : WarningQuestions(s.params, e)) {
        if (shell_.Dlg().Say(Q(w.text), Buttons::YesNoCancel, Icon::Information, QStringLiteral("Warning"),
                             Answer::Yes) != Answer::Yes)
            continue;
        grdInput->SetRows(2);
        grdInput->SetCols(2);
        SetGrid();
        ShowTestCaptions(w.test);
        e.ProblemColumn = w.column;
        e.ProblemRow = 1;
        e.CurrentTest = w.test;
        Redraw();
        return;
    }
    DupItemCheck();
    if (e.ProblemColumn != 0) {
        Redraw();
        grdInput->SetRow(e.ProblemRow);
        grdInput->SetCol(1);
        grdInput->SetSelection(e.ProblemRow, 1, e.ProblemRow, 1);
    }
}

void EntryScreens::DupItemCheck() {
    AppState& s = S();
    const std::vector<std::string> messages = velk::DupItemCheck(s.params, s.subject, s.entry);
    if (s.entry.ProblemColumn != 0) ShowTestCaptions(s.entry.CurrentTest);
    for (const std::string& m : messages) Tell(Q(m), Icon::Exclamation);
}

// ---------------------------------------------------------------------------------------
// Saving

void EntryScreens::EndAutosave() {
    EntryState& e = E();
    tmrAutoSave->stop();
    e.AutosaveTicks = 0;
    DropAutosave();
}

void EntryScreens::SaveSubject() {
    AppState& s = S();
    ShellState& sh = s.shell;
    EntryState& e = s.entry;
    shell_.SetBusy(true);
    RetryTrap trap = [this, &sh](const FileError& err) {
        shell_.Trap(err);
        if (sh.Proceed != 1) return false;
        shell_.SetBusy(true);
        return true;
    };
    sh.WorkFile = SubjectFileName(s.params, s.subject.SubjectId);
    if (e.IncompleteNote.empty() && !ConfirmRestoredOverSaved()) {
        sh.Proceed = 0;
        shell_.SetBusy(false);
        return;
    }
    const SaveSubjectResult r = velk::SaveSubject(s.params, s.vars, s.subject, e.IncompleteNote, trap);
    if (r.disableUnfinishedMenu) EnableItem(shell_, "mnuUnfinished", false);
    if (r.cancelled) sh.Proceed = 0;
    shell_.SetBusy(false);
    if (!r.saved) return;

    e.DataChanged = 0;
    // This subject's autosave goes once it is saved, with the option on or off: one left
    // behind would be offered as interrupted and could be saved over this save.
    EndAutosave();
    if (e.IncompleteNote.empty()) {
        confirmOverSaved_ = false;
        shell_.Dlg().Say(QStringLiteral("Completed subject saved."), Buttons::Ok, Icon::None, kTitle);
        EraseSub();
    } else {
        shell_.Dlg().Say(QStringLiteral("Incomplete subject saved."), Buttons::Ok, Icon::None, kTitle);
        if (e.AutosaveOn == 1) tmrAutoSave->start();
    }
}

bool EntryScreens::ConfirmRestoredOverSaved() {
    AppState& s = S();
    ShellState& sh = s.shell;
    const ProjectParams& p = s.params;
    if (!confirmOverSaved_) return true;
    bool exists = false;
    for (;;) {
        try {
            const std::string name = SubjectFileName(p, s.subject.SubjectId);
            const bool backup = !p.BackupPath.empty() && p.BackupPath[0] != '(';  // "(none)": no backup
            exists = StoredFileExists(JoinPath(SubjectFolder(p.PrimaryPath, false), name)) ||
                     (backup && StoredFileExists(JoinPath(SubjectFolder(p.BackupPath, false), name)));
            break;
        } catch (const FileError& err) {
            shell_.Trap(err);
            if (sh.Proceed != 1) return false;
        }
    }
    if (!exists) return true;
    // The autosave may be older than the subject saved since: No keeps the saved file.
    if (shell_.Dlg().Say(QStringLiteral("Subject ID '") + Q(s.subject.SubjectId) +
                             QStringLiteral("' already exists!  The subject restored from the autosave will replace "
                                            "the saved data, which may be newer.  Are you sure you want to do this?"),
                         Buttons::YesNo, Icon::Exclamation, kTitle, Answer::No) != Answer::Yes)
        return false;
    confirmOverSaved_ = false;
    return true;
}

void EntryScreens::cmdFinished_Click() {
    AppState& s = S();
    ShellState& sh = s.shell;
    EntryState& e = s.entry;
    if (fraInput->isHidden()) return;

    if (!shell_.TryStep([&] { FormatCheck(); })) {
        // Nothing was written: the protocol stays for another try.
        sh.Proceed = 1;
        return;
    }

    if (e.ProblemColumn == 0) {
        e.IncompleteNote.clear();
        SaveSubject();
        if (sh.Proceed == 1) {
            fraInput->hide();
            EnableItem(shell_, "mnuSave", false);
            shell_.stdmnuON();
            bool unfinished = false;
            for (;;) {
                try {
                    unfinished = !UnfinishedFiles(s.params).empty();
                    break;
                } catch (const FileError& err) {
                    // Cancel: the subject is saved; go on as if nothing were unfinished.
                    shell_.Trap(err);
                    if (sh.Proceed != 1) {
                        sh.Proceed = 1;
                        break;
                    }
                }
            }
            if (unfinished &&
                shell_.Dlg().Say(QStringLiteral("There is still unfinished business for this experiment.  Do you wish "
                                                "to complete some now?"),
                                 Buttons::YesNo, Icon::Information, kTitle, Answer::Yes) == Answer::Yes) {
                mnuUnfinished_Click();
                return;
            }
            if (shell_.Dlg().Say(QStringLiteral("Do you wish to continue by entering another subject?"), Buttons::YesNo,
                                 Icon::Information, kTitle, Answer::Yes) == Answer::Yes)
                mnuEnter_Click();
            else
                shell_.TurnOnMnu();
        } else if (!fraInput->isHidden()) {
            // A cancel while removing the unfinished copies comes after the protocol was written
            // and cleared: the grid shows what is left.
            Redraw();
        }
    }
    sh.Proceed = 1;
}

void EntryScreens::cmdSubCancel_Click() {
    AppState& s = S();
    EntryState& e = s.entry;
    Answer a = Answer::Yes;
    if (e.DataChanged == 1)
        a = shell_.Dlg().Say(
            QStringLiteral("You will lose all unsaved changes.  Are you sure that you want to do this?"),
            Buttons::YesNoCancel, Icon::Exclamation, kTitle, Answer::No);
    else if (recovered_)
        // Unchanged since it was restored, but saved nowhere: Cancel would lose it.
        a = shell_.Dlg().Say(QStringLiteral("This subject was restored from the autosave and has not been saved.  "
                                            "If you cancel, it will be lost.  Are you sure that you want to do this?"),
                             Buttons::YesNoCancel, Icon::Exclamation, kTitle, Answer::No);
    if (a != Answer::Yes) {
        TryFocus(txtInput);
        return;
    }
    e.DataChanged = 0;
    if (!e.IncompleteNote.empty()) shell_.Dlg().Say(Q(e.IncompleteNote), Buttons::Ok, Icon::Information, kTitle);
    e.IncompleteNote.clear();
    EraseSub();
    s.subject.SubjectId.clear();
    for (int k = 1; k <= std::min<int>(s.params.NumVars, 10); ++k) s.subject.SubjectLevel(k) = 0;
    fraInput->hide();
    // The discarded subject's autosave goes too, whatever the option: it was not interrupted.
    EndAutosave();
    confirmOverSaved_ = false;
    EnableItem(shell_, "mnuSave", false);
    shell_.TurnOnMnu();
}

// ---------------------------------------------------------------------------------------
// Autosave and recovery

void EntryScreens::tmrAutoSave_Timer() {
    EntryState& e = E();
    if (e.AutosaveTicks != kAutosaveEvery) {
        ++e.AutosaveTicks;
        return;
    }
    e.AutosaveTicks = 0;
    autosave();
}

void EntryScreens::autosave() {
    AppState& s = S();
    ShellState& sh = s.shell;
    const std::string temp = AutosavePath(sh.ParamPath);
    sh.WorkFile = temp;
    if (!OwnAutosave()) return;
    if (!autosaveKnown_ && FileExists(temp)) {
        // An interrupted subject that was neither restored nor discarded (a recovery that
        // failed, or a copy that ended meanwhile): kept for the next offer, never replaced.
        autosaveLock_.Release();
        if (!toldKept_) {
            toldKept_ = true;
            shell_.Dlg().Say(QStringLiteral("The autosave file '") + Q(temp) +
                                 QStringLiteral("' holds an interrupted subject that has been neither restored nor "
                                                "discarded, so the subject you are entering is not autosaved.  After "
                                                "this subject is saved or cancelled, VELK offers the interrupted "
                                                "one again the next time its window is activated: restore it, or "
                                                "answer No to discard it."),
                             Buttons::Ok, Icon::Exclamation, kTitle);
        }
        return;
    }
    if (shell_.TryStep([&] { WriteAutosave(sh.ParamPath, s.params, s.vars, s.subject); }))
        autosaveKnown_ = true;
    else
        sh.Proceed = 1;  // the program goes on; the next autosave tries again
}

void EntryScreens::mnuautosave_Click() {
    EntryState& e = E();
    QAction* item = shell_.MenuItem(QStringLiteral("mnuautosave"));
    if (e.AutosaveOn != 1) {
        e.AutosaveOn = 1;
        if (item) item->setChecked(true);
        if (!fraInput->isHidden()) tmrAutoSave->start();
    } else {
        e.AutosaveOn = 0;
        if (item) item->setChecked(false);
        e.AutosaveTicks = 0;
        tmrAutoSave->stop();
    }
}

bool EntryScreens::OwnAutosave() {
    const std::string& paramPath = S().shell.ParamPath;
    if (paramPath.empty() || autosaveLock_.Take(paramPath) != AutosaveLock::Outcome::OtherCopy) {
        toldOtherCopy_ = false;
        return true;
    }
    if (!toldOtherCopy_) {
        toldOtherCopy_ = true;
        shell_.Dlg().Say(QStringLiteral("Another copy of VELK is running with this 'Param' folder and keeps its "
                                        "autosave file there.  This copy will neither restore nor autosave a subject "
                                        "while that copy runs."),
                         Buttons::Ok, Icon::Information, kTitle);
    }
    return false;
}

void EntryScreens::DropAutosave() {
    // Only this copy's own: one left by a copy that ended meanwhile waits for its offer.
    if (autosaveKnown_ && OwnAutosave()) RemoveIfThere(AutosavePath(S().shell.ParamPath));
    autosaveLock_.Release();
    autosaveKnown_ = false;
    recovered_ = false;
}

void EntryScreens::Recover() {
    AppState& s = S();
    ShellState& sh = s.shell;
    const std::string temp = AutosavePath(sh.ParamPath);
    sh.WorkFile = temp;
    // Another running copy's autosave is neither offered nor removed here.
    if (!OwnAutosave()) return;
    autosaveKnown_ = true;
    const Answer a = shell_.Dlg().Say(
        QStringLiteral("The program was interrupted while entering a subject.  Would you like to restore from the "
                       "autosave?"),
        Buttons::YesNoCancel, Icon::Information, QStringLiteral("Restore"), Answer::Yes);

    bool restored = false, failed = false;
    if (a == Answer::Yes) {
        for (;;) {
            try {
                const std::string prm = AutosaveProjectFile(temp);
                const std::string projectFile = JoinPath(sh.ParamPath, prm);
                // Everything is read and checked before the open project is given up, so a damaged
                // file or a missing project leaves the program as it was.
                ProjectParams trialParams;
                VariableTable trialVars;
                velk::ParamGuts(trialParams, trialVars, projectFile);
                SubjectData trial;
                trial.RecallItem.Resize(trialParams.NumTests, trialParams.NumItems + 1);
                trial.RecallMinute.Resize(trialParams.NumTests, trialParams.NumItems + 1);
                trial.RecallRating.Resize(trialParams.NumTests, trialParams.NumItems + 1);
                trial.RecallCount.Resize(trialParams.NumTests);
                ReadAutosave(trialParams, trialVars, trial, temp);

                s.params.PrmFile = prm;
                sh.WorkFile = projectFile;
                shell_.ParamGuts();
                ReadAutosave(s.params, s.vars, s.subject, temp);
                restored = true;
                break;
            } catch (const FileError& err) {
                shell_.Trap(err);
                if (sh.Proceed != 1 || IsRefusedFile(err.Number())) {
                    failed = true;
                    break;
                }
            }
        }
    }
    if (restored) {
        shell_.TurnOnMnu();
        shell_.TurnOffMnu();
        BringItUp();
    }
    sh.WorkFile = temp;
    sh.Proceed = 1;
    // A restored protocol keeps the file until it is saved or discarded, so a second
    // interruption can be recovered from too. After a failed recovery the file stays as
    // well, not this copy's to replace: the offer comes again, and No discards it.
    if (restored) {
        recovered_ = true;
        confirmOverSaved_ = true;
    } else if (failed) {
        autosaveKnown_ = false;
        autosaveLock_.Release();
    } else {
        DropAutosave();
    }
}

void EntryScreens::GridQueryUnload() {
    ShellState& sh = S().shell;
    Answer a;
    if (recovered_)
        a = shell_.Dlg().Say(QStringLiteral("This subject was restored from the autosave and has not been saved.  "
                                            "If you exit, it will be lost.  Are you sure that you would like to "
                                            "exit VELK?"),
                             Buttons::YesNoCancel, Icon::Exclamation, QStringLiteral("Exit"), Answer::No);
    else
        a = shell_.Dlg().Say(QStringLiteral("Are you sure that you would like to exit VELK?"), Buttons::YesNoCancel,
                             Icon::Information, QStringLiteral("Exit"), Answer::No);
    sh.Proceed = a == Answer::Yes ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Unfinished subjects and Read Old Data

void EntryScreens::mnuSave_Click() {
    AppState& s = S();
    EntryState& e = s.entry;
    if (fraInput->isHidden()) return;
    std::vector<std::string> files;
    if (!shell_.TryStep([&] { files = UnfinishedFiles(s.params); })) return;
    const int number = static_cast<int>(std::min<size_t>(files.size(), 32000)) + 1;
    if (number > kMaxUnfinished) {
        shell_.Dlg().Say(QStringLiteral("You cannot have more than 10 unfinished data files."), Buttons::Ok,
                         Icon::Exclamation, kTitle);
        return;
    }
    e.IncompleteNote = IncompleteNoteText(number, s.params);
    SaveSubject();
}

void EntryScreens::ShowReopenScreen(bool unfinished) {
    fraVariables->hide();
    fraSubInfo->show();
    fraSubInfo->raise();
    E().WizardStep = 1;
    cmdNext->hide();
    cmdBack->hide();
    cmdOK->show();
    cmdOK->raise();
    // OK commits the typed id in these modes, as Enter does.
    cmdOK->setEnabled(true);
    cmdBrowse->show();
    lblStep1->hide();
    lblInfCtr->hide();
    if (unfinished) {
        lblSubInfo->setText(QStringLiteral("Unfinished Business"));
        lblSnmbr2->setText(
            QStringLiteral("Please enter in the subject identifier to be completed.  If you are not sure of the "
                           "identifier, please select the 'Browse' button."));
    } else {
        lblSubInfo->setText(QStringLiteral("Read Old Data"));
        lblSnmbr2->setText(
            QStringLiteral("If you enter the subject identifier, VELK will search the primary path for the data.  If "
                           "you prefer to browse for the appropriate file on your own, please select the 'Browse' "
                           "button."));
    }
    lblSnmbr2->show();
    txtSub->clear();
    txtInfo->clear();
    TryFocus(txtSub);
    shell_.TurnOffMnu();
}

void EntryScreens::mnuOld_Click() {
    AppState& s = S();
    ShellState& sh = s.shell;
    sh.Proceed = 1;
    if (!s.params.IsOpen()) {
        shell_.CallCommand(QStringLiteral("mnuOpen_Click"));
        if (!s.params.IsOpen()) return;
    }
    if (sh.Proceed == 1) ShowReopenScreen(false);
    sh.Proceed = 1;
}

void EntryScreens::mnuUnfinished_Click() {
    AppState& s = S();
    ShellState& sh = s.shell;
    sh.Proceed = 1;
    if (!s.params.IsOpen()) shell_.GetParam();

    std::vector<std::string> files;
    if (s.params.IsOpen()) {
        sh.WorkPath = SubjectFolder(s.params.PrimaryPath, true) + "/";
        if (!shell_.TryStep([&] { files = UnfinishedFiles(s.params); })) return;
    }
    if (files.empty()) {
        EnableItem(shell_, "mnuUnfinished", false);
        shell_.Dlg().Say(QStringLiteral("You do not have unfinished data for this project."), Buttons::Ok,
                         Icon::Information, QStringLiteral("VELK"));
        return;
    }
    EnableItem(shell_, "mnuUnfinished", true);
    ShowReopenScreen(true);
}

void EntryScreens::cmdBrowse_Click() {
    AppState& s = S();
    ShellState& sh = s.shell;
    const ProjectParams& p = s.params;
    sh.ErrorNumber = 0;
    const bool unfinished = Mode() == 'U';
    const std::string initial =
        unfinished ? SubjectFolder(p.PrimaryPath, true) : SubjectFolder(p.PrimaryPath, false) + "/";
    const std::optional<QString> chosen =
        shell_.Dlg().OpenFile(QStringLiteral("Select Data File"), Q(initial),
                              QStringLiteral("DAT files (*.dat)|*.dat|") + QStringLiteral("All files (*.*)| *.*"));
    if (!chosen) {
        shell_.Trap(FileError::Cancelled());
        return;
    }
    const std::string path = chosen->toStdString();
    sh.WorkFile = QFileInfo(*chosen).fileName().toStdString();
    const std::optional<std::string> id = BrowsedSubjectId(p, path);
    if (!id) {
        shell_.Dlg().Say(
            QStringLiteral("This file is not a subject file for this experiment.  Please select another file."),
            Buttons::Ok, Icon::None, kTitle);
        sh.WorkFile.clear();
        return;
    }
    // A file named by an older copy may hold an id the rules refuse; it would be saved under it.
    if (const std::string fault = SubjectIdFault(*id); !fault.empty()) {
        shell_.Trap(FileError::BadFormat(path, fault));
        sh.WorkFile.clear();
        sh.Proceed = 1;
        return;
    }
    s.subject.SubjectId = *id;
    sh.WorkFile = SubjectFileName(p, *id);
    sh.WorkPath = path;
    OldProcedure();
}

void EntryScreens::OldProcedure() {
    AppState& s = S();
    ShellState& sh = s.shell;
    if (!FileExists(sh.WorkPath)) {
        shell_.Dlg().Say(
            QStringLiteral("The subject identified does not exist. You can edit the subject identifier, or you could "
                           "try browsing.  If you are trying to read data from a different project, you have to "
                           "cancel the 'Read Old Data' screen and go to the 'file', 'Open Existing Project' menu "
                           "first."),
            Buttons::Ok, Icon::Exclamation, kTitle);
        return;
    }
    if (!shell_.TryStep([&] { OldData(s.params, s.vars, s.subject, sh.WorkPath); })) {
        // The screen stays for another id or Browse.
        sh.Proceed = 1;
        return;
    }
    BringItUp();
}

}  // namespace velk
