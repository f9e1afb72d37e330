// Step 3 of the wizard: the numbers of tests and study items.
#include <QLineEdit>

#include "app/Widgets.h"
#include "project/ui/ParamParts.h"
#include "project/ui/ParamScreen.h"

namespace velk {

using namespace wizard;

void ParamScreen::BuildStep3() {
    QFrame* f = FraPrmScr[3];
    MakeHeading(f, "lblGen", QStringLiteral("General Info"), 240, 120, 5655, 495);
    MakeLabel(f, "lblGen1", QStringLiteral("How many tests were given to each subject?"), 480, 960, 3735, 375);
    txtTests = MakeBox(f, "txtTests", 4320, 915, 855, 345);
    MakeLabel(f, "lblGen2", QStringLiteral("How many study items were there?"), 480, 1680, 3735, 375);
    txtItemmax = MakeBox(f, "txtItemmax", 4320, 1635, 855, 345);
    lblIncluded = MakeLabel(f, "lblIncluded", QStringLiteral("(Note: Critical Non-Presented Items were included)"),
                            1560, 2100, 4335, 255);
    // Hidden at first; ShowStep3 shows it when FalseMem is 1 and has no branch that hides it.
    lblIncluded->hide();
}

void ParamScreen::ShowStep3() {
    const ProjectParams& p = S().params;
    // The counts are written as plain decimals, so a count of 0 shows as "0".
    txtTests->setText(QString::number(p.NumTests));
    txtItemmax->setText(QString::number(p.NumItems));
    if (p.FalseMem == 1) lblIncluded->show();
}

void ParamScreen::FocusStep3() {
    const bool move = E().ViewMode == 0;
    if (move) TryFocus(txtTests);
}

void ParamScreen::txtTests_KeyDown(int key) {
    if (!IsEnter(key)) return;
    // Enter runs the step's check only once the other box has text. Next >> takes the focus only
    // when NextStep accepts; a refusal leaves the focus where the check put it. With the other box
    // empty, the focus moves there.
    if (!txtItemmax->text().isEmpty()) {
        if (NextStep()) TryFocus(cmdNext1);
    } else {
        TryFocus(txtItemmax);
    }
}

void ParamScreen::txtItemmax_KeyDown(int key) {
    if (!IsEnter(key)) return;
    // The mirror of txtTests_KeyDown: Enter checks the step only when the tests box is filled, and
    // otherwise sends the focus to it.
    if (!txtTests->text().isEmpty()) {
        if (NextStep()) TryFocus(cmdNext1);
    } else {
        TryFocus(txtTests);
    }
}

}  // namespace velk
