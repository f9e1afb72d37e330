/*
 * The eight-step wizard that creates a project's parameters, and the same steps again, greyed, as
 * View Parameters. The steps are stacked frames in one frame laid out in twips, and only the frame
 * of Step() shows; Back, Next, Done and Cancel move between them. Each Next runs a ParamChecker,
 * which is given the app state and this screen and reaches the boxes through the WizBox accessors,
 * Tell and Ask; a step is left only when E().ParamError is 0 afterwards. One event filter handles
 * the Enter keys of the boxes, the variable editor's keys, clicks on the variable labels and
 * right-click help. The shell can call the screen's mnuCreate_Click, cmdCancel1_Click, ParamReset
 * and mnuView_Click by name.
 */
#include "project/ui/ParamScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include "app/FolderList.h"
#include <algorithm>
#include <string>

#include "app/Platform.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "project/ProjectFile.h"
#include "project/VariableEditor.h"
#include "project/ui/ParamParts.h"

namespace velk {

using namespace wizard;

namespace {

const char* const kConfirmDone =
    "VELK will not allow you to make changes to the parameters once they are completed.  If you are not sure that "
    "the parameters are correct, please select the 'No' button and use the 'Back' button to verify all of the "
    "parameters for your project.  If you are sure that the parameters are correct then select 'Yes'.  Are you "
    "sure these parameters are correct?";
const char* const kEnterNow = "Do you want to continue by entering data for this project now?";
const char* const kEraseAll = "This action will erase all of the entered parameters.  Are you sure you want to do this?";

// MsgIcon::None and any unlisted value map to no icon.
Icon ToIcon(MsgIcon i) {
    switch (i) {
        case MsgIcon::Information: return Icon::Information;
        case MsgIcon::Exclamation: return Icon::Exclamation;
        case MsgIcon::None: break;
    }
    return Icon::None;
}

}  // namespace

ParamScreen::ParamScreen(Shell& shell) : QFrame(shell.WorkArea()), shell_(shell) {
    setObjectName(QStringLiteral("fraParam"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // The positions in twips were laid out for an 8-point sans-serif face.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    PlaceTwips(this, -100, -120, 7215, 6270);
    Build();
    // Connect looks up widgets that Build made, several by object name, so it must follow Build.
    Connect();
    // The screen stays hidden until Create New Project or View Parameters shows it.
    hide();

    shell_.RegisterCommand(QStringLiteral("mnuCreate_Click"), [this] { mnuCreate_Click(); });
    // Registered without confirmation: other screens, such as the project opener, close the wizard
    // through this name without a prompt.
    shell_.RegisterCommand(QStringLiteral("cmdCancel1_Click"), [this] { WizardCancel(false); });
    shell_.RegisterCommand(QStringLiteral("ParamReset"), [this] { ParamReset(); });
    shell_.RegisterCommand(QStringLiteral("mnuView_Click"), [this] { mnuView_Click(); });
    if (QAction* a = shell_.MenuItem(QStringLiteral("mnuCreate")))
        connect(a, &QAction::triggered, this, &ParamScreen::mnuCreate_Click);
    if (QAction* a = shell_.MenuItem(QStringLiteral("mnuView")))
        connect(a, &QAction::triggered, this, &ParamScreen::mnuView_Click);
}

ParamScreen::~ParamScreen() = default;

// ---------------------------------------------------------------------------------------
// Building the screen

void ParamScreen::Build() {
    // Eight frames on the same spot, one per step; FraPrmScr is indexed 1 to 8 like Step(), and
    // only step 1 starts visible.
    for (int k = 1; k <= 8; ++k) {
        QFrame* f = new QFrame(this);
        f->setObjectName(QStringLiteral("FraPrmScr_%1").arg(k));
        f->setFrameShape(QFrame::StyledPanel);
        PlaceTwips(f, 360, 1080, 6135, 3615);
        f->setVisible(k == 1);
        FraPrmScr[k] = f;
    }
    BuildStep1();
    BuildStep2();
    BuildStep3();
    BuildStep4();
    BuildStep5();
    BuildStep6();
    BuildStep7();
    BuildStep8();
    BuildNavigation();
}

void ParamScreen::BuildNavigation() {
    lblParam = MakeHeading(this, "lblParam", QStringLiteral("Create New Project"), 480, 360, 6015, 495);
    lblParam->setAlignment(Qt::AlignCenter);
    lblStep = MakeLabel(this, "lblStep", QStringLiteral("Step"), 600, 4860, 975, 255);
    lblCounter = MakeLabel(this, "lblCounter", QStringLiteral("1 of 8"), 480, 5160, 1455, 375);
    cmdBack1 = MakeButton(this, "cmdBack1", QStringLiteral("<<Back"), 2040, 5160, 1095, 495);
    cmdNext1 = MakeButton(this, "cmdNext1", QStringLiteral("Next >>"), 3240, 5160, 1095, 495);
    cmdEntered1 = MakeButton(this, "cmdEntered1", QStringLiteral("Done!"), 4440, 5160, 1095, 495);
    cmdCancel1 = MakeButton(this, "cmdCancel1", QStringLiteral("Cancel"), 5640, 5160, 1095, 495);
    cmdBack1->setEnabled(false);
    cmdEntered1->setEnabled(false);
}









void ParamScreen::Connect() {
    connect(cmdNext1, &QPushButton::clicked, this, &ParamScreen::cmdNext1_Click);
    connect(cmdBack1, &QPushButton::clicked, this, &ParamScreen::cmdBack1_Click);
    connect(cmdEntered1, &QPushButton::clicked, this, &ParamScreen::cmdEntered1_Click);
    connect(cmdCancel1, &QPushButton::clicked, this, &ParamScreen::cmdCancel1_Click);

    for (QLineEdit* box : {txtExp, txtTests, txtItemmax, txtCategories, txtMinMax, txtRatemax, txtPath1, txtPath2,
                           txtAbbr, txtVariable})
        box->installEventFilter(this);
    lblVarName->installEventFilter(this);
    for (int k = 1; k <= 10; ++k) lblVarLevel[k]->installEventFilter(this);

    // Help topics shown on a right click; 0 shows nothing. The panels show nothing either,
    // so that their clicks do not reach the step frame behind them.
    struct Topic {
        int number;
        std::initializer_list<const char*> names;
    };
    const Topic topics[] = {
        {50, {"fraParam", "lblParam", "lblCounter", "lblStep"}},
        {60, {"FraPrmScr_1", "lblExpTitle", "lblName", "lblName1"}},
        {70, {"FraPrmScr_2", "lblSave", "lblSave1", "cmdPath1", "cmdPath2"}},
        {80, {"FraPrmScr_3", "lblGen", "lblGen1", "lblGen2", "lblIncluded"}},
        {90, {"FraPrmScr_4", "lblCat", "lblCat1", "lblCat2", "lblCat3", "lblNote", "optCatNo", "optcatyes",
              "optFalsemem", "optFalseno"}},
        {100, {"FraPrmScr_5", "lblVar", "lblVar1", "lblVar2", "lblVarName", "lblInstrVar", "optMrkyes", "optMrkno"}},
        {110, {"FraPrmScr_6", "lblMin1", "lblMin2", "lblMin3", "optMinyes", "optMinno"}},
        {120, {"FraPrmScr_7", "lblRating", "lblRating1", "lblRatemax", "optRateyes", "optRateno"}},
        {130, {"FraPrmScr_8", "lblAbbr", "lblAbbr1", "lblAbbr2"}},
        {140, {"cmdEntered1"}},
        {580, {"cmdCancel1"}},
        {585, {"cmdNext1"}},
        {595, {"cmdBack1"}},
        {516, {"cmdAddVar"}},
        {517, {"cmdReview"}},
        {0, {"lblrating4", "sspCat", "sspFalse", "sspMark", "SSPanel3", "SSPanel4"}},
    };
    auto add = [this](QWidget* w, int number) {
        helpTopics_.insert(w, number);
        w->installEventFilter(this);
    };
    for (const Topic& t : topics)
        for (const char* name : t.names) {
            // findChild searches only children, so "fraParam", the frame's own name, is matched
            // against objectName() instead; names not found are skipped.
            QWidget* w = objectName() == QLatin1String(name) ? this : findChild<QWidget*>(QString::fromLatin1(name));
            if (w) add(w, t.number);
        }
    // Level labels and rating boxes are arrays with no names in the table; the folder list gets
    // the press on its viewport, so the filter goes there.
    for (int k = 1; k <= 10; ++k) add(lblVarLevel[k], 100);
    for (int k = 1; k <= 15; ++k) add(chkRating[k], 120);
    add(dirPath1->viewport(), 70);
}

bool ParamScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The variable editor's box takes Enter, Delete and the arrow keys for its own editing;
        // its other keys pass through to the box.
        if (watched == txtVariable) {
            switch (key) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Delete:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Left:
                case Qt::Key_Right:
                    txtVariable_KeyDown(key);
                    return true;
                default:
                    return false;
            }
        }
        // Only Enter in a line edit is handled here; every other key goes on as usual.
        if (!IsEnter(key) || !qobject_cast<QLineEdit*>(watched)) return QFrame::eventFilter(watched, event);
        // The key-down handler acts; the Enter itself is swallowed.
        if (watched == txtExp) txtExp_KeyDown(key);
        else if (watched == txtTests) txtTests_KeyDown(key);
        else if (watched == txtItemmax) txtItemmax_KeyDown(key);
        else if (watched == txtCategories) txtCategories_KeyDown(key);
        else if (watched == txtMinMax) txtMinMax_KeyDown(key);
        else if (watched == txtRatemax) txtRatemax_KeyDown(key);
        else if (watched == txtPath2) txtPath2_KeyDown(key);
        else if (watched == txtAbbr) txtAbbr_KeyDown(key);
        return true;  // txtPath1: no action
    }
    // Right clicks are checked before left clicks, so a level label shows help on a right click
    // and runs lblVarLevel_Click on a left click.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        auto topic = helpTopics_.constFind(watched);
        if (topic != helpTopics_.constEnd()) {
            shell_.ContextHelp(*topic);
            // Consumed, so the widget does not also act on the click; panels registered with 0
            // take the click this way too.
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblVarName) {
            lblVarName_Click();
            return true;
        }
        for (int k = 1; k <= 10; ++k) {
            if (watched == lblVarLevel[k]) {
                lblVarLevel_Click(k);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// The screen as the checks see it

QLineEdit* ParamScreen::Box(WizBox box) const {
    switch (box) {
        case WizBox::Exp: return txtExp;
        case WizBox::Path1: return txtPath1;
        case WizBox::Path2: return txtPath2;
        case WizBox::Tests: return txtTests;
        case WizBox::Itemmax: return txtItemmax;
        case WizBox::Categories: return txtCategories;
        case WizBox::MinMax: return txtMinMax;
        case WizBox::Ratemax: return txtRatemax;
        case WizBox::Abbr: return txtAbbr;
        case WizBox::Variable: return txtVariable;
    }
    // Reached only for a value outside the enum.
    return txtExp;
}

std::string ParamScreen::BoxText(WizBox box) { return S8(Box(box)->text()); }
void ParamScreen::SetBoxText(WizBox box, const std::string& text) { Box(box)->setText(Q(text)); }
void ParamScreen::FocusBox(WizBox box) { TryFocus(Box(box)); }

void ParamScreen::Tell(const std::string& text, MsgIcon icon) {
    shell_.Dlg().Say(Q(text), Buttons::Ok, ToIcon(icon));
}

Reply ParamScreen::Ask(const std::string& text, MsgIcon icon, bool defaultNo) {
    Answer a = shell_.Dlg().Say(Q(text), Buttons::YesNoCancel, ToIcon(icon), QStringLiteral("VELK"),
                                defaultNo ? Answer::No : Answer::Yes);
    // Any answer other than Yes or No, such as closing the box, becomes Cancel.
    return a == Answer::Yes ? Reply::Yes : a == Answer::No ? Reply::No : Reply::Cancel;
}

bool ParamScreen::CategorizedNo() { return optCatNo->isChecked(); }
bool ParamScreen::FalseMemoryYes() { return optFalsemem->isChecked(); }

void ParamScreen::ResetRatingAnswer() {
    optRateno_Click();
    optRateno->setChecked(true);
}

void ParamScreen::ShowLureNotes(bool shown) {
    lblNote->setVisible(shown);
    lblIncluded->setVisible(shown);
}

// Tests outside 1 to 15 count as not ticked.
bool ParamScreen::RatingTicked(int test) { return test >= 1 && test <= 15 && chkRating[test]->isChecked(); }
// 0 is the variable-name label; any other k is clamped to a level label, so 12 highlights level 10
// and -3 highlights level 1.
void ParamScreen::HighlightVarLabel(int k) { Highlight(k == 0 ? lblVarName : lblVarLevel[std::clamp(k, 1, 10)], true); }
void ParamScreen::SetVarPrompt(const std::string& text) { lblVar1->setText(Q(text)); }

QWidget* ParamScreen::Find(const char* name) const {
    // Searches the whole top-level window, which reaches widgets of other screens such as txtInfo,
    // cmdOpen and lblProject.
    QWidget* top = window();
    return top ? top->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Steps and navigation

void ParamScreen::ParamCheck() {
    ParamChecker checker(S(), *this);
    checker.ParamCheck();
}

void ParamScreen::SetCounter() { lblCounter->setText(QStringLiteral("%1 of 8").arg(Step())); }

void ParamScreen::ShowStep(int step) {
    // A step outside 1 to 8 hides every frame.
    for (int k = 1; k <= 8; ++k)
        if (k != step) FraPrmScr[k]->hide();
    if (step >= 1 && step <= 8) FraPrmScr[step]->show();
}

void ParamScreen::mnuCreate_Click() {
    // Any earlier wizard run is dropped without a prompt and the parameters are cleared before
    // step 1 shows.
    WizardCancel(false);
    ParamReset();
    Step() = 1;
    cmdNext1->setEnabled(true);
    cmdBack1->setEnabled(false);
    SetCounter();
    show();
    raise();
    FraPrmScr[1]->show();
    FraPrmScr[1]->setEnabled(true);
    TryFocus(txtExp);
    try {
        SetDirPath(Q(S().shell.ParamPath));
    } catch (const FileError&) {
        // The folder list stays where it was.
    }
}

bool ParamScreen::NextStep() {
    ParamEditState& e = E();
    // View mode skips the checks, so ParamError stays 0 and every Next is accepted.
    if (e.ViewMode != 1) ParamCheck();
    const bool accepted = e.ParamError == 0;
    if (accepted) {
        // On step 8 the step stays at 8, so Done can call NextStep just to check the last step.
        if (Step() < 8) {
            const int old = Step();
            Step() = static_cast<I16>(old + 1);
            // The data folders are opened only when step 2 is entered.
            if (Step() == 2) OpenStep2Folders();
            // The new frame is shown before the old one hides, so there is always a step on
            // screen.
            FraPrmScr[Step()]->show();
            if (old >= 1 && old <= 8) FraPrmScr[old]->hide();
        }
        if (Step() == 8) cmdNext1->setEnabled(false);
        // In view mode each newly shown step gets its greyed layout.
        if (e.ViewMode == 1) ParamVis();
        givefocus();
        cmdBack1->setEnabled(true);
        SetCounter();
    }
    // Cleared after each attempt, so the next check starts from 0 whether or not this one failed.
    e.ParamError = 0;
    return accepted;
}

void ParamScreen::cmdNext1_Click() { NextStep(); }

void ParamScreen::cmdBack1_Click() {
    // Leaving step 8 cuts the abbreviation box down to 20 characters; going back runs no checks.
    if (Step() == 8 && E().ViewMode != 1) txtAbbr->setText(Q(LeftChars(S8(txtAbbr->text()), 20)));
    if (Step() > 1) {
        const int old = Step();
        Step() = static_cast<I16>(old - 1);
        FraPrmScr[Step()]->show();
        if (old <= 8) FraPrmScr[old]->hide();
        givefocus();
    }
    cmdNext1->setEnabled(true);
    if (Step() <= 1) cmdBack1->setEnabled(false);
    SetCounter();
}

void ParamScreen::givefocus() {
    static constexpr void (ParamScreen::*kFocus[])() = {&ParamScreen::FocusStep1, &ParamScreen::FocusStep2,
                                                        &ParamScreen::FocusStep3, &ParamScreen::FocusStep4,
                                                        &ParamScreen::FocusStep5, &ParamScreen::FocusStep6,
                                                        &ParamScreen::FocusStep7, &ParamScreen::FocusStep8};
    // kFocus is indexed by Step() - 1; a step outside 1 to 8 moves no focus.
    if (Step() >= 1 && Step() <= 8) (this->*kFocus[Step() - 1])();
}

void ParamScreen::cmdEntered1_Click() {
    ParamEditState& e = E();
    // In view mode Done only leaves the view; nothing is checked or saved.
    if (e.ViewMode == 1) {
        LeaveView();
        return;
    }
    if (!NextStep()) return;
    // The confirmation defaults to No; any answer but Yes keeps the wizard on step 8.
    if (shell_.Dlg().Say(QString::fromLatin1(kConfirmDone), Buttons::YesNo, Icon::Information,
                         QStringLiteral("Warning"), Answer::No) != Answer::Yes)
        return;

    AppState& s = S();
    // On each failed save the callback shows the shell's error dialog and returns whether Proceed
    // is still 1.
    const bool saved = SaveParam(s, [this](const FileError& err) {
        shell_.Trap(err);
        return shell_.State().shell.Proceed == 1;
    });
    if (!saved) {
        // A save given up in the error dialog keeps the wizard on its last step.
        s.shell.Proceed = 1;
        return;
    }
    if (QAction* view = shell_.MenuItem(QStringLiteral("mnuView"))) view->setEnabled(true);

    shell_.SetProjectLabels(QStringLiteral("Project: ") + Q(s.params.Title()));
    hide();
    // Tables that could not be sized skip the offer to enter data, though menus and labels are
    // still brought up.
    bool sized = true;
    try {
        shell_.SizeProjectTables();
    } catch (const FileError& err) {
        shell_.Trap(err);
        s.shell.Proceed = 1;
        sized = false;
    }
    shell_.CallCommand(QStringLiteral("Initialize"));
    if (auto* info = qobject_cast<QLineEdit*>(Find("txtInfo"))) info->clear();
    if (QWidget* levels = Find("fraVariables")) levels->hide();
    shell_.TurnOnMnu();

    if (sized &&
        shell_.Dlg().Say(QString::fromLatin1(kEnterNow), Buttons::YesNo, Icon::Information) == Answer::Yes) {
        shell_.CallCommand(QStringLiteral("mnuEnter_Click"));
        // The subject screen offered here opens with the menus on.
        shell_.TurnOnMnu();
    }

    // The wizard goes back to its starting state for the next Create New Project.
    e.ParamError = 0;
    RestoreSavedStep();
    FraPrmScr[8]->hide();
    ResetNavigation();
}

void ParamScreen::cmdCancel1_Click() { WizardCancel(true); }

void ParamScreen::WizardCancel(bool fromUser) {
    ParamEditState& e = E();
    // Only a user's cancel from step 2 on, outside view mode, is confirmed; the default is No, and
    // anything but Yes keeps the wizard.
    if (fromUser && Step() >= 2 && e.ViewMode != 1) {
        if (shell_.Dlg().Say(QString::fromLatin1(kEraseAll), Buttons::YesNoCancel, Icon::Exclamation,
                             QStringLiteral("Warning"), Answer::No) != Answer::Yes)
            return;
    }
    hide();
    if (Step() >= 1 && Step() <= 8) FraPrmScr[Step()]->hide();
    const bool viewing = e.ViewMode == 1;
    if (viewing) UndoViewLayout();
    RestoreSavedStep();
    // The parameters are cleared only when a file name is set and the screen was not just viewing
    // them, so viewing never wipes an open project.
    if (!S().params.PrmFile.empty() && !viewing) ParamReset();
    e.ViewMode = 0;
    ResetNavigation();
    MenusBack();
}

void ParamScreen::MenusBack() {
    ParamEditState& e = E();
    // MenusWereOff is set by View Parameters when Open was already disabled; then only View and,
    // with the input frame showing, Save come back, not every menu.
    if (e.MenusWereOff == 1) {
        if (QAction* view = shell_.MenuItem(QStringLiteral("mnuView"))) view->setEnabled(true);
        e.MenusWereOff = 0;
        if (shell_.FrameShown(QStringLiteral("fraInput")))
            if (QAction* save = shell_.MenuItem(QStringLiteral("mnuSave"))) save->setEnabled(true);
    } else {
        shell_.TurnOnMnu();
    }
}

void ParamScreen::ParamReset() {
    AppState& s = S();
    ParamEditState& e = E();
    ParamResetClearNames(s.params, s.vars, s.entry);
    shell_.SetProjectLabels(QString());
    // Resetting is 1 while the option handlers run, so they can tell a reset from a user's click.
    e.Resetting = 1;
    optFalseno_Click();
    optMrkno_Click();
    optMinno_Click();
    optRateno_Click();
    optCatNo_Click();
    e.Resetting = 0;
    optFalseno->setChecked(true);
    optMrkno->setChecked(true);
    optMinno->setChecked(true);
    optRateno->setChecked(true);
    optCatNo->setChecked(true);
    lblIncluded->hide();
    if (QAction* view = shell_.MenuItem(QStringLiteral("mnuView"))) view->setEnabled(false);
    if (auto* open = qobject_cast<QPushButton*>(Find("cmdOpen"))) open->setText(QStringLiteral("Open Existing Project"));
    if (auto* project = qobject_cast<QLabel*>(Find("lblProject"))) project->setText(QStringLiteral("(none)"));
    ParamResetClearCounts(s);
    for (QLineEdit* box : {txtExp, txtTests, txtItemmax, txtRatemax, txtAbbr}) box->clear();
    txtPath1->setText(QStringLiteral("(none)"));
    txtPath2->setText(QStringLiteral("(none)"));
    // After a reset no project is open, so the project menus go off.
    shell_.TurnOffMnu();
}

// ---------------------------------------------------------------------------------------
// View Parameters

void ParamScreen::mnuView_Click() {
    ParamEditState& e = E();
    // The current step is saved so that leaving the view returns to it through RestoreSavedStep.
    e.SavedStep = Step();
    Step() = 1;
    e.ViewMode = 1;
    show();
    raise();
    lblParam->setText(QStringLiteral("View Parameters"));
    ParamVis();
    // Disabling every frame makes the view read-only while still letting Next and Back page
    // through it.
    for (int k = 1; k <= 8; ++k) FraPrmScr[k]->setEnabled(false);
    ShowStep(1);
    QAction* open = shell_.MenuItem(QStringLiteral("mnuOpen"));
    // Records that Open was already off, so MenusBack restores only what the view turned off.
    if (open && !open->isEnabled()) e.MenusWereOff = 1;
    shell_.TurnOffMnu();
}

// View Parameters greys and hides parts of the steps; put them back as the wizard has them.
void ParamScreen::UndoViewLayout() {
    for (int k = 1; k <= 8; ++k) {
        FraPrmScr[k]->setEnabled(true);
        FraPrmScr[k]->hide();
    }
    // Only a project with variables had these editor parts hidden by the view.
    if (S().params.NumVars > 0) {
        lblVar1->show();
        txtVariable->show();
        cmdAddVar->show();
        cmdReview->setEnabled(false);
    }
    sspMark->setEnabled(true);
}

// The subject-information step that View Parameters interrupted, or the wizard's first step.
void ParamScreen::RestoreSavedStep() {
    ParamEditState& e = E();
    // SavedStep 0 means nothing was saved: the wizard starts at step 1. A saved 5 gives Step() 5
    // and clears SavedStep.
    if (e.SavedStep > 0) {
        Step() = e.SavedStep;
        e.SavedStep = 0;
    } else {
        Step() = 1;
    }
}

// The wizard as it starts: step 1 up, only Next >> on.
void ParamScreen::ResetNavigation() {
    FraPrmScr[1]->show();
    cmdNext1->setEnabled(true);
    cmdBack1->setEnabled(false);
    cmdEntered1->setEnabled(false);
    lblCounter->setText(QStringLiteral("1 of 8"));
    lblParam->setText(QStringLiteral("Create New Project"));
    lblIncluded->hide();
}

// The same steps as a cancel in view mode, with no prompt and no reset of the parameters.
void ParamScreen::LeaveView() {
    ParamEditState& e = E();
    hide();
    UndoViewLayout();
    RestoreSavedStep();
    e.ViewMode = 0;
    ResetNavigation();
    MenusBack();
}

void ParamScreen::ParamVis() {
    static constexpr void (ParamScreen::*kShow[])() = {&ParamScreen::ShowStep1, &ParamScreen::ShowStep2,
                                                       &ParamScreen::ShowStep3, &ParamScreen::ShowStep4,
                                                       &ParamScreen::ShowStep5, &ParamScreen::ShowStep6,
                                                       &ParamScreen::ShowStep7, &ParamScreen::ShowStep8};
    // kShow is indexed by Step() - 1; a step outside 1 to 8 shows nothing.
    if (Step() >= 1 && Step() <= 8) (this->*kShow[Step() - 1])();
}

// ---------------------------------------------------------------------------------------
// Option buttons of the steps









// ---------------------------------------------------------------------------------------
// Data directories







// ---------------------------------------------------------------------------------------
// Enter keys of the boxes






// ---------------------------------------------------------------------------------------
// The variables editor












}  // namespace velk
