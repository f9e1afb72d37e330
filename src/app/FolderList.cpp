/*
 * Shows the folders as a one-column tree and keeps the open folder in view. SetPath checks the
 * folder, stores it and sets revealPending_. Reveal then runs at once and again on each of the
 * model's load, layout and insert signals, expanding, selecting and centring the folder while
 * revealPending_ holds. ShowName picks the sideways position of a name, both for Reveal and for
 * the scrollTo override. Mouse and key input clears revealPending_.
 */
#include "app/FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "common/FileError.h"

namespace velk {

QString CleanFolder(const QString& path) {
    // absolutePath resolves a relative path against the current folder, and cleanPath drops "."
    // and ".." steps and doubled separators.
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    return p.isEmpty() ? QStringLiteral("/") : p;
}

FolderList::FolderList(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    for (int c = 1; c < model_->columnCount(); ++c) hideColumn(c);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    // With no stretch, the column takes the width of its longest shown name, and a wider name
    // brings up the sideways scroll bar.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Narrow steps: more of a deep path fits beside its name.
    setIndentation(std::min(indentation(), 14));
    setExpandsOnDoubleClick(false);
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this] { Reveal(); });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { Reveal(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { Reveal(); });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit OpenRequested(model_->filePath(index));
    });
}

QString FolderList::PathOf(const QModelIndex& index) const { return model_->filePath(index); }

QModelIndex FolderList::IndexOf(const QString& path) const { return model_->index(path); }

void FolderList::SetPath(const QString& path) {
    const QString folder = CleanFolder(path);
    QFileInfo info(folder);
    // The folder is checked before path_ changes, so on a throw the list keeps its folder.
    if (!info.isDir() || !info.isReadable() || !QDir(folder).isReadable())
        throw FileError::PathNotFound(folder.toStdString());
    // Set again to the same folder, the folder is revealed anew but Changed is not emitted.
    const bool changed = folder != path_;
    path_ = folder;
    revealPending_ = true;
    Reveal();
    if (changed) emit Changed();
}

void FolderList::Reveal() {
    if (!revealPending_ || path_.isEmpty()) return;
    const QModelIndex index = model_->index(path_);
    // The index is invalid while the model has not read that far yet; the model's signals call
    // Reveal again.
    if (!index.isValid()) return;
    expand(index);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // The base class is called directly so that the override does not keep the old sideways
    // position; ShowName with keep false then places the name.
    QTreeView::scrollTo(index, PositionAtCenter);
    ShowName(index, false);
}

void FolderList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The tree's own scrolling centres the whole column or goes back to its left end, which
    // hides a deep name or the names above it: sideways, the name decides.
    const int sideways = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
    ShowName(index, true);
}

void FolderList::ShowName(const QModelIndex& index, bool keep) {
    if (!index.isValid()) return;
    executeDelayedItemsLayout();
    // The column's width and the scroll range otherwise follow later, on a timer of the
    // header's: a value set now would be cut to the old range.
    header()->resizeSections(QHeaderView::ResizeToContents);
    updateGeometries();
    const QRect r = visualRect(index);
    if (!r.isValid()) return;
    QScrollBar* bar = horizontalScrollBar();
    // start is the name's left edge in the scrolled content. The value chosen puts the name's end
    // at the view's right edge, but never past its start. With value 100, left 50, width 200 and
    // view 150, that is clamp(200, 0, 150) = 150, so the name shows from its start. With a view of
    // 400 it is 0.
    const int start = bar->value() + r.left();
    const int end = start + sizeHintForIndex(index).width();
    const int room = viewport()->width();
    const int value = bar->value();
    if (keep && start >= value && end <= value + room) return;
    bar->setValue(std::clamp(end - room, 0, std::max(0, start)));
}

bool FolderList::viewportEvent(QEvent* event) {
    // A click, wheel turn or key press means the user has taken over, so later loads stop moving
    // the view.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel) revealPending_ = false;
    return QTreeView::viewportEvent(event);
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    revealPending_ = false;
    QTreeView::keyPressEvent(event);
}

}  // namespace velk
