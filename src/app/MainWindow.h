#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "app/Shell.h"

class QMenu;
class QLabel;
class QPushButton;
class QFrame;

namespace velk {

// True when the project's "Sdata/Unfinished" folder holds a file matching Abbr & "*.dat".
// Throws FileError when the folder cannot be read.
bool UnfinishedFilesExist(const ProjectParams& params);

class MainPicture;
class HighlightPicture;
class ParamLocDialog;

// frmVelk: the one main window. Work screens are frames of it, shown one at a time.
class MainWindow : public QMainWindow, public Shell {
    Q_OBJECT
public:
    // dialogs: the dialog layer to use (tests pass a scripted one); null for the real one.
    explicit MainWindow(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up after construction: frames, start values, settings, show, Param folder check.
    void Start();

    // Shell
    AppState& State() override { return state_; }
    Dialogs& Dlg() override { return *dialogs_; }
    void TurnOffMnu() override;
    void SetRunUnderWay(bool on) override;
    void TurnOnMnu() override;
    void stdmnuON() override;
    void stdmnuOFF() override;
    void CommandStopped() override;
    void DialogTrap() override;
    void GetParam() override;
    void ParamGuts() override;
    void SizeProjectTables() override;
    void SetProjectLabels(const QString& caption) override;
    bool FrameShown(const QString& name) override;
    QString HelpFile() override { return helpFile_; }
    void ContextHelp(int contextNumber) override;
    void SetContextHelpViewer(std::function<void(int)> viewer) override { helpViewer_ = std::move(viewer); }
    void SetBusy(bool busy) override;
    void LetEventsRun() override;
    QAction* MenuItem(const QString& name) override;
    QWidget* WorkArea() override { return workArea_; }
    void RegisterCommand(const QString& name, std::function<void()> command) override;
    bool CallCommand(const QString& name) override;

    // The window size, the frames' places and the main picture's button geometry.
    void SetFrames();
    // Each time the window becomes the active window.
    void Form_Activate();
    // Mouse position over the main picture, in twips.
    void imgMain_MouseMove(int x, int y);
    // k: highlight picture 0..5; button: 1 left, 2 right.
    void imgButton_MouseDown(int k, int button);
    void mnuOpen_Click();
    void cmdOpen_Click();
    void mnuExit_Click();
    void mnuMoveParam_Click();

    // The Param folder dialog: shown (created when it is not up); null when it is not up.
    void ShowParamLoc();
    ParamLocDialog* ParamLoc() const;

    // Geometry of the main picture's buttons (twips).
    int HotLeft = 0, HotWidth = 0, HotTop = 0, HotPitch = 0, HotHeight = 0;

protected:
    // Form_QueryUnload.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void FitOuterSize();
    void BuildMainScreen();
    // Creates the work screens of every subsystem (Screens.cpp).
    void InstallScreens();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled, bool checkable = false,
                     bool checked = false);
    // ParamReset when the wizard has not registered it: empties the open project.
    void ResetProject();
    // After No to the start-up question: a Param folder in the program's folder.
    void RecreateParamFolder();

    AppState state_;
    std::unique_ptr<Dialogs> ownedDialogs_;
    Dialogs* dialogs_ = nullptr;
    QWidget* workArea_ = nullptr;
    QHash<QString, QAction*> items_;
    QHash<QString, std::function<void()>> commands_;
    std::function<void(int)> helpViewer_;
    QString helpFile_;

    MainPicture* imgMain_ = nullptr;
    std::array<HighlightPicture*, 6> imgButton_{};
    QFrame* fraData_ = nullptr;
    QLabel* lblCurrProj_ = nullptr;
    QLabel* lblProject_ = nullptr;
    QPushButton* cmdOpen_ = nullptr;
    QPointer<ParamLocDialog> paramLoc_;
    // The window lost the focus to one of the program's own message or file boxes: its
    // return is not an activation of the window.
    bool lostToBox_ = false;
    bool runUnderWay_ = false;
    bool closeAfterRun_ = false;  // asked to close while a run was under way
};

}  // namespace velk
