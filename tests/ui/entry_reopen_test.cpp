// Subjects kept and reopened: Save Incomplete Subject, Unfinished Business, Read Old Data with
// its Browse, and the recovery of an interrupted subject from the autosave file.
#include <QDir>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "entry/AutosaveLock.h"
#include "support/EntryDriver.h"

using namespace velk;

namespace {

// Information text that Unfinished Business shows when it finds no unfinished file. Both blocks of
// unfinishedBusinessWithNothingToDo expect exactly this text, with or without an open project.
const QString kNone = "You do not have unfinished data for this project.";
// Reply of Read Old Data when the typed id matches no subject file. The screen then stays on
// fraSubInfo and waits for another id.
const QString kMissing =
    "The subject identified does not exist. You can edit the subject identifier, or you could try browsing.  If you "
    "are trying to read data from a different project, you have to cancel the 'Read Old Data' screen and go to the "
    "'file', 'Open Existing Project' menu first.";
// Refusal from Browse when the chosen file does not carry this project's prefix. An example is
// "RSD Sub#17.dat" while the open project's abbreviation is RS.
const QString kNotOurs = "This file is not a subject file for this experiment.  Please select another file.";
// Question that Form_Activate asks when Temp.txt in the Param folder holds an autosave.
// recoveryOfferedOnActivation checks that it has the title Restore, YesNoCancel buttons, an
// Information icon and Yes as the default.
const QString kRestore =
    "The program was interrupted while entering a subject.  Would you like to restore from the autosave?";
// Asked after each completed save. The tests answer No so that the flow ends there.
const QString kNextSubject = "Do you wish to continue by entering another subject?";
// Asked by cmdSubCancel over a restored protocol even when nothing was typed since the restore.
// Its default is No, so a stray Enter keeps the protocol.
const QString kDiscardRestored =
    "This subject was restored from the autosave and has not been saved.  If you cancel, it will be lost.  Are you "
    "sure that you want to do this?";
// Told once, with an Information icon, when another AutosaveLock holder owns this Param folder.
// Restore and autosave both stay off while that lock is held.
const QString kOtherCopy =
    "Another copy of VELK is running with this 'Param' folder and keeps its autosave file there.  This copy will "
    "neither restore nor autosave a subject while that copy runs.";
const char* const kAutosave =
    "\"Recall Study.prm\"\r\n\"S 3\"\r\n\"Group\",2\r\n"
    "1,3,1,0\r\n2,1,2,0\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n"
    "1,2,1,4\r\n2,5,3,1\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n";

// The study written and its autosave restored on activation.
void Restore(EntryDriver& d) {
    d.WriteStudy();
    ShellFixture::WriteFile(d.f.param + "/Temp.txt", kAutosave);
    // The queued Yes answers kRestore, and Form_Activate is the step that raises that offer.
    d.dlg.AnswerNext(Answer::Yes);
    d.f.win->Form_Activate();
    QVERIFY(d.Shown("fraInput"));
    // Drops the Restore question from the log, so callers see only the dialogs that their own
    // steps raise.
    d.dlg.Clear();
}

// The expectations shared by a restored autosave and a reopened worked subject file. Both must
// land on the grid at test 1 with the same cells, the same test-2 items and ratings, and level 2.
void ExpectWorkedProtocolOnScreen(EntryDriver& d) {
    QVERIFY(d.Shown("fraInput"));
    QCOMPARE(d.S().entry.CurrentTest, I16(1));
    QCOMPARE(d.f.Require<QLabel>("lblTUpdate")->text(), QStringLiteral("Test 1"));
    QCOMPARE(d.Cell(1, 1), QStringLiteral("3"));
    QCOMPARE(d.Cell(2, 2), QStringLiteral("2"));
    QCOMPARE(d.Cell(1, 3), QStringLiteral("XXXXXXX"));
    QCOMPARE(d.S().subject.RecallItem(2, 2), I16(5));
    QCOMPARE(d.S().subject.RecallRating(2, 1), I16(4));
    QCOMPARE(d.S().subject.SubjectLevel(1), I16(2));
}

}  // namespace

// Each private slot is one QtTest case. A slot ending in _data fills a table whose columns the
// same-named slot reads with QFETCH, and each row runs it once.
class EntryReopenTest : public QObject {
    Q_OBJECT
private slots:
    void incompleteThenCompletedThroughUnfinishedBusiness();
    void missingBackupCopyStopsAfterTheSave();
    void atMostTenUnfinished();
    void unfinishedBusinessWithNothingToDo();
    void yesToUnfinishedBusinessKeepsTheMenusOff();
    void readOldDataReopensASubject();
    void browseForASubjectFile();
    void recoveryOfferedOnActivation();
    void recoveryDeclinedOrFailed();
    void restoredProtocolKeepsItsAutosaveUntilSavedOrDiscarded();
    void anotherCopysAutosaveIsLeftAlone();
    void failedRecoveryKeepsTheAutosave_data();
    void failedRecoveryKeepsTheAutosave();
    void leavingARestoredProtocol_data();
    void leavingARestoredProtocol();
    void subjectEndedWithAutosaveOffIsNotOfferedAgain_data();
    void subjectEndedWithAutosaveOffIsNotOfferedAgain();
    void restoredProtocolOverASavedSubjectAsksFirst();
};

// An incomplete save followed by completion through Unfinished Business. The four Recall calls
// type the same protocol as kAutosave's rows, so the finished file must equal
// WorkedSubjectFile("S1").
void EntryReopenTest::incompleteThenCompletedThroughUnfinishedBusiness() {
    EntryDriver d;
    d.OpenStudy();
    d.StartSubject("S1", {2});
    d.Recall(3, 1);
    d.Recall(1, 2);
    // Writes Temp.txt first, so the later check shows that an incomplete save removes the
    // autosave.
    d.Screens()->autosave();
    const QString temp = d.f.param + "/Temp.txt";

    // An incomplete save goes to Sdata/Unfinished in both the primary and the backup folder, never
    // to Sdata itself. The note counts it as unfinished subject #1.
    d.Menu("mnuSave")->trigger();
    QCOMPARE(d.dlg.Messages().last(), QStringLiteral("Incomplete subject saved."));
    const QString note = "This is unfinished subject #1 for 'Recall Study'.  NOTE: You cannot have more than 10.";
    QCOMPARE(QString::fromStdString(d.S().entry.IncompleteNote), note);
    QVERIFY(d.Shown("fraInput"));  // the grid stays up, the timer runs again
    QVERIFY(d.f.Require<QTimer>("tmrAutoSave")->isActive());
    QVERIFY(!QFileInfo::exists(temp));
    QVERIFY(QFileInfo::exists(d.primary + "/Sdata/Unfinished/RS Sub#S1.dat"));
    QVERIFY(QFileInfo::exists(d.backup + "/Sdata/Unfinished/RS Sub#S1.dat"));
    QVERIFY(!QFileInfo::exists(d.primary + "/Sdata/RS Sub#S1.dat"));

    // Cancel after the save asks nothing and reminds of the unfinished file, which stays.
    d.dlg.Clear();
    // With the data already saved, Cancel asks no question; it shows only the note, as
    // Information.
    d.Click("cmdSubCancel");
    QCOMPARE(d.dlg.Messages(), QStringList{note});
    QCOMPARE(d.dlg.Calls()[0].message.icon, Icon::Information);
    QVERIFY(!d.Shown("fraInput"));
    QVERIFY(d.Menu("mnuUnfinished")->isEnabled());
    QVERIFY(QFileInfo::exists(d.primary + "/Sdata/Unfinished/RS Sub#S1.dat"));

    // Unfinished Business: the id opens the unfinished file.
    d.Menu("mnuUnfinished")->trigger();
    QVERIFY(d.Shown("fraSubInfo"));
    QCOMPARE(d.f.Require<QLabel>("lblSubInfo")->text(), QStringLiteral("Unfinished Business"));
    QVERIFY(d.Shown("cmdBrowse"));
    QVERIFY(!d.Shown("cmdNext"));
    QVERIFY(!d.Shown("lblInfCtr"));
    QVERIFY(d.f.Require<QPushButton>("cmdOK")->isEnabled());
    QVERIFY(!d.Menu("mnuEnter")->isEnabled());
    // Typing the id and pressing OK opens the unfinished file, with the test-1 cells and level 2
    // as they were saved.
    d.f.Require<QLineEdit>("txtSub")->setText("S1");
    d.Click("cmdOK");
    QVERIFY(d.Shown("fraInput"));
    QCOMPARE(d.Cell(2, 1), QStringLiteral("1"));
    QCOMPARE(d.S().subject.SubjectLevel(1), I16(2));

    // cmdDone moves on to test 2, where the three-argument Recall calls add ratings 4 and 1.
    d.Click("cmdDone");
    d.Recall(2, 1, 4);
    d.Recall(5, 3, 1);
    d.dlg.Clear();
    // Ok acknowledges "Completed subject saved." and No declines another subject; the message
    // check confirms that no third dialog came.
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::No);
    d.Click("cmdFinished");
    // No unfinished subject left: no offer to complete one, straight to the next-subject question.
    QCOMPARE(d.dlg.Messages(), (QStringList{"Completed subject saved.", kNextSubject}));
    QCOMPARE(EntryDriver::ReadFile(d.primary + "/Sdata/RS Sub#S1.dat"), WorkedSubjectFile("S1"));
    QCOMPARE(EntryDriver::ReadFile(d.backup + "/Sdata/RS Sub#S1.dat"), WorkedSubjectFile("S1"));
    // Completing the only unfinished subject removes the Unfinished folder itself in both copies.
    // That in turn disables mnuUnfinished and enables mnuEnter again.
    QVERIFY(!QFileInfo::exists(d.primary + "/Sdata/Unfinished"));
    QVERIFY(!QFileInfo::exists(d.backup + "/Sdata/Unfinished"));
    QVERIFY(!d.Menu("mnuUnfinished")->isEnabled());
    QVERIFY(d.Menu("mnuEnter")->isEnabled());
}

// A completed save that cannot find the backup copy of the subject's unfinished file.
void EntryReopenTest::missingBackupCopyStopsAfterTheSave() {
    EntryDriver d;
    d.OpenStudy();
    d.StartSubject("S1", {2});
    d.Recall(3, 1);
    d.Recall(1, 2);
    d.Menu("mnuSave")->trigger();
    // Deletes only the backup copy of the unfinished file, so the clean-up after the completed
    // save finds it missing.
    QVERIFY(QFile::remove(d.backup + "/Sdata/Unfinished/RS Sub#S1.dat"));
    d.Click("cmdDone");
    d.Recall(2, 1, 4);
    d.Recall(5, 3, 1);

    // Retry fails again; Cancel lets the save go on, and the command stops after it.
    d.dlg.Clear();
    // The answers are consumed in order: Retry for the first "missing" box, Cancel for the second,
    // and Ok for the completed-save message.
    for (Answer a : {Answer::Retry, Answer::Cancel, Answer::Ok}) d.dlg.AnswerNext(a);
    d.Click("cmdFinished");
    // The folder is there, the file is not: the message names it.
    const QString missing = "The file " + d.backup + "/Sdata/Unfinished/RS Sub#S1.dat is missing.";
    QCOMPARE(d.dlg.Messages(), (QStringList{missing, missing, "Completed subject saved."}));
    // The missing-file message comes in a Retry/Cancel box, which is why the test can queue a
    // Retry.
    QCOMPARE(d.dlg.Calls()[0].message.buttons, Buttons::RetryCancel);
    QCOMPARE(EntryDriver::ReadFile(d.primary + "/Sdata/RS Sub#S1.dat"), WorkedSubjectFile("S1"));
    QCOMPARE(EntryDriver::ReadFile(d.backup + "/Sdata/RS Sub#S1.dat"), WorkedSubjectFile("S1"));
    QVERIFY(!QFileInfo::exists(d.primary + "/Sdata/Unfinished/RS Sub#S1.dat"));
    // The screen stays, its protocol cleared; nothing more is asked.
    QVERIFY(d.Shown("fraInput"));
    // The completed save still went through, and the grid was cleared for a new protocol, so the
    // test-2 entry reads 0 and the first cell is empty.
    QCOMPARE(d.S().subject.RecallItem(2, 1), I16(0));
    QCOMPARE(d.Cell(1, 1), QString());
    QCOMPARE(d.S().shell.Proceed, I16(1));
    // Every queued answer was used, so no expected dialog was skipped.
    QVERIFY(d.dlg.AllAnswersUsed());
}

// The cap of ten unfinished files per project, counted by filename prefix.
void EntryReopenTest::atMostTenUnfinished() {
    EntryDriver d;
    d.OpenStudy();
    // Another subject of the project is left unfinished: its completion offers the rest.
    for (int k = 1; k <= 8; ++k)
        ShellFixture::WriteFile(d.primary + QStringLiteral("/Sdata/Unfinished/RS Sub#U%1.dat").arg(k));
    // A project whose prefix begins with this one's counts too.
    ShellFixture::WriteFile(d.primary + "/Sdata/Unfinished/RSX Sub#1.dat");
    d.StartSubject("S1", {1});
    d.Recall(3, 2);
    d.Menu("mnuSave")->trigger();
    QCOMPARE(QString::fromStdString(d.S().entry.IncompleteNote),
             QStringLiteral("This is unfinished subject #10 for 'Recall Study'.  NOTE: You cannot have more than 10."));
    QVERIFY(QFileInfo::exists(d.primary + "/Sdata/Unfinished/RS Sub#S1.dat"));

    d.dlg.Clear();
    d.Click("cmdSubCancel");
    d.StartSubject("S2", {1});
    d.Recall(4, 2);
    d.dlg.Clear();
    // With ten files present, the save of S2 is refused with an Exclamation box. No file is
    // written and the note stays empty.
    d.Menu("mnuSave")->trigger();
    QCOMPARE(d.dlg.Messages(), QStringList{"You cannot have more than 10 unfinished data files."});
    QCOMPARE(d.dlg.Calls()[0].message.icon, Icon::Exclamation);
    QVERIFY(!QFileInfo::exists(d.primary + "/Sdata/Unfinished/RS Sub#S2.dat"));
    QCOMPARE(d.S().entry.IncompleteNote, std::string());

    // Completing S2 leaves ten unfinished files: the program offers to complete them.
    d.Click("cmdDone");
    d.Recall(2, 2, 4);
    d.dlg.Clear();
    // Ok acknowledges the save, and Yes accepts the offer to complete the remaining ten, which
    // brings up Unfinished Business.
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::Yes);
    d.Click("cmdFinished");
    QCOMPARE(
        d.dlg.Messages(),
        (QStringList{"Completed subject saved.",
                     "There is still unfinished business for this experiment.  Do you wish to complete some now?"}));
    QCOMPARE(d.f.Require<QLabel>("lblSubInfo")->text(), QStringLiteral("Unfinished Business"));
    QVERIFY(d.Shown("fraSubInfo"));
}

// Unfinished Business when there is nothing to do, with and without an open project.
void EntryReopenTest::unfinishedBusinessWithNothingToDo() {
    {
        EntryDriver d;
        d.OpenStudy();
        // Enabled by hand because no unfinished file exists. The command then disables the menu
        // itself when it finds none.
        d.Menu("mnuUnfinished")->setEnabled(true);
        d.Menu("mnuUnfinished")->trigger();
        QCOMPARE(d.dlg.Messages(), QStringList{kNone});
        QCOMPARE(d.dlg.Calls().back().message.icon, Icon::Information);
        QVERIFY(!d.Menu("mnuUnfinished")->isEnabled());
        QVERIFY(!d.Shown("fraSubInfo"));
    }
    {
        // No project open and the "Load Project" dialog cancelled: the same message.
        EntryDriver d;
        d.WriteStudy();
        // Queues a cancelled file dialog as the answer to the "Load Project" box that the command
        // raises with no project open.
        d.dlg.FileNext(std::nullopt);
        d.f.win->CallCommand("mnuUnfinished_Click");
        QCOMPARE(d.dlg.Calls()[0].title, QStringLiteral("Load Project"));
        QCOMPARE(d.dlg.Messages(), QStringList{kNone});
        QVERIFY(!d.Shown("fraSubInfo"));
    }
}

// Every command that offers the unfinished subjects on its way: Yes brings up Unfinished
// Business, and no command may start over it until it closes.
void EntryReopenTest::yesToUnfinishedBusinessKeepsTheMenusOff() {
    // Offer made by the project, data and means commands.
    const QString kOffer =
        "You have unfinished business for this experiment.  Do you want to complete some data now?";
    // Variant of the offer made by Create New Master, which also warns that unfinished data stay
    // out of the master.
    const QString kMasterOffer =
        "You have unfinished business for this experiment.  The unfinished data will not be included in the master.  "
        "Do you want to complete some data now?";
    // One command under test, whether it needs the project open first, how to start it, and the
    // offer it must make.
    struct Case {
        const char* name;
        bool openFirst;  // the project is open before the command
        std::function<void(EntryDriver&)> start;
        QString question;
    };
    // Commands that start without an open project show the project file dialog first and then make
    // the offer.
    const Case cases[] = {
        {"File > Open Existing Project", false, [](EntryDriver& d) { d.Menu("mnuOpen")->trigger(); }, kOffer},
        {"Change Project", true, [](EntryDriver& d) { d.Click("cmdOpen"); }, kOffer},
        {"Enter Data button", false, [](EntryDriver& d) { d.f.win->imgButton_MouseDown(0, 1); }, kOffer},
        {"Examine Means button", false, [](EntryDriver& d) { d.f.win->imgButton_MouseDown(3, 1); }, kOffer},
        {"Create Master(s) button", false, [](EntryDriver& d) { d.f.win->imgButton_MouseDown(2, 1); }, kOffer},
        {"Create New Master", true, [](EntryDriver& d) { d.Menu("mnuMaster")->trigger(); }, kMasterOffer},
    };
    for (const Case& c : cases) {
        EntryDriver d;
        const QString prm = d.WriteStudy();
        // A saved unfinished subject of the study, so that each command finds unfinished business.
        ShellFixture::WriteFile(d.primary + "/Sdata/Unfinished/RS Sub#S1.dat", WorkedSubjectFile("S1"));
        if (c.openFirst) {
            // No answers any offer raised while the project is opened in advance, and Clear then
            // empties the log. That leaves the command's own offer as the only recorded message.
            d.dlg.AnswerNext(Answer::No);
            QVERIFY(d.f.OpenProject(prm));
        }
        d.dlg.Clear();
        // Change Project asks for a project file even though one is open, so it too gets prm as
        // the chosen file.
        if (!c.openFirst || QString(c.name) == "Change Project") d.dlg.FileNext(prm);
        d.dlg.AnswerNext(Answer::Yes);
        c.start(d);
        QVERIFY2(d.dlg.Messages() == QStringList{c.question}, c.name);
        QVERIFY2(d.Shown("fraSubInfo"), c.name);
        QCOMPARE(d.f.Require<QLabel>("lblSubInfo")->text(), QStringLiteral("Unfinished Business"));
        QCOMPARE(int(d.S().shell.Proceed), 1);
        // While Unfinished Business is up, every one of these menus must stay disabled, so no
        // command can start over it.
        for (const char* item : {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam", "mnuEnter", "mnuMaster",
                                 "mnuExamine", "mnuOld", "mnuUnfinished", "mnubackup"})
            QVERIFY2(!d.Menu(item)->isEnabled(), qPrintable(QString("%1: %2").arg(c.name, item)));
        QVERIFY2(!d.Shown("FraSaveMaster") && !d.Shown("fraExamine"), c.name);
        // No dialog came that the queued answers did not cover.
        QVERIFY2(d.dlg.Unexpected().isEmpty(), c.name);
    }
}

// Read Old Data reopens a completed subject, refuses bad ids and damaged files, and Cancel
// restores the Subject Information layout.
void EntryReopenTest::readOldDataReopensASubject() {
    EntryDriver d;
    d.OpenStudy();
    ShellFixture::WriteFile(d.primary + "/Sdata/RS Sub#S1.dat", WorkedSubjectFile("S1"));
    d.Menu("mnuOld")->trigger();
    QVERIFY(d.Shown("fraSubInfo"));
    QCOMPARE(d.f.Require<QLabel>("lblSubInfo")->text(), QStringLiteral("Read Old Data"));
    QVERIFY(d.Shown("lblSnmbr2"));
    QVERIFY(d.f.Require<QLabel>("lblSnmbr2")->text().startsWith("If you enter the subject identifier, VELK will search"));
    QVERIFY(!d.Menu("mnuOld")->isEnabled());

    // A missing subject: the message, and the screen waits for another id.
    d.TypeEnter("txtSub", "S7");
    QCOMPARE(d.dlg.Messages(), QStringList{kMissing});
    QVERIFY(d.Shown("fraSubInfo"));
    QVERIFY(!d.Shown("fraInput"));

    // An id with a comma is refused before any file is looked for, even one that exists.
    QFile::copy(d.primary + "/Sdata/RS Sub#S1.dat", d.primary + "/Sdata/RS Sub#S1,2.dat");
    d.dlg.Clear();
    d.TypeEnter("txtSub", "S1,2");
    QCOMPARE(d.dlg.Messages().size(), 1);
    QVERIFY(d.dlg.Messages()[0].startsWith("Invalid Format.  The subject identifier"));
    QVERIFY(d.dlg.Messages()[0].contains("a comma"));
    QVERIFY(!d.Shown("fraInput"));
    // After a refusal the id field is emptied for the next try.
    QVERIFY(d.f.Require<QLineEdit>("txtSub")->text().isEmpty());

    // So is an id with a direction mark, even one an older copy saved.
    QFile::copy(d.primary + "/Sdata/RS Sub#S1.dat", d.primary + QString::fromUtf8("/Sdata/RS Sub#S1\u202E.dat"));
    d.dlg.Clear();
    d.TypeEnter("txtSub", QString::fromUtf8("S1\u202E"));
    QCOMPARE(d.dlg.Messages().size(), 1);
    QVERIFY2(d.dlg.Messages()[0].contains("\"S1\\u202E\" holds an invisible or direction mark"),
             qPrintable(d.dlg.Messages()[0]));
    QVERIFY(!d.Shown("fraInput"));
    QVERIFY(d.S().subject.SubjectId.empty());
    d.dlg.Clear();

    // Surrounding spaces are trimmed, so the id becomes "S1" and the file found is RS Sub#S1.dat.
    d.TypeEnter("txtSub", " S1 ");
    ExpectWorkedProtocolOnScreen(d);
    QCOMPARE(d.S().subject.SubjectId, std::string("S1"));
    QVERIFY(d.f.Require<QLabel>("lblThisOne")->text().contains("Subject ID:  S1"));
    QVERIFY(d.Menu("mnuSave")->isEnabled());

    // Saved again, it replaces its file.
    d.Click("cmdDone");
    // After cmdDone, six empty entries walk the cursor to row 3 of test 2, where Recall(4, 3, 2)
    // adds a row.
    for (int cell = 1; cell <= 6; ++cell) d.TypeEnter("txtInput", "");  // to row 3
    d.Recall(4, 3, 2);
    d.dlg.Clear();
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::No);
    d.Click("cmdFinished");
    QCOMPARE(d.dlg.Messages(), (QStringList{"Completed subject saved.", kNextSubject}));
    // The rewritten file holds the new row "3,4,3,2" right after "2,5,3,1", so the save replaced
    // the old file.
    QVERIFY(EntryDriver::ReadFile(d.primary + "/Sdata/RS Sub#S1.dat").contains("\r\n2,5,3,1\r\n3,4,3,2\r\n"));

    // A damaged file is refused through the error dialog; the screen stays.
    ShellFixture::WriteFile(d.primary + "/Sdata/RS Sub#S2.dat", "\"Subject#\"\r\n\"Group\",9\r\n");
    d.Menu("mnuOld")->trigger();
    d.dlg.Clear();
    d.TypeEnter("txtSub", "S2");
    QCOMPARE(d.dlg.Messages(), QStringList{"This is not a valid file format.  Please select a different file.\n"
                                           "RS Sub#S2.dat, line 2: level 9 is outside 1..2"});
    QVERIFY(d.Shown("fraSubInfo"));
    QVERIFY(!d.Shown("fraInput"));

    // Cancel puts the Subject Information layout back.
    d.Click("cmdCancel");
    QVERIFY(!d.Shown("fraSubInfo"));
    QCOMPARE(d.f.Require<QLabel>("lblSubInfo")->text(), QStringLiteral("Subject Information"));
    QVERIFY(d.Menu("mnuOld")->isEnabled());
}

// Browse from Unfinished Business and from Read Old Data: the folder each opens, prefix matching,
// and the id rules applied to file names.
void EntryReopenTest::browseForASubjectFile() {
    EntryDriver d;
    d.OpenStudy();
    // A lower-case prefix, which still counts as this project's.
    ShellFixture::WriteFile(d.primary + "/Sdata/Unfinished/rs sub#17.dat", WorkedSubjectFile("17"));
    ShellFixture::WriteFile(d.primary + "/Sdata/Unfinished/RS Sub#9.dat", WorkedSubjectFile("9"));
    // The prefix is RSD, not RS, so this file belongs to another project.
    ShellFixture::WriteFile(d.primary + "/Sdata/RSD Sub#17.dat", WorkedSubjectFile("17"));
    d.f.win->CallCommand("mnuUnfinished_Click");
    QCOMPARE(d.f.Require<QLabel>("lblSubInfo")->text(), QStringLiteral("Unfinished Business"));

    // Cancelled: nothing shown, the screen stays.
    d.dlg.Clear();
    // A cancelled file dialog must raise no further dialog, which is why exactly one call is
    // expected.
    d.dlg.FileNext(std::nullopt);
    d.Click("cmdBrowse");
    QCOMPARE(d.dlg.Calls().size(), size_t(1));
    const auto& open = d.dlg.Calls()[0];
    QCOMPARE(open.title, QStringLiteral("Select Data File"));
    QCOMPARE(open.folder, d.primary + "/Sdata/Unfinished");
    // Filter in description|pattern pairs: DAT files first, then all files.
    QCOMPARE(open.filter, QStringLiteral("DAT files (*.dat)|*.dat|All files (*.*)| *.*"));
    QVERIFY(d.Shown("fraSubInfo"));

    // Another project's file is refused.
    d.dlg.Clear();
    d.dlg.FileNext(d.primary + "/Sdata/RSD Sub#17.dat");
    d.Click("cmdBrowse");
    QCOMPARE(d.dlg.Messages(), QStringList{kNotOurs});
    // After the refusal WorkFile stays empty, so no later save goes to the refused file.
    QCOMPARE(d.S().shell.WorkFile, std::string());
    QVERIFY(d.Shown("fraSubInfo"));

    // A name an older copy wrote with an id the rules refuse: it would be saved under that id.
    ShellFixture::WriteFile(d.primary + "/Sdata/Unfinished/RS Sub#1,2.dat", WorkedSubjectFile("1,2"));
    d.dlg.Clear();
    d.dlg.FileNext(d.primary + "/Sdata/Unfinished/RS Sub#1,2.dat");
    d.Click("cmdBrowse");
    QCOMPARE(d.dlg.Messages(), QStringList{"This is not a valid file format.  Please select a different file.\n"
                                           "RS Sub#1,2.dat: the subject id \"1,2\" holds a comma"});
    QCOMPARE(d.S().shell.WorkFile, std::string());
    QVERIFY(d.S().subject.SubjectId != "1,2");
    // Proceed stays 1 and the screen stays on fraSubInfo, so the user can browse again.
    QCOMPARE(d.S().shell.Proceed, I16(1));
    QVERIFY(d.Shown("fraSubInfo"));
    QVERIFY(!d.Shown("fraInput"));

    // The same for an id with a mark that would turn the text after it around.
    const QString marked = d.primary + QString::fromUtf8("/Sdata/Unfinished/RS Sub#9\u202E1.dat");
    ShellFixture::WriteFile(marked, WorkedSubjectFile("9"));
    d.dlg.Clear();
    d.dlg.FileNext(marked);
    d.Click("cmdBrowse");
    QCOMPARE(d.dlg.Messages(),
             QStringList{"This is not a valid file format.  Please select a different file.\n"
                         "RS Sub#9\\u202E1.dat: the subject id \"9\\u202E1\" holds an invisible or direction mark"});
    QVERIFY(d.S().subject.SubjectId != "9\u202E1");
    QVERIFY(!d.Shown("fraInput"));

    // The prefix is compared without regard to case; the id comes from the name.
    d.dlg.Clear();
    d.dlg.FileNext(d.primary + "/Sdata/Unfinished/rs sub#17.dat");
    d.Click("cmdBrowse");
    ExpectWorkedProtocolOnScreen(d);
    QCOMPARE(d.S().subject.SubjectId, std::string("17"));
    // The id "17" comes from the name, and WorkFile is rebuilt with the project's own "RS Sub#"
    // casing rather than the picked "rs sub#".
    QCOMPARE(d.S().shell.WorkFile, std::string("RS Sub#17.dat"));

    // Read Old Data browses in Sdata.
    d.Click("cmdSubCancel");
    d.Menu("mnuOld")->trigger();
    d.dlg.Clear();
    d.dlg.FileNext(std::nullopt);
    d.Click("cmdBrowse");
    // Read Old Data browses in Sdata with a trailing slash, unlike Unfinished Business.
    QCOMPARE(d.dlg.Calls()[0].folder, d.primary + "/Sdata/");
}

// Accepting the restore offer on activation switches to the study named in the autosave and later
// saves it as a completed subject.
void EntryReopenTest::recoveryOfferedOnActivation() {
    EntryDriver d;
    d.WriteStudy();
    // Another project is open; the autosave names the study.
    QVERIFY(d.f.OpenProject(d.f.WriteProject("Other", {.abbr = "OT"})));
    const QString temp = d.f.param + "/Temp.txt";
    ShellFixture::WriteFile(temp, kAutosave);
    d.dlg.Clear();
    d.dlg.AnswerNext(Answer::Yes);
    d.f.win->Form_Activate();
    QCOMPARE(d.dlg.Messages(), QStringList{kRestore});
    const auto& q = d.dlg.Calls()[0].message;
    QCOMPARE(q.title, QStringLiteral("Restore"));
    QCOMPARE(q.buttons, Buttons::YesNoCancel);
    QCOMPARE(q.icon, Icon::Information);
    QCOMPARE(q.defaultButton, Answer::Yes);

    QCOMPARE(d.S().params.PrmFile, std::string("Recall Study.prm"));
    QCOMPARE(d.S().params.Abbr, std::string("RS"));
    QCOMPARE(d.S().subject.SubjectId, std::string("S 3"));
    ExpectWorkedProtocolOnScreen(d);
    // Two filled rows in test 2 of kAutosave give a recall count of 2.
    QCOMPARE(d.S().subject.RecallCount(2), I16(2));
    // The autosave stays until the protocol is saved: a second interruption can be recovered too.
    QCOMPARE(EntryDriver::ReadFile(temp), QByteArray(kAutosave));
    // While the restored protocol is up, new-subject and open commands are disabled, but saving is
    // allowed.
    QVERIFY(!d.Menu("mnuEnter")->isEnabled());
    QVERIFY(!d.Menu("mnuOpen")->isEnabled());
    QVERIFY(d.Menu("mnuSave")->isEnabled());
    // DataChanged stays 0 right after the restore; the discard question depends on the restored
    // flag instead.
    QCOMPARE(d.S().entry.DataChanged, I16(0));

    // Saved as a completed subject of the study.
    d.dlg.Clear();
    // Ok for the completed save, No for the next-subject question.
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::No);
    d.Click("cmdFinished");
    QCOMPARE(EntryDriver::ReadFile(d.primary + "/Sdata/RS Sub#S 3.dat"), WorkedSubjectFile("S 3"));
    QCOMPARE(EntryDriver::ReadFile(d.backup + "/Sdata/RS Sub#S 3.dat"), WorkedSubjectFile("S 3"));
    // Only the completed save removes Temp.txt.
    QVERIFY(!QFileInfo::exists(temp));
}

// Declining the restore discards the autosave; a failed restore keeps it and leaves the open
// project as it was.
void EntryReopenTest::recoveryDeclinedOrFailed() {
    // Same text as kAutosave, held as a QString so that each case can replace one part of it.
    const QString autosave = "\"Recall Study.prm\"\r\n\"S 3\"\r\n\"Group\",2\r\n"
                             "1,3,1,0\r\n2,1,2,0\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n"
                             "1,2,1,4\r\n2,5,3,1\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n";
    // No and Cancel both delete Temp.txt and open no project. A second activation then finds
    // nothing, so the message count stays 1.
    for (Answer a : {Answer::No, Answer::Cancel}) {
        EntryDriver d;
        d.WriteStudy();
        const QString temp = d.f.param + "/Temp.txt";
        ShellFixture::WriteFile(temp, autosave.toUtf8());
        d.dlg.AnswerNext(a);
        d.f.win->Form_Activate();
        QCOMPARE(d.dlg.Messages(), QStringList{kRestore});
        QVERIFY(!QFileInfo::exists(temp));
        QVERIFY(!d.S().params.IsOpen());
        d.f.win->Form_Activate();
        QCOMPARE(d.dlg.Messages().size(), 1);
    }

    struct Case {
        const char* name;
        QString text;
        QString message;
    };
    const QString format = "This is not a valid file format.  Please select a different file.";
    // Each case damages one part of the autosave and expects the reason, cited by line where one
    // applies.
    const std::vector<Case> cases = {
        // A damaged file is named as the autosaved protocol.
        {"level out of range", QString(autosave).replace("\"Group\",2", "\"Group\",7"),
         format + "\nThe autosaved protocol, line 3: level 7 is outside 1..2"},
        {"item out of range", QString(autosave).replace("1,3,1,0", "1,6,1,0"),
         format + "\nThe autosaved protocol, line 4: item 6 is outside 1..5"},
        // The recovered id would name the subject file: held to the id rules as a typed one.
        {"id with a comma", QString(autosave).replace("\"S 3\"", "\"1,2\""),
         format + "\nThe autosaved protocol, line 2: the subject id \"1,2\" holds a comma"},
        {"id with a direction mark", QString(autosave).replace("\"S 3\"", QString::fromUtf8("\"S\u202E3\"")),
         format + "\nThe autosaved protocol, line 2: the subject id \"S\\u202E3\" holds an invisible or direction mark"},
        {"ends too early", autosave.left(autosave.indexOf("1,2,1,4")),
         format + "\nThe autosaved protocol: the file ends before test 2, position 1"},
        {"project outside the Param folder",
         QString(autosave).replace("\"Recall Study.prm\"", "\"../Recall Study.prm\""),
         format + "\nThe autosaved protocol, line 1: \"../Recall Study.prm\" is not a project file name"},
        {"project gone", QString(autosave).replace("\"Recall Study.prm\"", "\"Gone.prm\""),
         "The file <param>/Gone.prm is missing."},
    };
    for (const Case& c : cases) {
        qInfo() << c.name;
        EntryDriver d;
        d.WriteStudy();
        // Opened first, so that the check of PrmFile proves a failed restore leaves "Other.prm"
        // open.
        QVERIFY(d.f.OpenProject(d.f.WriteProject("Other", {.abbr = "OT"})));
        const QString temp = d.f.param + "/Temp.txt";
        ShellFixture::WriteFile(temp, c.text.toUtf8());
        d.dlg.Clear();
        d.dlg.AnswerNext(Answer::Yes);
        // Used only by the project-gone case. The format errors come without a Retry/Cancel box,
        // so this answer stays queued there.
        d.dlg.AnswerNext(Answer::Cancel);  // for a Retry/Cancel box
        d.f.win->Form_Activate();
        QCOMPARE(d.dlg.Messages(), (QStringList{kRestore, QString(c.message).replace("<param>", d.f.param)}));
        // Nothing changed: the open project stays, no grid, and the file waits for the next offer.
        QCOMPARE(d.S().params.PrmFile, std::string("Other.prm"));
        QVERIFY(!d.Shown("fraInput"));
        QVERIFY(QFileInfo::exists(temp));
        QVERIFY(d.Menu("mnuOpen")->isEnabled());
    }
}

// A restored protocol keeps Temp.txt until the user discards it or a save removes it.
void EntryReopenTest::restoredProtocolKeepsItsAutosaveUntilSavedOrDiscarded() {
    {
        // Cancel asks first, though nothing was typed since: the protocol exists nowhere else.
        EntryDriver d;
        Restore(d);
        const QString temp = d.f.param + "/Temp.txt";
        // Both No and Cancel keep the protocol on screen and leave Temp.txt byte for byte
        // unchanged.
        for (Answer a : {Answer::No, Answer::Cancel}) {
            d.dlg.Clear();
            d.dlg.AnswerNext(a);
            d.Click("cmdSubCancel");
            QCOMPARE(d.dlg.Messages(), QStringList{kDiscardRestored});
            const MessageRequest& q = d.dlg.Calls()[0].message;
            QCOMPARE(q.defaultButton, Answer::No);
            QCOMPARE(q.icon, Icon::Exclamation);
            QCOMPARE(q.buttons, Buttons::YesNoCancel);
            ExpectWorkedProtocolOnScreen(d);
            QCOMPARE(EntryDriver::ReadFile(temp), QByteArray(kAutosave));
        }
        // Only Yes discards, which takes the grid down and deletes the autosave.
        d.dlg.AnswerNext(Answer::Yes);
        d.Click("cmdSubCancel");
        QVERIFY(!d.Shown("fraInput"));
        QVERIFY(!QFileInfo::exists(temp));
    }
    {
        // A save cancelled in the error dialog keeps the autosave; an incomplete save, with the
        // option off, removes it.
        EntryDriver d;
        Restore(d);
        const QString temp = d.f.param + "/Temp.txt";
        // With the backup Sdata gone, the completed save fails with "Path not found". Cancel in
        // that box keeps the protocol and its autosave.
        QVERIFY(QDir(d.backup + "/Sdata").removeRecursively());
        d.dlg.AnswerNext(Answer::Cancel);
        d.Click("cmdFinished");
        QCOMPARE(d.dlg.Messages(), QStringList{"Path not found.  Please verify that the correct disk is in the drive."});
        ExpectWorkedProtocolOnScreen(d);
        QCOMPARE(EntryDriver::ReadFile(temp), QByteArray(kAutosave));

        QVERIFY(QDir().mkpath(d.backup + "/Sdata"));
        // Turns autosave off, as the check of AutosaveOn being 0 confirms.
        d.Menu("mnuautosave")->trigger();
        QCOMPARE(d.S().entry.AutosaveOn, I16(0));
        d.dlg.Clear();
        // An incomplete save with autosave off still removes Temp.txt once the protocol is stored
        // under Unfinished.
        d.Menu("mnuSave")->trigger();
        QCOMPARE(d.dlg.Messages(), QStringList{"Incomplete subject saved."});
        QVERIFY(QFileInfo::exists(d.backup + "/Sdata/Unfinished/RS Sub#S 3.dat"));
        QVERIFY(!QFileInfo::exists(temp));
    }
}

// While another copy holds the autosave lock, this copy neither restores nor autosaves; once the
// lock goes, the offer comes back.
void EntryReopenTest::anotherCopysAutosaveIsLeftAlone() {
    EntryDriver d;
    d.WriteStudy();
    const QString temp = d.f.param + "/Temp.txt";
    ShellFixture::WriteFile(temp, kAutosave);
    // The other running copy holds the lock beside its autosave.
    auto other = std::make_unique<AutosaveLock>();
    QCOMPARE(other->Take(d.f.param.toStdString()), AutosaveLock::Outcome::Ours);

    // Activation sees the foreign lock and shows kOtherCopy instead of the restore question.
    d.f.win->Form_Activate();
    QCOMPARE(d.dlg.Messages(), QStringList{kOtherCopy});
    QCOMPARE(d.dlg.Calls()[0].message.icon, Icon::Information);
    d.f.win->Form_Activate();  // told once
    QCOMPARE(d.dlg.Messages().size(), 1);

    // This copy enters a subject: it neither replaces nor removes the other's file.
    QVERIFY(d.f.OpenProject(d.f.param + "/Recall Study.prm"));
    d.StartSubject("S1", {1});
    d.Recall(4, 1);
    // An explicit autosave while the other copy holds the lock must leave the other copy's
    // Temp.txt as it was.
    d.Screens()->autosave();
    // Yes confirms the cancel of the typed subject. Cancelling must not remove the other copy's
    // file either.
    d.dlg.AnswerNext(Answer::Yes);
    d.Click("cmdSubCancel");
    QVERIFY(!d.Shown("fraInput"));
    QCOMPARE(EntryDriver::ReadFile(temp), QByteArray(kAutosave));

    // The other copy ended: the next activation offers its autosave.
    other.reset();
    d.dlg.Clear();
    d.dlg.AnswerNext(Answer::No);
    d.f.win->Form_Activate();
    QCOMPARE(d.dlg.Messages(), QStringList{kRestore});
    QVERIFY(!QFileInfo::exists(temp));
}

// Two failing autosaves crossed with three ways to end the next subject give six rows.
void EntryReopenTest::failedRecoveryKeepsTheAutosave_data() {
    QTest::addColumn<QString>("autosave");
    QTest::addColumn<bool>("retryBox");  // the failure is told in a Retry/Cancel box
    QTest::addColumn<QString>("end");    // how the next subject ends
    const QString gone = QString(kAutosave).replace("\"Recall Study.prm\"", "\"Gone.prm\"");
    const QString level = QString(kAutosave).replace("\"Group\",2", "\"Group\",7");
    for (const char* end : {"cancel", "done", "close"}) {
        // Only a missing project reports the failure in a Retry/Cancel box, so only that row needs
        // a Cancel queued.
        QTest::addRow("project gone, then %s", end) << gone << true << QString(end);
        QTest::addRow("a level the project no longer has, then %s", end) << level << false << QString(end);
    }
}

// After a failed restore, a new subject is entered without autosave, and Temp.txt survives until
// it is offered again.
void EntryReopenTest::failedRecoveryKeepsTheAutosave() {
    QFETCH(QString, autosave);
    QFETCH(bool, retryBox);
    QFETCH(QString, end);
    EntryDriver d;
    d.WriteStudy();
    const QString temp = d.f.param + "/Temp.txt";
    const QByteArray kept = autosave.toUtf8();
    ShellFixture::WriteFile(temp, kept);
    d.dlg.AnswerNext(Answer::Yes);
    // Cancel is queued only for the Retry/Cancel box, so AllAnswersUsed holds in every row.
    if (retryBox) d.dlg.AnswerNext(Answer::Cancel);
    d.f.win->Form_Activate();
    // Two messages: kRestore, then the failure.
    QCOMPARE(d.dlg.Messages().size(), 2);
    QVERIFY(!d.Shown("fraInput"));

    // The next subject is entered; neither its timer nor its test button writes over the kept file.
    d.OpenStudy();
    d.dlg.Clear();
    d.StartSubject("S1", {1});
    d.Recall(4, 2);
    // Eleven timer runs (ticks 0 to 10) leave the kept file unchanged and bring one notice that
    // this subject is not autosaved.
    for (int tick = 0; tick <= 10; ++tick) d.Screens()->tmrAutoSave_Timer();
    QCOMPARE(EntryDriver::ReadFile(temp), kept);
    const QString told = "The autosave file '" + temp +
                         "' holds an interrupted subject that has been neither restored nor discarded, so the subject "
                         "you are entering is not autosaved.  After this subject is saved or cancelled, VELK offers the "
                         "interrupted one again the next time its window is activated: restore it, or answer No to "
                         "discard it.";
    QCOMPARE(d.dlg.Messages(), QStringList{told});
    // Twelve more timer runs and then cmdDone, the other autosave path. The notice count stays 1,
    // so the user is told once per subject.
    for (int tick = 0; tick <= 11; ++tick) d.Screens()->tmrAutoSave_Timer();
    d.Click("cmdDone");  // a tick has passed: the test button autosaves
    QCOMPARE(EntryDriver::ReadFile(temp), kept);
    QCOMPARE(d.dlg.Messages().size(), 1);  // told once

    // However the subject ends, the kept file stays.
    d.dlg.Clear();
    if (end == "cancel") {
        d.dlg.AnswerNext(Answer::Yes);
        d.Click("cmdSubCancel");
    } else if (end == "done") {
        d.dlg.AnswerNext(Answer::No);  // test 2 is blank: no edit
        d.dlg.AnswerNext(Answer::Ok);
        d.dlg.AnswerNext(Answer::No);  // no next subject
        d.Click("cmdFinished");
        QVERIFY(QFileInfo::exists(d.primary + "/Sdata/RS Sub#S1.dat"));
    } else {
        d.dlg.AnswerNext(Answer::Yes);
        // With Yes to the exit question, close() returns true. The window is then gone, so the
        // re-offer step is skipped.
        QVERIFY(d.f.win->close());
    }
    QVERIFY(d.dlg.AllAnswersUsed());
    QCOMPARE(EntryDriver::ReadFile(temp), kept);
    if (end == "close") return;
    QVERIFY(!d.Shown("fraInput"));

    // It is offered again; No discards it.
    d.dlg.Clear();
    d.dlg.AnswerNext(Answer::No);
    d.f.win->Form_Activate();
    // The kept autosave is offered again at the next activation, and No discards it.
    QCOMPARE(d.dlg.Messages(), QStringList{kRestore});
    QVERIFY(!QFileInfo::exists(temp));
}

// Each row gives a way of leaving the restored protocol, the answer, the question expected and
// whether Temp.txt survives.
void EntryReopenTest::leavingARestoredProtocol_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");  // "" = none
    QTest::addColumn<bool>("kept");         // the autosave file is still there
    const QString exitRestored =
        "This subject was restored from the autosave and has not been saved.  If you exit, it will be lost.  Are you "
        "sure that you would like to exit VELK?";
    QTest::newRow("close the window, No") << "close" << int(Answer::No) << exitRestored << true;
    QTest::newRow("close the window, Cancel") << "close" << int(Answer::Cancel) << exitRestored << true;
    QTest::newRow("close the window, Yes") << "close" << int(Answer::Yes) << exitRestored << false;
    // File > Exit asks nothing and keeps the autosave for the next start. The Ok in this row is
    // never queued, since its question is empty.
    QTest::newRow("File > Exit") << "exit" << int(Answer::Ok) << QString() << true;
    QTest::newRow("Cancel, No") << "cancel" << int(Answer::No) << kDiscardRestored << true;
    QTest::newRow("Cancel, Yes") << "cancel" << int(Answer::Yes) << kDiscardRestored << false;
}

// Leaving a restored protocol by closing, exiting or cancelling, and what happens to its autosave
// each time.
void EntryReopenTest::leavingARestoredProtocol() {
    QFETCH(QString, way);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, kept);
    EntryDriver d;
    Restore(d);
    const QString temp = d.f.param + "/Temp.txt";
    // An answer is queued only when a question is expected, so a surprise dialog would go
    // unanswered.
    if (!question.isEmpty()) d.dlg.AnswerNext(Answer(answer));
    bool left = false;
    if (way == "close") {
        left = d.f.win->close();
    } else if (way == "exit") {
        d.Menu("mnuExit")->trigger();
        // Exit is judged by the window's visibility, and Cancel by whether the grid is gone.
        left = !d.f.win->isVisible();
    } else {
        d.Click("cmdSubCancel");
        left = !d.Shown("fraInput");
    }
    QCOMPARE(d.dlg.Messages(), question.isEmpty() ? QStringList{} : QStringList{question});
    if (!question.isEmpty()) {
        const MessageRequest& q = d.dlg.Calls()[0].message;
        QCOMPARE(q.defaultButton, Answer::No);
        QCOMPARE(q.icon, Icon::Exclamation);
    }
    // Only Yes, or the exit menu, leaves; No and Cancel keep the protocol, which is rechecked in
    // full.
    QCOMPARE(left, Answer(answer) == Answer::Yes || way == "exit");
    if (!left) ExpectWorkedProtocolOnScreen(d);
    QCOMPARE(QFileInfo::exists(temp), kept);
    if (kept) QCOMPARE(EntryDriver::ReadFile(temp), QByteArray(kAutosave));
}

// Three ways the subject ends, each named by the control that ends it.
void EntryReopenTest::subjectEndedWithAutosaveOffIsNotOfferedAgain_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("completed") << "cmdFinished";
    QTest::newRow("incomplete") << "mnuSave";
    QTest::newRow("cancelled") << "cmdSubCancel";
}

// Autosave written, then switched off: however the subject ends, the autosave it wrote goes, so
// the next start does not offer (and a Yes would not save) an older protocol of it.
void EntryReopenTest::subjectEndedWithAutosaveOffIsNotOfferedAgain() {
    // After autosave is switched off, the Temp.txt written earlier must not outlive the subject.
    QFETCH(QString, end);
    EntryDriver d;
    d.OpenStudy();
    d.StartSubject("S1", {2});
    d.Recall(3, 1);
    // A direct timer call counts as the passed tick, so the following cmdDone writes Temp.txt.
    d.Screens()->tmrAutoSave_Timer();
    d.Click("cmdDone");  // a tick has passed: the test button autosaves
    const QString temp = d.f.param + "/Temp.txt";
    // The autosave holds the id "S1" before autosave is switched off.
    QVERIFY(EntryDriver::ReadFile(temp).contains("\"S1\""));
    d.Menu("mnuautosave")->trigger();
    QCOMPARE(d.S().entry.AutosaveOn, I16(0));
    d.Recall(2, 1, 4);
    d.Recall(5, 3, 1);

    d.dlg.Clear();
    if (end == "mnuSave") {
        d.Menu("mnuSave")->trigger();
        QCOMPARE(d.dlg.Messages(), QStringList{"Incomplete subject saved."});
        // With autosave off, the timer stays stopped after an incomplete save. With it on, the
        // first test saw the timer run again.
        QVERIFY(!d.f.Require<QTimer>("tmrAutoSave")->isActive());
    } else if (end == "cmdFinished") {
        d.dlg.AnswerNext(Answer::No);  // the minute-1 warning of test 1
        d.dlg.AnswerNext(Answer::Ok);
        d.dlg.AnswerNext(Answer::No);  // no next subject
        d.Click("cmdFinished");
        QVERIFY(QFileInfo::exists(d.primary + "/Sdata/RS Sub#S1.dat"));
    } else {
        d.dlg.AnswerNext(Answer::Yes);
        d.Click("cmdSubCancel");
        QVERIFY(!d.Shown("fraInput"));
    }
    // All three endings delete the older autosave.
    QVERIFY(!QFileInfo::exists(temp));
    // The next start offers nothing.
    d.f.win->Form_Activate();
    // Activation then makes no restore offer, since Temp.txt is gone.
    QVERIFY(!d.dlg.Messages().contains(kRestore));
}

// A protocol restored from the autosave is saved over a completed subject file of its id only
// when the user says so: the autosave may be older than that file.
void EntryReopenTest::restoredProtocolOverASavedSubjectAsksFirst() {
    // A restored protocol is saved over an existing completed file only after a Yes, and an
    // incomplete save in between does not skip that question.
    const QString ask = "Subject ID 'S 3' already exists!  The subject restored from the autosave will replace the "
                        "saved data, which may be newer.  Are you sure you want to do this?";
    EntryDriver d;
    Restore(d);
    const QString temp = d.f.param + "/Temp.txt";
    const QString primary = d.primary + "/Sdata/RS Sub#S 3.dat", backup = d.backup + "/Sdata/RS Sub#S 3.dat";
    // One extra CRLF after "2,5,3,1" makes the "newer" file differ from WorkedSubjectFile, so any
    // overwrite shows.
    const QByteArray newer = WorkedSubjectFile("S 3").replace("2,5,3,1", "2,5,3,1\r\n");
    ShellFixture::WriteFile(primary, newer);
    ShellFixture::WriteFile(backup, newer);

    // No keeps everything, and the next try asks again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        d.dlg.Clear();
        d.dlg.AnswerNext(Answer::No);
        d.Click("cmdFinished");
        QCOMPARE(d.dlg.Messages(), QStringList{ask});
        const MessageRequest& q = d.dlg.Calls()[0].message;
        QCOMPARE(q.buttons, Buttons::YesNo);
        QCOMPARE(q.defaultButton, Answer::No);
        QCOMPARE(q.icon, Icon::Exclamation);
        QCOMPARE(EntryDriver::ReadFile(primary), newer);
        QCOMPARE(EntryDriver::ReadFile(backup), newer);
        ExpectWorkedProtocolOnScreen(d);
        QCOMPARE(EntryDriver::ReadFile(temp), QByteArray(kAutosave));
    }

    // Saved as unfinished meanwhile, it still asks before the completed file goes.
    d.dlg.Clear();
    // The incomplete save writes under Unfinished and leaves the completed file untouched.
    d.Menu("mnuSave")->trigger();
    QCOMPARE(d.dlg.Messages(), QStringList{"Incomplete subject saved."});
    QCOMPARE(EntryDriver::ReadFile(primary), newer);

    d.dlg.Clear();
    // Answers, in order: Yes to replace, Ok for the saved message, No for another subject.
    d.dlg.AnswerNext(Answer::Yes);
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::No);
    d.Click("cmdFinished");
    QCOMPARE(d.dlg.Messages(), (QStringList{ask, "Completed subject saved.", kNextSubject}));
    QCOMPARE(EntryDriver::ReadFile(primary), WorkedSubjectFile("S 3"));
    QCOMPARE(EntryDriver::ReadFile(backup), WorkedSubjectFile("S 3"));
    QVERIFY(!QFileInfo::exists(temp));

    // Only a restored protocol asks: the same id typed again is asked about at its id step.
    d.dlg.Clear();
    // Yes answers the already-exists question that StartSubject raises at the id step.
    d.dlg.AnswerNext(Answer::Yes);
    d.StartSubject("S 3", {2});
    QCOMPARE(d.dlg.Messages().size(), 1);
    QVERIFY(d.dlg.Messages()[0].startsWith("Subject ID 'S 3' already exists!  When this subject is saved"));
    if (d.S().entry.SkipMinutes == 1) d.Menu("mnuSkip")->trigger();
    d.TypeWorkedProtocol();
    d.dlg.Clear();
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::No);
    d.Click("cmdFinished");
    // The id was asked about at its id step, so the completed save raises no replace question.
    QCOMPARE(d.dlg.Messages(), (QStringList{"Completed subject saved.", kNextSubject}));
}

// QTEST_MAIN supplies main() that runs every slot. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_MAIN(EntryReopenTest)
#include "entry_reopen_test.moc"
