#include "project/ui/AboutBox.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include "app/Platform.h"

namespace velk {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    PlaceTwips(label, l, t, w, h);
    return label;
}

// The box's picture: the program's initial on an oval, in the colours of the main picture.
QPixmap Emblem(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, QColor(34, 58, 118));
    g.setColorAt(1, QColor(18, 32, 70));
    p.setBrush(g);
    p.setPen(QPen(QColor(226, 188, 92), 2));
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    QFont f(QStringLiteral("Serif"));
    f.setBold(true);
    f.setPixelSize(size / 2);
    p.setFont(f);
    p.setPen(QColor(226, 188, 92));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
    return pixmap;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About VELK 2.0"));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setFixedSize(Twips(5640), Twips(4800));

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    PlaceTwips(image, 240, 240, 960, 960);
    image->setPixmap(Emblem(image->width()));

    QLabel* title = MakeLabel(this, "lblAbout1", QStringLiteral("VELK 2.0"), 1440, 240, 3960, 615);
    QFont serif(QStringLiteral("Serif"));
    serif.setStyleHint(QFont::Serif);
    serif.setBold(true);
    serif.setPointSize(24);
    title->setFont(serif);
    title->setWordWrap(false);
    FitText(title);

    MakeLabel(this, "lblAbout", QStringLiteral("Design and Development\nVELK Development Team"), 1440, 960, 3960,
              495);
    MakeLabel(this, "lblAbout2", QStringLiteral("Artwork by the VELK Development Team"), 240, 1560, 5160, 255);
    FitText(MakeLabel(this, "lblAbout3",
                      QStringLiteral("Special thanks to everyone who tested VELK and sent in suggestions."), 240,
                      1860, 5160, 375));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("fraBremo"));
    frame->setFrameShape(QFrame::Box);
    PlaceTwips(frame, 240, 2340, 5160, 1800);
    lblBremo_ = MakeLabel(frame, "lblBremo", QString(), 120, 120, 4920, 1560);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOKabout"));
    PlaceTwips(ok, 2280, 4260, 1095, 375);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOKabout_Click(); });

    Form_Load();
}

void AboutBox::Form_Load() {
    lblBremo_->setText(QStringLiteral("Please send all correspondence to:\n"
                                      "VELK Development Team\n"
                                      "Example University\n"
                                      "Department of Psychology\n"
                                      "123 Example Street, Example City, EX 00000\n"
                                      "velk@example.org"));
    FitText(lblBremo_);
}

void AboutBox::cmdOKabout_Click() { Form_Deactivate(); }

void AboutBox::Form_Deactivate() {
    hide();
    close();
}

void AboutBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && ActivationEvents() && isVisible() && !isActiveWindow())
        Form_Deactivate();
}

}  // namespace velk
