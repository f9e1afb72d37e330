// No window of the program is larger than the screen's room or stands over its edge: the main
// window, the Param folder dialog, the About box, the help window and a help pop-up, each as it
// comes up. CMake runs this also on a 1024 x 768 screen at 1.5 times and at 144 dpi, where the
// help window asks for more than the screen has. The small dialogs belong to the main window.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include "app/ParamLocDialog.h"
#include "app/Widgets.h"
#include "project/ui/HelpViewer.h"
#include "support/ShellFixture.h"

using namespace velk;

class WindowFitsTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowWithinTheScreen();
};

void WindowFitsTest::everyWindowWithinTheScreen() {
    ShellFixture f;
    QVERIFY(QFile::copy(QStringLiteral(VELK_SOURCE_DIR "/data/VELK2.hlp"), f.program + "/VELK2.hlp"));
    f.win->show();
    f.win->mnuMoveParam_Click();
    f.Menu(QStringLiteral("mnuAbout"))->trigger();
    f.Menu(QStringLiteral("mnuTopics"))->trigger();
    f.win->findChild<HelpViewer*>()->ShowContext(565);
    QCoreApplication::processEvents();

    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList names, over;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        names << w->objectName();
        if (!room.contains(w->frameGeometry()))
            over << QStringLiteral("%1: %2,%3 %4x%5 outside %6x%7")
                        .arg(w->objectName())
                        .arg(w->frameGeometry().x())
                        .arg(w->frameGeometry().y())
                        .arg(w->frameGeometry().width())
                        .arg(w->frameGeometry().height())
                        .arg(room.width())
                        .arg(room.height());
    }
    names.sort();
    QCOMPARE(names, (QStringList{"HelpPopup", "frmAbout", "frmHelp", "frmParamLoc", "frmVelk"}));
    QVERIFY2(over.isEmpty(), qPrintable(over.join('\n')));

    // The Param folder dialog and the About box are dialogs of the main window: the window
    // manager keeps them over it.
    for (const char* name : {"frmParamLoc", "frmAbout"}) {
        QWidget* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(name)) w = top;
        QVERIFY(w);
        QCOMPARE(w->windowType(), Qt::Dialog);
        QVERIFY(w->windowHandle());
        QCOMPARE(w->windowHandle()->transientParent(), f.win->windowHandle());
    }
}

QTEST_MAIN(WindowFitsTest)
#include "window_fits_test.moc"
