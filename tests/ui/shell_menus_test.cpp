// The menu bar, the menu procedures and the error dialog.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "support/ShellFixture.h"

using namespace velk;

namespace {

// Checks the shell window's menu bar through ShellFixture: the start layout of every menu, the
// error dialog Trap shows for each file error number, and how TurnOnMnu, TurnOffMnu and stdmnuOFF
// switch commands on and off. Commands fall in two groups, the project commands in
// kProjectCommands and the standard commands in kStandard. Which group is on depends on whether a
// project is open, on unfinished files in its Sdata/Unfinished folder and on the parameter view
// mode. Each test builds a fresh fixture, so no state carries between slots. Dialog answers are
// queued with AnswerNext before the call that shows the dialog.
const char* kProjectCommands[] = {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuUnfinished"};
const char* kStandard[] = {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"};

// Returns those of the named actions that are enabled, in the order given. Comparing the count
// with the number of names shows that all are on, and an empty result shows that all are off.
QStringList Enabled(const ShellFixture& f, std::initializer_list<const char*> names) {
    QStringList on;
    for (const char* n : names)
        if (f.Menu(QString::fromLatin1(n))->isEnabled()) on << QString::fromLatin1(n);
    return on;
}

}  // namespace

class ShellMenusTest : public QObject {
    Q_OBJECT
private slots:
    void menuBarAtStart();
    void dialogTrap_data();
    void dialogTrap();
    void turnOnWithoutProjectTouchesOnlyStandard();
    void turnOnWithProject();
    void turnOnKeepsUnfinishedOn();
    void turnOffLeavesViewUnlessShown();
    void unfinishedTestFailureGuard();
};

void ShellMenusTest::menuBarAtStart() {
    ShellFixture f;
    // Captions in order, separators as "-", each with its start state.
    QStringList got;
    // Each top-level action is a menu caption. Its items follow it in the list, indented by two
    // spaces, so order and nesting are compared together.
    for (QAction* top : f.win->menuBar()->actions()) {
        got << top->text();
        for (QAction* a : top->menu()->actions()) {
            // Separators carry no state and show as a plain "  -". Checkable items add checked or
            // unchecked after on or off, for example "  &Autosave on checked".
            QString state = a->isSeparator() ? QString() : (a->isEnabled() ? " on" : " off");
            if (a->isCheckable()) state += a->isChecked() ? " checked" : " unchecked";
            got << QStringLiteral("  ") + (a->isSeparator() ? QStringLiteral("-") : a->text()) + state;
            // At start no item may have a keyboard shortcut. A failure reports the offending
            // item's text.
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
        }
    }
    const QStringList want = {
        "&File", "  &Open Existing Project on", "  &Create New Project on", "  -", "  &Save Incomplete Subject off",
        "  -", "  E&xit on", "&Options", "  &Enter Subjects off", "  Create New &Master off", "  E&xamine Means off",
        "  Read &Old Data off", "  &Unfinished Business off", "  -", "  &View Parameters off", "&Preferences",
        "  &Skip Minutes On <enter> on checked", "  &Next Blank Space On <enter> on unchecked", "  -",
        "  &Autosave on checked", "&Tools", "  Create New &Backup off", "  &Restore From Backup on",
        "  &Change 'Param' Folder Location on", "&Help", "  &Topics on", "  -", "  &About VELK 2.0 on"};
    QCOMPARE(got, want);
    // With no project open the label reads "(none)" and the button offers to open a project.
    QCOMPARE(f.Find<QLabel>("lblProject")->text(), QStringLiteral("(none)"));
    QCOMPARE(f.Find<QPushButton>("cmdOpen")->text(), QStringLiteral("Open Existing Project"));
}

void ShellMenusTest::dialogTrap_data() {
    // number is the file error passed to Trap. An empty text with buttons -1 means no dialog is
    // expected at all. proceed is the value Proceed must hold afterwards.
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("answer");  // -1: no answer queued
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("proceed");

    const QString format = "This is not a valid file format.  Please select a different file.";
    const QString path = "Path not found.  Please verify that the correct disk is in the drive.";
    const int rc = int(Buttons::RetryCancel);
    // The description (file and reason) goes on a line under the fixed text.
    QTest::newRow("62 format") << 62 << -1 << format + "\nDisk not ready" << int(Buttons::Ok) << 1;
    QTest::newRow("76 retry") << 76 << int(Answer::Retry) << path << rc << 1;
    QTest::newRow("76 cancel") << 76 << int(Answer::Cancel) << path << rc << 0;
    // The row named for a cancelled dialog expects no message at all and stops the caller with
    // Proceed 0.
    QTest::newRow("32755 cancelled dialog") << 32755 << -1 << QString() << -1 << 0;
    // Any number without a text of its own (71, 0) shows just the description with Retry and
    // Cancel. Retry gives Proceed 1 and Cancel gives 0.
    QTest::newRow("other retry") << 71 << int(Answer::Retry) << "Disk not ready" << rc << 1;
    QTest::newRow("other cancel") << 0 << int(Answer::Cancel) << "Disk not ready" << rc << 0;
}

void ShellMenusTest::dialogTrap() {
    QFETCH(int, number);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(int, buttons);
    QFETCH(int, proceed);
    ShellFixture f;
    // Only rows with an answer queue one. Any dialog shown without an answer queued would appear
    // in Unexpected(), which is checked at the end.
    if (answer >= 0) f.dlg.AnswerNext(Answer(answer));
    // The window is made busy first, so the cursor check below shows that Trap ends the busy state
    // on every path.
    f.win->SetBusy(true);
    // Proceed is seeded with 7, a value no row expects, so each row proves that Trap wrote it.
    f.State().shell.Proceed = 7;
    f.win->Trap(FileError(number, "Disk not ready"));

    QCOMPARE(int(f.State().shell.Proceed), proceed);
    // Every path also resets ErrorNumber to 0.
    QCOMPARE(int(f.State().shell.ErrorNumber), 0);
    QVERIFY(!QApplication::overrideCursor());
    if (text.isEmpty()) {
        QVERIFY(f.dlg.Calls().empty());
    } else {
        QCOMPARE(f.dlg.Calls().size(), size_t(1));
        const MessageRequest& m = f.dlg.Calls()[0].message;
        QCOMPARE(m.text, text);
        QCOMPARE(int(m.buttons), buttons);
        QCOMPARE(m.icon, Icon::Exclamation);
        QCOMPARE(m.title, QStringLiteral("VELK"));
        if (m.buttons == Buttons::RetryCancel) QCOMPARE(m.defaultButton, Answer::Retry);
    }
    QVERIFY(f.dlg.Unexpected().isEmpty());
}

void ShellMenusTest::turnOnWithoutProjectTouchesOnlyStandard() {
    ShellFixture f;
    // TurnOffMnu gives a known start. mnuView is switched off by hand because TurnOffMnu leaves it
    // alone while ViewMode is 0.
    f.win->TurnOffMnu();
    f.Menu("mnuView")->setEnabled(false);
    f.win->TurnOnMnu();
    // With no project open, TurnOnMnu enables the four standard commands and nothing else.
    QCOMPARE(Enabled(f, {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"}).size(), 4);
    QVERIFY(Enabled(f, {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuUnfinished", "mnuView"})
                .isEmpty());
    QCOMPARE(f.Find<QLabel>("lblProject")->text(), QStringLiteral("(none)"));
}

void ShellMenusTest::turnOnWithProject() {
    ShellFixture f;
    ProjectParams& p = f.State().params;
    p.PrmFile = "Word Lists.prm";
    p.Abbr = "WL";
    p.PrimaryPath = f.PrimaryFor("Word Lists").toStdString();
    // A file of another extension and a file of another prefix do not count as unfinished.
    ShellFixture::WriteFile(f.PrimaryFor("Word Lists") + "/Sdata/Unfinished/WL Sub#1.txt");
    ShellFixture::WriteFile(f.PrimaryFor("Word Lists") + "/Sdata/Unfinished/XY Sub#1.dat");
    f.win->TurnOffMnu();
    f.win->TurnOnMnu();
    QCOMPARE(Enabled(f, {"mnubackup", "mnuEnter", "mnuMaster", "mnuExamine", "mnuOld", "mnuView"}).size(), 6);
    QVERIFY(!f.Menu("mnuUnfinished")->isEnabled());
    QCOMPARE(Enabled(f, {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"}).size(), 4);
    QCOMPARE(f.Find<QLabel>("lblProject")->text(), QStringLiteral("Word Lists"));
    // Once a project is open the open button's caption becomes "Change Project".
    QCOMPARE(f.Find<QPushButton>("cmdOpen")->text(), QStringLiteral("Change Project"));

    // A .dat file with the WL prefix counts. Calling TurnOnMnu again rescans the folder and now
    // enables the entry.
    ShellFixture::WriteFile(f.PrimaryFor("Word Lists") + "/Sdata/Unfinished/WL Sub#7.dat");
    f.win->TurnOnMnu();
    QVERIFY(f.Menu("mnuUnfinished")->isEnabled());
}

void ShellMenusTest::turnOnKeepsUnfinishedOn() {
    ShellFixture f;
    ProjectParams& p = f.State().params;
    p.PrmFile = "A.prm";
    p.Abbr = "A";
    p.PrimaryPath = f.PrimaryFor("A").toStdString();
    // Project A has no unfinished files, yet the entry enabled beforehand stays on: TurnOnMnu only
    // switches it on, never off.
    f.Menu("mnuUnfinished")->setEnabled(true);
    f.win->TurnOnMnu();
    QVERIFY(f.Menu("mnuUnfinished")->isEnabled());
}

void ShellMenusTest::turnOffLeavesViewUnlessShown() {
    ShellFixture f;
    for (const char* n : kProjectCommands) f.Menu(n)->setEnabled(true);
    f.Menu("mnuView")->setEnabled(true);
    f.win->TurnOffMnu();
    for (const char* n : kProjectCommands) QVERIFY2(!f.Menu(n)->isEnabled(), n);
    for (const char* n : kStandard) QVERIFY2(!f.Menu(n)->isEnabled(), n);
    // With ViewMode 0, TurnOffMnu leaves mnuView as it was. With ViewMode 1 it switches it off
    // too.
    QVERIFY(f.Menu("mnuView")->isEnabled());

    f.State().paramEdit.ViewMode = 1;
    f.win->TurnOffMnu();
    QVERIFY(!f.Menu("mnuView")->isEnabled());
}

void ShellMenusTest::unfinishedTestFailureGuard() {
    // A folder name the file system cannot take makes the unfinished-files test fail.
    ShellFixture f;
    ProjectParams& p = f.State().params;
    p.PrmFile = "Long.prm";
    p.Abbr = "L";
    // The last part of the path is a single 300-character name, and checking for unfinished files
    // under it fails with a Retry/Cancel error.
    p.PrimaryPath = f.root.filePath(QString(300, 'x')).toStdString();
    // The standard commands are switched off first, so the checks below show that Cancel leaves
    // them off.
    f.win->stdmnuOFF();
    // Retry reruns the check, which fails again. Cancel then ends the whole TurnOnMnu.
    f.dlg.AnswerNext(Answer::Retry);
    f.dlg.AnswerNext(Answer::Cancel);
    f.win->TurnOnMnu();

    QCOMPARE(f.dlg.Messages().size(), 2);  // Retry repeated the test once
    QCOMPARE(f.dlg.Calls()[0].message.buttons, Buttons::RetryCancel);
    QCOMPARE(int(f.State().shell.Proceed), 0);
    // Cancel ends it at once: label, caption and standard commands as they were.
    QCOMPARE(f.Find<QLabel>("lblProject")->text(), QStringLiteral("(none)"));
    QCOMPARE(f.Find<QPushButton>("cmdOpen")->text(), QStringLiteral("Open Existing Project"));
    QVERIFY(!f.Menu("mnuOpen")->isEnabled());
    QVERIFY(!f.Menu("mnuUnfinished")->isEnabled());
}

QTEST_MAIN(ShellMenusTest)
#include "shell_menus_test.moc"
