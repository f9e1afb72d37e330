/*
 * Draws the main screen's picture in its own fixed coordinates, kPictureWidth x kPictureHeight,
 * scaled to whatever size the widget has. MainPicture paints the backdrop and an unlit oval for
 * each kMainButtons entry. It reports mouse moves in twips and presses as button numbers. Each
 * HighlightPicture lies over one button and paints the same backdrop, clipped and scaled to that
 * button's area, with the lit oval. Shown, it looks like the lit version of the oval below. Both
 * widgets draw through DrawDecoration and DrawOval, so the two drawings always match.
 */
#include "app/MainScreen.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "app/Platform.h"

namespace velk {

namespace {

const QColor kNight(18, 32, 70);
const QColor kDeep(34, 58, 118);
const QColor kGold(226, 188, 92);
const QColor kPale(252, 244, 208);
const QColor kInk(28, 28, 48);

// A button's place in the picture's own pixels (twips / 15).
QRectF PictureRect(const MainButton& b) {
    // A left of 4680 twips falls at picture pixel 312.
    return QRectF(b.left / 15.0, b.top / 15.0, b.width / 15.0, b.height / 15.0);
}

void DrawOval(QPainter& p, const QRectF& area, const QString& caption, bool lit) {
    // Inset from the button's area so the shadow, 2 pixels down and right, stays inside it.
    QRectF oval = area.adjusted(4, 5, -4, -5);
    p.setRenderHint(QPainter::Antialiasing);
    // Shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(oval.translated(2, 2));
    // The centre is moved up and left by a fifth of the width and a quarter of the height, so the
    // light seems to come from the top left.
    QRadialGradient g(oval.center() - QPointF(oval.width() / 5, oval.height() / 4), oval.width() * 0.7);
    if (lit) {
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, kPale);
    } else {
        g.setColorAt(0, kDeep.lighter(140));
        g.setColorAt(1, kNight);
    }
    p.setBrush(g);
    // A lit oval gets a thicker gold border.
    p.setPen(QPen(kGold, lit ? 2.5 : 1.5));
    p.drawEllipse(oval);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(lit ? kInk : kPale);
    // Long captions wrap inside the oval.
    p.drawText(oval, Qt::AlignCenter | Qt::TextWordWrap, caption);
}

// Draws only in picture coordinates; the caller's painter has already been scaled or clipped.
void DrawDecoration(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, kDeep);
    sky.setColorAt(1, kNight);
    p.fillRect(QRectF(0, 0, kPictureWidth, kPictureHeight), sky);

    // The button column on a panel of its own.
    QRectF column(312, 12, 134, 368);
    p.setPen(QPen(kGold.darker(130), 1));
    p.setBrush(QColor(10, 20, 48, 160));
    p.drawRoundedRect(column, 10, 10);

    // Title.
    QFont title(QStringLiteral("Serif"));
    title.setPixelSize(64);
    title.setBold(true);
    p.setFont(title);
    // The title is drawn twice: translucent black 4 pixels down and right as a shadow, then gold
    // on top.
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(QRectF(22, 18, 280, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELK"));
    p.setPen(kGold);
    p.drawText(QRectF(18, 14, 280, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELK"));
    QFont sub(QStringLiteral("Serif"));
    sub.setPixelSize(18);
    sub.setItalic(true);
    p.setFont(sub);
    p.setPen(kPale);
    p.drawText(QRectF(224, 52, 60, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("2.0"));
    QFont tag(QStringLiteral("Sans Serif"));
    tag.setPixelSize(12);
    p.setFont(tag);
    p.setPen(kPale.darker(115));
    p.drawText(QRectF(20, 92, 280, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Scoring free-recall experiments"));

    // A study list on a card, with recall marks beside it.
    p.save();
    p.translate(40, 128);
    p.rotate(-6);
    QRectF card(0, 0, 150, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawRoundedRect(card.translated(4, 5), 6, 6);
    p.setBrush(kPale);
    p.setPen(QPen(kGold.darker(120), 1));
    p.drawRoundedRect(card, 6, 6);
    QFont words(QStringLiteral("Serif"));
    words.setPixelSize(12);
    p.setFont(words);
    const char* list[] = {"apple", "river", "candle", "window", "garden", "anchor", "violin", "pepper"};
    // Lines are 16 pixels apart, with the number at x 12 and the word at x 34. Check marks go on
    // the rows where i % 3 != 1, which are items 1, 3, 4, 6 and 7.
    for (int i = 0; i < 8; ++i) {
        p.setPen(QColor(190, 205, 230));
        p.drawLine(QPointF(10, 22 + i * 16), QPointF(140, 22 + i * 16));
        p.setPen(kInk);
        p.drawText(QPointF(34, 19 + i * 16), QString::fromLatin1(list[i]));
        p.setPen(QColor(120, 120, 140));
        p.drawText(QPointF(12, 19 + i * 16), QString::number(i + 1));
        if (i % 3 != 1) {
            p.setPen(QPen(QColor(40, 130, 70), 2));
            p.drawLine(QPointF(112, 14 + i * 16), QPointF(117, 19 + i * 16));
            p.drawLine(QPointF(117, 19 + i * 16), QPointF(128, 8 + i * 16));
        }
    }
    p.restore();

    // A small bar chart of recall by minute.
    QRectF chart(200, 150, 96, 110);
    p.setPen(QPen(kGold, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(chart.bottomLeft(), chart.bottomRight());
    p.drawLine(chart.bottomLeft(), chart.topLeft());
    const int bars[] = {92, 70, 48, 34, 22, 14};
    for (int i = 0; i < 6; ++i) {
        // Bars sit 15 pixels apart, each 11 wide, standing on the axis at the chart's bottom.
        QRectF bar(chart.left() + 6 + i * 15, chart.bottom() - bars[i], 11, bars[i]);
        QLinearGradient g(bar.topLeft(), bar.bottomLeft());
        g.setColorAt(0, kGold.lighter(120));
        g.setColorAt(1, kGold.darker(150));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(bar);
    }

    // Recall curve across the lower part.
    QPainterPath curve;
    curve.moveTo(20, 360);
    curve.cubicTo(80, 280, 160, 330, 300, 268);
    p.setPen(QPen(kGold.darker(110), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

}  // namespace

// Left, right and middle give 1, 2 and 4; any other button gives 0.
int MouseButtonNumber(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return 1;
        case Qt::RightButton: return 2;
        case Qt::MiddleButton: return 4;
        default: return 0;
    }
}

MainPicture::MainPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgMain"));
    setMouseTracking(true);
    setToolTip(QStringLiteral("Try Right-Clicking for Fast Help"));
}

void MainPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Maps the picture's coordinates onto the widget's present size.
    p.scale(width() / double(kPictureWidth), height() / double(kPictureHeight));
    DrawDecoration(p);
    for (const MainButton& b : kMainButtons) DrawOval(p, PictureRect(b), QString::fromLatin1(b.caption), false);
}

void MainPicture::mouseMoveEvent(QMouseEvent* event) {
    // The position is in the widget's pixels, not the scaled picture's, when it is converted to
    // twips.
    QPoint pos = event->position().toPoint();
    emit MouseMove(PixelsToTwips(pos.x()), PixelsToTwips(pos.y()));
}

void MainPicture::mousePressEvent(QMouseEvent* event) { emit MouseDown(MouseButtonNumber(event->button())); }

// index must be a valid position in kMainButtons; paintEvent reads it with no check.
HighlightPicture::HighlightPicture(int index, QWidget* parent) : QWidget(parent), index_(index) {
    setObjectName(QStringLiteral("imgButton_%1").arg(index));
}

void HighlightPicture::paintEvent(QPaintEvent*) {
    const MainButton& b = kMainButtons[index_];
    QRectF area = PictureRect(b);
    QPainter p(this);
    // The part of the picture under this control, so the lit oval lies over the plain one.
    p.scale(width() / area.width(), height() / area.height());
    p.translate(-area.left(), -area.top());
    // The picture behind, then the lit oval.
    p.setClipRect(area);
    DrawDecoration(p);
    DrawOval(p, area, QString::fromLatin1(b.caption), true);
}

// Sends this button's index along with the number of the mouse button pressed.
void HighlightPicture::mousePressEvent(QMouseEvent* event) { emit MouseDown(index_, MouseButtonNumber(event->button())); }

}  // namespace velk
