// Text from a file or typed by the user is shown as typed, never laid out as markup. A label in
// Qt's automatic format reads <img src=...> and opens the file it names: a pipe with no writer
// never lets the screen return, /dev/zero fills the memory. Each case puts such text wherever a
// screen shows it and lays every label out; with the fault back, a case with a pipe does not
// return and the function timeout ends it.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QComboBox>
#include <QFileSystemModel>
#include <QHelpEvent>
#include <QListView>
#include <QSettings>
#include <QUrl>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "app/Dialogs.h"
#include "app/Grid.h"
#include "app/ParamLocDialog.h"
#include "app/Widgets.h"
#include "project/ui/HelpViewer.h"
#include "support/EntryDriver.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// A folder holding a pipe with no writer and a link to /dev/zero, made the working folder while
// it lives: names without a slash (titles, prefixes, ids) reach both as "<img src=pipe>".
class Bait {
public:
    Bait() : before_(QDir::currentPath()) {
        if (!dir_.isValid()) qFatal("no temporary folder");
        pipe = dir_.filePath(QStringLiteral("pipe"));
        zero = dir_.filePath(QStringLiteral("zero"));
        // Upper case too: View Parameters shows a variable's name in capitals.
        for (const QString& name : {QStringLiteral("pipe"), QStringLiteral("PIPE")})
            if (::mkfifo(QFile::encodeName(dir_.filePath(name)).constData(), 0644) != 0) qFatal("mkfifo failed");
        for (const QString& name : {QStringLiteral("zero"), QStringLiteral("ZERO")})
            if (::symlink("/dev/zero", QFile::encodeName(dir_.filePath(name)).constData()) != 0) qFatal("symlink failed");
        QDir::setCurrent(dir_.path());
    }
    ~Bait() { QDir::setCurrent(before_); }
    QString pipe, zero;

private:
    QTemporaryDir dir_;
    QString before_;
};

const QString kPipeName = QStringLiteral("<img src=pipe>");
const QString kZeroName = QStringLiteral("<img src=zero>");
const QString kBoldName = QStringLiteral("<b>Sub</b> ID");

// Every label of every window laid out (as showing or sizing it would) and checked: the
// labels whose text is not plain, by name and text.
QStringList RichLabels() {
    QStringList rich;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || label->text().isEmpty()) continue;
        label->sizeHint();
        label->heightForWidth(200);
        if (label->textFormat() != Qt::PlainText) rich << label->objectName() + QStringLiteral(": ") + label->text();
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) top->grab();
    return rich;
}

#define NO_RICH_LABELS()                                                \
    do {                                                                \
        const QStringList rich = RichLabels();                          \
        QVERIFY2(rich.isEmpty(), qPrintable(rich.join(QLatin1String(" | ")))); \
    } while (false)

// The texts of every label with text.
QStringList LabelTexts() {
    QStringList texts;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) texts << label->text();
    return texts;
}

// Whether one of the texts shows the name, as typed or in capitals.
bool Shows(const QStringList& texts, const QString& name) {
    for (const QString& t : texts)
        if (t.contains(name) || t.contains(name.toUpper())) return true;
    return false;
}

}  // namespace

class PlainTextsTest : public QObject {
    Q_OBJECT
private slots:
    void masterHeadersShowAsWritten_data();
    void masterHeadersShowAsWritten();
    void namesShowAsTypedOnEveryScreen();
    void namesTypedIntoNewProjectShowAsTyped();
    void messagesShowPathsAsWritten_data();
    void messagesShowPathsAsWritten();
    void fileDialogsSayTypedNamesAsTyped_data();
    void fileDialogsSayTypedNamesAsTyped();
    void fileDialogsShowFolderNamesAsText_data();
    void fileDialogsShowFolderNamesAsText();
    void helpTopicsShowAsWritten();
};

void PlainTextsTest::masterHeadersShowAsWritten_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("field");  // 0 the first header field, 2 and 3 the measures'
    for (const char* kind : {"pipe", "zero", "bold"})
        for (int field : {0, 2, 3}) QTest::addRow("%s in field %d", kind, field) << QString::fromLatin1(kind) << field;
}

// Examine Means shows a master's header: the first field in its grid's corner, the others as the
// panes' column headers.
void PlainTextsTest::masterHeadersShowAsWritten() {
    QFETCH(QString, kind);
    QFETCH(int, field);
    Bait bait;
    const QString text = kind == QLatin1String("pipe")   ? QStringLiteral("<img src=\"%1\">").arg(bait.pipe)
                         : kind == QLatin1String("zero") ? QStringLiteral("<img src=\"%1\">").arg(bait.zero)
                                                         : kBoldName;
    ShellFixture f;
    ProjectFields fields;
    fields.abbr = QStringLiteral("ABC");
    fields.variables << QStringList{QStringLiteral("Group"), QStringLiteral("Control"), QStringLiteral("Treated")};
    const QString title = QStringLiteral("Memory Study");
    QVERIFY(f.OpenProject(f.WriteProject(title, fields)));
    QStringList header{QStringLiteral("Sub ID's"), QStringLiteral("Group"), QStringLiteral("Net(Test 1)"),
                       QStringLiteral("Net(Test 2)")};
    header[field] = text;
    const QString path = f.PrimaryFor(title) + QStringLiteral("/ABC Master.txt");
    ShellFixture::WriteFile(path, header.join(QStringLiteral(", ")).toUtf8() + "\r\nS1,  1,  4,  5\r\nS2,  2,  6,  7\r\n");
    f.dlg.FileNext(path);
    f.Menu(QStringLiteral("mnuExamine"))->trigger();
    QVERIFY(f.Require(QStringLiteral("fraExamine"))->isVisible());

    auto* iv = f.Require<Grid>(QStringLiteral("grdIV"));
    auto* dv = f.Require<Grid>(QStringLiteral("grdDV"));
    auto* corner = iv->findChild<QLabel*>(QStringLiteral("gridCorner"));
    QVERIFY(corner);
    NO_RICH_LABELS();
    if (field == 0) {
        QCOMPARE(iv->TextMatrix(0, 0), text);
        QCOMPARE(corner->text(), text);
    } else {
        QCOMPARE(dv->TextMatrix(0, field - 1), QStringLiteral(" ") + text);
    }
    QCOMPARE(corner->textFormat(), Qt::PlainText);
    QCOMPARE(dv->TextMatrix(1, 1).trimmed(), QStringLiteral("4"));

    // The means by the variable: the headers stay as written.
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdAverageOver")), Qt::LeftButton);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCalculate")), Qt::LeftButton);
    NO_RICH_LABELS();
    if (field > 0) QCOMPARE(dv->TextMatrix(0, field - 1), QStringLiteral(" ") + text);
    QVERIFY2(f.dlg.Unexpected().isEmpty(), qPrintable(f.dlg.Unexpected().join(" | ")));
}

// A project whose title, prefix, variable and level names and a subject's id are markup naming
// the pipe and /dev/zero, through every screen that shows them: the main screen, Enter Subjects,
// View Parameters step by step, Create Master and its run, both order editors, Examine Means,
// the backup chooser, the Param folder dialog, About and Help, and last Enter Subjects.
void PlainTextsTest::namesShowAsTypedOnEveryScreen() {
    Bait bait;
    EntryDriver d;
    ShellFixture& f = d.f;
    ProjectFields fields;
    fields.abbr = kZeroName;
    fields.variables << QStringList{kBoldName, kPipeName, kZeroName};
    fields.variables << QStringList{kZeroName, kBoldName, QStringLiteral("<b>Old")};
    const QString title = kPipeName;
    QVERIFY(f.OpenProject(f.WriteProject(title, fields)));
    const QString primary = f.PrimaryFor(title);
    NO_RICH_LABELS();
    for (int k = 0; k <= 3; ++k)
        QCOMPARE(f.Require<QLabel>(QStringLiteral("lblProjectName_%1").arg(k))->text(), QStringLiteral("Project: ") + title);
    QCOMPARE(f.Require<QLabel>(QStringLiteral("lblProject"))->text(), title);

    // View Parameters: the variable and level names of step 5 among the rest.
    QVERIFY(f.win->CallCommand(QStringLiteral("mnuView_Click")));
    QStringList shown;
    for (int step = 1; step <= 8; ++step) {
        NO_RICH_LABELS();
        shown << LabelTexts();
        if (step < 8) d.Click(QStringLiteral("cmdNext1"));
    }
    for (const QString& name : {kBoldName, kPipeName, kZeroName}) QVERIFY2(Shows(shown, name), qPrintable(name));
    d.Click(QStringLiteral("cmdCancel1"));

    // Create Master over a subject of that id, and both order editors.
    ShellFixture::WriteFile(primary + QStringLiteral("/Sdata/") + kZeroName + QStringLiteral(" Sub#") + kZeroName +
                                QStringLiteral(".dat"),
                            "\"Subject#\",\"" + kZeroName.toUtf8() +
                                "\",\"n, Item #(recall order), Min(recall order), Rating(recall order)\",\"*\"\r\n"
                                "\"" + kBoldName.toUtf8() + "\",1\r\n\"" + kZeroName.toUtf8() + "\",1\r\n"
                                "1,1,1,0\r\n2,0,0,0\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n6,0,0,0\r\n7,0,0,0\r\n8,0,0,0\r\n"
                                "9,0,0,0\r\n10,0,0,0\r\n1,1,1,0\r\n2,0,0,0\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n"
                                "6,0,0,0\r\n7,0,0,0\r\n8,0,0,0\r\n9,0,0,0\r\n10,0,0,0\r\n");
    QVERIFY(f.win->CallCommand(QStringLiteral("mnuMaster_Click")));
    NO_RICH_LABELS();
    f.Require<QPushButton>(QStringLiteral("cmdCreateMaster"))->click();
    NO_RICH_LABELS();
    const QString master = primary + QStringLiteral("/") + kZeroName + QStringLiteral(" Master.txt");
    QVERIFY2(QFile::exists(master), qPrintable(f.dlg.Messages().join(" | ")));
    for (const char* prep : {"PrepItemOrder", "PrepCombOrder"}) {
        QVERIFY(f.win->CallCommand(QString::fromLatin1(prep)));
        NO_RICH_LABELS();
    }
    f.Require<QPushButton>(QStringLiteral("cmdCancelOrder"))->click();
    if (f.Require(QStringLiteral("cmdMastCancel"))->isVisible()) f.Require<QPushButton>(QStringLiteral("cmdMastCancel"))->click();
    f.dlg.Clear();

    // Examine Means of that master: the id, the variable's name in Which Means?, its levels.
    f.dlg.FileNext(master);
    f.Menu(QStringLiteral("mnuExamine"))->trigger();
    QVERIFY(f.Require(QStringLiteral("fraExamine"))->isVisible());
    auto* iv = f.Require<Grid>(QStringLiteral("grdIV"));
    QCOMPARE(iv->TextMatrix(1, 0), kZeroName);
    QCOMPARE(iv->TextMatrix(1, 1), kPipeName);
    QCOMPARE(iv->TextMatrix(1, 2), kBoldName);
    NO_RICH_LABELS();
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdAverageOver")), Qt::LeftButton);
    QCOMPARE(f.Require<QCheckBox>(QStringLiteral("chkWhich_1"))->text(), QStringLiteral("1. ") + kBoldName + ".");
    NO_RICH_LABELS();
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCalculate")), Qt::LeftButton);
    NO_RICH_LABELS();
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancelMeans")), Qt::LeftButton);

    // The windows of their own.
    f.Menu(QStringLiteral("mnubackup"))->trigger();
    NO_RICH_LABELS();
    f.win->mnuMoveParam_Click();
    QVERIFY(f.win->ParamLoc());
    NO_RICH_LABELS();
    f.win->ParamLoc()->close();
    f.Menu(QStringLiteral("mnuAbout"))->trigger();
    f.Menu(QStringLiteral("mnuTopics"))->trigger();
    NO_RICH_LABELS();

    // Enter Subjects: the id, then each variable's level, the variable and its levels named.
    f.Menu(QStringLiteral("mnuEnter"))->trigger();
    d.TypeEnter(QStringLiteral("txtSub"), kPipeName);
    NO_RICH_LABELS();
    QVERIFY(Shows(LabelTexts(), kBoldName));
    d.TypeEnter(QStringLiteral("txtInfo"), QStringLiteral("2"));
    NO_RICH_LABELS();
    QVERIFY(Shows(LabelTexts(), kZeroName));
    d.TypeEnter(QStringLiteral("txtInfo"), QStringLiteral("1"));
    QVERIFY(d.Shown(QStringLiteral("fraInput")));
    NO_RICH_LABELS();
    QCOMPARE(d.S().subject.SubjectId, S8(kPipeName));

    QVERIFY2(f.dlg.Unexpected().isEmpty(), qPrintable(f.dlg.Unexpected().join(" | ")));
}

// New Project typed through: the title, the variable and its levels, the prefix.
void PlainTextsTest::namesTypedIntoNewProjectShowAsTyped() {
    Bait bait;
    EntryDriver d;
    ShellFixture& f = d.f;
    f.Menu(QStringLiteral("mnuCreate"))->trigger();
    d.TypeEnter(QStringLiteral("txtExp"), kPipeName);
    NO_RICH_LABELS();
    const QString primary = QDir::current().filePath(kZeroName);
    QVERIFY(QDir().mkpath(primary));
    d.TypeEnter(QStringLiteral("txtPath1"), primary);
    QTest::keyClick(f.Require<QLineEdit>(QStringLiteral("txtPath2")), Qt::Key_Return);
    d.TypeEnter(QStringLiteral("txtTests"), QStringLiteral("2"));
    d.TypeEnter(QStringLiteral("txtItemmax"), QStringLiteral("12"));
    d.Click(QStringLiteral("cmdNext1"));
    d.Click(QStringLiteral("optMrkyes"));
    for (const QString& name : {kBoldName, kPipeName, kZeroName}) d.TypeEnter(QStringLiteral("txtVariable"), name);
    NO_RICH_LABELS();
    const QStringList shown = LabelTexts();
    for (const QString& name : {kBoldName, kPipeName, kZeroName}) QVERIFY2(Shows(shown, name), qPrintable(name));
    for (int step = 5; step < 8; ++step) {
        d.Click(QStringLiteral("cmdNext1"));
        NO_RICH_LABELS();
    }
    f.Require<QLineEdit>(QStringLiteral("txtAbbr"))->setText(kZeroName);
    f.dlg.AnswerNext(Answer::Yes);  // the parameters are correct
    f.dlg.AnswerNext(Answer::No);   // no subjects now
    d.Click(QStringLiteral("cmdEntered1"));
    QVERIFY2(f.dlg.Unexpected().isEmpty(), qPrintable(f.dlg.Unexpected().join(" | ")));
    QCOMPARE(d.S().params.Abbr, S8(kZeroName));
    QCOMPARE(f.Require<QLabel>(QStringLiteral("lblProject"))->text(), kPipeName);
    NO_RICH_LABELS();
}

void PlainTextsTest::messagesShowPathsAsWritten_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("isLong");
    for (const char* kind : {"pipe", "zero", "bold"})
        for (bool isLong : {false, true}) QTest::addRow("%s, %s", kind, isLong ? "long" : "short") << QString::fromLatin1(kind) << isLong;
}

// The program's message boxes, short and too tall for the screen, naming a folder whose name is
// markup: every label of the box shows its text plain.
void PlainTextsTest::messagesShowPathsAsWritten() {
    QFETCH(QString, kind);
    QFETCH(bool, isLong);
    Bait bait;
    const QString name = kind == QLatin1String("pipe")   ? QStringLiteral("<img src=\"%1\">").arg(bait.pipe)
                         : kind == QLatin1String("zero") ? QStringLiteral("<img src=\"%1\">").arg(bait.zero)
                                                         : kBoldName;
    const QString closing = QStringLiteral("Cannot write /data/") + name + QStringLiteral("/ABC Master.txt: Permission denied");
    QString text = closing;
    if (isLong) {
        text = QStringLiteral("For at least 1 test, the ARC score was unable to be calculated for subject(s): ");
        for (int s = 1; s <= 2000; ++s) text += QStringLiteral("S%1, ").arg(s);
        text += QStringLiteral(".  ") + closing;
    }
    QStringList rich, texts;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        seen = true;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            label->sizeHint();
            if (label->text().isEmpty()) continue;
            texts << label->text();
            if (label->textFormat() != Qt::PlainText) rich << label->objectName() + QStringLiteral(": ") + label->text();
        }
        box->grab();
        box->close();
    });
    QtDialogs dialogs;
    dialogs.Say(text, Buttons::Ok, Icon::Exclamation);
    QVERIFY(seen);
    QCOMPARE(rich, QStringList());
    QVERIFY2(texts.contains(closing), qPrintable(texts.join(" | ")));
}

void PlainTextsTest::fileDialogsSayTypedNamesAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("folder");
    for (bool folder : {false, true}) {
        const char* which = folder ? "folder" : "file";
        QTest::addRow("pipe, %s", which) << kPipeName << folder;
        QTest::addRow("zero, %s", which) << kZeroName << folder;
        QTest::addRow("bold, %s", which) << QStringLiteral("<b>Sub ID") << folder;
    }
}

// A name typed into the file dialogs that is not there: the dialog says so with the name as
// typed, and offers nothing that renames, deletes or makes a file.
void PlainTextsTest::fileDialogsSayTypedNamesAsTyped() {
    QFETCH(QString, typed);
    QFETCH(bool, folder);
    Bait bait;
    QStringList rich, texts;
    bool changesFolders = true;
    std::function<void()> step = [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(top)) {
            if (!texts.isEmpty()) return dialog->reject();
            auto* model = dialog->findChild<QFileSystemModel*>();
            changesFolders = !model || !model->isReadOnly();
            for (const char* action : {"qt_rename_action", "qt_delete_action"})
                if (auto* a = dialog->findChild<QAction*>(QString::fromLatin1(action)); !a || a->isEnabled()) changesFolders = true;
            if (auto* b = dialog->findChild<QWidget*>(QStringLiteral("newFolderButton")); !b || b->isEnabled()) changesFolders = true;
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            QTimer::singleShot(0, step);
            static_cast<QDialog*>(dialog)->accept();  // as Return in the name box does
            return;
        }
        if (!top) return;
        for (QLabel* label : top->findChildren<QLabel*>()) {
            label->sizeHint();
            if (label->text().isEmpty()) continue;
            texts << label->text();
            if (label->textFormat() != Qt::PlainText) rich << label->text();
        }
        top->grab();
        top->close();
        QTimer::singleShot(0, step);
    };
    QTimer::singleShot(0, step);
    QtDialogs dialogs;
    const std::optional<QString> chosen = folder ? dialogs.ChooseFolder(QStringLiteral("Choose"), bait.pipe.section('/', 0, -2))
                                                 : dialogs.OpenFile(QStringLiteral("Choose"), bait.pipe.section('/', 0, -2),
                                                                    QStringLiteral("All Files|*.*"));
    QVERIFY(!chosen);
    QVERIFY(!changesFolders);
    QCOMPARE(rich, QStringList());
    QVERIFY2(!texts.filter(typed + QStringLiteral("\n")).isEmpty(), qPrintable(texts.join(" | ")));
}

void PlainTextsTest::fileDialogsShowFolderNamesAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    for (bool folder : {false, true}) {
        const char* which = folder ? "folder" : "file";
        QTest::addRow("bold, %s", which) << QStringLiteral("<b>x</b>") << folder;
        QTest::addRow("pipe, %s", which) << kPipeName << folder;
    }
}

// Qt's own file dialog, with a pipe (no writer) where the user's Qt settings keep its history
// and a home folder named as markup: the dialog comes up without reading that file and leaves
// nothing there, its side bar's tool tip names the home folder as written, and a folder of its
// "Look in" list that has gone since is named as written in the "Directory not found" box.
void PlainTextsTest::fileDialogsShowFolderNamesAsText() {
    QFETCH(QString, name);
    QFETCH(bool, folder);
    Bait bait;
    QTemporaryDir top;
    const QString config = top.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(config));
    QVERIFY(::mkfifo(QFile::encodeName(config + QStringLiteral("/QtProject.conf")).constData(), 0644) == 0);
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, config);
    const QString home = top.filePath(name);
    const QString gone = home + QStringLiteral("/") + name;
    QVERIFY(QDir().mkpath(gone));
    const QByteArray homeBefore = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));

    QString tip;
    QStringList rich, texts;
    int waits = 0;
    std::function<void()> step = [&] {
        QWidget* window = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (dialog && tip.isEmpty()) {
            // The side bar's place for the home folder, its tool tip asked for.
            auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
            QModelIndex place;
            for (int r = 0; sidebar && r < sidebar->model()->rowCount(); ++r)
                if (sidebar->model()->index(r, 0).data(Qt::UserRole + 1).toUrl().toLocalFile() == home) place = sidebar->model()->index(r, 0);
            if (place.isValid()) {
                const QPoint at = sidebar->visualRect(place).center();
                QHelpEvent help(QEvent::ToolTip, at, sidebar->viewport()->mapToGlobal(at));
                QCoreApplication::sendEvent(sidebar->viewport(), &help);
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* label = qobject_cast<QLabel*>(w); label && w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) {
                        label->sizeHint();
                        QTextDocument shown;
                        shown.setHtml(label->text());
                        tip = label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()) ? label->text() : shown.toPlainText();
                    }
            }
            if (tip.isEmpty()) tip = QStringLiteral("(none)");
            // The folder chosen from "Look in" after it has gone.
            auto* look = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
            dialog->setHistory({gone});
            look->showPopup();
            QModelIndex item;
            for (int r = 0; r < look->model()->rowCount(); ++r)
                if (look->model()->index(r, 0).data(Qt::UserRole + 1).toUrl().toLocalFile() == gone) item = look->model()->index(r, 0);
            QVERIFY(item.isValid());
            QVERIFY(QDir().rmdir(gone));
            look->view()->setCurrentIndex(item);
            // The box may come at once or once the choice has been handled.
            QTimer::singleShot(0, step);
            QTest::keyClick(look->view(), Qt::Key_Return);
            return;
        }
        if (dialog && texts.isEmpty() && ++waits < 10) return QTimer::singleShot(0, step);
        if (dialog) return dialog->reject();
        if (!window) return;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            label->sizeHint();
            if (label->text().isEmpty()) continue;
            texts << label->text();
            if (label->textFormat() != Qt::PlainText) rich << label->text();
        }
        window->grab();
        window->close();
        QTimer::singleShot(0, step);
    };
    QTimer::singleShot(0, step);
    QtDialogs dialogs;
    const std::optional<QString> chosen = folder ? dialogs.ChooseFolder(QStringLiteral("Choose"), home)
                                                 : dialogs.OpenFile(QStringLiteral("Choose"), home, QStringLiteral("All Files|*.*"));
    qputenv("HOME", homeBefore);
    QVERIFY(!chosen);
    QCOMPARE(tip, QDir::toNativeSeparators(home));
    QCOMPARE(rich, QStringList());
    QVERIFY2(!texts.filter(gone + QStringLiteral("\nDirectory not found.")).isEmpty(), qPrintable(texts.join(" | ")));
    // Nothing of the dialog's reached the user's settings folder.
    QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{QStringLiteral("QtProject.conf")});
    QVERIFY(QFileInfo(config + QStringLiteral("/QtProject.conf")).isFile() == false);
}

// The help file is read from the program's folder: a topic's title and text show as written in
// the pop-up and in the help window.
void PlainTextsTest::helpTopicsShowAsWritten() {
    Bait bait;
    ShellFixture f;
    const QString title = QStringLiteral("<img src=\"%1\"> Current project").arg(bait.pipe);
    const QString text = QStringLiteral("<img src=\"%1\"> and <b>Sub</b> ID").arg(bait.zero);
    ShellFixture::WriteFile(f.program + QStringLiteral("/VELK2.hlp"),
                            ("[565] " + title + "\n" + text + "\n").toUtf8());
    f.win->ContextHelp(565);
    auto* viewer = f.win->findChild<HelpViewer*>();
    QVERIFY(viewer && viewer->Popup());
    QCOMPARE(viewer->Popup()->findChild<QLabel*>(QStringLiteral("lblHelpTitle"))->text(), title);
    QCOMPARE(viewer->Popup()->findChild<QLabel*>(QStringLiteral("lblHelpText"))->text(), text);
    NO_RICH_LABELS();
    viewer->Popup()->close();

    f.Menu(QStringLiteral("mnuTopics"))->trigger();
    QVERIFY(viewer->Window());
    auto* topic = viewer->Window()->findChild<QTextBrowser*>(QStringLiteral("txtTopic"));
    topic->document()->size();
    viewer->Window()->grab();
    QCOMPARE(topic->toPlainText(), title + QStringLiteral("\n") + text);
    QVERIFY(!topic->toHtml().contains(QStringLiteral("<img")));
    NO_RICH_LABELS();
    QVERIFY2(f.dlg.Unexpected().isEmpty(), qPrintable(f.dlg.Unexpected().join(" | ")));
}

QTEST_MAIN(PlainTextsTest)
#include "plain_texts_test.moc"
