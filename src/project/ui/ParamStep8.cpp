// Step 8 of the wizard: the file prefix.
#include <QLineEdit>
#include <QPushButton>

#include "app/Widgets.h"
#include "project/ui/ParamParts.h"
#include "project/ui/ParamScreen.h"

namespace velk {

using namespace wizard;

// Lays out the prefix page on frame 8; txtAbbr is its only input.
void ParamScreen::BuildStep8() {
    QFrame* f = FraPrmScr[8];
    MakeHeading(f, "lblAbbr", QStringLiteral("Project Abbreviation"), 240, 120, 5655, 495);
    MakeLabel(f, "lblAbbr1",
              QStringLiteral("In order for VELK to work properly, it will need to store and retrieve data specific to "
                             "this experiment.  To accomplish this VELK will store information relative to this "
                             "experiment with a prefix.  Please specify the prefix you would like VELK to use (20 "
                             "character max).  The default is to use the first 20 characters of the Project title."),
              240, 600, 5655, 1575);
    MakeLabel(f, "lblAbbr2", QStringLiteral("Please enter prefix here -------->"), 240, 2400, 3255, 255);
    txtAbbr = MakeBox(f, "txtAbbr", 3600, 2355, 2295, 345);
}

void ParamScreen::ShowStep8() {
    const ProjectParams& p = S().params;
    // The box is always overwritten from the saved Abbr, including when that is empty.
    txtAbbr->setText(Q(p.Abbr));
}

void ParamScreen::FocusStep8() {
    const bool move = E().ViewMode == 0;
    // Re-enables the button that FocusStep7 disabled. This happens in every ViewMode; only the
    // focus move depends on ViewMode 0.
    cmdEntered1->setEnabled(true);
    if (move) TryFocus(txtAbbr);
}

void ParamScreen::txtAbbr_KeyDown(int key) {
    // Enter in the prefix box acts as a press of Next.
    if (IsEnter(key)) cmdNext1_Click();
}

}  // namespace velk
