#pragma once
#include <QHash>
#include <QObject>
#include <memory>

#include "app/Shell.h"
#include "masters/OrderEditor.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velk {

class Grid;

// The order editor (frame fraOrder, laid over the Create Master screen FraSaveMaster): the
// serial position order and the combined group order in the grid grdOrder.
//
// Registers with the shell: "PrepItemOrder", "PrepCombOrder". Calls: "DoMasters",
// "SpitOutProblems", "ClearMaster" and the Create Master screen's run hooks.
class OrderEditorScreen : public QObject {
    Q_OBJECT
public:
    // parent: the Create Master screen's frame.
    OrderEditorScreen(Shell& shell, QWidget* parent);

    QFrame* Frame() const { return frame_; }
    // The editor's captions and grid as the core holds them.
    const OrderFrame& View() const { return view_; }
    // The shuffle's generator (tests seed it).
    void SetRandomSource(std::unique_ptr<UniformSource> source) { random_ = std::move(source); }

    // Procedures.
    void PrepItemOrder();
    void PrepCombOrder();

    // Handlers.
    void cmdGoSerial_Click();
    void cmdCancelOrder_Click();
    void cmdAscend_Click();
    void cmdCutPaste_Click();
    void cmdInsSpace_Click();
    void cmdDelSpace_Click();
    void cmdResetOrder_Click();
    void cmdSaveOrder_Click();
    void cmdLoadOrder_Click();
    void cmdAsIs_Click();
    void txtSerOrder_KeyDown(int keyCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    OrderEditor Editor();
    // The grid's cursor and selection as the user left them, into the core.
    void Pull();
    // The core's captions, grid and cursor onto the widgets; followCursor scrolls the cursor
    // into view as a cursor key does.
    void Push(bool followCursor = false);
    void SetColumnWidths();
    void FitGrid();
    void PlaceFoot();
    int TextTwips(const QString& text) const;
    // Where the focus goes back to from the grid: the entry box or Cut/Paste.
    void FocusBack();
    void CombineGroups();

    Shell& shell_;
    AppState& s_;
    OrderFrame view_;
    std::unique_ptr<UniformSource> random_;
    bool pushing_ = false;

    QFrame* frame_ = nullptr;
    QLabel* lblOrder_ = nullptr;
    QLabel* lblSerOrder_ = nullptr;
    QLabel* lblProjectName_ = nullptr;
    Grid* grdOrder_ = nullptr;
    QLineEdit* txtSerOrder_ = nullptr;
    QPushButton* cmdAscend_ = nullptr;
    QPushButton* cmdCutPaste_ = nullptr;
    QPushButton* cmdInsSpace_ = nullptr;
    QPushButton* cmdDelSpace_ = nullptr;
    QPushButton* cmdAsIs_ = nullptr;
    // Right-click help of the buttons and labels with a fixed topic.
    QHash<QObject*, int> help_;
    QList<QPushButton*> buttons_;  // the column of buttons right of the grid
};

// Creates the order editor inside the Create Master screen's frame (FraSaveMaster).
OrderEditorScreen* InstallOrderEditorScreen(Shell& shell);

}  // namespace velk
