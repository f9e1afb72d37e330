#pragma once
#include <QString>
#include <QTreeView>

class QFileSystemModel;

namespace velk {

// A folder path made absolute and clean; "/" for the root.
QString CleanFolder(const QString& path);

// The folder list of every screen: the folders of the file system as a tree of one column, as
// wide as its longest name shown and scrolled sideways when that is wider than the view, so that
// a deep folder keeps its name. A double-click asks the owner to open a folder. The open folder
// is current, selected and in view with its name read from its start and as much of the path
// above it as fits; a folder reached by the keys is followed sideways the same way.
class FolderList : public QTreeView {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    // Makes path the open folder and emits Changed when it differs. Throws FileError 76 when the
    // folder does not exist or cannot be read; the list is then left as it was.
    void SetPath(const QString& path);
    // The folder of index.
    QString PathOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const QString& path) const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void Changed();
    // The user double-clicked a folder; the owner opens it with SetPath.
    void OpenRequested(const QString& path);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The model reads and sorts folders in the background: the open folder is brought back
    // into view as they come in, until the user takes over the list.
    void Reveal();
    // Scrolls sideways so that the name of index shows from its start, whole when the view is
    // wide enough, with as much of the path to its left as then fits. With keep, a name
    // already whole in view stays where it is.
    void ShowName(const QModelIndex& index, bool keep);

    QFileSystemModel* model_;
    QString path_;
    bool revealPending_ = false;
};

}  // namespace velk
