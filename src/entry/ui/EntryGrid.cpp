// The recall entry grid: opening it, drawing it from SubjectData, the entry box with its
// range checks and cursor rules, the test button, the two Preferences options and the
// block edits of the Tools and Minute Bump buttons.
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "app/Grid.h"
#include "app/Platform.h"
#include "app/ScrollingLabel.h"
#include "app/Widgets.h"
#include "common/Numbers.h"
#include "entry/GridEdits.h"
#include "entry/SubjectFile.h"
#include "entry/ui/EntryScreens.h"

namespace velk {

namespace {


// Shown when NextAvailable reports the last row reached; NextAvailable also turns the option off
// and unchecks its menu item.
const char* const kNextBlankOff = "The 'next blank space' option has been turned off because you reached the last line.";

}  // namespace

void EntryScreens::Tell(const QString& text, Icon icon) {
    shell_.Dlg().Say(text, Buttons::Ok, icon, QStringLiteral("VELK"));
}

// Also resets the Done button from "Review" to a test caption, which takes cmdDone_Click out of
// its review state.
void EntryScreens::ShowTestCaptions(int t) {
    lblTUpdate->setText(QStringLiteral("Test %1").arg(t));
    cmdDone->setText(QStringLiteral("Done with Test %1").arg(t));
}

GridSelection EntryScreens::Selection() const {
    return {grdInput->SelStartRow(), grdInput->SelStartCol(), grdInput->SelEndRow(), grdInput->SelEndCol()};
}

// ---- opening and drawing ----

void EntryScreens::BringItUp() {
    // Opens the grid for the current subject at test 1; Recover and OldProcedure call it once the
    // subject is loaded into SubjectData.
    AppState& s = S();
    EntryState& e = s.entry;
    e.CurrentTest = 1;
    ShowTestCaptions(1);
    SetGrid();

    fraSubInfo->hide();
    SubLabel();
    txtSub->clear();
    fraInput->show();
    fraInput->raise();

    if (e.AutosaveOn == 1) tmrAutoSave->start();
    // Lets autosave's message about a kept interrupted subject be shown once again for this
    // subject.
    toldKept_ = false;

    Redraw();
    if (QAction* save = shell_.MenuItem(QStringLiteral("mnuSave"))) save->setEnabled(true);
    shell_.stdmnuOFF();
    TryFocus(txtInput);

    // The minute bump buttons work only when the project records minutes (MinYes = 1).
    const bool minutes = s.params.MinYes == 1;
    framinbump->setEnabled(minutes);
    cmdminadd->setEnabled(minutes);
    cmdminmin->setEnabled(minutes);

    // With 8 or more variables the help frame is hidden, and the information frame and label pane
    // grow by 720 twips (2535 to 3255, 2175 to 2895) into its space.
    const bool many = s.params.NumVars >= 8;
    fraHelp->setVisible(!many);
    PlaceTwips(fraInformation, 3240, 1440, 3495, many ? 3255 : 2535);
    PlaceTwips(PaneOf(lblThisOne), 120, 240, 3255, many ? 2895 : 2175);
}

void EntryScreens::SetGrid() {
    // NumItems is clamped at 0, so a bad count leaves only the caption row; with 20 items the grid
    // has 21 rows, row p showing item p.
    const int N = std::max<int>(S().params.NumItems, 0);
    grdInput->SetCols(4);
    grdInput->SetRows(N + 1);
    grdInput->BeginFill();
    grdInput->SetTextMatrix(0, 0, QStringLiteral("Item #"));
    grdInput->SetTextMatrix(0, 1, QStringLiteral("Recalled"));
    grdInput->SetTextMatrix(0, 2, QStringLiteral("Minute"));
    grdInput->SetTextMatrix(0, 3, QStringLiteral("Rating"));
    for (int p = 1; p <= N; ++p) grdInput->SetTextMatrix(p, 0, QString::number(p));
    grdInput->EndFill();
    // The cursor starts on the Recalled cell of item 1.
    grdInput->SetRow(1);
    grdInput->SetCol(1);
    SetColWidth();
}

void EntryScreens::SetColWidth() {
    // The item column holds its caption whole in the interface font.
    const QFont header = grdInput->horizontalHeader()->font();
    // Width is the caption's pixel width plus both header margins and 2 pixels, in twips, but
    // never under 500 twips.
    const int margins = 2 * grdInput->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grdInput) + 2;
    grdInput->SetColWidth(0, std::max(500, PixelsToTwips(TextPixels(header, QStringLiteral("Item #")) + margins)));
    grdInput->SetColWidth(1, 700);
    grdInput->SetColWidth(2, 600);
    grdInput->SetColWidth(3, 550);
}

void EntryScreens::Redraw() {
    const AppState& s = S();
    const int t = s.entry.CurrentTest;
    // Bounded by the grid's own rows and columns, so a grid still at its 2 x 2 size is never
    // written past its last cell.
    const int N = std::min<int>(s.params.NumItems, grdInput->Rows() - 1);
    grdInput->BeginFill();
    for (int p = 1; p <= N; ++p)
        for (int c = 1; c <= 3 && c < grdInput->Cols(); ++c)
            grdInput->SetTextMatrix(p, c, Q(CellText(s.params, s.subject, t, p, c)));
    grdInput->EndFill();
    TryFocus(txtInput);
}

// ---- moving the cursor ----

void EntryScreens::SendKeyToGrid(int key) {
    // Arrow keys go to the entry grid while it is shown, otherwise to a grid named grdOrder in the
    // work area; with neither nothing happens.
    Grid* grid = nullptr;
    if (!fraInput->isHidden())
        grid = grdInput;
    else
        grid = shell_.WorkArea()->findChild<Grid*>(QStringLiteral("grdOrder"));
    if (!grid) return;
    TryFocus(grid);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    // Returns focus to the entry box after a key sent to the entry grid.
    if (grid == grdInput) grdInput_KeyDown();
}

void EntryScreens::movedown() { SendKeyToGrid(Qt::Key_Down); }
void EntryScreens::MoveUp() { SendKeyToGrid(Qt::Key_Up); }

void EntryScreens::grdInput_KeyDown() { TryFocus(txtInput); }

void EntryScreens::grdInput_MouseDown(int button) {
    TryFocus(txtInput);
    // Button 2 (right) opens context help.
    if (button == 2) shell_.ContextHelp(590);
}

void EntryScreens::NextAvailable() {
    AppState& s = S();
    EntryState& e = s.entry;
    const int row = grdInput->Row();
    // The SkipMinutes option decides whether the Minute column is passed over in the search.
    NextBlankResult r =
        velk::NextAvailable(s.params, s.subject, e.SkipMinutes, e.CurrentTest, {row, grdInput->Col()});
    if (r.reachedLastRow) {
        Tell(QString::fromLatin1(kNextBlankOff), Icon::Information);
        e.NextBlank = 0;
        if (QAction* blank = shell_.MenuItem(QStringLiteral("mnuBlank"))) blank->setChecked(false);
    }
    // A move to a lower row is made by a Down key from the row above the target, as ordinary
    // cursor moves are; a move within the row only sets the cell.
    if (r.cell.row > row) {
        grdInput->SetRow(r.cell.row - 1);
        grdInput->SetCol(r.cell.col);
        movedown();
    } else {
        grdInput->SetRow(r.cell.row);
        grdInput->SetCol(r.cell.col);
    }
    // Collapses any block selection to the single cursor cell.
    grdInput->SetSelection(grdInput->Row(), grdInput->Col(), grdInput->Row(), grdInput->Col());
    TryFocus(txtInput);
}

// ---- the entry box ----

void EntryScreens::txtInput_KeyDown(int key) {
    AppState& s = S();
    EntryState& e = s.entry;
    const ProjectParams& p = s.params;
    const int N = p.NumItems;
    const int t = e.CurrentTest;
    // Does nothing when there are no items or CurrentTest lies outside 1..NumTests.
    if (N < 1 || t < 1 || t > p.NumTests) return;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QString text = txtInput->text();

    // With the box empty, arrow keys move the cursor inside rows 1..N and columns 1..3; Up and
    // Down first collapse the selection. Other keys only refocus the box.
    if (!enter && text.isEmpty()) {
        const int row = grdInput->Row(), col = grdInput->Col();
        auto collapse = [this, row, col] { grdInput->SetSelection(row, col, row, col); };
        if (key == Qt::Key_Up && row > 1) {
            collapse();
            MoveUp();
        } else if (key == Qt::Key_Down && row < N) {
            collapse();
            movedown();
        } else if (key == Qt::Key_Left && col > 1) {
            grdInput->SetCol(col - 1);
        } else if (key == Qt::Key_Right && col < 3) {
            grdInput->SetCol(col + 1);
        }
        TryFocus(txtInput);
        return;
    }

    // Reached by Enter or by a key with text in the box; DataChanged is set even for an Enter on
    // an empty box.
    e.DataChanged = 1;
    const double value = LeadingNumber(text.toStdString());
    const GridSelection sel = Selection();
    // A block selection takes the value in every cell through FillSelection; each refusal it
    // returns is shown, and the whole grid is redrawn.
    if (!sel.Single()) {
        for (const std::string& refusal : FillSelection(p, s.subject, t, sel, grdInput->Row(), value))
            Tell(Q(refusal), Icon::Exclamation);
        txtInput->clear();
        Redraw();
        return;
    }

    const int row = grdInput->Row(), col = grdInput->Col();
    // A cursor outside the data cells discards the typed text.
    if (row < 1 || row > N || col < 1 || col > 3) {
        txtInput->clear();
        return;
    }
    // An empty Enter stores nothing but still moves the cursor below.
    if (!text.isEmpty()) {
        const std::string refusal = CheckCellValue(p, t, col, value);
        // A refused value leaves the cell unchanged and the cursor where it is.
        if (!refusal.empty()) {
            Tell(Q(refusal), Icon::Exclamation);
            txtInput->clear();
            TryFocus(txtInput);
            return;
        }
        StoreCellValue(s.subject, t, row, col, value);
        // Only the changed cell is redrawn, in the same form CellText gives Redraw.
        grdInput->SetTextMatrix(row, col, Q(CellText(p, s.subject, t, row, col)));
        txtInput->clear();
    }

    // With the next blank option on, the cursor goes to the next blank cell instead of the usual
    // next cell.
    if (e.NextBlank == 1) {
        NextAvailable();
        return;
    }
    const GridCell to = CursorAfterCommit(p, e.SkipMinutes, t, {row, col});
    // A lower row is reached through movedown after the column is set; within the row only the
    // column changes.
    if (to.row > row) {
        grdInput->SetCol(to.col);
        movedown();
    } else if (to.col != col) {
        grdInput->SetCol(to.col);
    }
    TryFocus(txtInput);
}

// ---- the test button and the options ----

void EntryScreens::cmdDone_Click() {
    AppState& s = S();
    EntryState& e = s.entry;
    // A click after at least one timer tick autosaves at once and restarts the timer, so the next
    // interval counts from this save.
    if (e.AutosaveOn == 1 && e.AutosaveTicks >= 1) {
        e.AutosaveTicks = 0;
        tmrAutoSave->start();  // the interval begins anew
        autosave();
    }
    // Tests advance one per click; at the last test the button turns to "Review" and the test
    // stays; the next click returns to test 1. With 3 tests: 1, 2, 3, Review, 1.
    if (cmdDone->text() == QLatin1String("Review")) {
        e.CurrentTest = 1;
    } else if (e.CurrentTest >= s.params.NumTests) {
        cmdDone->setText(QStringLiteral("Review"));
        TryFocus(txtInput);
        return;
    } else {
        ++e.CurrentTest;
    }
    ShowTestCaptions(e.CurrentTest);
    // Cells are blanked, the grid is rebuilt from 2 x 2 through SetGrid, and Redraw fills it from
    // SubjectData for the new test.
    grdInput->BeginFill();
    for (int r = 1; r < grdInput->Rows(); ++r)
        for (int c = 1; c <= 3 && c < grdInput->Cols(); ++c) grdInput->SetTextMatrix(r, c, QString());
    grdInput->EndFill();
    grdInput->SetRows(2);
    grdInput->SetCols(2);
    SetGrid();
    Redraw();
}

void EntryScreens::mnuSkip_Click() {
    EntryState& e = E();
    e.SkipMinutes = e.SkipMinutes == 1 ? 0 : 1;
    if (QAction* skip = shell_.MenuItem(QStringLiteral("mnuSkip"))) skip->setChecked(e.SkipMinutes == 1);
}

void EntryScreens::mnuBlank_Click() {
    EntryState& e = E();
    e.NextBlank = e.NextBlank == 1 ? 0 : 1;
    if (QAction* blank = shell_.MenuItem(QStringLiteral("mnuBlank"))) blank->setChecked(e.NextBlank == 1);
}

void EntryScreens::EraseSub() {
    AppState& s = S();
    ShowTestCaptions(1);
    EraseSubData(s.params, s.subject);
    s.entry.CurrentTest = 1;
    // The cursor is reset only when the grid has a data cell to put it on.
    if (grdInput->Rows() > 1 && grdInput->Cols() > 1) {
        grdInput->SetRow(1);
        grdInput->SetCol(1);
    }
}

// ---- the block edits ----

void EntryScreens::cmdInsert_Click() {
    AppState& s = S();
    // DataChanged is set even when the question below is answered No.
    s.entry.DataChanged = 1;
    const int t = s.entry.CurrentTest;
    const GridSelection sel = Selection();
    // A non-empty result names the data that the inserted rows would push off the bottom; Yes is
    // the default answer.
    const std::string losses = InsertLosses(s.params, s.subject, t, sel);
    if (!losses.empty() &&
        shell_.Dlg().Say(QStringLiteral("Doing this will delete ") + Q(losses) +
                             QStringLiteral(" data from the bottom of the list.  Do you wish to continue anyway?"),
                         Buttons::YesNoCancel, Icon::Information, QStringLiteral("VELK"), Answer::Yes) != Answer::Yes) {
        Redraw();
        return;
    }
    InsertBlankRows(s.params, s.subject, s.entry, t, sel);
    Redraw();
}

void EntryScreens::cmdDelete_Click() {
    AppState& s = S();
    s.entry.DataChanged = 1;
    const GridSelection sel = Selection();
    // Only large deletions ask first, and the default answer is No.
    if (DeleteNeedsQuestion(sel) &&
        shell_.Dlg().Say(QStringLiteral("You are about to permanently delete over 10 lines of data.  Are you sure you "
                                        "want to do this?"),
                         Buttons::YesNoCancel, Icon::Exclamation, QStringLiteral("Warning"), Answer::No) != Answer::Yes) {
        Redraw();
        return;
    }
    DeleteCells(s.params, s.subject, s.entry.CurrentTest, sel);
    Redraw();
}

void EntryScreens::cmdminadd_Click() {
    AppState& s = S();
    s.entry.DataChanged = 1;
    // A false return means the selection is not only in the Minute column; nothing is changed
    // then.
    if (!MinuteBumpUp(s.params, s.subject, s.entry.CurrentTest, Selection()))
        Tell(QStringLiteral("You can only select items in the 'Minute' column for this."), Icon::None);
    Redraw();
}

void EntryScreens::cmdminmin_Click() {
    AppState& s = S();
    s.entry.DataChanged = 1;
    // Same rule as cmdminadd_Click, with minutes lowered.
    if (!MinuteBumpDown(s.params, s.subject, s.entry.CurrentTest, Selection()))
        Tell(QStringLiteral("You can only select items in the 'Minute' column for this"), Icon::None);
    Redraw();
}

}  // namespace velk
