// A newcomer who ran velk-master or velk-means first (they make the example project where the
// window's first start would) then starts the window: the Param folder dialog still comes up,
// proposing the folder the tool made, and OK registers it, leaving the example and the user's
// copy of its data byte for byte.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QtTest>

#include "app/ParamLocDialog.h"
#include "app/Platform.h"
#include "cli/Example.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// Every file under folder with its bytes.
QMap<QString, QByteArray> Contents(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) files[f.fileName()] = f.readAll();
    }
    return files;
}

}  // namespace

class FirstStartAfterToolsTest : public QObject {
    Q_OBJECT
private slots:
    void okRegistersTheFolderTheToolMade() {
        ShellFixture f({.registerParam = false, .createParam = false, .start = false});
        ShellFixture::WriteFile(f.shippedSample + "/Sdata/Example Sub#101.dat", "101\r\n");
        const QString example = QString::fromStdString(ExampleProjectPath());
        QVERIFY(!QString::fromStdString(MakeExampleWhenAsked(example.toStdString())).isEmpty());
        const QString made = QFileInfo(example).path();
        const QMap<QString, QByteArray> before = Contents(f.userData);
        QVERIFY(before.contains(example));
        QVERIFY(before.contains(f.sampleData + "/Sdata/Example Sub#101.dat"));

        f.win->Start();
        ParamLocDialog* d = f.win->ParamLoc();
        QVERIFY2(d, "the first start shows no Param folder dialog");
        QCOMPARE(d->LoadMode(), ParamLocDialog::Mode::FirstRun);
        QCOMPARE(d->findChild<QLineEdit*>("txtParamPath")->text(), made);
        QVERIFY(ReadParamPathSetting().isEmpty());

        d->cmdSetPath_Click();
        QCOMPARE(f.dlg.Messages(), QStringList{"'Param' directory successfully registered."});
        QCOMPARE(ReadParamPathSetting(), made);
        QCOMPARE(Contents(f.userData), before);
    }
};

QTEST_MAIN(FirstStartAfterToolsTest)
#include "first_start_after_tools_test.moc"
