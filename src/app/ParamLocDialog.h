#pragma once
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include "app/Folders.h"
#include "entry/AutosaveLock.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velk {

class FolderList;

class Shell;

// Finishes or undoes a move of the Param folder that a killed copy left half done, and tells the
// user what became of it. False when some of it could not be put in order.
bool RecoverInterruptedMoves(Shell& shell);

// After the example project was made: says so when its data could not be copied (the data
// that comes with the program is closed to this user, say), naming what to do.
void TellExampleData(Shell& shell, ExampleData data);

// frmParamLoc: registers the Param folder on the first run, finds it again when it has
// gone and moves it with its files. Its own window, centred on the main window; it exists only while it is shown
// (it deletes itself when it closes).
class ParamLocDialog : public QWidget {
    Q_OBJECT
public:
    enum class Mode { FirstRun, Move, Refind };

    // Form_Load: the mode comes from the shell's ParamPath. A window of its own over owner.
    explicit ParamLocDialog(Shell& shell, QWidget* owner = nullptr);

    Mode LoadMode() const { return mode_; }

    // The drive list's change: the folder list moves to the chosen volume.
    void drvParamPath_Change();
    // The folder list's change: the path box proposes the folder's "Param".
    void dirParamPath_Change();
    void cmdSetPath_Click();
    void cmdCancel3_Click();
    // The dialog lost the focus (or OK / Cancel hid it): hidden and closed.
    void Form_Deactivate();
    // The error box of the two lists; reads TrapError, sets RetryFlag.
    void ErrorTrap();
    // Writes "Example.prm" into ParamPath and into the user's "Sample Data".
    // False when the user gave up writing it into ParamPath.
    bool CreateExample();

    // The folder list's current folder.
    QString DirPath() const { return dirPath_; }
    // What a double click on a folder of the folder list does.
    void OpenFolder(const QString& path);

    int RetryFlag = 1;
    int TrapError = 0;
    QString TrapDescription;

protected:
    // Form_QueryUnload.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Build();
    // Moves the folder list to path without running its change handler.
    void ShowFolder(const QString& path);
    // Puts the drive list on the volume holding path, without running its change handler.
    void ShowDrive(const QString& path);
    // Runs a step of OK; on a failure the error box offers Retry (repeat) and Cancel (false).
    bool Attempt(const std::function<void()>& step);
    // The files directly in source that a move takes, in byte order of their names.
    bool ListFiles(const QString& source, std::vector<std::filesystem::path>& files);
    // False when the move must not go on: another running copy keeps its autosave in source
    // or target (the locks are then held by this move until it ends), or target holds files
    // of the same names that the user does not want replaced. The user has been told why.
    bool MayMove(const QString& source, const QString& target, const std::vector<std::filesystem::path>& files);
    // Registers path in the settings store (replacing the section "Startup" for a move); a
    // write that fails is told, and false.
    bool SaveLocation(const QString& path, bool replaceSection);

    Shell& shell_;
    // Held while a move runs, so that no other copy autosaves into either folder meanwhile.
    AutosaveLock sourceLock_, targetLock_;
    Mode mode_ = Mode::FirstRun;
    QString dirPath_;
    QFrame* fraParamPath_ = nullptr;
    QLabel* lblParamPath_ = nullptr;
    QLabel* lblParamPath1_ = nullptr;
    QLabel* lblParamPath2_ = nullptr;
    QLabel* lblParamPath3_ = nullptr;
    QComboBox* drvParamPath_ = nullptr;
    FolderList* dirParamPath_ = nullptr;
    QLineEdit* txtParamPath_ = nullptr;
    QPushButton* cmdSetPath_ = nullptr;
    QPushButton* cmdCancel3_ = nullptr;
};

}  // namespace velk
