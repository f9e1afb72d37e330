/*
 * The program's main window: it builds the menu bar and the main screen, holds the application
 * state, and runs commands that are registered by name. Menu items, the open button and the six
 * highlight pictures lead to handlers here, or through CallCommand to commands that other screens
 * register with RegisterCommand. Start must follow construction: it places the frames, reads the
 * Param folder setting, shows the window and makes sure a Param folder is known. The window keeps
 * a fixed outer size through FitOuterSize on show, move and activation changes. A close waits for
 * a running job to end and lets the entry screen refuse.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>
#include <filesystem>
#include <string>

#include "app/MainScreen.h"
#include "app/ParamLocDialog.h"
#include "app/Platform.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/Folders.h"

namespace fs = std::filesystem;

namespace velk {

namespace {
const QString kTitle = QStringLiteral("VELK");

}  // namespace

// A folder that does not exist counts as holding no unfinished files. Any other status error
// throws. Entries whose type cannot be read are skipped. A name must start with Abbr and end in
// ".dat". With Abbr "AB", "AB01.dat" and "AB.dat" match, while "ab01.dat" does not, because the
// comparison is case-sensitive.
bool UnfinishedFilesExist(const ProjectParams& params) {
    const fs::path folder = fs::path(params.PrimaryPath) / "Sdata" / "Unfinished";
    std::error_code ec;
    fs::file_status st = fs::status(folder, ec);
    // ec is also set when the folder is missing; only that case falls through, to the is_directory
    // test below.
    if (ec && st.type() != fs::file_type::not_found)
        throw FileError(0, "Cannot read " + folder.string() + ": " + ec.message());
    if (!fs::is_directory(st)) return false;
    for (fs::directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
        // An iteration error leaves the loop so that the throw after the loop reports it, rather
        // than a partial result being returned.
        if (ec) break;
        std::error_code ec2;
        if (!it->is_regular_file(ec2)) continue;
        const std::string name = it->path().filename().string();
        // The length test keeps both compares in range: a name must be at least as long as Abbr
        // plus ".dat".
        if (name.size() >= params.Abbr.size() + 4 && name.compare(0, params.Abbr.size(), params.Abbr) == 0 &&
            name.compare(name.size() - 4, 4, ".dat") == 0)
            return true;
    }
    if (ec) throw FileError(0, "Cannot read " + folder.string() + ": " + ec.message());
    return false;
}

// The order matters. The font comes first. Menus and the main screen are built before the connects
// below look their actions up by name. InstallScreens runs last, so the screens find the work
// area, the menu items and the commands already in place. With no dialogs given, the window owns a
// QtDialogs of its own.
MainWindow::MainWindow(Dialogs* dialogs, QWidget* parent) : QMainWindow(parent) {
    UseInterfaceFont();
    setFont(QApplication::font());  // the window was made before the font was chosen
    setObjectName(QStringLiteral("frmVelk"));
    setWindowTitle(kTitle);
    FitToScreen(this);
    setWindowIcon(ProgramIcon());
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
    BuildMainScreen();

    // These names must match the names AddItem gave in BuildMenus; a missing name would give
    // connect a null sender.
    connect(items_.value("mnuOpen"), &QAction::triggered, this, [this] { mnuOpen_Click(); });
    connect(items_.value("mnuExit"), &QAction::triggered, this, [this] { mnuExit_Click(); });
    connect(items_.value("mnuMoveParam"), &QAction::triggered, this, [this] { mnuMoveParam_Click(); });
    // Registered names can be run by any code that holds the Shell through CallCommand.
    // Registering the same name again replaces the earlier command.
    RegisterCommand(QStringLiteral("mnuOpen_Click"), [this] { mnuOpen_Click(); });
    RegisterCommand(QStringLiteral("cmdOpen_Click"), [this] { cmdOpen_Click(); });
    RegisterCommand(QStringLiteral("mnuExit_Click"), [this] { mnuExit_Click(); });
    RegisterCommand(QStringLiteral("mnuMoveParam_Click"), [this] { mnuMoveParam_Click(); });

    InstallScreens();
}

// The QPointer is null once the dialog is gone, for example after closeEvent deleted it, so this
// delete then does nothing.
MainWindow::~MainWindow() { delete paramLoc_.data(); }

// ---- menus ----

QAction* MainWindow::AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled, bool checkable,
                             bool checked) {
    // The object name is the key in items_ that MenuItem and the enable lists use; a second item
    // with the same name replaces the first in the hash.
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
    // Separators are stored by name too, so they can be found through MenuItem like any item.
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
    // Save starts disabled; Start disables it again.
    AddItem(file, "mnuSave", QStringLiteral("&Save Incomplete Subject"), false);
    sep(file, "mnubreak4");
    AddItem(file, "mnuExit", QStringLiteral("E&xit"), true);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    // The project items start disabled; TurnOnMnu enables them once a project is open.
    AddItem(options, "mnuEnter", QStringLiteral("&Enter Subjects"), false);
    AddItem(options, "mnuMaster", QStringLiteral("Create New &Master"), false);
    AddItem(options, "mnuExamine", QStringLiteral("E&xamine Means"), false);
    AddItem(options, "mnuOld", QStringLiteral("Read &Old Data"), false);
    AddItem(options, "mnuUnfinished", QStringLiteral("&Unfinished Business"), false);
    sep(options, "mnubreak7");
    AddItem(options, "mnuView", QStringLiteral("&View Parameters"), false);

    QMenu* pref = menuBar()->addMenu(QStringLiteral("&Preferences"));
    pref->setObjectName(QStringLiteral("mnuPref"));
    // The starting check marks agree with Start: skip and autosave on, next blank off.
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

// Unknown names give null here.
QAction* MainWindow::MenuItem(const QString& name) { return items_.value(name, nullptr); }

void MainWindow::stdmnuON() {
    // These four items are the project-level commands. CommandStopped turns them back on only when
    // no work frame is up.
    for (const char* n : {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"}) items_.value(n)->setEnabled(true);
}

void MainWindow::stdmnuOFF() {
    for (const char* n : {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"}) items_.value(n)->setEnabled(false);
}

// mnuSave is left as it is. View is disabled only in view mode 1.
void MainWindow::TurnOffMnu() {
    for (const char* n : {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuUnfinished"})
        items_.value(n)->setEnabled(false);
    stdmnuOFF();
    if (state_.paramEdit.ViewMode == 1) items_.value("mnuView")->setEnabled(false);
}

// With an open project, the project items are enabled and WorkPath is set to the Abbr*.dat pattern
// in the project's Sdata/Unfinished folder. When the unfinished check fails inside TryStep, the
// function returns before the labels change and before stdmnuON runs. Without an open project,
// only the standard items are enabled.
void MainWindow::TurnOnMnu() {
    const ProjectParams& p = state_.params;
    if (p.IsOpen()) {
        for (const char* n : {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuView"})
            items_.value(n)->setEnabled(true);
        // The pattern has the form PrimaryPath/Sdata/Unfinished/Abbr*.dat.
        state_.shell.WorkPath = JoinPath(JoinPath(p.PrimaryPath, "Sdata/Unfinished"), p.Abbr + "*.dat");
        // Never switched off here: the open and the unfinished-subject handling do that.
        if (!TryStep([&] {
                if (UnfinishedFilesExist(p)) items_.value("mnuUnfinished")->setEnabled(true);
            }))
            return;
        lblProject_->setText(Q(p.Title()));
        cmdOpen_->setText(QStringLiteral("Change Project"));
    }
    stdmnuON();
}

// Proceed goes back to 1 in every case. The standard items stay as they are while any of the
// listed work frames is visible.
void MainWindow::CommandStopped() {
    state_.shell.Proceed = 1;
    for (const char* frame : {"fraParam", "fraSubInfo", "fraInput", "FraSaveMaster", "fraExamine", "fraParamPath"})
        if (FrameShown(QString::fromLatin1(frame))) return;
    stdmnuON();
}

// ---- error dialog ----

void MainWindow::DialogTrap() {
    ShellState& sh = state_.shell;
    // The answer goes to Proceed for the caller to test. The error fields are cleared so the next
    // failure starts from nothing.
    sh.Proceed = static_cast<I16>(ShowFailure(Dlg(), sh.ErrorNumber, Q(sh.ErrorDescription)));
    SetBusy(false);
    sh.ErrorNumber = 0;
    sh.ErrorDescription.clear();
}

// Only one wait cursor is pushed however often busy is set. Clearing pops every level, including
// any pushed elsewhere.
void MainWindow::SetBusy(bool busy) {
    if (busy) {
        if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

// Events run here, so handlers, and through them this window's own commands, may run before the
// call returns.
void MainWindow::LetEventsRun() { QApplication::processEvents(); }

void MainWindow::RegisterCommand(const QString& name, std::function<void()> command) {
    commands_.insert(name, std::move(command));
}

// Unknown names and empty functions return false without running anything.
bool MainWindow::CallCommand(const QString& name) {
    auto it = commands_.find(name);
    if (it == commands_.end() || !*it) return false;
    // A copy: the command may register others while it runs.
    std::function<void()> command = *it;
    command();
    return true;
}

// isHidden is true only for a widget that was hidden. A frame that was never hidden counts as
// shown even before the window itself is visible.
bool MainWindow::FrameShown(const QString& name) {
    QWidget* w = workArea_->findChild<QWidget*>(name);
    return w && !w->isHidden();
}

// Each of the names lblProjectName_0 to lblProjectName_3 may belong to several labels; all of them
// get the caption.
void MainWindow::SetProjectLabels(const QString& caption) {
    for (int k = 0; k <= 3; ++k)
        for (QLabel* l : findChildren<QLabel*>(QStringLiteral("lblProjectName_%1").arg(k))) l->setText(caption);
    // Every open, new project, restore and reset passes here: screens showing data of the
    // project before close.
    CallCommand(QStringLiteral("ProjectChanged"));
}

// Nothing happens without a viewer or for context 0.
void MainWindow::ContextHelp(int contextNumber) {
    if (helpViewer_ && contextNumber != 0) helpViewer_(contextNumber);
}

// ---- main screen ----

void MainWindow::BuildMainScreen() {
    // The picture covers the top-left 6750 x 5805 twips of the work area. A right press on it
    // shows help 575.
    imgMain_ = new MainPicture(workArea_);
    PlaceTwips(imgMain_, 0, 0, 6750, 5805);
    connect(imgMain_, &MainPicture::MouseMove, this, [this](int x, int y) { imgMain_MouseMove(x, y); });
    connect(imgMain_, &MainPicture::MouseDown, this, [this](int button) {
        if (button == 2) ContextHelp(575);
    });
    // The six highlight pictures start hidden; imgMain_MouseMove shows the one under the mouse.
    for (int k = 0; k < 6; ++k) {
        const MainButton& b = kMainButtons[k];
        auto* pic = new HighlightPicture(k, workArea_);
        PlaceTwips(pic, b.left, b.top, b.width, b.height);
        pic->hide();
        connect(pic, &HighlightPicture::MouseDown, this,
                [this](int index, int button) { imgButton_MouseDown(index, button); });
        imgButton_[k] = pic;
    }

    fraData_ = new QFrame(workArea_);
    fraData_->setObjectName(QStringLiteral("fraData"));
    fraData_->setFrameShape(QFrame::Box);
    fraData_->setAutoFillBackground(true);
    PlaceTwips(fraData_, 120, 4320, 2175, 1335);
    lblCurrProj_ = MakeLabel(fraData_, "lblCurrProj", QStringLiteral("Current Project"), 120, 240, 1935, 375);
    lblCurrProj_->setWordWrap(false);
    QFont bold = lblCurrProj_->font();
    bold.setBold(true);
    bold.setPointSize(12);
    lblCurrProj_->setFont(bold);
    lblCurrProj_->setAlignment(Qt::AlignCenter);
    // Three lines of a long title, down to the box's foot.
    lblProject_ = MakeLabel(fraData_, "lblProject", QStringLiteral("(none)"), 120, 600, 1935, 675);
    lblProject_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    cmdOpen_ = MakeButton(workArea_, "cmdOpen", QStringLiteral("Open Existing Project"), 120, 5640, 2175, 375);
    connect(cmdOpen_, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });

    // The filter gives these three widgets right-click help (see eventFilter).
    for (QWidget* w : {static_cast<QWidget*>(lblCurrProj_), static_cast<QWidget*>(lblProject_),
                       static_cast<QWidget*>(cmdOpen_)})
        w->installEventFilter(this);
}

// Returning true consumes the right press, so cmdOpen_ is not pressed by it. Left presses and
// other events go on as usual.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
        (watched == lblCurrProj_ || watched == lblProject_ || watched == cmdOpen_)) {
        ContextHelp(565);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The window's size is its outer one, frame and title bar included. The frame is known only
// once the window system has framed the window (after the first show; a window manager may
// add it later, which moves the window): the inside is fitted again then.
void MainWindow::FitOuterSize() {
    // Before the window system frames the window, this difference is zero and the whole outer size
    // is used as the inside.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Never larger than the screen's room, though.
    const QSize inside = (QSize(Twips(6885), Twips(6770)) - frame).boundedTo(ScreenRoom(this).size() - frame);
    // Skipping an unchanged size keeps every move from resizing the window.
    if (minimumSize() != inside || maximumSize() != inside) setFixedSize(inside);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitOuterSize();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitOuterSize();
}

// Frames that do not exist yet are skipped. The -100, -120 places put a full-screen frame's edge
// just outside the work area's corner. The eight FraPrmScr_ frames all share one place.
void MainWindow::SetFrames() {
    FitOuterSize();
    struct Place {
        const char* name;
        int left, top;
    };
    static const Place places[] = {
        {"fraParam", -100, -120},      {"fraSubInfo", -100, -120},     {"fraVariables", 600, 1200},
        {"fraInput", -100, -120},      {"FraSaveMaster", -100, -120},  {"FraWhichAnal", -100, -120},
        {"fraOrder", 600, 120},        {"FraNomDet", 240, 720},        {"fraMasterProgress", 1200, 1680},
        {"fraExamine", -100, -120},    {"fraWhich", 1080, 960},        {"fraParamPath", -100, -120},
    };
    for (const Place& p : places)
        if (QWidget* w = workArea_->findChild<QWidget*>(QString::fromLatin1(p.name))) MoveTwips(w, p.left, p.top);
    for (int i = 1; i <= 8; ++i)
        if (QWidget* w = workArea_->findChild<QWidget*>(QStringLiteral("FraPrmScr_%1").arg(i))) MoveTwips(w, 360, 1080);
    // Rows of the hot zone: row k spans 410 + 900k to 1115 + 900k twips, between x 4830 and 6630.
    HotLeft = 4830;
    HotWidth = 1800;
    HotTop = 410;
    HotPitch = 900;
    HotHeight = 705;
}

// Both bounds are exclusive. For example, x = 5000 and y = 1400 shows picture 1 (1310 < 1400 <
// 2015). y = 1200 shows none, since it falls in the gap between rows 0 and 1. Any x outside
// 4830..6630 hides all six.
void MainWindow::imgMain_MouseMove(int x, int y) {
    if (x <= HotLeft || x >= HotLeft + HotWidth) {
        for (auto* b : imgButton_) b->hide();
        return;
    }
    for (int k = 0; k < 6; ++k) {
        const int top = HotTop + k * HotPitch;
        imgButton_[k]->setVisible(top < y && y < top + HotHeight);
    }
}

// A right press shows help 505 + 10k; for example, picture 3 gives 535. Only the left button runs
// a command.
void MainWindow::imgButton_MouseDown(int k, int button) {
    if (k < 0 || k > 5) return;
    if (button == 2) {
        ContextHelp(505 + 10 * k);
        return;
    }
    if (button != 1) return;
    ShellState& sh = state_.shell;
    switch (k) {
        case 0:
            sh.Proceed = 1;
            // Entering data needs parameters, so they are fetched first when no project is open. A
            // Proceed other than 1 afterwards means the user stopped.
            if (!state_.params.IsOpen()) GetParam();
            if (sh.Proceed != 1) {
                CommandStopped();
                return;
            }
            // CallCommand's result is ignored: with no such command registered, the click does
            // nothing.
            CallCommand(QStringLiteral("mnuEnter_Click"));
            break;
        case 1: CallCommand(QStringLiteral("mnuCreate_Click")); break;
        case 2: CallCommand(QStringLiteral("mnuMaster_Click")); break;
        case 3: CallCommand(QStringLiteral("mnuExamine_Click")); break;
        case 4: CallCommand(QStringLiteral("mnuOld_Click")); break;
        case 5: CallCommand(QStringLiteral("mnuUnfinished_Click")); break;
    }
}

// ---- start-up, activation and leaving ----

void MainWindow::Start() {
    // Frames are placed and the start values set before anything is shown. The setting is read
    // before show(), and the refusal message and move recovery come after it, so the boxes have a
    // visible window. The Param folder is checked only after recovery.
    SetFrames();

    state_.entry.CurrentTest = 1;
    state_.paramEdit.CurrentVar = 1;
    state_.paramEdit.VarEditIndex = 0;
    state_.shell.Proceed = 1;
    state_.shell.ParamPath.clear();
    state_.entry.WizardStep = 1;
    if (auto* counter = workArea_->findChild<QLabel*>(QStringLiteral("lblCounter")))
        counter->setText(QStringLiteral("1 of 8"));
    items_.value("mnuSave")->setEnabled(false);
    state_.entry.AutosaveOn = 1;
    state_.entry.NextBlank = 0;

    helpFile_ = Q(JoinPath(ProgramFolder().toStdString(), "VELK2.hlp"));
    QString refusal;
    // ReadParamPathSetting fills refusal when it declines the file; the path is then empty.
    state_.shell.ParamPath = ReadParamPathSetting(&refusal).toStdString();
    show();
    // A settings file that is no plain file of its size is neither read nor replaced: the
    // program goes on as on a first start.
    if (!refusal.isEmpty())
        Dlg().Say(QStringLiteral("VELK did not read its settings: ") + refusal +
                      QStringLiteral(".  VELK goes on as if it had none, and will not replace that file."),
                  Buttons::Ok, Icon::Exclamation, kTitle);
    // A move of the Param folder that a kill broke off is finished or undone before the folder is looked at.
    RecoverInterruptedMoves(*this);

    // An empty path opens the folder dialog. A path that no longer exists leads to a question: Yes
    // opens the dialog, No recreates the folder.
    if (state_.shell.ParamPath.empty()) {
        ShowParamLoc();
    } else if (!FolderExists(state_.shell.ParamPath)) {
        Answer a = Dlg().Say(
            QStringLiteral("The 'Param' directory has been moved or deleted.  To attempt to locate the 'Param' "
                           "directory or to select a new location for it, select 'Yes' below.  If you select 'No' "
                           "VELK will create a new 'Param' folder at '") +
                Q(JoinPath(UserDataFolder().toStdString(), "Param")) +
                QStringLiteral("'.  Do you want to browse for a directory location?"),
            Buttons::YesNo, Icon::Exclamation, QStringLiteral("Warning"), Answer::Yes);
        if (a == Answer::Yes)
            ShowParamLoc();
        else
            RecreateParamFolder();
    }
}

// The loop repeats the attempt while the failure box answers 1 and the error is not a refused
// file; any other answer leads to the folder dialog. created stays true across retries, so a retry
// after the folder was made still writes the example project.
void MainWindow::RecreateParamFolder() {
    const std::string folder = JoinPath(UserDataFolder().toStdString(), "Param");
    bool created = false;
    for (;;) {
        try {
            if (!FolderExists(folder)) {
                MakeDirectories(folder);
                created = true;
            }
            // A new folder gets the example project, as the Param folder dialog gives it.
            if (created) {
                ExampleData data = ExampleData::WasThere;
                try {
                    // A failed copy leaves data at WasThere.
                    data = CopyExampleToSampleData();
                } catch (const FileError&) {
                    // The example's data folder is a convenience; the Param folder is what counts.
                }
                WriteExampleProject(folder);
                TellExampleData(*this, data);
            }
            QString why;
            // The setting is saved before ParamPath changes, so on failure the state keeps its
            // earlier path.
            if (!WriteParamPathSetting(Q(folder), &why))
                throw FileError(0, "VELK could not save the location of the 'Param' directory: " + why.toStdString() +
                                       ".");
            state_.shell.ParamPath = folder;
            Dlg().Say(created ? QStringLiteral("'Param' directory successfully created.")
                              : QStringLiteral("'Param' directory successfully registered."),
                      Buttons::Ok, Icon::Information, kTitle);
            return;
        } catch (const FileError& e) {
            // Number 0 becomes -1 for ShowFailure.
            int number = e.Number() == 0 ? -1 : e.Number();
            if (ShowFailure(Dlg(), number, Q(e.Description())) != 1 || IsRefusedFile(number)) {
                // The user can still choose a folder.
                ShowParamLoc();
                return;
            }
        }
    }
}

void MainWindow::Form_Activate() {
    const std::string& pp = state_.shell.ParamPath;
    // A Temp.txt in the Param folder leads to the Recover command, except while the entry screen
    // is up.
    if (!pp.empty() && FileExists(JoinPath(pp, "Temp.txt")) && !FrameShown(QStringLiteral("fraInput")))
        CallCommand(QStringLiteral("Recover"));
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The size is fitted again on every activation change, before the ActivationEvents test.
    if (event->type() == QEvent::ActivationChange) FitOuterSize();  // framed by now, at the latest
    // Activation handling runs only when ActivationEvents allows it.
    if (event->type() != QEvent::ActivationChange || !ActivationEvents()) return;
    if (isActiveWindow()) {
        // Back from one of our own message or file boxes: not an activation of the window.
        if (lostToBox_)
            lostToBox_ = false;
        else
            Form_Activate();
    } else {
        QWidget* now = QApplication::activeWindow();
        // A deactivation toward a message or file box is recorded, so that the return from the box
        // does not run Form_Activate.
        lostToBox_ = now && (now->inherits("QMessageBox") || now->inherits("QFileDialog"));
    }
}

void MainWindow::mnuExit_Click() {
    EntryState& e = state_.entry;
    // Unsaved entry changes without an incomplete-subject note need a Yes to exit; No is the
    // default, and both No and Cancel keep the window open.
    if (FrameShown(QStringLiteral("fraInput")) && e.DataChanged == 1 && e.IncompleteNote.empty()) {
        Answer a = Dlg().Say(QStringLiteral("You will lose all unsaved changes.  Are you sure you want to do this?"),
                             Buttons::YesNoCancel, Icon::Exclamation, QStringLiteral("Warning"), Answer::No);
        if (a != Answer::Yes) return;
    } else if (!e.IncompleteNote.empty()) {
        Dlg().Say(Q(e.IncompleteNote), Buttons::Ok, Icon::Information, kTitle);
    }
    // ExitConfirmed makes closeEvent skip the entry screen's own query.
    state_.shell.ExitConfirmed = 1;
    close();
}

void MainWindow::SetRunUnderWay(bool on) {
    runUnderWay_ = on;
    // A close asked for during the run happens when the run ends, once.
    if (on || !closeAfterRun_) return;
    closeAfterRun_ = false;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While a run is under way, the close is remembered and refused. SetRunUnderWay(false) then
    // closes the window.
    if (runUnderWay_) {
        // Closing now would drop the run's result or failure unseen: close when it has ended.
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    // GridQueryUnload reports through Proceed: anything other than 1 refuses the close, and
    // Proceed is reset to 1 for later commands.
    if (state_.shell.ExitConfirmed != 1 && FrameShown(QStringLiteral("fraInput"))) {
        // The entry screen asks: it knows whether its protocol exists anywhere else.
        state_.shell.Proceed = 1;
        CallCommand(QStringLiteral("GridQueryUnload"));
        if (state_.shell.Proceed != 1) {
            state_.shell.Proceed = 1;
            event->ignore();
            return;
        }
        // The autosave file goes unless another running copy owns it.
        CallCommand(QStringLiteral("DropAutosave"));
    }
    event->accept();
    // The program ends with its window, the Param folder dialog included.
    delete paramLoc_.data();
    QCoreApplication::quit();
}

ParamLocDialog* MainWindow::ParamLoc() const { return paramLoc_.data(); }

void MainWindow::mnuMoveParam_Click() { ShowParamLoc(); }

void MainWindow::ShowParamLoc() {
    // The dialog is made once and kept until it is deleted; later calls only show it again and
    // activate it.
    if (!paramLoc_) {
        // Its own window, kept above the main window and centred on it.
        paramLoc_ = new ParamLocDialog(*this, this);
        CentreOnOwner(paramLoc_);
    }
    paramLoc_->show();
    // The raise is skipped on the offscreen platform.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) paramLoc_->raise();
    paramLoc_->activateWindow();
}

}  // namespace velk
