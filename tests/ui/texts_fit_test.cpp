// Every caption fits its control in the application's font: no label, button, check box or
// column header of any screen is cut, and none is drawn in a font smaller than the
// application's to make it fit. Texts set after a screen is built are checked in the states
// that set them.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include "app/Grid.h"
#include "app/ParamLocDialog.h"
#include "support/EntryDriver.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

QString Where(const QWidget* w) {
    QString path = w->objectName();
    for (const QWidget* p = w->parentWidget(); p && path.count('/') < 2; p = p->parentWidget())
        if (!p->objectName().isEmpty()) path = p->objectName() + '/' + path;
    return path;
}

// Width of the widest line of text.
int Widest(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

bool Fits(const QFontMetrics& fm, const QString& text, const QRect& room, bool wraps) {
    if (!wraps) return Widest(fm, text) <= room.width() && fm.height() * (text.count('\n') + 1) <= room.height() + 2;
    const QRect r = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
    return r.width() <= room.width() && r.height() <= room.height() + 2;
}

// The captions of root and everything under it that do not fit their controls.
QStringList Cut(QWidget* root) {
    QStringList cut;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    const double appPoints = QApplication::font().pointSizeF();
    for (QWidget* w : all) {
        if (w->width() <= 1) continue;
        const QFontMetrics fm(w->font());
        const bool hasText = (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) ||
                             (qobject_cast<QAbstractButton*>(w) && !static_cast<QAbstractButton*>(w)->text().isEmpty()) ||
                             qobject_cast<Grid*>(w);
        if (hasText && w->font().pointSizeF() < appPoints)
            cut << Where(w) + QStringLiteral(": drawn at %1 pt, smaller than the application's %2 pt")
                                  .arg(w->font().pointSizeF())
                                  .arg(appPoints);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // A grid's corner cell is checked with the grid's column headers.
            if (l->text().isEmpty() || l->objectName().isEmpty() || qobject_cast<Grid*>(l->parentWidget())) continue;
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (!Fits(fm, l->text(), room, l->wordWrap())) cut << Where(l) + ": " + l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) continue;
            QStyleOptionButton opt;
            opt.initFrom(b);
            int room = b->width();
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
                room -= b->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                                &opt, b) +
                        b->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                                &opt, b);
                const bool wraps = b->inherits("velk::WrapCheckBox");
                if (!Fits(fm, b->text(), QRect(0, 0, room, b->height()), wraps)) cut << Where(b) + ": " + b->text();
            } else {
                room -= 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
                const bool wraps = b->inherits("velk::WrapButton");
                if (!Fits(fm, b->text(), QRect(0, 0, room, b->height()), wraps)) cut << Where(b) + ": " + b->text();
            }
        } else if (auto* g = qobject_cast<Grid*>(w)) {
            // Room in pixels as the view draws a column: the fixed column is the row header.
            auto room = [g](int c) {
                return c == 0 ? g->verticalHeader()->width() : g->horizontalHeader()->sectionSize(c - 1);
            };
            const int headerMargins = 2 * g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g);
            // A cell draws its text inside its margins and left of its grid line.
            const int cellMargins =
                2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + (g->showGrid() ? 1 : 0);
            const QFontMetrics hfm(g->horizontalHeader()->font());
            for (int c = 0; c < g->Cols(); ++c) {
                const QString text = g->TextMatrix(0, c);
                if (!text.isEmpty() && hfm.horizontalAdvance(text) + headerMargins > room(c))
                    cut << Where(g) + QStringLiteral(" column %1: ").arg(c) + text;
            }
            if (!g->isVisible()) continue;
            const QFontMetrics cfm(g->font());
            for (int r = 1; r < g->Rows(); ++r)
                for (int c = 0; c < g->Cols(); ++c) {
                    // What the cell draws: a grid that cuts at whole characters draws fewer.
                    const QString text = g->ShownText(r, c).trimmed();
                    if (text.isEmpty() != g->TextMatrix(r, c).trimmed().isEmpty())
                        cut << Where(g) + QStringLiteral(" row %1 column %2: nothing of ").arg(r).arg(c) + g->TextMatrix(r, c);
                    const int margins = c == 0 ? headerMargins : cellMargins;
                    if (!text.isEmpty() && cfm.horizontalAdvance(text) + margins > room(c))
                        cut << Where(g) + QStringLiteral(" row %1 column %2: ").arg(r).arg(c) + text;
                }
        }
    }
    return cut;
}

}  // namespace

class TextsFitTest : public QObject {
    Q_OBJECT
private slots:
    void everyScreenShowsItsCaptionsWhole();
    void screensFilledWithAProjectOfTenVariables();
    void textsSetAfterBuilding();
    void levelNamesOfExamineMeans();
};

void TextsFitTest::everyScreenShowsItsCaptionsWhole() {
    EntryDriver d;
    QStringList cut;
    d.OpenStudy();
    cut << Cut(d.f.win.get());
    d.StartSubject(QStringLiteral("S1"), {2});
    QVERIFY(d.Shown(QStringLiteral("fraInput")));
    cut << Cut(d.f.win.get());

    // View Parameters, step by step; then the wizard itself.
    d.f.win->CallCommand(QStringLiteral("mnuView_Click"));
    for (int step = 1; step <= 8; ++step) {
        cut << Cut(d.f.Require(QStringLiteral("fraParam")));
        if (step < 8) d.Click(QStringLiteral("cmdNext1"));
    }

    d.f.Menu("mnuAbout")->trigger();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != d.f.win.get() && top->isVisible()) cut << Cut(top);

    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

// The screens whose captions come from the project: ten variables of short names (so "XXXXXXX"
// is the widest text of a variable column), each named in "Which Means?", the panes of a loaded
// master and their means, Create Master and both order editors.
void TextsFitTest::screensFilledWithAProjectOfTenVariables() {
    ShellFixture f;
    ProjectFields fields;
    fields.abbr = QStringLiteral("Ten");
    QStringList header{QStringLiteral("Sub ID's")};
    for (int v = 1; v <= 10; ++v) {
        const QString name = QStringLiteral("V%1").arg(v);
        fields.variables << QStringList{name, QStringLiteral("C"), QStringLiteral("T")};
        header << name;
    }
    header << QStringLiteral("Net(Test 1)") << QStringLiteral("Net(Test 2)");
    const QString prm = f.WriteProject(QStringLiteral("Ten Variables"), fields);
    QVERIFY(f.OpenProject(prm));
    QStringList cut;

    QByteArray master = header.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    for (int s = 1; s <= 4; ++s) {
        QByteArray row = "S" + QByteArray::number(s);
        for (int v = 1; v <= 10; ++v) row += ",  " + QByteArray::number(1 + (s + v) % 2);
        master += row + ",  " + QByteArray::number(s) + ",  " + QByteArray::number(s + 1) + "\r\n";
    }
    const QString path = f.PrimaryFor(QStringLiteral("Ten Variables")) + QStringLiteral("/Ten Master.txt");
    ShellFixture::WriteFile(path, master);
    ShellFixture::WriteFile(f.PrimaryFor(QStringLiteral("Ten Variables")) + QStringLiteral("/Sdata/.keep"));

    f.dlg.FileNext(path);
    f.Menu(QStringLiteral("mnuExamine"))->trigger();
    QWidget* examine = f.Require(QStringLiteral("fraExamine"));
    QVERIFY(examine->isVisible());
    cut << Cut(examine);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdAverageOver")), Qt::LeftButton);
    QVERIFY(f.Require(QStringLiteral("fraWhich"))->isVisible());
    cut << Cut(examine);
    for (int v = 2; v <= 10; v += 2) f.Require<QCheckBox>(QStringLiteral("chkWhich_%1").arg(v))->setChecked(false);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCalculate")), Qt::LeftButton);
    QVERIFY(!f.Require(QStringLiteral("fraWhich"))->isVisible());
    QCOMPARE(f.Require<Grid>(QStringLiteral("grdIV"))->TextMatrix(1, 2), QStringLiteral("XXXXXXX"));
    cut << Cut(examine);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancelMeans")), Qt::LeftButton);

    QVERIFY(f.win->CallCommand(QStringLiteral("mnuMaster_Click")));
    cut << Cut(f.win.get());
    for (const char* prep : {"PrepItemOrder", "PrepCombOrder"}) {
        QVERIFY(f.win->CallCommand(QString::fromLatin1(prep)));
        cut << Cut(f.Require(QStringLiteral("fraOrder")));
    }

    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    QVERIFY2(f.dlg.Unexpected().isEmpty(), qPrintable(f.dlg.Unexpected().join(" | ")));
}

// Texts a screen sets after it is built: the two reopening prompts, the project's name, the
// Param folder dialog in each of its modes, the entry grid's "XXXXXXX" and the progress of a run.
void TextsFitTest::textsSetAfterBuilding() {
    QStringList cut;
    {
        EntryDriver d;
        d.OpenStudy();
        ShellFixture::WriteFile(d.primary + QStringLiteral("/Sdata/Unfinished/RS Sub#S9.dat"));
        QVERIFY(d.f.win->CallCommand(QStringLiteral("mnuOld_Click")));
        QCOMPARE(d.f.Require<QLabel>(QStringLiteral("lblSubInfo"))->text(), QStringLiteral("Read Old Data"));
        cut << Cut(d.f.Require(QStringLiteral("fraSubInfo")));
        d.Click(QStringLiteral("cmdCancel"));
        QVERIFY(d.f.win->CallCommand(QStringLiteral("mnuUnfinished_Click")));
        QCOMPARE(d.f.Require<QLabel>(QStringLiteral("lblSubInfo"))->text(), QStringLiteral("Unfinished Business"));
        cut << Cut(d.f.Require(QStringLiteral("fraSubInfo")));
    }
    {
        // A project without minutes and ratings: both columns of the entry grid hold "XXXXXXX".
        EntryDriver d;
        ProjectFields fields;
        fields.minYes = 0;
        fields.numMinutes = 0;
        QVERIFY(d.f.OpenProject(d.f.WriteProject(QStringLiteral("Plain Words"), fields)));
        ShellFixture::WriteFile(d.f.PrimaryFor(QStringLiteral("Plain Words")) + QStringLiteral("/Sdata/.keep"));
        d.Menu("mnuEnter")->trigger();
        d.TypeEnter(QStringLiteral("txtSub"), QStringLiteral("S1"));
        QVERIFY(d.Shown(QStringLiteral("fraInput")));
        QCOMPARE(d.Cell(1, 2), QStringLiteral("XXXXXXX"));
        cut << Cut(d.f.Require(QStringLiteral("fraInput")));
    }
    {
        ShellFixture f;
        f.win->mnuMoveParam_Click();
        QVERIFY(f.win->ParamLoc());
        cut << Cut(f.win->ParamLoc());
    }
    for (bool registered : {false, true}) {
        ShellFixture f({.registerParam = registered, .createParam = false, .start = false});
        if (registered) f.dlg.AnswerNext(Answer::Yes);
        f.win->Start();
        QVERIFY(f.win->ParamLoc());
        cut << Cut(f.win->ParamLoc());
    }
    {
        // A long project title in every label that names the project; a run's progress.
        ShellFixture f;
        const QString title = QStringLiteral("Recall of Categorized Word Lists");
        QVERIFY(f.OpenProject(f.WriteProject(title)));
        cut << Cut(f.win.get());
        ShellFixture::WriteFile(f.PrimaryFor(title) + QStringLiteral("/Sdata/Rec Sub#1.dat"),
                                "\"Subject#\",\"1\",\"n, Item #(recall order), Min(recall order), Rating(recall order)\",\"*\"\r\n"
                                "1,1,1,0\r\n2,0,0,0\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n6,0,0,0\r\n7,0,0,0\r\n8,0,0,0\r\n"
                                "9,0,0,0\r\n10,0,0,0\r\n1,1,1,0\r\n2,0,0,0\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n"
                                "6,0,0,0\r\n7,0,0,0\r\n8,0,0,0\r\n9,0,0,0\r\n10,0,0,0\r\n");
        QVERIFY(f.win->CallCommand(QStringLiteral("mnuMaster_Click")));
        f.Require<QPushButton>(QStringLiteral("cmdCreateMaster"))->click();
        QVERIFY(!f.Require<QLabel>(QStringLiteral("lblMasterProgress"))->text().isEmpty());
        cut << Cut(f.Require(QStringLiteral("fraMasterProgress")));
    }
    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

// A level name that is the widest text of its column shows whole, in the per-subject view and
// after Calculate.
void TextsFitTest::levelNamesOfExamineMeans() {
    ShellFixture f;
    ProjectFields fields;
    fields.abbr = QStringLiteral("Lv");
    fields.variables = {{QStringLiteral("Dose"), QStringLiteral("Level One"), QStringLiteral("Level Two Hundred")},
                        {QStringLiteral("Set"), QStringLiteral("Wwwwwwwww"), QStringLiteral("B")}};
    const QString title = QStringLiteral("Levels");
    QVERIFY(f.OpenProject(f.WriteProject(title, fields)));
    const QString path = f.PrimaryFor(title) + QStringLiteral("/Lv Master.txt");
    ShellFixture::WriteFile(path, "Sub ID's, Dose, Set, Net(Test 1)\r\nS1,  1,  1,  4\r\nS2,  2,  2,  5\r\n");
    f.dlg.FileNext(path);
    f.Menu(QStringLiteral("mnuExamine"))->trigger();
    QWidget* examine = f.Require(QStringLiteral("fraExamine"));
    QVERIFY(examine->isVisible());
    QCOMPARE(f.Require<Grid>(QStringLiteral("grdIV"))->TextMatrix(1, 1), QStringLiteral("Level One"));
    QStringList cut = Cut(examine);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdAverageOver")), Qt::LeftButton);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCalculate")), Qt::LeftButton);
    QCOMPARE(f.Require<Grid>(QStringLiteral("grdIV"))->TextMatrix(3, 1), QStringLiteral("Level Two Hundred"));
    cut << Cut(examine);
    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

QTEST_MAIN(TextsFitTest)
#include "texts_fit_test.moc"
