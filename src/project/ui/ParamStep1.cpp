// Step 1 of the wizard: the project title.
#include <QLineEdit>

#include "app/Widgets.h"
#include "project/ui/ParamParts.h"
#include "project/ui/ParamScreen.h"

namespace velk {

using namespace wizard;

void ParamScreen::BuildStep1() {
    QFrame* f = FraPrmScr[1];
    // The heading, the question, the box and the note are placed in twips on the step 1 frame.
    MakeHeading(f, "lblExpTitle", QStringLiteral("Project Title"), 240, 120, 5655, 495);
    MakeLabel(f, "lblName", QStringLiteral("What would you like to title this project?"), 480, 840, 5295, 255);
    txtExp = MakeBox(f, "txtExp", 480, 1200, 5295, 375);
    // The title box refuses typing beyond kMaxTitleChars, so a longer title can only be cut short,
    // never entered.
    txtExp->setMaxLength(kMaxTitleChars);
    MakeLabel(f, "lblName1",
              QStringLiteral("NOTE:  It is recommended that you title it something meaningful.  For instance:  "
                             "'False Memory Exp Spring 1997'"),
              480, 1920, 5295, 735);
}

void ParamScreen::ShowStep1() {
    const ProjectParams& p = S().params;
    txtExp->setText(Q(p.Title()));
}

void ParamScreen::FocusStep1() {
    // The box takes the focus only when ViewMode is 0; in any other mode the focus stays where it
    // was.
    const bool move = E().ViewMode == 0;
    if (move) TryFocus(txtExp);
}

void ParamScreen::txtExp_KeyDown(int key) {
    // Enter in the title box does the same as pressing Next >>.
    if (IsEnter(key)) cmdNext1_Click();
}

}  // namespace velk
