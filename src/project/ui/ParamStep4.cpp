// Step 4 of the wizard: categories and false memory.
#include <QLineEdit>
#include <QPushButton>

#include "app/Widgets.h"
#include "project/ui/ParamParts.h"
#include "project/ui/ParamScreen.h"

namespace velk {

using namespace wizard;

void ParamScreen::BuildStep4() {
    QFrame* f = FraPrmScr[4];
    MakeHeading(f, "lblCat", QStringLiteral("Categories"), 240, 120, 5655, 495);
    MakeLabel(f, "lblCat1", QStringLiteral("Are the List items categorized?"), 480, 840, 3255, 255);
    // MakePanel builds the yes/no pair and hands the two radio buttons back through its last
    // arguments.
    sspCat = MakePanel(f, "sspCat", 3840, 720, "optcatyes", "optCatNo", optcatyes, optCatNo);
    lblCat2 = MakeLabel(f, "lblCat2", QStringLiteral("How many categories were there?"), 480, 1560, 3255, 255);
    txtCategories = MakeBox(f, "txtCategories", 3840, 1515, 855, 345);
    lblCat3 = MakeLabel(f, "lblCat3", QStringLiteral("Is this a false memory experiment?"), 480, 2280, 3255, 255);
    sspFalse = MakePanel(f, "sspFalse", 3840, 2160, "optFalsemem", "optFalseno", optFalsemem, optFalseno);
    lblNote = MakeLabel(f, "lblNote",
                        QStringLiteral("Note:  Be sure your coding scheme is set up such that the last member of each "
                                       "category is the critical non-presented item."),
                        480, 2820, 5415, 615);
    // Only the first question shows until Yes is chosen for categories.
    for (QWidget* w : {static_cast<QWidget*>(lblCat2), static_cast<QWidget*>(txtCategories),
                       static_cast<QWidget*>(lblCat3), static_cast<QWidget*>(sspFalse), static_cast<QWidget*>(lblNote)})
        w->hide();
    // OnSelect ties each radio button's selection to its handler.
    OnSelect(optcatyes, [this] { optcatyes_Click(); });
    OnSelect(optCatNo, [this] { optCatNo_Click(); });
    OnSelect(optFalsemem, [this] { optFalsemem_Click(); });
    OnSelect(optFalseno, [this] { optFalseno_Click(); });
}

void ParamScreen::ShowStep4() {
    const ProjectParams& p = S().params;
    // Only a project with CatYes 1 sets the radios and the count. Otherwise they keep whatever
    // they held.
    if (p.CatYes == 1) {
        optcatyes->setChecked(true);
        txtCategories->setText(QString::number(p.NumCat));
        if (p.FalseMem == 1) optFalsemem->setChecked(true);
    }
}

void ParamScreen::FocusStep4() {
    const bool move = E().ViewMode == 0;
    // The count box takes the focus only in the wizard and only when Yes is already checked.
    if (move && optcatyes->isChecked()) TryFocus(txtCategories);
}

void ParamScreen::optcatyes_Click() {
    txtCategories->show();
    sspFalse->show();
    lblCat2->show();
    lblCat3->show();
    // In ViewMode 1 the answer shows the count box but leaves the focus alone.
    if (E().ViewMode != 1) TryFocus(txtCategories);
}

void ParamScreen::optCatNo_Click() {
    // No clears the category count in the project and in the box, and sets the false-memory answer
    // to no before hiding those questions.
    S().params.NumCat = 0;
    txtCategories->clear();
    optFalseno->setChecked(true);
    txtCategories->hide();
    sspFalse->hide();
    lblCat2->hide();
    lblCat3->hide();
    TryFocus(cmdNext1);
}

void ParamScreen::optFalsemem_Click() {
    ParamChecker checker(S(), *this);
    // The checker reads and speaks through this screen as its WizardPort. When it refuses false
    // memory, the answer goes back to no and the note stays hidden.
    if (!checker.FalseMemoryCategoryCheck()) {
        optFalseno->setChecked(true);
        return;
    }
    if (E().ViewMode != 1) TryFocus(txtCategories);
    lblNote->show();
}

void ParamScreen::optFalseno_Click() {
    lblNote->hide();
    // While the wizard is resetting (Resetting 1), the focus does not move to the count box.
    if (E().Resetting != 1) TryFocus(txtCategories);
}

void ParamScreen::txtCategories_KeyDown(int key) {
    // A refused value leaves the focus in the box the check chose, so the next keys land there.
    if (IsEnter(key) && NextStep()) TryFocus(cmdNext1);
}

}  // namespace velk
