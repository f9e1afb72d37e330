#pragma once
// A label whose text may run taller than the room laid out for it (a project's variables and
// levels, each name up to its longest): it stands in a pane of that room that scrolls up and
// down, so that every line can be read whole. Its width is the pane's; it wraps.
#include <QScrollArea>
#include <QString>

class QLabel;

class QWidget;

namespace velk {

// The label, placed in twips like MakeLabel's, named name; its pane is named name + "Pane".
QLabel* MakeScrollingLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h);
// The pane a label of MakeScrollingLabel stands in (to place or move it).
QScrollArea* PaneOf(QLabel* label);

}  // namespace velk
