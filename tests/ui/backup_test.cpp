// Tools > Create New Backup with the backup-location chooser, and Tools > Restore From Backup.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "support/ShellFixture.h"

using namespace velk;

namespace {

// The question is split where the backup path goes: refreshExistingBackup builds the full expected
// text from this start, the project's backup directory and the closing sentence about 'No' and a
// new location.
const QString kRefreshQuestionStart =
    "This feature will create a new backup of all the entered data for the current project.  This project's data "
    "already has a backup location at: '";
// Shown once the chooser has made a backup at a new or an existing location; when the chosen
// folder already exists it is the only message.
const QString kCreated = "The backup directory and files were successfully created.";
// Shown after a refresh of the backup the project already names; failedBackupCancelled checks that
// it never appears when the copy fails and is cancelled.
const QString kUpdated = "The backup data files were updated.";
// The last of the three calls of a successful restore, with the title "Restore" and an information
// icon.
const QString kRestored = "The data was successfully restored.";
// Expected as the last message when the chosen project file names no backup location; the project
// of that file still ends up open.
const QString kNoBackup =
    "There was not a backup location for this project.  If you saved one manually you can create an 'Sdata' folder "
    "in your primary directory and copy all data (.dat) files to it.  You can determine your primary directory by "
    "selecting 'Options', 'View Parameters', then 'Next'.";
// The damaged-file restore expects this text followed by a newline, the file's name and the point
// where its reading stopped.
const QString kFormat = "This is not a valid file format.  Please select a different file.";

// An unreadable or absent file gives an empty array, so checks that must tell absence from
// emptiness use QFileInfo::exists instead.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only plain files, sorted by name, so the Unfinished subfolder never shows up and expected lists
// can be written in a fixed order.
QStringList Names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The project "Recall" (prefix "Rec") with two finished subjects and one unfinished, open;
// with a backup directory root/Backup (and its Sdata) or none.
struct BackupProject {
    ShellFixture f;
    QString primary, backup, prm;
    // The order matters: the primary path is known before subject files are written under it, the
    // backup's Sdata exists before the project names it, and every subject file exists before the
    // project is opened so that opening sees them.
    explicit BackupProject(bool withBackup) {
        primary = f.PrimaryFor("Recall");
        // "(none)" is the project-file value for no backup location, the same as the ProjectFields
        // default.
        backup = withBackup ? f.root.filePath("Backup") : QStringLiteral("(none)");
        if (withBackup) QDir().mkpath(backup + "/Sdata");
        // Only the backup field is set; every other field keeps the small default project with the
        // prefix "Rec".
        prm = f.WriteProject("Recall", {.backup = backup});
        ShellFixture::WriteFile(primary + "/Sdata/Rec Sub#1.dat", "subject 1");
        ShellFixture::WriteFile(primary + "/Sdata/Rec Sub#2.dat", "subject 2");
        // Subject 3 lies in Unfinished: it makes opening ask its question and is never among the
        // files a backup copies, which is why every expected Sdata list holds only subjects 1 and
        // 2.
        ShellFixture::WriteFile(primary + "/Sdata/Unfinished/Rec Sub#3.dat", "subject 3");
        // The answer is queued before the open because the question comes during it; without it
        // the question would land in dlg.Unexpected().
        f.dlg.AnswerNext(Answer::No);  // the unfinished-business question
        opened = f.OpenProject(prm);
        // Clearing drops the calls and messages of the opening, so each test counts its dialogs
        // from zero.
        f.dlg.Clear();
    }
    // Find, not Require: null instead of stopping the run when the box is absent.
    QLineEdit* Box() const { return f.Find<QLineEdit>("txtParamPath"); }
    void Ok() const { f.Find<QPushButton>("cmdSetPath")->click(); }
    // The chooser counts as up while the window shows its frame fraParamPath.
    bool ChooserUp() const { return f.win->FrameShown("fraParamPath"); }
    // Set from OpenProject in the constructor body; tests check it before relying on the open
    // project.
    bool opened = false;
};

// True only when all four standard menu items are enabled; tests use it to see that the menus were
// given back after an action ended or was cancelled.
bool StandardOn(const ShellFixture& f) {
    for (const char* n : {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"})
        if (!f.Menu(n)->isEnabled()) return false;
    return true;
}

}  // namespace

// Each slot is one test and builds its own BackupProject, so nothing on disk or in the window
// carries over from one slot to the next.
class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void withoutBackupGoesStraightToChooser();
    void refreshExistingBackup();
    void cancelOfQuestionDoesNothing();
    void chooserMakesNewBackupWithBackupCopy();
    void chooserRefusesPathWithoutRoot();
    void chooserRefusesThePrimaryUnderAnotherName();
    void chooserNotCreatingLeavesSettings();
    void chooserCancelHides();
    void failedBackupCancelled();
    void restoreFromBackupCopy();
    void restoreProjectWithoutBackupLocation();
    void restoreDeclinedOrCancelled();
    void restoreDamagedFileOffersDialogAgain();
};

// With no backup location the menu skips the question and shows the chooser at once: no dialog
// call at all, and the box starts at "/".
void BackupTest::withoutBackupGoesStraightToChooser() {
    BackupProject b(false);
    QVERIFY(b.opened);
    QVERIFY(b.f.Menu("mnubackup")->isEnabled());
    b.f.Menu("mnubackup")->trigger();
    QVERIFY(b.f.dlg.Calls().empty());
    QVERIFY(b.ChooserUp());
    QCOMPARE(b.Box()->text(), QStringLiteral("/"));
    // The menus stay as they were.
    QVERIFY(b.f.Menu("mnubackup")->isEnabled());
    QVERIFY(StandardOn(b.f));
}

void BackupTest::refreshExistingBackup() {
    BackupProject b(true);
    QVERIFY(b.opened);
    // No on the opening question means refresh the data at the location the project already has.
    b.f.dlg.AnswerNext(Answer::No);
    b.f.Menu("mnubackup")->trigger();

    const auto& calls = b.f.dlg.Calls();
    // Exactly two calls: the question, then the update message.
    QCOMPARE(calls.size(), size_t(2));
    const MessageRequest& q = calls[0].message;
    QCOMPARE(q.text, kRefreshQuestionStart + b.backup +
                         "'.  To recreate or refresh the data at this location, select 'No'.  Do you want to specify "
                         "a new backup location?");
    QCOMPARE(q.buttons, Buttons::YesNoCancel);
    QCOMPARE(q.icon, Icon::Information);
    QCOMPARE(q.defaultButton, Answer::No);
    QCOMPARE(calls[1].message.text, kUpdated);
    QCOMPARE(calls[1].message.icon, Icon::Information);

    // Only the finished subjects are copied; the unfinished subject 3 is not.
    QCOMPARE(Names(b.backup + "/Sdata"), (QStringList{"Rec Sub#1.dat", "Rec Sub#2.dat"}));
    QCOMPARE(Read(b.backup + "/Sdata/Rec Sub#2.dat"), QByteArray("subject 2"));
    // The project file is copied into the backup folder under its own name, byte for byte.
    QCOMPARE(Read(b.backup + "/Recall.prm"), Read(b.prm));
    QVERIFY(!b.ChooserUp());
    QCOMPARE(QString::fromStdString(b.f.State().params.BackupPath), b.backup);
}

// Cancel on the question makes one call and copies nothing: the backup's Sdata, empty since the
// constructor made it, stays empty.
void BackupTest::cancelOfQuestionDoesNothing() {
    BackupProject b(true);
    b.f.dlg.AnswerNext(Answer::Cancel);
    b.f.Menu("mnubackup")->trigger();
    QCOMPARE(b.f.dlg.Calls().size(), size_t(1));
    QVERIFY(!b.ChooserUp());
    QVERIFY(Names(b.backup + "/Sdata").isEmpty());

    // Yes goes on to the chooser.
    b.f.dlg.AnswerNext(Answer::Yes);
    b.f.Menu("mnubackup")->trigger();
    QVERIFY(b.ChooserUp());
    QVERIFY(b.f.dlg.Unexpected().isEmpty());
}

void BackupTest::chooserMakesNewBackupWithBackupCopy() {
    BackupProject b(true);
    // Read before the run so the end can check that the project file was left byte for byte.
    const QByteArray projectFile = Read(b.prm);
    b.f.dlg.AnswerNext(Answer::Yes);
    b.f.Menu("mnubackup")->trigger();
    QVERIFY(b.ChooserUp());

    const QString target = b.f.root.filePath("Elsewhere/New Backup");
    // The box gets a trailing slash; the expected question names the folder without it.
    b.Box()->setText(target + "/");
    b.f.dlg.Clear();
    b.f.dlg.AnswerNext(Answer::Yes);  // create it
    b.Ok();

    const auto& calls = b.f.dlg.Calls();
    QCOMPARE(calls.size(), size_t(2));
    // Yes is the default here, unlike the refresh question, whose default is No.
    QCOMPARE(calls[0].message.text, "'" + target + "' Directory does not exist.  Do you wish to create it?");
    QCOMPARE(calls[0].message.buttons, Buttons::YesNoCancel);
    QCOMPARE(calls[0].message.icon, Icon::None);
    QCOMPARE(calls[0].message.defaultButton, Answer::Yes);
    QCOMPARE(calls[1].message.text, kCreated);
    QVERIFY(!b.ChooserUp());

    QCOMPARE(Names(target + "/Sdata"), (QStringList{"Rec Sub#1.dat", "Rec Sub#2.dat"}));
    const QString copy = target + "/Recall Backup.prm";
    // The first line of the copy, split on commas into its 20 fields: field 7 must still hold the
    // old backup path, field 15 the new location and field 19 the tag "VB Backup" in place of the
    // project's own tag.
    const QStringList fields = QString::fromUtf8(Read(copy)).section("\r\n", 0, 0).split(',');
    QCOMPARE(fields.size(), 20);
    QCOMPARE(fields[7], "\"" + b.backup + "\"");
    QCOMPARE(fields[15], "\"" + target + "\"");
    QCOMPARE(fields[19], QStringLiteral("\"VB Backup\""));
    // The project file keeps its own backup directory; subject files now go to the new one.
    QCOMPARE(Read(b.prm), projectFile);
    // The open project now sends subject files to the new location and keeps the old one as
    // OrigBackupPath.
    QCOMPARE(QString::fromStdString(b.f.State().params.BackupPath), target);
    QCOMPARE(QString::fromStdString(b.f.State().params.OrigBackupPath), b.backup);
}

// A relative path is refused with an exclamation and the chooser stays; nothing is created
// relative to the working folder, and both backup settings keep their values.
void BackupTest::chooserRefusesPathWithoutRoot() {
    BackupProject b(false);
    b.f.Menu("mnubackup")->trigger();
    b.Box()->setText("Backups/Recall");
    b.Ok();
    QCOMPARE(b.f.dlg.Messages(), QStringList{"Invalid format. Please redo."});
    QCOMPARE(b.f.dlg.Calls()[0].message.icon, Icon::Exclamation);
    QVERIFY(b.ChooserUp());
    QCOMPARE(b.f.State().params.BackupPath, std::string("(none)"));
    QCOMPARE(b.f.State().params.OrigBackupPath, std::string());
    QVERIFY(!QFileInfo::exists(QDir::current().filePath("Backups")));
}

void BackupTest::chooserRefusesThePrimaryUnderAnotherName() {
    // Each save would write a subject twice into one file, and the backup would be none.
    BackupProject b(false);
    // QFile::link makes a symbolic link on Unix-like systems; the test stops if it cannot.
    QVERIFY(QFile::link(b.primary, b.f.root.filePath("Alias")));
    // Three spellings of the primary directory: with a trailing "/.", with a doubled leading slash
    // ("/" before an absolute path), and through the symbolic link Alias; each must be recognised
    // as the same folder.
    for (const QString& box : {b.primary + "/.", "/" + b.primary, b.f.root.filePath("Alias")}) {
        // Cleared each round so Messages holds only that round's refusal; the menu is triggered
        // again so each attempt starts from the chooser as the menu shows it.
        b.f.dlg.Clear();
        b.f.Menu("mnubackup")->trigger();
        b.Box()->setText(box);
        b.Ok();
        QCOMPARE(b.f.dlg.Messages(), QStringList{"The primary and backup directories cannot be the same."});
        QVERIFY(b.ChooserUp());
        QCOMPARE(b.f.State().params.BackupPath, std::string("(none)"));
        QVERIFY(!QFileInfo::exists(b.primary + "/Recall Backup.prm"));
    }
}

void BackupTest::chooserNotCreatingLeavesSettings() {
    BackupProject b(false);
    b.f.Menu("mnubackup")->trigger();
    const QString target = b.f.root.filePath("Missing");
    // No and Cancel to the create question both leave the chooser up and create nothing; the
    // dialog log is not cleared in the loop, and only files and settings are checked.
    for (Answer a : {Answer::No, Answer::Cancel}) {
        b.Box()->setText(target);
        b.f.dlg.AnswerNext(a);
        b.Ok();
        QVERIFY(b.ChooserUp());
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(b.f.State().params.BackupPath, std::string("(none)"));
    }
    // An existing folder is taken without a question.
    const QString there = b.f.root.filePath("There");
    // An existing folder is used without asking, so the only message is kCreated and the project's
    // backup copy appears there.
    QDir().mkpath(there);
    b.f.dlg.Clear();
    b.Box()->setText(there);
    b.Ok();
    QCOMPARE(b.f.dlg.Messages(), QStringList{kCreated});
    QVERIFY(QFileInfo::exists(there + "/Recall Backup.prm"));
}

void BackupTest::chooserCancelHides() {
    BackupProject b(false);
    b.f.Menu("mnubackup")->trigger();
    b.Box()->setText(b.f.root.filePath("Anything"));
    // cmdCancel3 closes the chooser without any dialog and without touching the backup setting.
    b.f.Find<QPushButton>("cmdCancel3")->click();
    QVERIFY(!b.ChooserUp());
    QVERIFY(b.f.dlg.Calls().empty());
    QCOMPARE(b.f.State().params.BackupPath, std::string("(none)"));
}

void BackupTest::failedBackupCancelled() {
    // A file where the backup's Sdata folder should be: the folder cannot be made.
    BackupProject b(true);
    // A plain file named Sdata takes the place of the backup's Sdata folder, so the folder for the
    // subject copies cannot be made.
    QDir(b.backup + "/Sdata").removeRecursively();
    ShellFixture::WriteFile(b.backup + "/Sdata", "in the way");
    // With the menus off, triggering the disabled menu action would do nothing in Qt, so the
    // handler is called by name; the menus being off also lets the end check that Cancel turned
    // them back on.
    b.f.win->TurnOffMnu();
    b.f.dlg.AnswerNext(Answer::No);     // refresh the existing backup
    b.f.dlg.AnswerNext(Answer::Retry);  // the failure again
    b.f.dlg.AnswerNext(Answer::Cancel);
    QVERIFY(b.f.win->CallCommand("mnubackup_Click"));

    const auto& calls = b.f.dlg.Calls();
    // Three calls: the refresh question, then the Retry/Cancel failure twice, once for the first
    // try and once after Retry.
    QCOMPARE(calls.size(), size_t(3));
    QCOMPARE(calls[1].message.buttons, Buttons::RetryCancel);
    QCOMPARE(calls[2].message.buttons, Buttons::RetryCancel);
    QVERIFY(!b.f.dlg.Messages().contains(kUpdated));
    QVERIFY(!b.f.dlg.Messages().contains(kCreated));
    // Cancel gives the menus back.
    QVERIFY(StandardOn(b.f));
    QVERIFY(b.f.Menu("mnubackup")->isEnabled());
    // Proceed is back at 1 after the cancelled failure.
    QCOMPARE(int(b.f.State().shell.Proceed), 1);

    // In the chooser, a cancelled failure leaves the project's backup settings as they were.
    b.f.dlg.Clear();
    const QString blocked = b.f.root.filePath("Blocked");
    // WriteFile makes the Blocked folder and puts a file named Sdata in it, so the new location
    // exists (no create question) but its Sdata cannot be made.
    ShellFixture::WriteFile(blocked + "/Sdata", "in the way");
    b.f.dlg.AnswerNext(Answer::Yes);     // a new location
    b.f.Menu("mnubackup")->trigger();
    b.Box()->setText(blocked);
    b.f.dlg.AnswerNext(Answer::Cancel);  // the failure
    b.Ok();
    QVERIFY(b.ChooserUp());
    // The cancelled failure leaves BackupPath at the project's old location, OrigBackupPath empty
    // and no project copy in Blocked, with the chooser still up for another try.
    QCOMPARE(QString::fromStdString(b.f.State().params.BackupPath), b.backup);
    QVERIFY(b.f.State().params.OrigBackupPath.empty());
    QVERIFY(!QFileInfo::exists(blocked + "/Recall Backup.prm"));
}

void BackupTest::restoreFromBackupCopy() {
    BackupProject b(true);
    // A new backup elsewhere, with its backup copy.
    const QString target = b.f.root.filePath("Backup2");
    // Backup2 exists beforehand, so Ok makes the backup without the create question; afterwards
    // Backup2 holds the two subjects and "Recall Backup.prm".
    QDir().mkpath(target);
    b.f.dlg.AnswerNext(Answer::Yes);
    b.f.Menu("mnubackup")->trigger();
    b.Box()->setText(target);
    b.Ok();
    QVERIFY(QFileInfo::exists(target + "/Recall Backup.prm"));

    // The primary data and the project file are lost.
    QDir(b.primary).removeRecursively();
    // With the project file and the primary data gone, only the copy in Backup2 can bring the
    // project back.
    QFile::remove(b.prm);
    b.f.dlg.Clear();

    // Yes to the restore question, then the open dialog answered with the copy "Recall
    // Backup.prm".
    b.f.dlg.AnswerNext(Answer::Yes);
    b.f.dlg.FileNext(target + "/Recall Backup.prm");
    b.f.Menu("mnuRestore")->trigger();

    const auto& calls = b.f.dlg.Calls();
    // Three calls: the question with default No, the open dialog starting in the Param folder with
    // a PRM filter, and the success message.
    QCOMPARE(calls.size(), size_t(3));
    QCOMPARE(calls[0].message.title, QStringLiteral("Restore from Backup"));
    QCOMPARE(calls[0].message.buttons, Buttons::YesNoCancel);
    QCOMPARE(calls[0].message.icon, Icon::Exclamation);
    QCOMPARE(calls[0].message.defaultButton, Answer::No);
    QCOMPARE(calls[1].kind, QStringLiteral("open"));
    QCOMPARE(calls[1].title, QStringLiteral("Please select a (.prm) file."));
    QCOMPARE(calls[1].folder, b.f.param);
    QCOMPARE(calls[1].filter, QStringLiteral("PRM files (*.prm)|*.prm|All files (*.*)| *.*"));
    QCOMPARE(calls[2].message.text, kRestored);
    QCOMPARE(calls[2].message.title, QStringLiteral("Restore"));
    QCOMPARE(calls[2].message.icon, Icon::Information);

    // The project is open again under its own backup directory, marked as a project file.
    const AppState& s = b.f.State();
    QVERIFY(s.params.IsOpen());
    // The restored project uses the backup directory its copy recorded as the old one, not
    // Backup2, and carries the project's own tag again instead of "VB Backup".
    QCOMPARE(QString::fromStdString(s.params.BackupPath), b.backup);
    QCOMPARE(s.params.VersionTag, std::string("VB Version"));
    QVERIFY(!s.shell.Restoring);
    const QString line1 = QString::fromUtf8(Read(b.prm)).section("\r\n", 0, 0);
    // The rewritten project file's first line ends with the backup path, the file name, 0, an
    // empty field and the tag.
    QVERIFY(line1.endsWith("\"" + b.backup + "\",\"Recall.prm\",0,,\"VB Version\""));
    // A copy of the project file also lands in the primary directory, and the primary Sdata is
    // refilled with subjects 1 and 2.
    QCOMPARE(Read(b.primary + "/Recall.prm"), Read(b.prm));
    QCOMPARE(Names(b.primary + "/Sdata"), (QStringList{"Rec Sub#1.dat", "Rec Sub#2.dat"}));
    // While restoring, the project file is not written into the backup directory.
    QVERIFY(!QFileInfo::exists(b.backup + "/Recall.prm"));
    QVERIFY(!QFileInfo::exists(target + "/Recall.prm"));
    QVERIFY(b.f.Menu("mnubackup")->isEnabled());
    QVERIFY(StandardOn(b.f));
    QCOMPARE(b.f.Find<QLabel>("lblProject")->text(), QStringLiteral("Recall"));
}

void BackupTest::restoreProjectWithoutBackupLocation() {
    BackupProject b(false);
    // A second project, Other with prefix "Oth", keeping the default "(none)" backup.
    const QString other = b.f.WriteProject("Other", {.abbr = "Oth"});
    b.f.dlg.AnswerNext(Answer::Yes);
    b.f.dlg.FileNext(other);
    b.f.Menu("mnuRestore")->trigger();
    QCOMPARE(b.f.dlg.Messages().last(), kNoBackup);
    QCOMPARE(b.f.dlg.Calls().back().message.icon, Icon::Exclamation);
    // The chosen file is opened all the same: the project is now Other, restoring is over and the
    // menus, Enter included, are on.
    QCOMPARE(b.f.State().params.PrmFile, std::string("Other.prm"));
    QVERIFY(!b.f.State().shell.Restoring);
    QVERIFY(StandardOn(b.f));
    QVERIFY(b.f.Menu("mnuEnter")->isEnabled());
}

void BackupTest::restoreDeclinedOrCancelled() {
    // Each round builds a new BackupProject, so No and Cancel each start from a freshly opened
    // Recall: one call, and Recall stays open.
    for (Answer a : {Answer::No, Answer::Cancel}) {
        BackupProject b(false);
        b.f.dlg.AnswerNext(a);
        b.f.Menu("mnuRestore")->trigger();
        QCOMPARE(b.f.dlg.Calls().size(), size_t(1));
        QCOMPARE(b.f.State().params.PrmFile, std::string("Recall.prm"));
    }
    // A cancelled file dialog: no message, the menus back, the flag down.
    BackupProject b(true);
    b.f.dlg.AnswerNext(Answer::Yes);
    // nullopt answers the open dialog as cancelled.
    b.f.dlg.FileNext(std::nullopt);
    b.f.Menu("mnuRestore")->trigger();
    // Two calls, the question and the dialog, with no message after it.
    QCOMPARE(b.f.dlg.Calls().size(), size_t(2));
    QVERIFY(!b.f.State().shell.Restoring);
    QCOMPARE(int(b.f.State().shell.Proceed), 1);
    QVERIFY(StandardOn(b.f));
}

void BackupTest::restoreDamagedFileOffersDialogAgain() {
    BackupProject b(true);
    const QString damaged = b.f.root.filePath("Damaged.prm");
    ShellFixture::WriteFile(damaged, "2,10,0");
    b.f.dlg.AnswerNext(Answer::Yes);
    b.f.dlg.FileNext(damaged);
    // The second answer serves the open dialog offered again after the format message; nullopt
    // ends the restore there.
    b.f.dlg.FileNext(std::nullopt);
    b.f.Menu("mnuRestore")->trigger();
    // The first message, the restore question, is taken from the log itself; only the format
    // message is checked word for word.
    QCOMPARE(b.f.dlg.Messages(), (QStringList{b.f.dlg.Messages().first(), kFormat + "\nDamaged.prm: the file ends before field 11 of line 1"}));
    int dialogs = 0;
    // Both open dialogs are counted: the first one and the one offered again.
    for (const auto& c : b.f.dlg.Calls()) dialogs += c.kind == QStringLiteral("open");
    QCOMPARE(dialogs, 2);
    // After the failed restore no project is open, restoring is over and the menus are back.
    QVERIFY(!b.f.State().params.IsOpen());
    QVERIFY(!b.f.State().shell.Restoring);
    QVERIFY(StandardOn(b.f));
    QVERIFY(b.f.dlg.Unexpected().isEmpty());
}

QTEST_MAIN(BackupTest)
#include "backup_test.moc"
