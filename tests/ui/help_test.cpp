// Fast help pop-ups from the shipped help file, Help > Topics, Help on Measures, a missing
// help file, and the About box.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include "app/Platform.h"
#include "project/HelpFile.h"
#include "project/ui/HelpViewer.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// VELK_SOURCE_DIR comes from the build. The pop-ups are checked against this same file read
// through HelpFile::Load.
const QString kShipped = QStringLiteral(VELK_SOURCE_DIR "/data/VELK2.hlp");

// The main window with the shipped help file in the program's folder.
struct HelpShell {
    // f is declared first, so it is built before the constructor copies the help file into its
    // program folder.
    ShellFixture f;
    // The topics parsed here are the expected titles and texts that the pop-ups are compared with.
    HelpFile shipped = HelpFile::Load(kShipped.toStdString());
    // Passing false leaves VELK2.hlp out of the program folder, for the missing-file cases.
    explicit HelpShell(bool withHelpFile = true) {
        if (withHelpFile) QFile::copy(kShipped, f.program + "/VELK2.hlp");
    }
    // The viewer is looked up among the main window's children on each call, so its current pop-up
    // and windows are always the live ones.
    HelpViewer* Viewer() const { return f.win->findChild<HelpViewer*>(); }
    // The title and text helpers follow Popup() without a check, so they are called only while a
    // pop-up is up.
    QString PopupTitle() const { return Viewer()->Popup()->findChild<QLabel*>("lblHelpTitle")->text(); }
    QString PopupText() const { return Viewer()->Popup()->findChild<QLabel*>("lblHelpText")->text(); }
    void ClosePopup() const {
        if (Viewer()->Popup()) Viewer()->Popup()->close();
        // Deferred deletions are delivered at once, so a widget that closing scheduled for
        // deletion is gone before the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The same flush, used where a QPointer must read null once its box closes.
void Gone() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void rightClickShowsTopicPopup();
    void numberZeroShowsNothing();
    void helpOnMeasuresOpensHelpWindow();
    void topicsShowsContentsAndIndex();
    void missingHelpFile();
    void topicMissingFromFile();
    void aboutBox();
    void aboutBoxClosesWhenMainWindowIsActivated();
};

void HelpTest::rightClickShowsTopicPopup() {
    HelpShell h;
    QVERIFY(h.Viewer());
    // A real right click on the main screen's button, and the numbers other screens send.
    QTest::mouseClick(h.f.Find<QWidget>("cmdOpen"), Qt::RightButton);
    // A right click on cmdOpen shows topic 565, titled "Current project".
    QVERIFY(h.Viewer()->Popup());
    QVERIFY(h.Viewer()->Popup()->isVisible());
    QCOMPARE(h.Viewer()->Popup()->Number(), 565);
    QCOMPARE(h.PopupTitle(), QStringLiteral("Current project"));
    QVERIFY(h.PopupText().contains("Open Existing Project"));
    h.ClosePopup();

    // Each number is compared with the shipped file's topic of that number.
    for (int n : {505, 100, 580, 503, 512}) {
        h.f.win->ContextHelp(n);
        QVERIFY2(h.Viewer()->Popup(), qPrintable(QString::number(n)));
        const HelpTopic* topic = h.shipped.Find(n);
        QCOMPARE(h.PopupTitle(), QString::fromStdString(topic->title));
        QCOMPARE(h.PopupText(), QString::fromStdString(topic->text));
        // A second request replaces the pop-up.
        h.f.win->ContextHelp(n);
        // After asking twice for the same number, only one HelpPopup child is left.
        QCOMPARE(h.f.win->findChildren<HelpPopup*>().size(), 1);
        h.ClosePopup();
    }
    // No message box comes up at any point.
    QVERIFY(h.f.dlg.Calls().empty());
}

void HelpTest::numberZeroShowsNothing() {
    HelpShell h;
    h.f.win->ContextHelp(0);
    // Number 0 gives neither a pop-up nor a message.
    QVERIFY(!h.Viewer()->Popup());
    QVERIFY(h.f.dlg.Calls().empty());
}

void HelpTest::helpOnMeasuresOpensHelpWindow() {
    HelpShell h;
    auto* button = h.f.Find<QPushButton>("cmdHelpMeasures");
    QVERIFY(button);
    button->click();
    HelpWindow* w = h.Viewer()->Window();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // Help on Measures opens the help window on topic 600 and shows no pop-up.
    QCOMPARE(w->Shown(), 600);
    QVERIFY(w->findChild<QTextBrowser*>("txtTopic")->toPlainText().contains("Adjusted Ratio of Clustering"));
    QVERIFY(!h.Viewer()->Popup());
}

void HelpTest::topicsShowsContentsAndIndex() {
    HelpShell h;
    h.f.Menu("mnuTopics")->trigger();
    HelpWindow* w = h.Viewer()->Window();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("VELK Help"));
    auto* contents = w->findChild<QListWidget*>("lstContents");
    // The contents hold one item per topic in the file, and the window opens on topic 1.
    QCOMPARE(contents->count(), int(h.shipped.Topics().size()));
    QCOMPARE(contents->item(0)->text(), QStringLiteral("Welcome to VELK"));
    QCOMPARE(w->Shown(), 1);
    auto* topic = w->findChild<QTextBrowser*>("txtTopic");
    QVERIFY(topic->toPlainText().startsWith("Welcome to VELK"));

    // Choosing in the contents shows that topic.
    for (int i = 0; i < contents->count(); ++i)
        if (contents->item(i)->data(Qt::UserRole).toInt() == 550) contents->setCurrentRow(i);
    QCOMPARE(w->Shown(), 550);
    QVERIFY(topic->toPlainText().contains("Checks the whole protocol"));

    // The index is alphabetical; typing finds the first title that begins with the text.
    auto* index = w->findChild<QListWidget*>("lstIndex");
    // Each index title sorts at or after the one before it, ignoring case.
    for (int i = 1; i < index->count(); ++i)
        QVERIFY(index->item(i - 1)->text().compare(index->item(i)->text(), Qt::CaseInsensitive) <= 0);
    // Typing in lower case finds "Minute Bump +", so the search ignores case, and it shows topic
    // 520.
    QTest::keyClicks(w->findChild<QLineEdit*>("txtIndex"), "minute bump");
    QCOMPARE(index->currentItem()->text(), QStringLiteral("Minute Bump +"));
    QCOMPARE(w->Shown(), 520);

    // Topics again: the same window, back at the first topic.
    h.f.Menu("mnuTopics")->trigger();
    QCOMPARE(h.Viewer()->Window(), w);
    QCOMPARE(w->Shown(), 1);
    QVERIFY(h.f.dlg.Calls().empty());
}

void HelpTest::missingHelpFile() {
    HelpShell h(false);
    const QString message = "The help file '" + h.f.program +
                            "/VELK2.hlp' could not be found.  Help is not available.";
    QTest::mouseClick(h.f.Find<QWidget>("cmdOpen"), Qt::RightButton);
    QCOMPARE(h.f.dlg.Messages(), QStringList{message});
    QCOMPARE(h.f.dlg.Calls()[0].message.buttons, Buttons::Ok);
    QCOMPARE(h.f.dlg.Calls()[0].message.icon, Icon::Exclamation);
    QVERIFY(!h.Viewer()->Popup());

    h.f.Menu("mnuTopics")->trigger();
    h.f.Find<QPushButton>("cmdHelpMeasures")->click();
    // Each of the three requests (right click, Topics, Help on Measures) shows the same message
    // once, with an OK button and an exclamation icon.
    QCOMPARE(h.f.dlg.Messages(), (QStringList{message, message, message}));
    QVERIFY(!h.Viewer()->Window());
    QVERIFY(h.f.dlg.Unexpected().isEmpty());
}

void HelpTest::topicMissingFromFile() {
    HelpShell h(false);
    // This file has only topic 1, so asking for 565 gives the no-help-for-this-item message and no
    // pop-up.
    ShellFixture::WriteFile(h.f.program + "/VELK2.hlp", "[1] Only topic\nSome text.\n");
    h.f.win->ContextHelp(565);
    QCOMPARE(h.f.dlg.Messages(),
             QStringList{"There is no help for this item in the help file '" + h.f.program + "/VELK2.hlp'."});
    QVERIFY(!h.Viewer()->Popup());
}

void HelpTest::aboutBox() {
    HelpShell h;
    // Moving the main window gives the centring check a known place.
    h.f.win->move(280, 150);
    h.f.Menu("mnuAbout")->trigger();
    QPointer<AboutBox> about = h.Viewer()->About();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QCOMPARE(about->objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(about->windowTitle(), QStringLiteral("About VELK 2.0"));
    // Owned by the main window, over its middle, with the program's icon like every window of it.
    QCOMPARE(about->parentWidget(), h.f.win.get());
    QVERIFY(about->isWindow());
    // Centred on it, unless that would put part of it off the screen (a large scale on a small one).
    const QRect free = about->screen()->availableGeometry();
    // The expected place is centred on the main window, then clamped into the free area. For
    // example, with the free area 0..1919, a box 400 wide and a centred left of 1700, the left
    // becomes max(0, min(1700, 1919-400+1)), which is 1520.
    QRect want(QPoint(), about->frameGeometry().size());
    want.moveCenter(h.f.win->frameGeometry().center());
    want.moveLeft(qMax(free.left(), qMin(want.left(), free.right() - want.width() + 1)));
    want.moveTop(qMax(free.top(), qMin(want.top(), free.bottom() - want.height() + 1)));
    const QPoint off = about->frameGeometry().topLeft() - want.topLeft();
    // A slack of 3 pixels is allowed each way.
    QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
    QVERIFY(!h.f.win->windowIcon().isNull());
    QVERIFY(!h.f.win->windowIcon().pixmap(32).isNull());
    // An equal cacheKey shows the box uses the main window's own icon.
    QCOMPARE(about->windowIcon().cacheKey(), h.f.win->windowIcon().cacheKey());
    auto text = [&](const char* name) { return about->findChild<QLabel*>(name)->text(); };
    QCOMPARE(text("lblAbout1"), QStringLiteral("VELK 2.0"));
    QVERIFY(about->findChild<QLabel*>("lblAbout1")->font().bold());
    // Nothing invented: what the program does and where its help is.
    QCOMPARE(text("lblAbout"), QStringLiteral("Scores free-recall memory experiments: recall protocols, master tables "
                                              "of the recall measures, and their means."));
    QVERIFY(!about->findChild<QLabel*>("lblAbout2"));
    QVERIFY(!about->findChild<QLabel*>("lblAbout3"));
    QVERIFY(!about->findChild<QLabel*>("Image1")->pixmap().isNull());
    QVERIFY(about->findChild<QWidget*>("fraBremo")->isAncestorOf(about->findChild<QLabel*>("lblBremo")));
    QCOMPARE(text("lblBremo"),
             QStringLiteral("For help, choose Help > Topics in the main window,\nor right-click a control for help on it."));
    for (QLabel* label : about->findChildren<QLabel*>()) {
        QVERIFY2(!label->text().contains('@'), qPrintable(label->text()));
        QVERIFY2(!label->text().contains(QStringLiteral("Example")), qPrintable(label->text()));
    }

    // Asking again while it is up brings the same box forward.
    h.f.Menu("mnuAbout")->trigger();
    QCOMPARE(h.Viewer()->About(), about.data());

    auto* ok = about->findChild<QPushButton*>("cmdOKabout");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    // OK closes the box, and once deferred deletions are flushed the QPointer reads null.
    ok->click();
    Gone();
    QVERIFY(!about);

    h.f.Menu("mnuAbout")->trigger();
    about = h.Viewer()->About();
    QVERIFY(about);
    // Form_Deactivate closes the box as well.
    about->Form_Deactivate();
    Gone();
    QVERIFY(!about);
    QVERIFY(h.f.dlg.Calls().empty());
}

void HelpTest::aboutBoxClosesWhenMainWindowIsActivated() {
    HelpShell h;
    h.f.win->show();
    h.f.Menu("mnuAbout")->trigger();
    QPointer<AboutBox> about = h.Viewer()->About();
    QVERIFY(QTest::qWaitForWindowActive(about));
    // With SetActivationEvents(true), activating the main window closes the box; QTRY waits for
    // that, and the setting is turned back off afterwards.
    SetActivationEvents(true);
    h.f.win->activateWindow();
    QTRY_VERIFY(!about);
    SetActivationEvents(false);
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
