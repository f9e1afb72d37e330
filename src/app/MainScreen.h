#pragma once
#include <QRectF>
#include <QString>
#include <QWidget>

namespace velk {

// The main picture's artwork is drawn at 450 x 387 pixels and scaled to its control.
inline constexpr int kPictureWidth = 450;
inline constexpr int kPictureHeight = 387;

// The six buttons: caption and the highlight picture's place (Left, Top, Width, Height in twips).
struct MainButton {
    const char* caption;
    int left, top, width, height;
};
inline constexpr MainButton kMainButtons[6] = {
    {"Enter Data", 4800, 360, 1770, 780},       {"New Project", 4800, 1200, 1815, 870},
    {"Create Master(s)", 4800, 2160, 1905, 900}, {"Examine Means", 4800, 3120, 1875, 840},
    {"Read Old Data", 4800, 3960, 1905, 900},    {"Unfinished Data", 4800, 4800, 1770, 855},
};

// imgMain: decoration and the six ovals; reports mouse moves in twips.
class MainPicture : public QWidget {
    Q_OBJECT
public:
    explicit MainPicture(QWidget* parent);
signals:
    void MouseMove(int xTwips, int yTwips);
    void MouseDown(int button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// imgButton(k): one oval drawn highlighted.
class HighlightPicture : public QWidget {
    Q_OBJECT
public:
    HighlightPicture(int index, QWidget* parent);
    int Index() const { return index_; }
signals:
    void MouseDown(int index, int button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int index_;
};

// 1 left, 2 right, 4 middle, 0 other.
int MouseButtonNumber(Qt::MouseButton b);

}  // namespace velk
