#include "app/Widgets.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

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

QFrame* MakeFrame(QWidget* parent, const char* name, int l, int t, int w, int h) {
    auto* f = Make<QFrame>(parent, name);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    PlaceTwips(f, l, t, w, h);
    return f;
}

}  // namespace velk
