#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QString>

#include "app/FolderList.h"

namespace velk {

// The drive list: the mounted volumes, by their root folders.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    QString Drive() const;
    // Selects the volume holding path (added to the list when missing); emits Changed
    // only when the drive actually changes.
    void SetDrive(const QString& path);

signals:
    void Changed();

private:
    bool filling_ = false;
};

// A check box whose caption wraps over several lines.
class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;
};

// A command button whose caption wraps over several lines.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace velk
