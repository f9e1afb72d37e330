// Step 6 of the wizard: minutes of recall.
#include <QLineEdit>
#include <QPushButton>

#include "app/Widgets.h"
#include "project/ui/ParamParts.h"
#include "project/ui/ParamScreen.h"

namespace velk {

using namespace wizard;

// Lays out the minute-data page on frame 6. The minutes question and its box start hidden, and
// optMinyes_Click is the only place here that shows them again.
void ParamScreen::BuildStep6() {
    QFrame* f = FraPrmScr[6];
    MakeHeading(f, "lblMin1", QStringLiteral("Minute Data"), 240, 120, 5655, 495);
    MakeLabel(f, "lblMin3", QStringLiteral("Do you want to keep track of minutes data?"), 480, 960, 3255, 495);
    MakePanel(f, "SSPanel3", 3840, 840, "optMinyes", "optMinno", optMinyes, optMinno);
    lblMin2 = MakeLabel(f, "lblMin2", QStringLiteral("How many minutes were given per test?"), 480, 1800, 3255, 375);
    txtMinMax = MakeBox(f, "txtMinMax", 3840, 1755, 855, 345);
    lblMin2->hide();
    txtMinMax->hide();
    OnSelect(optMinyes, [this] { optMinyes_Click(); });
    OnSelect(optMinno, [this] { optMinno_Click(); });
}

void ParamScreen::ShowStep6() {
    // Only a saved "yes" is restored here. When MinYes is not 1, nothing on the page is touched,
    // so the box keeps whatever state it already had.
    const ProjectParams& p = S().params;
    if (p.MinYes == 1) {
        optMinyes->setChecked(true);
        txtMinMax->setText(QString::number(p.NumMinutes));
    }
}

void ParamScreen::FocusStep6() {
    // Focus moves only in ViewMode 0, and only when minutes are being kept; otherwise the box is
    // hidden.
    const bool move = E().ViewMode == 0;
    if (move && S().params.MinYes == 1) TryFocus(txtMinMax);
}

void ParamScreen::optMinyes_Click() {
    S().params.MinYes = 1;
    lblMin2->show();
    txtMinMax->show();
    if (E().ViewMode != 1) TryFocus(txtMinMax);
}

void ParamScreen::optMinno_Click() {
    ProjectParams& p = S().params;
    // Choosing "no" also zeroes NumMinutes and empties the box, so a count typed earlier does not
    // stay in params.
    p.MinYes = 0;
    p.NumMinutes = 0;
    txtMinMax->clear();
    lblMin2->hide();
    txtMinMax->hide();
    TryFocus(cmdNext1);
}

void ParamScreen::txtMinMax_KeyDown(int key) {
    // Focus goes to cmdNext1 only when NextStep() reports success.
    if (IsEnter(key) && NextStep()) TryFocus(cmdNext1);
}

}  // namespace velk
