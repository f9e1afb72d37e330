// The cell grid the screens share: sizes, texts, fixed row and column, current cell,
// selection, top row, widths and the key hook.
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/Grid.h"
#include "app/Platform.h"

using namespace velk;

// Grid's row 0 and column 0 are fixed: they show as header sections and the corner label, not as
// model cells, so each model index is one row and one column below its TextMatrix address.
class GridTest : public QObject {
    Q_OBJECT

private slots:
    void textsSurviveResizingAndFixedCellsAreHeaders() {
        Grid g;
        QCOMPARE(g.Rows(), 2);
        QCOMPARE(g.Cols(), 2);
        g.SetRows(4);
        g.SetCols(3);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) g.SetTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
        // With 4 rows and 3 columns the model holds only the 3 by 2 movable cells. Model (0,0) is
        // grid (1,1), horizontal section 1 is grid (0,2), vertical section 2 is grid (3,0), and
        // grid (0,0) is the corner label.
        QCOMPARE(g.model()->rowCount(), 3);
        QCOMPARE(g.model()->columnCount(), 2);
        QCOMPARE(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("0,2"));
        QCOMPARE(g.model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("3,0"));
        QCOMPARE(g.model()->index(0, 0).data().toString(), QStringLiteral("1,1"));
        QCOMPARE(g.findChild<QLabel*>(QStringLiteral("gridCorner"))->text(), QStringLiteral("0,0"));

        // Shrinking to 3 rows drops row 3, and widening to 5 columns keeps every stored text, so
        // (2,2) still reads back while the new column 4 reads empty.
        g.SetRows(3);
        g.SetCols(5);
        QCOMPARE(g.TextMatrix(2, 2), QStringLiteral("2,2"));
        QCOMPARE(g.TextMatrix(2, 4), QString());
        QCOMPARE(g.TextMatrix(3, 0), QString());  // outside reads empty
        g.SetTextMatrix(9, 9, QStringLiteral("ignored"));
        // Asking for no rows leaves one, and the fixed row's texts, such as (0,1), are kept
        // through the shrink.
        g.SetRows(0);
        QCOMPARE(g.Rows(), 1);  // the fixed row stays
        QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("0,1"));

        g.SetRows(3);
        // A text written between BeginFill and EndFill shows through the model once EndFill
        // returns.
        g.BeginFill();
        g.SetTextMatrix(1, 1, QStringLiteral("filled"));
        g.EndFill();
        QCOMPARE(g.model()->index(0, 0).data().toString(), QStringLiteral("filled"));
        // ClearTexts empties the stored texts; the grid's size is not part of this check.
        g.ClearTexts();
        QCOMPARE(g.TextMatrix(1, 1), QString());
    }

    void textsFromASource() {
        Grid g;
        g.SetRows(3);
        g.SetCols(3);
        g.SetTextMatrix(1, 1, QStringLiteral("stored"));
        // Once a source is set, cells are read from it: the stored "stored" at (1,1) is hidden,
        // and horizontal section 0 shows grid (0,1) as "0/1".
        g.SetTextSource([](int r, int c) { return QStringLiteral("%1/%2").arg(r).arg(c); });
        QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("1/1"));
        QCOMPARE(g.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("0/1"));
        g.SetTextMatrix(2, 2, QStringLiteral("override"));
        // Row 99999 reads "99999/2" from the source, while (2,2) keeps the text written over the
        // source.
        g.SetRows(100000);  // nothing is copied
        QCOMPARE(g.TextMatrix(99999, 2), QStringLiteral("99999/2"));
        QCOMPARE(g.TextMatrix(2, 2), QStringLiteral("override"));
        // Cutting to 2 rows and growing back to 3 drops row 2's override, so (2,2) falls back to
        // the source's "2/2".
        g.SetRows(2);
        g.SetRows(3);
        QCOMPARE(g.TextMatrix(2, 2), QStringLiteral("2/2"));  // the override went with its row
        // With no source, cells read empty, so the "stored" text written before the source was set
        // is gone, and written texts are kept again.
        g.SetTextSource(nullptr);
        QCOMPARE(g.TextMatrix(1, 1), QString());
        g.SetTextMatrix(1, 1, QStringLiteral("again"));
        QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("again"));
    }

    void currentCellAndSelection() {
        Grid g;
        g.SetRows(6);
        g.SetCols(4);
        g.resize(400, 300);
        g.show();
        // The spies count the grid's own signals for a current-cell move and a selection change.
        QSignalSpy moved(&g, &Grid::RowColChange);
        QSignalSpy selected(&g, &Grid::SelChange);

        g.SetRow(3);
        g.SetCol(2);
        // Each of SetRow and SetCol emits one RowColChange, two in all.
        QCOMPARE(moved.count(), 2);
        g.SetText(QStringLiteral("here"));
        QCOMPARE(g.TextMatrix(3, 2), QStringLiteral("here"));
        QCOMPARE(g.Text(), QStringLiteral("here"));
        // With no selection made, the selection is the current cell (3,2).
        QCOMPARE(g.SelStartRow(), 3);
        QCOMPARE(g.SelEndCol(), 2);
        g.SetRow(0);  // the fixed row can be addressed by the program
        g.SetText(QStringLiteral("head"));
        QCOMPARE(g.TextMatrix(0, 2), QStringLiteral("head"));
        // Row 7 lies past the 6 rows, so the current row stays at 0.
        g.SetRow(7);
        QCOMPARE(g.Row(), 0);

        // The corners are given in reverse. The Sel values come back ordered as rows 2..4 and
        // columns 1..3, which makes 3 by 3, or 9 selected model indexes.
        g.SetSelection(4, 3, 2, 1);
        QCOMPARE(g.SelStartRow(), 2);
        QCOMPARE(g.SelEndRow(), 4);
        QCOMPARE(g.SelStartCol(), 1);
        QCOMPARE(g.SelEndCol(), 3);
        QCOMPARE(g.selectionModel()->selectedIndexes().size(), 9);
        QVERIFY(selected.count() >= 1);

        // The user: a click makes a cell current, shift+click extends the selection.
        moved.clear();
        selected.clear();
        // Model (0,0) is grid (1,1), so the click makes (1,1) current. The shift+click on model
        // (2,1), which is grid (3,2), then stretches the selection over rows 1..3 and columns
        // 1..2.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(0, 0)).center());
        QCOMPARE(g.Row(), 1);
        QCOMPARE(g.Col(), 1);
        QCOMPARE(moved.count(), 1);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          g.visualRect(g.model()->index(2, 1)).center());
        QCOMPARE(g.SelStartRow(), 1);
        QCOMPARE(g.SelEndRow(), 3);
        QCOMPARE(g.SelEndCol(), 2);
        QVERIFY(selected.count() >= 1);
    }

    void topRowAndWidths() {
        Grid g;
        g.SetRows(60);
        g.SetCols(3);
        g.resize(300, 200);
        g.show();
        // The top row starts at 1, the first row below the fixed one.
        QCOMPARE(g.TopRow(), 1);
        QSignalSpy scrolled(&g, &Grid::TopRowChange);
        // Scrolling to row 10 emits one TopRowChange.
        g.SetTopRow(10);
        QCOMPARE(g.TopRow(), 10);
        QCOMPARE(scrolled.count(), 1);
        // Row 0 is the fixed row and cannot be scrolled to the top, so TopRow stays 10.
        g.SetTopRow(0);
        QCOMPARE(g.TopRow(), 10);

        // Widths are in twips. Grid column 2 is header section 1, and its pixel size is what Twips
        // gives for 1500.
        g.SetColWidth(2, 1500);
        QCOMPARE(g.ColWidth(2), 1500);
        QCOMPARE(g.horizontalHeader()->sectionSize(1), Twips(1500));
        // Column 0 is the fixed column with no header section, yet its width is still kept and
        // read back.
        g.SetColWidth(0, 975);
        QCOMPARE(g.ColWidth(0), 975);
        g.SetCols(4);  // widths set stay with their columns
        QCOMPARE(g.horizontalHeader()->sectionSize(1), Twips(1500));
    }

    void keysCanBeTakenBeforeTheGridActs() {
        Grid g;
        g.SetRows(5);
        g.SetCols(3);
        g.show();
        g.setFocus();
        bool swallow = true;
        connect(&g, &Grid::KeyDown, &g, [&](QKeyEvent* e) {
            if (swallow && e->key() == Qt::Key_Down) e->accept();
        });
        // The current row starts at 1, and a Down that the handler accepts leaves it there.
        QTest::keyClick(&g, Qt::Key_Down);
        QCOMPARE(g.Row(), 1);
        swallow = false;
        QTest::keyClick(&g, Qt::Key_Down);
        QCOMPARE(g.Row(), 2);
    }

    // A grid is one stop of the Tab order: Tab and Shift+Tab leave it from any cell, the arrow
    // keys move inside it.
    void gridIsOneTabStop() {
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("Before"), &window);
        auto* g = new Grid(&window);
        auto* after = new QPushButton(QStringLiteral("After"), &window);
        g->SetRows(5);
        g->SetCols(5);
        window.show();
        g->setFocus();
        g->SetRow(2);
        g->SetCol(2);
        // Arrows move the current cell inside the grid: from (2,2), Right and then Down reach
        // (3,3).
        QTest::keyClick(g, Qt::Key_Right);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->Row(), 3);
        QCOMPARE(g->Col(), 3);
        // Tab leaves for the next widget even though cells lie to the right.
        QTest::keyClick(g, Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), after);
        g->setFocus();
        // Shift+Tab leaves backwards, and the current cell stays at (3,3).
        QTest::keyClick(g, Qt::Key_Backtab);
        QCOMPARE(window.focusWidget(), before);
        QCOMPARE(g->Row(), 3);
        QCOMPARE(g->Col(), 3);
    }

    // A grid that cuts at whole characters draws as many whole X's as its cell holds.
    void textCutAtWholeCharacters() {
        Grid g;
        g.SetRows(2);
        g.SetCols(3);
        // At 300 twips, column 1 is too narrow for seven X's.
        g.SetColWidth(1, 300);
        g.SetTextMatrix(1, 1, QStringLiteral("XXXXXXX"));
        g.SetTextMatrix(1, 2, QStringLiteral("X"));
        // Before CutAtWholeCharacters, the shown text is the stored text.
        QCOMPARE(g.ShownText(1, 1), g.TextMatrix(1, 1));
        g.CutAtWholeCharacters();
        const QString shown = g.ShownText(1, 1);
        // After the cut, the shown text is a shorter prefix of whole X's. A single X that fits
        // stays whole, and the stored text is unchanged.
        QVERIFY(!shown.isEmpty() && shown.size() < 7 && QStringLiteral("XXXXXXX").startsWith(shown));
        QCOMPARE(g.ShownText(1, 2), QStringLiteral("X"));
        QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("XXXXXXX"));
    }
};

QTEST_MAIN(GridTest)
#include "grid_test.moc"
