#pragma once
#include <QObject>
#include <QPointer>
#include <vector>
#include <QString>
#include <functional>

#include "app/Shell.h"
#include "masters/MasterRun.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace velk {

class DriveList;
class FolderList;

// The Create Master(s) screen (frame FraSaveMaster of the main window) with its measure
// choices, nominal-group details and progress display, and the master run it starts.
//
// Registers with the shell: "mnuMaster_Click", "ClearMaster", "DoMasters",
// "SpitOutProblems". Calls, when registered by other screens: "mnuUnfinished_Click",
// "LoadTheBigOne", "PrepItemOrder", "PrepCombOrder".
class CreateMasterScreen : public QObject {
    Q_OBJECT
public:
    explicit CreateMasterScreen(Shell& shell);

    QFrame* Frame() const { return frame_; }
    // True from the start of a run until it has ended; the screen's buttons do nothing meanwhile.
    bool RunUnderWay() const { return running_; }
    // Marks a run over this screen as started or ended (the combined master's run, started
    // from the group order editor, does this too): the screen's controls are locked meanwhile.
    void SetRunUnderWay(bool on);

    // Procedures of the screen.
    void mnuMaster_Click();
    void setupmeasures();
    void ClearMaster();
    void DoMasters();
    void SpitOutProblems();

    // Handlers.
    void cmdMeasures_Click();
    void cmdMeasureOK_Click();
    void cmdHelpMeasures_Click();
    void drvMasterDest_Change();
    void dirMasterDest_Change();
    void cmdCreateMaster_Click();
    void cmdCreateMasterGo_Click();
    void txtPerGroup_KeyDown();
    void lstVarName_Click();
    void cmdNomCancel_Click();
    void cmdMastCancel_Click();

    // The master path: the folder followed by Abbr & " Master.txt".
    QString MasterDest() const;

    // The progress display and the error dialog for a master run over this screen
    // (the combined master's run uses them too).
    MasterRunHooks RunHooks();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void BuildMeasures();
    void BuildNominal();
    void BuildProgress();
    // The box text follows the folder list.
    void FollowFolder();
    void ShowDest(const QString& path);
    // Opens a folder chosen in the folder list.
    void OpenFolder(const QString& path);
    // The drive list's folder; Cancel of a failure puts both lists back to the root.
    void ChangeDrive();
    // MeasureSelection mirrors the fifteen boxes (checked = 1).
    void SyncSelection();
    // Keeps the user from acting on the screen while a run is under way.
    void LockScreen(bool locked);
    // Runs a step of the run after the individual master; false when the run ends there.
    bool RunStep(const std::function<void()>& step);
    QCheckBox* Box(const char* name) const;

    Shell& shell_;
    AppState& s_;
    bool running_ = false;
    std::vector<QPointer<QWidget>> locked_;

    QFrame* frame_ = nullptr;
    QFrame* fraWhichAnal_ = nullptr;
    QFrame* fraNomDet_ = nullptr;
    QFrame* fraMasterProgress_ = nullptr;
    QLabel* lblMasterProgress_ = nullptr;
    QProgressBar* proMasterProgress_ = nullptr;
    QLineEdit* txtMasterDest_ = nullptr;
    QLineEdit* txtPerGroup_ = nullptr;
    QListWidget* lstVarName_ = nullptr;
    QLabel* lblProjectName_ = nullptr;
    QCheckBox* chkItemAnalysis_ = nullptr;
    QCheckBox* chkCombine_ = nullptr;
    DriveList* drvMasterDest_ = nullptr;
    FolderList* dirMasterDest_ = nullptr;
    QPushButton* cmdCreateMaster_ = nullptr;
    QPushButton* cmdMastCancel_ = nullptr;
};

// Creates the screen inside the shell's work area.
CreateMasterScreen* InstallCreateMasterScreen(Shell& shell);

}  // namespace velk
