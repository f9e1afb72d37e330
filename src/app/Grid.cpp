/*
 * Shows a grid of text cells through a QTableView over GridModel. Grid row 0 and column 0 become
 * the header sections, and model index (r, c) holds grid cell (r+1, c+1). Texts come from a stored
 * row-major vector, or from a source function whose single cells can be overridden. Grid keeps its
 * own current cell, selection rectangle and twip widths, and pushes them into the selection model
 * in ApplyCurrentAndSelection with syncing_ set, so the currentChanged and selectionChanged
 * overrides pass on only the user's moves, as RowColChange and SelChange. A QLabel placed in
 * updateGeometries shows cell (0,0). Sizes change only through SetRows and SetCols, which keep
 * colTwips_ one entry per column.
 */
#include "app/Grid.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStyleOptionHeader>
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/Platform.h"
#include "app/Widgets.h"

namespace velk {

// Every cell of the grid, row 0 and column 0 included; the view sees the scrolling cells
// as its items and row 0 and column 0 as its header sections.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Counts include the fixed row and column, so the view sees (rows-1) x (cols-1) items; 2 x 2
    // matches the four empty cells below.
    int rows = 2, cols = 2;
    // Cell (r, c) sits at r*cols + c: in a 3 x 4 grid, cell (2,1) is element 9. The vector is
    // emptied while a source is set.
    std::vector<QString> cells = std::vector<QString>(4);  // rows x cols, unless a source gives the texts
    std::function<QString(int, int)> source;
    QHash<qint64, QString> overrides;  // cells set while a source gives the texts
    // While true, Set tells the view nothing; EndFill then sends Changed once for every cell.
    bool filling = false;

    // The row goes in the upper 32 bits and the column in the lower 32: (3,5) gives
    // 0x0000000300000005. Resize takes the key apart the same way with >> 32 and & 0xffffffff.
    static qint64 Key(int r, int c) { return (static_cast<qint64>(r) << 32) | static_cast<quint32>(c); }
    // An override wins over the source. There is no bounds check here: Grid checks positions
    // before calling.
    QString Cell(int r, int c) const {
        if (!source) return cells[static_cast<size_t>(r) * cols + c];
        auto it = overrides.constFind(Key(r, c));
        return it != overrides.constEnd() ? *it : source(r, c);
    }

    // The flat table has no children. Row 0 is the horizontal header, so a grid of one row has no
    // items.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows - 1; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : cols - 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return QVariant();
        // Model index (0,0) is grid cell (1,1).
        if (role == Qt::DisplayRole) return Cell(index.row() + 1, index.column() + 1);
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role == Qt::DisplayRole) {
            // Horizontal section n shows row 0 of grid column n+1; vertical section n shows column
            // 0 of grid row n+1.
            if (o == Qt::Horizontal && section + 1 < cols) return Cell(0, section + 1);
            if (o == Qt::Vertical && section + 1 < rows) return Cell(section + 1, 0);
            return QVariant();
        }
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    }
    // No ItemIsEditable: texts change only through Set.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // A full model reset. With a source, only the overrides that fall outside the new size are
    // dropped. Stored texts are copied where the old and new sizes overlap, at the new stride:
    // growing 2 x 2 to 3 x 3 moves cell (1,1) from element 3 to element 4.
    void Resize(int r, int c) {
        beginResetModel();
        if (source) {
            for (auto it = overrides.begin(); it != overrides.end();) {
                if ((it.key() >> 32) >= r || (it.key() & 0xffffffff) >= static_cast<qint64>(c))
                    it = overrides.erase(it);
                else
                    ++it;
            }
            rows = r;
            cols = c;
            endResetModel();
            return;
        }
        std::vector<QString> next(static_cast<size_t>(r) * c);
        for (int i = 0; i < std::min(r, rows); ++i)
            for (int j = 0; j < std::min(c, cols); ++j) next[static_cast<size_t>(i) * c + j] = Cell(i, j);
        cells.swap(next);
        rows = r;
        cols = c;
        endResetModel();
    }
    // Positions are checked by Grid. Row 0 cells map to horizontal header sections, column 0 cells
    // to vertical ones, and the rest to items one up and one left. Cell (0,0) sends nothing; Grid
    // updates the corner label itself.
    void Set(int r, int c, const QString& text) {
        if (source)
            overrides.insert(Key(r, c), text);
        else
            cells[static_cast<size_t>(r) * cols + c] = text;
        if (filling) return;
        if (r == 0 && c > 0) emit headerDataChanged(Qt::Horizontal, c - 1, c - 1);
        else if (c == 0 && r > 0) emit headerDataChanged(Qt::Vertical, r - 1, r - 1);
        else if (r > 0 && c > 0) emit dataChanged(index(r - 1, c - 1), index(r - 1, c - 1), {Qt::DisplayRole});
    }
    // rows-2 and cols-2 are the last item and section indexes. The guards skip the empty ranges of
    // a grid that has only the fixed row or column.
    void Changed() {
        if (rows > 1 && cols > 1) emit dataChanged(index(0, 0), index(rows - 2, cols - 2), {Qt::DisplayRole});
        if (cols > 1) emit headerDataChanged(Qt::Horizontal, 0, cols - 2);
        if (rows > 1) emit headerDataChanged(Qt::Vertical, 0, rows - 2);
    }
};

// The room a cell's text loses to the margins drawn around it.
static int CellMargins(const QWidget* g) {
    // The focus-frame margin plus one pixel on each side. The delegate, ShownText and WidthToShow
    // all take it off, so measured widths and drawn texts agree.
    return 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
}

namespace {
// Draws a cell text that is too wide cut at its last whole character.
class WholeCharactersDelegate : public QStyledItemDelegate {
public:
    WholeCharactersDelegate(Grid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    // Replaces the text after the base class fills the option, so the shortened text is the one
    // painted, inside the cell rect less its margins.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = grid_->WholeCharactersIn(option->text, option->rect.width() - CellMargins(grid_));
    }

private:
    Grid* grid_;
};
}  // namespace

Grid::Grid(QWidget* parent) : QTableView(parent) {
    model_ = new GridModel(this);
    setModel(model_);
    // Scrolling by item makes the vertical scroll bar's value a count of rows, which TopRow and
    // SetTopRow rely on.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerItem);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ContiguousSelection);
    setSelectionBehavior(SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // One stop of the Tab order: Tab leaves the grid, the arrow keys move inside it.
    setTabKeyNavigation(false);
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        h->setHighlightSections(false);
        h->setSectionsClickable(false);
        h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Every row is one fixed height, so ShownRows can divide by defaultSectionSize.
    int rowHeight = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // Row 0's first cell: often a master's first header field, shown as it is written.
    corner_ = MakeTextLabel(this, "gridCorner");
    corner_->setAutoFillBackground(true);
    corner_->setBackgroundRole(QPalette::Button);
    corner_->setIndent(3);

    // One entry per grid column, column 0 included; -1 means the width is read from the view.
    colTwips_.assign(2, -1);
    // Starts on the first scrolling cell, with the selection collapsed to it.
    row_ = col_ = 1;
    selStartRow_ = selEndRow_ = selStartCol_ = selEndCol_ = 1;

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit TopRowChange(); });
    connect(this, &QAbstractItemView::clicked, this, [this] { emit Click(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit DblClick(); });
    // A user drag of a column border drops the width set in twips, so ColWidth reads the drawn
    // width. syncing_ keeps the grid's own resizes from clearing it. Section n is grid column n+1.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (!syncing_ && section + 1 < static_cast<int>(colTwips_.size())) colTwips_[static_cast<size_t>(section) + 1] = -1;
    });
    // Puts the initial current cell and selection into the new selection model.
    ApplyCurrentAndSelection();
}

Grid::~Grid() = default;

int Grid::Rows() const { return model_->rows; }
int Grid::Cols() const { return model_->cols; }

void Grid::SetRows(int rows) {
    rows = std::max(rows, 1);
    if (rows == model_->rows) return;
    // The model reset rebuilds the header's sections, so widths set in twips are applied again.
    // syncing_ keeps the sectionResized handler from taking them for user drags.
    syncing_ = true;
    model_->Resize(rows, model_->cols);
    for (int c = 1; c < model_->cols; ++c)
        if (colTwips_[static_cast<size_t>(c)] >= 0) horizontalHeader()->resizeSection(c - 1, Twips(colTwips_[static_cast<size_t>(c)]));
    syncing_ = false;
    ClampPositions();
    ApplyCurrentAndSelection();
}

void Grid::SetCols(int cols) {
    cols = std::max(cols, 1);
    if (cols == model_->cols) return;
    syncing_ = true;
    model_->Resize(model_->rows, cols);
    // Resized after the model, so the loop below reads -1 for new columns.
    colTwips_.resize(static_cast<size_t>(cols), -1);
    for (int c = 1; c < cols; ++c)
        if (colTwips_[static_cast<size_t>(c)] >= 0) horizontalHeader()->resizeSection(c - 1, Twips(colTwips_[static_cast<size_t>(c)]));
    syncing_ = false;
    corner_->setText(model_->Cell(0, 0));
    ClampPositions();
    ApplyCurrentAndSelection();
}

// After a shrink, keeps the current cell and the selection inside the grid. 0 is still allowed,
// for the fixed row and column.
void Grid::ClampPositions() {
    auto clampRow = [this](int& r) { r = std::clamp(r, 0, model_->rows - 1); };
    auto clampCol = [this](int& c) { c = std::clamp(c, 0, model_->cols - 1); };
    clampRow(row_);
    clampCol(col_);
    clampRow(selStartRow_);
    clampRow(selEndRow_);
    clampCol(selStartCol_);
    clampCol(selEndCol_);
}

// syncing_ keeps currentChanged and selectionChanged from echoing these changes back as user
// moves. A current cell in row 0 or column 0 has no item, so the view gets no current index.
void Grid::ApplyCurrentAndSelection() {
    syncing_ = true;
    QItemSelectionModel* sm = selectionModel();
    if (row_ >= 1 && col_ >= 1)
        sm->setCurrentIndex(model_->index(row_ - 1, col_ - 1), QItemSelectionModel::NoUpdate);
    else
        sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // Selection starts are raised to 1 because fixed cells have no items. A selection of rows 0..0
    // gives r1 = 1 > 0, so it is cleared.
    int r1 = std::max(selStartRow_, 1), c1 = std::max(selStartCol_, 1);
    if (r1 <= selEndRow_ && c1 <= selEndCol_)
        sm->select(QItemSelection(model_->index(r1 - 1, c1 - 1), model_->index(selEndRow_ - 1, selEndCol_ - 1)),
                   QItemSelectionModel::ClearAndSelect);
    else
        sm->clearSelection();
    syncing_ = false;
}

// Out-of-range rows are ignored. The signal comes after the view is updated, and only when the row
// changed.
void Grid::SetRow(int row) {
    if (row < 0 || row >= model_->rows) return;
    bool moved = row != row_;
    row_ = row;
    selStartRow_ = selEndRow_ = row_;
    selStartCol_ = selEndCol_ = col_;
    ApplyCurrentAndSelection();
    if (moved) emit RowColChange();
}

void Grid::SetCol(int col) {
    if (col < 0 || col >= model_->cols) return;
    bool moved = col != col_;
    col_ = col;
    selStartRow_ = selEndRow_ = row_;
    selStartCol_ = selEndCol_ = col_;
    ApplyCurrentAndSelection();
    if (moved) emit RowColChange();
}

QString Grid::TextMatrix(int row, int col) const {
    if (row < 0 || row >= model_->rows || col < 0 || col >= model_->cols) return QString();
    return model_->Cell(row, col);
}

void Grid::SetTextMatrix(int row, int col, const QString& text) {
    if (row < 0 || row >= model_->rows || col < 0 || col >= model_->cols) return;
    model_->Set(row, col, text);
    if (row == 0 && col == 0) corner_->setText(text);
}

void Grid::ClearTexts() {
    if (model_->source)
        SetTextSource(nullptr);
    else
        for (QString& s : model_->cells) s.clear();
    corner_->clear();
    model_->Changed();
}

void Grid::SetTextSource(std::function<QString(int row, int col)> source) {
    model_->overrides.clear();
    if (source) {
        std::vector<QString>().swap(model_->cells);
    } else {
        model_->cells.assign(static_cast<size_t>(model_->rows) * model_->cols, QString());
    }
    model_->source = std::move(source);
    corner_->setText(model_->Cell(0, 0));
    if (!model_->filling) model_->Changed();
}

void Grid::BeginFill() { model_->filling = true; }

void Grid::EndFill() {
    model_->filling = false;
    corner_->setText(model_->Cell(0, 0));
    model_->Changed();
}

void Grid::SetSelection(int startRow, int startCol, int endRow, int endCol) {
    // Ends are ordered and clamped: SetSelection(5,1,2,3) in a 4-row grid gives rows 2..3.
    // SelChange is sent only when the stored rectangle changed.
    int r1 = std::clamp(std::min(startRow, endRow), 0, model_->rows - 1);
    int r2 = std::clamp(std::max(startRow, endRow), 0, model_->rows - 1);
    int c1 = std::clamp(std::min(startCol, endCol), 0, model_->cols - 1);
    int c2 = std::clamp(std::max(startCol, endCol), 0, model_->cols - 1);
    bool changed = r1 != selStartRow_ || r2 != selEndRow_ || c1 != selStartCol_ || c2 != selEndCol_;
    selStartRow_ = r1;
    selEndRow_ = r2;
    selStartCol_ = c1;
    selEndCol_ = c2;
    ApplyCurrentAndSelection();
    if (changed) emit SelChange();
}

int Grid::TopRow() const {
    if (model_->rows <= 1) return 0;
    // With per-item scrolling the value counts the scrolling rows above the view, so value 0 is
    // row 1.
    return verticalScrollBar()->value() + 1;
}

void Grid::SetTopRow(int row) {
    if (row < 1 || row >= model_->rows) return;
    // The valueChanged connection then sends TopRowChange.
    verticalScrollBar()->setValue(row - 1);
}

// Example: a height of 200, a frame of 1, a header of 24 and rows of 20 give (198-24)/20 = 8 rows.
int Grid::ShownRows() const {
    // From the grid's own height, not the viewport's: a grid on a hidden frame is not laid out yet.
    int h = height() - 2 * frameWidth();
    // updateGeometries makes HeaderRowHeight the header's minimum height, so the larger of the two
    // is what it takes.
    if (!horizontalHeader()->isHidden()) h -= std::max(HeaderRowHeight(), horizontalHeader()->sizeHint().height());
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) h -= horizontalScrollBar()->sizeHint().height();
    return std::max(1, h / std::max(1, verticalHeader()->defaultSectionSize()));
}

// A width set in twips is returned as set. Otherwise the drawn pixels are converted; column 0 is
// the vertical header, 0 when hidden.
int Grid::ColWidth(int col) const {
    if (col < 0 || col >= model_->cols) return 0;
    int set = colTwips_[static_cast<size_t>(col)];
    if (set >= 0) return set;
    if (col == 0) return PixelsToTwips(verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    return PixelsToTwips(horizontalHeader()->sectionSize(col - 1));
}

void Grid::SetColWidth(int col, int twips) {
    if (col < 0 || col >= model_->cols) return;
    twips = std::max(twips, 0);
    colTwips_[static_cast<size_t>(col)] = twips;
    syncing_ = true;
    if (col == 0) {
        // Column 0 is the vertical header, so its width is fixed. updateGeometries then moves the
        // viewport and the corner label to match.
        verticalHeader()->setFixedWidth(Twips(twips));
        updateGeometries();
    } else {
        horizontalHeader()->resizeSection(col - 1, Twips(twips));
    }
    syncing_ = false;
}

int Grid::WidthToShow(int col, const QString& text, bool inHeader) const {
    int pixels;
    if (col == 0 || inHeader) {
        const QHeaderView* h = col == 0 ? verticalHeader() : horizontalHeader();
        // A header has its margin on both sides. A cell has CellMargins plus one pixel for its
        // grid line.
        pixels = TextPixels(h->font(), text) + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    } else {
        pixels = TextPixels(font(), text) + CellMargins(this) + (showGrid() ? 1 : 0);
    }
    // Rounded up, so that the pixels SetColWidth gives back are never fewer.
    int twips = PixelsToTwips(pixels);
    while (Twips(twips) < pixels) ++twips;
    return twips;
}

void Grid::ScrollToStart() {
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    SetTopRow(1);
}

void Grid::CutAtWholeCharacters() {
    wholeCharacters_ = true;
    // No ellipsis from the view: the delegate cuts the text. The delegate has the grid as parent.
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new WholeCharactersDelegate(this));
}

// Drops one character at a time from the end until the text fits in the grid's font. If nothing
// fits, the result is empty.
QString Grid::WholeCharactersIn(const QString& text, int pixels) const {
    const QFontMetrics fm(font());
    QString shown = text;
    while (!shown.isEmpty() && fm.horizontalAdvance(shown) > pixels) shown.chop(1);
    return shown;
}

QString Grid::ShownText(int row, int col) const {
    const QString text = TextMatrix(row, col);
    // Fixed cells, and grids not set to cut, show their whole text.
    if (!wholeCharacters_ || row < 1 || col < 1) return text;
    const int cell = horizontalHeader()->sectionSize(col - 1) - (showGrid() ? 1 : 0);
    return WholeCharactersIn(text, cell - CellMargins(this));
}

void Grid::keyPressEvent(QKeyEvent* event) {
    // The event is unaccepted before KeyDown so a handler's accept() can be seen. It is accepted
    // again before the base class handles the key as usual.
    event->setAccepted(false);
    emit KeyDown(event);
    if (event->isAccepted()) return;
    event->setAccepted(true);
    QTableView::keyPressEvent(event);
}

// The height a header section of one line has; the header takes it even without sections,
// so that row 0 is drawn (as the corner cell) in a grid of the fixed column alone.
int Grid::HeaderRowHeight() const {
    // Measured on a one-line "X" in the bold header font.
    QHeaderView* header = horizontalHeader();
    QStyleOptionHeader opt;
    opt.initFrom(header);
    QFont bold = header->font();
    bold.setBold(true);  // as the header measures its sections
    opt.fontMetrics = QFontMetrics(bold);
    opt.text = QStringLiteral("X");
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).height();
}

void Grid::updateGeometries() {
    // Set before the base class lays out the headers, so the header row is there even with no
    // sections.
    horizontalHeader()->setMinimumHeight(HeaderRowHeight());
    QTableView::updateGeometries();
    // corner_ is null until the constructor makes it.
    if (!corner_) return;
    int w = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    int h = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    // Covers the corner where the two headers meet, inside the frame. It is hidden when either
    // header has no size there.
    corner_->setGeometry(frameWidth(), frameWidth(), w, h);
    corner_->setVisible(w > 0 && h > 0);
    // Kept above the headers and viewport, which lie in the same place.
    corner_->raise();
}

// Only the user's moves get past syncing_. They are converted to grid coordinates and reported
// once per real change.
void Grid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid()) return;
    int r = current.row() + 1, c = current.column() + 1;
    if (r == row_ && c == col_) return;
    row_ = r;
    col_ = c;
    emit RowColChange();
}

// Not syncing_, so the change came from the user. The grid keeps one rectangle: the box around
// every range. Model ranges of rows 0..1 and 3..3 become grid rows 1..4. An empty selection
// collapses to the current cell.
void Grid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (syncing_) return;
    const QItemSelection all = selectionModel()->selection();
    int r1 = row_, r2 = row_, c1 = col_, c2 = col_;
    if (!all.isEmpty()) {
        r1 = c1 = INT_MAX;
        r2 = c2 = -1;
        for (const QItemSelectionRange& range : all) {
            r1 = std::min(r1, range.top() + 1);
            r2 = std::max(r2, range.bottom() + 1);
            c1 = std::min(c1, range.left() + 1);
            c2 = std::max(c2, range.right() + 1);
        }
    }
    if (r1 == selStartRow_ && r2 == selEndRow_ && c1 == selStartCol_ && c2 == selEndCol_) return;
    selStartRow_ = r1;
    selEndRow_ = r2;
    selStartCol_ = c1;
    selEndCol_ = c2;
    emit SelChange();
}

}  // namespace velk
