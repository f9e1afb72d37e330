// The folder lists: every screen's is the one FolderList; a deep folder opens with its name
// read from its start and the path above it kept in view as far as it fits; the keys are
// followed sideways.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "app/FolderList.h"
#include "app/ParamLocDialog.h"
#include "app/Platform.h"
#include "project/ui/ParamScreen.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// Where the name of the list's current folder stands, in the list's content (scrolled by
// value): from its icon to the end of its text.
struct Name {
    int start, end;
};
Name NameOf(FolderList* list) {
    const QModelIndex current = list->currentIndex();
    const int value = list->horizontalScrollBar()->value();
    const int left = list->visualRect(current).left() + value;
    return {left, left + list->sizeHintForIndex(current).width()};
}

// The current folder's name shows from its start, whole when the view is wide enough; with
// fresh, the list is scrolled no further than that needs, so the most of the path above it shows.
QString NameShown(FolderList* list, bool fresh) {
    const Name n = NameOf(list);
    const int value = list->horizontalScrollBar()->value(), room = list->viewport()->width();
    const QString at = QStringLiteral("%1: name %2..%3, view %4..%5")
                           .arg(list->objectName())
                           .arg(n.start)
                           .arg(n.end)
                           .arg(value)
                           .arg(value + room);
    if (n.start < value) return at + QStringLiteral(" (its start is cut)");
    if (n.end - n.start <= room && n.end > value + room) return at + QStringLiteral(" (its end is cut)");
    if (fresh && value != std::max(0, std::min(n.start, n.end - room))) return at + QStringLiteral(" (scrolled too far)");
    const QRect r = list->visualRect(list->currentIndex());
    if (r.top() < 0 || r.bottom() > list->viewport()->height()) return at + QStringLiteral(" (row out of view)");
    return QString();
}

// Lets the model's background reading deliver what it has read.
void Settle(FolderList* list, const QString& folder) {
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    QTRY_VERIFY(model->index(folder).isValid());
    QTRY_COMPARE(list->PathOf(list->currentIndex()), folder);
    QCoreApplication::processEvents();
}

}  // namespace

class FolderListTest : public QObject {
    Q_OBJECT
private slots:
    void everyScreenUsesTheOneFolderList();
    void wizardOpensOnADeepFolderWhole();
    void keysAreFollowedSideways();
};

void FolderListTest::everyScreenUsesTheOneFolderList() {
    ShellFixture f;
    f.win->mnuMoveParam_Click();
    f.Menu(QStringLiteral("mnuCreate"))->trigger();
    QStringList names;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* tree = qobject_cast<QTreeView*>(w);
        if (!tree || !qobject_cast<QFileSystemModel*>(tree->model())) continue;
        QVERIFY2(qobject_cast<FolderList*>(tree), qPrintable(tree->objectName() + " is a folder list of its own"));
        names << tree->objectName();
    }
    names.sort();
    QCOMPARE(names, (QStringList{"dirMasterDest", "dirParamPath", "dirParamPath", "dirPath1"}));
}

// Step 2 of the wizard, where a new user first picks a folder: the user's data folder deep
// down, as a home's ".local/share/velk/Sample Data" is.
void FolderListTest::wizardOpensOnADeepFolderWhole() {
    ShellFixture f;
    const QString deep = f.root.filePath("home/researcher/.local/share/velk/Sample Data");
    QVERIFY(QDir().mkpath(deep + "/Sdata"));
    QVERIFY(QDir().mkpath(f.root.filePath("home/researcher/.local/share/velk/Param")));
    SetUserDataFolder(deep);
    f.win->resize(1000, 800);
    // An open project's data folder is not the new project's.
    QVERIFY(f.OpenProject(f.WriteProject(QStringLiteral("Other"))));
    QVERIFY(QDir().mkpath(f.PrimaryFor(QStringLiteral("Other"))));
    f.Menu(QStringLiteral("mnuCreate"))->trigger();
    auto* title = f.Require<QLineEdit>(QStringLiteral("txtExp"));
    QTest::keyClicks(title, QStringLiteral("Deep"));
    QTest::keyClick(title, Qt::Key_Return);
    auto* list = f.Require<FolderList>(QStringLiteral("dirPath1"));
    QCOMPARE(list->Path(), deep);
    Settle(list, deep);
    QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
    const QString shown = NameShown(list, true);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    // The list is wider than its view here: it is scrolled, but no further than the name needs.
    QVERIFY(list->horizontalScrollBar()->maximum() > 0);
}

void FolderListTest::keysAreFollowedSideways() {
    QTemporaryDir root;
    // Deep enough that its name needs the list scrolled sideways from the start.
    const QString top = root.filePath("Lab/Researcher Projects");
    const QString deep = top + "/Experiment Two/Session Data/Collected Recall/Sample Data/Sdata";
    QVERIFY(QDir().mkpath(deep));
    QWidget window;
    auto* list = new FolderList(&window);
    list->setObjectName(QStringLiteral("list"));
    PlaceTwips(list, 0, 0, 2655, 1935);
    window.show();
    list->SetPath(top);
    Settle(list, top);
    QString shown = NameShown(list, true);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    // Down the path by the keys: Right opens a folder, Down goes to its first subfolder.
    QString at = top;
    for (const QString& part : deep.mid(top.size() + 1).split('/')) {
        const QModelIndex parent = list->currentIndex();
        // (The open folder itself is open already.)
        if (!list->isExpanded(parent)) QTest::keyClick(list, Qt::Key_Right);
        at += '/' + part;
        // The subfolder is read in the background: Down goes to it once the tree shows it.
        QTRY_VERIFY(list->isExpanded(parent) && list->IndexOf(at).isValid() && list->IndexOf(at).parent() == parent &&
                    list->indexBelow(parent) == list->IndexOf(at));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->PathOf(list->currentIndex()), at);
        shown = NameShown(list, false);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    QVERIFY(list->horizontalScrollBar()->value() > 0);
    // And back up to the top: Left goes to the parent folder, which is followed back.
    for (int i = 0; i < 12 && list->PathOf(list->currentIndex()) != top; ++i) {
        QTest::keyClick(list, Qt::Key_Left);
        shown = NameShown(list, false);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    QCOMPARE(list->PathOf(list->currentIndex()), top);
}

QTEST_MAIN(FolderListTest)
#include "folder_list_test.moc"
