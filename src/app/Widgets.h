#pragma once
// What every screen uses to make its widgets, move the focus and pass texts to and from the
// core. Screens place their controls in twips (app/Platform.h) and name each one after its
// control, so that tests and the help table find it.
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <string>

class QFont;
class QFrame;
class QIcon;
class QLabel;
class QLineEdit;
class QModelIndex;
class QTreeView;
class QWidget;

namespace velk {

// A text of the core to the screen. The core keeps texts as the bytes it read: UTF-8, or
// Windows-1252 in files written by older copies elsewhere; either shows as written.
QString Q(const std::string& s);
// A text of the screen to the core: always UTF-8.
std::string S8(const QString& s);

// Moving the focus to a control that cannot take it (hidden, disabled, or one that takes no
// focus) does nothing.
void TryFocus(QWidget* w);
bool IsEnter(int key);
// Shows a window of our own above the others and gives it the focus.
void BringToFront(QWidget* w);
// Puts a window that has an owner (its parent widget) over the middle of the owner's window,
// kept on the owner's screen.
void CentreOnOwner(QWidget* w);
// The program's icon, for every window of its own.
QIcon ProgramIcon();

// The pixels a line of text takes where Qt draws it in font: its fractional advance rounded up.
// Qt lays text out at fractional widths and elides or clips what passes its room by the least
// fraction, so every width made to hold a text comes from here, never from the whole-pixel advance.
int TextPixels(const QFont& font, const QString& text);
// The widest of the lines of text (split at line feeds).
int WidestLinePixels(const QFont& font, const QString& text);
// The pixels text takes in height where Qt wraps it at width, rounded up as TextPixels is.
int WrappedTextPixels(const QFont& font, const QString& text, int width);

// The room a top-level window may take: the available area of its screen (its owner's screen
// for a window that has an owner).
QRect ScreenRoom(const QWidget* w);
// Keeps a top-level window within ScreenRoom, frame and title bar included: never larger, and
// moved onto it when it would stand over its edge. Every window of the program goes through here
// when it is shown; the cap stays while it is up.
void FitToScreen(QWidget* w);

template <class W>
W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// text with each arrow of dashes ("---->") made one unbreakable word: a wrapped label never
// breaks it across lines.
QString WholeArrows(const QString& text);

// The one way to make a label. Its text is always plain: names, ids, titles, master headers and
// paths show as typed, and a text such as <img src="/some/pipe"> never makes Qt open the file
// it names. Every label of the program comes from here (or from MakeLabel, which uses it).
QLabel* MakeTextLabel(QWidget* parent, const char* name, const QString& text = QString());
// A label placed in twips: plain text, wrapped, top left.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h);
// A command button: Return or Enter presses it while it has the focus; it is never the
// window's default button, so Enter in a text box goes to the box's own handler.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h);
QLineEdit* MakeBox(QWidget* parent, const char* name, int l, int t, int w, int h);
// A bordered frame with its own background, covering what lies under it.
QFrame* MakeFrame(QWidget* parent, const char* name, int l, int t, int w, int h);

// A frame laid over part of a screen: while it is up, Tab and Shift+Tab go round its own
// controls only, so that no key lands on a control it covers.
QFrame* MakeOverlay(QWidget* parent, const char* name, int l, int t, int w, int h);


// Option buttons run their handler when they become selected, by the user or by code.
template <class F>
void OnSelect(QRadioButton* b, F f) {
    QObject::connect(b, &QRadioButton::toggled, b, [f](bool on) {
        if (on) f();
    });
}

}  // namespace velk
