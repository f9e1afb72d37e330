#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "app/Platform.h"
#include "common/Files.h"

namespace velk {

MainWindow::MainWindow(Dialogs* dialogs, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmVelk"));
    setWindowTitle(QStringLiteral("VELK"));
    if (dialogs) {
        dialogs_ = dialogs;
    } else {
        ownedDialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = ownedDialogs_.get();
    }
    workArea_ = new QWidget(this);
    workArea_->setObjectName(QStringLiteral("workArea"));
    setCentralWidget(workArea_);
    BuildMenus();
    InstallScreens();
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled, bool checkable,
                             bool checked) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(enabled);
    if (checkable) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
    items_.insert(a->objectName(), a);
    return a;
}

void MainWindow::BuildMenus() {
    auto sep = [this](QMenu* m, const char* name) {
        QAction* s = m->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        items_.insert(s->objectName(), s);
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    AddItem(file, "mnuOpen", QStringLiteral("&Open Existing Project"), true);
    AddItem(file, "mnuCreate", QStringLiteral("&Create New Project"), true);
    sep(file, "mnuBreak1");
    AddItem(file, "mnuSave", QStringLiteral("&Save Incomplete Subject"), false);
    sep(file, "mnubreak4");
    AddItem(file, "mnuExit", QStringLiteral("E&xit"), true);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    AddItem(options, "mnuEnter", QStringLiteral("&Enter Subjects"), false);
    AddItem(options, "mnuMaster", QStringLiteral("Create New &Master"), false);
    AddItem(options, "mnuExamine", QStringLiteral("E&xamine Means"), false);
    AddItem(options, "mnuOld", QStringLiteral("Read &Old Data"), false);
    AddItem(options, "mnuUnfinished", QStringLiteral("&Unfinished Business"), false);
    sep(options, "mnubreak7");
    AddItem(options, "mnuView", QStringLiteral("&View Parameters"), false);

    QMenu* pref = menuBar()->addMenu(QStringLiteral("&Preferences"));
    pref->setObjectName(QStringLiteral("mnuPref"));
    AddItem(pref, "mnuSkip", QStringLiteral("&Skip Minutes On <enter>"), true, true, true);
    AddItem(pref, "mnuBlank", QStringLiteral("&Next Blank Space On <enter>"), true, true, false);
    sep(pref, "mnubreak6");
    AddItem(pref, "mnuautosave", QStringLiteral("&Autosave"), true, true, true);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnutools"));
    AddItem(tools, "mnubackup", QStringLiteral("Create New &Backup"), false);
    AddItem(tools, "mnuRestore", QStringLiteral("&Restore From Backup"), true);
    AddItem(tools, "mnuMoveParam", QStringLiteral("&Change 'Param' Folder Location"), true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    AddItem(help, "mnuTopics", QStringLiteral("&Topics"), true);
    sep(help, "mnubreak5");
    AddItem(help, "mnuAbout", QStringLiteral("&About VELK 2.0"), true);
}

QAction* MainWindow::MenuItem(const QString& name) { return items_.value(name, nullptr); }

void MainWindow::stdmnuON() {
    for (const char* n : {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"}) items_.value(n)->setEnabled(true);
}

void MainWindow::stdmnuOFF() {
    for (const char* n : {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"}) items_.value(n)->setEnabled(false);
}

void MainWindow::TurnOffMnu() {
    for (const char* n : {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuUnfinished"})
        items_.value(n)->setEnabled(false);
    stdmnuOFF();
    if (state_.paramEdit.ViewMode == 1) items_.value("mnuView")->setEnabled(false);
}

void MainWindow::TurnOnMnu() {
    // Filled in with the main screen.
    stdmnuON();
}

void MainWindow::DialogTrap() {
    ShellState& sh = state_.shell;
    sh.Proceed = 1;
    switch (sh.ErrorNumber) {
        case kErrReadPastEnd:
            Dlg().Say(QStringLiteral("This is not a valid file format.  Please select a different file."), Buttons::Ok,
                      Icon::Exclamation);
            break;
        case kErrDialogCancelled:
            sh.Proceed = 0;
            break;
        default: {
            QString text = sh.ErrorNumber == kErrPathNotFound
                               ? QStringLiteral("Path not found.  Please verify that the correct disk is in the drive.")
                               : QString::fromStdString(sh.ErrorDescription);
            Answer a = Dlg().Say(text, Buttons::RetryCancel, Icon::Exclamation, QStringLiteral("VELK"), Answer::Retry);
            sh.Proceed = a == Answer::Retry ? 1 : 0;
            break;
        }
    }
    SetBusy(false);
    sh.ErrorNumber = 0;
    sh.ErrorDescription.clear();
}

void MainWindow::GetParam() {
    // Built with the project file.
}

void MainWindow::SetBusy(bool busy) {
    if (busy) {
        if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

void MainWindow::LetEventsRun() { QApplication::processEvents(); }

void MainWindow::RegisterCommand(const QString& name, std::function<void()> command) {
    commands_.insert(name, std::move(command));
}

bool MainWindow::CallCommand(const QString& name) {
    auto it = commands_.find(name);
    if (it == commands_.end() || !*it) return false;
    (*it)();
    return true;
}

void MainWindow::Start() { show(); }

}  // namespace velk
