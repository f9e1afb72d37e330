/*
 * Makes the program's widgets and keeps its top-level windows placed on screen. Factory functions
 * name each control and place it in twips. Private subclasses give command buttons Enter-to-click,
 * and give overlay frames their own Tab ring and the hiding of labels they cut. Event filters
 * centre a window again, or fit it again, after the window system moves or frames it. Text helpers
 * hand texts between the core and Qt and measure them in fractional pixels rounded up.
 */
#include "app/Widgets.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <QKeyEvent>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>

#include "app/Platform.h"
#include "common/Text.h"

namespace velk {

namespace {

// Return or Enter with no modifier clicks once per press. Auto-repeats are accepted without
// clicking, so holding the key fires only once. Every other key keeps QPushButton's handling.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (IsEnter(e->key()) && e->modifiers() == Qt::NoModifier) {
            if (!e->isAutoRepeat()) click();
            e->accept();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

class OverlayFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // A label of the screen under the frame that the frame covers only in part would show a
    // piece of its text at the frame's edge (the "D" of "Destination:"): it is hidden while the
    // frame is up.
    void showEvent(QShowEvent* e) override {
        QFrame::showEvent(e);
        QWidget* screen = parentWidget();
        if (!screen) return;
        // geometry() is in the parent's coordinates, and so is r below, because each label's
        // origin is mapped to the screen.
        const QRect over = geometry();
        for (QLabel* l : screen->findChildren<QLabel*>()) {
            // (One that other frames already cover shows nothing.)
            if (isAncestorOf(l) || !l->isVisible() || l->visibleRegion().isEmpty()) continue;
            const QRect r(l->mapTo(screen, QPoint(0, 0)), l->size());
            // Only a partial overlap hides a label. A label wholly inside the frame's rectangle is
            // covered by its filled background, and one wholly outside is left as it is.
            if (r.intersects(over) && !over.contains(r)) {
                l->hide();
                covered_ << l;
            }
        }
    }
    void hideEvent(QHideEvent* e) override {
        QFrame::hideEvent(e);
        // QPointer turns null for a label deleted while the frame was up, so only the labels still
        // alive are shown again.
        for (const QPointer<QLabel>& l : covered_)
            if (l) l->show();
        covered_.clear();
    }

    // Walks the focus chain from the frame until it comes back round, keeping the visible,
    // enabled, Tab-focusable descendants. Returning true keeps Qt from moving the focus past the
    // frame; an empty ring falls back to Qt's own handling.
    bool focusNextPrevChild(bool next) override {
        QList<QWidget*> ring;
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                ring << w;
        if (ring.isEmpty()) return false;
        const qsizetype at = ring.indexOf(window()->focusWidget());
        const qsizetype n = ring.size();
        // With 3 controls and focus on index 2, Tab gives (2+1)%3 = 0 and Shift+Tab gives (2+2)%3
        // = 1. A focus outside the ring starts at the first control or the last.
        const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
        ring[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QList<QPointer<QLabel>> covered_;
};

}  // namespace

// The same reading as the masters get: UTF-8, or else Windows-1252.
QString Q(const std::string& s) {
    const std::string text = TextAsUtf8(s);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// QString::toStdString encodes as UTF-8.
std::string S8(const QString& s) { return s.toStdString(); }

void TryFocus(QWidget* w) {
    if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::OtherFocusReason);
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

void BringToFront(QWidget* w) {
    w->show();
    // raise() is skipped on Qt's offscreen platform.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    w->activateWindow();
}

namespace {
// The box is clamped to the screen's available area. The +1 is there because QRect's right() and
// bottom() are inclusive: in a room 1920 wide from 0, a box 500 wide goes no further right than
// left 1420.
void Centre(QWidget* w, QWidget* owner) {
    QRect box = w->frameGeometry();
    box.moveCenter(owner->frameGeometry().center());
    if (QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        box.moveLeft(std::max(room.left(), std::min(box.left(), room.right() + 1 - box.width())));
        box.moveTop(std::max(room.top(), std::min(box.top(), room.bottom() + 1 - box.height())));
    }
    w->move(box.topLeft());
}

// The window manager may place the owner only after the window over it was centred (at
// start-up): the first move of the owner centres it again.
class CentreAgain : public QObject {
public:
    // Parented to the owner, so it is deleted with the owner if no move ever comes. w_ turns null
    // if the centred window goes first.
    CentreAgain(QWidget* w, QWidget* owner) : QObject(owner), w_(w) { owner->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) {
            if (w_ && w_->isVisible()) Centre(w_, static_cast<QWidget*>(watched));
            // One-shot: after the first move it removes itself, so later moves of the owner leave
            // the window where it is.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> w_;
};
}  // namespace

void CentreOnOwner(QWidget* w) {
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (!owner) return;
    Centre(w, owner);
    new CentreAgain(w, owner);
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/velk.svg")); }

int TextPixels(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

int WidestLinePixels(const QFont& font, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, TextPixels(font, line));
    return widest;
}

int WrappedTextPixels(const QFont& font, const QString& text, int width) {
    // A box 1<<24 tall is tall enough that nothing is cut, so only the width decides where lines
    // wrap.
    const QRectF r = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1 << 24), Qt::TextWordWrap, text);
    return static_cast<int>(std::ceil(r.height()));
}

QRect ScreenRoom(const QWidget* w) {
    const QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : w;
    QScreen* screen = owner->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, a room of 65536 by 65536 leaves sizes uncapped.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
}

namespace {
// The frame and title bar the window system puts around a window: the window's own once it
// is framed, before that the frame of another framed window of the program, else a usual one.
QMargins FrameOf(const QWidget* w) {
    auto margins = [](const QWidget* top) {
        const QRect outer = top->frameGeometry(), inner = top->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    // The margins are null until the window system has framed the window, so a framed sibling's
    // margins are used instead.
    if (w->isVisible() && !margins(w).isNull()) return margins(w);
    for (const QWidget* top : QApplication::topLevelWidgets())
        if (top != w && top->isVisible() && top->isWindow() && !margins(top).isNull()) return margins(top);
    const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    // The fallback guess has 4 pixels a side plus the title bar. With a title-bar metric of 20,
    // the top margin is max(20, 24) + 4 = 28.
    return QMargins(4, std::max(title, 24) + 4, 4, 4);
}

// The room less the frame is the most the window may take, never below 1 by 1. The maximum size,
// the minimum size and the current size are each capped to it. With place set, the framed
// rectangle is then clamped onto the room, as Centre does.
void Fit(QWidget* w, bool place) {
    const QRect room = ScreenRoom(w);
    const QMargins frame = FrameOf(w);
    const QSize most = room.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    if (w->maximumWidth() > most.width() || w->maximumHeight() > most.height())
        w->setMaximumSize(w->maximumSize().boundedTo(most));
    if (w->minimumWidth() > most.width() || w->minimumHeight() > most.height())
        w->setMinimumSize(w->minimumSize().boundedTo(most));
    if (w->width() > most.width() || w->height() > most.height()) w->resize(w->size().boundedTo(most));
    if (!place) return;
    QRect outer = w->frameGeometry();
    // A hidden window's frameGeometry is not framed yet, so the outer rectangle is estimated from
    // its position grown by the frame margins.
    if (!w->isVisible()) outer = QRect(w->pos(), w->size().grownBy(frame));
    const int left = std::max(room.left(), std::min(outer.left(), room.right() + 1 - outer.width()));
    const int top = std::max(room.top(), std::min(outer.top(), room.bottom() + 1 - outer.height()));
    if (left != outer.left() || top != outer.top()) w->move(left, top);
}

// The frame is known only once the window system has framed the window (which moves it), and
// the screen may change under it: the window is fitted again then. Later moves by the user keep
// only the size within the screen.
class KeepFitted : public QObject {
public:
    explicit KeepFitted(QWidget* w) : QObject(w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
            // Each showing starts unplaced again, so the window is both sized and moved onto the
            // screen.
            case QEvent::Show: placed_ = false; [[fallthrough]];
            case QEvent::ScreenChangeInternal: Refit(w, true); break;
            // Moves reposition the window only until it has been framed. After that they only cap
            // its size, so the user's own placement stands.
            case QEvent::Move: Refit(w, !placed_); break;
            default: break;
        }
        return false;
    }

private:
    void Refit(QWidget* w, bool place) {
        // Fit's resize and move send events that come back to this filter; fitting_ stops that
        // re-entry.
        if (fitting_) return;
        fitting_ = true;
        Fit(w, place);
        fitting_ = false;
        // A frame geometry that differs from the geometry shows the window system has framed the
        // window.
        if (w->frameGeometry() != w->geometry()) placed_ = true;
    }
    bool fitting_ = false;
    bool placed_ = false;
};
}  // namespace

void FitToScreen(QWidget* w) {
    // The dynamic property marks a window that already has its filter, so repeated calls install
    // only one.
    if (!w->property("velkKeptFitted").toBool()) {
        w->setProperty("velkKeptFitted", true);
        new KeepFitted(w);
    }
    Fit(w, true);
}

QString WholeArrows(const QString& text) {
    // Matches one or more dashes followed by '>'.
    static const QRegularExpression arrow(QStringLiteral("-+>"));
    QString out = text;
    QRegularExpressionMatchIterator it = arrow.globalMatch(text);
    qsizetype shift = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A word joiner between the characters forbids a break there.
        const QString joined = m.captured().split(QString(), Qt::SkipEmptyParts).join(QChar(0x2060));
        out.replace(m.capturedStart() + shift, m.capturedLength(), joined);
        // Positions in out drift as each replacement grows. "-->" of 3 characters becomes 5, so
        // the next match's start moves by +2.
        shift += joined.size() - m.capturedLength();
    }
    return out;
}

QLabel* MakeTextLabel(QWidget* parent, const char* name, const QString& text) {
    auto* lab = Make<QLabel>(parent, name);
    lab->setTextFormat(Qt::PlainText);
    lab->setText(text);
    return lab;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    QLabel* lab = MakeTextLabel(parent, name, WholeArrows(text));
    lab->setWordWrap(true);
    lab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceTwips(lab, l, t, w, h);
    return lab;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h) {
    auto* b = new CommandButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, the button never becomes the dialog's default.
    b->setAutoDefault(false);
    PlaceTwips(b, l, t, w, h);
    return b;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, int l, int t, int w, int h) {
    auto* box = Make<QLineEdit>(parent, name);
    PlaceTwips(box, l, t, w, h);
    return box;
}

QFrame* MakeOverlay(QWidget* parent, const char* name, int l, int t, int w, int h) {
    auto* f = new OverlayFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::Box);
    // The frame fills its own background so the controls under it do not show through.
    f->setAutoFillBackground(true);
    PlaceTwips(f, l, t, w, h);
    return f;
}

QFrame* MakeFrame(QWidget* parent, const char* name, int l, int t, int w, int h) {
    auto* f = Make<QFrame>(parent, name);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    PlaceTwips(f, l, t, w, h);
    return f;
}

}  // namespace velk
