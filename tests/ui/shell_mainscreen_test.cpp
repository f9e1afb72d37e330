// The main screen: start-up layout, the hot bands of the picture, its six buttons,
// activation and the two ways out.
#include <QFile>
#include <QFrame>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainScreen.h"
#include "app/Platform.h"
#include "entry/ui/EntryScreens.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// Which highlight pictures are up: "-" for none, else their indexes.
QString Lit(const ShellFixture& f) {
    QString s;
    for (int k = 0; k < 6; ++k)
        if (!f.Find<QWidget>(QStringLiteral("imgButton_%1").arg(k))->isHidden()) s += QString::number(k);
    return s.isEmpty() ? QStringLiteral("-") : s;
}

// Records the commands the main screen starts.
QStringList* RecordCommands(ShellFixture& f) {
    auto* calls = new QStringList;
    for (const char* c : {"mnuEnter_Click", "mnuCreate_Click", "mnuMaster_Click", "mnuExamine_Click", "mnuOld_Click",
                          "mnuUnfinished_Click", "Recover"}) {
        QString name = QString::fromLatin1(c);
        f.win->RegisterCommand(name, [calls, name] { *calls << name; });
    }
    return calls;
}

// The entry grid's frame (a stand-in when the entry screens are not installed).
QFrame* AddEntryGrid(ShellFixture& f, bool shown) {
    auto* fra = f.win->WorkArea()->findChild<QFrame*>(QStringLiteral("fraInput"));
    if (!fra) {
        fra = new QFrame(f.win->WorkArea());
        fra->setObjectName(QStringLiteral("fraInput"));
    }
    fra->setVisible(shown);
    return fra;
}

}  // namespace

class ShellMainScreenTest : public QObject {
    Q_OBJECT
private slots:
    void startUpLayout();
    void hotBands_data();
    void hotBands();
    void mouseOverPictureLightsButton();
    void leftClickStartsCommands_data();
    void leftClickStartsCommands();
    void enterDataWithoutProjectCancelled();
    void rightClickShowsHelpOnly();
    void activateOffersRecovery();
    void exitQuestions();
    void programFolderInBuildTreeOrInstalled();
    void closeQuestions();
};

void ShellMainScreenTest::startUpLayout() {
    ShellFixture f({.start = false});
    // Frames of other screens are placed by name, nested ones inside their parents.
    auto* fraInput = f.win->WorkArea()->findChild<QWidget*>("fraInput");
    if (!fraInput) {
        fraInput = new QFrame(f.win->WorkArea());
        fraInput->setObjectName("fraInput");
    }
    // The wizard's own frames when its screen is installed.
    QWidget* step3 = f.win->WorkArea()->findChild<QWidget*>("FraPrmScr_3");
    if (!step3) {
        auto* fraParam = new QFrame(f.win->WorkArea());
        fraParam->setObjectName("fraParam");
        step3 = new QFrame(fraParam);
        step3->setObjectName("FraPrmScr_3");
    }
    f.win->Start();

    // The size is the outer one, frame and title bar included; the inside holds the menu
    // bar and the main picture.
    QCOMPARE(f.win->frameGeometry().size(), QSize(Twips(6885), Twips(6770)));
    QVERIFY(f.win->frameGeometry().size() != f.win->size());  // this platform draws a frame
    QCOMPARE(f.win->minimumSize(), f.win->maximumSize());
    QCOMPARE(fraInput->pos(), QPoint(Twips(-100), Twips(-120)));
    QCOMPARE(step3->pos(), QPoint(Twips(360), Twips(1080)));
    QCOMPARE(f.Find<QWidget>("imgMain")->geometry(), QRect(0, 0, Twips(6750), Twips(5805)));
    QCOMPARE(f.Find<QWidget>("imgButton_2")->geometry(), QRect(Twips(4800), Twips(2160), Twips(1905), Twips(900)));
    QCOMPARE(f.Find<QWidget>("imgMain")->toolTip(), QStringLiteral("Try Right-Clicking for Fast Help"));
    QCOMPARE(Lit(f), QStringLiteral("-"));
    QCOMPARE(f.win->windowTitle(), QStringLiteral("VELK"));
    // A registered Param folder that exists: nothing is asked, no dialog, no project.
    QVERIFY(f.dlg.Calls().empty());
    QVERIFY(!f.win->ParamLoc());
    QVERIFY(!f.State().params.IsOpen());
    QCOMPARE(f.State().shell.ParamPath, f.param.toStdString());
    QCOMPARE(f.win->HelpFile(), f.program + "/VELK2.hlp");
}

void ShellMainScreenTest::programFolderInBuildTreeOrInstalled() {
    QTemporaryDir root;
    // Build tree: the help file beside the executable.
    ShellFixture::WriteFile(root.filePath("build/bin/VELK2.hlp"));
    QCOMPARE(ProgramFolderFor(root.filePath("build/bin")), root.filePath("build/bin"));
    // Installed: <prefix>/bin/velk reads <prefix>/share/velk-program, never <prefix>/share/velk,
    // which under the prefix ~/.local is the user's own data folder.
    ShellFixture::WriteFile(root.filePath("prefix/share/velk/Sample Data/Sdata/a.dat"));
    ShellFixture::WriteFile(root.filePath("prefix/share/velk/VELK2.hlp"));
    QDir().mkpath(root.filePath("prefix/bin"));
    QCOMPARE(ProgramFolderFor(root.filePath("prefix/bin")), root.filePath("prefix/bin"));
    ShellFixture::WriteFile(root.filePath("prefix/share/velk-program/VELK2.hlp"));
    QCOMPARE(ProgramFolderFor(root.filePath("prefix/bin")), root.filePath("prefix/share/velk-program"));
    // Neither: the executable's folder, so that messages name where the files were looked for.
    QDir().mkpath(root.filePath("bare/bin"));
    QCOMPARE(ProgramFolderFor(root.filePath("bare/bin")), root.filePath("bare/bin"));
}

void ShellMainScreenTest::hotBands_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("lit");
    // Columns 4830..6630, bands 410 + 900k .. 1115 + 900k: edges light nothing.
    QTest::newRow("left of the column") << 3000 << 800 << "-";
    QTest::newRow("left edge") << 4830 << 800 << "-";
    QTest::newRow("right edge") << 6630 << 800 << "-";
    QTest::newRow("band 0") << 4831 << 411 << "0";
    QTest::newRow("band 0 top edge") << 5000 << 410 << "-";
    QTest::newRow("band 0 bottom edge") << 5000 << 1115 << "-";
    QTest::newRow("gap 0-1") << 5000 << 1200 << "-";
    QTest::newRow("band 1") << 5000 << 1500 << "1";
    QTest::newRow("band 1 bottom edge") << 5000 << 2015 << "-";
    QTest::newRow("band 2") << 5000 << 2500 << "2";
    QTest::newRow("band 3") << 6629 << 3500 << "3";
    QTest::newRow("band 4 top edge") << 5000 << 4010 << "-";
    QTest::newRow("band 4") << 5000 << 4011 << "4";
    QTest::newRow("band 5") << 5000 << 5614 << "5";
    QTest::newRow("band 5 bottom edge") << 5000 << 5615 << "-";
    QTest::newRow("below") << 5000 << 5700 << "-";
}

void ShellMainScreenTest::hotBands() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, lit);
    ShellFixture f;
    f.win->imgMain_MouseMove(5000, 2500);  // one lit before: the move must clear it when outside
    f.win->imgMain_MouseMove(x, y);
    QCOMPARE(Lit(f), lit);
}

void ShellMainScreenTest::mouseOverPictureLightsButton() {
    ShellFixture f;
    QWidget* pic = f.Find<QWidget>("imgMain");
    QPointF at(Twips(5500), Twips(410 + 3 * 900 + 350));
    QMouseEvent move(QEvent::MouseMove, at, pic->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pic, &move);
    QCOMPARE(Lit(f), QStringLiteral("3"));
}

void ShellMainScreenTest::leftClickStartsCommands_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("command");
    QTest::newRow("Enter Data") << 0 << "mnuEnter_Click";
    QTest::newRow("New Project") << 1 << "mnuCreate_Click";
    QTest::newRow("Create Master(s)") << 2 << "mnuMaster_Click";
    QTest::newRow("Examine Means") << 3 << "mnuExamine_Click";
    QTest::newRow("Read Old Data") << 4 << "mnuOld_Click";
    QTest::newRow("Unfinished Data") << 5 << "mnuUnfinished_Click";
}

void ShellMainScreenTest::leftClickStartsCommands() {
    QFETCH(int, k);
    QFETCH(QString, command);
    ShellFixture f;
    std::unique_ptr<QStringList> calls(RecordCommands(f));
    f.State().params.PrmFile = "Open.prm";  // a project is open: Enter Data goes straight on
    // The commands run even while their menu items are disabled; a real click on the lit picture.
    f.win->imgMain_MouseMove(5000, 410 + k * 900 + 300);
    QWidget* lit = f.Find<QWidget>(QStringLiteral("imgButton_%1").arg(k));
    QVERIFY(!lit->isHidden());
    QTest::mouseClick(lit, Qt::LeftButton);
    QCOMPARE(*calls, QStringList{command});
    QVERIFY(f.dlg.Calls().empty());
}

void ShellMainScreenTest::enterDataWithoutProjectCancelled() {
    ShellFixture f;
    std::unique_ptr<QStringList> calls(RecordCommands(f));
    f.win->stdmnuOFF();
    f.dlg.FileNext(std::nullopt);
    f.win->imgButton_MouseDown(0, 1);
    QCOMPARE(f.dlg.Calls().size(), size_t(1));
    QCOMPARE(f.dlg.Calls()[0].title, QStringLiteral("Load Project"));
    QVERIFY(calls->isEmpty());
    QCOMPARE(int(f.State().shell.Proceed), 1);
    for (const char* n : {"mnuOpen", "mnuCreate", "mnuRestore", "mnuMoveParam"}) QVERIFY(f.Menu(n)->isEnabled());
}

void ShellMainScreenTest::rightClickShowsHelpOnly() {
    ShellFixture f;
    std::unique_ptr<QStringList> calls(RecordCommands(f));
    QList<int> topics;
    f.win->SetContextHelpViewer([&](int n) { topics << n; });
    for (int k = 0; k < 6; ++k) f.win->imgButton_MouseDown(k, 2);
    QTest::mouseClick(f.Find<QWidget>("imgMain"), Qt::RightButton);
    QTest::mouseClick(f.Find<QWidget>("cmdOpen"), Qt::RightButton);
    f.win->imgButton_MouseDown(1, 4);  // middle button: nothing
    QCOMPARE(topics, (QList<int>{505, 515, 525, 535, 545, 555, 575, 565}));
    QVERIFY(calls->isEmpty());
    QVERIFY(f.dlg.Calls().empty());
}

void ShellMainScreenTest::activateOffersRecovery() {
    ShellFixture f;
    std::unique_ptr<QStringList> calls(RecordCommands(f));
    f.win->Form_Activate();
    QVERIFY(calls->isEmpty());  // no autosave file

    ShellFixture::WriteFile(f.param + "/Temp.txt");
    QFrame* grid = AddEntryGrid(f, true);
    f.win->Form_Activate();
    QVERIFY(calls->isEmpty());  // a subject is being entered

    grid->hide();
    f.win->Form_Activate();
    QCOMPARE(*calls, QStringList{"Recover"});
}

void ShellMainScreenTest::exitQuestions() {
    const QString lose = "You will lose all unsaved changes.  Are you sure you want to do this?";
    {
        // Unsaved changes on the entry grid: anything but Yes stays.
        ShellFixture f;
        AddEntryGrid(f, true);
        ShellFixture::WriteFile(f.param + "/Temp.txt");
        f.State().entry.DataChanged = 1;
        f.dlg.AnswerNext(Answer::No);
        f.win->mnuExit_Click();
        QCOMPARE(f.dlg.Messages(), QStringList{lose});
        const MessageRequest& m = f.dlg.Calls()[0].message;
        QCOMPARE(m.buttons, Buttons::YesNoCancel);
        QCOMPARE(m.defaultButton, Answer::No);
        QCOMPARE(m.title, QStringLiteral("Warning"));
        QVERIFY(f.win->isVisible());
        QCOMPARE(int(f.State().shell.ExitConfirmed), 0);

        f.dlg.AnswerNext(Answer::Yes);
        f.win->mnuExit_Click();
        QVERIFY(!f.win->isVisible());
        QCOMPARE(int(f.State().shell.ExitConfirmed), 1);
        QCOMPARE(f.dlg.Messages().size(), 2);  // closing asked nothing more
        QVERIFY(QFile::exists(f.param + "/Temp.txt"));  // Exit leaves the autosave file
    }
    {
        // After Save Incomplete Subject: the note, then out without a question.
        ShellFixture f;
        AddEntryGrid(f, true);
        f.State().entry.DataChanged = 1;
        f.State().entry.IncompleteNote = "Subject 7 was kept as unfinished.";
        f.win->mnuExit_Click();
        QCOMPARE(f.dlg.Messages(), QStringList{"Subject 7 was kept as unfinished."});
        QCOMPARE(f.dlg.Calls()[0].message.icon, Icon::Information);
        QVERIFY(!f.win->isVisible());
    }
    {
        // Nothing pending: out at once.
        ShellFixture f;
        f.win->mnuExit_Click();
        QVERIFY(f.dlg.Calls().empty());
        QVERIFY(!f.win->isVisible());
    }
}

void ShellMainScreenTest::closeQuestions() {
    const QString sure = "Are you sure that you would like to exit VELK?";
    {
        // Not on the entry grid: closes at once, the autosave file stays for the next start.
        ShellFixture f;
        ShellFixture::WriteFile(f.param + "/Temp.txt");
        QVERIFY(f.win->close());
        QVERIFY(f.dlg.Calls().empty());
        QVERIFY(QFile::exists(f.param + "/Temp.txt"));
    }
    {
        ShellFixture f;
        QVERIFY(f.OpenProject(f.WriteProject("Recall")));
        AddEntryGrid(f, true);
        f.win->findChild<EntryScreens*>()->autosave();  // this copy's autosave
        QVERIFY(QFile::exists(f.param + "/Temp.txt"));
        f.dlg.Clear();
        f.dlg.AnswerNext(Answer::Cancel);
        f.dlg.AnswerNext(Answer::No);
        QVERIFY(!f.win->close());
        QVERIFY(!f.win->close());
        QVERIFY(QFile::exists(f.param + "/Temp.txt"));
        QCOMPARE(f.dlg.Messages(), (QStringList{sure, sure}));
        const MessageRequest& m = f.dlg.Calls()[0].message;
        QCOMPARE(m.title, QStringLiteral("Exit"));
        QCOMPARE(m.defaultButton, Answer::No);
        QCOMPARE(m.icon, Icon::Information);

        f.dlg.AnswerNext(Answer::Yes);
        QVERIFY(f.win->close());
        QVERIFY(!QFile::exists(f.param + "/Temp.txt"));
    }
}

QTEST_MAIN(ShellMainScreenTest)
#include "shell_mainscreen_test.moc"
