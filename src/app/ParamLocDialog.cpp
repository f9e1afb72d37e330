/*
 * Implements the dialog that registers, re-finds or moves the Param folder, along with two free
 * helpers used around it. The constructor builds fixed-position widgets in twips. It then picks
 * one of three modes from the shell's ParamPath. The drive combo and the folder list feed the
 * disabled path box through ShowDrive, ShowFolder and dirParamPath_Change. OK rereads the
 * registered path from the settings file. It then either creates and registers a new folder, or
 * recovers interrupted moves, checks locks and name clashes in MayMove, and hands the copy to
 * ParamMove with Attempt as its retry wrapper. Each path that gives up puts the shell's ParamPath
 * back to the registered value.
 */
#include "app/ParamLocDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/FolderList.h"
#include "app/Platform.h"
#include "app/Shell.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "entry/Autosave.h"
#include "entry/AutosaveLock.h"
#include "project/ParamMove.h"
#include "project/ProjectFile.h"

namespace fs = std::filesystem;

namespace velk {

namespace {

// Caption of every message box this file shows through Say.
const QString kTitle = QStringLiteral("VELK");

// True only when the last component is exactly "Param" after a slash: "/data/Param" passes, while
// "Param", "/data/Params" and "/data/Param/" do not.
bool EndsWithParam(const QString& path) { return path.endsWith(QStringLiteral("/Param")); }

// Letters are compared exactly: "APP/Param" and "app/Param" are two folders here.
bool SameFolder(const QString& a, const QString& b) { return velk::SameFolder(S8(a), S8(b)); }

}  // namespace

ParamLocDialog::ParamLocDialog(Shell& shell, QWidget* owner) : QWidget(owner, Qt::Dialog), shell_(shell) {
    setObjectName(QStringLiteral("frmParamLoc"));
    // Qt deletes the widget once a close is accepted, so nothing may use the dialog after
    // Form_Deactivate or an accepted closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("VELK 'Param' Location"));
    Build();
    FitToScreen(this);

    // Form_Load: the mode from ParamPath as the main window read it.
    const QString paramPath = Q(shell_.State().shell.ParamPath);
    // An empty ParamPath means no folder was ever registered.
    if (paramPath.isEmpty()) {
        mode_ = Mode::FirstRun;
        // The proposal is the user's data folder, made here so that the lists can show it.
        const QString home = UserDataFolder();
        // mkpath also creates missing parent folders, so the lists can open on the proposal even
        // for a new account.
        QDir().mkpath(home);
        ShowDrive(home);
        ShowFolder(home);
        txtParamPath_->setText(Q(JoinPath(S8(home), "Param")));
    } else if (FolderExists(S8(paramPath))) {
        mode_ = Mode::Move;
        ShowDrive(paramPath);
        ShowFolder(paramPath);
        txtParamPath_->setText(paramPath);
        // Cancel stays disabled on the first run, because there is no registered folder to fall
        // back to.
        cmdCancel3_->setEnabled(true);
        lblParamPath_->setText(QStringLiteral("Change Location of 'Param' Directory"));
        lblParamPath1_->setText(QStringLiteral(
            "Please select the new location of the 'Param' folder by double clicking on the appropriate directory."));
        lblParamPath3_->setText(QStringLiteral("NOTE: All files in this folder will be moved to the new location."));
    } else {
        mode_ = Mode::Refind;
        // The registered folder is gone: the lists start at the nearest folder above it.
        const QString start = NearestExistingFolder(paramPath);
        ShowDrive(start);
        ShowFolder(start);
        txtParamPath_->setText(paramPath);
        cmdCancel3_->setEnabled(true);
        lblParamPath_->setText(QStringLiteral("Select Location of 'Param' Directory"));
        lblParamPath1_->setText(QStringLiteral(
            "Please select the location of the moved 'Param' folder or the location for a new one by "
            "double-clicking on the appropriate directory."));
        lblParamPath3_->setText(QStringLiteral(
            "NOTE:  If you would like to change this location in the future please select the appropriate option "
            "on the 'Tools' menu."));
    }
}

void ParamLocDialog::Build() {
    fraParamPath_ = new QFrame(this);
    fraParamPath_->setObjectName(QStringLiteral("fraParamPath"));
    fraParamPath_->setFrameShape(QFrame::Box);
    // The frame starts above and left of the window and ends beyond its fixed size (6500 by 5680
    // twips against 6400 by 5560), so its box border is clipped on all four sides. Every child
    // below is positioned relative to this frame.
    PlaceTwips(fraParamPath_, -100, -120, 6600, 5800);
    // At 96 dpi, 6400 twips is 6400 * 96 / 1440 = 426.67, which rounds to 427 pixels.
    setFixedSize(Twips(6400), Twips(5560));

    QFont big = font();
    big.setPointSizeF(13.5);

    // Every text label here wraps and sits top-left inside the frame. The heading undoes both
    // settings just below.
    auto label = [this](const char* name, const QString& text, int l, int t, int w, int h) {
        QLabel* lbl = MakeTextLabel(fraParamPath_, name, text);
        lbl->setWordWrap(true);
        lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        PlaceTwips(lbl, l, t, w, h);
        return lbl;
    };
    // The whole width of the window: the headings of the other modes are longer.
    lblParamPath_ = label("lblParamPath", QStringLiteral("Set Location for 'Param' Directory"), 240, 480, 5920, 375);
    lblParamPath_->setFont(big);
    lblParamPath_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Without wrapping, the heading stays on one line across the whole width.
    lblParamPath_->setWordWrap(false);
    lblParamPath1_ = label("lblParamPath1",
                           QStringLiteral("VELK will need a place to store the parameters for the various projects.  "
                                          "Please double click the directory you wish to store this information."),
                           720, 1440, 2295, 1095);
    lblParamPath3_ = label("lblParamPath3",
                           QStringLiteral("NOTE:  If you would like to change this location in the future please "
                                          "select the appropriate options on the 'Tools' menu."),
                           720, 2640, 2415, 1215);
    lblParamPath2_ = label("lblParamPath2", QStringLiteral("Path"), 720, 4320, 615, 375);
    lblParamPath2_->setFont(big);

    drvParamPath_ = new QComboBox(fraParamPath_);
    drvParamPath_->setObjectName(QStringLiteral("drvParamPath"));
    PlaceTwips(drvParamPath_, 3360, 1440, 2895, 315);
    // Each item's data equals its text, which is what ShowDrive looks up with findData.
    for (const QString& r : VolumeFolders()) drvParamPath_->addItem(r, r);
    // activated fires only on a choice the user makes, so the programmatic selection in ShowDrive
    // never runs the change handler.
    connect(drvParamPath_, &QComboBox::activated, this, [this](int) { drvParamPath_Change(); });

    dirParamPath_ = Make<FolderList>(fraParamPath_, "dirParamPath");
    PlaceTwips(dirParamPath_, 3360, 1800, 2895, 2280);
    connect(dirParamPath_, &FolderList::OpenRequested, this, [this](const QString& path) { OpenFolder(path); });

    // The box is disabled, so only code sets it. Every mode of the constructor replaces "(none)".
    txtParamPath_ = new QLineEdit(QStringLiteral("(none)"), fraParamPath_);
    txtParamPath_->setObjectName(QStringLiteral("txtParamPath"));
    txtParamPath_->setEnabled(false);
    PlaceTwips(txtParamPath_, 1440, 4320, 4815, 285);

    cmdSetPath_ = new QPushButton(QStringLiteral("OK"), fraParamPath_);
    cmdSetPath_->setObjectName(QStringLiteral("cmdSetPath"));
    PlaceTwips(cmdSetPath_, 3840, 4920, 1095, 495);
    connect(cmdSetPath_, &QPushButton::clicked, this, [this] { cmdSetPath_Click(); });

    cmdCancel3_ = new QPushButton(QStringLiteral("Cancel"), fraParamPath_);
    cmdCancel3_->setObjectName(QStringLiteral("cmdCancel3"));
    cmdCancel3_->setEnabled(false);
    PlaceTwips(cmdCancel3_, 5160, 4920, 1095, 495);
    connect(cmdCancel3_, &QPushButton::clicked, this, [this] { cmdCancel3_Click(); });
}

void ParamLocDialog::ShowFolder(const QString& path) {
    // dirPath_ is set before SetPath, so when the list cannot show the folder, dirPath_ and the
    // path box built from it still name the requested folder.
    dirPath_ = path;
    try {
        dirParamPath_->SetPath(path);
    } catch (const FileError&) {
        // A folder that cannot be read leaves the list where it was; OK finds out why.
    }
}

void ParamLocDialog::ShowDrive(const QString& path) {
    // A volume mounted after Build is not in the combo yet, so it is appended before it is
    // selected.
    const QString root = VolumeFolderOf(path);
    int i = drvParamPath_->findData(root);
    if (i < 0) {
        drvParamPath_->addItem(root, root);
        i = drvParamPath_->count() - 1;
    }
    // The blocker keeps index-change signals silent while the selection follows the path.
    QSignalBlocker block(drvParamPath_);
    drvParamPath_->setCurrentIndex(i);
}

void ParamLocDialog::OpenFolder(const QString& path) {
    // Loops while the failure box answers Retry. ErrorTrap reads TrapError and TrapDescription,
    // then sets RetryFlag; 1 repeats the check and any other answer gives up.
    for (;;) {
        try {
            if (!FolderExists(S8(path))) throw FileError::PathNotFound(S8(path));
            ShowFolder(path);
            dirParamPath_Change();
            return;
        } catch (const FileError& e) {
            TrapError = e.Number();
            TrapDescription = Q(e.Description());
            ErrorTrap();
            if (RetryFlag != 1) return;
        }
    }
}

void ParamLocDialog::drvParamPath_Change() {
    // Same retry loop as OpenFolder, using the combo's current data as the folder.
    for (;;) {
        try {
            const QString root = drvParamPath_->currentData().toString();
            // A volume that cannot be read is the drive without a disk.
            QDir dir(root);
            // An empty data value, a missing root or an unreadable root all go to the error box as
            // a path not found.
            if (root.isEmpty() || !dir.exists() || !dir.isReadable()) throw FileError::PathNotFound(S8(root));
            ShowFolder(root);
            dirParamPath_Change();
            return;
        } catch (const FileError& e) {
            TrapError = e.Number();
            TrapDescription = Q(e.Description());
            ErrorTrap();
            if (RetryFlag != 1) return;
        }
    }
}

void ParamLocDialog::dirParamPath_Change() {
    QString text = dirPath_;
    // "/data" becomes "/data/Param", "/" becomes "/Param" without a doubled slash, and
    // "/data/Param" stays as it is.
    if (!EndsWithParam(text)) text += text.endsWith('/') ? QStringLiteral("Param") : QStringLiteral("/Param");
    txtParamPath_->setText(text);
}

void ParamLocDialog::ErrorTrap() {
    RetryFlag = ShowFailure(shell_.Dlg(), TrapError, TrapDescription);
    // An answer of 0 moves the process's current folder and both lists back to "/". Error 32755 is
    // the one exception that keeps them where they are.
    if (RetryFlag == 0 && TrapError != 32755) {
        // Cancel: everything back on the root.
        QDir::setCurrent(QStringLiteral("/"));
        ShowDrive(QStringLiteral("/"));
        ShowFolder(QStringLiteral("/"));
    }
    // Busy and the trap fields are always cleared, so the next failure starts clean.
    shell_.SetBusy(false);
    TrapError = 0;
    TrapDescription.clear();
}

bool ParamLocDialog::Attempt(const std::function<void()>& step) {
    // Repeats the step until it succeeds or the user does not choose Retry. Exceptions other than
    // these two types pass through to the caller.
    for (;;) {
        try {
            step();
            return true;
        } catch (const FileError& e) {
            // The format message offers no retry: the step is given up.
            int number = e.Number() == 0 ? -1 : e.Number();
            if (ShowFailure(shell_.Dlg(), number, Q(e.Description())) != 1 || IsRefusedFile(number)) return false;
        } catch (const fs::filesystem_error& e) {
            // Library file errors are shown as number -1 with their own text.
            if (ShowFailure(shell_.Dlg(), -1, QString::fromLocal8Bit(e.what())) != 1) return false;
        }
    }
}

void TellExampleData(Shell& shell, ExampleData data) {
    // Only the NotShipped outcome produces a message.
    if (data != ExampleData::NotShipped) return;
    shell.Dlg().Say(QStringLiteral("VELK made the example project, but not its data: ") +
                        QString::fromStdString(ExampleDataNotShipped()) + QStringLiteral("."),
                    Buttons::Ok, Icon::Exclamation, kTitle);
}

bool ParamLocDialog::CreateExample() {
    const std::string paramPath = shell_.State().shell.ParamPath;
    // The data first, so that a copy that finds the project finds its data whole. The data is a
    // convenience: giving up on it keeps the Param folder.
    ExampleData data = ExampleData::WasThere;
    // The result of this Attempt is not checked. If the user gives up, data stays WasThere and
    // TellExampleData says nothing.
    Attempt([&] { data = CopyExampleToSampleData(); });
    // A failed project write returns false, and the caller then leaves the location unregistered.
    if (!Attempt([&] { WriteExampleProject(paramPath); })) return false;
    TellExampleData(shell_, data);
    return true;
}

bool ParamLocDialog::SaveLocation(const QString& path, bool replaceSection) {
    QString why;
    // A move replaces the whole Startup section, while a first registration sets only the
    // ParamPath key. In both cases the settings code fills why.
    if (replaceSection ? ReplaceStartupSection(path, &why) : WriteParamPathSetting(path, &why)) return true;
    shell_.Dlg().Say(QStringLiteral("VELK could not save the location of the 'Param' directory: ") + why +
                         QStringLiteral(".  The registered location stays as it was."),
                     Buttons::Ok, Icon::Exclamation, kTitle);
    return false;
}

bool ParamLocDialog::ListFiles(const QString& source, std::vector<fs::path>& files) {
    return Attempt([&] {
        // The list is cleared inside the step, so a Retry does not add the same entries twice.
        files.clear();
        for (const auto& entry : fs::directory_iterator(S8(source)))
            if (entry.is_regular_file() && entry.path().filename() != kAutosaveLockName) files.push_back(entry.path());
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    });
}

bool ParamLocDialog::MayMove(const QString& source, const QString& target, const std::vector<fs::path>& files) {
    Dialogs& dlg = shell_.Dlg();
    // A copy that keeps its autosave in either folder would lose it, or have it replaced.
    for (const QString& folder : {source, target}) {
        // A folder that does not exist yet has no autosave to guard.
        if (!FolderExists(S8(folder))) continue;
        AutosaveLock& lock = folder == source ? sourceLock_ : targetLock_;
        std::error_code ec;
        // When both names lead to one folder, the source lock already covers it.
        if (&lock == &targetLock_ && fs::equivalent(S8(source), S8(target), ec)) continue;
        // Only a lock held by another running copy stops the move. A lock taken here stays held
        // for the caller to release.
        if (lock.Take(S8(folder)) != AutosaveLock::Outcome::OtherCopy) continue;
        dlg.Say(QStringLiteral("Another copy of VELK is running with the folder '") + folder +
                    QStringLiteral("' as its 'Param' folder and keeps its autosave file there.  The 'Param' folder "
                                   "cannot be moved while that copy runs: close it first, then try again."),
                Buttons::Ok, Icon::Exclamation, kTitle);
        return false;
    }

    QStringList clashes;
    bool autosaveClash = false;
    for (const fs::path& from : files) {
        const fs::path to = fs::path(S8(target)) / from.filename();
        std::error_code ec;
        // The error code is ignored, so a target entry that cannot be examined counts as absent.
        // Only existing files and links count as clashes.
        if (!fs::is_regular_file(to, ec) && !fs::is_symlink(to, ec)) continue;
        // The same file reached through two names is not a clash.
        if (fs::equivalent(from, to, ec)) continue;
        clashes << Q(from.filename().string());
        if (from.filename() == kAutosaveFileName) autosaveClash = true;
    }
    // An autosave clash stops the move without asking, even when other clashes could have been
    // replaced.
    if (autosaveClash) {
        // Two interrupted subjects, and room for one: neither is given up without a word.
        dlg.Say(QStringLiteral("The folder '") + target + QStringLiteral("' already holds an autosave file (\"") +
                    QString::fromLatin1(kAutosaveFileName) +
                    QStringLiteral("\") of an interrupted subject, and so does the 'Param' folder '") + source +
                    QStringLiteral("'.  Restore or discard the interrupted subject of the 'Param' folder first (VELK "
                                   "offers it when its window is activated), then move the folder again."),
                Buttons::Ok, Icon::Exclamation, kTitle);
        return false;
    }
    if (clashes.isEmpty()) return true;
    // The default answer is No, so only an explicit Yes lets the move replace the target's files.
    return dlg.Say(QStringLiteral("The folder '") + target +
                       QStringLiteral("' already holds files of the same names as files of the 'Param' folder: ") +
                       clashes.join(QStringLiteral(", ")) +
                       QStringLiteral(".  Do you want to replace them with the files of the 'Param' folder?"),
                   Buttons::YesNo, Icon::Exclamation, kTitle, Answer::No) == Answer::Yes;
}

bool RecoverInterruptedMoves(Shell& shell) {
    bool settled = true;
    for (const RecoveredMove& m : RecoverParamMoves(S8(UserDataFolder()), S8(ReadParamPathSetting()))) {
        // Stays true only while every recovered move reported no problems.
        settled = settled && m.problems.empty();
        QString text = QStringLiteral("VELK was stopped while it moved the 'Param' folder from '") + Q(m.source) +
                       QStringLiteral("' to '") + Q(m.target) + QStringLiteral("'.  ");
        // With no source recorded, the opening sentence is dropped and the text starts with the
        // problems.
        if (m.source.empty())
            text.clear();
        else if (!m.problems.empty())
            text += m.finished ? QStringLiteral("VELK could not finish the move: ")
                               : QStringLiteral("VELK could not undo the move: ");
        else if (m.finished)
            text += QStringLiteral("The move has been finished: the 'Param' folder is '") + Q(m.target) +
                    QStringLiteral("'.");
        else
            text += QStringLiteral("The move has been undone: the files of '") + Q(m.source) +
                    QStringLiteral("' are where they were, and '") + Q(m.target) +
                    QStringLiteral("' holds again what it held before.");
        if (!m.problems.empty()) {
            for (size_t i = 0; i < m.problems.size(); ++i) {
                QString problem = Q(m.problems[i]);
                // The trailing period is chopped so the joined list ends cleanly: ["A.", "B"]
                // becomes "A; B.  VELK will try again…".
                if (problem.endsWith(QLatin1Char('.'))) problem.chop(1);
                text += (i ? QStringLiteral("; ") : QString()) + problem;
            }
            text += QStringLiteral(".  VELK will try again when it starts next.");
        }
        shell.Dlg().Say(text, Buttons::Ok, m.problems.empty() ? Icon::Information : Icon::Exclamation, kTitle);
    }
    return settled;
}

void ParamLocDialog::cmdSetPath_Click() {
    ShellState& sh = shell_.State().shell;
    Dialogs& dlg = shell_.Dlg();
    // The path is reread from the settings file rather than taken from the shell. A refused
    // settings file reads as empty and leads into the first-run branch.
    const QString registered = ReadParamPathSetting();
    sh.ParamPath = S8(registered);
    const QString box = txtParamPath_->text();
    QString message;

    if (registered.isEmpty()) {
        // Set before creating anything, because CreateExample writes into the shell's ParamPath.
        sh.ParamPath = S8(box);
        if (!FolderExists(S8(box))) {
            if (!Attempt([&] { MakeFolder(S8(box)); }) || !CreateExample()) {
                sh.ParamPath = S8(registered);
                return;
            }
            message = QStringLiteral("'Param' directory successfully created.");
        } else {
            message = QStringLiteral("'Param' directory successfully registered.");
        }
        if (!SaveLocation(box, false)) {
            sh.ParamPath = S8(registered);
            return;
        }
    } else {
        QString source = registered;
        QString target = box;
        // The comparison is exact text, so a different spelling of the same folder reaches the
        // fs::equivalent check further down.
        if (SameFolder(registered, box)) {
            dlg.Say(QStringLiteral("This already is the location of the 'Param' folder."), Buttons::Ok,
                    Icon::Exclamation, kTitle);
            return;
        }
        sh.ParamPath = S8(box);
        // The path box always names a Param folder: the selected one or the one inside the selected folder.
        if (!FolderExists(S8(registered)) && FolderExists(S8(box))) {
            // Asked only when the registered folder is gone but the selected one exists. Yes moves
            // the selected folder back to the registered place, No registers the selected folder
            // as it is, and Cancel changes nothing.
            Answer a = dlg.Say(QStringLiteral("Do you want to restore this directory to the original 'Param' "
                                              "location at: '") +
                                   registered +
                                   QStringLiteral("'?  If you select 'No' then VELK will register its current "
                                                  "location."),
                               Buttons::YesNoCancel, Icon::Information, kTitle, Answer::Yes);
            if (a == Answer::Yes) {
                // The direction is swapped: the folder the user found becomes the source and the
                // registered place becomes the target.
                source = box;
                target = registered;
                sh.ParamPath = S8(registered);
            } else if (a == Answer::No) {
                if (!SaveLocation(box, false)) {
                    sh.ParamPath = S8(registered);
                    return;
                }
                Form_Deactivate();
                dlg.Say(QStringLiteral("'Param' directory successfully registered."), Buttons::Ok, Icon::Information,
                        kTitle);
                QDir::setCurrent(box);
                return;
            } else {
                sh.ParamPath = S8(registered);
                return;
            }
        }
        // What a killed move left is finished or undone before this one looks at either folder; while
        // some of it is still out of place, a new move could mix with it.
        if (!RecoverInterruptedMoves(shell_)) {
            sh.ParamPath = S8(registered);
            return;
        }
        // Nothing is created or copied before the move may go on; the locks stay held until it ends.
        const bool hasSource = FolderExists(S8(source));
        std::vector<fs::path> files;
        // ListFiles runs before MayMove, so MayMove compares the target against the exact file set
        // that will be moved.
        const bool mayMove = (!hasSource || ListFiles(source, files)) && MayMove(source, target, files);
        if (!mayMove) {
            sourceLock_.Release();
            targetLock_.Release();
            sh.ParamPath = S8(registered);
            return;
        }
        // The old folder loses nothing until every copy is whole in place and the new place is registered.
        std::error_code sameError;
        // A failed equivalence check leaves sameError set and counts as two separate folders.
        if (hasSource && fs::equivalent(S8(source), S8(target), sameError)) {
            // Two names of one folder: copying onto itself and deleting would lose every file.
            const bool saved = SaveLocation(Q(sh.ParamPath), true);
            // The locks are released whether or not the registration succeeded.
            sourceLock_.Release();
            targetLock_.Release();
            if (!saved) {
                sh.ParamPath = S8(registered);
                return;
            }
        } else {
            std::vector<std::string> names;
            for (const fs::path& f : files) names.push_back(f.filename().string());
            // The move receives the file names only, plus both locks, so it works on exactly the
            // set MayMove checked.
            ParamMove move(S8(source), S8(target), names, S8(registered), S8(UserDataFolder()), &sourceLock_,
                           &targetLock_);
            // Every step runs through Attempt. The first callback registers the new ParamPath and
            // the second puts back the old registered path.
            const bool moved = move.Run([this](const std::function<void()>& step) { return Attempt(step); },
                                        [&] { return SaveLocation(Q(sh.ParamPath), true); },
                                        [&] { return SaveLocation(registered, true); });
            if (!moved) {
                sourceLock_.Release();
                targetLock_.Release();
                sh.ParamPath = S8(registered);
                return;
            }
            // The old folder's removal is reported only when a source folder existed.
            if (!move.RemoveSource() && hasSource)
                dlg.Say(QStringLiteral("VELK could not delete the old directory."), Buttons::Ok, Icon::Information,
                        kTitle);
        }
        message = QStringLiteral("'Param' directory successfully moved!");
    }
    // The dialog is hidden and closed before the success message appears.
    Form_Deactivate();
    dlg.Say(message, Buttons::Ok, Icon::Information, kTitle);
    // The process's current folder follows the registered Param folder.
    QDir::setCurrent(Q(sh.ParamPath));
}

void ParamLocDialog::cmdCancel3_Click() {
    ShellState& sh = shell_.State().shell;
    // Cancel discards any tentative path by reading the settings file again.
    sh.ParamPath = S8(ReadParamPathSetting());
    // The dialog closes only when the registered folder exists. Otherwise it stays open with the
    // warning below.
    if (FolderExists(sh.ParamPath)) {
        Form_Deactivate();
        return;
    }
    shell_.Dlg().Say(
        QStringLiteral("You cannot continue using VELK without selecting a location for the 'Param' Directory."),
        Buttons::Ok, Icon::Critical, kTitle);
}

void ParamLocDialog::Form_Deactivate() {
    hide();
    close();
}

void ParamLocDialog::closeEvent(QCloseEvent* event) {
    // A close is refused while no path is set. The dialog is shown and raised again because
    // Form_Deactivate has already hidden it.
    if (shell_.State().shell.ParamPath.empty()) {
        shell_.Dlg().Say(QStringLiteral("You cannot use VELK without selecting a location for the param directory."),
                         Buttons::Ok, Icon::Exclamation, kTitle);
        event->ignore();
        show();
        BringToFront(this);
        return;
    }
    event->accept();
}

void ParamLocDialog::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The dialog closes itself when another window takes the focus, but only while the
    // process-wide activation flag is on and the dialog is visible.
    if (event->type() == QEvent::ActivationChange && ActivationEvents() && isVisible() && !isActiveWindow()) {
        // Our own message boxes take the focus for a moment; only losing it to another window counts.
        QWidget* now = QApplication::activeWindow();
        // A close started here still passes through closeEvent, which may refuse it.
        if (now && (now->inherits("QMessageBox") || now->inherits("QFileDialog"))) return;
        Form_Deactivate();
    }
}

}  // namespace velk
