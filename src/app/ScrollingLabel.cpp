/*
 * Builds a word-wrapped label inside a frameless scroll pane placed in twips, and finds that pane
 * again from the label. The pane never scrolls sideways and keeps the label at its own width, so
 * long text wraps and scrolls down.
 */
#include "app/ScrollingLabel.h"

#include <QLabel>
#include <QScrollArea>

#include "app/Platform.h"
#include "app/Widgets.h"

namespace velk {

QLabel* MakeScrollingLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    auto* pane = new QScrollArea(parent);
    pane->setObjectName(QString::fromLatin1(name) + QStringLiteral("Pane"));
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setWidgetResizable(true);
    PlaceTwips(pane, l, t, w, h);
    QLabel* label = MakeLabel(nullptr, name, text, 0, 0, w, h);
    pane->setWidget(label);
    // The pane shows what lies under it, as the label alone did.
    pane->viewport()->setAutoFillBackground(false);
    label->setAutoFillBackground(false);
    return label;
}

// The label's parent is the pane's viewport, and the viewport's parent is the pane. A null label,
// or a label whose grandparent is no QScrollArea, gives nullptr.
QScrollArea* PaneOf(QLabel* label) {
    QWidget* viewport = label ? label->parentWidget() : nullptr;
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

}  // namespace velk
