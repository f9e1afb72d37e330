// The Param folder: registering it on the first run, moving it, finding it again, and
// the start-up question when it has gone.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ParamLocDialog.h"
#include "app/Platform.h"
#include "project/ParamMove.h"
#include "support/FailingDisk.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// Checks ParamLocDialog and how the shell handles the Param folder location. Covered are the first
// run, which creates or registers the folder, the move from the Tools menu, refinding a vanished
// folder at start-up, and moves broken off midway. Each test builds a ShellFixture under a
// temporary root, drives the dialog through OpenFolder and its button handlers, and checks the
// messages shown. It also checks the stored setting (ReadParamPathSetting), shell.ParamPath, the
// current directory and folder contents byte for byte. The helpers snapshot folders, run a second
// process holding the autosave lock, stop a move at a chosen step through SetParamMoveHook, and
// make disks or folders fail with the FailingDisk helpers.
const QString kCreated = "'Param' directory successfully created.";
const QString kRegistered = "'Param' directory successfully registered.";
const QString kMoved = "'Param' directory successfully moved!";

// Both read named children of the dialog and assume those children exist.
QString Box(ParamLocDialog* d) { return d->findChild<QLineEdit*>("txtParamPath")->text(); }
QString Text(ParamLocDialog* d, const char* name) { return d->findChild<QLabel*>(name)->text(); }

// Lists only plain files, sorted by name, skipping hidden files and subfolders.
QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Lets the closed dialog go.
void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Resolves links so the path can be compared with QDir::currentPath(), which also returns a
// resolved path.
QString Canonical(const QString& p) { return QFileInfo(p).canonicalFilePath(); }

// Every file of a folder, hidden ones included, with its bytes.
QMap<QString, QByteArray> Contents(const QString& folder) {
    // Files that cannot be opened are left out of the map.
    QMap<QString, QByteArray> m;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(folder + "/" + name);
        if (file.open(QIODevice::ReadOnly)) m.insert(name, file.readAll());
    }
    return m;
}

// The folder of the settings file (made when missing).
QString SettingsFolder() {
    // The folder is created when missing, so ReadOnlyFolder always has a real folder to lock.
    const QString folder = QFileInfo(SettingsFilePath()).path();
    QDir().mkpath(folder);
    return folder;
}

// Another running copy of the program: a second process that holds the autosave lock of a
// folder until it is let go.
class OtherCopy {
public:
    // Two pipes link the processes. The child reports on held whether it got an exclusive,
    // non-blocking flock on folder/.Temp.txt.lock, then blocks reading hold. The constructor waits
    // for that report and aborts unless it is 'y', so the lock is held once construction returns.
    explicit OtherCopy(const QString& folder) {
        const QByteArray lock = (folder + "/.Temp.txt.lock").toLocal8Bit();
        int held[2], hold[2];
        if (::pipe(held) != 0 || ::pipe(hold) != 0) qFatal("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only plain system calls here: the parent has threads.
            ::close(held[0]);
            ::close(hold[1]);
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0666);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            if (::write(held[1], &ok, 1) != 1) ::_exit(1);
            char c;
            // Nothing is ever written to hold. Only the parent closing its end in End gives
            // end-of-file, after which the child exits and its lock goes with it.
            while (::read(hold[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(held[1]);
        ::close(hold[0]);
        release_ = hold[1];
        char ok = 'n';
        if (::read(held[0], &ok, 1) != 1 || ok != 'y') qFatal("the other copy could not take the lock");
        ::close(held[0]);
    }
    ~OtherCopy() { End(); }
    // The other copy ends.
    void End() {
        // pid_ is set to -1 after the wait, so calling End again, or the destructor after an
        // explicit End, does nothing.
        if (pid_ <= 0) return;
        ::close(release_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// Every message about settings that cannot be saved starts this way, followed by the settings
// file's path.
const QString kCannotSave = "VELK could not save the location of the 'Param' directory: the settings file '";

}  // namespace

class ShellParamLocTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunCreatesFolderWithExample();
    void firstRunRegistersExistingFolder();
    void firstRunCannotBeLeft();
    void moveTakesEveryFile();
    void moveRefusedWhileAnotherCopyKeepsItsAutosave_data();
    void moveRefusedWhileAnotherCopyKeepsItsAutosave();
    void sameNamedFilesAreReplacedOnlyWhenChosen_data();
    void sameNamedFilesAreReplacedOnlyWhenChosen();
    void moveBrokenOffIsFinishedOrUndoneAtNextStart_data();
    void moveBrokenOffIsFinishedOrUndoneAtNextStart();
    void moveBrokenOffThatCannotBeUndoneIsTriedAgain();
    void moveLeavesSubfolderBehind();
    void moveToSameLocationRefused();
    void foldersAreComparedExactly();
    void moveThatFailsKeepsTheOldFolder_data();
    void moveThatFailsKeepsTheOldFolder();
    void settingsThatCannotBeWrittenAreReported();
    void settingsFileThatIsNoFileIsNeitherReadNorReplaced_data();
    void settingsFileThatIsNoFileIsNeitherReadNorReplaced();
    void refind_data();
    void refind();
    void refindWithoutParamCreatesOne();
    void startUpNoCreatesParamInUserData();
    void exampleDataThatCannotBeReadIsSaidSo_data();
    void exampleDataThatCannotBeReadIsSaidSo();
    void driveFailureGoesToRoot();
    void dialogSitsOnTheMainWindowAndNamesTheMenuOfItsCommand_data();
    void dialogSitsOnTheMainWindowAndNamesTheMenuOfItsCommand();
};

void ShellParamLocTest::firstRunCreatesFolderWithExample() {
    // Nothing is registered, no Param folder exists and Start is not called, so a shipped sample
    // file can be placed before the first start.
    ShellFixture f({.registerParam = false, .createParam = false, .start = false});
    ShellFixture::WriteFile(f.shippedSample + "/Sdata/Example Sub#101.dat", "shipped");
    f.win->Start();
    ParamLocDialog* d = f.win->ParamLoc();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->LoadMode(), ParamLocDialog::Mode::FirstRun);
    QCOMPARE(d->windowTitle(), QStringLiteral("VELK 'Param' Location"));
    QCOMPARE(Text(d, "lblParamPath"), QStringLiteral("Set Location for 'Param' Directory"));
    // The proposal is in the user's data folder, never beside the program.
    QCOMPARE(Box(d), f.userData + "/Param");
    QCOMPARE(d->DirPath(), f.userData);
    QVERIFY(!d->findChild<QLineEdit*>("txtParamPath")->isEnabled());
    QVERIFY(!d->findChild<QPushButton*>("cmdCancel3")->isEnabled());

    // Double-clicking the root proposes "/Param"; a folder named Param is proposed as it is.
    d->OpenFolder("/");
    QCOMPARE(Box(d), QStringLiteral("/Param"));
    QDir().mkpath(f.root.filePath("Choice/Param"));
    auto* tree = d->findChild<QTreeView*>("dirParamPath");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    // The double-click goes through the tree's own model index, the way a user's double-click
    // would.
    emit tree->doubleClicked(model->index(f.root.filePath("Choice/Param")));
    QCOMPARE(Box(d), f.root.filePath("Choice/Param"));
    d->OpenFolder(f.root.path());
    QCOMPARE(Box(d), f.param);

    // OK creates the folder and writes Example.prm into it. It also fills the user's sample data
    // folder with its own Example.prm and a copy of the shipped Sdata, then registers the folder.
    d->findChild<QPushButton*>("cmdSetPath")->click();
    QCOMPARE(f.dlg.Messages(), QStringList{kCreated});
    QCOMPARE(f.dlg.Calls()[0].message.icon, Icon::Information);
    QVERIFY(QFile::exists(f.param + "/Example.prm"));
    // The example's data is the user's own copy of what came with the program, its primary directory.
    QVERIFY(QFile::exists(f.sampleData + "/Example.prm"));
    QCOMPARE(Files(f.sampleData + "/Sdata"), QStringList{"Example Sub#101.dat"});
    // The shipped sample folder itself is never written to.
    QVERIFY(!QFile::exists(f.shippedSample + "/Example.prm"));
    QFile ex(f.param + "/Example.prm");
    QVERIFY(ex.open(QIODevice::ReadOnly));
    // The example's first line names the user's sample data folder as its primary directory.
    QVERIFY(ex.readLine().startsWith("3,66,1,6,11,1,7,,,1,6,,2,\"Example\",\"" + f.sampleData.toUtf8() + "\""));
    QCOMPARE(ReadParamPathSetting(), f.param);
    QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
    // Registering also makes the folder the current directory, and the closed dialog is deleted.
    QCOMPARE(QDir::currentPath(), Canonical(f.param));
    QVERIFY(!d->isVisible());
    Settle();
    QVERIFY(!f.win->ParamLoc());
}

void ShellParamLocTest::firstRunRegistersExistingFolder() {
    // The folder already exists, so OK only registers it and writes no example.
    ShellFixture f({.registerParam = false, .createParam = true});
    ParamLocDialog* d = f.win->ParamLoc();
    d->OpenFolder(f.root.path());
    d->cmdSetPath_Click();
    QCOMPARE(f.dlg.Messages(), QStringList{kRegistered});
    QVERIFY(!QFile::exists(f.param + "/Example.prm"));
    QCOMPARE(ReadParamPathSetting(), f.param);
}

void ShellParamLocTest::firstRunCannotBeLeft() {
    ShellFixture f({.registerParam = false, .createParam = false});
    ParamLocDialog* d = f.win->ParamLoc();
    // In first-run mode Cancel is refused with a critical message, and the dialog stays open.
    d->cmdCancel3_Click();
    QCOMPARE(f.dlg.Messages(),
             QStringList{"You cannot continue using VELK without selecting a location for the 'Param' Directory."});
    QCOMPARE(f.dlg.Calls()[0].message.icon, Icon::Critical);
    QVERIFY(d->isVisible());

    // Clicking the main window: the dialog comes back with its message.
    f.dlg.Clear();
    // Form_Deactivate plays the main window being clicked. The same dialog object shows again with
    // its own message, and still nothing is registered.
    d->Form_Deactivate();
    Settle();
    QCOMPARE(f.win->ParamLoc(), d);
    QVERIFY(d->isVisible());
    QCOMPARE(f.dlg.Messages(),
             QStringList{"You cannot use VELK without selecting a location for the param directory."});
    QVERIFY(ReadParamPathSetting().isEmpty());
}

void ShellParamLocTest::moveTakesEveryFile() {
    ShellFixture f;
    ShellFixture::WriteFile(f.param + "/Words.prm", "project");
    ShellFixture::WriteFile(f.param + "/Temp.txt", "autosave");
    QDir().mkpath(f.root.filePath("New/Param"));
    ShellFixture::WriteFile(f.root.filePath("New/Param/Words.prm"), "older copy");
    f.win->mnuMoveParam_Click();
    ParamLocDialog* d = f.win->ParamLoc();
    QCOMPARE(d->LoadMode(), ParamLocDialog::Mode::Move);
    QCOMPARE(Box(d), f.param);
    QVERIFY(d->findChild<QPushButton*>("cmdCancel3")->isEnabled());
    QCOMPARE(Text(d, "lblParamPath"), QStringLiteral("Change Location of 'Param' Directory"));
    QCOMPARE(Text(d, "lblParamPath3"), QStringLiteral("NOTE: All files in this folder will be moved to the new location."));

    d->OpenFolder(f.root.filePath("New"));
    // The older Words.prm in the target raises a same-name question first, which is message 0. Yes
    // allows the replacement, so the success message comes second.
    f.dlg.AnswerNext(Answer::Yes);  // the older copy there may be replaced
    d->cmdSetPath_Click();
    const QString target = f.root.filePath("New/Param");
    QCOMPARE(f.dlg.Messages().size(), 2);
    QCOMPARE(f.dlg.Messages()[1], kMoved);
    // Both files arrive with the source's bytes, and the emptied old folder is deleted.
    QCOMPARE(Files(target), (QStringList{"Temp.txt", "Words.prm"}));
    QFile moved(target + "/Words.prm");
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray("project"));
    QVERIFY(!QDir(f.param).exists());
    QCOMPARE(ReadParamPathSetting(), target);
    QCOMPARE(f.State().shell.ParamPath, target.toStdString());
    QCOMPARE(QDir::currentPath(), Canonical(target));
}

void ShellParamLocTest::moveRefusedWhileAnotherCopyKeepsItsAutosave_data() {
    QTest::addColumn<bool>("inTarget");
    QTest::newRow("the other copy uses the Param folder") << false;
    QTest::newRow("the other copy uses the target folder") << true;
}

void ShellParamLocTest::moveRefusedWhileAnotherCopyKeepsItsAutosave() {
    QFETCH(bool, inTarget);
    ShellFixture f;
    ShellFixture::WriteFile(f.param + "/Words.prm", "project");
    ShellFixture::WriteFile(f.param + "/Temp.txt", "this folder's autosave");
    const QString target = f.root.filePath("New/Param");
    QDir().mkpath(target);
    // In this row the target has its own Temp.txt, the one the other copy locks.
    if (inTarget) ShellFixture::WriteFile(target + "/Temp.txt", "the other copy's autosave");
    const QString used = inTarget ? target : f.param;
    // The other process holds the lock for the rest of the test, or until End is called.
    auto other = std::make_unique<OtherCopy>(used);
    // The snapshots include hidden files, so the lock file is part of what must stay unchanged.
    const auto sourceBefore = Contents(f.param);
    const auto targetBefore = Contents(target);

    f.win->mnuMoveParam_Click();
    ParamLocDialog* d = f.win->ParamLoc();
    d->OpenFolder(f.root.filePath("New"));
    d->cmdSetPath_Click();
    QCOMPARE(f.dlg.Messages(),
             QStringList{"Another copy of VELK is running with the folder '" + used +
                         "' as its 'Param' folder and keeps its autosave file there.  The 'Param' folder cannot be "
                         "moved while that copy runs: close it first, then try again."});
    QCOMPARE(f.dlg.Calls()[0].message.icon, Icon::Exclamation);
    // Both folders as they were, the other copy's lock file included.
    QCOMPARE(Contents(f.param), sourceBefore);
    QCOMPARE(Contents(target), targetBefore);
    QVERIFY(QFile::exists(used + "/.Temp.txt.lock"));
    QCOMPARE(ReadParamPathSetting(), f.param);
    QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
    QVERIFY(d->isVisible());
    // In the target row the test stops here; the destructor ends the other process.
    if (inTarget) return;

    // Once the other copy has ended, the same move goes through.
    other->End();
    f.dlg.Clear();
    d->cmdSetPath_Click();
    QCOMPARE(f.dlg.Messages(), QStringList{kMoved});
    QCOMPARE(Files(target), (QStringList{"Temp.txt", "Words.prm"}));
    QVERIFY(!QDir(f.param).exists());
}

void ShellParamLocTest::sameNamedFilesAreReplacedOnlyWhenChosen_data() {
    QTest::addColumn<QString>("target");  // "theirs": the target holds its own Alpha.prm
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("failMidMove");
    // No declines the replacement, and then nothing is moved at all.
    QTest::newRow("No: nothing replaced") << "theirs" << int(Answer::No) << false;
    // Yes, then a failure on the second file: everything is taken back, including their Alpha.prm.
    QTest::newRow("Yes, then a later file fails: all taken back") << "theirs" << int(Answer::Yes) << true;
    // An autosave in both folders is refused before any question. The queued Ok answers that
    // single refusal.
    QTest::newRow("an autosave in both folders: refused") << "autosave" << int(Answer::Ok) << false;
}

void ShellParamLocTest::sameNamedFilesAreReplacedOnlyWhenChosen() {
    QFETCH(QString, target);
    QFETCH(int, answer);
    QFETCH(bool, failMidMove);
    ShellFixture f;
    ShellFixture::WriteFile(f.param + "/Alpha.prm", "ours");
    ShellFixture::WriteFile(f.param + "/Beta.prm", "ours too");
    ShellFixture::WriteFile(f.param + "/Gamma.prm", "ours as well");
    ShellFixture::WriteFile(f.param + "/Temp.txt", "our autosave");
    const QString into = f.root.filePath("New/Param");
    ShellFixture::WriteFile(into + "/Alpha.prm", "theirs");
    if (target == "autosave") ShellFixture::WriteFile(into + "/Temp.txt", "their autosave");
    // A folder in the way of the second file: the move fails after the first was put in place.
    if (failMidMove) QVERIFY(QDir().mkpath(into + "/Beta.prm"));
    const auto sourceBefore = Contents(f.param);
    const auto targetBefore = Contents(into);

    f.win->mnuMoveParam_Click();
    ParamLocDialog* d = f.win->ParamLoc();
    d->OpenFolder(f.root.filePath("New"));
    f.dlg.AnswerNext(Answer(answer));
    // Cancel answers the failure message, which names the blocked file.
    if (failMidMove) f.dlg.AnswerNext(Answer::Cancel);
    d->cmdSetPath_Click();
    QVERIFY(f.dlg.AllAnswersUsed());
    const QStringList messages = f.dlg.Messages();
    if (target == "autosave") {
        QCOMPARE(messages,
                 QStringList{"The folder '" + into + "' already holds an autosave file (\"Temp.txt\") of an "
                             "interrupted subject, and so does the 'Param' folder '" + f.param +
                             "'.  Restore or discard the interrupted subject of the 'Param' folder first (VELK "
                             "offers it when its window is activated), then move the folder again."});
    } else {
        QCOMPARE(messages.value(0), "The folder '" + into +
                                        "' already holds files of the same names as files of the 'Param' folder: "
                                        "Alpha.prm.  Do you want to replace them with the files of the 'Param' "
                                        "folder?");
        const MessageRequest& q = f.dlg.Calls()[0].message;
        QCOMPARE(q.buttons, Buttons::YesNo);
        QCOMPARE(q.defaultButton, Answer::No);
        QCOMPARE(messages.size(), failMidMove ? 2 : 1);
        if (failMidMove) QVERIFY2(messages[1].contains(into + "/Beta.prm"), qPrintable(messages[1]));
    }
    // Byte for byte as before in both folders: no copy, no kept-aside file, no lock file left.
    QCOMPARE(Contents(f.param), sourceBefore);
    QCOMPARE(Contents(into), targetBefore);
    QCOMPARE(QDir(into + "/Beta.prm").exists(), failMidMove);  // what was in the way stays too
    QCOMPARE(ReadParamPathSetting(), f.param);
    QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
    QVERIFY(d->isVisible());
}

void ShellParamLocTest::moveBrokenOffIsFinishedOrUndoneAtNextStart_data() {
    QTest::addColumn<int>("stopAfter");
    // One row for each of steps 1 to 15, counted by the calls the move makes to its hook.
    for (int n = 1; n <= 15; ++n) QTest::addRow("stopped after step %d", n) << n;
}

// The Param folder and root/New/Param, each with files of its own, two of the same names.
QString TwoFolders(ShellFixture& f) {
    // Both folders hold ".hidden notes" and Alpha.prm, so two names clash. Beta.prm and Temp.txt
    // exist only in the source, Other.prm only in the target.
    const QString target = f.root.filePath("New/Param");
    ShellFixture::WriteFile(f.param + "/.hidden notes", "our notes");
    ShellFixture::WriteFile(f.param + "/Alpha.prm", "our Alpha");
    ShellFixture::WriteFile(f.param + "/Beta.prm", "our Beta");
    ShellFixture::WriteFile(f.param + "/Temp.txt", "our autosave");
    ShellFixture::WriteFile(target + "/.hidden notes", "their notes");
    ShellFixture::WriteFile(target + "/Alpha.prm", "their Alpha");
    ShellFixture::WriteFile(target + "/Other.prm", "theirs alone");
    return target;
}

// The move of the Param folder to root/New/Param stopped after its n-th step as a kill would
// leave it (the journal, copies and kept files stay). True when it had been registered in the
// new place by then.
bool StopMoveAfter(ShellFixture& f, int n) {
    // Stopped is thrown out of the hook to unwind cmdSetPath_Click at that step, as a kill would
    // leave the move: its journal and copies stay on disk.
    struct Stopped {};
    f.win->mnuMoveParam_Click();
    ParamLocDialog* d = f.win->ParamLoc();
    d->OpenFolder(f.root.filePath("New"));
    f.dlg.AnswerNext(Answer::Yes);  // their Alpha.prm may be replaced
    int steps = 0;
    bool registered = false;
    // A step named "moved" marks the point where the new place is registered. Any stop after it
    // counts as registered.
    SetParamMoveHook([&](const std::string& step, size_t) {
        registered = registered || step == "moved";
        if (++steps == n) throw Stopped{};
    });
    bool stopped = false;
    try {
        d->cmdSetPath_Click();
    } catch (const Stopped&) {
        stopped = true;
    }
    // The hook is cleared, so later Start calls run the recovery unhindered.
    SetParamMoveHook({});
    // A move with fewer than n steps would finish before the stop, and such a row would test
    // nothing, so the test aborts.
    if (!stopped) qFatal("the move ended before step %d", n);
    // The dialog is closed and the messages cleared, so the next Start behaves like a fresh start.
    d->Form_Deactivate();
    Settle();
    f.dlg.Clear();
    return registered;
}

// The next start finishes or undoes a broken-off move and says which.
void ShellParamLocTest::moveBrokenOffIsFinishedOrUndoneAtNextStart() {
    QFETCH(int, stopAfter);
    ShellFixture f;
    const QString target = TwoFolders(f);
    const auto sourceBefore = Contents(f.param);
    const auto targetBefore = Contents(target);
    auto moved = targetBefore;
    // The expected result of a finished move: the target's files with the source's files laid over
    // them, source bytes winning on the clashing names.
    for (auto it = sourceBefore.begin(); it != sourceBefore.end(); ++it) moved.insert(it.key(), it.value());

    const bool registered = StopMoveAfter(f, stopAfter);
    f.win->Start();
    const QString prefix = "VELK was stopped while it moved the 'Param' folder from '" + f.param + "' to '" +
                           target + "'.  ";
    // A stop after registration is finished at start-up; a stop before it is undone.
    if (registered) {
        QCOMPARE(f.dlg.Messages(),
                 QStringList{prefix + "The move has been finished: the 'Param' folder is '" + target + "'."});
        QCOMPARE(Contents(target), moved);
        QVERIFY(!QDir(f.param).exists());
        QCOMPARE(f.State().shell.ParamPath, target.toStdString());
    } else {
        QCOMPARE(f.dlg.Messages(), QStringList{prefix + "The move has been undone: the files of '" + f.param +
                                               "' are where they were, and '" + target +
                                               "' holds again what it held before."});
        QCOMPARE(Contents(f.param), sourceBefore);
        QCOMPARE(Contents(target), targetBefore);
        QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
    }
    QCOMPARE(f.dlg.Calls()[0].message.icon, Icon::Information);
    // Either way, no file with "param-move" in its name is left in the user data folder.
    QVERIFY(QDir(f.userData).entryList(QDir::Files | QDir::Hidden).filter("param-move").isEmpty());
    QVERIFY(!f.win->ParamLoc());

    // Nothing is said at the start after.
    f.dlg.Clear();
    // A second Start finds nothing left to recover and says nothing.
    f.win->Start();
    QVERIFY(f.dlg.Messages().isEmpty());
}

void ShellParamLocTest::moveBrokenOffThatCannotBeUndoneIsTriedAgain() {
    ShellFixture f;
    const QString target = TwoFolders(f);
    StopMoveAfter(f, 9);  // their Alpha.prm replaced, ours in its place
    const auto stuck = Contents(target);
    {
        // A read-only target stops the undo from putting their Alpha.prm back. The test is skipped
        // when the folder cannot be made read-only.
        test::ReadOnlyFolder lock(target.toStdString());
        if (!lock.Ready()) QSKIP(lock.Why().c_str());
        f.win->Start();
        const QStringList said = f.dlg.Messages();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains("'.  VELK could not undo the move: ") &&
                     said[0].contains("Cannot put back " + target + "/Alpha.prm from ") &&
                     said[0].endsWith(".  VELK will try again when it starts next."),
                 qPrintable(said[0]));
        QCOMPARE(f.dlg.Calls()[0].message.icon, Icon::Exclamation);
        QCOMPARE(Contents(target), stuck);

        // No new move mixes with it.
        f.dlg.Clear();
        f.win->mnuMoveParam_Click();
        ParamLocDialog* d = f.win->ParamLoc();
        QDir().mkpath(f.root.filePath("Third"));
        d->OpenFolder(f.root.filePath("Third"));
        // While the broken-off move is still pending, a new move is refused with the same message,
        // and Third/Param is never made.
        d->cmdSetPath_Click();
        QCOMPARE(f.dlg.Messages(), said);
        QVERIFY(!QDir(f.root.filePath("Third/Param")).exists());
        QCOMPARE(ReadParamPathSetting(), f.param);
        d->Form_Deactivate();
        Settle();
    }
    f.dlg.Clear();
    // With the target writable again, Start completes the undo and their Alpha.prm is back.
    f.win->Start();
    QCOMPARE(f.dlg.Messages().size(), 1);
    QVERIFY(f.dlg.Messages()[0].contains("The move has been undone"));
    QCOMPARE(Contents(target).value("Alpha.prm"), QByteArray("their Alpha"));
}

void ShellParamLocTest::moveLeavesSubfolderBehind() {
    ShellFixture f;
    ShellFixture::WriteFile(f.param + "/Words.prm");
    // Subfolders are not moved. The leftover Keep folder prevents deleting the old directory,
    // which is reported before the success message.
    ShellFixture::WriteFile(f.param + "/Keep/inner.txt");
    f.win->mnuMoveParam_Click();
    ParamLocDialog* d = f.win->ParamLoc();
    QDir().mkpath(f.root.filePath("Elsewhere"));
    d->OpenFolder(f.root.filePath("Elsewhere"));
    d->cmdSetPath_Click();
    QCOMPARE(f.dlg.Messages(), (QStringList{"VELK could not delete the old directory.", kMoved}));
    QCOMPARE(Files(f.root.filePath("Elsewhere/Param")), QStringList{"Words.prm"});
    QVERIFY(Files(f.param).isEmpty());
    QVERIFY(QFile::exists(f.param + "/Keep/inner.txt"));
    QCOMPARE(ReadParamPathSetting(), f.root.filePath("Elsewhere/Param"));
}

void ShellParamLocTest::moveToSameLocationRefused() {
    ShellFixture f;
    ShellFixture::WriteFile(f.param + "/Words.prm");
    f.win->mnuMoveParam_Click();
    ParamLocDialog* d = f.win->ParamLoc();
    // The root is the Param folder's parent, so the proposed folder is the registered one.
    d->OpenFolder(f.root.path());  // the parent: proposes the same folder
    d->cmdSetPath_Click();
    QCOMPARE(f.dlg.Messages(), QStringList{"This already is the location of the 'Param' folder."});
    QCOMPARE(f.dlg.Calls()[0].message.icon, Icon::Exclamation);
    QVERIFY(d->isVisible());
    QCOMPARE(Files(f.param), QStringList{"Words.prm"});

    // Cancel with a registered folder that exists hides it and changes nothing.
    d->cmdCancel3_Click();
    QVERIFY(!d->isVisible());
    QCOMPARE(ReadParamPathSetting(), f.param);
}

void ShellParamLocTest::foldersAreComparedExactly() {
    {
        // Another name of the registered folder is the same folder: refused, and the path stays.
        ShellFixture f;
        // Link points at the root, so Link/Param is the registered folder under another name. The
        // move is refused as the same location.
        QVERIFY(QFile::link(f.root.path(), f.root.filePath("Link")));
        f.win->mnuMoveParam_Click();
        ParamLocDialog* d = f.win->ParamLoc();
        d->OpenFolder(f.root.filePath("Link"));
        QCOMPARE(Box(d), f.root.filePath("Link/Param"));
        d->cmdSetPath_Click();
        QCOMPARE(f.dlg.Messages(), QStringList{"This already is the location of the 'Param' folder."});
        QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
        QCOMPARE(ReadParamPathSetting(), f.param);
    }
    {
        // Letters differing in case name another folder here: the files move there.
        ShellFixture f;
        // Here app and APP are treated as different folders, so the move goes ahead and APP/Param
        // is registered.
        const QString lower = f.root.filePath("app/Param"), upper = f.root.filePath("APP/Param");
        ShellFixture::WriteFile(lower + "/Words.prm", "project");
        QDir().mkpath(f.root.filePath("APP"));
        // The setting and ParamPath are pointed at the lower-case folder instead of the fixture's
        // own.
        QVERIFY(WriteParamPathSetting(lower));
        f.State().shell.ParamPath = lower.toStdString();
        f.win->mnuMoveParam_Click();
        ParamLocDialog* d = f.win->ParamLoc();
        d->OpenFolder(f.root.filePath("APP"));
        d->cmdSetPath_Click();
        QCOMPARE(f.dlg.Messages(), QStringList{kMoved});
        QCOMPARE(Files(upper), QStringList{"Words.prm"});
        QVERIFY(!QDir(lower).exists());
        QCOMPARE(ReadParamPathSetting(), upper);
    }
}

void ShellParamLocTest::moveThatFailsKeepsTheOldFolder_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("a copy cut part way, Cancel") << "limit";
    QTest::newRow("a full disk, Cancel") << "full";
    QTest::newRow("a target that cannot be written, Cancel") << "read-only";
    QTest::newRow("settings that cannot be written") << "settings";
}

void ShellParamLocTest::moveThatFailsKeepsTheOldFolder() {
    QFETCH(QString, failure);
    ShellFixture f;
    // The file size limit of 10000 bytes cuts the 40000-byte Beta.prm part way. The 3000 + 40000
    // bytes also exceed the 32768-byte small disk.
    ShellFixture::WriteFile(f.param + "/Alpha.prm", QByteArray(3000, 'a'));
    ShellFixture::WriteFile(f.param + "/Beta.prm", QByteArray(40000, 'b'));
    ShellFixture::WriteFile(f.param + "/Temp.txt", "autosave");
    const auto before = Contents(f.param);

    std::unique_ptr<test::SmallDisk> disk;
    QString parent = f.root.filePath("New");
    if (failure == "full") {
        disk = std::make_unique<test::SmallDisk>(32 * 1024);
        if (!disk->Ready()) QSKIP(disk->Why().c_str());
        // The small disk's mount point becomes the parent, so the target lies on that disk.
        parent = QString::fromStdString(disk->Path());
    }
    QDir().mkpath(parent + "/Param");
    const QString target = parent + "/Param";
    f.win->mnuMoveParam_Click();
    ParamLocDialog* d = f.win->ParamLoc();
    d->OpenFolder(parent);
    QCOMPARE(Box(d), target);
    // Rows whose failure asks a question answer it with Cancel.
    f.dlg.AnswerNext(Answer::Cancel);
    {
        std::unique_ptr<test::FileSizeLimit> limit;
        std::unique_ptr<test::ReadOnlyFolder> lock;
        if (failure == "limit") limit = std::make_unique<test::FileSizeLimit>(10000);
        if (failure == "read-only") lock = std::make_unique<test::ReadOnlyFolder>(target.toStdString());
        if (failure == "settings") lock = std::make_unique<test::ReadOnlyFolder>(SettingsFolder().toStdString());
        if (lock && !lock->Ready()) QSKIP(lock->Why().c_str());
        d->cmdSetPath_Click();
    }
    // Every row ends with exactly one message. The settings row's message starts with kCannotSave;
    // the others name the target.
    QCOMPARE(f.dlg.Messages().size(), 1);
    if (failure == "settings")
        QVERIFY2(f.dlg.Messages()[0].startsWith(kCannotSave), qPrintable(f.dlg.Messages()[0]));
    else
        QVERIFY2(f.dlg.Messages()[0].contains(target), qPrintable(f.dlg.Messages()[0]));
    // The old folder byte for byte, nothing left in the new one, the old registration.
    QCOMPARE(Contents(f.param), before);
    QVERIFY(Contents(target).isEmpty());
    QCOMPARE(ReadParamPathSetting(), f.param);
    QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
    QVERIFY(d->isVisible());
}

void ShellParamLocTest::settingsThatCannotBeWrittenAreReported() {
    // First run with the folder already present; the settings folder is then made read-only.
    ShellFixture f({.registerParam = false, .createParam = true});
    ParamLocDialog* d = f.win->ParamLoc();
    d->OpenFolder(f.root.path());
    {
        test::ReadOnlyFolder lock(SettingsFolder().toStdString());
        if (!lock.Ready()) QSKIP(lock.Why().c_str());
        d->cmdSetPath_Click();
    }
    QCOMPARE(f.dlg.Messages().size(), 1);
    QVERIFY2(f.dlg.Messages()[0].startsWith(kCannotSave), qPrintable(f.dlg.Messages()[0]));
    // A failed save registers nothing, leaves ParamPath empty and keeps the dialog open for
    // another try.
    QVERIFY(ReadParamPathSetting().isEmpty());
    QVERIFY(f.State().shell.ParamPath.empty());
    QVERIFY(d->isVisible());

    // Once the settings can be written, OK registers the folder.
    f.dlg.Clear();
    // Once the lock's scope has ended, the same button registers the folder.
    d->cmdSetPath_Click();
    QCOMPARE(f.dlg.Messages(), QStringList{kRegistered});
    QCOMPARE(ReadParamPathSetting(), f.param);
}

// What stands where the settings file should be: a pipe with no writer (a read would wait for
// ever), a link to /dev/zero (endless), a sparse file of gigabytes (read whole) and a folder.
// Start-up says so and goes on as on a first start; registering a folder does not replace it.
void ShellParamLocTest::settingsFileThatIsNoFileIsNeitherReadNorReplaced_data() {
    // kind chooses what stands at the settings path; says is the reason part of the expected
    // message.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("a pipe with no writer") << "pipe" << "Jorvin's VELK.ini: this is a pipe, not a settings file";
    QTest::newRow("a link to /dev/zero") << "device" << "Jorvin's VELK.ini: this is a device, not a settings file";
    QTest::newRow("a sparse 3 GB file") << "sparse"
                                        << "Jorvin's VELK.ini is too large: it is 3221225472 bytes, and a settings "
                                           "file may be at most 1048576 bytes (1 MiB)";
    QTest::newRow("a folder") << "folder" << "Jorvin's VELK.ini: this is a folder, not a settings file";
}

void ShellParamLocTest::settingsFileThatIsNoFileIsNeitherReadNorReplaced() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    ::alarm(60);  // a start-up that waits on the pipe ends the test instead of stalling it
    ShellFixture f({.registerParam = false, .createParam = true, .start = false});
    const QString file = SettingsFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    const QByteArray path = file.toLocal8Bit();
    // mkfifo makes a pipe that no process writes to.
    if (kind == "pipe") QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    if (kind == "device") QVERIFY(QFile::link("/dev/zero", file));
    if (kind == "sparse") {
        ShellFixture::WriteFile(file, "");
        // qint64(3) << 30 is 3221225472 bytes, far above the 1048576-byte limit. The file is
        // sparse, so no data is actually written.
        QVERIFY(QFile::resize(file, qint64(3) << 30));
    }
    if (kind == "folder") QVERIFY(QDir().mkpath(file));
    // lstat examines the entry itself without following the link. Equal inode, type and size
    // before and after show the entry was never replaced.
    struct stat before {};
    QCOMPARE(::lstat(path.constData(), &before), 0);

    f.win->Start();
    // Start reports the refusal and goes on with the first-run dialog.
    QCOMPARE(f.dlg.Messages(), QStringList{"VELK did not read its settings: the settings file '" + file +
                                           "' is refused: " + says +
                                           ".  VELK goes on as if it had none, and will not replace that file."});
    QCOMPARE(f.dlg.Calls()[0].message.icon, Icon::Exclamation);
    ParamLocDialog* d = f.win->ParamLoc();
    QVERIFY2(d, "no first-start dialog");
    QCOMPARE(d->LoadMode(), ParamLocDialog::Mode::FirstRun);

    f.dlg.Clear();
    d->OpenFolder(f.root.path());
    d->cmdSetPath_Click();
    // Registering gives the same reason and writes nothing.
    QCOMPARE(f.dlg.Messages(), QStringList{kCannotSave + file + "' is refused: " + says +
                                           ".  The registered location stays as it was."});
    QVERIFY(d->isVisible());
    QVERIFY(f.State().shell.ParamPath.empty());
    struct stat after {};
    QCOMPARE(::lstat(path.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    ::alarm(0);
}

void ShellParamLocTest::refind_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes: back to the registered place") << int(Answer::Yes);
    QTest::newRow("No: register where it is") << int(Answer::No);
    QTest::newRow("Cancel: nothing") << int(Answer::Cancel);
}

void ShellParamLocTest::refind() {
    QFETCH(int, answer);
    // The registered folder has gone (its parent is still there); the files now sit in Found/Param.
    ShellFixture f({.registerParam = true, .createParam = false, .start = false});
    const QString found = f.root.filePath("Found/Param");
    ShellFixture::WriteFile(found + "/Words.prm");
    ShellFixture::WriteFile(found + "/Temp.txt");
    f.dlg.AnswerNext(Answer::Yes);
    f.win->Start();
    QCOMPARE(f.dlg.Calls()[0].message.title, QStringLiteral("Warning"));
    QVERIFY(f.dlg.Messages()[0].startsWith("The 'Param' directory has been moved or deleted."));
    QVERIFY(f.dlg.Messages()[0].contains("'" + f.userData + "/Param'.  Do you want to browse"));
    ParamLocDialog* d = f.win->ParamLoc();
    QVERIFY(d);
    QCOMPARE(d->LoadMode(), ParamLocDialog::Mode::Refind);
    QCOMPARE(Box(d), f.param);
    QCOMPARE(Text(d, "lblParamPath"), QStringLiteral("Select Location of 'Param' Directory"));

    f.dlg.Clear();
    d->OpenFolder(f.root.filePath("Found"));
    f.dlg.AnswerNext(Answer(answer));
    d->cmdSetPath_Click();
    // With a Param folder found elsewhere, the dialog asks whether to move it back to the
    // registered place.
    const QString question = "Do you want to restore this directory to the original 'Param' location at: '" +
                             f.param + "'?  If you select 'No' then VELK will register its current location.";
    QCOMPARE(f.dlg.Messages().value(0), question);
    QCOMPARE(f.dlg.Calls()[0].message.buttons, Buttons::YesNoCancel);

    switch (Answer(answer)) {
        // Yes moves the files back to the registered place, deletes Found/Param and closes the
        // dialog.
        case Answer::Yes:
            QCOMPARE(f.dlg.Messages().value(1), kMoved);
            QCOMPARE(Files(f.param), (QStringList{"Temp.txt", "Words.prm"}));
            QVERIFY(!QDir(found).exists());
            QCOMPARE(ReadParamPathSetting(), f.param);
            QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
            QVERIFY(!d->isVisible());
            break;
        // No registers Found/Param where it is and moves nothing.
        case Answer::No:
            QCOMPARE(f.dlg.Messages().value(1), kRegistered);
            QCOMPARE(Files(found), (QStringList{"Temp.txt", "Words.prm"}));
            QVERIFY(!QDir(f.param).exists());
            QCOMPARE(ReadParamPathSetting(), found);
            QCOMPARE(f.State().shell.ParamPath, found.toStdString());
            QVERIFY(!d->isVisible());
            break;
        // Cancel changes nothing and leaves the dialog open.
        default:
            QCOMPARE(f.dlg.Messages().size(), 1);
            QCOMPARE(Files(found), (QStringList{"Temp.txt", "Words.prm"}));
            QVERIFY(!QDir(f.param).exists());
            QCOMPARE(ReadParamPathSetting(), f.param);
            QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
            QVERIFY(d->isVisible());
            break;
    }
}

void ShellParamLocTest::refindWithoutParamCreatesOne() {
    ShellFixture f({.registerParam = true, .createParam = false, .start = false});
    f.dlg.AnswerNext(Answer::Yes);
    f.win->Start();
    ParamLocDialog* d = f.win->ParamLoc();
    QDir().mkpath(f.root.filePath("Empty"));
    f.dlg.Clear();
    // The chosen folder has no Param inside. OK makes an empty Param there, reports it as a move
    // and registers it.
    d->OpenFolder(f.root.filePath("Empty"));
    d->cmdSetPath_Click();
    QCOMPARE(f.dlg.Messages(), QStringList{kMoved});
    QVERIFY(QDir(f.root.filePath("Empty/Param")).exists());
    QVERIFY(Files(f.root.filePath("Empty/Param")).isEmpty());
    QCOMPARE(ReadParamPathSetting(), f.root.filePath("Empty/Param"));
}

// Both places that make the example (the first start's dialog, and making the registered folder
// again) say when the example's data that comes with the program could not be copied, rather
// than say nothing; the project is made all the same.
void ShellParamLocTest::exampleDataThatCannotBeReadIsSaidSo_data() {
    QTest::addColumn<bool>("firstRun");
    QTest::newRow("first start") << true;
    QTest::newRow("registered folder gone, made again") << false;
}

void ShellParamLocTest::exampleDataThatCannotBeReadIsSaidSo() {
    QFETCH(bool, firstRun);
    ShellFixture f({.registerParam = !firstRun, .createParam = false, .start = false});
    // Deleting the shipped sample makes copying the example's data fail.
    QVERIFY(QDir(f.shippedSample).removeRecursively());
    if (firstRun) {
        f.win->Start();
        QVERIFY(f.win->ParamLoc());
        f.win->ParamLoc()->OpenFolder(f.userData);
        f.win->ParamLoc()->findChild<QPushButton*>("cmdSetPath")->click();
    } else {
        // No at the start-up warning makes a new Param folder in the user data folder, as in
        // startUpNoCreatesParamInUserData.
        f.dlg.AnswerNext(Answer::No);
        f.win->Start();
    }
    const QString said = "VELK made the example project, but not its data: the example's data that comes with VELK, " +
                         f.shippedSample + ", cannot be read (it is not there), so its data folder " + f.sampleData +
                         " holds no subjects; once that can be read (whoever installed VELK can install it again), "
                         "copy its Sdata folder into the data folder.";
    const QStringList messages = f.dlg.Messages();
    // Only the last two messages are compared, so the start-up warning in the second row does not
    // matter. The data warning comes just before kCreated.
    QCOMPARE(messages.mid(messages.size() - 2), (QStringList{said, kCreated}));
    QVERIFY(QFile::exists(f.userData + "/Param/Example.prm"));
    QVERIFY(QFile::exists(f.sampleData + "/Example.prm"));
    QVERIFY(Files(f.sampleData + "/Sdata").isEmpty());
    Settle();
}

void ShellParamLocTest::startUpNoCreatesParamInUserData() {
    ShellFixture f({.registerParam = true, .createParam = false, .start = false});
    // No at the start-up warning makes and registers userData/Param with the example. Message 0 is
    // the warning and message 1 is kCreated.
    f.dlg.AnswerNext(Answer::No);
    f.win->Start();
    const QString made = f.userData + "/Param";
    QCOMPARE(f.dlg.Messages().value(1), kCreated);
    QVERIFY(QFile::exists(made + "/Example.prm"));
    QVERIFY(QFile::exists(f.sampleData + "/Example.prm"));
    QCOMPARE(ReadParamPathSetting(), made);
    QCOMPARE(f.State().shell.ParamPath, made.toStdString());
    QVERIFY(!f.win->ParamLoc());
}

void ShellParamLocTest::driveFailureGoesToRoot() {
    ShellFixture f;
    f.win->mnuMoveParam_Click();
    ParamLocDialog* d = f.win->ParamLoc();
    auto* drives = d->findChild<QComboBox*>("drvParamPath");
    const QString gone = f.root.filePath("NoSuchVolume");
    // A drive entry for a folder that does not exist is added and selected, so the change fails.
    drives->addItem(gone, gone);
    drives->setCurrentIndex(drives->count() - 1);
    // Retry repeats the failure once. Cancel then falls back to the root "/".
    f.dlg.AnswerNext(Answer::Retry);
    f.dlg.AnswerNext(Answer::Cancel);
    d->drvParamPath_Change();
    const QString path = "Path not found.  Please verify that the correct disk is in the drive.";
    QCOMPARE(f.dlg.Messages(), (QStringList{path, path}));
    QCOMPARE(f.dlg.Calls()[0].message.buttons, Buttons::RetryCancel);
    QCOMPARE(d->DirPath(), QStringLiteral("/"));
    QCOMPARE(drives->currentData().toString(), QStringLiteral("/"));
    QCOMPARE(QDir::currentPath(), QStringLiteral("/"));
    // After the fallback, both of the dialog's error flags are back at 0.
    QCOMPARE(d->TrapError, 0);
    QCOMPARE(d->RetryFlag, 0);

    // A volume that is there: the lists move to it and the box proposes its Param.
    drives->setCurrentIndex(drives->findData("/"));
    d->drvParamPath_Change();
    QCOMPARE(Box(d), QStringLiteral("/Param"));
}

QTEST_MAIN(ShellParamLocTest)
#include "shell_paramloc_test.moc"

void ShellParamLocTest::dialogSitsOnTheMainWindowAndNamesTheMenuOfItsCommand_data() {
    QTest::addColumn<bool>("registered");
    QTest::newRow("first run") << false;
    QTest::newRow("registered folder gone") << true;
}

// The window manager puts a window without an owner anywhere; this one belongs to the main
// window and comes up over its middle. Its note sends the user to the menu that really holds
// "Change 'Param' Folder Location".
void ShellParamLocTest::dialogSitsOnTheMainWindowAndNamesTheMenuOfItsCommand() {
    QFETCH(bool, registered);
    ShellFixture f({.registerParam = registered, .createParam = false, .start = false});
    // The main window is moved off its default place, so the centring check below means something.
    f.win->move(310, 170);
    // In the registered row, the start-up warning needs Yes before the dialog opens.
    if (registered) f.dlg.AnswerNext(Answer::Yes);
    f.win->Start();
    ParamLocDialog* d = f.win->ParamLoc();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->parentWidget(), f.win.get());
    QVERIFY(d->isWindow());
    const QPoint off = d->frameGeometry().center() - f.win->frameGeometry().center();
    // The two frame centres may differ by at most 3 pixels on each axis.
    QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));

    QString menu;
    // Finds the top menu that holds mnuMoveParam, with '&' stripped from its caption. The dialog's
    // note must name that menu, which is "Tools".
    for (QAction* top : f.win->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(f.Menu("mnuMoveParam"))) menu = top->text().remove('&');
    QCOMPARE(menu, QStringLiteral("Tools"));
    QVERIFY2(Text(d, "lblParamPath3").endsWith("on the '" + menu + "' menu."), qPrintable(Text(d, "lblParamPath3")));
}
