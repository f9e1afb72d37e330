/*
 * Builds the About box as a window of its own: a painted emblem, the program's name in large serif
 * type, a short description and a framed help note, all placed in twips through the shared widget
 * helpers. The constructor lays everything out and then calls Form_Load to fill the help note.
 * Both the OK button and any loss of activation go through Form_Deactivate, which hides and closes
 * the window. Because WA_DeleteOnClose is set, closing it also deletes the widget.
 */
#include "project/ui/AboutBox.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include "app/Platform.h"
#include "app/Widgets.h"

namespace velk {

namespace {

// A label made by MakeLabel at the given twips rectangle, then centred across its width and kept
// to its top edge.
QLabel* Centred(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    QLabel* label = MakeLabel(parent, name, text, l, t, w, h);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// The box's picture: the program's initial on an oval, in the colours of the main picture.
QPixmap Emblem(int size) {
    // Transparent fill, so the corners outside the oval show whatever lies behind the picture.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, QColor(34, 58, 118));
    g.setColorAt(1, QColor(18, 32, 70));
    p.setBrush(g);
    p.setPen(QPen(QColor(226, 188, 92), 2));
    // The 2-pixel inset keeps the 2-pixel outline inside the pixmap: for a size of 64 the oval
    // runs from 2 to 62.
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    QFont f(QStringLiteral("Serif"));
    f.setBold(true);
    // The letter is half the picture's height, for example 32 pixels on a 64-pixel picture.
    f.setPixelSize(size / 2);
    p.setFont(f);
    p.setPen(QColor(226, 188, 92));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
    return pixmap;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("frmAbout"));
    // Closing deletes the box, so no pointer to it may be used after Form_Deactivate.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About VELK 2.0"));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // The size is fixed first, so that FitToScreen works on the final size.
    setFixedSize(Twips(5640), Twips(3660));
    FitToScreen(this);

    QLabel* image = MakeTextLabel(this, "Image1");
    PlaceTwips(image, 240, 240, 960, 960);
    // The emblem is drawn at the label's width, which is known only after PlaceTwips has set it,
    // so the picture fills the 960-twip square.
    image->setPixmap(Emblem(image->width()));

    QLabel* title = Centred(this, "lblAbout1", QStringLiteral("VELK 2.0"), 1440, 240, 3960, 615);
    QFont serif(QStringLiteral("Serif"));
    serif.setStyleHint(QFont::Serif);
    serif.setBold(true);
    serif.setPointSize(24);
    title->setFont(serif);
    title->setWordWrap(false);

    // Only what is true of this program: what it is and where its help is.
    Centred(this, "lblAbout",
            QStringLiteral("Scores free-recall memory experiments: recall protocols, master tables of the recall "
                           "measures, and their means."),
            1440, 960, 3960, 735);

    auto* frame = Make<QFrame>(this, "fraBremo");
    frame->setFrameShape(QFrame::Box);
    PlaceTwips(frame, 240, 1920, 5160, 855);
    lblBremo_ = Centred(frame, "lblBremo", QString(), 120, 120, 4920, 615);

    QPushButton* ok = MakeButton(this, "cmdOKabout", QStringLiteral("OK"), 2280, 3060, 1095, 375);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOKabout_Click(); });

    Form_Load();
}

void AboutBox::Form_Load() {
    lblBremo_->setText(QStringLiteral("For help, choose Help > Topics in the main window,\nor right-click a control "
                                      "for help on it."));
}

void AboutBox::cmdOKabout_Click() { Form_Deactivate(); }

void AboutBox::Form_Deactivate() {
    hide();
    close();
}

void AboutBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The box closes only when it is still visible and has just stopped being the active window,
    // and only while ActivationEvents allows it. The isVisible test stops the hide in
    // Form_Deactivate from calling it a second time.
    if (event->type() == QEvent::ActivationChange && ActivationEvents() && isVisible() && !isActiveWindow())
        Form_Deactivate();
}

}  // namespace velk
