#include "masters/ui/OrderEditorScreen.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "app/Grid.h"
#include "app/Platform.h"
#include "app/Widgets.h"
#include "common/Numbers.h"
#include "masters/MasterRun.h"
#include "masters/ui/CreateMasterScreen.h"

namespace velk {

namespace {

const QString kTitle = QStringLiteral("VELK");


Icon ToIcon(OrderIcon icon) {
    switch (icon) {
        case OrderIcon::Information: return Icon::Information;
        case OrderIcon::Exclamation: return Icon::Exclamation;
        case OrderIcon::None: break;
    }
    return Icon::None;
}

}  // namespace

OrderEditorScreen::OrderEditorScreen(Shell& shell, QWidget* parent)
    : QObject(parent), shell_(shell), s_(shell.State()), random_(std::make_unique<ClockUniformSource>()) {
    setObjectName(QStringLiteral("OrderEditorScreen"));
    Build();
    shell_.RegisterCommand(QStringLiteral("PrepItemOrder"), [this] { PrepItemOrder(); });
    shell_.RegisterCommand(QStringLiteral("PrepCombOrder"), [this] { PrepCombOrder(); });
}

OrderEditorScreen* InstallOrderEditorScreen(Shell& shell) {
    QWidget* parent = shell.WorkArea()->findChild<QWidget*>(QStringLiteral("FraSaveMaster"));
    return new OrderEditorScreen(shell, parent ? parent : shell.WorkArea());
}

// ---------------------------------------------------------------------------------------
// Layout

void OrderEditorScreen::Build() {
    auto* parent = qobject_cast<QWidget*>(this->parent());
    // Laid over the Create Master(s) screen: the keys stay among its own controls.
    frame_ = MakeOverlay(parent, "fraOrder", 600, 120, 6015, 5775);
    frame_->setFrameShape(QFrame::StyledPanel);
    frame_->hide();
    QWidget* f = frame_;

    lblOrder_ = MakeLabel(f, "lblOrder", QString(), 720, 360, 4455, 615);
    lblOrder_->setWordWrap(false);
    lblOrder_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont heading(QStringLiteral("MS Sans Serif"));
    heading.setPointSizeF(18);
    lblOrder_->setFont(heading);
    PlaceTwips(lblOrder_, 720, 360, 4455, 615);

    grdOrder_ = new Grid(f);
    grdOrder_->setObjectName(QStringLiteral("grdOrder"));
    grdOrder_->CutAtWholeCharacters();
    PlaceTwips(grdOrder_, 325, 1080, 2655, 3615);
    grdOrder_->SetTextSource([this](int r, int c) { return Q(view_.grid.Text(r, c)); });
    connect(grdOrder_, &Grid::RowColChange, this, [this] { Pull(); });
    connect(grdOrder_, &Grid::SelChange, this, [this] { Pull(); });
    // The grid is never typed into: whatever key it reports, the focus goes back.
    connect(grdOrder_, &Grid::KeyDown, this, [this](QKeyEvent*) { FocusBack(); });
    grdOrder_->viewport()->installEventFilter(this);
    grdOrder_->horizontalHeader()->viewport()->installEventFilter(this);
    grdOrder_->verticalHeader()->viewport()->installEventFilter(this);

    cmdAscend_ = MakeButton(f, "cmdAscend", QStringLiteral("Ascending Order"), 3360, 1080, 2055, 495);
    auto* reset = MakeButton(f, "cmdResetOrder", QStringLiteral("Start Over"), 3360, 1680, 2055, 495);
    auto* load = MakeButton(f, "cmdLoadOrder", QStringLiteral("Load Existing Order"), 3360, 2280, 2055, 495);
    auto* save = MakeButton(f, "cmdSaveOrder", QStringLiteral("Save New Order"), 3360, 2880, 2055, 495);
    cmdCutPaste_ = MakeButton(f, "cmdCutPaste", QStringLiteral("Cut/Paste"), 3360, 3480, 2055, 495);
    cmdInsSpace_ = MakeButton(f, "cmdInsSpace", QStringLiteral("Insert "), 3360, 4080, 975, 495);
    cmdDelSpace_ = MakeButton(f, "cmdDelSpace", QStringLiteral("Delete"), 4440, 4080, 975, 495);
    cmdAsIs_ = MakeButton(f, "cmdAsIs", QStringLiteral("Copy all data from As Is"), 3360, 4080, 2055, 495);
    cmdAsIs_->hide();
    auto* ok = MakeButton(f, "cmdGoSerial", QStringLiteral("OK"), 3360, 4800, 975, 495);
    auto* cancel = MakeButton(f, "cmdCancelOrder", QStringLiteral("Cancel"), 4440, 4800, 975, 495);

    // Three lines at the interface font, between the grid and the project's name (PlaceFoot).
    lblSerOrder_ = MakeLabel(f, "lblSerOrder", QStringLiteral("Enter the order number to go into the selected cell here ---->"),
                             360, 4740, 2265, 630);
    txtSerOrder_ = MakeBox(f, "txtSerOrder", 2640, 4995, 495, 375);
    txtSerOrder_->installEventFilter(this);
    // Under the buttons too, and two lines down to the frame's foot, so that a long title shows whole.
    lblProjectName_ = MakeLabel(f, "lblProjectName_2", QString(), 360, 5370, 5295, 390);
    PlaceFoot();

    connect(cmdAscend_, &QPushButton::clicked, this, [this] { cmdAscend_Click(); });
    connect(reset, &QPushButton::clicked, this, [this] { cmdResetOrder_Click(); });
    connect(load, &QPushButton::clicked, this, [this] { cmdLoadOrder_Click(); });
    connect(save, &QPushButton::clicked, this, [this] { cmdSaveOrder_Click(); });
    connect(cmdCutPaste_, &QPushButton::clicked, this, [this] { cmdCutPaste_Click(); });
    connect(cmdInsSpace_, &QPushButton::clicked, this, [this] { cmdInsSpace_Click(); });
    connect(cmdDelSpace_, &QPushButton::clicked, this, [this] { cmdDelSpace_Click(); });
    connect(cmdAsIs_, &QPushButton::clicked, this, [this] { cmdAsIs_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { cmdGoSerial_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdCancelOrder_Click(); });

    buttons_ = {cmdAscend_, reset, load, save, cmdCutPaste_, cmdInsSpace_, cmdDelSpace_, cmdAsIs_, ok, cancel};
    for (QPushButton* b : buttons_) b->setProperty("velkPlace", b->geometry());

    // Right-click help; the frame, the heading, the grid and cmdAscend take theirs from the mode.
    help_ = {{lblSerOrder_, 503}, {cmdInsSpace_, 501}, {cmdDelSpace_, 502}, {reset, 506}, {load, 507},
             {save, 508},         {cmdCutPaste_, 509}, {ok, 511},          {cmdAsIs_, 514}, {cancel, 585}};
    for (QObject* w : help_.keys()) w->installEventFilter(this);
    for (QObject* w : {static_cast<QObject*>(frame_), static_cast<QObject*>(lblOrder_),
                       static_cast<QObject*>(cmdAscend_)})
        w->installEventFilter(this);
}

int OrderEditorScreen::TextTwips(const QString& text) const {
    double dpi = 96.0;
    if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchX();
    if (dpi <= 0) dpi = 96.0;
    // The text as the grid draws it, with the margins its headers keep on either side.
    const QHeaderView* header = grdOrder_->horizontalHeader();
    const double margins = 2.0 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const double pixels = TextPixels(header->font(), text) + margins;
    return static_cast<int>(RoundHalfEven(pixels * 1440.0 / dpi));
}

void OrderEditorScreen::SetColumnWidths() {
    // Each column at its width, widened where its header or its "XXXXXXX" would not show whole
    // at the interface font; the grid scrolls sideways when they no longer fit its width.
    std::vector<int> widths;
    if (view_.SerialMode()) {
        for (const char* text : {"Item #", "Ascending", "New Order"})
            widths.push_back(TextTwips(QString::fromLatin1(text)) + 60);
    } else {
        const int narrow = TextTwips(QStringLiteral("Levels"));
        const int wide = TextTwips(QStringLiteral("New Orders"));
        widths = {narrow, narrow, wide, wide};
    }
    for (size_t c = 0; c < widths.size(); ++c) {
        const int col = static_cast<int>(c);
        int width = std::max(widths[c], grdOrder_->WidthToShow(col, grdOrder_->TextMatrix(0, col), true));
        if (!view_.SerialMode() && col > 0) width = std::max(width, grdOrder_->WidthToShow(col, QStringLiteral("XXXXXXX"), false));
        grdOrder_->SetColWidth(col, width);
    }
    if (!view_.SerialMode()) {
        // The As Is and New Order columns as wide as the widest id, as far as the screen's width
        // goes; an id wider still is cut after its last whole character.
        int ids = 0;
        for (int r = 1; r < grdOrder_->Rows(); ++r) ids = std::max(ids, grdOrder_->WidthToShow(2, grdOrder_->TextMatrix(r, 2), false));
        const QWidget* screen = frame_->parentWidget();
        const int room = (screen ? screen->width() : frame_->width()) - 4 * Twips(120) - 2 * grdOrder_->frameWidth() -
                         grdOrder_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdOrder_) -
                         Twips(grdOrder_->ColWidth(0)) - Twips(grdOrder_->ColWidth(1));
        const int most = std::max(grdOrder_->ColWidth(2), PixelsToTwips(room / 2) - 15);
        for (int col : {2, 3}) grdOrder_->SetColWidth(col, std::max(grdOrder_->ColWidth(col), std::min(ids, most)));
    }
    FitGrid();
}

// The grid as wide as its columns, its frame and a vertical scroll bar: every column, the New
// Order column the user fills above all, is in view without scrolling sideways, and no empty
// strip stands beside the last. The buttons stand to its right, and the frame widens (towards the
// left first) when they would pass its edge; when the screen is too narrow for both (ids of many
// characters), the frame takes the screen's width and the buttons stand under the grid, three to
// a row. Everything starts from this editor's own layout each time: nothing the other editor
// laid out before stays.
void OrderEditorScreen::FitGrid() {
    QFrame* f = frame_;
    auto* screen = f->parentWidget();
    PlaceTwips(f, 600, 120, 6015, 5775);
    MoveTwips(lblOrder_, 720, 360);
    for (QPushButton* b : buttons_) b->setGeometry(b->property("velkPlace").toRect());
    PlaceTwips(grdOrder_, view_.gridLeft, 1080, view_.gridWidth, view_.gridHeight);
    PlaceFoot();
    int need = 2 * grdOrder_->frameWidth() + grdOrder_->verticalHeader()->width() +
               grdOrder_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdOrder_);
    for (int c = 0; c < grdOrder_->horizontalHeader()->count(); ++c) need += grdOrder_->horizontalHeader()->sectionSize(c);
    grdOrder_->resize(need, grdOrder_->height());
    const int shift = std::max(0, grdOrder_->geometry().right() + 1 + Twips(60) - Twips(3360));
    int right = 0;
    for (QPushButton* b : buttons_) {
        b->move(b->x() + shift, b->y());
        right = std::max(right, b->geometry().right() + 1);
    }
    const int most = screen ? screen->width() - 2 * Twips(120) : f->width();
    const int width = std::max(f->width(), right + Twips(120));
    if (width <= most) {
        if (width > f->width()) {
            const int left = screen ? std::max(0, std::min(f->x(), screen->width() - width - Twips(120))) : f->x();
            f->setGeometry(left, f->y(), width, f->height());
        }
        return;
    }
    f->setGeometry(Twips(120), f->y(), most, f->height());
    QList<QPushButton*> shown;
    for (QPushButton* b : buttons_)
        if (!b->isHidden()) shown << b;
    const int gap = Twips(90), inner = most - 2 * Twips(120);
    const int rows = static_cast<int>((shown.size() + 2) / 3), height = Twips(495);
    const int buttonWidth = (inner - 2 * gap) / 3;
    const int top = lblProjectName_->y() - gap - rows * height - (rows - 1) * gap;
    for (qsizetype i = 0; i < shown.size(); ++i)
        shown[i]->setGeometry(Twips(120) + static_cast<int>(i % 3) * (buttonWidth + gap), top + static_cast<int>(i / 3) * (height + gap),
                              buttonWidth, height);
    int gridBottom = top - gap;
    if (!txtSerOrder_->isHidden()) {
        // The entry box and its instruction in a row of their own between the grid and the buttons.
        const int rowHeight = std::max(lblSerOrder_->height(), txtSerOrder_->height());
        const int rowTop = top - gap - rowHeight;
        lblSerOrder_->move(Twips(120), rowTop);
        txtSerOrder_->move(lblSerOrder_->geometry().right() + 1 + Twips(15), rowTop + (rowHeight - txtSerOrder_->height()) / 2);
        gridBottom = rowTop - gap;
    }
    grdOrder_->setGeometry(Twips(120) + (inner - need) / 2, Twips(1080), need, gridBottom - Twips(1080));
    lblOrder_->move((most - lblOrder_->width()) / 2, lblOrder_->y());
}

// The foot of the frame: the instruction and the entry box of the serial order between the grid
// and the project's name, clear of each other and of the name however long the title, at any
// scale (placed in whole pixels from the name's top, so rounding never lays one over another).
void OrderEditorScreen::PlaceFoot() {
    PlaceTwips(lblProjectName_, 360, 5370, 5295, 390);
    const int foot = lblProjectName_->y();
    const int boxHeight = Twips(375);
    const int boxTop = std::min(Twips(5040), foot - Twips(15) - boxHeight);
    txtSerOrder_->setGeometry(Twips(2640), boxTop, Twips(495), boxHeight);
    const int labelLeft = Twips(360), labelTop = Twips(4740);
    lblSerOrder_->setGeometry(labelLeft, labelTop, txtSerOrder_->x() - Twips(15) - labelLeft, foot - labelTop);
}

// ---------------------------------------------------------------------------------------
// Between the core and the widgets

OrderEditor OrderEditorScreen::Editor() {
    OrderHooks hooks;
    hooks.tell = [this](const OrderMessage& m) {
        shell_.Dlg().Say(Q(m.text), Buttons::Ok, ToIcon(m.icon), kTitle);
    };
    hooks.ask = [this](const OrderMessage& m) {
        return shell_.Dlg().Say(Q(m.text), Buttons::YesNoCancel, ToIcon(m.icon), kTitle,
                                m.defaultNo ? Answer::No : Answer::Yes) == Answer::Yes;
    };
    hooks.trap = [this](const FileError& e) {
        shell_.Trap(e);
        return !IsRefusedFile(e.Number()) && s_.shell.Proceed == 1;
    };
    return OrderEditor(s_, view_, std::move(hooks), *random_);
}

void OrderEditorScreen::Pull() {
    if (pushing_) return;
    OrderGrid& g = view_.grid;
    g.Row = grdOrder_->Row();
    g.Col = grdOrder_->Col();
    g.SelStartRow = grdOrder_->SelStartRow();
    g.SelEndRow = grdOrder_->SelEndRow();
    g.SelStartCol = grdOrder_->SelStartCol();
    g.SelEndCol = grdOrder_->SelEndCol();
}

void OrderEditorScreen::Push(bool followCursor) {
    pushing_ = true;
    const OrderFrame& v = view_;
    if (lblOrder_->text() != Q(v.lblOrder)) lblOrder_->setText(Q(v.lblOrder));
    cmdAscend_->setText(Q(v.cmdAscend));
    cmdCutPaste_->setText(Q(v.cmdCutPaste));
    QFont bold = cmdCutPaste_->font();
    bold.setBold(v.cutPasteBold);
    cmdCutPaste_->setFont(bold);
    lblSerOrder_->setVisible(v.serialControls);
    txtSerOrder_->setVisible(v.serialControls);
    // In the group order "Copy all data from As Is" takes the place of Insert and Delete.
    cmdInsSpace_->setVisible(v.serialControls);
    cmdDelSpace_->setVisible(v.serialControls);
    cmdAsIs_->setVisible(v.asIsShown);
    if (v.asIsShown) cmdAsIs_->raise();

    OrderGrid& g = view_.grid;
    grdOrder_->SetRows(g.Rows());
    grdOrder_->SetCols(g.Cols());
    FitGrid();
    grdOrder_->BeginFill();
    grdOrder_->EndFill();
    if (g.TopRowSet) {
        grdOrder_->SetTopRow(g.TopRow);
        g.TopRowSet = false;
    }
    // Setting the cursor does not scroll the grid; only a cursor key moved by the entry box does.
    grdOrder_->setAutoScroll(false);
    grdOrder_->SetRow(g.Row);
    grdOrder_->SetCol(g.Col);
    grdOrder_->SetSelection(g.SelStartRow, g.SelStartCol, g.SelEndRow, g.SelEndCol);
    grdOrder_->setAutoScroll(true);
    if (followCursor && g.Row >= 1 && g.Col >= 1) {
        const int left = grdOrder_->horizontalScrollBar()->value();
        grdOrder_->scrollTo(grdOrder_->model()->index(g.Row - 1, g.Col - 1));
        grdOrder_->horizontalScrollBar()->setValue(left);
    }
    pushing_ = false;
    Pull();  // the grid keeps positions inside itself
}

void OrderEditorScreen::FocusBack() {
    if (view_.SerialMode())
        txtSerOrder_->setFocus();
    else
        cmdCutPaste_->setFocus();
}

bool OrderEditorScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSerOrder_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: txtSerOrder_KeyDown(kKeyEnter); return true;  // no beep, nothing kept
            case Qt::Key_Up: txtSerOrder_KeyDown(kKeyUp); return true;
            case Qt::Key_Down: txtSerOrder_KeyDown(kKeyDown); return true;
            case Qt::Key_Left: txtSerOrder_KeyDown(kKeyLeft); return false;
            case Qt::Key_Right: txtSerOrder_KeyDown(kKeyRight); return false;
            default: return false;
        }
    }
    if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
    const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    const bool onGrid = watched == grdOrder_->viewport() || watched == grdOrder_->horizontalHeader()->viewport() ||
                        watched == grdOrder_->verticalHeader()->viewport();
    if (onGrid) {
        if (right) {
            shell_.ContextHelp(view_.helpNumber);
            return true;
        }
        FocusBack();
        return false;
    }
    if (!right) return QObject::eventFilter(watched, event);
    if (watched == frame_ || watched == lblOrder_) {
        shell_.ContextHelp(view_.helpNumber);
        return true;
    }
    if (watched == cmdAscend_) {
        shell_.ContextHelp(view_.ascendHelp);
        return true;
    }
    auto it = help_.constFind(watched);
    if (it != help_.constEnd()) {
        shell_.ContextHelp(*it);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Preparations

void OrderEditorScreen::PrepItemOrder() {
    Editor().PrepItemOrder();
    Push();
    SetColumnWidths();
    grdOrder_->horizontalScrollBar()->setValue(0);
    grdOrder_->verticalScrollBar()->setValue(0);
    lblProjectName_->setText(QStringLiteral("Project: ") + Q(s_.params.Title()));
}

void OrderEditorScreen::PrepCombOrder() {
    Editor().PrepCombOrder();
    Push();
    SetColumnWidths();
    grdOrder_->horizontalScrollBar()->setValue(0);
    grdOrder_->verticalScrollBar()->setValue(0);
    lblProjectName_->setText(QStringLiteral("Project: ") + Q(s_.params.Title()));
}

// ---------------------------------------------------------------------------------------
// Handlers

void OrderEditorScreen::txtSerOrder_KeyDown(int keyCode) {
    Pull();
    std::string box = txtSerOrder_->text().toStdString();
    const std::string before = box;
    Editor().txtSerOrder_KeyDown(keyCode, box);
    if (box != before) txtSerOrder_->setText(Q(box));
    Push(true);
    txtSerOrder_->setFocus();
}

void OrderEditorScreen::cmdGoSerial_Click() {
    Pull();
    const bool serial = view_.SerialMode();
    const OrderOk ok = Editor().cmdGoSerial_Click();
    Push();
    if (ok == OrderOk::Stay) {
        shell_.SetBusy(false);
        if (serial) txtSerOrder_->setFocus();
        return;
    }
    if (ok == OrderOk::GroupsReady) {
        CombineGroups();
        return;
    }
    frame_->hide();
    shell_.LetEventsRun();
    QWidget* area = shell_.WorkArea();
    auto* combine = area->findChild<QCheckBox*>(QStringLiteral("chkCombine"));
    if (combine && combine->isChecked()) {
        if (auto* details = area->findChild<QWidget*>(QStringLiteral("FraNomDet"))) {
            details->show();
            details->raise();
        }
        if (auto* box = area->findChild<QWidget*>(QStringLiteral("txtPerGroup"))) box->setFocus();
    } else {
        shell_.CallCommand(QStringLiteral("DoMasters"));
    }
}

void OrderEditorScreen::CombineGroups() {
    auto* screen = shell_.WorkArea()->findChild<CreateMasterScreen*>();
    if (!screen || screen->RunUnderWay()) return;
    frame_->hide();
    shell_.LetEventsRun();
    shell_.SetBusy(true);
    screen->SetRunUnderWay(true);
    // The run ends after its messages, so that closing the window meanwhile waits for them.
    struct End {
        CreateMasterScreen* screen;
        ~End() { screen->SetRunUnderWay(false); }
    } end{screen};
    MasterRun run(s_, screen->RunHooks());
    const bool written = run.Combine(screen->MasterDest().toStdString());
    shell_.SetBusy(false);
    if (!written) {
        // The run ends here, as after a failed master: the Create Master screen stays up and
        // its Cancel gives the menus back; nothing is reported as a success.
        s_.shell.Proceed = 1;
        return;
    }
    if (QWidget* master = shell_.WorkArea()->findChild<QWidget*>(QStringLiteral("FraSaveMaster"))) master->hide();
    shell_.CallCommand(QStringLiteral("SpitOutProblems"));
    shell_.Dlg().Say(QStringLiteral("Master(s) successfully created!"), Buttons::Ok, Icon::Information, kTitle);
    shell_.CallCommand(QStringLiteral("ClearMaster"));
    shell_.TurnOnMnu();
}

void OrderEditorScreen::cmdCancelOrder_Click() { frame_->hide(); }

void OrderEditorScreen::cmdAscend_Click() {
    Pull();
    Editor().cmdAscend_Click();
    Push();
}

void OrderEditorScreen::cmdCutPaste_Click() {
    Pull();
    const bool done = Editor().cmdCutPaste_Click();
    Push();
    if (done && view_.SerialMode()) txtSerOrder_->setFocus();
}

void OrderEditorScreen::cmdInsSpace_Click() {
    Pull();
    Editor().cmdInsSpace_Click();
    Push();
}

void OrderEditorScreen::cmdDelSpace_Click() {
    Pull();
    Editor().cmdDelSpace_Click();
    Push();
}

void OrderEditorScreen::cmdResetOrder_Click() {
    Pull();
    if (view_.SerialMode()) {
        PrepItemOrder();
        txtSerOrder_->setFocus();
    } else {
        PrepCombOrder();
    }
}

void OrderEditorScreen::cmdSaveOrder_Click() {
    Pull();
    Editor().cmdSaveOrder_Click();
    Push();
}

void OrderEditorScreen::cmdLoadOrder_Click() {
    Pull();
    Editor().cmdLoadOrder_Click();
    Push();
}

void OrderEditorScreen::cmdAsIs_Click() {
    Pull();
    Editor().cmdAsIs_Click();
    Push();
}

}  // namespace velk
