// Every caption fits its control in the application's font: no label, button, check box or
// column header of any screen is cut.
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
#include "support/EntryDriver.h"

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
    for (QWidget* w : all) {
        if (w->width() <= 1) continue;
        const QFontMetrics fm(w->font());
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
            const QFontMetrics hfm(g->horizontalHeader()->font());
            for (int c = 0; c < g->Cols(); ++c) {
                const QString text = g->TextMatrix(0, c);
                if (!text.isEmpty() && hfm.horizontalAdvance(text) + 4 > g->ColWidth(c))
                    cut << Where(g) + QStringLiteral(" column %1: ").arg(c) + text;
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

QTEST_MAIN(TextsFitTest)
#include "texts_fit_test.moc"
