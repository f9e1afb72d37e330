// Texts on the screens: data shows as typed (never read as markup), texts of older copies
// (Windows-1252) show as written.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "app/Dialogs.h"
#include "app/Widgets.h"
#include "support/ShellFixture.h"

using namespace velk;

class ScreenTextsTest : public QObject {
    Q_OBJECT
private slots:
    void titleShowsAsTypedInEveryLabel();
    void messageBoxesShowPlainText();
    void olderTextsShowAsWritten();
};

void ScreenTextsTest::titleShowsAsTypedInEveryLabel() {
    ShellFixture f;
    const QString title = QStringLiteral("<i>Memory");
    QVERIFY(f.OpenProject(f.WriteProject(title)));
    const QString caption = QStringLiteral("Project: ") + title;
    const QStringList labels = {"lblProjectName_0", "lblProjectName_1", "lblProjectName_2", "lblProjectName_3"};
    for (const QString& name : labels) {
        auto* label = f.Require<QLabel>(name);
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    auto* project = f.Require<QLabel>(QStringLiteral("lblProject"));
    QCOMPARE(project->text(), title);
    QCOMPARE(project->textFormat(), Qt::PlainText);
}

void ScreenTextsTest::messageBoxesShowPlainText() {
    Qt::TextFormat format = Qt::RichText;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        format = box->textFormat();
        text = box->text();
        box->done(QMessageBox::Ok);
    });
    QtDialogs dialogs;
    dialogs.Say(QStringLiteral("There already is an experiment entitled <i>Memory."), Buttons::Ok, Icon::Exclamation);
    QCOMPARE(text, QStringLiteral("There already is an experiment entitled <i>Memory."));
    QCOMPARE(format, Qt::PlainText);
}

void ScreenTextsTest::olderTextsShowAsWritten() {
    // The screens' conversion: UTF-8 as it is, anything else as Windows-1252; back always UTF-8.
    QCOMPARE(Q("Jos\xc3\xa9"), QStringLiteral("Jos\u00e9"));
    QCOMPARE(Q("Jos\xe9"), QStringLiteral("Jos\u00e9"));
    QCOMPARE(Q("\x93quoted\x94 \x80"), QStringLiteral("\u201cquoted\u201d \u20ac"));
    QCOMPARE(S8(QStringLiteral("Jos\u00e9")), std::string("Jos\xc3\xa9"));

    // A project file written by an older copy: the level names of View Parameters.
    ShellFixture f;
    ProjectFields fields;
    fields.variables = {{QStringLiteral("Teacher"), QStringLiteral("Jos\u00e9"), QStringLiteral("Ren\u00e9e")}};
    const QString prm = f.param + QStringLiteral("/Older.prm");
    QByteArray bytes = ShellFixture::ProjectText(QStringLiteral("Older"), [&] {
                           ProjectFields s = fields;
                           s.primary = f.PrimaryFor(QStringLiteral("Older"));
                           return s;
                       }()).toLatin1();
    QVERIFY(!bytes.contains("\xc3"));
    ShellFixture::WriteFile(f.PrimaryFor(QStringLiteral("Older")) + QStringLiteral("/Sdata/.keep"));
    ShellFixture::WriteFile(prm, bytes);
    QVERIFY(f.OpenProject(prm));
    f.win->CallCommand(QStringLiteral("mnuView_Click"));
    for (int k = 1; k < 5; ++k) f.Require<QPushButton>(QStringLiteral("cmdNext1"))->click();
    QCOMPARE(f.State().entry.WizardStep, 5);
    QCOMPARE(f.Require<QLabel>(QStringLiteral("lblVarLevel_1"))->text(), QStringLiteral("1. Jos\u00e9"));
    QCOMPARE(f.Require<QLabel>(QStringLiteral("lblVarLevel_2"))->text(), QStringLiteral("2. Ren\u00e9e"));
}

QTEST_MAIN(ScreenTextsTest)
#include "screen_texts_test.moc"
