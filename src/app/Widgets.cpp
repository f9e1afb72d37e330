#include "app/Widgets.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include "app/Platform.h"
#include "common/Text.h"

namespace velk {

namespace {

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
    bool focusNextPrevChild(bool next) override {
        QList<QWidget*> ring;
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                ring << w;
        if (ring.isEmpty()) return false;
        const qsizetype at = ring.indexOf(window()->focusWidget());
        const qsizetype n = ring.size();
        const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
        ring[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};

}  // namespace

// The same reading as the masters get: UTF-8, or else Windows-1252.
QString Q(const std::string& s) {
    const std::string text = TextAsUtf8(s);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S8(const QString& s) { return s.toStdString(); }

void TryFocus(QWidget* w) {
    if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) w->setFocus(Qt::OtherFocusReason);
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

void BringToFront(QWidget* w) {
    w->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    w->activateWindow();
}

namespace {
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
    CentreAgain(QWidget* w, QWidget* owner) : QObject(owner), w_(w) { owner->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) {
            if (w_ && w_->isVisible()) Centre(w_, static_cast<QWidget*>(watched));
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

void ShowWholeNames(QTreeView* tree) {
    tree->setHeaderHidden(true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void RevealItem(QTreeView* tree, const QModelIndex& index) {
    if (!index.isValid()) return;
    tree->setCurrentIndex(index);
    tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    // scrollTo moves down to the row only; sideways the name starts after its indentation.
    const QRect r = tree->visualRect(index);
    if (r.isValid()) {
        QScrollBar* bar = tree->horizontalScrollBar();
        const int textStart = bar->value() + r.left() - tree->indentation();
        const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        const int textEnd =
            bar->value() + r.left() + icon + 12 + tree->fontMetrics().horizontalAdvance(index.data().toString());
        int value = bar->value();
        if (textEnd - value > tree->viewport()->width()) value = textEnd - tree->viewport()->width();
        if (textStart < value) value = textStart;
        bar->setValue(std::max(0, value));
    }
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    auto* lab = Make<QLabel>(parent, name);
    lab->setTextFormat(Qt::PlainText);
    lab->setText(text);
    lab->setWordWrap(true);
    lab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceTwips(lab, l, t, w, h);
    return lab;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h) {
    auto* b = new CommandButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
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
