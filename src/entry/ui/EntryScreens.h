#pragma once
#include <QObject>
#include <QHash>
#include <QString>

#include "app/Shell.h"
#include "entry/AutosaveLock.h"
#include "entry/EntryRules.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace velk {

class Grid;

// The subject screens: fraSubInfo (the subject-information steps, also the Read Old Data and
// Unfinished Business screen) with its level part fraVariables, and fraInput (the recall
// entry grid). Both frames are children of the shell's work area, hidden until shown.
//
// Commands registered with the shell: "mnuEnter_Click", "Initialize", "BringItUp",
// "SetGrid", "Redraw", "EraseSub", "movedown", "MoveUp", "mnuSkip_Click", "mnuBlank_Click",
// and the handlers of saving, autosave and reopening ("mnuSave_Click", "mnuOld_Click",
// "mnuUnfinished_Click", "Recover", "mnuautosave_Click", "DropAutosave", "GridQueryUnload").
class EntryScreens : public QObject {
    Q_OBJECT
public:
    explicit EntryScreens(Shell& shell);
    ~EntryScreens() override;

    // The mode of fraSubInfo: the first letter of its heading ('S', 'R' or 'U').
    QChar Mode() const;

public slots:
    // ---- subject-information steps ----
    void mnuEnter_Click();
    void Initialize();
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdOK_Click();
    void cmdEntered_Click();
    void cmdCancel_Click();
    void SubInfoCheck();
    void VarScreen();
    void MakeItOptional();
    void MakeItOptional2();
    void DupSubCheck();
    void SubLabel();
    void txtSub_KeyDown(int key);
    void txtInfo_KeyDown(int key);

    // ---- recall entry grid ----
    void BringItUp();
    void SetGrid();
    void SetColWidth();
    void Redraw();
    void movedown();
    void MoveUp();
    void NextAvailable();
    void txtInput_KeyDown(int key);
    void grdInput_KeyDown();
    // button: 1 left, 2 right.
    void grdInput_MouseDown(int button);
    void cmdDone_Click();
    void mnuSkip_Click();
    void mnuBlank_Click();
    // Clears the protocol in memory and puts the grid screen back to test 1.
    void EraseSub();

    // ---- grid editing commands ----
    void cmdInsert_Click();
    void cmdDelete_Click();
    void cmdminadd_Click();
    void cmdminmin_Click();

    // ---- saving, autosave and reopening (EntryFinish.cpp) ----
    void cmdFinished_Click();
    void cmdSubCancel_Click();
    void tmrAutoSave_Timer();
    void autosave();
    void mnuautosave_Click();
    void Recover();
    // The autosave file removed when it is this copy's (written, restored or offered by it, and
    // no other running copy owns it); this copy's claim on it ends.
    void DropAutosave();
    // The question before the window closes over the entry grid; Proceed = 0 when the user
    // stays. A restored protocol saved nowhere else is named as lost.
    void GridQueryUnload();
    void mnuSave_Click();
    void mnuOld_Click();
    void mnuUnfinished_Click();
    void cmdBrowse_Click();
    // Opens the subject file named by WorkPath in the grid.
    void OldProcedure();
    // The checks of "Done with all Tests!": ProblemColumn 0 lets the subject be saved.
    void FormatCheck();
    void DupItemCheck();
    // Writes the subject on the grid (completed when IncompleteNote is ""), then the messages,
    // the autosave clean-up and, for a completed subject, EraseSub. Proceed = 0 when cancelled.
    void SaveSubject();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSubInfo();
    void BuildInput();
    void ConnectAll();
    void HelpTopic(QWidget* w, int topic);

    // Helpers of the subject-information steps.
    // The id rule on the id box: stores SubjectId; a refused id is told and emptied.
    bool CommitId();
    void SetCounter();
    int CurrentVariable() const;  // WizardStep - 1
    void RefuseLevel(bool exclamation, const QString& text);

    // Helpers of saving and reopening.
    // The timer stopped, its count reset and the autosave file deleted (DropAutosave).
    void EndAutosave();
    // True when no other running copy owns the autosave file (this copy then holds its lock);
    // the first time another copy does, the user is told.
    bool OwnAutosave();
    // Before a completed save of a protocol restored from the autosave: when a completed file
    // of that subject exists, asks whether to replace it; false when it stays.
    bool ConfirmRestoredOverSaved();
    // fraSubInfo as the Read Old Data or Unfinished Business screen.
    void ShowReopenScreen(bool unfinished);

    // Helpers of the grid.
    void ShowTestCaptions(int t);
    GridSelection Selection() const;
    void Tell(const QString& text, Icon icon);
    // Focus to the grid that is on screen and the key Up or Down sent to it.
    void SendKeyToGrid(int key);

    AppState& S() { return shell_.State(); }
    EntryState& E() { return shell_.State().entry; }

    Shell& shell_;
    QHash<QObject*, int> helpTopics_;
    AutosaveLock autosaveLock_;
    // The autosave file there is one this copy wrote, restored or offered: the next autosave
    // may replace it. One that appeared otherwise is kept for the next offer.
    bool autosaveKnown_ = false;
    // The protocol on the grid was restored from the autosave and is not yet saved: its file
    // stays until it is saved or discarded.
    bool recovered_ = false;
    // The protocol on the grid came from the autosave: saving it over a completed subject file
    // asks first, once, until the subject ends.
    bool confirmOverSaved_ = false;
    bool toldOtherCopy_ = false;
    // The subject on the grid was told that a kept autosave file stops its autosave.
    bool toldKept_ = false;

public:
    // fraSubInfo
    QFrame* fraSubInfo = nullptr;
    QLabel* lblSubInfo = nullptr;
    QLabel* lblSnmbr2 = nullptr;
    QLabel* lblSnmbr = nullptr;
    QLineEdit* txtSub = nullptr;
    QLabel* lblSnmbr1 = nullptr;
    QFrame* fraVariables = nullptr;
    QLabel* lblVars = nullptr;
    QLabel* lblVarLev = nullptr;
    QLineEdit* txtInfo = nullptr;
    QLabel* lblStep1 = nullptr;
    QLabel* lblInfCtr = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdEntered = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblProjectName_0 = nullptr;

    // fraInput
    QFrame* fraInput = nullptr;
    QLabel* lblTUpdate = nullptr;
    Grid* grdInput = nullptr;
    QFrame* fraPretty = nullptr;
    QPushButton* cmdInsert = nullptr;
    QPushButton* cmdDelete = nullptr;
    QFrame* framinbump = nullptr;
    QPushButton* cmdminadd = nullptr;
    QPushButton* cmdminmin = nullptr;
    QFrame* fraInformation = nullptr;
    QLabel* lblThisOne = nullptr;
    QFrame* fraHelp = nullptr;
    QLabel* lblHelp = nullptr;
    QLabel* lblInstruct = nullptr;
    QLineEdit* txtInput = nullptr;
    QPushButton* cmdDone = nullptr;
    QPushButton* cmdFinished = nullptr;
    QPushButton* cmdSubCancel = nullptr;
    // 30000 ms, started by BringItUp while the Autosave option is on.
    QTimer* tmrAutoSave = nullptr;
};

}  // namespace velk
