#pragma once
// What the files of the wizard screen share: the step headings, the Yes/No panels and the
// prompts of the variables editor.
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QString>

#include "app/Platform.h"
#include "app/Widgets.h"

namespace velk::wizard {

// A step's heading: one line, bold, larger.
inline QLabel* MakeHeading(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    QLabel* lab = MakeLabel(parent, name, text, l, t, w, h);
    lab->setWordWrap(false);
    QFont f = lab->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    lab->setFont(f);
    return lab;
}

// A 3-D panel holding a Yes/No pair; No is selected at start.
inline QFrame* MakePanel(QWidget* parent, const char* name, int l, int t, const char* yesName, const char* noName,
                  QRadioButton*& yes, QRadioButton*& no) {
    auto* panel = Make<QFrame>(parent, name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    PlaceTwips(panel, l, t, 1695, 495);
    yes = Make<QRadioButton>(panel, yesName);
    yes->setText(QStringLiteral("Yes"));
    PlaceTwips(yes, 120, 120, 735, 255);
    no = Make<QRadioButton>(panel, noName);
    no->setText(QStringLiteral("No"));
    PlaceTwips(no, 900, 120, 735, 255);
    no->setChecked(true);
    return panel;
}

inline QString VarPrompt(int v) { return QStringLiteral("What is the name of variable %1?").arg(v); }
inline QString LevelPrompt(int k) { return QStringLiteral("What is the name of level %1?").arg(k); }

}  // namespace velk::wizard
