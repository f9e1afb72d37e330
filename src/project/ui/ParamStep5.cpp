// Step 5 of the wizard: the between-subject variables and their editor.
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <algorithm>
#include <string>

#include "app/Widgets.h"
#include "common/Folders.h"
#include "project/VariableEditor.h"
#include "project/ui/ParamParts.h"
#include "project/ui/ParamScreen.h"

namespace velk {

using namespace wizard;

namespace {

// Background of the highlighted name or level label.
const QColor kCyan(0, 255, 255);
const char* const kClearVars = "This will clear all variables and all levels.  Are you sure you want to do this?";
const char* const kMaxVars = "Sorry. VELK will allow a maximum of 10 variables.";
// The text of the free slot after the last level, which the user highlights to add a level.
const QString kFreeSlot = QString(21, QLatin1Char(' ')) + QStringLiteral("Add Level");

}  // namespace

void ParamScreen::BuildStep5() {
    QFrame* f = FraPrmScr[5];
    MakeHeading(f, "lblVar", QStringLiteral("Variables"), 240, 120, 5655, 495);
    MakeLabel(f, "lblVar2", QStringLiteral("Would you like to add between subject variables?"), 240, 480, 3735, 375);
    sspMark = MakePanel(f, "sspMark", 4200, 360, "optMrkyes", "optMrkno", optMrkyes, optMrkno);
    lblVar1 = MakeLabel(f, "lblVar1", VarPrompt(1), 480, 960, 2535, 255);
    txtVariable = MakeBox(f, "txtVariable", 3120, 960, 2775, 285);
    txtVariable->setMaxLength(kMaxNameChars);
    lblVarName = MakeLabel(f, "lblVarName", QString(), 240, 1320, 5655, 255);
    lblVarName->setAutoFillBackground(true);
    // Levels 1 to 6 go down the left column and 7 to 10 down the right. For k = 7, (7 - 1) % 6 is
    // 0, so it sits at 1680, level with level 1; k = 10 sits at 1680 + 3 × 240 = 2400.
    for (int k = 1; k <= 10; ++k) {
        int left = k <= 6 ? 240 : 3120;
        int top = 1680 + 240 * ((k - 1) % 6);
        QLabel* lab = MakeLabel(f, "", QString(), left, top, 2775, 255);
        // Each level label gets its own object name carrying its number.
        lab->setObjectName(QStringLiteral("lblVarLevel_%1").arg(k));
        lab->setWordWrap(false);
        lab->setAutoFillBackground(true);
        lblVarLevel[k] = lab;
    }
    scrVarLevels = Make<QScrollArea>(f, "scrVarLevels");
    scrVarLevels->setFrameShape(QFrame::NoFrame);
    scrVarLevels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pane starts empty. LayOutLevels moves the level labels into it when their texts do not
    // fit the two columns.
    scrVarLevels->setWidget(new QWidget);
    scrVarLevels->widget()->setObjectName(QStringLiteral("scrVarLevelsPane"));
    scrVarLevels->hide();
    lblInstrVar = MakeLabel(f, "lblInstrVar",
                            QStringLiteral("Highlight a variable or level name to edit it, then use the entry box to "
                                           "rename it or the <Delete> key to delete the entry.  Highlight the 'Add "
                                           "Level' box to add additional levels."),
                            3120, 1680, 2775, 975);
    cmdAddVar = MakeButton(f, "cmdAddVar", QStringLiteral("New Variable"), 3120, 2760, 1335, 495);
    cmdReview = MakeButton(f, "cmdReview", QStringLiteral("Review"), 4560, 2760, 1335, 495);
    cmdReview->setToolTip(QStringLiteral("Cycles Through Entered Variables"));
    // New Variable and Review stay disabled until an entry is made or a second variable exists.
    cmdAddVar->setEnabled(false);
    cmdReview->setEnabled(false);
    // The whole editor stays hidden until the user answers yes.
    for (QWidget* w : {static_cast<QWidget*>(lblVar1), static_cast<QWidget*>(txtVariable),
                       static_cast<QWidget*>(lblVarName), static_cast<QWidget*>(lblInstrVar),
                       static_cast<QWidget*>(cmdAddVar), static_cast<QWidget*>(cmdReview)})
        w->hide();
    for (int k = 1; k <= 10; ++k) lblVarLevel[k]->hide();
    OnSelect(optMrkyes, [this] { optMrkyes_Click(); });
    OnSelect(optMrkno, [this] { optMrkno_Click(); });
    connect(cmdAddVar, &QPushButton::clicked, this, &ParamScreen::cmdAddVar_Click);
    connect(cmdReview, &QPushButton::clicked, this, &ParamScreen::cmdReview_Click);
}

// The variables editor moves the focus itself.
void ParamScreen::FocusStep5() {}

void ParamScreen::ShowStep5() {
    const ProjectParams& p = S().params;
    if (p.NumVars < 1) {
        // Neither answer shows as selected.
        optMrkyes->setAutoExclusive(false);
        optMrkyes->setChecked(false);
        optMrkyes->setAutoExclusive(true);
        // With no variables, the whole step 5 frame is disabled.
        FraPrmScr[5]->setEnabled(false);
        lblVarName->hide();
        cmdReview->hide();
    } else {
        optMrkyes->setChecked(true);
        FraPrmScr[5]->setEnabled(true);
        lblVarName->show();
        cmdReview->show();
        lblVar1->hide();
        txtVariable->hide();
        cmdAddVar->hide();
        // VarEnter draws the current variable's name and levels. Its storing part runs only when
        // neither ReviewOnly nor ViewMode is 1.
        VarEnter();
        // Review is useful only with two or more variables to cycle through.
        cmdReview->setEnabled(p.NumVars >= 2);
    }
    // The yes/no pair is disabled here, so the shown answer cannot be changed.
    sspMark->setEnabled(false);
}

void ParamScreen::optMrkyes_Click() {
    AppState& s = S();
    // Once variable 1 has a name, Yes changes nothing, so existing variables are kept.
    if (!s.vars.VarName(1).empty()) return;
    cmdReview->show();
    lblVarName->show();
    if (E().ViewMode != 1) {
        lblVar1->setText(VarPrompt(1));
        lblVar1->show();
        txtVariable->show();
        cmdAddVar->show();
        TryFocus(txtVariable);
        Highlight(lblVarName, true);
        // The count is set to 1 only outside ViewMode 1; CurrentVar becomes 1 in every mode.
        s.params.NumVars = 1;
    }
    E().CurrentVar = 1;
}

void ParamScreen::optMrkno_Click() {
    AppState& s = S();
    ParamEditState& e = E();
    const bool named = !s.vars.VarName(1).empty();
    Reply answer = Reply::Yes;
    if (named) {
        // A saved project keeps its variables. In the wizard a file of the same name is one the
        // user agreed to overwrite: it stays on disk until Done! saves the new project.
        if (e.ViewMode == 1 && FileExists(JoinPath(s.shell.ParamPath, s.params.PrmFile))) return;
        // Defaults to No, so pressing Enter does not clear the variables.
        answer = Ask(kClearVars, MsgIcon::Exclamation, true);
    }
    if (answer == Reply::Yes) {
        lblInstrVar->hide();
        cmdAddVar->setEnabled(false);
        cmdAddVar->hide();
        txtVariable->clear();
        txtVariable->hide();
        cmdReview->hide();
        lblVar1->hide();
        lblVar1->setText(VarPrompt(1));
        lblVarName->hide();
        lblVarName->clear();
        for (int k = 1; k <= 10; ++k) {
            lblVarLevel[k]->hide();
            lblVarLevel[k]->clear();
        }
        // ClearVariables empties the variables and resets the counts. LayOutLevels then puts the
        // emptied labels back into the frame if they had moved into the scroll pane.
        ClearVariables(s.vars, s.params, e);
        LayOutLevels();
        TryFocus(cmdNext1);
        return;
    }
    // Declining clearing puts Yes back. The instructions return only when the current variable has
    // fewer than 6 levels, the same rule VarEnter applies.
    optMrkyes->setChecked(true);
    const int cv = std::clamp<int>(e.CurrentVar, 1, 10);
    if (s.vars.NumLevels(cv) < 6) lblInstrVar->show();
}

void ParamScreen::txtVariable_KeyDown(int key) {
    AppState& s = S();
    ParamEditState& e = E();
    // Delete empties the box and is then handled as Enter. An empty entry then deletes the
    // highlighted level, or asks to erase the variable when the name is highlighted.
    if (key == Qt::Key_Delete) {
        txtVariable->clear();
        key = Qt::Key_Return;
    }
    if (IsEnter(key)) {
        const std::string t = TrimBlanks(S8(txtVariable->text()));
        // Only non-empty text is checked, and only when editing; empty text goes on to deletion in
        // VarEnter.
        if (!t.empty() && e.ReviewOnly != 1 && e.ViewMode != 1) {
            // VarEditIndex 0 means the variable's name is highlighted, and 1 to 10 means that
            // level.
            const bool name = e.VarEditIndex == 0;
            if (name ? !IsSafeVariableName(t) : !IsSafeLevelName(t)) {
                Tell(name ? wizmsg::UnsafeName(wizmsg::kUnsafeVarName, "variable name", t)
                          : wizmsg::UnsafeName(wizmsg::kUnsafeLevelName, "level name", t),
                     MsgIcon::Exclamation);
                TryFocus(txtVariable);
                return;
            }
        }
        lblInstrVar->show();
        cmdAddVar->setEnabled(true);
        VarEnter();
        // The box is read before it is cleared below, so a non-empty entry moves the selection on
        // by one, capped at 10. Entering a name at index 0 moves to level 1.
        if (!txtVariable->text().isEmpty() && e.VarEditIndex < 10) {
            e.VarEditIndex = static_cast<I16>(e.VarEditIndex + 1);
            lblVar1->setText(LevelPrompt(e.VarEditIndex));
        }
        txtVariable->clear();
        Highlight(Selected(), true);
        return;
    }
    Arrow arrow;
    switch (key) {
        case Qt::Key_Up: arrow = Arrow::Up; break;
        case Qt::Key_Down: arrow = Arrow::Down; break;
        case Qt::Key_Left: arrow = Arrow::Left; break;
        case Qt::Key_Right: arrow = Arrow::Right; break;
        default: return;
    }
    Highlight(Selected(), false);
    const int cv = std::clamp<int>(e.CurrentVar, 1, 10);
    // MoveSelection picks the new index from the arrow, the current index and the level count; 0
    // selects the name.
    const int k = MoveSelection(arrow, e.VarEditIndex, s.vars.NumLevels(cv));
    e.VarEditIndex = static_cast<I16>(k);
    if (k == 0) {
        lblVar1->setText(VarPrompt(e.CurrentVar));
        Highlight(lblVarName, true);
    } else {
        lblVar1->setText(LevelPrompt(k));
        Highlight(lblVarLevel[k], true);
    }
    txtVariable->clear();
    TryFocus(txtVariable);
}

void ParamScreen::VarEnter() {
    AppState& s = S();
    ParamEditState& e = E();
    // An out-of-range CurrentVar falls back to 1 before it indexes the variables.
    if (e.CurrentVar < 1 || e.CurrentVar > 10) e.CurrentVar = 1;
    const std::string t = TrimBlanks(S8(txtVariable->text()));
    if (e.ReviewOnly != 1 && e.ViewMode != 1) {
        // The box text is stored even when empty; the branch below then handles the deletion.
        StoreEntry(s.vars, e.CurrentVar, e.VarEditIndex, t);
        if (t.empty()) {
            if (e.VarEditIndex >= 1) {
                DeleteLevel(s.vars, e.CurrentVar, e.VarEditIndex);
            } else {
                const QString q = QStringLiteral("Do you wish to erase variable %1 and all of its levels?").arg(e.CurrentVar);
                // Any answer but Yes returns before the redraw below.
                if (shell_.Dlg().Say(q, Buttons::YesNoCancel, Icon::None, QStringLiteral("Warning"), Answer::No) !=
                    Answer::Yes)
                    return;
                EraseVariable(s.vars, s.params.NumVars, e.CurrentVar);
                // Erasing the last variable runs the No answer's reset and shows No as selected.
                if (s.params.NumVars <= 0) {
                    optMrkno_Click();
                    optMrkno->setChecked(true);
                    return;
                }
                lblVar1->setText(VarPrompt(e.CurrentVar));
                if (s.params.NumVars < 2) cmdReview->setEnabled(false);
            }
        }
    }

    // Redraw the current variable.
    e.ReviewOnly = 0;
    const int v = e.CurrentVar;
    // The level count is held to 0..10 because it indexes the ten labels.
    const int n = std::clamp<int>(s.vars.NumLevels(v), 0, 10);
    QString name = Q(s.vars.VarName(v)).toUpper();
    int lead = 0;
    while (lead < name.size() && name[lead] == QLatin1Char(' ')) ++lead;
    lblVarName->setText(QStringLiteral("The variable ") + name.mid(lead) + QStringLiteral(" has the following levels:"));
    const bool viewing = e.ViewMode == 1;
    if (!viewing) TryFocus(txtVariable);
    // When editing, one more label than there are levels is shown as the free slot. With 3 levels,
    // labels 1 to 4 show and label 4 reads "Add Level"; with 10 levels there is no free slot. When
    // viewing, exactly n labels show.
    const int shown = viewing ? n : std::min(n + 1, 10);
    for (int k = 1; k <= 10; ++k) {
        QLabel* lab = lblVarLevel[k];
        const bool on = k <= shown;
        // When viewing, every label's text is refreshed, the hidden ones included.
        if (on || viewing) lab->setText(QStringLiteral("%1. ").arg(k) + Q(s.vars.LevelName(v, k)));
        lab->setVisible(on);
        lab->setEnabled(on);
        if (on) Highlight(lab, false);
    }
    if (!viewing && n < 10) lblVarLevel[n + 1]->setText(kFreeSlot);
    Highlight(lblVarName, false);
    // The instructions sit where levels 7 to 10 stand, so they hide once there are 6 or more
    // levels, and also when viewing.
    lblInstrVar->setVisible(!(n >= 6 || viewing));
    LayOutLevels();
}

// The name and the levels stand as laid out while each fits its label on one line. Otherwise the
// name wraps and the levels stand under it in one column, each wrapped and as tall as its text,
// in a pane that scrolls up and down.
void ParamScreen::LayOutLevels() {
    QFrame* f = FraPrmScr[5];
    // The name's height when wrapped to its label's width, never less than one line of 255 twips.
    const int nameHeight = std::max(Twips(255), WrappedTextPixels(lblVarName->font(), lblVarName->text(), Twips(5655)));
    bool fits = nameHeight <= Twips(255);
    // The fixed layout holds only when the name takes one line and each shown level fits 2775
    // twips; hidden labels do not count.
    for (int k = 1; k <= 10 && fits; ++k)
        fits = lblVarLevel[k]->isHidden() || TextPixels(lblVarLevel[k]->font(), lblVarLevel[k]->text()) <= Twips(2775);
    QWidget* pane = scrVarLevels->widget();
    for (int k = 1; k <= 10; ++k) {
        QLabel* lab = lblVarLevel[k];
        QWidget* home = fits ? static_cast<QWidget*>(f) : pane;
        // setParent hides a widget in Qt, so each label's visibility is saved before the move and
        // restored after it.
        if (lab->parentWidget() != home) {
            const bool shown = !lab->isHidden();
            lab->setParent(home);
            lab->setVisible(shown);
        }
        // Levels wrap only in the scrolled column.
        lab->setWordWrap(!fits);
    }
    if (fits) {
        PlaceTwips(lblVarName, 240, 1320, 5655, 255);
        PlaceTwips(lblInstrVar, 3120, 1680, 2775, 975);
        for (int k = 1; k <= 10; ++k) PlaceTwips(lblVarLevel[k], k <= 6 ? 240 : 3120, 1680 + 240 * ((k - 1) % 6), 2775, 255);
        scrVarLevels->hide();
        return;
    }
    lblVarName->setGeometry(Twips(240), Twips(1320), Twips(5655), nameHeight);
    // The instructions start under a name of two lines, not over its second.
    lblInstrVar->setGeometry(Twips(3120), std::max(Twips(1680), lblVarName->geometry().bottom() + 1), Twips(2775), Twips(975));
    // Beside the instructions, in the left column down to the frame's foot; without them, as wide
    // as the name, down to the buttons.
    const int top = lblVarName->geometry().bottom() + 1 + Twips(105);
    // The levels take the full width when the instructions are hidden, and only the left column
    // beside them otherwise.
    if (lblInstrVar->isHidden())
        scrVarLevels->setGeometry(Twips(240), top, Twips(5655), cmdReview->y() - Twips(60) - top);
    else
        scrVarLevels->setGeometry(Twips(240), top, Twips(2775), f->height() - top - Twips(60));
    // The labels leave room for the vertical scroll bar, since the horizontal one is always off.
    const int width = scrVarLevels->width() - scrVarLevels->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrVarLevels);
    int y = 0;
    for (int k = 1; k <= 10; ++k) {
        QLabel* lab = lblVarLevel[k];
        // Every label gets a place, but only shown labels move y down, so hidden ones leave no
        // gap.
        const int height = std::max(Twips(255), WrappedTextPixels(lab->font(), lab->text(), width));
        lab->setGeometry(0, y, width, height);
        if (!lab->isHidden()) y += height;
    }
    // The pane is kept at least one pixel tall even when no label is shown.
    pane->resize(width, std::max(y, 1));
    scrVarLevels->show();
    // Lowered so that siblings it overlaps in the frame are drawn above it.
    scrVarLevels->lower();
}

void ParamScreen::lblVarName_Click() {
    ParamEditState& e = E();
    if (e.ViewMode != 1) {
        Highlight(lblVarName, true);
        TryFocus(txtVariable);
    }
    ClearLevelHighlights();
    // Index 0 makes the next Enter store the text as the variable's name.
    e.VarEditIndex = 0;
    lblVar1->setText(VarPrompt(e.CurrentVar));
}

void ParamScreen::lblVarLevel_Click(int k) {
    ParamEditState& e = E();
    ClearLevelHighlights();
    if (e.ViewMode != 1) {
        txtVariable->clear();
        TryFocus(txtVariable);
        Highlight(lblVarLevel[k], true);
    }
    Highlight(lblVarName, false);
    // The next Enter stores the text as level k of the current variable.
    e.VarEditIndex = static_cast<I16>(k);
    lblVar1->setText(LevelPrompt(k));
}

void ParamScreen::cmdAddVar_Click() {
    AppState& s = S();
    ParamEditState& e = E();
    const int n = s.params.NumVars;
    // Ten variables at most; the eleventh is refused with a message.
    if (n >= 10) {
        Tell(kMaxVars, MsgIcon::Exclamation);
        return;
    }
    // The last variable must have a name before another is added. With 2 variables and variable 2
    // unnamed, the message refuses variable 3.
    if (n >= 1 && s.vars.VarName(n).empty()) {
        Tell(S8(QStringLiteral("You cannot add new variable %1 until you have filled in at least a name for variable %2.")
                    .arg(n + 1)
                    .arg(n)),
             MsgIcon::Exclamation);
        TryFocus(txtVariable);
        return;
    }
    lblVarName->clear();
    Highlight(lblVarName, true);
    const int cv = std::clamp<int>(e.CurrentVar, 1, 10);
    // The current variable's labels are hidden and emptied, its free slot included, before the new
    // variable's blank screen.
    const int shown = std::min(s.vars.NumLevels(cv) + 1, 10);
    for (int k = 1; k <= shown; ++k) {
        lblVarLevel[k]->hide();
        lblVarLevel[k]->clear();
    }
    LayOutLevels();
    e.VarEditIndex = 0;
    // The new variable is added after the last one and becomes the current one.
    s.params.NumVars = static_cast<I16>(n + 1);
    e.CurrentVar = s.params.NumVars;
    // There are now at least two variables, so Review can cycle.
    cmdReview->setEnabled(true);
    lblVar1->setText(VarPrompt(s.params.NumVars));
    txtVariable->clear();
    TryFocus(txtVariable);
}

void ParamScreen::cmdReview_Click() {
    AppState& s = S();
    ParamEditState& e = E();
    ClearLevelHighlights();
    // The cycle wraps: with 3 variables, CurrentVar 3 goes back to 1.
    e.CurrentVar = e.CurrentVar >= s.params.NumVars ? I16{1} : static_cast<I16>(e.CurrentVar + 1);
    lblVar1->setText(VarPrompt(e.CurrentVar));
    e.VarEditIndex = 0;
    // ReviewOnly makes VarEnter skip storing, so the box text cannot overwrite the variable being
    // moved to.
    e.ReviewOnly = 1;
    VarEnter();
    if (e.ViewMode != 1) {
        Highlight(lblVarName, true);
        txtVariable->clear();
        TryFocus(txtVariable);
    }
}

void ParamScreen::Highlight(QLabel* label, bool on) {
    QPalette pal = label->palette();
    // Turning a highlight off paints the label in the screen's button colour.
    pal.setColor(QPalette::Window, on ? kCyan : palette().color(QPalette::Button));
    label->setPalette(pal);
    // A highlighted label inside the scroll pane is scrolled into view.
    if (on && label->parentWidget() == scrVarLevels->widget()) scrVarLevels->ensureWidgetVisible(label, 0, 0);
}

QLabel* ParamScreen::Selected() {
    const int k = E().VarEditIndex;
    // Any index outside 1..10 selects the name label.
    return k >= 1 && k <= 10 ? lblVarLevel[k] : lblVarName;
}

void ParamScreen::ClearLevelHighlights() {
    const int cv = std::clamp<int>(E().CurrentVar, 1, 10);
    // Clearing reaches one label past the last level, so the free slot loses its highlight too.
    const int n = std::min(S().vars.NumLevels(cv) + 1, 10);
    for (int k = 1; k <= n; ++k) Highlight(lblVarLevel[k], false);
}

}  // namespace velk
