// The Create New Project wizard, View Parameters and the variables editor, driven as a
// user would: typing into the boxes, Enter, clicks, and scripted answers to the questions.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QTreeView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/MainWindow.h"
#include "app/Platform.h"
#include "project/ProjectFile.h"
#include "project/ui/ParamScreen.h"
#include "project/WizardChecks.h"
#include "support/HiddenMarks.h"
#include "support/ScriptedDialogs.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// Text the tests expect on the free slot, the level label one past the last stored level where the
// next level is typed: 21 spaces, then "Add Level". It is compared exactly, so the padding must
// match what the editor writes.
const QString kFreeSlot = QString(21, QLatin1Char(' ')) + QStringLiteral("Add Level");
// Background colour that Highlighted() takes as the mark of the selected label. Only the exact RGB
// value of the Window role counts; any other shade reads as not highlighted.
const QColor kCyan(0, 255, 255);

// Turns names held as std::string in the app state into QString for QCOMPARE. fromStdString reads
// UTF-8, so names holding non-Latin-1 marks compare equal to the pasted QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The main window of the shell fixture (scripted dialogs, a Param folder in a temporary
// folder, temporary settings), driven through the wizard's controls.
struct Wizard {
    // Must stay the first member: members are initialised in declaration order, and root, dlg and
    // win below bind to parts of f, so moving f down would bind them to an object not yet built.
    ShellFixture f;
    QTemporaryDir& root = f.root;
    ScriptedDialogs& dlg = f.dlg;
    std::unique_ptr<MainWindow>& win = f.win;
    // A copy of the fixture's Param folder path taken at construction; the tests use it to look
    // for the .prm files the wizard writes.
    QString param = f.param;

    // Gives every test the same window size, so the label layout the editor cases check does not
    // depend on a default size.
    Wizard() { win->resize(1000, 800); }

    // Returns the live state by reference, so checks read what the wizard holds at that moment and
    // a test can also set fields directly (the wizard step, for example).
    AppState& S() { return win->State(); }
    // The wizard step is read from the entry part of the state. That field is also set by the
    // subject screen, which is why the view-parameters tests can set it to 3 by hand.
    int Step() { return S().entry.WizardStep; }

    QLineEdit* Box(const QString& name) { return f.Require<QLineEdit>(name); }
    QLabel* Label(const QString& name) { return f.Require<QLabel>(name); }
    // The editor has ten level labels, lblVarLevel_1 to lblVarLevel_10, the same range
    // Highlighted() walks.
    QLabel* Level(int k) { return Label(QStringLiteral("lblVarLevel_%1").arg(k)); }

    // Clearing first makes the keystrokes replace any earlier text rather than append to it.
    // keyClicks sends one key event per character, so the box's own key handling runs as it would
    // for a user; no Enter is sent.
    void Type(const QString& box, const QString& text) {
        QLineEdit* e = Box(box);
        e->clear();
        QTest::keyClicks(e, text);
    }
    // Takes an int so that script steps can keep the key in Op::n; the value is cast back to
    // Qt::Key here.
    void Key(const QString& box, int key) { QTest::keyClick(Box(box), static_cast<Qt::Key>(key)); }
    // Sends Return to the named box. What it does depends on the box: Return in txtPath1 leaves
    // the wizard on step 2, while Return in txtPath2 moves on to step 3.
    void Enter(const QString& box) { Key(box, Qt::Key_Return); }
    void TypeEnter(const QString& box, const QString& text) {
        Type(box, text);
        Enter(box);
    }
    // Keys reach only Latin-1; other characters come as a paste would bring them.
    void Paste(const QString& box, const QString& text) {
        // insert() puts the whole text in as one edit, which is how characters that key events
        // cannot carry reach the box.
        Box(box)->clear();
        Box(box)->insert(text);
    }
    // QAbstractButton::click() emits the usual signals and toggles check and radio buttons, so the
    // same helper works for push buttons, radio buttons such as optMrkyes and check boxes.
    void Click(const QString& name) { f.Require<QAbstractButton>(name)->click(); }
    // Labels have no click(), so a real left mouse press and release is sent; the editor selects
    // the name or a level when its label is clicked.
    void ClickLabel(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton); }
    // Queues the reply for the next scripted question. Replies are used in the order the questions
    // come, so they must be queued before the action that asks, one per question: for example, the
    // two folder questions and the file-system question are all queued before Enter in the backup
    // box.
    void Answer(velk::Answer a) { dlg.AnswerNext(a); }
    QAction* Menu(const char* name) { return win->MenuItem(QString::fromLatin1(name)); }
    // Tests isHidden(), not isVisible(): a widget that was not hidden itself counts as shown even
    // while its window or a parent is hidden, so these checks work before the window is ever
    // shown.
    bool Shown(const QString& name) { return !f.Require(name)->isHidden(); }
    // Empty when the window has no focus widget, so a lost focus shows up as an empty name in
    // QCOMPARE.
    QString FocusName() { return win->focusWidget() ? win->focusWidget()->objectName() : QString(); }

    // The highlighted label among those shown: 0 = the name label, k = level label k,
    // -1 = none; -2 = more than one.
    int Highlighted() {
        // Starts at -1. The first highlighted label sets found to its index; any later one sets it
        // to -2, and since found is then no longer -1, further matches keep it at -2.
        int found = -1;
        auto test = [&](QLabel* l, int k) {
            // Hidden labels are skipped, so a label left cyan while hidden does not count.
            if (!l->isHidden() && l->palette().color(QPalette::Window) == kCyan) found = found == -1 ? k : -2;
        };
        test(Label(QStringLiteral("lblVarName")), 0);
        for (int k = 1; k <= 10; ++k) test(Level(k), k);
        return found;
    }
    // Reads the stored level names from the variable table, from 1 to NumLevels(v); it checks what
    // was kept, not what the labels show.
    QStringList Levels(int v) {
        QStringList out;
        for (int l = 1; l <= S().vars.NumLevels(v); ++l) out << Q(S().vars.LevelName(v, l));
        return out;
    }

    // Triggers the Create menu item as a user would, so everything that item does runs.
    void Start() { Menu("mnuCreate")->trigger(); }

    // Steps 1 to 4 of a small project: 2 tests of 12 items, not categorized.
    QString ToStep5(const QString& title = QStringLiteral("Small")) {
        // Enter in the title box moves to step 2. The primary folder is made beforehand, so no
        // question about creating it comes up and no answer needs to be queued.
        Start();
        TypeEnter(QStringLiteral("txtExp"), title);
        const QString primary = root.filePath(QStringLiteral("data"));
        QDir().mkpath(primary);
        Type(QStringLiteral("txtPath1"), primary);
        // Return in the backup box, left empty, is what moves to step 3; the primary box has no
        // Enter action.
        Enter(QStringLiteral("txtPath2"));
        // Tests are typed without Enter, since Enter in the tests box only moves the focus to the
        // items box; Enter there then moves to step 4.
        Type(QStringLiteral("txtTests"), QStringLiteral("2"));
        TypeEnter(QStringLiteral("txtItemmax"), QStringLiteral("12"));
        // At step 4 with nothing chosen about categories, Next goes straight to step 5.
        Click(QStringLiteral("cmdNext1"));
        return primary;
    }
    // The small project through to step 8 with no variables, minutes or ratings.
    QString ToStep8(const QString& title = QStringLiteral("Small")) {
        // Each click passes one step on its defaults: step 5 with no variables, step 6 with no
        // minutes, step 7 with no ratings.
        QString primary = ToStep5(title);
        Click(QStringLiteral("cmdNext1"));
        Click(QStringLiteral("cmdNext1"));
        Click(QStringLiteral("cmdNext1"));
        return primary;
    }
};

// A step of an editor script.
struct Op {
    // Text types into txtVariable and presses Return; Key sends one key to txtVariable; Press
    // clicks a button by name; ClickLevel clicks label n (0 = the name label); Reply queues an
    // answer; Check runs a check part-way through a script. n holds the key, the label or the
    // answer as an int.
    enum Kind { Text, Key, Press, ClickLevel, Reply, Check } kind;
    QString text;
    int n = 0;
    std::function<void(Wizard&)> check;
};
// Script literals are read as UTF-8, so a text holding a quote or a comma reaches the box as
// written.
Op T(const char* text) { return {Op::Text, QString::fromUtf8(text)}; }
Op K(int key) { return {Op::Key, {}, key}; }
Op P(const char* button) { return {Op::Press, QString::fromLatin1(button)}; }
Op L(int k) { return {Op::ClickLevel, {}, k}; }
// The Answer is stored as an int in n and cast back when the script is run.
Op A(Answer a) { return {Op::Reply, {}, static_cast<int>(a)}; }
Op C(std::function<void(Wizard&)> f) { return {Op::Check, {}, 0, std::move(f)}; }

// One row of the editor test: its row name, the script of steps, and the check run after the last
// step.
struct EditorCase {
    const char* name;
    std::vector<Op> ops;
    std::function<void(Wizard&)> check;
};

// A variable name followed by its levels, each typed and entered. It relies on the editor moving
// on to the next level after each Enter, which the second editor case checks.
std::vector<Op> Variable(const char* name, std::initializer_list<const char*> levels) {
    std::vector<Op> ops{T(name)};
    for (const char* l : levels) ops.push_back(T(l));
    return ops;
}

// Concatenates script parts in order, so set-up steps and the keys under test can be written
// separately.
std::vector<Op> Join(std::initializer_list<std::vector<Op>> parts) {
    std::vector<Op> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Every case starts on step 5 with Yes to variables, variable 1 created and the name label
// highlighted (set up in editorKeys). The list is rebuilt in both editorKeys_data and editorKeys
// and matched by index, so its order must stay the same between the two calls.
std::vector<EditorCase> EditorCases() {
    std::vector<EditorCase> cases;
    // The name label shows the name in capitals while the stored name keeps its case; level 1
    // becomes the free slot and level 2 stays hidden.
    cases.push_back({"name, then the free slot", {T("Age")}, [](Wizard& w) {
                         QCOMPARE(Q(w.S().vars.VarName(1)), QStringLiteral("Age"));
                         QCOMPARE(w.Label("lblVarName")->text(),
                                  QStringLiteral("The variable AGE has the following levels:"));
                         QCOMPARE(w.Level(1)->text(), kFreeSlot);
                         QVERIFY(w.Level(2)->isHidden());
                         QCOMPARE(w.Highlighted(), 1);
                         QCOMPARE(w.Label("lblVar1")->text(), QStringLiteral("What is the name of level 1?"));
                         QVERIFY(w.f.Require("cmdAddVar")->isEnabled());
                     }});
    // After two levels the free slot is level 3, so the edit index is 3 and the box has been
    // emptied for the next name.
    cases.push_back({"levels advance to the free slot", Variable("Age", {"Young", "Old"}), [](Wizard& w) {
                         QCOMPARE(w.Levels(1), (QStringList{"Young", "Old"}));
                         QCOMPARE(w.Level(1)->text(), QStringLiteral("1. Young"));
                         QCOMPARE(w.Level(2)->text(), QStringLiteral("2. Old"));
                         QCOMPARE(w.Level(3)->text(), kFreeSlot);
                         QCOMPARE(w.Highlighted(), 3);
                         QCOMPARE(w.S().paramEdit.VarEditIndex, 3);
                         QCOMPARE(w.Label("lblVar1")->text(), QStringLiteral("What is the name of level 3?"));
                         QCOMPARE(w.Box("txtVariable")->text(), QString());
                     }});
    // Three Ups from the free slot (4) go to 3, 2 and then 1. Delete removes level 1, the later
    // levels move up, the free slot becomes 3 and label 4 is hidden.
    cases.push_back({"Delete on level 1 of three",
                     Join({Variable("X", {"a", "b", "c"}), {K(Qt::Key_Up), K(Qt::Key_Up), K(Qt::Key_Up),
                                                            K(Qt::Key_Delete)}}),
                     [](Wizard& w) {
                         QCOMPARE(w.Levels(1), (QStringList{"b", "c"}));
                         QCOMPARE(w.Highlighted(), 1);
                         QCOMPARE(w.Level(1)->text(), QStringLiteral("1. b"));
                         QCOMPARE(w.Level(3)->text(), kFreeSlot);
                         QVERIFY(w.Level(4)->isHidden());
                     }});
    // Delete on the free slot (3, after two levels) has no level to remove, and the highlight
    // stays on 3.
    cases.push_back({"Delete on the free slot changes nothing",
                     Join({Variable("X", {"a", "b"}), {K(Qt::Key_Delete)}}), [](Wizard& w) {
                         QCOMPARE(w.Levels(1), (QStringList{"a", "b"}));
                         QCOMPARE(w.Highlighted(), 3);
                     }});
    // Clicking level 1 selects it with the box empty; Return on an empty box deletes that level
    // and keeps the highlight on the level that moved into its place.
    cases.push_back({"Enter with an empty box on a level deletes it",
                     Join({Variable("X", {"a", "b"}), {L(1), K(Qt::Key_Return)}}), [](Wizard& w) {
                         QCOMPARE(w.Levels(1), (QStringList{"b"}));
                         QCOMPARE(w.Highlighted(), 1);
                     }});
    // No and Cancel to the erase question both keep the variable. The reply is queued before
    // Return, since Return with an empty box on the name label is what asks.
    for (Answer a : {Answer::No, Answer::Cancel}) {
        cases.push_back({a == Answer::No ? "erase question answered No" : "erase question answered Cancel",
                         Join({Variable("X", {"a"}), {L(0), A(a), K(Qt::Key_Return)}}), [](Wizard& w) {
                             QCOMPARE(w.dlg.Messages().last(),
                                      QStringLiteral("Do you wish to erase variable 1 and all of its levels?"));
                             QCOMPARE(w.dlg.Calls().back().message.title, QStringLiteral("Warning"));
                             QCOMPARE(w.dlg.Calls().back().message.defaultButton, Answer::No);
                             QCOMPARE(Q(w.S().vars.VarName(1)), QStringLiteral("X"));
                             QCOMPARE(w.Levels(1), (QStringList{"a"}));
                             QCOMPARE(w.S().params.NumVars, 1);
                         }});
    }
    // Review from the last variable goes to 1 and then to 2, with the highlight on the name.
    // Delete there, with Yes queued for the erase question, removes B; C moves down to slot 2 and
    // the editor comes back on variable 1.
    cases.push_back({"erasing variable 2 of 3",
                     Join({Variable("A", {"a1"}), {P("cmdAddVar")}, Variable("B", {"b1", "b2"}), {P("cmdAddVar")},
                           Variable("C", {"c1"}), {P("cmdReview"), P("cmdReview"), A(Answer::Yes), K(Qt::Key_Delete)}}),
                     [](Wizard& w) {
                         QCOMPARE(w.S().params.NumVars, 2);
                         QCOMPARE(Q(w.S().vars.VarName(2)), QStringLiteral("C"));
                         QCOMPARE(w.Levels(2), (QStringList{"c1"}));
                         QCOMPARE(w.S().paramEdit.CurrentVar, 1);
                         QCOMPARE(w.Label("lblVarName")->text(), QStringLiteral("The variable A has the following levels:"));
                         QCOMPARE(w.Label("lblVar1")->text(), QStringLiteral("What is the name of variable 1?"));
                         QVERIFY(w.f.Require("cmdReview")->isEnabled());
                     }});
    // From the free slot of a variable without levels, Up reaches the name. Erasing the only
    // variable leaves none, so the answer to the variables question turns to No and the editor
    // controls are hidden.
    cases.push_back({"erasing the only variable switches the answer to No",
                     Join({Variable("A", {}), {K(Qt::Key_Up), A(Answer::Yes), K(Qt::Key_Delete)}}), [](Wizard& w) {
                         QCOMPARE(w.S().params.NumVars, 0);
                         QCOMPARE(Q(w.S().vars.VarName(1)), QString());
                         QVERIFY(w.f.Require<QRadioButton>("optMrkno")->isChecked());
                         QVERIFY(!w.Shown("txtVariable"));
                         QVERIFY(!w.Shown("lblVarName"));
                         QVERIFY(!w.Shown("cmdAddVar"));
                     }});
    {
        std::vector<Op> ops;
        static const char* names[] = {"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9", "V10"};
        // Each of the ten variables gets one level and a New Variable click. After the tenth click
        // the refusal message appears and no eleventh variable is made.
        for (int i = 0; i < 10; ++i) {
            auto v = Variable(names[i], {"l"});
            ops.insert(ops.end(), v.begin(), v.end());
            ops.push_back(P("cmdAddVar"));  // the eleventh is refused
        }
        for (int i = 0; i < 3; ++i) ops.push_back(P("cmdReview"));  // 10 -> 1 -> 2 -> 3
        // The erase question is answered before Delete asks it; the highlight is on the name of
        // variable 3 after the third Review.
        ops.push_back(A(Answer::Yes));
        ops.push_back(K(Qt::Key_Delete));
        // After erasing variable 3, every later variable moves down one place (V4 to 3, V10 to 9),
        // slot 10 is emptied with no levels, and the editor shows variable 2.
        cases.push_back({"ten variables, the third erased", ops, [](Wizard& w) {
                             QVERIFY(w.dlg.Messages().contains(
                                 QStringLiteral("Sorry. VELK will allow a maximum of 10 variables.")));
                             QCOMPARE(w.S().params.NumVars, 9);
                             QCOMPARE(Q(w.S().vars.VarName(3)), QStringLiteral("V4"));
                             QCOMPARE(Q(w.S().vars.VarName(9)), QStringLiteral("V10"));
                             QCOMPARE(Q(w.S().vars.VarName(10)), QString());
                             QCOMPARE(w.S().vars.NumLevels(10), 0);
                             QCOMPARE(w.S().paramEdit.CurrentVar, 2);
                         }});
    }
    // The tests show that the labels 1 to 6 share one column: with six levels the free slot 7
    // opens the right column, the instructions label is hidden, and Left from 7 lands on 1 while
    // Right from 1 goes back to 7.
    cases.push_back({"six levels: the free slot in the right column",
                     Join({Variable("X", {"1", "2", "3", "4", "5", "6"}),
                           {C([](Wizard& w) {
                                QVERIFY(!w.Shown("lblInstrVar"));
                                QCOMPARE(w.Level(7)->text(), kFreeSlot);
                                QCOMPARE(w.Highlighted(), 7);
                            }),
                            K(Qt::Key_Left), C([](Wizard& w) { QCOMPARE(w.Highlighted(), 1); }), K(Qt::Key_Right)}}),
                     [](Wizard& w) {
                         QCOMPARE(w.Highlighted(), 7);
                         QCOMPARE(w.Label("lblVar1")->text(), QStringLiteral("What is the name of level 7?"));
                     }});
    // With five levels the free slot is 6, the right column has no label, and the instructions
    // label stays shown; Right from level 1 has nowhere to go.
    cases.push_back({"five levels: Right from level 1 stays",
                     Join({Variable("X", {"1", "2", "3", "4", "5"}),
                           {C([](Wizard& w) { QVERIFY(w.Shown("lblInstrVar")); }), L(1), K(Qt::Key_Right)}}),
                     [](Wizard& w) {
                         QCOMPARE(w.Highlighted(), 1);
                         QCOMPARE(w.S().paramEdit.VarEditIndex, 1);
                     }});
    // Ten levels fill every label, so there is no free slot; Down from level 10 stays on 10.
    cases.push_back({"ten levels: no free slot, Down stays on 10",
                     Join({Variable("X", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), {K(Qt::Key_Down)}}),
                     [](Wizard& w) {
                         QCOMPARE(w.S().vars.NumLevels(1), 10);
                         QCOMPARE(w.Highlighted(), 10);
                         QCOMPARE(w.Level(10)->text(), QStringLiteral("10. 10"));
                         for (int k = 1; k <= 10; ++k) QVERIFY(w.Level(k)->text() != kFreeSlot);
                     }});
    // Up from level 1 returns to the name label, and the prompt asks for the variable's name
    // again.
    cases.push_back({"Up from level 1 goes to the name", Join({Variable("X", {"a"}), {L(1), K(Qt::Key_Up)}}),
                     [](Wizard& w) {
                         QCOMPARE(w.Highlighted(), 0);
                         QCOMPARE(w.S().paramEdit.VarEditIndex, 0);
                         QCOMPARE(w.Label("lblVar1")->text(), QStringLiteral("What is the name of variable 1?"));
                     }});
    // Return with an empty box on the name asks the erase question; with No, the unnamed variable
    // 1 stays, and New Variable is then refused because variable 1 still has no name.
    cases.push_back({"New Variable while the last one has no name",
                     {A(Answer::No), K(Qt::Key_Return), P("cmdAddVar")}, [](Wizard& w) {
                         QCOMPARE(w.dlg.Messages().last(),
                                  QStringLiteral("You cannot add new variable 2 until you have filled in at least a "
                                                 "name for variable 1."));
                         QCOMPARE(w.S().params.NumVars, 1);
                     }});
    // Builds a check for the step after each Review: the name label shows the given name, and the
    // highlight is on the name. The names used are single capital letters, so they match the
    // capitals the label shows.
    auto seen = [](const char* name) {
        return C([name](Wizard& w) {
            QCOMPARE(w.Label("lblVarName")->text(),
                     QStringLiteral("The variable %1 has the following levels:").arg(QLatin1String(name)));
            QCOMPARE(w.Highlighted(), 0);
        });
    };
    // From C, Review goes to A, then B, then C, and then back to A, so it wraps after the last
    // variable; the levels stored for C are untouched by the cycling.
    cases.push_back({"Review cycles through the variables",
                     Join({Variable("A", {"a1"}), {P("cmdAddVar")}, Variable("B", {"b1"}), {P("cmdAddVar")},
                           Variable("C", {"c1", "c2"}),
                           {P("cmdReview"), seen("A"), P("cmdReview"), seen("B"), P("cmdReview"), seen("C"),
                            P("cmdReview"), seen("A")}}),
                     [](Wizard& w) {
                         QCOMPARE(w.Levels(3), (QStringList{"c1", "c2"}));
                         QCOMPARE(w.Level(1)->text(), QStringLiteral("1. a1"));
                     }});
    // Cancel to the clear question keeps the variable and leaves Yes checked with the instructions
    // shown. The second click on No, with Yes queued, clears every name and level and hides the
    // editor.
    cases.push_back({"No with named variables: Cancel keeps them, Yes clears",
                     Join({Variable("A", {"a"}),
                           {A(Answer::Cancel), P("optMrkno"), C([](Wizard& w) {
                                QCOMPARE(w.dlg.Messages().last(),
                                         QStringLiteral("This will clear all variables and all levels.  Are you sure "
                                                        "you want to do this?"));
                                QCOMPARE(Q(w.S().vars.VarName(1)), QStringLiteral("A"));
                                QVERIFY(w.f.Require<QRadioButton>("optMrkyes")->isChecked());
                                QVERIFY(w.Shown("lblInstrVar"));
                            }),
                            A(Answer::Yes), P("optMrkno")}}),
                     [](Wizard& w) {
                         QCOMPARE(w.S().params.NumVars, 0);
                         QCOMPARE(Q(w.S().vars.VarName(1)), QString());
                         QCOMPARE(Q(w.S().vars.LevelName(1, 1)), QString());
                         QVERIFY(w.f.Require<QRadioButton>("optMrkno")->isChecked());
                         QVERIFY(!w.Shown("txtVariable"));
                     }});
    // Clicking level 2 selects it; typing "B" replaces that level's name rather than adding a
    // level; clicking the name label selects the name.
    cases.push_back({"label clicks select the name or a level",
                     Join({Variable("X", {"a", "b", "c"}),
                           {L(2), C([](Wizard& w) {
                                QCOMPARE(w.Highlighted(), 2);
                                QCOMPARE(w.Label("lblVar1")->text(), QStringLiteral("What is the name of level 2?"));
                            }),
                            T("B"), L(0)}}),
                     [](Wizard& w) {
                         QCOMPARE(w.Levels(1), (QStringList{"a", "B", "c"}));
                         QCOMPARE(w.Highlighted(), 0);
                         QCOMPARE(w.S().paramEdit.VarEditIndex, 0);
                     }});
    // A level with a quote is refused and left in the box for correcting. After Up to the name, a
    // name with a comma is refused too. The name stays X and no level is stored.
    cases.push_back({"quotes and commas are refused",
                     Join({Variable("X", {}),
                           {T("a\"b"), C([](Wizard& w) {
                                QCOMPARE(w.dlg.Messages().last(), QString::fromLatin1(wizmsg::kUnsafeLevelName));
                                QCOMPARE(w.Box("txtVariable")->text(), QStringLiteral("a\"b"));
                            }),
                            K(Qt::Key_Up), T("Age, years")}}),
                     [](Wizard& w) {
                         QCOMPARE(w.dlg.Messages().last(), QString::fromLatin1(wizmsg::kUnsafeVarName));
                         QCOMPARE(Q(w.S().vars.VarName(1)), QStringLiteral("X"));
                         QCOMPARE(w.S().vars.NumLevels(1), 0);
                     }});
    // New Variable adds an unnamed variable 2. Next is refused, and the editor then offers to
    // erase it. With No it stays on step 5 on variable 2's name; with Yes the variable is erased
    // but this Next still stays on step 5, and only the third Next reaches step 6.
    cases.push_back({"step 5 refuses an unnamed variable and offers to erase it",
                     Join({Variable("A", {"a"}),
                           // The refusal's OK box takes an answer of its own.
                           {P("cmdAddVar"), A(Answer::Ok), A(Answer::No), P("cmdNext1"), C([](Wizard& w) {
                                QStringList m = w.dlg.Messages();
                                // The refusal comes just before the erase question, so it is the
                                // second-to-last message.
                                QCOMPARE(m.at(m.size() - 2), QStringLiteral("You must have a name for each variable."));
                                QCOMPARE(m.last(), QStringLiteral("Do you wish to erase variable 2 and all of its levels?"));
                                QCOMPARE(w.Step(), 5);
                                QCOMPARE(w.S().paramEdit.CurrentVar, 2);
                                QCOMPARE(w.Highlighted(), 0);
                            }),
                            A(Answer::Ok), A(Answer::Yes), P("cmdNext1"),
                            C([](Wizard& w) {
                                QCOMPARE(w.S().params.NumVars, 1);
                                QCOMPARE(w.Step(), 5);
                            }),
                            P("cmdNext1")}}),
                     [](Wizard& w) { QCOMPARE(w.Step(), 6); }});
    // A variable with a name but no levels is refused at Next, and the editor moves to level 1 so
    // the missing level can be typed.
    cases.push_back({"step 5 refuses a variable without levels", Join({Variable("A", {}), {P("cmdNext1")}}),
                     [](Wizard& w) {
                         QCOMPARE(w.dlg.Messages().last(),
                                  QStringLiteral("You must have at least 1 level per variable.  Please review."));
                         QCOMPARE(w.Label("lblVar1")->text(), QStringLiteral("What is the name of level 1?"));
                         QCOMPARE(w.Highlighted(), 1);
                         QCOMPARE(w.Step(), 5);
                     }});
    return cases;
}

}  // namespace

class WizardTest : public QObject {
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths return test locations, so the settings and data folders the
    // wizard reads and writes are not the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void wizardClosesAnOpenProject();
    void wholeProjectIsWrittenAndReadBack();
    void cancelAtStepOne();
    void cancelAtStepFive();
    void doneRefusedThenConfirmed();
    void doneWhenSavingFails();
    void viewParametersOverTheSubjectStep();
    void viewParametersWithoutVariables();
    void lureCountFollowsBackAndForth();
    void numberBoxesAreCut();
    void folderListAndCopyPath();
    void rightClickHelp();
    void editorKeys_data();
    void editorKeys();
    void enterPressesFocusedNext();
    void refusedValueKeepsTheFocus();
    void overwriteKeepsOldFileUntilDone();
    void namesWithHiddenMarksAreRefused_data();
    void namesWithHiddenMarksAreRefused();
    void longestNamesInTheEditor();
};

void WizardTest::wholeProjectIsWrittenAndReadBack() {
    Wizard w;
    const QString primary = w.root.filePath(QStringLiteral("data/primary"));
    const QString backup = w.root.filePath(QStringLiteral("safe/backup"));

    w.Start();
    // fraParam is the wizard frame; on step 1, Back and Done! are off and Open is disabled while
    // the wizard runs.
    QVERIFY(w.Shown(QStringLiteral("fraParam")));
    QCOMPARE(w.Label("lblCounter")->text(), QStringLiteral("1 of 8"));
    QCOMPARE(w.FocusName(), QStringLiteral("txtExp"));
    QVERIFY(!w.f.Require("cmdBack1")->isEnabled());
    QVERIFY(!w.f.Require("cmdEntered1")->isEnabled());
    QVERIFY(!w.Menu("mnuOpen")->isEnabled());

    w.TypeEnter(QStringLiteral("txtExp"), QStringLiteral("Recall Study"));
    QCOMPARE(w.Step(), 2);
    QCOMPARE(w.Label("lblCounter")->text(), QStringLiteral("2 of 8"));
    // On step 2 the focus starts on the drive list, not on a text box.
    QCOMPARE(w.FocusName(), QStringLiteral("drvPath1"));
    // The backup box and its Copy Path button are enabled only once the primary box holds text.
    QVERIFY(!w.f.Require("txtPath2")->isEnabled());
    w.Type(QStringLiteral("txtPath1"), primary);
    QVERIFY(w.f.Require("txtPath2")->isEnabled());
    QVERIFY(w.f.Require("cmdPath2")->isEnabled());
    w.Enter(QStringLiteral("txtPath1"));  // no Enter action in the primary box
    QCOMPARE(w.Step(), 2);
    // The backup is typed with a trailing slash; after Enter the box shows it without that slash.
    w.Type(QStringLiteral("txtPath2"), backup + QStringLiteral("/"));
    w.Answer(Answer::Yes);  // create the primary directory
    w.Answer(Answer::Yes);  // create the backup directory
    w.Answer(Answer::No);   // same file system: keep the directories
    w.Enter(QStringLiteral("txtPath2"));
    QCOMPARE(w.Step(), 3);
    QCOMPARE(w.Box("txtPath2")->text(), backup);

    // Enter in the tests box moves the focus to the items box rather than to the next step; Enter
    // in the items box moves on.
    w.TypeEnter(QStringLiteral("txtTests"), QStringLiteral("2"));
    QCOMPARE(w.FocusName(), QStringLiteral("txtItemmax"));
    w.TypeEnter(QStringLiteral("txtItemmax"), QStringLiteral("60"));
    QCOMPARE(w.Step(), 4);

    // Yes to categories moves the focus to the categories box; false memory shows the note.
    w.Click(QStringLiteral("optcatyes"));
    QCOMPARE(w.FocusName(), QStringLiteral("txtCategories"));
    w.Type(QStringLiteral("txtCategories"), QStringLiteral("6"));
    w.Click(QStringLiteral("optFalsemem"));
    QVERIFY(w.Shown(QStringLiteral("lblNote")));
    // With 60 items, 6 categories and false memory, the items become 66, one more per category, so
    // each category has 66 / 6 = 11 items. lblIncluded is shown on step 5 whenever these lures
    // were added.
    w.Enter(QStringLiteral("txtCategories"));
    QCOMPARE(w.Step(), 5);
    QCOMPARE(w.Box("txtItemmax")->text(), QStringLiteral("66"));
    QVERIFY(w.Shown(QStringLiteral("lblIncluded")));

    w.Click(QStringLiteral("optMrkyes"));
    QCOMPARE(w.FocusName(), QStringLiteral("txtVariable"));
    // Each variable is its name then its two levels; New Variable starts the second.
    for (const char* t : {"Age", "Young", "Old"}) w.TypeEnter(QStringLiteral("txtVariable"), QLatin1String(t));
    w.Click(QStringLiteral("cmdAddVar"));
    for (const char* t : {"Sex", "F", "M"}) w.TypeEnter(QStringLiteral("txtVariable"), QLatin1String(t));
    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Step(), 6);

    // Yes to minutes focuses the minutes box; Enter there moves to step 7 with Done! still off.
    w.Click(QStringLiteral("optMinyes"));
    QCOMPARE(w.FocusName(), QStringLiteral("txtMinMax"));
    w.TypeEnter(QStringLiteral("txtMinMax"), QStringLiteral("5"));
    QCOMPARE(w.Step(), 7);
    QVERIFY(!w.f.Require("cmdEntered1")->isEnabled());

    w.Click(QStringLiteral("optRateyes"));
    // One rating box is shown per test: with 2 tests chkRating_2 is shown and chkRating_3 is
    // hidden. Only test 2 is then marked as rated.
    QVERIFY(w.Shown(QStringLiteral("lblrating4")));
    QVERIFY(w.Shown(QStringLiteral("chkRating_2")));
    QVERIFY(!w.Shown(QStringLiteral("chkRating_3")));
    w.f.Require<QCheckBox>(QStringLiteral("chkRating_2"))->click();
    w.TypeEnter(QStringLiteral("txtRatemax"), QStringLiteral("7"));
    QCOMPARE(w.Step(), 8);
    // Step 8 fills the prefix box with the title; there Next is off and Done! is on.
    QCOMPARE(w.Box("txtAbbr")->text(), QStringLiteral("Recall Study"));
    QVERIFY(!w.f.Require("cmdNext1")->isEnabled());
    QVERIFY(w.f.Require("cmdEntered1")->isEnabled());

    w.Type(QStringLiteral("txtAbbr"), QStringLiteral("RS"));
    w.Answer(Answer::Yes);  // the parameters are correct
    w.Answer(Answer::No);   // no subjects now
    w.Click(QStringLiteral("cmdEntered1"));

    QCOMPARE(w.dlg.Unexpected(), QStringList());
    // The order of the questions: the two create-folder questions, the file-system message, the
    // confirmation and the data-entry question.
    QCOMPARE(w.dlg.Messages(),
             (QStringList{Q(wizmsg::CreateFolderQuestion(primary.toStdString())),
                          Q(wizmsg::CreateFolderQuestion(backup.toStdString())),
                          QString::fromLatin1(wizmsg::kDifferentDrives),
                          QStringLiteral("VELK will not allow you to make changes to the parameters once they are "
                                         "completed.  If you are not sure that the parameters are correct, please "
                                         "select the 'No' button and use the 'Back' button to verify all of the "
                                         "parameters for your project.  If you are sure that the parameters are "
                                         "correct then select 'Yes'.  Are you sure these parameters are correct?"),
                          QStringLiteral("Do you want to continue by entering data for this project now?")}));
    // The fourth dialog is the confirmation; it is a Yes/No warning with No as the default.
    const auto& confirm = w.dlg.Calls()[3].message;
    QCOMPARE(confirm.title, QStringLiteral("Warning"));
    QCOMPARE(confirm.defaultButton, Answer::No);
    QCOMPARE(confirm.buttons, Buttons::YesNo);

    // The file is compared byte for byte, CRLF line ends and quotes included, so any change to the
    // format fails here. It holds the values entered above: 2 tests, 66 items, 6 categories of 11,
    // 5 minutes, ratings up to 7, 2 variables, prefix RS, and the paths. The closing N and Y agree
    // with only test 2 being rated.
    const QByteArray expected =
        "2,66,1,6,11,1,5,,,1,7,,2,\"RS\",\"" + primary.toUtf8() + "\",\"" + backup.toUtf8() +
        "\",\"Recall Study.prm\",1,,\"VB Version\"\r\n"
        "2\r\n2\r\n\"Age\"\r\n\"Young\"\r\n\"Old\"\r\n\"Sex\"\r\n\"F\"\r\n\"M\"\r\n\"N\"\r\n\"Y\"\r\n";
    // The same bytes are written to the Param folder, the primary folder and the backup folder.
    for (const QString& folder : {w.param, primary, backup}) {
        QFile f(folder + QStringLiteral("/Recall Study.prm"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(folder));
        QCOMPARE(f.readAll(), expected);
    }
    // Done! also makes an Sdata folder in both data folders.
    QVERIFY(QDir(primary + QStringLiteral("/Sdata")).exists());
    QVERIFY(QDir(backup + QStringLiteral("/Sdata")).exists());

    // Reading the file back into fresh structures must give the values the wizard held, field by
    // field.
    ProjectParams back;
    VariableTable backVars;
    ParamGuts(back, backVars, (w.param + QStringLiteral("/Recall Study.prm")).toStdString());
    const ProjectParams& p = w.S().params;
    QCOMPARE(back.NumTests, p.NumTests);
    QCOMPARE(back.NumItems, p.NumItems);
    QCOMPARE(back.CatYes, p.CatYes);
    QCOMPARE(back.NumCat, p.NumCat);
    QCOMPARE(back.ItemsPerCat, p.ItemsPerCat);
    QCOMPARE(back.MinYes, p.MinYes);
    QCOMPARE(back.NumMinutes, p.NumMinutes);
    QCOMPARE(back.RateYes, p.RateYes);
    QCOMPARE(back.RateMax, p.RateMax);
    QCOMPARE(back.NumVars, p.NumVars);
    QCOMPARE(back.Abbr, p.Abbr);
    QCOMPARE(back.PrimaryPath, p.PrimaryPath);
    QCOMPARE(back.BackupPath, p.BackupPath);
    QCOMPARE(back.PrmFile, p.PrmFile);
    QCOMPARE(back.FalseMem, p.FalseMem);
    QCOMPARE(back.VersionTag, p.VersionTag);
    for (int t = 1; t <= 2; ++t) QCOMPARE(back.TestRated(t), p.TestRated(t));
    // Each variable has two levels, so levels 1 and 2 cover them all.
    for (int v = 1; v <= 2; ++v) {
        QCOMPARE(backVars.VarName(v), w.S().vars.VarName(v));
        QCOMPARE(backVars.NumLevels(v), w.S().vars.NumLevels(v));
        for (int l = 1; l <= 2; ++l) QCOMPARE(backVars.LevelName(v, l), w.S().vars.LevelName(v, l));
    }
    // Checks the lure arithmetic again: 60 + 6 = 66 items, 66 / 6 = 11 per category.
    QCOMPARE(p.NumItems, 66);
    QCOMPARE(p.ItemsPerCat, 11);

    // The wizard is closed and reset to its first step; the project is open.
    QVERIFY(!w.Shown(QStringLiteral("fraParam")));
    QCOMPARE(w.Label("lblCounter")->text(), QStringLiteral("1 of 8"));
    QCOMPARE(w.Step(), 1);
    QVERIFY(w.Shown(QStringLiteral("FraPrmScr_1")));
    QVERIFY(!w.Shown(QStringLiteral("FraPrmScr_8")));
    QVERIFY(w.Menu("mnuView")->isEnabled());
    QVERIFY(w.Menu("mnuOpen")->isEnabled());
    QCOMPARE(w.S().entry.SkipMinutes, 1);
    // 67 is one more than the 66 items.
    QCOMPARE(w.S().subject.RecallItem.Hi2(), 67);
}

void WizardTest::wizardClosesAnOpenProject() {
    Wizard w;
    ProjectFields fields;
    // A project with ratings for three tests, up to 5, is written and opened, so View Parameters
    // has stored ratings to show.
    fields.rateYes = 1;
    fields.rateMax = 5;
    fields.numTests = 3;
    QVERIFY(w.f.OpenProject(w.f.WriteProject(QStringLiteral("Opened"), fields)));
    QVERIFY(w.Menu("mnuView")->isEnabled());

    // View Parameters shows what was read from the file.
    w.Menu("mnuView")->trigger();
    QCOMPARE(w.Box("txtExp")->text(), QStringLiteral("Opened"));
    // Six Nexts from step 1 reach step 7, where all three rating boxes come checked from the file
    // and a fourth box is hidden.
    for (int i = 0; i < 6; ++i) w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Step(), 7);
    QVERIFY(w.f.Require<QRadioButton>("optRateyes")->isChecked());
    for (int t = 1; t <= 3; ++t) QVERIFY(w.f.Require<QCheckBox>(QStringLiteral("chkRating_%1").arg(t))->isChecked());
    QVERIFY(!w.Shown(QStringLiteral("chkRating_4")));
    w.Click(QStringLiteral("cmdCancel1"));

    // A new project closes it; cancelling after step 1 leaves none open.
    w.Start();
    QCOMPARE(w.S().params.PrmFile, std::string());
    QVERIFY(!w.Menu("mnuView")->isEnabled());
    QVERIFY(!w.Menu("mnuEnter")->isEnabled());
    QVERIFY(!w.f.Require<QRadioButton>("optRateyes")->isChecked());
    QCOMPARE(w.f.Require<QLabel>("lblProject")->text(), QStringLiteral("(none)"));
    w.TypeEnter(QStringLiteral("txtExp"), QStringLiteral("Other"));
    // Cancel after step 1 asks whether to erase the entered parameters; Yes is queued for that
    // question.
    w.Answer(Answer::Yes);
    w.Click(QStringLiteral("cmdCancel1"));
    QCOMPARE(w.S().params.PrmFile, std::string());
    QVERIFY(!w.Menu("mnuEnter")->isEnabled());
    QVERIFY(w.Menu("mnuOpen")->isEnabled());
    QCOMPARE(w.f.Require<QPushButton>("cmdOpen")->text(), QStringLiteral("Open Existing Project"));
    // The project that was open is closed but its file is left in place.
    QVERIFY(QFile::exists(w.param + QStringLiteral("/Opened.prm")));
    QCOMPARE(w.dlg.Unexpected(), QStringList());
}

void WizardTest::cancelAtStepOne() {
    Wizard w;
    // Started while the subject screen has left its step at 3: nothing is asked.
    w.S().entry.WizardStep = 3;
    w.Start();
    QCOMPARE(w.Step(), 1);
    w.Type(QStringLiteral("txtExp"), QStringLiteral("Never"));
    w.Click(QStringLiteral("cmdCancel1"));
    QCOMPARE(w.dlg.Messages(), QStringList());
    QVERIFY(!w.Shown(QStringLiteral("fraParam")));
    QCOMPARE(w.S().params.PrmFile, std::string());
    QVERIFY(w.Menu("mnuCreate")->isEnabled());
}

void WizardTest::cancelAtStepFive() {
    Wizard w;
    w.ToStep5(QStringLiteral("Gone"));
    QCOMPARE(w.Step(), 5);
    // Both No and Cancel to the erase question keep the wizard on step 5 with the title still in
    // its box; the question is a warning with No as the default.
    for (Answer a : {Answer::No, Answer::Cancel}) {
        w.Answer(a);
        w.Click(QStringLiteral("cmdCancel1"));
        QCOMPARE(w.dlg.Messages().last(),
                 QStringLiteral("This action will erase all of the entered parameters.  Are you sure you want to do "
                                "this?"));
        QCOMPARE(w.dlg.Calls().back().message.defaultButton, Answer::No);
        QCOMPARE(w.dlg.Calls().back().message.title, QStringLiteral("Warning"));
        QCOMPARE(w.Step(), 5);
        QVERIFY(w.Shown(QStringLiteral("fraParam")));
        QCOMPARE(w.Box("txtExp")->text(), QStringLiteral("Gone"));
    }
    // Yes empties the wizard: step 1, no title, "(none)" as the primary path, no project file, and
    // only Open left on.
    w.Answer(Answer::Yes);
    w.Click(QStringLiteral("cmdCancel1"));
    QVERIFY(!w.Shown(QStringLiteral("fraParam")));
    QCOMPARE(w.S().params.PrmFile, std::string());
    QCOMPARE(w.S().params.NumTests, 0);
    QCOMPARE(w.Step(), 1);
    QCOMPARE(w.Label("lblCounter")->text(), QStringLiteral("1 of 8"));
    QVERIFY(w.Shown(QStringLiteral("FraPrmScr_1")));
    QVERIFY(!w.Shown(QStringLiteral("FraPrmScr_5")));
    QCOMPARE(w.Box("txtExp")->text(), QString());
    QCOMPARE(w.Box("txtPath1")->text(), QStringLiteral("(none)"));
    QVERIFY(!w.Menu("mnuEnter")->isEnabled());
    QVERIFY(!w.Menu("mnuView")->isEnabled());
    QVERIFY(w.Menu("mnuOpen")->isEnabled());
    QVERIFY(!QFile::exists(w.param + QStringLiteral("/Gone.prm")));
    QCOMPARE(w.dlg.Unexpected(), QStringList());
}

void WizardTest::doneRefusedThenConfirmed() {
    Wizard w;
    bool entered = false;
    // Registers a command under the Enter menu's handler name that only sets entered, so the test
    // can see that Yes to data entry leads to it.
    w.win->RegisterCommand(QStringLiteral("mnuEnter_Click"), [&] { entered = true; });
    const QString primary = w.ToStep8(QStringLiteral("Small"));
    QCOMPARE(w.Step(), 8);
    QCOMPARE(w.FocusName(), QStringLiteral("txtAbbr"));

    // An empty prefix: the message and nothing else.
    w.Type(QStringLiteral("txtAbbr"), QString());
    w.Click(QStringLiteral("cmdEntered1"));
    // An empty prefix brings only this message: no confirmation question, no step change and no
    // file.
    QCOMPARE(w.dlg.Messages(), QStringList{QStringLiteral("You must have an abbreviation.")});
    QCOMPARE(w.Step(), 8);
    QVERIFY(w.f.Require("cmdEntered1")->isEnabled());
    QVERIFY(!QFile::exists(w.param + QStringLiteral("/Small.prm")));

    // Back cuts a long prefix to 20 characters.
    w.Type(QStringLiteral("txtAbbr"), QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    w.Click(QStringLiteral("cmdBack1"));
    // 25 letters become the first 20, and leaving step 8 turns Done! off again.
    QCOMPARE(w.Box("txtAbbr")->text(), QStringLiteral("abcdefghijklmnopqrst"));
    QCOMPARE(w.Step(), 7);
    QVERIFY(!w.f.Require("cmdEntered1")->isEnabled());
    w.Click(QStringLiteral("cmdNext1"));

    // Cleared so the count below holds only the confirmation, which is answered No: the wizard
    // stays on step 8 and writes nothing.
    w.dlg.Clear();
    w.Answer(Answer::No);
    w.Click(QStringLiteral("cmdEntered1"));
    QCOMPARE(w.dlg.Messages().size(), 1);
    QCOMPARE(w.Step(), 8);
    QVERIFY(w.f.Require("cmdEntered1")->isEnabled());
    QVERIFY(w.Shown(QStringLiteral("fraParam")));
    QVERIFY(!QFile::exists(w.param + QStringLiteral("/Small.prm")));

    // Yes to the confirmation, then Yes to entering data now, which runs the command registered
    // above.
    w.Answer(Answer::Yes);
    w.Answer(Answer::Yes);
    w.Click(QStringLiteral("cmdEntered1"));
    QVERIFY(entered);
    QVERIFY(QFile::exists(w.param + QStringLiteral("/Small.prm")));
    QVERIFY(QFile::exists(primary + QStringLiteral("/Small.prm")));
    QCOMPARE(w.S().params.Abbr, std::string("abcdefghijklmnopqrst"));
    // The backup box was left empty, so the stored backup path is "(none)".
    QCOMPARE(w.S().params.BackupPath, std::string("(none)"));
    QVERIFY(!w.Shown(QStringLiteral("fraParam")));
    QVERIFY(w.Menu("mnuOpen")->isEnabled());
    QVERIFY(w.Menu("mnuView")->isEnabled());
    QCOMPARE(w.dlg.Unexpected(), QStringList());
}

void WizardTest::doneWhenSavingFails() {
    Wizard w;
    // A label with this name in the work area receives the project name when a save succeeds, so
    // the test can see that a failed save leaves it empty.
    auto* projectLabel = new QLabel(w.win->WorkArea());
    projectLabel->setObjectName(QStringLiteral("lblProjectName_2"));
    const QString primary = w.ToStep8(QStringLiteral("Unsaved"));
    // The primary directory has gone: its "Sdata" folder cannot be made.
    QVERIFY(QDir(primary).removeRecursively());
    // A plain file is created at the primary path, so making the Sdata folder inside it must fail.
    QFile blocker(primary);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    w.Answer(Answer::Yes);     // the parameters are correct
    w.Answer(Answer::Cancel);  // the error dialog
    w.Click(QStringLiteral("cmdEntered1"));
    // A file stands where the folder should be: the message says so.
    QCOMPARE(w.dlg.Messages().last(), "Cannot create the folder " + primary + "/Sdata: " + primary +
                                          " is a file where a folder is needed.");
    // Two messages: the confirmation and the error. The wizard stays on step 8 with Done! on, and
    // View stays off.
    QCOMPARE(w.dlg.Messages().size(), 2);
    QCOMPARE(w.Step(), 8);
    QVERIFY(w.Shown(QStringLiteral("fraParam")));
    QVERIFY(w.f.Require("cmdEntered1")->isEnabled());
    QVERIFY(!w.Menu("mnuView")->isEnabled());
    QCOMPARE(w.S().shell.Proceed, 1);
    QCOMPARE(projectLabel->text(), QString());

    // The folder is back: Done! again saves and opens the project.
    QVERIFY(QFile::remove(primary));
    QVERIFY(QDir().mkpath(primary));
    // With the folder back, Yes confirms and No declines data entry; the file is saved and the
    // project label is set.
    w.Answer(Answer::Yes);
    w.Answer(Answer::No);
    w.Click(QStringLiteral("cmdEntered1"));
    QVERIFY(QFile::exists(primary + QStringLiteral("/Unsaved.prm")));
    QVERIFY(!w.Shown(QStringLiteral("fraParam")));
    QCOMPARE(projectLabel->text(), QStringLiteral("Project: Unsaved"));
    QCOMPARE(w.dlg.Unexpected(), QStringList());
}

void WizardTest::viewParametersOverTheSubjectStep() {
    Wizard w;
    w.Start();
    w.TypeEnter(QStringLiteral("txtExp"), QStringLiteral("Viewed"));
    const QString primary = w.root.filePath(QStringLiteral("v1"));
    QDir().mkpath(primary);
    w.Type(QStringLiteral("txtPath1"), primary);
    w.Enter(QStringLiteral("txtPath2"));
    w.Type(QStringLiteral("txtTests"), QStringLiteral("3"));
    w.TypeEnter(QStringLiteral("txtItemmax"), QStringLiteral("60"));
    w.Click(QStringLiteral("optcatyes"));
    w.Type(QStringLiteral("txtCategories"), QStringLiteral("6"));
    w.Click(QStringLiteral("optFalsemem"));
    w.Enter(QStringLiteral("txtCategories"));
    w.Click(QStringLiteral("optMrkyes"));
    for (const char* t : {"Age", "Young", "Old"}) w.TypeEnter(QStringLiteral("txtVariable"), QLatin1String(t));
    w.Click(QStringLiteral("cmdAddVar"));
    for (const char* t : {"Sex", "F"}) w.TypeEnter(QStringLiteral("txtVariable"), QLatin1String(t));
    w.Click(QStringLiteral("cmdAddVar"));
    for (const char* t : {"Group", "G1"}) w.TypeEnter(QStringLiteral("txtVariable"), QLatin1String(t));
    w.Click(QStringLiteral("cmdNext1"));
    w.Click(QStringLiteral("optMinyes"));
    w.TypeEnter(QStringLiteral("txtMinMax"), QStringLiteral("4"));
    w.Click(QStringLiteral("optRateyes"));
    // Only test 3 is marked as rated, so step 7 in view mode can show that the rating boxes come
    // from the stored values.
    w.f.Require<QCheckBox>(QStringLiteral("chkRating_3"))->click();
    w.TypeEnter(QStringLiteral("txtRatemax"), QStringLiteral("5"));
    w.Answer(Answer::Yes);
    w.Answer(Answer::No);
    w.Click(QStringLiteral("cmdEntered1"));
    QCOMPARE(w.dlg.Unexpected(), QStringList());

    // A subject is being entered: its step is 3, the grid is up and the menus are off.
    auto* grid = w.win->WorkArea()->findChild<QFrame*>(QStringLiteral("fraInput"));
    if (!grid) {
        grid = new QFrame(w.win->WorkArea());
        grid->setObjectName(QStringLiteral("fraInput"));
    }
    grid->show();
    // Step 3, the menus turned off and Save disabled make the state look as if a subject were
    // being entered; the messages are cleared so later checks see only what View Parameters asks.
    w.S().entry.WizardStep = 3;
    w.win->TurnOffMnu();
    w.Menu("mnuSave")->setEnabled(false);
    w.dlg.Clear();

    w.Menu("mnuView")->trigger();
    // View Parameters records view mode, the step it came from (3) and that the menus were off, so
    // Done! can put them back.
    QCOMPARE(w.S().paramEdit.ViewMode, 1);
    QCOMPARE(w.S().paramEdit.SavedStep, 3);
    QCOMPARE(w.S().paramEdit.MenusWereOff, 1);
    QVERIFY(!w.Menu("mnuView")->isEnabled());
    QCOMPARE(w.Label("lblParam")->text(), QStringLiteral("View Parameters"));
    QCOMPARE(w.Box("txtExp")->text(), QStringLiteral("Viewed"));
    // In view mode the step frames are disabled, so the values can be read but not changed.
    QVERIFY(!w.f.Require("FraPrmScr_1")->isEnabled());
    QVERIFY(!w.Shown(QStringLiteral("FraPrmScr_2")));

    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Box("txtPath1")->text(), primary);
    QCOMPARE(w.Box("txtPath2")->text(), QStringLiteral("(none)"));
    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Box("txtTests")->text(), QStringLiteral("3"));
    // The stored 66 is shown, the 60 typed plus the 6 lures.
    QCOMPARE(w.Box("txtItemmax")->text(), QStringLiteral("66"));
    QVERIFY(w.Shown(QStringLiteral("lblIncluded")));
    w.Click(QStringLiteral("cmdNext1"));
    QVERIFY(w.f.Require<QRadioButton>("optcatyes")->isChecked());
    QVERIFY(w.f.Require<QRadioButton>("optFalsemem")->isChecked());
    QCOMPARE(w.Box("txtCategories")->text(), QStringLiteral("6"));
    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Step(), 5);
    // The step 5 frame stays enabled so Review works, while the variables answer, the entry box
    // and New Variable are off.
    QVERIFY(w.f.Require("FraPrmScr_5")->isEnabled());
    QVERIFY(!w.f.Require("sspMark")->isEnabled());
    QVERIFY(!w.Shown(QStringLiteral("txtVariable")));
    QVERIFY(!w.Shown(QStringLiteral("cmdAddVar")));
    QVERIFY(w.f.Require("cmdReview")->isEnabled());
    QStringList names;
    // The label is read before each click, so the first entry is the variable shown on arrival
    // (the last one, GROUP), and the review then wraps to AGE, SEX and GROUP.
    for (int i = 0; i < 4; ++i) {
        names << w.Label("lblVarName")->text();
        w.Click(QStringLiteral("cmdReview"));
    }
    QCOMPARE(names, (QStringList{QStringLiteral("The variable GROUP has the following levels:"),
                                 QStringLiteral("The variable AGE has the following levels:"),
                                 QStringLiteral("The variable SEX has the following levels:"),
                                 QStringLiteral("The variable GROUP has the following levels:")}));
    // Age: two levels shown, no free slot, nothing stored.
    QCOMPARE(w.Level(1)->text(), QStringLiteral("1. Young"));
    QCOMPARE(w.Level(2)->text(), QStringLiteral("2. Old"));
    QVERIFY(!w.Shown(QStringLiteral("lblVarLevel_3")));
    QVERIFY(!w.Shown(QStringLiteral("lblInstrVar")));
    QCOMPARE(w.S().vars.NumLevels(1), 2);
    w.Click(QStringLiteral("cmdNext1"));
    QVERIFY(w.f.Require<QRadioButton>("optMinyes")->isChecked());
    QCOMPARE(w.Box("txtMinMax")->text(), QStringLiteral("4"));
    w.Click(QStringLiteral("cmdNext1"));
    // In view mode the rating note is hidden while the rating boxes show the stored choices.
    QVERIFY(!w.Shown(QStringLiteral("lblrating4")));
    QVERIFY(w.f.Require<QCheckBox>(QStringLiteral("chkRating_3"))->isChecked());
    QVERIFY(!w.f.Require<QCheckBox>(QStringLiteral("chkRating_1"))->isChecked());
    QVERIFY(w.Shown(QStringLiteral("chkRating_1")));
    QCOMPARE(w.Box("txtRatemax")->text(), QStringLiteral("5"));
    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Box("txtAbbr")->text(), QStringLiteral("Viewed"));
    QVERIFY(w.f.Require("cmdEntered1")->isEnabled());
    // Done! in view mode asks nothing and writes nothing; it returns to step 3, turns the menus
    // back on and clears the view flags, while Open stays off as it was on the subject step.
    w.Click(QStringLiteral("cmdEntered1"));

    QCOMPARE(w.dlg.Messages(), QStringList());
    QVERIFY(!w.Shown(QStringLiteral("fraParam")));
    QCOMPARE(w.Step(), 3);
    QCOMPARE(w.S().paramEdit.ViewMode, 0);
    QCOMPARE(w.S().paramEdit.MenusWereOff, 0);
    QVERIFY(w.Menu("mnuView")->isEnabled());
    QVERIFY(w.Menu("mnuSave")->isEnabled());
    QVERIFY(!w.Menu("mnuOpen")->isEnabled());
    QVERIFY(w.f.Require("FraPrmScr_5")->isEnabled());
    QVERIFY(w.f.Require("sspMark")->isEnabled());
    QCOMPARE(w.S().params.PrmFile, std::string("Viewed.prm"));

    // Again, left with Cancel at step 4: no question, the subject step comes back.
    w.Menu("mnuView")->trigger();
    // Three Nexts reach step 4; Cancel there leaves view mode without the erase question.
    for (int i = 0; i < 3; ++i) w.Click(QStringLiteral("cmdNext1"));
    w.Click(QStringLiteral("cmdCancel1"));
    QCOMPARE(w.dlg.Messages(), QStringList());
    QCOMPARE(w.Step(), 3);
    QCOMPARE(w.S().params.PrmFile, std::string("Viewed.prm"));
    QVERIFY(w.Menu("mnuView")->isEnabled());

    // A work screen that switches the menus off now leaves View Parameters on.
    w.win->TurnOffMnu();
    QVERIFY(w.Menu("mnuView")->isEnabled());
}

void WizardTest::viewParametersWithoutVariables() {
    Wizard w;
    w.ToStep8(QStringLiteral("Plain"));
    w.Answer(Answer::Yes);
    w.Answer(Answer::No);
    w.Click(QStringLiteral("cmdEntered1"));
    w.Menu("mnuView")->trigger();
    // Four Nexts reach step 5. With no variables stored the step 5 frame is disabled and the
    // editor labels and Review are hidden.
    for (int i = 0; i < 4; ++i) w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Step(), 5);
    QVERIFY(!w.f.Require("FraPrmScr_5")->isEnabled());
    QVERIFY(!w.f.Require("sspMark")->isEnabled());
    QVERIFY(!w.f.Require<QRadioButton>("optMrkyes")->isChecked());
    QVERIFY(!w.Shown(QStringLiteral("lblVarName")));
    QVERIFY(!w.Shown(QStringLiteral("cmdReview")));
    // Cancel in view mode returns to step 1, the step the project was left on after Done!.
    w.Click(QStringLiteral("cmdCancel1"));
    QCOMPARE(w.Step(), 1);
    QVERIFY(w.Menu("mnuOpen")->isEnabled());
    QCOMPARE(w.dlg.Unexpected(), QStringList());
}

void WizardTest::lureCountFollowsBackAndForth() {
    Wizard w;
    w.Start();
    w.TypeEnter(QStringLiteral("txtExp"), QStringLiteral("Lures"));
    const QString primary = w.root.filePath(QStringLiteral("lures"));
    QDir().mkpath(primary);
    w.Type(QStringLiteral("txtPath1"), primary);
    w.Enter(QStringLiteral("txtPath2"));
    w.Type(QStringLiteral("txtTests"), QStringLiteral("1"));
    w.TypeEnter(QStringLiteral("txtItemmax"), QStringLiteral("60"));
    w.Click(QStringLiteral("optcatyes"));
    w.Type(QStringLiteral("txtCategories"), QStringLiteral("6"));
    w.Click(QStringLiteral("optFalsemem"));
    w.Enter(QStringLiteral("txtCategories"));
    // 60 items and 6 categories with lures: 60 + 6 = 66.
    QCOMPARE(w.S().params.NumItems, 66);

    // Back to step 4: fewer categories with the lures still wanted.
    w.Click(QStringLiteral("cmdBack1"));
    w.Type(QStringLiteral("txtCategories"), QStringLiteral("3"));
    w.Enter(QStringLiteral("txtCategories"));
    // With 3 categories the lures are recounted from the 60 typed: 60 + 3 = 63 items, 63 / 3 = 21
    // per category.
    QCOMPARE(w.S().params.NumItems, 63);
    QCOMPARE(w.S().params.ItemsPerCat, 21);
    QCOMPARE(w.Box("txtItemmax")->text(), QStringLiteral("63"));

    // Not categorized after all: the lures go, false memory with them.
    w.Click(QStringLiteral("cmdBack1"));
    w.Click(QStringLiteral("optCatNo"));
    QVERIFY(w.f.Require<QRadioButton>("optFalseno")->isChecked());
    w.Click(QStringLiteral("cmdNext1"));
    // Without categories the items go back to the 60 typed.
    QCOMPARE(w.S().params.NumItems, 60);
    QCOMPARE(w.S().params.FalseMem, 0);
    QCOMPARE(w.S().params.NumCat, 0);
    QVERIFY(!w.Shown(QStringLiteral("lblIncluded")));
    QCOMPARE(w.Box("txtItemmax")->text(), QStringLiteral("60"));

    // The false-memory answer checks the category box at once.
    w.Click(QStringLiteral("cmdBack1"));
    w.Click(QStringLiteral("optcatyes"));
    w.Click(QStringLiteral("optFalsemem"));
    // False memory without a number of categories is refused at once and the answer goes back to
    // No, without the note.
    QCOMPARE(w.dlg.Messages().last(), QStringLiteral("You must enter the number of categories."));
    QVERIFY(w.f.Require<QRadioButton>("optFalseno")->isChecked());
    QVERIFY(!w.Shown(QStringLiteral("lblNote")));

    // Changing the number of tests after the ratings were answered asks for them again.
    w.Click(QStringLiteral("optCatNo"));
    // Three Nexts from step 4 reach step 7, where Yes to ratings is given; four Backs then return
    // to step 3.
    w.Click(QStringLiteral("cmdNext1"));
    w.Click(QStringLiteral("cmdNext1"));
    w.Click(QStringLiteral("cmdNext1"));
    w.Click(QStringLiteral("optRateyes"));
    QCOMPARE(w.S().params.RateYes, 1);
    for (int i = 0; i < 4; ++i) w.Click(QStringLiteral("cmdBack1"));
    QCOMPARE(w.Step(), 3);
    // A new number of tests clears the earlier ratings answer, and the rating boxes are hidden.
    w.TypeEnter(QStringLiteral("txtTests"), QStringLiteral("2"));
    QVERIFY(w.f.Require<QRadioButton>("optRateno")->isChecked());
    QCOMPARE(w.S().params.RateYes, 0);
    QVERIFY(!w.Shown(QStringLiteral("chkRating_1")));
    QCOMPARE(w.dlg.Unexpected(), QStringList());
}

void WizardTest::numberBoxesAreCut() {
    Wizard w;
    w.ToStep5();
    w.Click(QStringLiteral("cmdBack1"));
    w.Click(QStringLiteral("cmdBack1"));
    QCOMPARE(w.Step(), 3);
    // The tests box keeps three characters and the items box four, so "15.9" is cut to "15." and
    // "12345" to "1234". The number of tests is read up to the point, giving 15; 1234 items is
    // refused and the focus goes back to the items box.
    w.Type(QStringLiteral("txtTests"), QStringLiteral("15.9"));
    w.Type(QStringLiteral("txtItemmax"), QStringLiteral("12345"));
    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Box("txtTests")->text(), QStringLiteral("15."));
    QCOMPARE(w.Box("txtItemmax")->text(), QStringLiteral("1234"));
    QCOMPARE(w.dlg.Messages().last(), QString::fromLatin1(wizmsg::kItems));
    QCOMPARE(w.FocusName(), QStringLiteral("txtItemmax"));
    QCOMPARE(w.Step(), 3);
    QCOMPARE(w.S().params.NumTests, 15);

    // Minutes whose product with the tests leaves 16 bits are refused.
    w.TypeEnter(QStringLiteral("txtItemmax"), QStringLiteral("12"));
    w.Click(QStringLiteral("cmdNext1"));
    w.Click(QStringLiteral("cmdNext1"));
    w.Click(QStringLiteral("optMinyes"));
    // 3000 minutes times 15 tests is 45000, more than 32767, so it is refused and the box emptied;
    // 2000 times 15 is 30000, which fits.
    w.TypeEnter(QStringLiteral("txtMinMax"), QStringLiteral("3000"));
    QCOMPARE(w.dlg.Messages().last(), QString::fromLatin1(wizmsg::kMinutesTimesTests));
    QCOMPARE(w.Box("txtMinMax")->text(), QString());
    QCOMPARE(w.Step(), 6);
    w.TypeEnter(QStringLiteral("txtMinMax"), QStringLiteral("2000"));
    QCOMPARE(w.Step(), 7);
    QCOMPARE(w.S().params.NumMinutes, 2000);
}

void WizardTest::folderListAndCopyPath() {
    Wizard w;
    auto* screen = w.f.Require<ParamScreen>(QStringLiteral("fraParam"));
    auto* drives = w.f.Require<QComboBox>(QStringLiteral("drvPath1"));
    auto* tree = w.f.Require<QTreeView>(QStringLiteral("dirPath1"));
    const QString primary = w.root.filePath(QStringLiteral("p"));
    const QString backup = w.root.filePath(QStringLiteral("b"));
    QDir().mkpath(primary);
    QDir().mkpath(backup);

    w.Start();
    // Before step 2 the folder list is on the Param folder.
    QCOMPARE(screen->DirPath(), w.param);
    // index(path) below needs the tree's model to be a QFileSystemModel.
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    QVERIFY(model);
    // Step 2 opens on the user's data folder (where the example keeps its data), home when
    // there is none yet.
    QVERIFY(!QFileInfo::exists(w.f.userData));
    w.TypeEnter(QStringLiteral("txtExp"), QStringLiteral("Folders"));
    QCOMPARE(screen->DirPath(), QDir::cleanPath(QDir::homePath()));
    // Back and Next again re-run the choice of starting folder, which now finds the user's data
    // folder.
    w.Click(QStringLiteral("cmdBack1"));
    QDir().mkpath(w.f.userData);
    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Step(), 2);
    QCOMPARE(screen->DirPath(), w.f.userData);
    // The drive list shows the volume of that folder, whatever this machine mounts ("/" in a
    // chroot, where "/" is no mount point).
    QCOMPARE(drives->currentText(), VolumeFolderOf(w.f.userData));

    // A double-click opens a folder; Copy Path takes the open folder.
    screen->dirPath1_DblClick(model->index(primary));
    w.Click(QStringLiteral("cmdPath1"));
    QCOMPARE(w.Box("txtPath1")->text(), primary);
    QCOMPARE(Q(w.S().params.PrimaryPath), primary);
    QVERIFY(w.f.Require("cmdPath2")->isEnabled());
    // Copy Path for the backup takes whatever folder is open at that moment.
    screen->dirPath1_DblClick(model->index(backup));
    w.Click(QStringLiteral("cmdPath2"));
    QCOMPARE(w.Box("txtPath2")->text(), backup);

    // A volume that cannot be read: Retry tries again, Cancel falls back to the root.
    drives->addItem(w.root.filePath(QStringLiteral("gone")));
    w.Answer(Answer::Retry);
    // Retry brings the same message a second time; Cancel ends the retries and the list falls back
    // to its first entry and the root folder.
    w.Answer(Answer::Cancel);
    drives->setCurrentIndex(drives->count() - 1);
    QCOMPARE(w.dlg.Messages(),
             (QStringList{QStringLiteral("Path not found.  Please verify that the correct disk is in the drive."),
                          QStringLiteral("Path not found.  Please verify that the correct disk is in the drive.")}));
    QCOMPARE(drives->currentIndex(), 0);
    QCOMPARE(screen->DirPath(), QStringLiteral("/"));
    w.S().shell.Proceed = 1;

    // Coming back to step 2 keeps the folder list; going forward into it opens it again ...
    screen->SetDirPath(primary);
    // With both folders set, Next asks the file-system question, as in the full-project test; No
    // is queued for it.
    w.Answer(Answer::No);
    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Step(), 3);
    w.Click(QStringLiteral("cmdBack1"));
    QCOMPARE(screen->DirPath(), primary);
    // The folder is changed on step 2 before going Back to step 1; coming forward again reopens on
    // the primary folder chosen, not on the one last shown.
    screen->SetDirPath(backup);
    w.Click(QStringLiteral("cmdBack1"));
    w.Click(QStringLiteral("cmdNext1"));
    QCOMPARE(w.Step(), 2);
    // ... on the primary folder chosen.
    QCOMPARE(screen->DirPath(), primary);
    QCOMPARE(w.dlg.Unexpected(), QStringList());
}

void WizardTest::rightClickHelp() {
    Wizard w;
    QList<int> topics;
    // Records each help topic number asked for, so no help window is needed.
    w.win->SetContextHelpViewer([&](int n) { topics << n; });
    auto right = [&](const QString& name) { QTest::mouseClick(w.f.Require(name), Qt::RightButton); };
    w.Start();
    for (const char* name : {"FraPrmScr_1", "lblName", "lblCounter", "fraParam", "cmdNext1", "txtExp"})
        right(QLatin1String(name));
    QTest::mouseClick(w.f.Require("lblName"), Qt::LeftButton);
    // The list holds the topics in the order they were asked for, so it pins down both which
    // clicks ask for help and which topic each one gets.
    QCOMPARE(topics, (QList<int>{60, 60, 50, 50, 585}));

    topics.clear();
    w.ToStep8(QStringLiteral("Helped"));
    w.Click(QStringLiteral("cmdBack1"));
    // Yes to ratings shows the rating controls, so their right-clicks can be tested.
    w.Click(QStringLiteral("optRateyes"));
    for (const char* name : {"lblrating4", "chkRating_1", "SSPanel4", "optRateno", "FraPrmScr_7"})
        right(QLatin1String(name));
    QCOMPARE(topics, (QList<int>{120, 120, 120}));
}

void WizardTest::editorKeys_data() {
    // Each row carries only its index into EditorCases(); the case's name is the row tag.
    QTest::addColumn<int>("index");
    const auto cases = EditorCases();
    for (size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << static_cast<int>(i);
}

void WizardTest::editorKeys() {
    QFETCH(int, index);
    // The cases are rebuilt here and picked by the fetched index, which matches as long as
    // EditorCases() keeps its order.
    const EditorCase c = EditorCases()[static_cast<size_t>(index)];
    Wizard w;
    w.ToStep5();
    QCOMPARE(w.Step(), 5);
    w.Click(QStringLiteral("optMrkyes"));
    QCOMPARE(w.Highlighted(), 0);
    QCOMPARE(w.Label("lblVar1")->text(), QStringLiteral("What is the name of variable 1?"));
    QCOMPARE(w.S().params.NumVars, 1);
    // Cleared so the message checks in a case see only what its own script caused.
    w.dlg.Clear();
    for (const Op& op : c.ops) {
        switch (op.kind) {
            case Op::Text: w.TypeEnter(QStringLiteral("txtVariable"), op.text); break;
            case Op::Key: w.Key(QStringLiteral("txtVariable"), op.n); break;
            case Op::Press: w.Click(op.text); break;
            case Op::ClickLevel:
                w.ClickLabel(op.n == 0 ? w.Label("lblVarName") : w.Level(op.n));
                break;
            case Op::Reply: w.Answer(static_cast<Answer>(op.n)); break;
            case Op::Check: op.check(w); break;
        }
        // QCOMPARE inside a Check step returns only from that lambda, so a failure there must end
        // the script here, or later steps would run on a failed state.
        if (QTest::currentTestFailed()) return;
    }
    c.check(w);
    QCOMPARE(w.dlg.Unexpected(), QStringList());
    // Every queued reply must have been used; a case that queues an answer no question takes fails
    // here.
    QVERIFY(w.dlg.AllAnswersUsed());
}

// Where the wizard puts the focus on Next >>, Enter goes on to the next step.
void WizardTest::enterPressesFocusedNext() {
    Wizard w;
    // QCOMPARE here returns only from the lambda; a wrong focus is still recorded as a failure.
    auto enterOnFocus = [&w] {
        QCOMPARE(w.FocusName(), QStringLiteral("cmdNext1"));
        QTest::keyClick(w.win->focusWidget(), Qt::Key_Return);
    };
    w.Start();
    w.TypeEnter(QStringLiteral("txtExp"), QStringLiteral("Keys"));
    const QString primary = w.root.filePath(QStringLiteral("data"));
    QDir().mkpath(primary);
    w.Type(QStringLiteral("txtPath1"), primary);
    w.Enter(QStringLiteral("txtPath2"));
    w.Type(QStringLiteral("txtTests"), QStringLiteral("2"));
    w.TypeEnter(QStringLiteral("txtItemmax"), QStringLiteral("12"));
    QCOMPARE(w.Step(), 4);

    // Step 4: No, then Yes with the category box, each time Enter on Next >>.
    w.f.Require<QRadioButton>("optcatyes")->click();
    w.f.Require<QRadioButton>("optCatNo")->click();
    enterOnFocus();
    QCOMPARE(w.Step(), 5);
    w.Click(QStringLiteral("cmdBack1"));
    w.f.Require<QRadioButton>("optcatyes")->click();
    // 12 items in 3 categories is 4 each, so Enter in the box is accepted and goes straight to
    // step 5 with the focus on Next >>.
    w.TypeEnter(QStringLiteral("txtCategories"), QStringLiteral("3"));
    QCOMPARE(w.Step(), 5);
    enterOnFocus();
    QCOMPARE(w.Step(), 6);

    // Step 6: the minute box, then No; step 7: No.
    w.f.Require<QRadioButton>("optMinyes")->click();
    w.TypeEnter(QStringLiteral("txtMinMax"), QStringLiteral("5"));
    QCOMPARE(w.Step(), 7);
    enterOnFocus();
    QCOMPARE(w.Step(), 8);
    // Two Backs return to step 6; No to minutes puts the focus on Next >>, and Return goes to step
    // 7.
    w.Click(QStringLiteral("cmdBack1"));
    w.Click(QStringLiteral("cmdBack1"));
    w.f.Require<QRadioButton>("optMinno")->click();
    enterOnFocus();
    QCOMPARE(w.Step(), 7);
    w.f.Require<QRadioButton>("optRateyes")->click();
    w.f.Require<QRadioButton>("optRateno")->click();
    enterOnFocus();
    QCOMPARE(w.Step(), 8);
    QCOMPARE(w.S().params.NumCat, 3);
    QCOMPARE(w.dlg.Messages(), QStringList());
}

// A refused value leaves the focus in its box: what is typed next goes there.
void WizardTest::refusedValueKeepsTheFocus() {
    Wizard w;
    w.ToStep5();
    w.Click(QStringLiteral("cmdBack1"));
    QCOMPARE(w.Step(), 4);
    w.f.Require<QRadioButton>("optcatyes")->click();
    // 12 items do not split into 5 equal categories, so the value is refused and the focus stays
    // in the box.
    w.TypeEnter(QStringLiteral("txtCategories"), QStringLiteral("5"));
    QCOMPARE(w.Step(), 4);
    QCOMPARE(w.dlg.Messages().last(), QStringLiteral("All categories must have an equal number of items."));
    QCOMPARE(w.FocusName(), QStringLiteral("txtCategories"));
    // Backspace removes the 5 and 4 is typed into the same box; 12 / 4 = 3 is accepted.
    QTest::keyClick(w.win->focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(w.win->focusWidget(), QStringLiteral("4"));
    QTest::keyClick(w.win->focusWidget(), Qt::Key_Return);
    QCOMPARE(w.Step(), 5);
    QCOMPARE(w.S().params.NumCat, 4);

    // The same in step 3: a refused number of tests.
    w.Click(QStringLiteral("cmdBack1"));
    w.Click(QStringLiteral("cmdBack1"));
    QCOMPARE(w.Step(), 3);
    // 16 tests are refused, and the focus stays in the tests box.
    w.Box(QStringLiteral("txtTests"))->clear();
    w.TypeEnter(QStringLiteral("txtTests"), QStringLiteral("16"));
    QCOMPARE(w.Step(), 3);
    QCOMPARE(w.FocusName(), QStringLiteral("txtTests"));
}

// Yes to "There already is an experiment entitled ..." replaces nothing yet: the old project
// file stays as it was until Done! saves the new one, and Cancel leaves it for good.
void WizardTest::overwriteKeepsOldFileUntilDone() {
    Wizard w;
    // A project named Small exists before the wizard starts, so typing that title asks the
    // already-exists question.
    const QString old = w.f.WriteProject(QStringLiteral("Small"));
    auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes(old);
    // Hidden files are listed too, so any extra or temporary file made along the way would show up
    // in the comparisons.
    const QStringList files = QDir(w.param).entryList(QDir::Files | QDir::Hidden);

    w.Start();
    // Yes to the already-exists question lets the wizard go on to step 2 while the old file stays
    // as it was.
    w.Answer(Answer::Yes);
    w.TypeEnter(QStringLiteral("txtExp"), QStringLiteral("Small"));
    QCOMPARE(w.Step(), 2);
    QVERIFY(w.dlg.Messages().last().startsWith(QStringLiteral("There already is an experiment entitled 'Small'!")));
    QCOMPARE(bytes(old), before);
    QCOMPARE(QDir(w.param).entryList(QDir::Files | QDir::Hidden), files);
    w.Answer(Answer::Yes);  // erase the parameters
    w.Click(QStringLiteral("cmdCancel1"));
    QVERIFY(!w.Shown(QStringLiteral("fraParam")));
    QCOMPARE(bytes(old), before);
    QCOMPARE(QDir(w.param).entryList(QDir::Files | QDir::Hidden), files);

    // Through to Done!: only its save replaces the file.
    w.Answer(Answer::Yes);
    w.ToStep8(QStringLiteral("Small"));
    QCOMPARE(w.Step(), 8);
    QCOMPARE(bytes(old), before);
    w.Answer(Answer::Yes);  // the parameters are correct
    w.Answer(Answer::No);   // no data entry now
    w.Click(QStringLiteral("cmdEntered1"));
    QVERIFY(!w.Shown(QStringLiteral("fraParam")));
    // Done! rewrites the file in place: its bytes change but the list of files does not.
    QVERIFY(bytes(old) != before);
    QCOMPARE(w.S().params.NumItems, 12);
    QCOMPARE(QDir(w.param).entryList(QDir::Files | QDir::Hidden), files);
    QCOMPARE(w.dlg.Unexpected(), QStringList());
}


// Every name typed into the wizard is shown on screens, names files or heads a master's
// column: a mark that shows nothing or turns the text after it around is refused in each,
// and the refusal shows the name escaped.
void WizardTest::namesWithHiddenMarksAreRefused_data() {
    // One row for each kind of name and each hidden mark, plus rows with visible neighbour
    // characters that must be accepted.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("mark");  // UTF-8: a byte order mark read first would be dropped
    QTest::addColumn<QString>("shown");  // as the refusal shows it; empty: accepted
    for (const char* kind : {"title", "prefix", "variable", "level"}) {
        for (const test::HiddenMark& m : test::HiddenMarks())
            QTest::newRow((std::string(kind) + ", " + m.name).c_str())
                << QString::fromLatin1(kind) << QByteArray::fromStdString(m.text) << QString::fromStdString(m.shown);
        for (const std::string& visible : test::VisibleNeighbours())
            QTest::newRow((std::string(kind) + ", visible " + visible).c_str())
                << QString::fromLatin1(kind) << QByteArray::fromStdString(visible) << QString();
    }
}

void WizardTest::namesWithHiddenMarksAreRefused() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, mark);
    QFETCH(QString, shown);
    // An empty shown text marks a row whose name must be accepted.
    const bool refused = !shown.isEmpty();
    Wizard w;
    // The mark sits between "Ab" and "cd", so the refusal text can be checked around its escaped
    // form.
    const std::string name8 = "Ab" + mark.toStdString() + "cd";
    const QString name = Q(name8);
    // The word the refusal uses for each kind: "project title", "prefix", "variable name" or
    // "level name".
    const std::string what = kind == QLatin1String("title")    ? "project title"
                             : kind == QLatin1String("prefix") ? "prefix"
                                                               : kind.toStdString() + " name";
    QString box;
    if (kind == QLatin1String("title")) {
        w.Start();
        box = QStringLiteral("txtExp");
        w.Paste(box, name);
        w.Enter(box);
    } else if (kind == QLatin1String("prefix")) {
        w.ToStep8();
        w.dlg.Clear();
        box = QStringLiteral("txtAbbr");
        w.Paste(box, name);
        if (!refused) w.Answer(Answer::No);  // not yet: the parameters are to be checked
        w.Click(QStringLiteral("cmdEntered1"));
    } else {
        w.ToStep5();
        w.Click(QStringLiteral("optMrkyes"));
        box = QStringLiteral("txtVariable");
        // For a level, a variable name is entered first so the editor is on level 1; the messages
        // are cleared after it.
        if (kind == QLatin1String("level")) w.TypeEnter(box, QStringLiteral("Age"));
        w.dlg.Clear();
        w.Paste(box, name);
        w.Enter(box);
    }
    QCOMPARE(w.dlg.Unexpected(), QStringList());
    const bool isLevel = kind == QLatin1String("level");
    if (refused) {
        // Shown escaped: the mark itself never reaches the message.
        QCOMPARE(w.dlg.Messages(),
                 QStringList{Q("The " + what + " \"Ab") + shown +
                             QStringLiteral("cd\" holds an invisible or direction mark (shown here as \\u or \\U and its code), "
                                            "which would hide in it or turn around the text after it.  Please re-enter.")});
        // The refused name stays in the box and the focus stays there, so it can be corrected.
        QCOMPARE(w.Box(box)->text(), name);
        QCOMPARE(w.FocusName(), box);
    } else {
        // An accepted name may bring at most one other message, such as the confirmation for the
        // prefix; it must not be the refusal.
        QVERIFY2(w.dlg.Messages().size() <= 1, qPrintable(w.dlg.Messages().join(QLatin1Char('|'))));
        if (!w.dlg.Messages().isEmpty()) QVERIFY(!w.dlg.Messages()[0].contains(QStringLiteral("invisible")));
    }
    if (kind == QLatin1String("title")) {
        // An accepted title moves to step 2; a refused one stays on step 1.
        QCOMPARE(w.Step(), refused ? 1 : 2);
        // Refused before the name test: no file of that name was ever made.
        QCOMPARE(QDir(w.param).entryList(QDir::Files | QDir::Hidden), QStringList());
    } else if (kind == QLatin1String("prefix")) {
        QCOMPARE(w.Step(), 8);
        // The accepted prefix is stored, but the confirmation was answered No, so no project file
        // is written.
        if (!refused) QCOMPARE(w.S().params.Abbr, name8);
        QVERIFY(!QFile::exists(w.param + QStringLiteral("/Small.prm")));
    } else {
        // For a variable the name is stored only if accepted. For a level the name is always Age,
        // and one level is stored only if the name was accepted.
        QCOMPARE(Q(w.S().vars.VarName(1)), isLevel ? QStringLiteral("Age") : (refused ? QString() : name));
        QCOMPARE(w.S().vars.NumLevels(1), isLevel && !refused ? 1 : 0);
        if (isLevel && !refused) QCOMPARE(Q(w.S().vars.LevelName(1, 1)), name);
    }
}

// The test below is declared in the class, so its definition may follow QTEST_MAIN and the moc
// include.
QTEST_MAIN(WizardTest)
#include "wizard_test.moc"

// The title and name boxes take texts up to the longest every screen shows whole. Levels of
// such names stand in one column that scrolls, and the level the keys select comes into view.
void WizardTest::longestNamesInTheEditor() {
    Wizard w;
    // 65 characters, longer than both limits, as the next check requires.
    const QString name = QStringLiteral("Condition assigned to each participant by a random draw at intake");
    QVERIFY(name.size() > kMaxNameChars && name.size() > kMaxTitleChars);
    w.ToStep5(name);
    // The title is cut to kMaxTitleChars and the variable name to kMaxNameChars.
    QCOMPARE(Q(w.S().params.Title()), name.left(kMaxTitleChars));
    w.Click(QStringLiteral("optMrkyes"));
    w.TypeEnter(QStringLiteral("txtVariable"), name);
    QCOMPARE(Q(w.S().vars.VarName(1)), name.left(kMaxNameChars));
    // Each level starts with its number and a space so the ten names differ; each is cut to
    // kMaxNameChars, and after ten levels there is no free slot.
    for (int l = 1; l <= 10; ++l) w.TypeEnter(QStringLiteral("txtVariable"), QStringLiteral("%1 ").arg(l) + name);
    // Compared as I16, which is the type NumLevels returns here.
    QCOMPARE(w.S().vars.NumLevels(1), I16(10));
    QCOMPARE(Q(w.S().vars.LevelName(1, 10)).size(), kMaxNameChars);
    auto* pane = w.f.Require<QScrollArea>(QStringLiteral("scrVarLevels"));
    QVERIFY(pane->isVisible());
    QWidget* view = pane->viewport();
    // Maps the label's top-left corner into viewport coordinates; the label counts as in view only
    // if it lies wholly inside the viewport.
    auto inView = [&](int k) {
        const QRect r(w.Level(k)->mapTo(view, QPoint(0, 0)), w.Level(k)->size());
        return view->rect().contains(r);
    };
    // Starting on level 10 after the last Enter, each Up moves the highlight one level up, and the
    // highlighted level must have been scrolled into view; Up from level 1 reaches the name.
    for (int k = 10; k > 0; --k) {
        QCOMPARE(w.Highlighted(), k);
        QVERIFY2(inView(k), qPrintable(QStringLiteral("level %1").arg(k)));
        w.Key(QStringLiteral("txtVariable"), Qt::Key_Up);
    }
    QCOMPARE(w.Highlighted(), 0);
    // With the name selected, level 10 is no longer in view.
    QVERIFY(!inView(10));
    // Short names again: the levels stand in their two columns, the pane gone.
    w.Answer(Answer::Yes);
    // Yes, queued above, answers the clear question that No to variables asks; with the names
    // gone, the scrolling pane is hidden.
    w.Click(QStringLiteral("optMrkno"));
    QCOMPARE(w.dlg.Unexpected(), QStringList());
    QVERIFY(!pane->isVisible());
}
