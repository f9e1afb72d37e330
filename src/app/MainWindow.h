#pragma once
#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/Shell.h"

class QMenu;

namespace velk {

// frmVelk: the one main window. Work screens are frames of it, shown one at a time.
class MainWindow : public QMainWindow, public Shell {
    Q_OBJECT
public:
    // dialogs: the dialog layer to use (tests pass a scripted one); null for the real one.
    explicit MainWindow(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up after construction: settings, Param folder check, show.
    void Start();

    // Shell
    AppState& State() override { return state_; }
    Dialogs& Dlg() override { return *dialogs_; }
    void TurnOffMnu() override;
    void TurnOnMnu() override;
    void stdmnuON() override;
    void stdmnuOFF() override;
    void DialogTrap() override;
    void GetParam() override;
    void SetBusy(bool busy) override;
    void LetEventsRun() override;
    QAction* MenuItem(const QString& name) override;
    QWidget* WorkArea() override { return workArea_; }
    void RegisterCommand(const QString& name, std::function<void()> command) override;
    bool CallCommand(const QString& name) override;

private:
    void BuildMenus();
    // Creates the work screens of every subsystem (Screens.cpp).
    void InstallScreens();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled, bool checkable = false,
                     bool checked = false);

    AppState state_;
    std::unique_ptr<Dialogs> ownedDialogs_;
    Dialogs* dialogs_ = nullptr;
    QWidget* workArea_ = nullptr;
    QHash<QString, QAction*> items_;
    QHash<QString, std::function<void()>> commands_;
};

}  // namespace velk
