// The subject-information steps driven as a user would: the id step, the level steps with
// Next, Back, OK and Enter, the duplicate-subject question and the hand-over to the grid.
#include <algorithm>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/Grid.h"
#include "entry/ui/EntryScreens.h"
#include "support/HiddenMarks.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// With a full stop. The refusal from Back has none.
const QString kInvalid = QStringLiteral("Invalid Format.");

// The first string of each variable list is its name and the rest are its levels. Two variables
// make the step counter read "of 3": the id step plus one step per variable.
ProjectFields TwoVariables() {
    ProjectFields p;
    p.numTests = 2;
    p.numItems = 5;
    p.variables = {{"Group", "Red", "Green", "Blue"}, {"Age", "Young", "Old"}};
    return p;
}

// One variable with ten levels, so "10" is the highest valid level and step 2 is the last step.
ProjectFields TenLevels() {
    ProjectFields p;
    p.variables = {{"Dose", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10"}};
    return p;
}

// The shell with one project open and the subject-information screen reached through
// Options > Enter Subjects.
struct Screen {
    // dlg is declared after f, and members are initialized in declaration order, so the reference
    // binds to a dialog double that already exists.
    ShellFixture f;
    ScriptedDialogs& dlg = f.dlg;

    // Stops the whole run if the project cannot be opened. Otherwise it triggers Enter Subjects,
    // so every Screen starts at the id step.
    explicit Screen(const ProjectFields& fields = TwoVariables()) {
        if (!f.OpenProject(f.WriteProject(QStringLiteral("Recall"), fields))) qFatal("project not opened");
        f.Menu(QStringLiteral("mnuEnter"))->trigger();
    }

    AppState& S() { return f.State(); }
    EntryState& E() { return S().entry; }
    QLineEdit* Box(const QString& name) { return f.Require<QLineEdit>(name); }
    QString Text(const QString& label) { return f.Require<QLabel>(label)->text(); }
    // isHidden reads the widget's own flag, so the answer does not depend on whether the top
    // window is on screen.
    bool Shown(const QString& name) { return !f.Require(name)->isHidden(); }
    bool On(const QString& name) { return f.Require(name)->isEnabled(); }
    // An empty string when no widget has focus.
    QString Focus() { return f.win->focusWidget() ? f.win->focusWidget()->objectName() : QString(); }
    // The box is cleared first, so the text replaces what was there.
    void Type(const QString& box, const QString& text) {
        Box(box)->clear();
        // Keys reach only printable Latin-1; other characters come as a paste would bring them.
        const bool keys = std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() >= 0xA0) && c.unicode() <= 0xFF;
        });
        if (keys) QTest::keyClicks(Box(box), text);
        else Box(box)->insert(text);
    }
    void TypeEnter(const QString& box, const QString& text) {
        Type(box, text);
        QTest::keyClick(Box(box), Qt::Key_Return);
    }
    void Click(const QString& name) { f.Require<QPushButton>(name)->click(); }
    // The buttons of the step row: Next, Back, Done!, OK as "1"/"0".
    QString Buttons() {
        QString s;
        for (const char* b : {"cmdNext", "cmdBack", "cmdEntered", "cmdOK"}) s += On(QLatin1String(b)) ? '1' : '0';
        return s;
    }
    // Builds the path "<primary>/Sdata/Rec Sub#<id>.dat", or the same name in the Unfinished
    // folder.
    QString SubjectFile(const QString& id, bool unfinished = false) {
        return f.PrimaryFor(QStringLiteral("Recall")) + (unfinished ? "/Sdata/Unfinished/" : "/Sdata/") +
               QStringLiteral("Rec Sub#") + id + QStringLiteral(".dat");
    }
};

}  // namespace

class EntrySubInfoTest : public QObject {
    Q_OBJECT
private slots:
    void subjectWithTwoVariablesReachesTheGrid();
    void idRule_data();
    void idRule();
    void levelRule_data();
    void levelRule();
    void backStoresWhatIsTyped();
    void anyKeyAtTheLastStepEnablesDone();
    void duplicateQuestionWithVariables();
    void duplicateQuestionWithoutVariables();
    void unfinishedSubjectOfTheSameIdIsWarned();
    void existenceTestFailureGoesToTheErrorDialog();
    void cancelClearsTheSubject();
};

void EntrySubInfoTest::subjectWithTwoVariablesReachesTheGrid() {
    Screen w;
    QVERIFY(w.Shown("fraSubInfo"));
    QVERIFY(!w.Shown("fraVariables"));
    QVERIFY(!w.Shown("fraInput"));
    QCOMPARE(w.Text("lblSubInfo"), QStringLiteral("Subject Information"));
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("1 of 3"));
    QCOMPARE(w.Text("lblProjectName_0"), QStringLiteral("Project: Recall"));
    QCOMPARE(w.Buttons(), QStringLiteral("1000"));
    QVERIFY(w.Shown("cmdOK") && !w.Shown("cmdBrowse") && !w.Shown("lblSnmbr2"));
    QCOMPARE(w.Focus(), QStringLiteral("txtSub"));
    // The work-screen menus: everything off but Create New Backup.
    QVERIFY(w.f.Menu("mnubackup")->isEnabled());
    for (const char* m : {"mnuEnter", "mnuMaster", "mnuOpen", "mnuCreate"}) QVERIFY2(!w.f.Menu(m)->isEnabled(), m);

    // Blanks around the id are trimmed and the inner space is kept, so "  S 7  " becomes "S 7".
    w.TypeEnter("txtSub", "  S 7  ");
    QCOMPARE(w.S().subject.SubjectId, std::string("S 7"));
    QCOMPARE(w.E().WizardStep, 2);
    QVERIFY(w.Shown("fraVariables"));
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("2 of 3"));
    QCOMPARE(w.Text("lblVars"),
             QStringLiteral("The levels for the GROUP variable are: \n\n     1. Red\n     2. Green\n     3. Blue\n"));
    QCOMPARE(w.Buttons(), QStringLiteral("1100"));
    QCOMPARE(w.Focus(), QStringLiteral("txtInfo"));

    w.TypeEnter("txtInfo", "3");
    QCOMPARE(w.E().WizardStep, 3);
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("3 of 3"));
    QVERIFY(w.Text("lblVars").startsWith("The levels for the AGE variable are: "));
    // At the last step Next goes off and Done! and OK come on. The box is emptied for the new
    // variable.
    QCOMPARE(w.Buttons(), QStringLiteral("0111"));
    QVERIFY(w.Box("txtInfo")->text().isEmpty());

    // Enter at the last step commits the level and opens the grid. No S 7 file exists, so no
    // question is asked.
    w.TypeEnter("txtInfo", "2");
    QCOMPARE(w.dlg.Messages(), QStringList());
    QVERIFY(!w.Shown("fraSubInfo"));
    QVERIFY(w.Shown("fraInput"));
    QCOMPARE(w.S().subject.SubjectLevel(1), 3);
    QCOMPARE(w.S().subject.SubjectLevel(2), 2);
    QCOMPARE(w.E().WizardStep, 3);
    QVERIFY(w.Box("txtSub")->text().isEmpty());
    QCOMPARE(w.Text("lblThisOne"),
             QStringLiteral("Project Title:  Recall\nSubject ID:  S 7\n\nGroup:  Blue\nAge:  Old\n"));
    QCOMPARE(w.Text("lblTUpdate"), QStringLiteral("Test 1"));
    QCOMPARE(w.f.Require<Grid>("grdInput")->Rows(), 6);
    QCOMPARE(w.Focus(), QStringLiteral("txtInput"));
    QVERIFY(w.f.Menu("mnuSave")->isEnabled());
    QVERIFY(!w.f.Menu("mnuOpen")->isEnabled());
}

void EntrySubInfoTest::idRule_data() {
    // Each row gives a typed id and a piece of text the single refusal message must contain.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("21 characters") << QString(21, 'x') << kInvalid;
    QTest::newRow("blanks only") << QStringLiteral("   ") << kInvalid;
    QTest::newRow("a path") << QStringLiteral("../S1") << QStringLiteral("file name");
    QTest::newRow("a double quote") << QStringLiteral("S\"1") << QStringLiteral("file name");
    QTest::newRow("a comma") << QStringLiteral("S1,2") << QStringLiteral("a comma");
    // The mark would turn the master's row around after it; the message shows where it is.
    QTest::newRow("a direction override") << QString::fromUtf8("S1\u202Eab")
                                          << QStringLiteral("\"S1\\u202Eab\" holds an invisible or direction mark");
    QTest::newRow("a zero width") << QString::fromUtf8("\u200BS1") << QStringLiteral("\\u200BS1");
    QTest::newRow("a byte order mark") << QString::fromUtf8("S\uFEFF1") << QStringLiteral("S\\uFEFF1");
    // One row for each entry of HiddenMarks: the id is typed with the raw mark, and the message
    // must show its escaped form.
    for (const test::HiddenMark& m : test::HiddenMarks())
        QTest::newRow(m.name) << QString::fromStdString("S" + m.text + "1") << QString::fromStdString("S" + m.shown + "1");
}

void EntrySubInfoTest::idRule() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    for (bool ok : {false, true}) {  // Enter in the box, then OK
        Screen w;
        w.Type("txtSub", typed);
        if (ok)
            w.f.Require<QPushButton>("cmdOK")->setEnabled(true), w.Click("cmdOK");
        else
            QTest::keyClick(w.Box("txtSub"), Qt::Key_Return);
        // Both routes must give the same outcome: one message with an exclamation icon, one beep,
        // the step unchanged, the box emptied and no id stored.
        QCOMPARE(w.dlg.Messages().size(), 1);
        QVERIFY2(w.dlg.Messages()[0].contains(message), qPrintable(w.dlg.Messages()[0]));
        QCOMPARE(w.dlg.Calls().back().message.icon, Icon::Exclamation);
        QCOMPARE(w.dlg.Beeps(), 1);
        QCOMPARE(w.E().WizardStep, 1);
        QVERIFY(w.Box("txtSub")->text().isEmpty());
        QVERIFY(w.S().subject.SubjectId.empty());
        QVERIFY(!w.Shown("fraVariables"));
    }
}

void EntrySubInfoTest::levelRule_data() {
    QTest::addColumn<QString>("typed");
    // Leading zeros, a fraction, a letter alone, 0 and 11 are refused, while "2x" keeps its
    // leading digit and stores 2.
    QTest::addColumn<int>("stored");  // -1 = refused
    QTest::newRow("0") << "0" << -1;
    QTest::newRow("11") << "11" << -1;
    QTest::newRow("001") << "001" << -1;
    QTest::newRow("2.4") << "2.4" << -1;
    QTest::newRow("x") << "x" << -1;
    QTest::newRow("2x") << "2x" << 2;
    QTest::newRow("10") << "10" << 10;
}

void EntrySubInfoTest::levelRule() {
    QFETCH(QString, typed);
    QFETCH(int, stored);
    Screen w(TenLevels());
    w.TypeEnter("txtSub", "S1");
    QCOMPARE(w.E().WizardStep, 2);
    w.Type("txtInfo", typed);
    w.Click("cmdOK");  // the last step: OK commits the level and finishes
    if (stored < 0) {
        QCOMPARE(w.dlg.Messages(), QStringList{kInvalid});
        // Unlike an id refusal, a level refusal has no icon. The box is emptied and the level
        // stays 0.
        QCOMPARE(w.dlg.Calls().back().message.icon, Icon::None);
        QVERIFY(w.Box("txtInfo")->text().isEmpty());
        QCOMPARE(w.S().subject.SubjectLevel(1), 0);
        QVERIFY(w.Shown("fraSubInfo"));
        QCOMPARE(w.E().WizardStep, 2);
    } else {
        QCOMPARE(w.dlg.Messages(), QStringList());
        QCOMPARE(w.S().subject.SubjectLevel(1), stored);
        QVERIFY(w.Shown("fraInput"));
    }
}

void EntrySubInfoTest::backStoresWhatIsTyped() {
    Screen w;
    w.TypeEnter("txtSub", "S1");
    w.TypeEnter("txtInfo", "2");
    QCOMPARE(w.E().WizardStep, 3);

    // A level above the variable's count is refused by Back ("Invalid Format", no full stop).
    w.Type("txtInfo", "3");
    w.Click("cmdBack");
    QCOMPARE(w.dlg.Messages(), QStringList{"Invalid Format"});
    QCOMPARE(w.E().WizardStep, 3);
    QVERIFY(w.Box("txtInfo")->text().isEmpty());

    // Back with a valid level stores it and shows the step before with its own level.
    w.Type("txtInfo", "1");
    w.Click("cmdBack");
    QCOMPARE(w.S().subject.SubjectLevel(2), 1);
    QCOMPARE(w.E().WizardStep, 2);
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("2 of 3"));
    QCOMPARE(w.Box("txtInfo")->text(), QStringLiteral("2"));
    QCOMPARE(w.Buttons(), QStringLiteral("1100"));

    // Back from the first level step with an empty box stores 0 and returns to the id.
    w.Box("txtInfo")->clear();
    w.Click("cmdBack");
    QCOMPARE(w.S().subject.SubjectLevel(1), 0);
    QCOMPARE(w.E().WizardStep, 1);
    QVERIFY(!w.Shown("fraVariables"));
    QCOMPARE(w.Buttons(), QStringLiteral("1000"));
    QCOMPARE(w.Focus(), QStringLiteral("txtSub"));
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("1 of 3"));

    // Forward again: the step shows an empty box and must be filled before Next moves on.
    w.Type("txtSub", "S1");
    w.Click("cmdNext");
    QCOMPARE(w.E().WizardStep, 2);
    QVERIFY(w.Box("txtInfo")->text().isEmpty());
    w.dlg.Clear();
    w.Click("cmdNext");
    QCOMPARE(w.dlg.Messages(), QStringList{kInvalid});
    QCOMPARE(w.E().WizardStep, 2);
    QCOMPARE(w.E().StepRejected, 1);
    w.Type("txtInfo", "1");
    w.Click("cmdNext");
    QCOMPARE(w.E().WizardStep, 3);
    // Age still holds the 1 stored by Back, so it comes back into the box.
    QCOMPARE(w.Box("txtInfo")->text(), QStringLiteral("1"));  // the level stored by Back
}

void EntrySubInfoTest::anyKeyAtTheLastStepEnablesDone() {
    Screen w;
    w.TypeEnter("txtSub", "S1");
    w.TypeEnter("txtInfo", "1");
    QCOMPARE(w.E().WizardStep, 3);
    // A Back refused at the last step leaves Done! and OK off there.
    w.Type("txtInfo", "9");
    w.Click("cmdBack");
    QCOMPARE(w.E().WizardStep, 3);
    QCOMPARE(w.Buttons(), QStringLiteral("0100"));
    // One key press in the box turns Done! and OK back on.
    QTest::keyClick(w.Box("txtInfo"), Qt::Key_1);
    QCOMPARE(w.Buttons(), QStringLiteral("0111"));
    QCOMPARE(w.Box("txtInfo")->text(), QStringLiteral("1"));

    // A Next refused on the step before the last leaves Done! on there; Done! then only moves
    // on, so the grid never opens without a level for every variable.
    w.Box("txtInfo")->clear();
    w.Click("cmdBack");
    QCOMPARE(w.E().WizardStep, 2);
    w.Type("txtInfo", "7");
    w.Click("cmdNext");
    QCOMPARE(w.E().WizardStep, 2);
    QVERIFY(w.On("cmdEntered"));
    w.Type("txtInfo", "2");
    w.Click("cmdEntered");
    QCOMPARE(w.E().WizardStep, 3);
    QVERIFY(w.Shown("fraSubInfo"));
    QVERIFY(!w.Shown("fraInput"));
}

void EntrySubInfoTest::duplicateQuestionWithVariables() {
    Screen w;
    // An existing saved file for S7, so finishing the steps asks the overwrite question.
    ShellFixture::WriteFile(w.SubjectFile("S7"));
    const QString question =
        "Subject ID 'S7' already exists!  When this subject is saved it will delete the old data.  Are you sure you "
        "want to do this?";
    w.TypeEnter("txtSub", "S7");
    w.TypeEnter("txtInfo", "1");
    w.dlg.AnswerNext(Answer::No);
    w.TypeEnter("txtInfo", "2");
    QCOMPARE(w.dlg.Messages(), QStringList{question});
    const MessageRequest& m = w.dlg.Calls().back().message;
    QCOMPARE(m.buttons, Buttons::YesNoCancel);
    QCOMPARE(m.defaultButton, Answer::No);
    QCOMPARE(m.icon, Icon::None);
    // Declined: back at the id step, the levels kept.
    QVERIFY(w.Shown("fraSubInfo"));
    QVERIFY(!w.Shown("fraInput"));
    QVERIFY(!w.Shown("fraVariables"));
    QCOMPARE(w.E().WizardStep, 1);
    QCOMPARE(w.E().StepRejected, 0);
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("1 of 3"));
    QVERIFY(w.On("cmdNext") && !w.On("cmdBack") && !w.On("cmdEntered"));
    QCOMPARE(w.Focus(), QStringLiteral("txtSub"));
    QCOMPARE(w.S().subject.SubjectLevel(1), 1);
    QCOMPARE(w.S().subject.SubjectLevel(2), 2);

    // OK at the id step commits the id again and walks the steps with the kept levels.
    w.Click("cmdOK");
    QCOMPARE(w.E().WizardStep, 2);
    QCOMPARE(w.Box("txtInfo")->text(), QStringLiteral("1"));
    w.Click("cmdNext");
    QCOMPARE(w.Box("txtInfo")->text(), QStringLiteral("2"));
    // Cancel declines like No and returns to the id step.
    w.dlg.AnswerNext(Answer::Cancel);
    w.Click("cmdOK");
    QCOMPARE(w.E().WizardStep, 1);
    QVERIFY(!w.Shown("fraInput"));

    // Third pass: Enter, Next, then OK answered Yes opens the grid. There are three questions in
    // all and no unscripted dialog.
    w.Type("txtSub", "S7");
    QTest::keyClick(w.Box("txtSub"), Qt::Key_Return);
    w.Click("cmdNext");
    w.dlg.AnswerNext(Answer::Yes);
    w.Click("cmdOK");
    QVERIFY(w.Shown("fraInput"));
    QCOMPARE(w.dlg.Messages(), (QStringList{question, question, question}));
    QVERIFY(w.dlg.Unexpected().isEmpty());
}

void EntrySubInfoTest::duplicateQuestionWithoutVariables() {
    ProjectFields plain;
    Screen w(plain);
    ShellFixture::WriteFile(w.SubjectFile("S7"));
    // Without variables there is one step, and only Done! and OK are on.
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("1 of 1"));
    QCOMPARE(w.Buttons(), QStringLiteral("0011"));

    w.dlg.AnswerNext(Answer::No);
    // Enter at the only step goes straight to the duplicate question. No keeps the id step, with
    // Next still off.
    w.TypeEnter("txtSub", "S7");
    QCOMPARE(w.dlg.Messages().size(), 1);
    QVERIFY(w.Shown("fraSubInfo"));
    QCOMPARE(w.E().WizardStep, 1);
    QVERIFY(!w.On("cmdNext"));
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("1 of 1"));

    w.dlg.AnswerNext(Answer::Yes);
    w.Click("cmdOK");
    QCOMPARE(w.dlg.Messages().size(), 2);
    QVERIFY(w.Shown("fraInput"));
    QCOMPARE(w.S().subject.SubjectId, std::string("S7"));

    // A new id: no question, straight to the grid.
    Screen fresh(plain);
    fresh.TypeEnter("txtSub", "S8");
    QCOMPARE(fresh.dlg.Messages(), QStringList());
    QVERIFY(fresh.Shown("fraInput"));
}

void EntrySubInfoTest::unfinishedSubjectOfTheSameIdIsWarned() {
    ProjectFields plain;
    Screen w(plain);
    // A file of the same id in the Unfinished folder gets its own warning, again defaulting to No,
    // and Yes opens the grid.
    ShellFixture::WriteFile(w.SubjectFile("S9", true));
    w.dlg.AnswerNext(Answer::No);
    w.TypeEnter("txtSub", "S9");
    QCOMPARE(w.dlg.Messages().size(), 1);
    QVERIFY(w.dlg.Messages()[0].startsWith("Subject ID 'S9' has unfinished data!"));
    QCOMPARE(w.dlg.Calls().back().message.defaultButton, Answer::No);
    QVERIFY(w.Shown("fraSubInfo"));
    w.dlg.AnswerNext(Answer::Yes);
    w.Click("cmdOK");
    QVERIFY(w.Shown("fraInput"));
}

void EntrySubInfoTest::existenceTestFailureGoesToTheErrorDialog() {
    // "Sdata" is a link to itself: the test cannot be made.
    ProjectFields p;
    Screen w(p);
    QVERIFY(w.dlg.Unexpected().isEmpty());
    const QString sdata = w.f.PrimaryFor(QStringLiteral("Recall")) + QStringLiteral("/Sdata");
    QVERIFY(QDir(sdata).removeRecursively());
    // Sdata becomes a symbolic link to itself, so checking whether the subject file exists fails.
    QVERIFY(QFile::link(sdata, sdata));
    w.dlg.AnswerNext(Answer::Retry);
    w.dlg.AnswerNext(Answer::Cancel);
    w.TypeEnter("txtSub", "S1");
    // Retry repeats the failing check, and Cancel ends it at the id step. The grid never opens and
    // StepRejected stays 0.
    QCOMPARE(w.dlg.Messages().size(), 2);  // the failure, then again after Retry
    QVERIFY(w.dlg.Messages()[0].startsWith("Cannot search for "));
    QCOMPARE(w.dlg.Calls().back().message.buttons, Buttons::RetryCancel);
    QVERIFY(w.Shown("fraSubInfo"));
    QVERIFY(!w.Shown("fraInput"));
    QCOMPARE(w.S().shell.Proceed, 1);
    QCOMPARE(w.E().StepRejected, 0);
    QVERIFY(w.dlg.Unexpected().isEmpty());
}

void EntrySubInfoTest::cancelClearsTheSubject() {
    Screen w;
    w.TypeEnter("txtSub", "S1");
    w.TypeEnter("txtInfo", "2");
    // Cancel after two steps clears the id, the stored level and both boxes, hides the steps and
    // gives Enter and Open back.
    w.Click("cmdCancel");
    QVERIFY(!w.Shown("fraSubInfo"));
    QVERIFY(!w.Shown("fraVariables"));
    QVERIFY(w.S().subject.SubjectId.empty());
    QCOMPARE(w.S().subject.SubjectLevel(1), 0);
    QVERIFY(w.Box("txtSub")->text().isEmpty());
    QVERIFY(w.Box("txtInfo")->text().isEmpty());
    QCOMPARE(w.E().StepRejected, 0);
    QVERIFY(w.f.Menu("mnuEnter")->isEnabled());
    QVERIFY(w.f.Menu("mnuOpen")->isEnabled());

    // Opening again starts over at the id step.
    w.f.Menu("mnuEnter")->trigger();
    QCOMPARE(w.E().WizardStep, 1);
    QCOMPARE(w.Buttons(), QStringLiteral("1000"));
    QCOMPARE(w.Text("lblInfCtr"), QStringLiteral("1 of 3"));
}

// Builds the application object and runs every private slot of EntrySubInfoTest.
QTEST_MAIN(EntrySubInfoTest)
#include "entry_subinfo_test.moc"
