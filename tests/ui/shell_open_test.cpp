// Opening a project: the "Load Project" dialog, what an open sets, the refusal of a
// backup copy, the unfinished-business question and the failures of the read.
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "support/ShellFixture.h"

using namespace velk;

namespace {

// Checks how the shell opens a project. GetParam, or mnuOpen_Click, shows the "Load Project"
// dialog, reads the chosen .prm file and refuses backup copies, damaged files and files whose
// tables are too large. A successful open sets the project labels, menu states, Proceed and table
// sizes, and may ask about unfinished business. Dialog results are scripted in order: FileNext
// gives a file choice (nullopt for a cancel) and AnswerNext gives a message answer.
// RegisterCommand swaps named handlers for recorders, so a test sees which commands an open runs.
// kFormat is the text shown for any unreadable file, and kUnfinished is the question asked when
// unfinished data exists.
const QString kFormat = "This is not a valid file format.  Please select a different file.";
const QString kUnfinished =
    "You have unfinished business for this experiment.  Do you want to complete some data now?";

// Registers, for each name, a handler that appends that name to one shared list, so the list shows
// which commands ran and in what order. The caller owns the list; the tests hold it in a
// unique_ptr.
QStringList* RecordCommands(ShellFixture& f, std::initializer_list<const char*> names) {
    auto* calls = new QStringList;
    for (const char* c : names) {
        QString name = QString::fromLatin1(c);
        f.win->RegisterCommand(name, [calls, name] { *calls << name; });
    }
    return calls;
}

// True only when all six project commands are on. mnuUnfinished is left out because it follows the
// unfinished files, not the open itself.
bool ProjectCommandsOn(const ShellFixture& f) {
    for (const char* n : {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuView"})
        if (!f.Menu(n)->isEnabled()) return false;
    return true;
}

// Unlike ProjectCommandsOn, this also requires mnuUnfinished to be off.
bool ProjectCommandsOff(const ShellFixture& f) {
    for (const char* n : {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuUnfinished", "mnuView"})
        if (f.Menu(n)->isEnabled()) return false;
    return true;
}

bool StandardOn(const ShellFixture& f) {
    for (const char* n : {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"})
        if (!f.Menu(n)->isEnabled()) return false;
    return true;
}

}  // namespace

class ShellOpenTest : public QObject {
    Q_OBJECT
private slots:
    void openSetsProjectEverywhere();
    void cancelLeavesEverythingAsItWas();
    void skipMinutesFollowsProject();
    void backupCopyRefused();
    void unfinishedQuestion();
    void unfinishedYesStopsEnterData();
    void noQuestionFromUnfinishedButton();
    void damagedFileOffersDialogAgain();
    void tablesTooLargeLeaveNoProject();
    void failedReadLeavesNothingBehind();
    void allFilesMatchNamesWithoutADot();
};

void ShellOpenTest::openSetsProjectEverywhere() {
    ShellFixture f;
    // Records cmdCancel1_Click and Initialize, to check that an open runs both, in that order.
    std::unique_ptr<QStringList> calls(RecordCommands(f, {"cmdCancel1_Click", "Initialize"}));
    // Two of the four project labels exist, one inside a frame.
    auto* subInfo = new QFrame(f.win->WorkArea());
    subInfo->setObjectName("fraSubInfo");
    auto* label0 = new QLabel(subInfo);
    label0->setObjectName("lblProjectName_0");
    auto* label3 = new QLabel(f.win->WorkArea());
    label3->setObjectName("lblProjectName_3");

    // WriteProject writes Word Lists.prm into the Param folder with the abbreviation WL.
    // OpenProject chooses that file in the dialog and opens it.
    const QString prm = f.WriteProject("Word Lists", {.abbr = "WL"});
    QVERIFY(f.OpenProject(prm));

    QCOMPARE(f.dlg.Calls().size(), size_t(1));
    const auto& open = f.dlg.Calls()[0];
    QCOMPARE(open.kind, QStringLiteral("open"));
    QCOMPARE(open.title, QStringLiteral("Load Project"));
    // The dialog starts in the Param folder. Its filter is passed in the "label|pattern" form that
    // QtFileFilters converts.
    QCOMPARE(open.folder, f.param);
    QCOMPARE(open.filter, QStringLiteral("PRM files (*.prm)|*.prm|All files (*.*)| *.*"));
    QCOMPARE(*calls, (QStringList{"cmdCancel1_Click", "Initialize"}));

    const AppState& s = f.State();
    QCOMPARE(s.params.PrmFile, std::string("Word Lists.prm"));
    QCOMPARE(s.shell.WorkFile, prm.toStdString());
    QCOMPARE(int(s.shell.Proceed), 1);
    QCOMPARE(s.subject.RecallItem.Hi1(), 2);  // tables sized for the project
    QCOMPARE(label0->text(), QStringLiteral("Project: Word Lists"));
    QCOMPARE(label3->text(), QStringLiteral("Project: Word Lists"));
    QCOMPARE(f.Find<QLabel>("lblProject")->text(), QStringLiteral("Word Lists"));
    QCOMPARE(f.Find<QPushButton>("cmdOpen")->text(), QStringLiteral("Change Project"));
    QVERIFY(ProjectCommandsOn(f));
    // The project has no unfinished files, so that entry stays off while the other project
    // commands are on.
    QVERIFY(!f.Menu("mnuUnfinished")->isEnabled());
    QVERIFY(StandardOn(f));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(f.dlg.Unexpected().isEmpty());
}

void ShellOpenTest::cancelLeavesEverythingAsItWas() {
    ShellFixture f;
    QVERIFY(f.OpenProject(f.WriteProject("First")));
    // stdmnuOFF switches the standard commands off, so the check after the cancel shows that the
    // button switches them back on.
    f.win->stdmnuOFF();
    f.dlg.Clear();

    // nullopt stands for cancelling the file dialog.
    f.dlg.FileNext(std::nullopt);
    f.Find<QPushButton>("cmdOpen")->click();
    QVERIFY(f.dlg.Messages().isEmpty());
    QCOMPARE(f.State().params.PrmFile, std::string("First.prm"));
    QCOMPARE(f.Find<QLabel>("lblProject")->text(), QStringLiteral("First"));
    QVERIFY(ProjectCommandsOn(f));
    // A cancel from the Open button keeps the open project and leaves Proceed at 1. GetParam
    // called on its own sets Proceed to 0, as the next lines show.
    QCOMPARE(int(f.State().shell.Proceed), 1);
    QVERIFY(StandardOn(f));  // File > Open Existing Project switches them on after the cancel

    // GetParam on its own reports the cancel to its caller.
    f.dlg.FileNext(std::nullopt);
    f.win->GetParam();
    QCOMPARE(int(f.State().shell.Proceed), 0);
}

void ShellOpenTest::skipMinutesFollowsProject() {
    ShellFixture f;
    QAction* skip = f.Menu("mnuSkip");
    // Both the menu check and SkipMinutes are cleared, so the open has to set them.
    skip->setChecked(false);
    f.State().entry.SkipMinutes = 0;
    // A project with no minutes forces Skip Minutes checked and greys it out, and SkipMinutes
    // becomes 1.
    QVERIFY(f.OpenProject(f.WriteProject("NoMinutes", {.minYes = 0, .numMinutes = 0})));
    QVERIFY(skip->isChecked());
    QVERIFY(!skip->isEnabled());
    QCOMPARE(int(f.State().entry.SkipMinutes), 1);

    skip->setChecked(false);
    // With minutes the item is checked again but stays enabled.
    QVERIFY(f.OpenProject(f.WriteProject("Minutes", {.minYes = 1, .numMinutes = 4})));
    QVERIFY(skip->isChecked());
    QVERIFY(skip->isEnabled());
}

void ShellOpenTest::backupCopyRefused() {
    ShellFixture f;
    std::unique_ptr<QStringList> calls(RecordCommands(f, {"mnuEnter_Click"}));
    QVERIFY(f.OpenProject(f.WriteProject("Before")));
    f.dlg.Clear();
    // A project file with the version tag "VB Backup", written into a Backup folder, plays the
    // part of a backup copy.
    const QString copy = f.WriteProject("Saved", {.versionTag = "VB Backup"}, f.root.filePath("Backup"));

    f.dlg.FileNext(copy);
    f.win->GetParam();
    QCOMPARE(f.dlg.Messages(),
             QStringList{"You cannot use the backup parameters to open this project.  If the proper project file does "
                         "not exist in the 'Param' folder then you must first use the 'Restore From Backup' feature "
                         "on the 'Tools' menu."});
    // Calls()[0] is the file dialog, so the refusal is the second call.
    QCOMPARE(f.dlg.Calls()[1].message.icon, Icon::Exclamation);
    QCOMPARE(int(f.State().shell.Proceed), 0);
    // The refusal closes the project that was open before and clears the version tag read from the
    // copy. Project commands go off and standard commands on.
    QVERIFY(!f.State().params.IsOpen());
    QCOMPARE(f.State().params.VersionTag, std::string());
    QCOMPARE(f.Find<QLabel>("lblProject")->text(), QStringLiteral("(none)"));
    QCOMPARE(f.Find<QPushButton>("cmdOpen")->text(), QStringLiteral("Open Existing Project"));
    QVERIFY(ProjectCommandsOff(f));
    QVERIFY(StandardOn(f));
    QVERIFY(!QApplication::overrideCursor());

    // Enter Data with no project and the copy chosen: stops before Enter Subjects.
    f.dlg.Clear();
    f.dlg.FileNext(copy);
    // With no project open, this press first runs the open. The refused copy stops it before
    // mnuEnter_Click runs, but Proceed ends at 1, not 0.
    f.win->imgButton_MouseDown(0, 1);
    QVERIFY(calls->isEmpty());
    QCOMPARE(int(f.State().shell.Proceed), 1);
    QVERIFY(!f.State().params.IsOpen());
}

void ShellOpenTest::unfinishedQuestion() {
    ShellFixture f;
    std::unique_ptr<QStringList> calls(RecordCommands(f, {"mnuUnfinished_Click"}));
    const QString prm = f.WriteProject("Lists", {.abbr = "Li"});
    // A .dat file with the project's Li prefix in Sdata/Unfinished makes the open ask the
    // unfinished question.
    ShellFixture::WriteFile(f.PrimaryFor("Lists") + "/Sdata/Unfinished/Li Sub#4.dat");

    // No opens the project and enables the entry without running Unfinished Business.
    f.dlg.AnswerNext(Answer::No);
    QVERIFY(f.OpenProject(prm));
    QCOMPARE(f.dlg.Messages(), QStringList{kUnfinished});
    // The question is the second call, after the file dialog.
    const MessageRequest& m = f.dlg.Calls()[1].message;
    QCOMPARE(m.buttons, Buttons::YesNoCancel);
    QCOMPARE(m.icon, Icon::Information);
    QCOMPARE(m.defaultButton, Answer::Yes);
    QVERIFY(f.Menu("mnuUnfinished")->isEnabled());
    QVERIFY(calls->isEmpty());

    // Yes: on to Unfinished Business, and the open reports the hand-over.
    f.dlg.AnswerNext(Answer::Yes);
    f.dlg.FileNext(prm);
    f.win->GetParam();
    QCOMPARE(*calls, QStringList{"mnuUnfinished_Click"});
    QCOMPARE(int(f.State().shell.Proceed), 0);
    QVERIFY(f.State().params.IsOpen());

    // The last unfinished file gone: the next open switches the entry off.
    QFile::remove(f.PrimaryFor("Lists") + "/Sdata/Unfinished/Li Sub#4.dat");
    QVERIFY(f.OpenProject(prm));
    QVERIFY(!f.Menu("mnuUnfinished")->isEnabled());
    QVERIFY(f.dlg.Unexpected().isEmpty());
}

void ShellOpenTest::unfinishedYesStopsEnterData() {
    ShellFixture f;
    std::unique_ptr<QStringList> calls(RecordCommands(f, {"mnuUnfinished_Click", "mnuEnter_Click"}));
    const QString prm = f.WriteProject("Lists", {.abbr = "Li"});
    // "Li 9.dat" has no "Sub#" in its name but still counts as unfinished.
    ShellFixture::WriteFile(f.PrimaryFor("Lists") + "/Sdata/Unfinished/Li 9.dat");
    f.dlg.FileNext(prm);
    f.dlg.AnswerNext(Answer::Yes);
    // Answering Yes hands over to Unfinished Business, so mnuEnter_Click never runs, and this path
    // leaves Proceed at 1.
    f.win->imgButton_MouseDown(0, 1);
    QCOMPARE(*calls, QStringList{"mnuUnfinished_Click"});
    QCOMPARE(int(f.State().shell.Proceed), 1);
}

void ShellOpenTest::noQuestionFromUnfinishedButton() {
    ShellFixture f;
    const QString prm = f.WriteProject("Lists", {.abbr = "Li"});
    ShellFixture::WriteFile(f.PrimaryFor("Lists") + "/Sdata/Unfinished/Li Sub#4.dat");
    // The point lies in the area the trailing comment names. While that highlight is up, an open
    // asks no question even though an unfinished file exists.
    f.win->imgMain_MouseMove(5000, 410 + 5 * 900 + 300);  // the Unfinished Data highlight is up
    f.dlg.FileNext(prm);
    f.win->GetParam();
    QVERIFY(f.dlg.Messages().isEmpty());
    QCOMPARE(int(f.State().shell.Proceed), 1);
    QVERIFY(f.State().params.IsOpen());
}

void ShellOpenTest::damagedFileOffersDialogAgain() {
    ShellFixture f;
    const QString bad = f.param + "/Bad.prm";
    // Bad.prm has a non-numeric field, Short.prm ends too early, and Missing.prm is never written.
    ShellFixture::WriteFile(bad, "3,abc,1\r\n");
    const QString shortFile = f.param + "/Short.prm";
    ShellFixture::WriteFile(shortFile, "3,20,0,0,0\r\n");
    const QString good = f.WriteProject("Good");
    const QString missing = f.param + "/Missing.prm";

    f.dlg.FileNext(bad);
    f.dlg.FileNext(shortFile);
    f.dlg.FileNext(missing);
    // Each failure's message needs an answer. After Retry on the path message the dialog opens
    // again and Good.prm is chosen.
    f.dlg.AnswerNext(Answer::Ok);     // the two format messages
    f.dlg.AnswerNext(Answer::Ok);
    f.dlg.AnswerNext(Answer::Retry);  // the path message
    f.dlg.FileNext(good);
    f.win->mnuOpen_Click();
    QVERIFY(f.dlg.AllAnswersUsed());
    // The files in order, each failure followed by its message and the dialog again.
    QStringList seen;
    // Each call is recorded as "open" or as the first 20 characters of its message, so the order
    // of dialogs and messages can be compared.
    for (const auto& c : f.dlg.Calls()) seen << (c.kind == "open" ? "open" : c.message.text.left(20));
    QCOMPARE(seen, (QStringList{"open", kFormat.left(20), "open", kFormat.left(20), "open",
                                QStringLiteral("The file ") + missing.left(11), "open"}));
    QCOMPARE(f.State().params.PrmFile, std::string("Good.prm"));
    QVERIFY(!QApplication::overrideCursor());
}

void ShellOpenTest::tablesTooLargeLeaveNoProject() {
    ShellFixture f;
    auto* label = new QLabel(f.win->WorkArea());
    label->setObjectName("lblProjectName_1");
    // The reader refuses a file whose minute tables would not fit: the format message, the dialog again.
    const QString huge = f.WriteProject("Huge", {.numTests = 15, .minYes = 1, .numMinutes = 6000});
    f.dlg.FileNext(huge);
    // The second FileNext cancels the dialog shown again after the message. That gives three
    // calls: open, message, open.
    f.dlg.FileNext(std::nullopt);
    f.win->mnuOpen_Click();
    QCOMPARE(f.dlg.Messages(), QStringList{kFormat + "\nHuge.prm, line 1: minutes times tests exceeds 32767"});
    QCOMPARE(f.dlg.Calls().size(), size_t(3));
    QVERIFY(!f.State().params.IsOpen());
    QCOMPARE(f.Find<QLabel>("lblProject")->text(), QStringLiteral("(none)"));
    QVERIFY(StandardOn(f));

    // Sizing such a project by other ways (the wizard) fails the same way and leaves no project open.
    ProjectParams& p = f.State().params;
    p.PrmFile = "Huge.prm";
    p.NumTests = 15;
    p.MinYes = 1;
    p.NumMinutes = 6000;
    // The label is set first, so the test sees SizeProjectTables clear it on failure.
    f.win->SetProjectLabels("Project: Huge");
    bool threw = false;
    try {
        // Sizing fails with a FileError numbered kErrOverflow, closes the project and empties the
        // project labels.
        f.win->SizeProjectTables();
    } catch (const FileError& e) {
        threw = e.Number() == kErrOverflow;
    }
    QVERIFY(threw);
    QVERIFY(!p.IsOpen());
    QCOMPARE(label->text(), QString());
}

void ShellOpenTest::failedReadLeavesNothingBehind() {
    ShellFixture f;
    // Line 1, the levels and the first variable read well; the second variable's name is missing.
    const QString cut = f.param + "/Cut.prm";
    ProjectFields fields{.rateYes = 1, .rateMax = 5, .abbr = "Cu",
                         .variables = {{"Age", "Young", "Old"}, {"Sex", "F", "M"}}};
    // section("\"Sex\"", 0, 0) keeps everything before the first quoted "Sex". The file therefore
    // ends exactly where the second variable's name would start.
    ShellFixture::WriteFile(cut, ShellFixture::ProjectText("Cut", fields).section("\"Sex\"", 0, 0).toUtf8());
    f.dlg.FileNext(cut);
    f.dlg.AnswerNext(Answer::Ok);
    f.dlg.FileNext(std::nullopt);
    f.win->mnuOpen_Click();
    QCOMPARE(f.dlg.Messages(), QStringList{kFormat + "\nCut.prm: the file ends before the name of variable 2"});

    const AppState& s = f.State();
    QVERIFY(!s.params.IsOpen());
    QCOMPARE(int(s.params.NumVars), 0);
    QCOMPARE(int(s.params.NumTests), 0);
    QCOMPARE(int(s.params.RateYes), 0);
    QCOMPARE(s.params.Abbr, std::string());
    QCOMPARE(s.params.VersionTag, std::string());
    // All ten variable slots must be empty after the failed read, not just the two the file
    // described.
    for (int v = 1; v <= 10; ++v) {
        QCOMPARE(s.vars.VarName(v), std::string());
        QCOMPARE(int(s.vars.NumLevels(v)), 0);
        QCOMPARE(s.vars.LevelName(v, 1), std::string());
    }

    // Nothing of it reaches the projects opened next: no question about variables.
    f.dlg.Clear();
    const QString good = f.WriteProject("Good");
    // The good project is opened twice and then Create is triggered. None of these may raise a
    // question caused by the failed read.
    QVERIFY(f.OpenProject(good));
    QVERIFY(f.OpenProject(good));
    f.Menu("mnuCreate")->trigger();
    QVERIFY(f.dlg.Messages().isEmpty());
    QVERIFY(f.dlg.Unexpected().isEmpty());
}

// What the real file dialog is given for the filter lists of the program's dialogs: each
// label's patterns, matched as the dialog matches names.
void ShellOpenTest::allFilesMatchNamesWithoutADot() {
    // Takes the filter at index among the ";;"-separated parts, extracts the patterns inside its
    // last parentheses and matches the name with QDir::match. For example, "All files (*)" yields
    // the single pattern "*".
    auto matches = [](const QString& qtFilters, int index, const QString& name) {
        const QString f = qtFilters.split(";;").value(index);
        const QString patterns = f.section('(', -1).section(')', 0, 0);
        return QDir::match(patterns.split(' ', Qt::SkipEmptyParts), name);
    };
    const struct {
        QString filter, label0, label1;
        QStringList first;
    } cases[] = {
        {"PRM files (*.prm)|*.prm|All files (*.*)| *.*", "PRM files (*.prm)", "All files (*)", {"Memory.prm"}},
        {"TXT files (*.txt)|*.txt|All files (*.*)| *.*", "TXT files (*.txt)", "All files (*)", {"ABC Master.txt"}},
        {"DAT files (*.dat)|*.dat|All files (*.*)| *.*", "DAT files (*.dat)", "All files (*)", {"RS Sub#1.dat"}},
    };
    for (const auto& c : cases) {
        const QString qt = QtFileFilters(c.filter);
        // QtFileFilters turns each "label|pattern" pair into one Qt filter. The all-files entry
        // comes out as "All files (*)" rather than "*.*".
        QCOMPARE(qt, c.label0 + ";;" + c.label1);
        for (const QString& name : c.first) {
            QVERIFY(matches(qt, 0, name));
            QVERIFY(matches(qt, 1, name));
        }
        QVERIFY(!matches(qt, 0, "README"));
        // README has no dot, so only the "*" pattern of the all-files entry matches it.
        QVERIFY(matches(qt, 1, "README"));  // a name without a dot
        QVERIFY(matches(qt, 1, "Notes.doc"));
    }
}

QTEST_MAIN(ShellOpenTest)
#include "shell_open_test.moc"
