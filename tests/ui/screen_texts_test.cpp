// Texts on the screens: data shows as typed (never read as markup), texts of older copies
// (Windows-1252) show as written.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "app/Dialogs.h"
#include "app/Widgets.h"
#include "support/ShellFixture.h"

using namespace velk;

// Each slot builds its own fixture; modal dialogs are checked from a zero-delay timer, which fires
// once the dialog's own event loop is running.
class ScreenTextsTest : public QObject {
    Q_OBJECT
private slots:
    void titleShowsAsTypedInEveryLabel();
    void messageBoxesShowPlainText();
    void olderTextsShowAsWritten();
    void fileDialogShowsItsColumnsWhole();
    void longMessageFitsTheScreen();
};

// The title holds a tag-like "<i>", so a label rendering markup would show different text; each
// numbered label must show "Project: " plus the title, and lblProject the bare title, both as
// plain text.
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
    // Starts as RichText so that, if the timer never finds a message box, the format check at the
    // end fails.
    Qt::TextFormat format = Qt::RichText;
    QString text;
    // The timer fires inside the modal loop that Say starts, so the active modal widget is the
    // box; done(Ok) ends that loop and lets Say return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box up, text stays empty and format stays RichText, so both comparisons
        // fail.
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
    // One variable whose two level names carry non-ASCII characters.
    fields.variables = {{QStringLiteral("Teacher"), QStringLiteral("Jos\u00e9"), QStringLiteral("Ren\u00e9e")}};
    const QString prm = f.param + QStringLiteral("/Older.prm");
    QByteArray bytes = ShellFixture::ProjectText(QStringLiteral("Older"), [&] {
                           ProjectFields s = fields;
                           s.primary = f.PrimaryFor(QStringLiteral("Older"));
                           return s;
                       }()).toLatin1();
    // Guards that the written bytes are not UTF-8, by checking for the lead byte of the UTF-8 form
    // compared above.
    QVERIFY(!bytes.contains("\xc3"));
    // The placeholder file creates the Sdata folder under the project's primary folder before the
    // project is opened.
    ShellFixture::WriteFile(f.PrimaryFor(QStringLiteral("Older")) + QStringLiteral("/Sdata/.keep"));
    ShellFixture::WriteFile(prm, bytes);
    QVERIFY(f.OpenProject(prm));
    f.win->CallCommand(QStringLiteral("mnuView_Click"));
    // Four clicks of cmdNext1 walk the wizard from step 1 to step 5, where the level labels are
    // shown.
    for (int k = 1; k < 5; ++k) f.Require<QPushButton>(QStringLiteral("cmdNext1"))->click();
    QCOMPARE(f.State().entry.WizardStep, 5);
    QCOMPARE(f.Require<QLabel>(QStringLiteral("lblVarLevel_1"))->text(), QStringLiteral("1. Jos\u00e9"));
    QCOMPARE(f.Require<QLabel>(QStringLiteral("lblVarLevel_2"))->text(), QStringLiteral("2. Ren\u00e9e"));
}

// Qt's own file dialog at its first size: Size, Type and Date of a subject file show whole.
void ScreenTextsTest::fileDialogShowsItsColumnsWhole() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("RS Sub#1.dat")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 240 bytes give the file a non-empty Size column.
    file.write(QByteArray(240, 'x'));
    file.close();
    // Collects each column text that is empty or wider than its header section.
    QStringList cut;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The folder is read on a thread of its own: events run until its file is listed.
        for (int k = 0; k < 2000 && details->model()->rowCount(details->rootIndex()) == 0; ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // One more pass runs events posted during the last round before the row is read.
        QCoreApplication::processEvents();
        const QModelIndex first = details->model()->index(0, 0, details->rootIndex());
        // Twice the focus frame margin plus one on each side; a margin of 2 gives 6 pixels.
        const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
        for (int c = 1; c <= 3; ++c) {
            const QString text = first.siblingAtColumn(c).data().toString();
            // For example, a 90-pixel text plus 6 pixels of margins does not fit a 95-pixel
            // section and counts as cut.
            if (text.isEmpty() || details->fontMetrics().horizontalAdvance(text) + margins > details->header()->sectionSize(c))
                cut << text;
        }
        // Rejecting the dialog makes OpenFile return an empty optional.
        dialog->reject();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.OpenFile(QStringLiteral("Select Data File"), dir.path(), QStringLiteral("DAT files (*.dat)|*.dat|")),
             std::optional<QString>());
    // Without this check, a timer that never saw the dialog would leave cut empty and the test
    // would pass.
    QVERIFY(seen);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
}

// A message listing the subjects of a large run scrolls inside a window that fits the screen;
// its closing sentence and OK stay in view, and the whole text is there to read.
void ScreenTextsTest::longMessageFitsTheScreen() {
    QString text = QStringLiteral("For at least 1 test, the ARC score was unable to be calculated for subject(s): ");
    // 2000 entries, "S1, " to "S2000, ", followed by ".  You should…", so the text contains
    // "S2000, .".
    for (int s = 1; s <= 2000; ++s) text += QStringLiteral("S%1, ").arg(s);
    text += QStringLiteral(".  You should delete these subjects before analysis.");
    QRect room, window;
    bool closingShown = false, okShown = false;
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        room = box->screen()->availableGeometry();
        window = box->frameGeometry();
        // The label must hold exactly the closing sentence, without the period and spaces before
        // it, and must lie wholly inside the box.
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QStringLiteral("You should delete these subjects before analysis."))
                closingShown = box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size()));
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text().remove('&') == QStringLiteral("OK")) {
                okShown = box->rect().contains(QRect(b->mapTo(box, QPoint(0, 0)), b->size()));
                // The click gives the Answer::Ok that Say must return.
                b->click();
            }
        // If the box has no plain-text edit, shown stays empty and both checks on it fail.
        if (auto* list = box->findChild<QPlainTextEdit*>()) shown = list->toPlainText();
        // Closes the box only if the click did not already end it.
        if (QApplication::activeModalWidget() == box) box->close();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.Say(text, Buttons::Ok, Icon::Exclamation), Answer::Ok);
    // On failure, the message reports the window's height against the available screen height.
    QVERIFY2(room.contains(window), qPrintable(QStringLiteral("%1 high on a screen of %2").arg(window.height()).arg(room.height())));
    QVERIFY(closingShown);
    QVERIFY(okShown);
    QVERIFY(shown.startsWith(QStringLiteral("For at least 1 test")));
    QVERIFY(shown.contains(QStringLiteral("S2000, .")));
}

// Builds the application object and runs each private slot in turn.
QTEST_MAIN(ScreenTextsTest)
#include "screen_texts_test.moc"
