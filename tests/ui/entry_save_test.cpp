// "Done with all Tests!", the entry screen's Cancel and the autosave timer, driven through the
// subject screens as a user would.
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "support/EntryDriver.h"

using namespace velk;

namespace {

// Shown for a blank cell found by the save checks. Two of the failing cases expect it, each with
// the grid sent to a different test and column.
const QString kSpace = "There was a space detected in the data.  Please correct the data.";
// Asked after a successful save. No closes the entry screen; Yes opens the subject-information
// steps again.
const QString kNextSubject = "Do you wish to continue by entering another subject?";
// Asked by cmdSubCancel only once data has changed, with No as the default button.
const QString kLose = "You will lose all unsaved changes.  Are you sure that you want to do this?";

// Returns true only if every one of the eight named actions is enabled, and stops at the first
// disabled one. After a save or a Cancel it checks that the entry screen gave the project menus
// back.
bool ProjectCommandsOn(EntryDriver& d) {
    for (const char* n :
         {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuView", "mnuOpen", "mnuCreate"})
        if (!d.Menu(n)->isEnabled()) return false;
    return true;
}

}  // namespace

// Each private slot is one Qt Test case run by QTEST_MAIN. Each case builds its own EntryDriver,
// so no state carries from one case to the next.
class EntrySaveTest : public QObject {
    Q_OBJECT
private slots:
    void typedSubjectIsSavedToBothFolders();
    void failingChecksSaveNothing();
    void warningsAndDuplicates();
    void cancelAsksOnlyAfterChanges();
    void autosaveTimer();
    void autosaveOption();
    void aUsersFileAtTheAutosaveLocksNameIsKept();
};

void EntrySaveTest::typedSubjectIsSavedToBothFolders() {
    EntryDriver d;
    d.OpenStudy();
    // The level given here must match the one passed to WorkedSubjectFile below, because both
    // saved files are compared with it byte for byte.
    d.StartSubject("S1", {2});
    QVERIFY(d.Shown("fraInput"));
    QVERIFY(d.Menu("mnuSave")->isEnabled());
    d.TypeWorkedProtocol();
    QCOMPARE(d.Cell(2, 1), QStringLiteral("5"));
    QCOMPARE(d.Cell(2, 3), QStringLiteral("1"));
    // An autosave exists until the save.
    for (int tick = 0; tick <= 10; ++tick) d.Screens()->tmrAutoSave_Timer();
    // The loop above runs eleven ticks (0 through 10). autosaveTimer shows that ten ticks write
    // nothing and the eleventh writes, so Temp.txt exists before the save.
    const QString temp = d.f.param + "/Temp.txt";
    QVERIFY(QFileInfo::exists(temp));

    d.dlg.Clear();
    // Answers are used in call order: Ok for the saved message, then No for the next-subject
    // question.
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::No);
    d.Click("cmdFinished");
    QCOMPARE(d.dlg.Messages(), (QStringList{"Completed subject saved.", kNextSubject}));
    QVERIFY(d.dlg.Unexpected().isEmpty());
    QCOMPARE(d.dlg.Calls()[0].message.icon, Icon::None);
    QCOMPARE(d.dlg.Calls()[1].message.defaultButton, Answer::Yes);

    // Both folders must hold the same bytes, no Unfinished folder may be left, and the autosave
    // file must be gone, or the subject could later be offered as interrupted.
    const QByteArray want = WorkedSubjectFile("S1", 2);
    QCOMPARE(EntryDriver::ReadFile(d.primary + "/Sdata/RS Sub#S1.dat"), want);
    QCOMPARE(EntryDriver::ReadFile(d.backup + "/Sdata/RS Sub#S1.dat"), want);
    QVERIFY(!QFileInfo::exists(d.primary + "/Sdata/Unfinished"));
    QVERIFY(!QFileInfo::exists(temp));

    // The screen closed, the protocol cleared, the menus back.
    QVERIFY(!d.Shown("fraInput"));
    QVERIFY(!d.Menu("mnuSave")->isEnabled());
    QVERIFY(ProjectCommandsOn(d));
    QVERIFY(!d.f.Require<QTimer>("tmrAutoSave")->isActive());
    // After the save the state is reset: no pending changes, recall items zeroed, and the current
    // test back at 1.
    QCOMPARE(d.S().entry.DataChanged, I16(0));
    QCOMPARE(d.S().subject.RecallItem(1, 1), I16(0));
    QCOMPARE(d.S().subject.RecallItem(2, 2), I16(0));
    QCOMPARE(d.S().entry.CurrentTest, I16(1));

    // Yes to the next subject opens the subject-information steps again.
    d.StartSubject("S2", {1});
    d.TypeWorkedProtocol();
    d.dlg.Clear();
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::Yes);
    d.Click("cmdFinished");
    QVERIFY(d.Shown("fraSubInfo"));
    QCOMPARE(d.f.Require<QLabel>("lblSubInfo")->text(), QStringLiteral("Subject Information"));
    QCOMPARE(EntryDriver::ReadFile(d.primary + "/Sdata/RS Sub#S2.dat"), WorkedSubjectFile("S2", 1));
}

void EntrySaveTest::failingChecksSaveNothing() {
    // name is printed with qInfo so a failure shows which case broke. test, row and col give where
    // the checks must leave the grid and its selection.
    struct Case {
        const char* name;
        std::function<void(EntryDriver&)> type;
        QString message;
        int test, row, col;
    };
    const QString blankMinute =
        "There was at least 1 blank space detected in the minute data for this test.  Please update.";
    const std::vector<Case> cases = {
        {"gap in test 1",
         [](EntryDriver& d) {
             d.Recall(3, 1);
             d.TypeEnter("txtInput", "");  // Enter on an empty box skips a cell
             d.TypeEnter("txtInput", "");
             d.Recall(4, 2);
         },
         kSpace, 1, 2, 1},
        {"rating missing in the rated test",
         [](EntryDriver& d) {
             // Only two values go into the first row of test 2, so the check stops at column 3 of
             // that row.
             d.Recall(3, 1);
             d.Click("cmdDone");
             d.TypeEnter("txtInput", "2");
             d.TypeEnter("txtInput", "2");
         },
         kSpace, 2, 1, 3},
        {"minute missing",
         [](EntryDriver& d) {
             // A value followed by an empty Enter leaves the minute cell of row 1 blank, which
             // gets the minute message instead of kSpace.
             d.TypeEnter("txtInput", "3");
             d.TypeEnter("txtInput", "");
         },
         blankMinute, 1, 1, 2},
        {"minutes going down",
         [](EntryDriver& d) {
             // The third recall's minute is lower than the second's, so the order check stops at
             // row 3, column 2.
             d.Recall(3, 1);
             d.Recall(4, 3);
             d.Recall(5, 2);
         },
         "Minute data must be in ascending order.", 1, 3, 2},
    };
    for (const Case& c : cases) {
        qInfo() << c.name;
        EntryDriver d;
        d.OpenStudy();
        d.StartSubject("S1", {1});
        c.type(d);
        // Review state: the checks take the grid to the problem's test.
        d.Click("cmdDone");
        d.Click("cmdDone");
        d.dlg.Clear();
        d.Click("cmdFinished");
        // Exactly one warning with an exclamation icon. The grid's current cell and its selection
        // both sit on the problem, no subject file is written, and Save stays enabled.
        QCOMPARE(d.dlg.Messages(), QStringList{c.message});
        QCOMPARE(d.dlg.Calls()[0].message.icon, Icon::Exclamation);
        QVERIFY(d.Shown("fraInput"));
        QCOMPARE(d.S().entry.CurrentTest, I16(c.test));
        QCOMPARE(d.f.Require<QLabel>("lblTUpdate")->text(), QStringLiteral("Test %1").arg(c.test));
        QCOMPARE(d.f.Require<QPushButton>("cmdDone")->text(), QStringLiteral("Done with Test %1").arg(c.test));
        Grid* g = d.Input();
        QCOMPARE(g->Row(), c.row);
        QCOMPARE(g->Col(), c.col);
        QCOMPARE(g->SelStartRow(), c.row);
        QCOMPARE(g->SelEndCol(), c.col);
        QVERIFY(!QFileInfo::exists(d.primary + "/Sdata/RS Sub#S1.dat"));
        QVERIFY(d.Menu("mnuSave")->isEnabled());
    }
}

void EntrySaveTest::warningsAndDuplicates() {
    EntryDriver d;
    d.OpenStudy();
    d.StartSubject("S1", {1});
    // Test 1 blank; test 2: item 2 twice, the last recall in minute 1.
    d.Click("cmdDone");
    d.Recall(2, 1, 3);
    d.Recall(4, 1, 3);
    d.Recall(2, 1, 5);
    const QString blank = "Test number 1 was blank.  Do you wish to edit the data?";
    const QString minute1 = "The last item in Test 2 was during minute 1.  Do you wish to edit the data?";

    // Yes to the first question shows test 1 and saves nothing.
    d.dlg.Clear();
    // Yes to the blank-test question stops the save at once. The grid goes to test 1 with
    // ProblemColumn 1.
    d.dlg.AnswerNext(Answer::Yes);
    d.Click("cmdFinished");
    QCOMPARE(d.dlg.Messages(), QStringList{blank});
    const auto& q = d.dlg.Calls()[0].message;
    QCOMPARE(q.title, QStringLiteral("Warning"));
    QCOMPARE(q.buttons, Buttons::YesNoCancel);
    QCOMPARE(q.icon, Icon::Information);
    QCOMPARE(d.S().entry.CurrentTest, I16(1));
    QCOMPARE(d.S().entry.ProblemColumn, I16(1));
    QCOMPARE(d.f.Require<QLabel>("lblTUpdate")->text(), QStringLiteral("Test 1"));
    QVERIFY(d.Shown("fraInput"));

    // No and Cancel go on: the duplicate check deletes the later 2 and asks for a review.
    d.dlg.Clear();
    // No and Cancel both let the checks go on. The duplicate notice gets no scripted answer.
    d.dlg.AnswerNext(Answer::No);
    d.dlg.AnswerNext(Answer::Cancel);
    d.Click("cmdFinished");
    QCOMPARE(d.dlg.Messages(),
             (QStringList{blank, minute1,
                          "Duplicate entry found! Item # 2 was located in positions 1 and 3 of test 2.  Item in "
                          "position 3 has been deleted.  Please edit the raw data.  You will be given a chance to "
                          "review the data."}));
    // The later copy of item 2 is removed from both the state and the grid, and the grid returns
    // to row 1, column 1 of test 2 for review.
    QCOMPARE(d.S().subject.RecallItem(2, 3), I16(0));
    QCOMPARE(d.S().entry.CurrentTest, I16(2));
    QCOMPARE(d.Cell(3, 1), QString());
    QCOMPARE(d.Input()->Row(), 1);
    QCOMPARE(d.Input()->Col(), 1);
    QVERIFY(!QFileInfo::exists(d.primary + "/Sdata/RS Sub#S1.dat"));

    // The questions come again; No to both saves the subject.
    d.dlg.Clear();
    // No to the blank question, No to the minute-1 question, Ok to the saved notice, No to another
    // subject. The duplicate is gone, so it is not reported again.
    for (Answer a : {Answer::No, Answer::No, Answer::Ok, Answer::No}) d.dlg.AnswerNext(a);
    d.Click("cmdFinished");
    QCOMPARE(d.dlg.Messages(), (QStringList{blank, minute1, "Completed subject saved.", kNextSubject}));
    QVERIFY(QFileInfo::exists(d.primary + "/Sdata/RS Sub#S1.dat"));
    QVERIFY(QFileInfo::exists(d.backup + "/Sdata/RS Sub#S1.dat"));
}

void EntrySaveTest::cancelAsksOnlyAfterChanges() {
    EntryDriver d;
    d.OpenStudy();
    d.StartSubject("S1", {2});
    // Without changes Cancel closes at once.
    d.Click("cmdSubCancel");
    QVERIFY(d.dlg.Messages().isEmpty());
    QVERIFY(!d.Shown("fraInput"));
    // A Cancel with no changes still clears the subject id.
    QCOMPARE(d.S().subject.SubjectId, std::string());
    QVERIFY(ProjectCommandsOn(d));

    d.StartSubject("S1", {2});
    d.Recall(3, 1);
    // Called directly so Temp.txt exists without running the timer.
    d.Screens()->autosave();
    const QString temp = d.f.param + "/Temp.txt";
    QVERIFY(QFileInfo::exists(temp));
    // No and Cancel both keep the screen and the typed recall.
    for (Answer a : {Answer::No, Answer::Cancel}) {
        d.dlg.Clear();
        d.dlg.AnswerNext(a);
        d.Click("cmdSubCancel");
        QCOMPARE(d.dlg.Messages(), QStringList{kLose});
        QCOMPARE(d.dlg.Calls()[0].message.defaultButton, Answer::No);
        QVERIFY(d.Shown("fraInput"));
        QCOMPARE(d.S().subject.RecallItem(1, 1), I16(3));
    }
    d.dlg.Clear();
    // Yes throws everything away: recall, level and change flag are cleared, Temp.txt is removed,
    // the timer stops and no subject file is written.
    d.dlg.AnswerNext(Answer::Yes);
    d.Click("cmdSubCancel");
    QVERIFY(!d.Shown("fraInput"));
    QCOMPARE(d.S().subject.RecallItem(1, 1), I16(0));
    QCOMPARE(d.S().subject.SubjectLevel(1), I16(0));
    QCOMPARE(d.S().entry.DataChanged, I16(0));
    QVERIFY(!QFileInfo::exists(temp));
    QVERIFY(!d.f.Require<QTimer>("tmrAutoSave")->isActive());
    QVERIFY(!d.Menu("mnuSave")->isEnabled());
    QVERIFY(!QFileInfo::exists(d.primary + "/Sdata/RS Sub#S1.dat"));
}

void EntrySaveTest::autosaveTimer() {
    EntryDriver d;
    d.OpenStudy();
    // The id holds a space, and it appears quoted in the autosave file.
    d.StartSubject("S 9", {1});
    QTimer* timer = d.f.Require<QTimer>("tmrAutoSave");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 30000);
    d.Recall(3, 1);
    EntryScreens* screens = d.Screens();
    const QString temp = d.f.param + "/Temp.txt";
    // Ten ticks only count up. The eleventh reaches the write and resets AutosaveTicks to 0.
    for (int tick = 1; tick <= 10; ++tick) screens->tmrAutoSave_Timer();
    QVERIFY(!QFileInfo::exists(temp));
    QCOMPARE(d.S().entry.AutosaveTicks, I16(10));
    screens->tmrAutoSave_Timer();
    QCOMPARE(d.S().entry.AutosaveTicks, I16(0));
    // The file holds the quoted parameter file name, the quoted id and the quoted variable with
    // its level, then four comma fields per row for five items in each of two tests. Every line
    // ends in CRLF.
    QCOMPARE(EntryDriver::ReadFile(temp),
             QByteArray("\"Recall Study.prm\"\r\n\"S 9\"\r\n\"Group\",1\r\n1,3,1,0\r\n2,0,0,0\r\n3,0,0,0\r\n4,0,0,0\r\n"
                        "5,0,0,0\r\n1,0,0,0\r\n2,0,0,0\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n"));

    // The test button writes at once after a tick and starts the count again.
    QFile::remove(temp);
    d.Click("cmdDone");
    QVERIFY(!QFileInfo::exists(temp));  // no tick since the last autosave
    // One tick since the last write is enough for the next Done to write at once and reset the
    // count.
    screens->tmrAutoSave_Timer();
    d.Recall(2, 2, 4);
    d.Click("cmdDone");
    QCOMPARE(d.S().entry.AutosaveTicks, I16(0));
    QVERIFY(EntryDriver::ReadFile(temp).contains("\r\n1,2,2,4\r\n"));

    // The Param folder gone: the failure is told, and typing goes on.
    QVERIFY(QDir(d.f.param).removeRecursively());
    d.dlg.Clear();
    d.dlg.AnswerNext(Answer::Retry);
    d.dlg.AnswerNext(Answer::Cancel);
    // Eleven ticks, as above, to reach a write.
    for (int tick = 1; tick <= 11; ++tick) screens->tmrAutoSave_Timer();
    const QString path = "Path not found.  Please verify that the correct disk is in the drive.";
    QCOMPARE(d.dlg.Messages(), (QStringList{path, path}));
    QVERIFY(d.Shown("fraInput"));
    QCOMPARE(d.S().shell.Proceed, I16(1));
    d.Recall(4, 3, 2);
    QCOMPARE(d.S().subject.RecallItem(2, 2), I16(4));
}

void EntrySaveTest::autosaveOption() {
    EntryDriver d;
    d.OpenStudy();
    QAction* option = d.Menu("mnuautosave");
    QTimer* timer = d.f.Require<QTimer>("tmrAutoSave");
    // Autosave starts switched on.
    QVERIFY(option->isChecked());
    // Switching it off and on while the screen is closed starts nothing.
    option->trigger();
    QVERIFY(!option->isChecked());
    QCOMPARE(d.S().entry.AutosaveOn, I16(0));
    option->trigger();
    QVERIFY(option->isChecked());
    QVERIFY(!timer->isActive());

    d.StartSubject("S1", {1});
    QVERIFY(timer->isActive());
    d.Recall(3, 2);
    d.Screens()->autosave();
    const QString temp = d.f.param + "/Temp.txt";
    // One tick makes the count nonzero, so turning the option off can be seen to reset it.
    d.Screens()->tmrAutoSave_Timer();
    // Off: the timer stops, the count goes back, the file stays.
    option->trigger();
    QVERIFY(!timer->isActive());
    QCOMPARE(d.S().entry.AutosaveTicks, I16(0));
    QVERIFY(QFileInfo::exists(temp));
    // The save removes this subject's file all the same: left, it would be offered as interrupted.
    d.Click("cmdDone");
    d.Recall(2, 2, 4);
    d.dlg.AnswerNext(Answer::Ok);
    d.dlg.AnswerNext(Answer::No);
    d.Click("cmdFinished");
    QVERIFY(QFileInfo::exists(d.primary + "/Sdata/RS Sub#S1.dat"));
    QVERIFY(!QFileInfo::exists(temp));
    // On again while the screen is open starts the timer.
    d.StartSubject("S2", {1});
    QVERIFY(!timer->isActive());
    option->trigger();
    QVERIFY(timer->isActive());
}

// The lock beside the autosave file works on a file of the user's at its name as it is: the
// file is never removed or changed, whether the autosave goes with a Cancel or a save.
void EntrySaveTest::aUsersFileAtTheAutosaveLocksNameIsKept() {
    for (const bool cancel : {true, false}) {
        EntryDriver d;
        d.OpenStudy();
        // The lock path is a dot file beside Temp.txt in the Param folder.
        const QString temp = d.f.param + "/Temp.txt", lock = d.f.param + "/.Temp.txt.lock";
        ShellFixture::WriteFile(lock, "the user's own notes\r\n");
        // An unusual mask, so the check at the end can tell whether the file was rewritten or had
        // its mode changed.
        QVERIFY(QFile::setPermissions(lock, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        d.StartSubject("S1", {1});
        d.Recall(3, 1);
        d.Recall(1, 2);
        // A tick followed by Done writes the autosave at once, as autosaveTimer shows.
        d.Screens()->tmrAutoSave_Timer();
        d.Click("cmdDone");
        QVERIFY(QFileInfo::exists(temp));  // autosaved, under the lock
        // Each loop pass ends the autosave one way: by a confirmed Cancel, or by a full save with
        // its two scripted answers.
        if (cancel) {
            d.dlg.AnswerNext(Answer::Yes);
            d.Click("cmdSubCancel");
            QCOMPARE(d.dlg.Messages(), QStringList{kLose});
        } else {
            d.Recall(2, 1, 4);
            d.Recall(5, 3, 1);
            d.dlg.AnswerNext(Answer::Ok);
            d.dlg.AnswerNext(Answer::No);
            d.Click("cmdFinished");
            QCOMPARE(d.dlg.Messages(), (QStringList{"Completed subject saved.", kNextSubject}));
        }
        QVERIFY(!d.Shown("fraInput"));
        QVERIFY(!QFileInfo::exists(temp));
        QCOMPARE(EntryDriver::ReadFile(lock), QByteArray("the user's own notes\r\n"));
        // Only the nine permission bits are compared. The User bits describe the running user, who
        // owns the file written above, so they match the Owner bits that were set.
        QCOMPARE(QFileInfo(lock).permissions() & (QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup |
                                                  QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::WriteOther | QFile::ExeOther),
                 QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    }
}

// Builds the application object and runs every private slot of EntrySaveTest.
QTEST_MAIN(EntrySaveTest)
#include "entry_save_test.moc"

