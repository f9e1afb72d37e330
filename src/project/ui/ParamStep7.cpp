// Step 7 of the wizard: ratings and the tests rated.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/Widgets.h"
#include "project/ui/ParamParts.h"
#include "project/ui/ParamScreen.h"

namespace velk {

using namespace wizard;

void ParamScreen::BuildStep7() {
    QFrame* f = FraPrmScr[7];
    MakeHeading(f, "lblRating", QStringLiteral("Ratings"), 240, 120, 5655, 495);
    MakeLabel(f, "lblRating1", QStringLiteral("Would you like to enter rating data?"), 480, 600, 3255, 255);
    MakePanel(f, "SSPanel4", 3840, 480, "optRateyes", "optRateno", optRateyes, optRateno);
    lblrating4 = MakeLabel(f, "lblrating4",
                           QStringLiteral("Please check the tests for which ratings were taken.  Click the 'Next' "
                                          "button when finished."),
                           480, 1020, 5415, 375);
    // Builds fifteen check boxes, stored at chkRating[1..15] and placed five to a row in three
    // rows. For example, k = 7 gives lefts[1] = 1560 and tops[1] = 1920.
    for (int k = 1; k <= 15; ++k) {
        auto* c = new QCheckBox(QStringLiteral("Test %1").arg(k), f);
        c->setObjectName(QStringLiteral("chkRating_%1").arg(k));
        static const int lefts[] = {480, 1560, 2640, 3720, 4800};
        static const int tops[] = {1440, 1920, 2400};
        PlaceTwips(c, lefts[(k - 1) % 5], tops[(k - 1) / 5], 1035, 255);
        c->hide();
        chkRating[k] = c;
    }
    lblRatemax = MakeLabel(f, "lblRatemax", QStringLiteral("What is the maximum rating allowed?"), 480, 2880, 3255, 375);
    txtRatemax = MakeBox(f, "txtRatemax", 3840, 2835, 855, 345);
    lblrating4->hide();
    lblRatemax->hide();
    txtRatemax->hide();
    OnSelect(optRateyes, [this] { optRateyes_Click(); });
    OnSelect(optRateno, [this] { optRateno_Click(); });
}

void ParamScreen::ShowStep7() {
    const ProjectParams& p = S().params;
    // The instruction label is always hidden here. Only optRateyes_Click shows it, and only
    // outside ViewMode 1.
    lblrating4->hide();
    if (p.RateYes == 1) {
        optRateyes->setChecked(true);
        txtRatemax->setText(QString::number(p.RateMax));
        // NumTests is clamped to 0..15 because only fifteen boxes exist. A box is ticked only when
        // TestRated(t) is exactly "Y".
        const int n = std::clamp<int>(p.NumTests, 0, 15);
        for (int t = 1; t <= n; ++t) {
            chkRating[t]->show();
            chkRating[t]->setChecked(p.TestRated(t) == "Y");
        }
    }
}

void ParamScreen::FocusStep7() {
    // This page moves no focus; it only disables cmdEntered1, which FocusStep8 enables again.
    cmdEntered1->setEnabled(false);
}

void ParamScreen::optRateyes_Click() {
    ProjectParams& p = S().params;
    p.RateYes = 1;
    // Shows one box per test, up to the fifteen that were built.
    const int n = std::clamp<int>(p.NumTests, 0, 15);
    for (int t = 1; t <= n; ++t) chkRating[t]->show();
    lblRatemax->show();
    txtRatemax->show();
    // In ViewMode 1 the boxes and the maximum are shown, but focus does not move and the
    // instruction label stays hidden.
    if (E().ViewMode != 1) {
        TryFocus(txtRatemax);
        lblrating4->show();
    }
}

void ParamScreen::optRateno_Click() {
    ProjectParams& p = S().params;
    p.RateYes = 0;
    // Choosing "no" clears RateMax and unticks every shown box, so an earlier choice of rated
    // tests is not kept.
    p.RateMax = 0;
    const int n = std::clamp<int>(p.NumTests, 0, 15);
    for (int t = 1; t <= n; ++t) {
        chkRating[t]->hide();
        chkRating[t]->setChecked(false);
    }
    lblrating4->hide();
    lblRatemax->hide();
    txtRatemax->hide();
    TryFocus(cmdNext1);
}

void ParamScreen::txtRatemax_KeyDown(int key) {
    // Enter in the maximum box acts as a press of Next.
    if (IsEnter(key)) cmdNext1_Click();
}

}  // namespace velk
