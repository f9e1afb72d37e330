// Every caption fits its control in the application's font: no label, button, check box or
// column header of any screen is cut, and none is drawn in a font smaller than the
// application's to make it fit. Texts set after a screen is built are checked in the states
// that set them.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEngine>
#include <QScreen>
#include <QScrollBar>
#include <climits>
#include <cmath>
#include <QTextItem>
#include <QTextLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include "app/Grid.h"
#include "app/ParamLocDialog.h"
#include "app/Platform.h"
#include "app/Widgets.h"
#include "project/WizardChecks.h"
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

// What Qt draws: a paint device that keeps every text painted on it, laid out and elided by
// the widget's own delegate and style ("Level O…" when a column is a fraction too narrow).
class TextEngine : public QPaintEngine {
public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QString drawn;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { drawn += item.text() + QLatin1Char('\n'); }
    Type type() const override { return QPaintEngine::User; }
};

class TextDevice : public QPaintDevice {
public:
    explicit TextDevice(QSize size) : size_(size) {}
    TextEngine engine;
    QPaintEngine* paintEngine() const override { return const_cast<TextEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        switch (m) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmDpiX:
            case PdmPhysicalDpiX: return qRound(screen->logicalDotsPerInchX());
            case PdmDpiY:
            case PdmPhysicalDpiY: return qRound(screen->logicalDotsPerInchY());
            case PdmDepth: return 32;
            case PdmNumColors: return INT_MAX;
            case PdmDevicePixelRatio: return qRound(screen->devicePixelRatio());
            case PdmDevicePixelRatioScaled: return qRound(screen->devicePixelRatio() * devicePixelRatioFScale());
            default: return QPaintDevice::metric(m);
        }
    }

private:
    QSize size_;
};

// The texts a grid draws with every row and column in view, each text item on a line.
QString DrawnTexts(Grid* g) {
    const QSize before = g->size();
    // Room for the scroll bars too, which the grid may keep on.
    const int bars = g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g);
    int width = 2 * g->frameWidth() + g->verticalHeader()->width() + bars;
    int height = 2 * g->frameWidth() + g->horizontalHeader()->height() + bars;
    for (int c = 0; c < g->horizontalHeader()->count(); ++c) width += g->horizontalHeader()->sectionSize(c);
    for (int r = 0; r < std::min(g->verticalHeader()->count(), 200); ++r) height += g->verticalHeader()->sectionSize(r);
    const int top = g->TopRow();
    g->resize(std::max(width, before.width()), std::max(height, before.height()));
    g->SetTopRow(1);
    g->horizontalScrollBar()->setValue(0);
    TextDevice device(g->size());
    g->render(&device);
    g->resize(before);
    if (top >= 1) g->SetTopRow(top);
    return device.engine.drawn;
}

// Width of the widest line of text, as Qt draws it.
int Widest(const QFont& font, const QString& text) { return WidestLinePixels(font, text); }

bool Fits(const QFont& font, const QString& text, const QRect& room, bool wraps) {
    const QFontMetricsF fm(font);
    if (!wraps) return Widest(font, text) <= room.width() && fm.height() * (text.count('\n') + 1) <= room.height() + 2;
    const QRectF r = fm.boundingRect(QRectF(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
    return std::ceil(r.width()) <= room.width() && r.height() <= room.height() + 2;
}

// Whether a text wrapped at width breaks inside an arrow of dashes ("----" and ">" on two lines).
bool BreaksAnArrow(const QFont& font, const QString& text, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    auto arrowPart = [](QChar c) { return c == '-' || c == '>' || c == QChar(0x2060); };
    for (int start : starts)
        if (start > 0 && text[start - 1] != ' ' && arrowPart(text[start - 1]) && arrowPart(text[start])) return true;
    return false;
}

// Where the text of a label, button or check box stands inside it (a text box: the whole box);
// empty for a widget with no text.
QRect TextRect(QWidget* w) {
    const QFont font = w->font();
    if (auto* box = qobject_cast<QLineEdit*>(w)) return box->rect();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty()) return {};
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        QSize need;
        if (l->wordWrap()) {
            const QRectF r = QFontMetricsF(font).boundingRect(QRectF(0, 0, room.width(), 100000), Qt::TextWordWrap, l->text());
            need = QSize(std::min(room.width(), int(std::ceil(r.width()))), int(std::ceil(r.height())));
        } else {
            need = QSize(Widest(font, l->text()), int(std::ceil(QFontMetricsF(font).height() * (l->text().count('\n') + 1))));
        }
        // A text no taller than its label stands where the label puts it; a taller one runs
        // from the top (and past the label, which the fit check reports).
        const Qt::Alignment align = need.height() <= room.height() ? l->alignment() : (l->alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
        return QStyle::alignedRect(l->layoutDirection(), align, need, room);
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return {};
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
            const int lead = b->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, &opt, b) +
                             b->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, &opt, b);
            return QRect(0, 0, std::min(b->width(), lead + WidestLinePixels(font, b->text())), b->height());
        }
        return b->rect();
    }
    return {};
}

QString ShownText(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    return QString();
}

// A text that passes the edge of a frame it stands in is cut there, however wide its own
// label: each visible text lies within every widget it stands in, up to root (in a pane that
// scrolls up and down, within its width). No label or text box of a frame lies over another
// label, text box or button of that frame.
QStringList OutsideOrOverlapping(QWidget* root) {
    QStringList cut;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    QList<QPair<QWidget*, QRect>> shown;  // the texts' parts in view, in root's coordinates
    for (QWidget* w : all) {
        if (!w->isVisible() || w->objectName().isEmpty() || qobject_cast<Grid*>(w->parentWidget())) continue;
        const QRect text = TextRect(w);
        if (text.isEmpty()) continue;
        QRect inView(w->mapTo(root, text.topLeft()), text.size());
        QRect in = text;  // in the coordinates of the widget reached
        for (QWidget* child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
            in.translate(child->pos());
            const bool scrolls = qobject_cast<QAbstractScrollArea*>(p->parentWidget()) &&
                                 static_cast<QAbstractScrollArea*>(p->parentWidget())->viewport() == p;
            if (p == root || root->isAncestorOf(p))
                inView &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
            const bool outside = scrolls ? in.left() < 0 || in.right() > p->width() - 1 : !p->rect().contains(in);
            // Beyond a pane that scrolls up and down, the part of the text in its view goes on.
            if (scrolls) in &= QRect(0, 0, p->width(), p->height());
            if (!outside && in.isEmpty()) break;
            if (outside) {
                cut << Where(w) + QStringLiteral(": cut by the edge of ") + (p->objectName().isEmpty() ? QStringLiteral("its window") : p->objectName()) +
                           QStringLiteral(": ") + ShownText(w);
                break;
            }
            if (p == root || p->isWindow()) break;
        }
        if (!inView.isEmpty()) shown << qMakePair(w, inView);
    }
    // (Controls of one frame: a frame laid over another hides what it covers.)
    auto labelOrBox = [](const QWidget* w) { return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w); };
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (shown[i].second.intersects(shown[j].second) && (labelOrBox(shown[i].first) || labelOrBox(shown[j].first)) &&
                shown[i].first->parentWidget() == shown[j].first->parentWidget())
                cut << Where(shown[i].first) + QStringLiteral(" and ") + Where(shown[j].first) + QStringLiteral(": over each other");
    return cut;
}

// The columns of a grid the user types or moves entries into are in view at the grid's own
// size, without scrolling sideways. (The panes of a master show as many columns as it has.)
QStringList ColumnsOutOfView(Grid* g) {
    QStringList cut;
    if (!g->isVisible() || g->objectName() == QLatin1String("grdIV") || g->objectName() == QLatin1String("grdDV")) return cut;
    const int left = g->horizontalScrollBar()->value();
    g->horizontalScrollBar()->setValue(0);
    for (int c = 1; c < g->Cols(); ++c) {
        const int right = g->columnViewportPosition(c - 1) + g->columnWidth(c - 1);
        if (right > g->viewport()->width())
            cut << Where(g) + QStringLiteral(" column %1 (%2): %3 of %4 pixels in view")
                                  .arg(c)
                                  .arg(g->TextMatrix(0, c).trimmed())
                                  .arg(std::max(0, g->viewport()->width() - g->columnViewportPosition(c - 1)))
                                  .arg(g->columnWidth(c - 1));
    }
    g->horizontalScrollBar()->setValue(left);
    return cut;
}

// The captions of root and everything under it that do not fit their controls.
QStringList Cut(QWidget* root) {
    // The screen as it is drawn: the layout requests its texts posted are carried out first.
    QCoreApplication::sendPostedEvents();
    QStringList cut;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    const double appPoints = QApplication::font().pointSizeF();
    for (QWidget* w : all) {
        if (w->width() <= 1) continue;
        const QFont font = w->font();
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
            if (!Fits(font, l->text(), room, l->wordWrap())) cut << Where(l) + ": " + l->text();
            if (l->wordWrap() && BreaksAnArrow(font, l->text(), room.width())) cut << Where(l) + ": arrow broken: " + l->text();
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
                if (!Fits(font, b->text(), QRect(0, 0, room, b->height()), wraps)) cut << Where(b) + ": " + b->text();
            } else {
                room -= 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
                const bool wraps = b->inherits("velk::WrapButton");
                if (!Fits(font, b->text(), QRect(0, 0, room, b->height()), wraps)) cut << Where(b) + ": " + b->text();
            }
        } else if (auto* g = qobject_cast<Grid*>(w)) {
            cut << ColumnsOutOfView(g);
            // Drawn through the grid's own headers, delegate and style: a text cut by the least
            // fraction of a pixel comes out elided, and every text is drawn whole.
            if (!g->isVisible()) continue;
            const QString drawn = DrawnTexts(g);
            if (drawn.contains(QChar(0x2026)))
                for (const QString& line : drawn.split('\n'))
                    if (line.contains(QChar(0x2026))) cut << Where(g) + QStringLiteral(": drawn as ") + line;
            const QString joined = QString(drawn).remove('\n');
            for (int r = 0; r < std::min(g->Rows(), 200); ++r)
                for (int c = 0; c < g->Cols(); ++c) {
                    // What the cell draws: a grid that cuts at whole characters draws fewer.
                    const QString text = (r == 0 ? g->TextMatrix(r, c) : g->ShownText(r, c)).trimmed();
                    if (r > 0 && text.isEmpty() != g->TextMatrix(r, c).trimmed().isEmpty())
                        cut << Where(g) + QStringLiteral(" row %1 column %2: nothing of ").arg(r).arg(c) + g->TextMatrix(r, c);
                    if (!text.isEmpty() && !joined.contains(text))
                        cut << Where(g) + QStringLiteral(" row %1 column %2: not drawn whole: ").arg(r).arg(c) + text;
                }
        }
    }
    cut << OutsideOrOverlapping(root);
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
    void screensWithTheLongestNames();
    void variablesEditorWithTheLongestNames();
    void screensShownAgainForAnotherProject();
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

// Level names that are each the widest text of their column show whole, in the per-subject
// view and after Calculate: "Level One" and names whose width at the font in use lies a
// fraction above a whole pixel, which a column sized from the whole-pixel width cuts.
void TextsFitTest::levelNamesOfExamineMeans() {
    const QFontMetricsF fm(QApplication::font());
    auto fraction = [&](const QString& name) { return fm.horizontalAdvance(name) - std::floor(fm.horizontalAdvance(name)); };
    QStringList names{QStringLiteral("Level One")};
    for (const char* name : {"Level Two", "Placebo", "Low Dose", "High Dose", "Morning", "Evening", "Treated",
                             "Sleep Deprived", "Rested", "Silent", "Spoken", "Written", "Delayed", "Immediate",
                             "Younger", "Older", "Visual", "Auditory", "Wwwwwwwww"}) {
        const QString n = QString::fromLatin1(name);
        if (names.size() < 10 && fraction(n) > 0.001 && fraction(n) < 0.5) names << n;
    }
    QVERIFY2(names.size() >= 4, qPrintable(names.join(", ")));
    ShellFixture f;
    ProjectFields fields;
    fields.abbr = QStringLiteral("Lv");
    QByteArray header = "Sub ID's", rows[2] = {"S1", "S2"};
    for (qsizetype v = 0; v < names.size(); ++v) {
        // A short name and a second level "B": the level name is the column's widest text.
        const QString var = QStringLiteral("V%1").arg(v + 1);
        fields.variables << QStringList{var, names[v], QStringLiteral("B")};
        header += ", " + var.toUtf8();
        rows[0] += ",  1";
        rows[1] += ",  2";
    }
    const QString title = QStringLiteral("Levels");
    QVERIFY(f.OpenProject(f.WriteProject(title, fields)));
    const QString path = f.PrimaryFor(title) + QStringLiteral("/Lv Master.txt");
    ShellFixture::WriteFile(path, header + ", Net(Test 1)\r\n" + rows[0] + ",  4\r\n" + rows[1] + ",  5\r\n");
    f.dlg.FileNext(path);
    f.Menu(QStringLiteral("mnuExamine"))->trigger();
    QWidget* examine = f.Require(QStringLiteral("fraExamine"));
    QVERIFY(examine->isVisible());
    auto* iv = f.Require<Grid>(QStringLiteral("grdIV"));
    QCOMPARE(iv->TextMatrix(1, 1), QStringLiteral("Level One"));
    // At the edge of its column: as wide as the column lets it be.
    QCOMPARE(iv->ColWidth(1), iv->WidthToShow(1, QStringLiteral("Level One"), false));
    QStringList cut = Cut(examine);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdAverageOver")), Qt::LeftButton);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCalculate")), Qt::LeftButton);
    QCOMPARE(iv->TextMatrix(1, 1), QStringLiteral("Level One"));
    cut << Cut(examine);
    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

// The longest names the wizard takes, on every screen that shows them, at the screens' own
// sizes: a 60-character title, ten variables of 60-character names with ten levels of
// 60-character names each, a 20-character prefix and 20-character subject ids.
void TextsFitTest::screensWithTheLongestNames() {
    auto sixty = [](const QString& start) {
        QString text = start + QStringLiteral(" of an experimental condition assigned by random draw");
        text.truncate(kMaxNameChars);
        return text;
    };
    ShellFixture f;
    ProjectFields fields;
    fields.abbr = QStringLiteral("Condition Experiment");
    QCOMPARE(fields.abbr.size(), 20);
    QByteArray header = "Sub ID's", rows[4];
    for (int v = 1; v <= 10; ++v) {
        QStringList variable{sixty(QStringLiteral("Variable %1").arg(v))};
        for (int l = 1; l <= 10; ++l) variable << sixty(QStringLiteral("Level %1").arg(l));
        fields.variables << variable;
        header += ", " + variable[0].toUtf8();
    }
    for (int s = 0; s < 4; ++s) {
        rows[s] = QStringLiteral("Subject Number %1-AB").arg(s + 1, 2, 10, QLatin1Char('0')).toUtf8();
        QCOMPARE(rows[s].size(), 20);
        for (int v = 1; v <= 10; ++v) rows[s] += ",  " + QByteArray::number(1 + s % 2);
        rows[s] += ",  " + QByteArray::number(s + 3) + "\r\n";
    }
    const QString title = sixty(QStringLiteral("Recall of long names")).left(kMaxTitleChars);
    QVERIFY(f.OpenProject(f.WriteProject(title, fields)));
    QCOMPARE(Q(f.win->State().vars.LevelName(10, 10)).size(), kMaxNameChars);
    const QString primary = f.PrimaryFor(title);
    const QString path = primary + QStringLiteral("/Condition Experiment Master.txt");
    ShellFixture::WriteFile(path, header + ", Net(Test 1)\r\n" + rows[0] + rows[1] + rows[2] + rows[3]);
    for (int s = 0; s < 4; ++s)
        ShellFixture::WriteFile(primary + QStringLiteral("/Sdata/Condition Experiment Sub#") + QString::fromUtf8(rows[s].left(20)) + ".dat");
    QStringList cut;

    // The variables editor as View Parameters shows it, each variable in turn.
    f.win->CallCommand(QStringLiteral("mnuView_Click"));
    for (int step = 1; step < 5; ++step) QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdNext1")), Qt::LeftButton);
    for (int v = 1; v <= 10; ++v) {
        QVERIFY(f.Require(QStringLiteral("lblVarLevel_10"))->isVisible());
        cut << Cut(f.Require(QStringLiteral("fraParam")));
        QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdReview")), Qt::LeftButton);
    }
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancel1")), Qt::LeftButton);

    // Which Means?
    f.dlg.FileNext(path);
    f.Menu(QStringLiteral("mnuExamine"))->trigger();
    QWidget* examine = f.Require(QStringLiteral("fraExamine"));
    QVERIFY(examine->isVisible());
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdAverageOver")), Qt::LeftButton);
    QVERIFY(f.Require(QStringLiteral("fraWhich"))->isVisible());
    cut << Cut(examine);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancel6")), Qt::LeftButton);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancelMeans")), Qt::LeftButton);

    // Create Master(s), its nominal group details and the group order of the loaded master.
    QVERIFY(f.win->CallCommand(QStringLiteral("mnuMaster_Click")));
    QVERIFY(f.Require(QStringLiteral("FraSaveMaster"))->isVisible());
    cut << Cut(f.win.get());
    f.Require<QCheckBox>(QStringLiteral("chkCombine"))->setChecked(true);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCreateMaster")), Qt::LeftButton);
    QVERIFY(f.Require(QStringLiteral("FraNomDet"))->isVisible());
    cut << Cut(f.Require(QStringLiteral("FraSaveMaster")));
    f.Require<QListWidget>(QStringLiteral("lstVarName"))->setCurrentRow(10);
    QCOMPARE(f.win->State().groups.SeparatingVariable, I16(10));
    f.win->State().groups.SubjectsPerGroup = 2;
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdNomCancel")), Qt::LeftButton);
    for (const char* prep : {"PrepItemOrder", "PrepCombOrder"}) {
        QVERIFY(f.win->CallCommand(QString::fromLatin1(prep)));
        QWidget* order = f.Require(QStringLiteral("fraOrder"));
        order->show();
        cut << Cut(f.Require(QStringLiteral("FraSaveMaster")));
        // The ids of the group order are drawn whole, not cut after their last whole character.
        auto* grid = f.Require<Grid>(QStringLiteral("grdOrder"));
        for (int r = 1; r < grid->Rows(); ++r)
            if (QString(prep) == QLatin1String("PrepCombOrder") && grid->TextMatrix(r, 2).startsWith(QLatin1String("Subject")))
                QCOMPARE(grid->ShownText(r, 2), grid->TextMatrix(r, 2));
        order->hide();
    }

    // Enter Subjects: each level step names its variable and levels; the grid screen lists them.
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdMastCancel")), Qt::LeftButton);
    f.Menu(QStringLiteral("mnuEnter"))->trigger();
    auto typeEnter = [&](const char* box, const QString& text) {
        auto* e = f.Require<QLineEdit>(QString::fromLatin1(box));
        e->clear();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    typeEnter("txtSub", QStringLiteral("Subject Number 09-AB"));
    for (int v = 1; v <= 10; ++v) {
        QVERIFY(f.Require(QStringLiteral("fraSubInfo"))->isVisible());
        cut << Cut(f.Require(QStringLiteral("fraSubInfo")));
        typeEnter("txtInfo", QString::number(1 + v % 10));
    }
    QVERIFY(f.Require(QStringLiteral("fraInput"))->isVisible());
    cut << Cut(f.Require(QStringLiteral("fraInput")));

    cut.removeDuplicates();
    // Each on a line of its own: the failure message holds only the first few.
    for (const QString& line : cut) qInfo().noquote() << line;
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    QVERIFY2(f.dlg.Unexpected().isEmpty(), qPrintable(f.dlg.Unexpected().join(" | ")));
}

// Step 5 of a new project as the user fills it: a variable and ten levels of the longest names
// the boxes take, next to the help text, at each stage of the editor.
void TextsFitTest::variablesEditorWithTheLongestNames() {
    ShellFixture f;
    auto typeEnter = [&](const char* box, const QString& text) {
        auto* e = f.Require<QLineEdit>(QString::fromLatin1(box));
        e->clear();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    const QString name = QStringLiteral("Condition assigned to each participant by a random draw at intake");
    f.Menu(QStringLiteral("mnuCreate"))->trigger();
    typeEnter("txtExp", name);
    const QString primary = f.root.filePath(QStringLiteral("data"));
    QDir().mkpath(primary);
    auto* path1 = f.Require<QLineEdit>(QStringLiteral("txtPath1"));
    path1->clear();
    QTest::keyClicks(path1, primary);
    QTest::keyClick(f.Require<QLineEdit>(QStringLiteral("txtPath2")), Qt::Key_Return);
    f.Require<QLineEdit>(QStringLiteral("txtTests"))->clear();
    QTest::keyClicks(f.Require<QLineEdit>(QStringLiteral("txtTests")), QStringLiteral("2"));
    typeEnter("txtItemmax", QStringLiteral("12"));
    f.Require<QPushButton>(QStringLiteral("cmdNext1"))->click();
    f.Require<QAbstractButton>(QStringLiteral("optMrkyes"))->click();
    QWidget* frame = f.Require(QStringLiteral("fraParam"));
    QStringList cut = Cut(frame);
    typeEnter("txtVariable", name);
    QCOMPARE(Q(f.win->State().vars.VarName(1)).size(), kMaxNameChars);
    cut << Cut(frame);
    for (int l = 1; l <= 10; ++l) {
        typeEnter("txtVariable", QStringLiteral("%1 ").arg(l) + name);
        if (l == 1 || l == 10) cut << Cut(frame);
    }
    QCOMPARE(Q(f.win->State().vars.LevelName(1, 10)).size(), kMaxNameChars);
    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    QVERIFY2(f.dlg.Unexpected().isEmpty(), qPrintable(f.dlg.Unexpected().join(" | ")));
}

namespace {

// A project with its variables (each of the levels given), a master of the subjects ids (at
// levels 1 and 2) and their subject files; returns the master's path.
QString WriteStudy(ShellFixture& f, const QString& title, const QString& abbr, const QStringList& variables,
                   const QStringList& levels, const QStringList& ids) {
    ProjectFields fields;
    fields.abbr = abbr;
    QByteArray master = "Sub ID's";
    for (const QString& v : variables) {
        fields.variables << QStringList{v} + levels;
        master += ", " + v.toUtf8();
    }
    master += ", Net(Test 1)\r\n";
    f.WriteProject(title, fields);
    for (qsizetype s = 0; s < ids.size(); ++s) {
        master += ids[s].toUtf8();
        for (qsizetype v = 0; v < variables.size(); ++v) master += ",  " + QByteArray::number(1 + (s + v) % 2);
        master += ",  " + QByteArray::number(s + 3) + "\r\n";
        ShellFixture::WriteFile(f.PrimaryFor(title) + QStringLiteral("/Sdata/") + abbr + QStringLiteral(" Sub#") + ids[s] + ".dat");
    }
    const QString path = f.PrimaryFor(title) + QStringLiteral("/") + abbr + QStringLiteral(" Master.txt");
    ShellFixture::WriteFile(path, master);
    return path;
}

// Where each control of a frame stands and whether it is shown.
QStringList Layout(QWidget* frame) {
    QStringList out;
    const QRect g = frame->geometry();
    out << QStringLiteral("%1 %2,%3 %4x%5").arg(frame->objectName()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->objectName().isEmpty()) continue;
        const QRect r = w->geometry();
        out << QStringLiteral("%1 %2 %3,%4 %5x%6")
                   .arg(w->objectName(), w->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"))
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height());
    }
    std::sort(out.begin() + 1, out.end());  // raising a control reorders the children
    return out;
}

}  // namespace

// The screens that come from the open project, shown for a project of ten variables of
// 60-character names, a 60-character title and ids of 20 characters, and then for one of two
// short variables and short ids; and the two order editors after each other. Each is set from
// the project and the editor being opened: "Which Means?" offers the open project's variables
// alone, and an order editor is laid out as when it is opened first, its grid as wide as its
// columns, no label or box over another control.
void TextsFitTest::screensShownAgainForAnotherProject() {
    ShellFixture f;
    QStringList cut;
    QStringList longNames, longIds;
    for (int v = 1; v <= 10; ++v)
        longNames << QStringLiteral("Variable %1 of an experimental condition assigned by random draw").arg(v).left(kMaxNameChars);
    for (int s = 1; s <= 4; ++s) longIds << QStringLiteral("Subject Number %1-AB").arg(s, 2, 10, QLatin1Char('0'));
    const QString longTitle = QStringLiteral("Recall of long names of an experimental condition by a random draw").left(kMaxTitleChars);
    QCOMPARE(longTitle.size(), 60);
    QStringList longLevels;
    for (int l = 1; l <= 10; ++l) longLevels << QStringLiteral("Level %1 of an experimental condition assigned by random draw").arg(l).left(kMaxNameChars);
    const QString longMaster = WriteStudy(f, longTitle, QStringLiteral("Long"), longNames, longLevels, longIds);
    const QString shortMaster = WriteStudy(f, QStringLiteral("Two"), QStringLiteral("Two"), {QStringLiteral("Group"), QStringLiteral("Sex")},
                                           {QStringLiteral("First"), QStringLiteral("Second")},
                                           {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4")});

    auto examine = [&](const QString& master) {
        f.dlg.FileNext(master);
        f.Menu(QStringLiteral("mnuExamine"))->trigger();
        QVERIFY(f.Require(QStringLiteral("fraExamine"))->isVisible());
        QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdAverageOver")), Qt::LeftButton);
        QVERIFY(f.Require(QStringLiteral("fraWhich"))->isVisible());
        cut << Cut(f.Require(QStringLiteral("fraExamine")));
    };
    auto shownBoxes = [&] {
        QStringList shown;
        for (int i = 1; i <= 10; ++i) {
            auto* box = f.Require<QCheckBox>(QStringLiteral("chkWhich_%1").arg(i));
            if (box->isVisible()) shown << box->text() + (box->isChecked() ? QStringLiteral(" ticked") : QString());
        }
        return shown;
    };
    // Each order editor in turn; every opening of one is laid out as its first.
    QMap<QString, QStringList> first;
    auto order = [&](const char* prep, const QString& ids) {
        QVERIFY(f.win->CallCommand(QString::fromLatin1(prep)));
        QWidget* frame = f.Require(QStringLiteral("fraOrder"));
        frame->show();
        cut << Cut(f.Require(QStringLiteral("FraSaveMaster")));
        auto* grid = f.Require<Grid>(QStringLiteral("grdOrder"));
        int columns = 2 * grid->frameWidth() + grid->verticalHeader()->width() +
                      grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        for (int c = 0; c < grid->horizontalHeader()->count(); ++c) columns += grid->horizontalHeader()->sectionSize(c);
        QCOMPARE(grid->width(), columns);
        // Beside the buttons, the grid as tall as this editor lays it out.
        if (f.Require(QStringLiteral("cmdGoSerial"))->x() > grid->geometry().right())
            QCOMPARE(grid->height(), Twips(QString::fromLatin1(prep) == QLatin1String("PrepItemOrder") ? 3615 : 4215));
        const QString key = QString::fromLatin1(prep) + ids;
        const QStringList layout = Layout(frame);
        if (!first.contains(key)) first[key] = layout;
        QCOMPARE(layout, first[key]);
        QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancelOrder")), Qt::LeftButton);
    };
#define ORDER(prep, ids)                         \
    do {                                         \
        order(prep, ids);                        \
        if (QTest::currentTestFailed()) return;  \
    } while (false)

    // View Parameters at the variables and Enter Subjects at the first variable's levels: the
    // level names shown are the open project's alone.
    auto levelsShown = [&](const QString& prefix) {
        int shown = 0;
        for (int k = 1; k <= 10; ++k)
            if (auto* w = f.Find(prefix + QString::number(k)); w && w->isVisible()) ++shown;
        return shown;
    };
    auto variablesAndLevels = [&](int levels) {
        f.win->CallCommand(QStringLiteral("mnuView_Click"));
        for (int step = 1; step < 5; ++step) QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdNext1")), Qt::LeftButton);
        QCOMPARE(levelsShown(QStringLiteral("lblVarLevel_")), levels);
        cut << Cut(f.Require(QStringLiteral("fraParam")));
        QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancel1")), Qt::LeftButton);
        f.Menu(QStringLiteral("mnuEnter"))->trigger();
        auto* id = f.Require<QLineEdit>(QStringLiteral("txtSub"));
        id->clear();
        QTest::keyClicks(id, QStringLiteral("S9"));
        QTest::keyClick(id, Qt::Key_Return);
        QVERIFY(f.Require(QStringLiteral("fraVariables"))->isVisible());
        QCOMPARE(f.Require<QLabel>(QStringLiteral("lblVars"))->text().contains(QStringLiteral("Level 10 of")), levels == 10);
        cut << Cut(f.Require(QStringLiteral("fraSubInfo")));
        QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    };

    // The project of ten long variables: "Which Means?" left with Cancel; the order editors.
    QVERIFY(f.OpenProject(f.param + QStringLiteral("/") + longTitle + QStringLiteral(".prm")));
    variablesAndLevels(10);
    if (QTest::currentTestFailed()) return;
    examine(longMaster);
    QCOMPARE(shownBoxes().size(), 10);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancel6")), Qt::LeftButton);
    QVERIFY(f.win->CallCommand(QStringLiteral("mnuMaster_Click")));
    f.State().groups.SubjectsPerGroup = 2;
    ORDER("PrepItemOrder", QString());
    ORDER("PrepCombOrder", QStringLiteral("long"));
    // The buttons of a group order of long ids stand under its grid.
    QVERIFY(f.Require(QStringLiteral("cmdGoSerial"))->y() > f.Require(QStringLiteral("grdOrder"))->geometry().bottom());
    ORDER("PrepItemOrder", QString());
    ORDER("PrepCombOrder", QStringLiteral("long"));
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdMastCancel")), Qt::LeftButton);

    // The project of two short variables.
    QVERIFY(f.OpenProject(f.param + QStringLiteral("/Two.prm")));
    variablesAndLevels(2);
    if (QTest::currentTestFailed()) return;
    QVERIFY(f.win->CallCommand(QStringLiteral("mnuMaster_Click")));
    f.State().groups.SubjectsPerGroup = 2;
    ORDER("PrepItemOrder", QString());
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdMastCancel")), Qt::LeftButton);
    examine(shortMaster);
    QCOMPARE(shownBoxes(), (QStringList{QStringLiteral("1. Group. ticked"), QStringLiteral("2. Sex. ticked")}));
    for (int i = 3; i <= 10; ++i) QVERIFY(!f.Require<QCheckBox>(QStringLiteral("chkWhich_%1").arg(i))->isChecked());
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdUncheckAll")), Qt::LeftButton);
    QCOMPARE(shownBoxes(), (QStringList{QStringLiteral("1. Group."), QStringLiteral("2. Sex.")}));
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdUncheckAll")), Qt::LeftButton);
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCalculate")), Qt::LeftButton);
    // Both variables ticked: a row for each of the four combinations of their levels.
    auto* iv = f.Require<Grid>(QStringLiteral("grdIV"));
    QCOMPARE(iv->Rows(), 5);
    QCOMPARE(iv->TextMatrix(4, 2), QStringLiteral("Second"));
    QCOMPARE(iv->TextMatrix(1, 1), QStringLiteral("First"));
    QTest::mouseClick(f.Require<QPushButton>(QStringLiteral("cmdCancelMeans")), Qt::LeftButton);

    // The group order of short ids after the long ones, and the serial order after it; the
    // group size's frame offers this project's variables to keep groups apart.
    QVERIFY(f.win->CallCommand(QStringLiteral("mnuMaster_Click")));
    auto* separate = f.Require<QListWidget>(QStringLiteral("lstVarName"));
    QCOMPARE(separate->count(), 3);
    QCOMPARE(separate->item(2)->text(), QStringLiteral("Sex"));
    f.State().groups.SubjectsPerGroup = 2;
    ORDER("PrepCombOrder", QStringLiteral("short"));
    ORDER("PrepItemOrder", QString());
    ORDER("PrepCombOrder", QStringLiteral("short"));

    cut.removeDuplicates();
    for (const QString& line : cut) qInfo().noquote() << line;
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    QVERIFY2(f.dlg.Unexpected().isEmpty(), qPrintable(f.dlg.Unexpected().join(" | ")));
#undef ORDER
}

QTEST_MAIN(TextsFitTest)
#include "texts_fit_test.moc"
