// The subject-information steps: the id step, one level step per variable, the duplicate
// question and the hand-over to the entry grid.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "app/Grid.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "entry/SubjectFile.h"
#include "entry/ui/EntryScreens.h"

namespace velk {

namespace {


// Only ASCII a to z are raised. All other bytes, including multibyte UTF-8, pass unchanged.
// VarScreen uses this for the variable name in its heading.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

// Step 1 is the id and step k+1 is variable k, so step 3 shows variable 2.
int EntryScreens::CurrentVariable() const { return shell_.State().entry.WizardStep - 1; }

void EntryScreens::SetCounter() {
    // The counter reads as "step of total", for example "2 of 4".
    lblInfCtr->setText(QStringLiteral("%1 of %2").arg(E().WizardStep).arg(E().InfoSteps));
}

// ---- opening the screen ----

void EntryScreens::mnuEnter_Click() {
    AppState& s = S();
    // Nothing happens until project parameters are open.
    if (!s.params.IsOpen()) return;
    // The menus stay off while this screen is up; cmdCancel_Click turns them back on.
    shell_.TurnOffMnu();
    if (QAction* backup = shell_.MenuItem(QStringLiteral("mnubackup"))) backup->setEnabled(true);
    fraVariables->hide();
    Initialize();
    grdInput->SetRows(2);
    grdInput->SetCols(2);
    SetGrid();

    fraSubInfo->show();
    fraSubInfo->raise();
    // Each subject starts clean: step 1, no rejected step, an empty id, and levels of the first
    // min(NumVars, 10) variables set to 0. VarScreen shows level 0 as an empty box.
    E().WizardStep = 1;
    E().StepRejected = 0;
    s.subject.SubjectId.clear();
    txtInfo->clear();
    txtSub->clear();
    // txtVariable is looked up by name anywhere under the work area and cleared only if it exists.
    if (auto* name = shell_.WorkArea()->findChild<QLineEdit*>(QStringLiteral("txtVariable"))) name->clear();
    for (int k = 1; k <= std::min<int>(s.params.NumVars, 10); ++k) s.subject.SubjectLevel(k) = 0;
    // A cancelled dialog before the screen opened must not swallow the first Done!.
    s.shell.Proceed = 1;
    SetCounter();
    TryFocus(txtSub);
}

void EntryScreens::Initialize() {
    cmdNext->show();
    cmdBack->show();
    cmdOK->show();
    cmdOK->raise();
    cmdBack->setEnabled(false);
    cmdBrowse->hide();
    lblStep1->show();
    lblInfCtr->show();
    lblSnmbr2->hide();
    lblSubInfo->setText(QStringLiteral("Subject Information"));
    // With no variables the id is the only step, so Next is disabled and Done! and OK are enabled
    // at once; otherwise it is the reverse.
    const bool noVars = S().params.NumVars < 1;
    cmdNext->setEnabled(!noVars);
    cmdEntered->setEnabled(noVars);
    cmdOK->setEnabled(noVars);
}

// ---- the steps ----

bool EntryScreens::CommitId() {
    SubjectData& sd = S().subject;
    // What gets stored is the id IdRule returns, not the raw box text. A refusal clears both the
    // stored id and the box, so a stale id never survives a rejection.
    IdResult r = IdRule(S8(txtSub->text()));
    if (r.verdict == IdVerdict::Accepted) {
        sd.SubjectId = r.id;
        return true;
    }
    shell_.Dlg().Beep();
    shell_.Dlg().Say(Q(IdRefusalMessage(r.verdict, r.id)), Buttons::Ok, Icon::Exclamation);
    sd.SubjectId.clear();
    txtSub->clear();
    TryFocus(txtSub);
    return false;
}

void EntryScreens::RefuseLevel(bool exclamation, const QString& text) {
    shell_.Dlg().Beep();
    // Every shown caller passes false here, so these refusals show no icon.
    shell_.Dlg().Say(text, Buttons::Ok, exclamation ? Icon::Exclamation : Icon::None);
    txtInfo->clear();
    TryFocus(txtInfo);
}

void EntryScreens::cmdNext_Click() {
    EntryState& e = E();
    // When the next step is the last (step 3 of 4, for example), Done! and OK are enabled before
    // the check. They stay enabled even if SubInfoCheck then refuses the level.
    if (e.WizardStep + 1 == e.InfoSteps) {
        cmdEntered->setEnabled(true);
        cmdOK->setEnabled(true);
    }
    SubInfoCheck();
}

void EntryScreens::SubInfoCheck() {
    AppState& s = S();
    EntryState& e = s.entry;
    e.StepRejected = 0;
    if (e.WizardStep <= 1) {
        if (!CommitId()) return;
        // In Read Old Data mode the id is the only step, so Next does not advance past it.
        if (Mode() == 'R') return;
        // Only a project with variables has a step after the id.
        if (e.InfoSteps <= 1) return;
        fraVariables->show();
        fraVariables->raise();
        cmdBack->setEnabled(true);
        TryFocus(txtInfo);
        ++e.WizardStep;
        // With InfoSteps 2, the step becomes 2 right after the id, so Next is disabled at once.
        if (e.WizardStep == e.InfoSteps) cmdNext->setEnabled(false);
        SetCounter();
        VarScreen();
        return;
    }
    const int v = CurrentVariable();
    // Only variables 1 to 10 are stepped; any other index leaves the screen as it is.
    if (v < 1 || v > 10) return;
    const double value = LevelRuleValue(S8(txtInfo->text()));
    if (!LevelAccepted(value, s.vars.NumLevels(v))) {
        RefuseLevel(false, QStringLiteral("Invalid Format."));
        // StepRejected tells cmdEntered_Click, which calls this through cmdNext_Click, to stop
        // before the duplicate check.
        e.StepRejected = 1;
        return;
    }
    s.subject.SubjectLevel(v) = LevelToStore(value);
    fraVariables->show();
    fraVariables->raise();
    cmdBack->setEnabled(true);
    TryFocus(txtInfo);
    // The step never passes InfoSteps. On the last step, Done! is enabled only once the last
    // variable holds a positive level.
    if (e.WizardStep < e.InfoSteps) ++e.WizardStep;
    if (e.WizardStep == e.InfoSteps) {
        cmdNext->setEnabled(false);
        if (e.InfoSteps - 1 >= 1 && e.InfoSteps - 1 <= 10 && s.subject.SubjectLevel(e.InfoSteps - 1) > 0)
            cmdEntered->setEnabled(true);
    }
    SetCounter();
    VarScreen();
}

void EntryScreens::VarScreen() {
    AppState& s = S();
    const int v = CurrentVariable();
    // Both the variable count (10) and the level count (11) are capped. Each level is listed as
    // five spaces, its number, a dot and its name, for example "     2. High". The text is kept in
    // VarScreenText as well.
    if (v < 1 || v > std::min<int>(s.params.NumVars, 10)) return;
    std::string text = "The levels for the " + Upper(s.vars.VarName(v)) + " variable are: \n\n";
    for (int l = 1; l <= std::min<int>(s.vars.NumLevels(v), 11); ++l)
        text += "     " + std::to_string(l) + ". " + s.vars.LevelName(v, l) + "\n";
    s.entry.VarScreenText = text;
    lblVars->setText(Q(text));
    const I16 level = s.subject.SubjectLevel(v);
    // A stored level refills the box, so going Back or Next shows the earlier answer for that
    // variable.
    if (level > 0)
        txtInfo->setText(QString::number(level));
    else
        txtInfo->clear();
}

void EntryScreens::cmdBack_Click() {
    AppState& s = S();
    EntryState& e = s.entry;
    if (e.WizardStep <= 1) return;
    // Going back always leaves the last step, so Done! and OK are disabled again.
    cmdEntered->setEnabled(false);
    cmdOK->setEnabled(false);
    const int v = CurrentVariable();
    if (v > 10) return;
    const double value = LevelRuleValue(S8(txtInfo->text()));
    // Back stores the box's value whenever it does not exceed that variable's level count, then
    // moves one step down.
    if (value <= s.vars.NumLevels(v)) {
        s.subject.SubjectLevel(v) = LevelToStore(value);
        fraVariables->show();
        cmdBack->setEnabled(true);
        --e.WizardStep;
        cmdNext->setEnabled(true);
        SetCounter();
    } else {
        RefuseLevel(false, QStringLiteral("Invalid Format"));
    }
    // Reaching step 1 returns to the id box with the level frame hidden. After a refusal the step
    // stays, and VarScreen puts that variable's stored level back into the box that RefuseLevel
    // emptied.
    if (e.WizardStep > 1) {
        VarScreen();
        TryFocus(txtInfo);
    } else {
        fraVariables->hide();
        cmdBack->setEnabled(false);
        TryFocus(txtSub);
    }
    SetCounter();
}

void EntryScreens::cmdOK_Click() {
    // OK, like Enter in the boxes, acts on whichever step is showing: the id step or a level step.
    if (E().WizardStep <= 1)
        MakeItOptional();
    else
        MakeItOptional2();
}

void EntryScreens::MakeItOptional() {
    AppState& s = S();
    if (!CommitId()) return;
    const QChar mode = Mode();
    // In subject mode, OK continues as Next, or as Done! when there are no variables.
    if (mode == 'S') {
        if (s.params.NumVars < 1)
            cmdEntered_Click();
        else
            cmdNext_Click();
        return;
    }
    const ProjectParams& p = s.params;
    // In the reopen modes the id names a file: 'U' looks in the unfinished folder and 'R' in the
    // completed one. OldProcedure then opens it in the grid.
    s.shell.WorkFile = SubjectFileName(p, s.subject.SubjectId);
    s.shell.WorkPath = JoinPath(SubjectFolder(p.PrimaryPath, mode == 'U'), s.shell.WorkFile);
    OldProcedure();
}

void EntryScreens::MakeItOptional2() {
    AppState& s = S();
    EntryState& e = s.entry;
    const int v = CurrentVariable();
    if (v < 1 || v > 10) return;
    const double value = LevelRuleValue(S8(txtInfo->text()));
    if (!LevelAccepted(value, s.vars.NumLevels(v))) {
        RefuseLevel(false, QStringLiteral("Invalid Format."));
        return;
    }
    s.subject.SubjectLevel(v) = LevelToStore(value);
    // The level is checked and stored here. SubInfoCheck, reached through cmdNext_Click, checks it
    // a second time.
    if (e.WizardStep != e.InfoSteps)
        cmdNext_Click();
    else
        cmdEntered_Click();
}

void EntryScreens::txtSub_KeyDown(int key) {
    // eventFilter passes only Enter here, but the key is checked again, so a direct call with any
    // other key does nothing.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) MakeItOptional();
}

void EntryScreens::txtInfo_KeyDown(int key) {
    EntryState& e = E();
    // Any key typed on the last step enables Done! and OK.
    if (e.WizardStep == e.InfoSteps) {
        cmdEntered->setEnabled(true);
        cmdOK->setEnabled(true);
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) MakeItOptional2();
}

// ---- the finish step ----

void EntryScreens::cmdEntered_Click() {
    AppState& s = S();
    EntryState& e = s.entry;
    // With variables, the last step's level is checked once more through cmdNext_Click. With none,
    // the id is checked directly.
    if (s.params.NumVars >= 1) {
        // Done! reached before the last step (by the keyboard) only moves on: no subject goes
        // to the grid without a level for every variable.
        if (e.WizardStep != e.InfoSteps) {
            cmdNext_Click();
            return;
        }
        cmdNext_Click();
    } else if (!CommitId()) {
        return;
    }
    if (e.StepRejected == 1) return;
    DupSubCheck();
    // A refused duplicate question or a cancelled file check resets both flags, so the next Done!
    // starts clean without reaching BringItUp.
    if (e.StepRejected == 1 || s.shell.Proceed == 0) {
        s.shell.Proceed = 1;
        e.StepRejected = 0;
        return;
    }
    BringItUp();
}

void EntryScreens::DupSubCheck() {
    AppState& s = S();
    EntryState& e = s.entry;
    const ProjectParams& p = s.params;
    // The completed and unfinished paths are built from the same file name. WorkPath is left
    // pointing at the completed file.
    s.shell.WorkFile = SubjectFileName(p, s.subject.SubjectId);
    s.shell.WorkPath = JoinPath(SubjectFolder(p.PrimaryPath, false), s.shell.WorkFile);
    const std::string unfinished = JoinPath(SubjectFolder(p.PrimaryPath, true), s.shell.WorkFile);

    bool exists = false, unfinishedExists = false;
    // The existence checks repeat after each file error that Trap leaves with Proceed non-zero.
    // Proceed 0 returns with nothing asked, and cmdEntered_Click sees it.
    for (;;) {
        try {
            exists = StoredFileExists(s.shell.WorkPath);
            unfinishedExists = StoredFileExists(unfinished);
            break;
        } catch (const FileError& err) {
            shell_.Trap(err);
            if (s.shell.Proceed == 0) return;
        }
    }

    const QString id = Q(s.subject.SubjectId);
    bool go = true;
    // Only Yes proceeds; No, Cancel and the default No all stop. The unfinished question is asked
    // only when the first was not asked or was answered Yes.
    if (exists)
        go = shell_.Dlg().Say(QStringLiteral("Subject ID '") + id +
                                  QStringLiteral("' already exists!  When this subject is saved it will delete the old "
                                                 "data.  Are you sure you want to do this?"),
                              Buttons::YesNoCancel, Icon::None, QStringLiteral("VELK"), Answer::No) == Answer::Yes;
    // Completing a new subject removes the unfinished file of the same id: that protocol would be lost.
    if (go && unfinishedExists)
        go = shell_.Dlg().Say(QStringLiteral("Subject ID '") + id +
                                  QStringLiteral("' has unfinished data!  When this subject is saved it will delete "
                                                 "the unfinished data.  Are you sure you want to do this?"),
                              Buttons::YesNoCancel, Icon::None, QStringLiteral("VELK"), Answer::No) == Answer::Yes;
    if (go) return;

    // Refusal goes back to the id step but keeps the typed id and the stored levels.
    e.StepRejected = 1;
    e.WizardStep = 1;
    fraVariables->hide();
    TryFocus(txtSub);
    if (e.InfoSteps > 1) cmdNext->setEnabled(true);
    cmdBack->setEnabled(false);
    cmdEntered->setEnabled(false);
    SetCounter();
}

void EntryScreens::cmdCancel_Click() {
    AppState& s = S();
    fraSubInfo->hide();
    txtSub->clear();
    s.subject.SubjectId.clear();
    // Only Read Old Data mode resets the heading to "Subject Information". Every other mode,
    // including 'U', clears the levels and the step buttons instead.
    if (Mode() == 'R') {
        cmdNext->show();
        cmdBack->show();
        lblStep1->show();
        lblInfCtr->show();
        cmdOK->hide();
        cmdBrowse->hide();
        lblSubInfo->setText(QStringLiteral("Subject Information"));
        lblSnmbr2->hide();
    } else {
        fraVariables->hide();
        s.entry.StepRejected = 0;
        for (int k = 1; k <= std::min<int>(s.params.NumVars, 10); ++k) s.subject.SubjectLevel(k) = 0;
        txtInfo->clear();
        cmdNext->setEnabled(true);
        cmdBack->setEnabled(false);
        cmdEntered->setEnabled(false);
    }
    shell_.TurnOnMnu();
}

// ---- the subject panel of the grid screen ----

void EntryScreens::SubLabel() {
    const AppState& s = S();
    // Each variable gets a line. A level from 1 to min(level count, 11) shows its name, any other
    // non-zero level shows as "(level N)", and 0 leaves the name blank. For example, level 3 of a
    // 2-level variable reads "(level 3)".
    std::string text = "Project Title:  " + s.params.Title() + "\nSubject ID:  " + s.subject.SubjectId + "\n\n";
    for (int v = 1; v <= std::min<int>(s.params.NumVars, 10); ++v) {
        const int level = s.subject.SubjectLevel(v);
        std::string name;
        if (level >= 1 && level <= std::min<int>(s.vars.NumLevels(v), 11))
            name = s.vars.LevelName(v, level);
        else if (level != 0)
            name = "(level " + std::to_string(level) + ")";
        text += s.vars.VarName(v) + ":  " + name + "\n";
    }
    lblThisOne->setText(Q(text));
}

}  // namespace velk
