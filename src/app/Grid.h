#pragma once
#include <QTableView>
#include <QString>
#include <functional>
#include <vector>

class QLabel;

namespace velk {

class GridModel;

// The cell grid of the screens: Rows x Cols cells of text, indexed from 0, with row 0 and
// column 0 fixed (drawn as headers that do not scroll, the corner cell included); a current
// cell (Row, Col), a rectangular selection, the first scrolling row shown (TopRow) and
// column widths in twips. The program writes the cells; the user moves and selects.
// Positions outside the grid are ignored by the setters and read as empty text.
class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // Size. Texts inside the new size are kept; at least the fixed row and column stay.
    int Rows() const;
    void SetRows(int rows);
    int Cols() const;
    void SetCols(int cols);

    // The current cell. Setting it collapses the selection to it, as a click does.
    int Row() const { return row_; }
    void SetRow(int row);
    int Col() const { return col_; }
    void SetCol(int col);

    // Text of the current cell, and of any cell.
    QString Text() const { return TextMatrix(row_, col_); }
    void SetText(const QString& text) { SetTextMatrix(row_, col_, text); }
    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);
    // Every cell empty.
    void ClearTexts();
    // Texts drawn from a function of (row, col) instead of being stored, for grids too large
    // to copy cell by cell; SetTextMatrix still overrides single cells. An empty function
    // goes back to stored texts, every cell empty.
    void SetTextSource(std::function<QString(int row, int col)> source);
    // Many cells at once: between BeginFill and EndFill the view is told once, at the end.
    void BeginFill();
    void EndFill();

    // The selection, start <= end, inside the scrolling cells.
    int SelStartRow() const { return selStartRow_; }
    int SelEndRow() const { return selEndRow_; }
    int SelStartCol() const { return selStartCol_; }
    int SelEndCol() const { return selEndCol_; }
    void SetSelection(int startRow, int startCol, int endRow, int endCol);
    void SetSelStartRow(int row) { SetSelection(row, selStartCol_, selEndRow_, selEndCol_); }
    void SetSelEndRow(int row) { SetSelection(selStartRow_, selStartCol_, row, selEndCol_); }
    void SetSelStartCol(int col) { SetSelection(selStartRow_, col, selEndRow_, selEndCol_); }
    void SetSelEndCol(int col) { SetSelection(selStartRow_, selStartCol_, selEndRow_, col); }

    // The first scrolling row shown (1 when at the top; 0 when the grid has no scrolling row).
    int TopRow() const;
    void SetTopRow(int row);

    // How many scrolling rows the grid shows whole at its present height (at least 1), its
    // header row and a horizontal scroll bar that is always on taken off.
    int ShownRows() const;

    // Column widths in twips; column 0 is the fixed column.
    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    // The width in twips column col needs to show text whole: the text in the font it is drawn
    // in, with the margins the view draws around it (a header's, or a cell's and its grid line).
    // inHeader: the text stands in row 0.
    int WidthToShow(int col, const QString& text, bool inHeader) const;
    // Scrolled back to the first column and the first scrolling row.
    void ScrollToStart();
    // A cell text wider than its cell is drawn cut after the last character that fits whole,
    // without an ellipsis (the cell keeps its whole text).
    void CutAtWholeCharacters();
    // The text cell (row, col) of the scrolling cells shows as it is drawn.
    QString ShownText(int row, int col) const;
    // text cut to the characters that fit whole in pixels, when wider.
    QString WholeCharactersIn(const QString& text, int pixels) const;

signals:
    void RowColChange();
    void SelChange();
    void TopRowChange();
    // Before the grid acts on a key; accept() the event to keep the grid from acting on it.
    void KeyDown(QKeyEvent* event);
    void Click();
    void DblClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void ApplyCurrentAndSelection();
    int HeaderRowHeight() const;
    void ClampPositions();

    GridModel* model_ = nullptr;
    QLabel* corner_ = nullptr;
    std::vector<int> colTwips_;  // width last set per column, -1 = as drawn
    int row_ = 0, col_ = 0;
    int selStartRow_ = 0, selEndRow_ = 0, selStartCol_ = 0, selEndCol_ = 0;
    bool syncing_ = false;
    bool wholeCharacters_ = false;
};

}  // namespace velk
