/*
 * Fills a drive list with the volume folders and picks the one holding a path, emitting Changed
 * only for selections made after construction and not while the list adds items itself. The
 * wrapping check box and button clear their caption before the style draws them, then draw it
 * themselves with word wrap.
 */
#include "masters/ui/FolderChooser.h"

#include <QDir>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/Platform.h"
#include "app/Widgets.h"

namespace velk {

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    // The first item added moves the index from -1 to 0, so the flag keeps that from emitting
    // Changed.
    filling_ = true;
    addItems(VolumeFolders());
    filling_ = false;
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!filling_) emit Changed();
    });
}

QString DriveList::Drive() const { return currentText(); }

void DriveList::SetDrive(const QString& path) {
    const QString root = VolumeFolderOf(path);
    int i = findText(root);
    // A volume not yet listed is appended quietly and becomes the index to select.
    if (i < 0) {
        filling_ = true;
        addItem(root);
        filling_ = false;
        i = count() - 1;
    }
    setCurrentIndex(i);  // emits Changed only when the index moves
}

void WrapCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this);
    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
    QStyleOptionButton box = opt;
    box.rect = QRect(0, 0, indicator, style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this));
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
    // The caption starts after the indicator's width plus the style's label spacing.
    QRect textRect = rect().adjusted(indicator + spacing, 0, 0, 0);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}

void WrapButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
}

// The whole widget counts as the button, so clicks on any wrapped caption line toggle the box.
bool WrapCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace velk
