#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <QTreeView>

class QFileSystemModel;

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
    // The root folder of the volume holding path ("/" when it cannot be told).
    static QString RootOf(const QString& path);

signals:
    void Changed();

private:
    bool filling_ = false;
};

// The folder list: folders only; a double-click opens a folder and makes it the path. The
// current folder is shown, named and selected at any depth: the list scrolls sideways.
class FolderList : public QTreeView {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    // Makes path the current folder and emits Changed when it differs. Throws FileError 76
    // when the folder does not exist or cannot be read.
    void SetPath(const QString& path);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

signals:
    void Changed();
    // The user double-clicked a folder; the owner opens it with SetPath.
    void OpenRequested(const QString& path);

private:
    // The model reads and sorts folders in the background: the current folder is brought
    // back into view as they come in, until the user takes over the list.
    void Reveal();

    QFileSystemModel* model_;
    QString path_;
    bool revealPending_ = false;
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
