// The recall entry grid driven as a user would: values typed into the entry box with Enter
// and the arrow keys, the range checks' messages, the cursor rules and the two options, the
// test button, the block edits of the Tools and Minute Bump buttons, and right-click help.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <vector>

#include "app/Grid.h"
#include "app/Platform.h"
#include "entry/ui/EntryScreens.h"
#include "support/ShellFixture.h"

using namespace velk;

// Lets QTest::addColumn and QFETCH in edits_data and edits carry std::vector<int> values in the
// data table; Qt's test data needs the type registered as a metatype.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Two tests of 12 items, 4 minutes, ratings 1..5 on test 1 only.
ProjectFields GridProject() {
    // Fields not set here keep the ProjectFields defaults. Twelve items give the 13-row grid that
    // gridShowsTheProject expects, which is one header row plus rows 1..12.
    ProjectFields p;
    p.numTests = 2;
    p.numItems = 12;
    p.minYes = 1;
    p.numMinutes = 4;
    p.rateYes = 1;
    p.rateMax = 5;
    // One flag per test. "N" on test 2 makes its Rating column read XXXXXXX, makes Enter skip that
    // column, and makes the rating checks refuse values there.
    p.testRated = {"Y", "N"};
    return p;
}

// The shell with a project open and subject S1 on the entry grid.
struct Screen {
    // Members are built in declaration order, so f must stay first. The dlg reference binds to
    // f.dlg, and the constructor body uses f.
    ShellFixture f;
    ScriptedDialogs& dlg = f.dlg;
    // Stays null until the constructor has reached the entry grid. Every helper that reads g
    // assumes construction succeeded.
    Grid* g = nullptr;
    // Topic numbers the window hands to the help viewer, in click order. rightClickHelp clears the
    // list and compares it.
    QList<int> topics;

    // Opens the project, opens the entry screen through mnuEnter, types S1 as the subject, then
    // enters "1" into txtInfo levelSteps times. layoutFollowsTheProject passes 8 for its 8
    // variables. qFatal ends the whole run, because no slot can check anything without the grid.
    explicit Screen(const ProjectFields& fields = GridProject(), int levelSteps = 0) {
        if (!f.OpenProject(f.WriteProject(QStringLiteral("Recall"), fields))) qFatal("project not opened");
        // Right clicks are recorded here instead of opening help. The lambda captures this, and f
        // is a member, so the capture lives as long as the window.
        f.win->SetContextHelpViewer([this](int n) { topics << n; });
        f.Menu(QStringLiteral("mnuEnter"))->trigger();
        Enter(QStringLiteral("txtSub"), QStringLiteral("S1"));
        for (int k = 0; k < levelSteps; ++k) Enter(QStringLiteral("txtInfo"), QStringLiteral("1"));
        g = f.Require<Grid>(QStringLiteral("grdInput"));
        // A hidden fraInput means the subject steps did not reach the grid.
        if (f.win->findChild<QWidget*>(QStringLiteral("fraInput"))->isHidden()) qFatal("grid not shown");
    }

    // S and Sd return references, so a test can both read and write the recall arrays, as
    // nextBlankSpace and edits do.
    AppState& S() { return f.State(); }
    SubjectData& Sd() { return S().subject; }
    QLineEdit* Input() { return f.Require<QLineEdit>(QStringLiteral("txtInput")); }
    // Clears the box first so earlier text cannot prefix the new value, then types and presses
    // Return.
    void Enter(const QString& box, const QString& text) {
        auto* e = f.Require<QLineEdit>(box);
        e->clear();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Types text into the entry box and presses key (Enter by default).
    void Commit(const QString& text, Qt::Key key = Qt::Key_Return) {
        // Clearing first is what makes Commit("") press the key on an empty box, which is the
        // "empty Enter" case the tests use.
        Input()->clear();
        QTest::keyClicks(Input(), text);
        QTest::keyClick(Input(), key);
    }
    // Presses a key without typing. On an empty box the arrows move the cursor instead of
    // committing.
    void Key(Qt::Key key) { QTest::keyClick(Input(), key); }
    // "row,col", with column 1 Recalled, 2 Minute and 3 Rating. For example, "1,3" is the Rating
    // cell of row 1.
    QString At() { return QStringLiteral("%1,%2").arg(g->Row()).arg(g->Col()); }
    // "r1,c1-r2,c2". A lone cursor cell reads like "2,3-2,3".
    QString Sel() {
        return QStringLiteral("%1,%2-%3,%4").arg(g->SelStartRow()).arg(g->SelStartCol()).arg(g->SelEndRow()).arg(g->SelEndCol());
    }
    void Click(const QString& name) { f.Require<QPushButton>(name)->click(); }
    QString Text(const QString& label) { return f.Require<QLabel>(label)->text(); }
    QString Caption(const QString& button) { return f.Require<QPushButton>(button)->text(); }
    // Reads test t's stored array, NumItems entries long (12 here). col 1 picks items, 2 picks
    // minutes, and any other value picks ratings.
    std::vector<int> Column(int t, int col) {
        std::vector<int> v;
        for (int r = 1; r <= S().params.NumItems; ++r)
            v.push_back(col == 1 ? Sd().RecallItem(t, r) : col == 2 ? Sd().RecallMinute(t, r) : Sd().RecallRating(t, r));
        return v;
    }
    // An empty string when nothing has focus, so the comparison fails plainly instead of
    // dereferencing null.
    QString Focus() { return f.win->focusWidget() ? f.win->focusWidget()->objectName() : QString(); }
};

// Zero-fills to n, or cuts a longer vector to n. Padded({3, 5, 11}) is 3, 5, 11 and nine zeros. A
// zero is an empty cell.
std::vector<int> Padded(std::vector<int> v, size_t n = 12) {
    v.resize(n, 0);
    return v;
}

}  // namespace

// Each slot builds its own Screen, so no typed value or option carries over from one slot to the
// next.
class EntryGridTest : public QObject {
    Q_OBJECT
private slots:
    void gridShowsTheProject();
    void subjectTypedThroughEveryTest();
    void oneTestProjectReviews();
    void skipMinutesOff();
    void rangeChecks_data();
    void rangeChecks();
    void arrowKeysMoveOrCommit();
    void selectionTakesOneValue();
    void nextBlankSpace();
    void edits_data();
    void edits();
    void layoutFollowsTheProject();
    void rightClickHelp();
    void moveHelpersAndEraseSub();
};

void EntryGridTest::gridShowsTheProject() {
    Screen w;
    Grid* g = w.g;
    // Thirteen rows are the header plus 12 items. Four columns are the item number plus Recalled,
    // Minute and Rating.
    QCOMPARE(g->Rows(), 13);
    QCOMPARE(g->Cols(), 4);
    QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("Item #"));
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("Recalled"));
    QCOMPARE(g->TextMatrix(0, 2), QStringLiteral("Minute"));
    QCOMPARE(g->TextMatrix(0, 3), QStringLiteral("Rating"));
    QCOMPARE(g->TextMatrix(12, 0), QStringLiteral("12"));
    QVERIFY(g->ColWidth(0) >= 500);  // wider where the font needs it for "Item #"
    QCOMPARE((QList<int>{g->ColWidth(1), g->ColWidth(2), g->ColWidth(3)}), (QList<int>{700, 600, 550}));
    QCOMPARE(w.At(), QStringLiteral("1,1"));
    QCOMPARE(g->TextMatrix(1, 3), QString());
    QCOMPARE(w.Text("lblTUpdate"), QStringLiteral("Test 1"));
    QCOMPARE(w.Caption("cmdDone"), QStringLiteral("Done with Test 1"));
    QVERIFY(w.f.Require("framinbump")->isEnabled());
    QVERIFY(w.f.Require("cmdminadd")->isEnabled());
    QVERIFY(!w.f.Require("fraHelp")->isHidden());
    QVERIFY(w.f.Require<QObject>("tmrAutoSave"));
    QCOMPARE(w.Focus(), QStringLiteral("txtInput"));
}

void EntryGridTest::subjectTypedThroughEveryTest() {
    Screen w;
    Grid* g = w.g;
    // Test 1 is rated; Skip Minutes is on: item, rating, next row.
    w.Commit("3");
    QCOMPARE(g->TextMatrix(1, 1), QStringLiteral("3"));
    QCOMPARE(w.At(), QStringLiteral("1,3"));
    w.Commit("4");
    QCOMPARE(w.At(), QStringLiteral("2,1"));
    // A leading zero is dropped: "05" is stored and shown as 5.
    w.Commit("05");
    QCOMPARE(g->TextMatrix(2, 1), QStringLiteral("5"));
    // Rating "2.5" is kept as 2, while item "3.5" below ends up as 4 (see Column(2, 1) later).
    // Both halves go to the even neighbour.
    w.Commit("2.5");
    QCOMPARE(g->TextMatrix(2, 3), QStringLiteral("2"));
    QCOMPARE(w.At(), QStringLiteral("3,1"));
    // Item 11 lands in 3,1 and the cursor moves to 3,3. The empty Enter then leaves rating 3 at 0
    // and goes on to 4,1.
    w.Commit("11");
    w.Commit("");  // Enter on an empty box stores nothing and moves on
    QCOMPARE(w.At(), QStringLiteral("4,1"));
    QCOMPARE(w.Column(1, 1), Padded({3, 5, 11}));
    QCOMPARE(w.Column(1, 3), Padded({4, 2}));
    // Set by the first stored value and still 1 after several.
    QCOMPARE(w.S().entry.DataChanged, 1);
    QVERIFY(w.Input()->text().isEmpty());
    QCOMPARE(w.dlg.Messages(), QStringList());

    // Test 2 is not rated: its Rating column is crossed out and Enter goes straight down.
    w.Click("cmdDone");
    QCOMPARE(w.Text("lblTUpdate"), QStringLiteral("Test 2"));
    QCOMPARE(w.Caption("cmdDone"), QStringLiteral("Done with Test 2"));
    QCOMPARE(w.S().entry.CurrentTest, 2);
    QCOMPARE(w.At(), QStringLiteral("1,1"));
    QCOMPARE(g->TextMatrix(1, 1), QString());
    QCOMPARE(g->TextMatrix(1, 3), QStringLiteral("XXXXXXX"));
    QCOMPARE(g->TextMatrix(12, 3), QStringLiteral("XXXXXXX"));
    // With test 2 unrated, each Enter in Recalled goes straight to the next row.
    w.Commit("6");
    QCOMPARE(w.At(), QStringLiteral("2,1"));
    w.Commit("3.5");
    QCOMPARE(w.At(), QStringLiteral("3,1"));

    // After the last test the button reads "Review"; typing goes on into test 2.
    w.Click("cmdDone");
    QCOMPARE(w.Caption("cmdDone"), QStringLiteral("Review"));
    QCOMPARE(w.Text("lblTUpdate"), QStringLiteral("Test 2"));
    QCOMPARE(w.S().entry.CurrentTest, 2);
    // Goes to 3,1 of test 2, giving items 6, 4, 1.
    w.Commit("1");
    QCOMPARE(w.Column(2, 1), Padded({6, 4, 1}));
    QCOMPARE(w.Column(2, 3), Padded({}));

    // The next click shows test 1 again, as it was typed; 0 clears a cell.
    w.Click("cmdDone");
    QCOMPARE(w.Text("lblTUpdate"), QStringLiteral("Test 1"));
    QCOMPARE(w.Caption("cmdDone"), QStringLiteral("Done with Test 1"));
    QCOMPARE(g->TextMatrix(3, 1), QStringLiteral("11"));
    QCOMPARE(g->TextMatrix(2, 3), QStringLiteral("2"));
    // The cursor is back at 1,1. A 0 there clears both the cell and the stored item.
    w.Commit("0");
    QCOMPARE(g->TextMatrix(1, 1), QString());
    QCOMPARE(w.Sd().RecallItem(1, 1), 0);
    QCOMPARE(w.dlg.Messages(), QStringList());
}

void EntryGridTest::oneTestProjectReviews() {
    ProjectFields p;
    p.numTests = 1;
    // With a single test, the first Done already shows "Review", and Review returns to test 1.
    Screen w(p);
    w.Commit("2");
    // Return on the focused button presses it; the focus goes back to the entry box.
    auto* done = w.f.Require<QPushButton>(QStringLiteral("cmdDone"));
    done->setFocus();
    QTest::keyClick(done, Qt::Key_Return);
    QCOMPARE(w.Caption("cmdDone"), QStringLiteral("Review"));
    QCOMPARE(w.Focus(), QStringLiteral("txtInput"));
    QCOMPARE(w.g->TextMatrix(1, 1), QStringLiteral("2"));
    w.Click("cmdDone");
    QCOMPARE(w.Caption("cmdDone"), QStringLiteral("Done with Test 1"));
    QCOMPARE(w.Text("lblTUpdate"), QStringLiteral("Test 1"));
    QCOMPARE(w.S().entry.CurrentTest, 1);
    QCOMPARE(w.g->TextMatrix(1, 1), QStringLiteral("2"));
}

void EntryGridTest::skipMinutesOff() {
    Screen w;
    // Skip Minutes starts checked. Turning it off makes Enter visit the Minute column: 1,1 then
    // 1,2 then 1,3 then 2,1.
    QAction* skip = w.f.Menu("mnuSkip");
    QVERIFY(skip->isChecked());
    skip->trigger();
    QVERIFY(!skip->isChecked());
    QCOMPARE(w.S().entry.SkipMinutes, 0);
    w.Commit("7");
    QCOMPARE(w.At(), QStringLiteral("1,2"));
    w.Commit("2");
    QCOMPARE(w.At(), QStringLiteral("1,3"));
    w.Commit("5");
    QCOMPARE(w.At(), QStringLiteral("2,1"));
    w.Click("cmdDone");
    // On unrated test 2 the path is 1,1 then 1,2 then 2,1.
    w.Commit("7");
    QCOMPARE(w.At(), QStringLiteral("1,2"));
    w.Commit("2");
    QCOMPARE(w.At(), QStringLiteral("2,1"));  // test 2 is not rated
    QCOMPARE(w.Sd().RecallMinute(1, 1), 2);
    QCOMPARE(w.Sd().RecallRating(1, 1), 5);
    QCOMPARE(w.Sd().RecallMinute(2, 1), 2);
    // A second trigger restores SkipMinutes to 1 and checks the item again.
    skip->trigger();
    QCOMPARE(w.S().entry.SkipMinutes, 1);
    QVERIFY(skip->isChecked());
}

// minYes and rateYes shape the project, test picks the test typed into, col picks the column, and
// message is the one expected warning.
void EntryGridTest::rangeChecks_data() {
    QTest::addColumn<int>("minYes");
    QTest::addColumn<int>("rateYes");
    QTest::addColumn<int>("test");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString item = "The entered number was out of item range.";
    const QString minute = "The entered number was out of minute range.";
    const QString rating = "The entered number was out of the rating range.";
    // Items run 1..12 here, so 13 is out. Minutes run 1..4 and ratings 1..5, so 5 and 6 are out.
    // Negative and very large values are refused with the same message.
    QTest::newRow("item above N") << 1 << 1 << 1 << 1 << "13" << item;
    QTest::newRow("item negative") << 1 << 1 << 1 << 1 << "-1" << item;
    QTest::newRow("item huge") << 1 << 1 << 1 << 1 << "99999999" << item;
    QTest::newRow("minute above M") << 1 << 1 << 1 << 2 << "5" << minute;
    QTest::newRow("minute negative") << 1 << 1 << 1 << 2 << "-2" << minute;
    QTest::newRow("rating above max") << 1 << 1 << 1 << 3 << "6" << rating;
    // Test 2 is the one marked "N" in GridProject.
    QTest::newRow("rating on test marked N") << 1 << 1 << 2 << 3 << "3" << "You cannot enter ratings for this test.";
    QTest::newRow("no minutes") << 0 << 1 << 1 << 2 << "1" << "You cannot enter minutes for this project.";
    QTest::newRow("no ratings") << 1 << 0 << 1 << 3 << "1" << "You cannot enter ratings for this project.";
}

// Each row puts the cursor at row 3 of its column and types one value. The value must be refused
// with a single Exclamation/Ok box titled VELK, the cursor must stay put, the box must be emptied
// and nothing must be stored.
void EntryGridTest::rangeChecks() {
    QFETCH(int, minYes);
    QFETCH(int, rateYes);
    QFETCH(int, test);
    QFETCH(int, col);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ProjectFields p = GridProject();
    p.minYes = minYes;
    // A count of zero goes with a disabled flag, so the "cannot enter" messages, not the range
    // messages, are the ones checked.
    p.numMinutes = minYes ? 4 : 0;
    p.rateYes = rateYes;
    p.rateMax = rateYes ? 5 : 0;
    Screen w(p);
    if (test == 2) w.Click("cmdDone");
    w.g->SetRow(3);
    w.g->SetCol(col);
    w.Commit(typed);
    QCOMPARE(w.dlg.Messages(), QStringList{message});
    const MessageRequest& m = w.dlg.Calls().back().message;
    QCOMPARE(m.icon, Icon::Exclamation);
    QCOMPARE(m.buttons, Buttons::Ok);
    QCOMPARE(m.title, QStringLiteral("VELK"));
    QCOMPARE(w.At(), QStringLiteral("3,%1").arg(col));
    QVERIFY(w.Input()->text().isEmpty());
    QCOMPARE(w.Column(test, col), Padded({}));
    // The refused commit still sets DataChanged to 1.
    QCOMPARE(w.S().entry.DataChanged, 1);
}

void EntryGridTest::arrowKeysMoveOrCommit() {
    Screen w;
    // An empty box: the arrows move the cursor inside rows 1..N and columns 1..3.
    w.Key(Qt::Key_Up);
    w.Key(Qt::Key_Left);
    QCOMPARE(w.At(), QStringLiteral("1,1"));
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Right);
    w.Key(Qt::Key_Right);
    QCOMPARE(w.At(), QStringLiteral("1,3"));
    w.Key(Qt::Key_Down);
    QCOMPARE(w.At(), QStringLiteral("2,3"));
    QCOMPARE(w.Sel(), QStringLiteral("2,3-2,3"));
    QCOMPARE(w.Focus(), QStringLiteral("txtInput"));
    // Fifteen Downs from row 2 stop at row 12.
    for (int i = 0; i < 15; ++i) w.Key(Qt::Key_Down);
    QCOMPARE(w.At(), QStringLiteral("12,3"));
    // Moving the cursor alone leaves DataChanged at 0.
    QCOMPARE(w.S().entry.DataChanged, 0);
    w.Key(Qt::Key_Up);
    QCOMPARE(w.At(), QStringLiteral("11,3"));

    // Text pending: the arrow commits it and the cursor moves by the Enter rules.
    w.g->SetRow(4);
    w.g->SetCol(1);
    // Up with "9" pending stores the item and then follows the Enter path to 4,3, not upward.
    w.Commit("9", Qt::Key_Up);
    QCOMPARE(w.Sd().RecallItem(1, 4), 9);
    QCOMPARE(w.At(), QStringLiteral("4,3"));
    // Left commits the rating and wraps to 5,1, just as Enter would.
    w.Commit("1", Qt::Key_Left);
    QCOMPARE(w.Sd().RecallRating(1, 4), 1);
    QCOMPARE(w.At(), QStringLiteral("5,1"));
    QCOMPARE(w.S().entry.DataChanged, 1);
}

void EntryGridTest::selectionTakesOneValue() {
    Screen w;
    // Rows 2..6 of the Minute column all get 2. Row 1 is outside the selection and keeps 0.
    w.g->SetSelection(2, 2, 6, 2);
    w.Commit("2");
    QCOMPARE(w.Column(1, 2), Padded({0, 2, 2, 2, 2, 2}));
    QCOMPARE(w.g->TextMatrix(6, 2), QStringLiteral("2"));
    QCOMPARE(w.Sel(), QStringLiteral("2,2-6,2"));  // the selection stays
    QCOMPARE(w.dlg.Messages(), QStringList());

    // Two rows of the Recalled and Minute columns: the items refuse, the minutes take it.
    w.g->SetSelection(2, 1, 3, 2);
    w.Commit("3");
    QCOMPARE(w.dlg.Messages(), QStringList{"You cannot fill the 'Recalled' column with all the same number."});
    QCOMPARE(w.Column(1, 1), Padded({}));
    QCOMPARE(w.Column(1, 2), Padded({0, 3, 3, 2, 2, 2}));

    // Enter on a selection with an empty box clears its minutes.
    w.g->SetSelection(4, 2, 5, 2);
    w.Commit("");
    QCOMPARE(w.Column(1, 2), Padded({0, 3, 3, 0, 0, 2}));

    // Ratings of a test marked "N".
    w.Click("cmdDone");
    // Clear drops the earlier message so the check below sees only the new one. Its wording ("on
    // this test") differs from the single-cell message ("for this test").
    w.dlg.Clear();
    w.g->SetSelection(1, 3, 2, 3);
    w.Commit("2");
    QCOMPARE(w.dlg.Messages(), QStringList{"You cannot enter ratings on this test."});
    QCOMPARE(w.dlg.Calls().back().message.icon, Icon::Exclamation);
}

void EntryGridTest::nextBlankSpace() {
    Screen w;
    QAction* blank = w.f.Menu("mnuBlank");
    // Next Blank Space starts unchecked.
    QVERIFY(!blank->isChecked());
    blank->trigger();
    QVERIFY(blank->isChecked());
    QCOMPARE(w.S().entry.NextBlank, 1);
    // Row 2 is full already: the search passes over it.
    w.Sd().RecallItem(1, 2) = 4;
    w.Sd().RecallRating(1, 2) = 1;
    // The arrays were written directly, so Redraw is needed before the grid shows row 2.
    w.f.win->CallCommand("Redraw");
    w.Commit("7");
    QCOMPARE(w.At(), QStringLiteral("1,3"));
    // After rating 3 the search skips row 2, which holds an item and a rating, and stops at 3,1.
    w.Commit("3");
    QCOMPARE(w.At(), QStringLiteral("3,1"));
    QCOMPARE(w.Sel(), QStringLiteral("3,1-3,1"));
    QCOMPARE(w.dlg.Messages(), QStringList());

    // A commit that moves to row N turns the option off, even when row N is empty.
    w.g->SetRow(11);
    w.g->SetCol(3);
    w.Commit("2");
    const QString off = "The 'next blank space' option has been turned off because you reached the last line.";
    QCOMPARE(w.dlg.Messages(), QStringList{off});
    QCOMPARE(w.dlg.Calls().back().message.icon, Icon::Information);
    QCOMPARE(w.At(), QStringLiteral("12,1"));
    QCOMPARE(w.S().entry.NextBlank, 0);
    QVERIFY(!blank->isChecked());
    // Off again: the Enter rules.
    w.Commit("5");
    QCOMPARE(w.At(), QStringLiteral("12,3"));
}

// Each row seeds test 1, selects a block, may queue one answer and clicks one button. It then
// expects the message and the resulting item and minute columns.
void EntryGridTest::edits_data() {
    QTest::addColumn<int>("filled");  // recalls in rows 1..filled of test 1
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<int>>("sel");  // r1, c1, r2, c2
    QTest::addColumn<int>("answer");     // the answer to a question, -1 = none asked
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::vector<int>>("items");
    QTest::addColumn<std::vector<int>>("minutes");

    // Recalls: items 1..n; minutes 1, 1, 2, 2, 3, 3, 4, 4, ...; ratings 5.
    const QString insertAsk = "Doing this will delete item, minute and rating data from the bottom of the list.  Do you "
                              "wish to continue anyway?";
    const QString deleteAsk = "You are about to permanently delete over 10 lines of data.  Are you sure you want to do "
                              "this?";
    // Inserting at rows 3..4 with 5 filled shifts items 3..5 to rows 5..7. Seeded minutes
    // 1,1,2,2,3 become 1,1,0,0,2,2,3.
    QTest::newRow("insert two rows") << 5 << "cmdInsert" << QList<int>{3, 1, 4, 3} << -1 << QString()
                                     << Padded({1, 2, 0, 0, 3, 4, 5}) << Padded({1, 1, 0, 0, 2, 2, 3});
    // With 11 filled, two new top rows would push rows 11 and beyond past row 12, so the user is
    // asked. Yes drops item 11. No leaves everything as it was.
    QTest::newRow("insert pushing data off, Yes")
        << 11 << "cmdInsert" << QList<int>{1, 1, 2, 3} << int(Answer::Yes) << insertAsk
        << std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4};
    QTest::newRow("insert pushing data off, No")
        << 11 << "cmdInsert" << QList<int>{1, 1, 2, 3} << int(Answer::No) << insertAsk
        << Padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) << Padded({1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4});
    // Deleting rows 2..3 of 5 keeps rows 1, 4 and 5: items 1,4,5 and minutes 1,2,3.
    QTest::newRow("delete two rows") << 5 << "cmdDelete" << QList<int>{2, 1, 3, 3} << -1 << QString()
                                     << Padded({1, 4, 5}) << Padded({1, 2, 3});
    // Eleven rows of three cells is 33 and triggers the question. Ten rows, 30 cells, in the next
    // rows do not.
    QTest::newRow("delete 33 cells, No") << 12 << "cmdDelete" << QList<int>{1, 1, 11, 3} << int(Answer::No) << deleteAsk
                                         << std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                         << std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4};
    QTest::newRow("delete 33 cells, Yes") << 12 << "cmdDelete" << QList<int>{1, 1, 11, 3} << int(Answer::Yes)
                                          << deleteAsk << Padded({12}) << Padded({4});
    QTest::newRow("delete 30 cells") << 12 << "cmdDelete" << QList<int>{1, 1, 10, 3} << -1 << QString()
                                     << Padded({11, 12}) << Padded({4, 4});
    // Plus on row 3 raises that minute and those below it that hold one: 1,1,2,2,3 becomes
    // 1,1,3,3,4. Empty rows stay 0.
    QTest::newRow("plus on one cell") << 5 << "cmdminadd" << QList<int>{3, 2, 3, 2} << -1 << QString()
                                      << Padded({1, 2, 3, 4, 5}) << Padded({1, 1, 3, 3, 4});
    // Minus on row 2 lowers rows 2..5 by one each: 1,1,2,2,3 becomes 1,0,1,1,2.
    QTest::newRow("minus on one cell") << 5 << "cmdminmin" << QList<int>{2, 2, 2, 2} << -1 << QString()
                                       << Padded({1, 2, 3, 4, 5}) << Padded({1, 0, 1, 1, 2});
    QTest::newRow("plus outside the Minute column")
        << 5 << "cmdminadd" << QList<int>{2, 1, 3, 2} << -1 << "You can only select items in the 'Minute' column for this."
        << Padded({1, 2, 3, 4, 5}) << Padded({1, 1, 2, 2, 3});
    // This message lacks the final period of the Plus message, and both are compared exactly.
    QTest::newRow("minus outside the Minute column")
        << 5 << "cmdminmin" << QList<int>{2, 3, 2, 3} << -1 << "You can only select items in the 'Minute' column for this"
        << Padded({1, 2, 3, 4, 5}) << Padded({1, 1, 2, 2, 3});
}

// Seeds rows 1..filled with item r, minute min((r + 1) / 2, 4) and rating 5. Row 7, for example,
// gets minute 4.
void EntryGridTest::edits() {
    QFETCH(int, filled);
    QFETCH(QString, button);
    QFETCH(QList<int>, sel);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(std::vector<int>, items);
    QFETCH(std::vector<int>, minutes);
    Screen w;
    for (int r = 1; r <= filled; ++r) {
        w.Sd().RecallItem(1, r) = static_cast<I16>(r);
        w.Sd().RecallMinute(1, r) = static_cast<I16>(std::min((r + 1) / 2, 4));
        w.Sd().RecallRating(1, r) = 5;
    }
    w.f.win->CallCommand("Redraw");
    w.g->SetSelection(sel[0], sel[1], sel[2], sel[3]);
    // The answer is queued before the click, because the question comes up during the click.
    if (answer >= 0) w.dlg.AnswerNext(static_cast<Answer>(answer));
    w.Click(button);
    QCOMPARE(w.dlg.Messages(), message.isEmpty() ? QStringList() : QStringList{message});
    if (answer >= 0) {
        const MessageRequest& m = w.dlg.Calls().back().message;
        QCOMPARE(m.buttons, Buttons::YesNoCancel);
        // Delete asks with a Warning title, default No and Exclamation. Insert asks with title
        // VELK, default Yes and Information.
        if (button == "cmdDelete") {
            QCOMPARE(m.title, QStringLiteral("Warning"));
            QCOMPARE(m.defaultButton, Answer::No);
            QCOMPARE(m.icon, Icon::Exclamation);
        } else {
            QCOMPARE(m.title, QStringLiteral("VELK"));
            QCOMPARE(m.defaultButton, Answer::Yes);
            QCOMPARE(m.icon, Icon::Information);
        }
    }
    QCOMPARE(w.Column(1, 1), items);
    QCOMPARE(w.Column(1, 2), minutes);
    QCOMPARE(w.S().entry.DataChanged, 1);
    // The grid shows the arrays.
    for (int r = 1; r <= 12; ++r)
        QCOMPARE(w.g->TextMatrix(r, 1), items[size_t(r - 1)] ? QString::number(items[size_t(r - 1)]) : QString());
}

void EntryGridTest::layoutFollowsTheProject() {
    ProjectFields bare;  // no minutes, no ratings
    bare.minYes = 0;
    bare.numMinutes = 0;
    // Both disabled columns read XXXXXXX, and the Minute Bump controls and the Skip Minutes menu
    // are disabled.
    Screen w(bare);
    QVERIFY(!w.f.Require("framinbump")->isEnabled());
    QVERIFY(!w.f.Require("cmdminadd")->isEnabled());
    QVERIFY(!w.f.Require("cmdminmin")->isEnabled());
    QCOMPARE(w.g->TextMatrix(1, 2), QStringLiteral("XXXXXXX"));
    QCOMPARE(w.g->TextMatrix(1, 3), QStringLiteral("XXXXXXX"));
    QVERIFY(!w.f.Menu("mnuSkip")->isEnabled());

    ProjectFields many;
    // Eight variables, each with the label "L". The Screen answers "1" eight times, once per
    // txtInfo prompt.
    for (int v = 1; v <= 8; ++v) many.variables << QStringList{QStringLiteral("V%1").arg(v), QStringLiteral("L")};
    Screen m(many, 8);
    // With eight variables the help frame is hidden and the information frame grows from 2535 to
    // 3255 in Twips() units.
    QVERIFY(m.f.Require("fraHelp")->isHidden());
    QCOMPARE(m.f.Require("fraInformation")->height(), Twips(3255));
    QCOMPARE(m.f.Require("lblThisOne")->height(), Twips(2895));
    QVERIFY(m.Text("lblThisOne").endsWith("V8:  L\n"));
    QCOMPARE(w.f.Require("fraInformation")->height(), Twips(2535));
}

void EntryGridTest::rightClickHelp() {
    Screen w;
    // Right-clicks the widget's centre unless a point is given.
    auto right = [&](const QString& name, QPoint at = QPoint()) {
        QWidget* target = w.f.Require(name);
        QTest::mouseClick(target, Qt::RightButton, {}, at.isNull() ? target->rect().center() : at);
    };
    for (const char* name : {"lblInstruct", "lblHelp", "fraHelp", "lblThisOne", "cmdInsert", "cmdDelete", "cmdminadd",
                             "cmdminmin", "cmdDone", "cmdFinished", "cmdSubCancel"})
        right(QLatin1String(name), name == QLatin1String("fraHelp") ? QPoint(3, 3) : QPoint());
    // One topic per name, in the same order. lblHelp and fraHelp share a number.
    QCOMPARE(w.topics, (QList<int>{590, 518, 518, 560, 500, 510, 520, 530, 540, 550, 580}));

    // The frame itself; a label without a topic on it shows nothing.
    w.topics.clear();
    // The point is given in Twips() units within fraInput.
    right("fraInput", QPoint(Twips(4500), Twips(5000)));
    right("lblTUpdate");
    QCOMPARE(w.topics, QList<int>{590});

    // The grid: its topic on a right click, the cursor stays; any click gives the focus back.
    w.topics.clear();
    QWidget* port = w.g->viewport();
    // Model index (2, 1) is grid cell 3,2, as the At check after the left click shows.
    const QPoint cell = w.g->visualRect(w.g->model()->index(2, 1)).center();
    QTest::mouseClick(port, Qt::RightButton, {}, cell);
    QCOMPARE(w.topics, QList<int>{590});
    QCOMPARE(w.At(), QStringLiteral("1,1"));
    QTest::mouseClick(port, Qt::LeftButton, {}, cell);
    QCOMPARE(w.At(), QStringLiteral("3,2"));
    QCOMPARE(w.Focus(), QStringLiteral("txtInput"));
    // A key on the grid: the grid acts on it and the focus goes back to the entry box.
    w.g->setFocus();
    QTest::keyClick(w.g, Qt::Key_Down);
    QCOMPARE(w.At(), QStringLiteral("4,2"));
    QCOMPARE(w.Focus(), QStringLiteral("txtInput"));

    // The subject-information screen's Cancel.
    w.topics.clear();
    // The frames are switched by hand to reach the subject-information screen. Only its Cancel
    // gives a topic.
    w.f.Require("fraInput")->hide();
    w.f.Require("fraSubInfo")->show();
    right("cmdCancel");
    right("cmdNext");
    QCOMPARE(w.topics, QList<int>{580});
}

void EntryGridTest::moveHelpersAndEraseSub() {
    Screen w;
    // CallCommand returns true for a command it ran. Two movedowns from 1,1 reach 3,1.
    QVERIFY(w.f.win->CallCommand("movedown"));
    QVERIFY(w.f.win->CallCommand("movedown"));
    QCOMPARE(w.At(), QStringLiteral("3,1"));
    QVERIFY(w.f.win->CallCommand("MoveUp"));
    QCOMPARE(w.At(), QStringLiteral("2,1"));
    QCOMPARE(w.Focus(), QStringLiteral("txtInput"));

    // EraseSub: the protocol cleared, test 1 and the first cell.
    w.Commit("4");
    w.Click("cmdDone");
    w.Commit("6");
    QVERIFY(w.f.win->CallCommand("EraseSub"));
    QCOMPARE(w.Column(1, 1), Padded({}));
    QCOMPARE(w.Column(2, 1), Padded({}));
    QCOMPARE(w.S().entry.CurrentTest, 1);
    QCOMPARE(w.Text("lblTUpdate"), QStringLiteral("Test 1"));
    QCOMPARE(w.Caption("cmdDone"), QStringLiteral("Done with Test 1"));
    QCOMPARE(w.Sel(), QStringLiteral("1,1-1,1"));
    // The subject's data is erased, but its id stays S1.
    QCOMPARE(w.S().subject.SubjectId, std::string("S1"));

    // With the entry grid closed the helpers move the order editor's grid.
    w.f.Require("fraInput")->hide();
    // Parented to the work area, which takes ownership. With fraInput hidden, movedown acts on
    // grdOrder: it goes to row 2 while the entry grid stays at row 1.
    auto* order = new Grid(w.f.win->WorkArea());
    order->setObjectName("grdOrder");
    order->SetRows(5);
    order->SetCols(3);
    order->show();
    w.f.win->CallCommand("movedown");
    QCOMPARE(order->Row(), 2);
    QCOMPARE(w.g->Row(), 1);
}

QTEST_MAIN(EntryGridTest)
#include "entry_grid_test.moc"
