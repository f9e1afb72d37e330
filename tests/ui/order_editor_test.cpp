// The order editor over the example project: the serial position order and the combined
// group order from Continue of the Create Master screen to the masters written, checked
// against the master driver that runs the same core without screens.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/Grid.h"
#include "masters/OrderEditor.h"
#include "masters/ui/OrderEditorScreen.h"
#include "project/ProjectFile.h"
#include "support/ShellFixture.h"

using namespace velk;

// Each test gets a fresh shell over a new copy of the sample data from init. It drives the order
// editor through its buttons, grid and entry box. Where masters are written, it compares them byte
// for byte with what the master driver writes from the same project. Cleanup fails any test that
// raised a dialog the fixture did not expect.
class OrderEditorTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init and reset in cleanup, so no window or dialog state carries from one test to
    // the next.
    std::unique_ptr<ShellFixture> f;
    QString data;  // the example project's data directory: a copy of the sample data
    // Path of the project file written in init; RunTool hands the same file to the driver, so both
    // sides read one project.
    QString prm;
    // Help topic numbers the viewer was asked for, in the order asked; the recorder set in init
    // appends to it.
    std::vector<int> helps;

    AppState& St() { return f->State(); }
    Grid* G() { return f->Require<Grid>("grdOrder"); }
    void Click(const char* button) { f->Require<QPushButton>(button)->click(); }
    // Row 0 is the header row, so it is skipped: a grid of 61 rows yields 60 entries.
    QStringList Column(int c) {
        QStringList out;
        for (int r = 1; r < G()->Rows(); ++r) out << G()->TextMatrix(r, c);
        return out;
    }
    // Grid coordinates count the header row and column and model indexes do not, so ClickCell(7,
    // 2) clicks model cell (6, 1). The scroll comes first so that a row below the visible area,
    // such as row 60, has a rect inside the viewport.
    void ClickCell(int r, int c) {
        const QModelIndex index = G()->model()->index(r - 1, c - 1);
        G()->scrollTo(index);
        QTest::mouseClick(G()->viewport(), Qt::LeftButton, {}, G()->visualRect(index).center());
    }
    void RightClick(QWidget* w, QPoint at = QPoint(2, 2)) { QTest::mouseClick(w, Qt::RightButton, {}, at); }
    // A missing or unreadable file reads as empty, so two missing files would compare equal; the
    // callers check content where that matters.
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The master driver over the same project, writing into folder.
    void RunTool(const QStringList& extra, const QString& folder) {
        QDir().mkpath(folder);
        QProcess tool;
        tool.start(QStringLiteral(VELK_MASTER_TOOL), QStringList{prm, "--dest", folder} + extra);
        // A QVERIFY in a helper returns only from the helper. A timeout or a nonzero exit marks
        // the test failed, showing the driver's error output, and the caller then goes on
        // comparing whatever files exist.
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    }

    // Create Master(s), the extra master ticked, Continue.
    void OpenCreateMaster(const char* box) {
        QVERIFY(f->win->CallCommand("mnuMaster_Click"));
        QVERIFY(f->Require("FraSaveMaster")->isVisible());
        f->Require<QCheckBox>(box)->setChecked(true);
        Click("cmdCreateMaster");
    }

    // Group order: the combined master with groups of k, separated by variable 1.
    void OpenGroupOrder(int k) {
        OpenCreateMaster("chkCombine");
        QVERIFY(f->Require("FraNomDet")->isVisible());
        // The group size is typed as text into the box the screen reads.
        f->Require<QLineEdit>("txtPerGroup")->setText(QString::number(k));
        f->Require<QListWidget>("lstVarName")->setCurrentRow(1);
        Click("cmdCreateMasterGo");
        QVERIFY(f->Require("fraOrder")->isVisible());
        QCOMPARE(f->Require<QLabel>("lblOrder")->text(), QString("Combined Group Order"));
    }

    // Each Return commits the typed position to the current cell and moves the cursor down a row,
    // so a list of 60 fills rows 1 to 60 from the current row.
    void TypeOrder(const QList<int>& positions) {
        auto* box = f->Require<QLineEdit>("txtSerOrder");
        for (int p : positions) {
            QTest::keyClicks(box, QString::number(p));
            QTest::keyClick(box, Qt::Key_Return);
        }
    }

private slots:
    // Test mode keeps QStandardPaths lookups away from the user's own locations while the tests
    // run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The copy fails the test if a sample file cannot be copied into the fresh data folder. The
    // project text is built to point at that folder, and the help viewer is replaced by a recorder
    // so no help window opens.
    void init() {
        f = std::make_unique<ShellFixture>();
        data = f->root.filePath("Example Data");
        QDir().mkpath(data + "/Sdata");
        const QDir samples(QStringLiteral(VELK_SOURCE_DIR) + "/data/SampleData/Sdata");
        for (const QString& name : samples.entryList({"*.dat"}, QDir::Files))
            QVERIFY(QFile::copy(samples.filePath(name), data + "/Sdata/" + name));
        prm = f->param + "/Example.prm";
        ShellFixture::WriteFile(prm, QByteArray::fromStdString(ExampleProjectText(data.toStdString())));
        QVERIFY(f->OpenProject(prm));
        helps.clear();
        f->win->SetContextHelpViewer([this](int n) { helps.push_back(n); });
    }

    void cleanup() {
        // Checked before the fixture is reset, so the list still exists when it is read.
        QVERIFY2(f->dlg.Unexpected().isEmpty(), qPrintable(f->dlg.Unexpected().join(" | ")));
        f.reset();
    }

    void serialOrderWritesTheSerialMaster() {
        OpenCreateMaster("chkItemAnalysis");
        QVERIFY(f->Require("fraOrder")->isVisible());
        QCOMPARE(f->Require("fraOrder")->parentWidget(), f->Require("FraSaveMaster"));
        QCOMPARE(f->Require<QLabel>("lblOrder")->text(), QString("Serial Position Order"));
        QVERIFY(f->Require("txtSerOrder")->isVisible());
        QVERIFY(!f->Require("cmdAsIs")->isVisible());
        // One header row plus one row for each of the 60 items that remain.
        QCOMPARE(G()->Rows(), 61);  // 66 items less the 6 critical lures
        QCOMPARE(G()->TextMatrix(11, 0), QString(" 12"));  // item 11 is a lure

        // The list was presented backwards, except that the first two items swapped places.
        QList<int> order;
        // r = 1 gives 60 and r = 60 gives 1; after the swap the list runs 59, 60, 58, …, 1, which
        // is why the saved file must begin 59, 60, 58.
        for (int r = 1; r <= 60; ++r) order << 61 - r;
        std::swap(order[0], order[1]);
        TypeOrder(order);
        QCOMPARE(Column(2).first(), QString("59"));
        QCOMPARE(Column(2).last(), QString("1"));

        // The order is kept for the driver, which reads it back by row.
        Click("cmdSaveOrder");
        QCOMPARE(f->dlg.Messages().last(), QString("Serial order saved."));
        const QString orderFile = data + "/Example Serial Order.dat";
        // One position per line, CRLF-terminated, in grid row order.
        QVERIFY(ReadAll(orderFile).startsWith("59\r\n60\r\n58\r\n"));

        f->dlg.Clear();
        Click("cmdGoSerial");
        QVERIFY(!f->Require("fraOrder")->isVisible());
        QCOMPARE(f->dlg.Messages().last(), QString("Master(s) Successfully Created!"));
        QVERIFY(!f->Require("FraSaveMaster")->isVisible());
        // Row 1 got 59. Item 11 has no row, so its order is 0. Item 12 sits in row 11, which got
        // 61 − 11 = 50.
        QCOMPARE(St().serial.ItemOrder(1), I16(59));
        QCOMPARE(St().serial.ItemOrder(11), I16(0));
        QCOMPARE(St().serial.ItemOrder(12), I16(50));

        const QString again = f->root.filePath("again");
        // Given the saved order file, the driver must reproduce both the serial master and the
        // individual master exactly.
        RunTool({"--serial-order", orderFile}, again);
        const QByteArray serial = ReadAll(data + "/Example Serial Position Master.txt");
        QVERIFY(serial.startsWith("Type, SP(Test 1 Pos 1)"));
        QCOMPARE(serial, ReadAll(again + "/Example Serial Position Master.txt"));
        QCOMPARE(ReadAll(data + "/Example Master.txt"), ReadAll(again + "/Example Master.txt"));
    }

    void serialOrderRefusedAndCombinedNext() {
        OpenCreateMaster("chkItemAnalysis");
        f->Require<QCheckBox>("chkCombine")->setChecked(true);
        // After ClickCell, focus returns to the entry box, so typed keys go to the cell at row 7.
        Click("cmdAscend");
        ClickCell(7, 2);
        QCOMPARE(f->win->focusWidget(), f->Require("txtSerOrder"));  // the grid gives the focus back to the entry box
        // After the 0 is entered, the cursor is on row 8, yet the refusal below puts the selection
        // back on the blank cell at (7, 2).
        TypeOrder({0});  // 0 empties the cell
        QCOMPARE(G()->Row(), 8);
        f->dlg.Clear();
        Click("cmdGoSerial");
        QCOMPARE(f->dlg.Messages(),
                 QStringList{"A blank space was detected. All items must have a serial position."});
        QVERIFY(f->Require("fraOrder")->isVisible());
        QCOMPARE(G()->SelStartRow(), 7);
        QCOMPARE(G()->SelStartCol(), 2);
        // The refusal comes before anything is written.
        QVERIFY(!QFile::exists(data + "/Example Master.txt"));

        // With the cell filled again, OK asks for the group size instead of starting the run.
        auto* box = f->Require<QLineEdit>("txtSerOrder");
        QTest::keyClicks(box, "7");
        QTest::keyClick(box, Qt::Key_Return);
        // With Combine also ticked, a complete serial order leads to the group size frame rather
        // than to writing masters.
        Click("cmdGoSerial");
        QVERIFY(!f->Require("fraOrder")->isVisible());
        QVERIFY(f->Require("FraNomDet")->isVisible());
        QVERIFY(!QFile::exists(data + "/Example Master.txt"));

        // Cancel and Continue again: a fresh grid.
        f->Require<QPushButton>("cmdNomCancel")->click();
        // Continuing again rebuilds the grid: the typed order is not kept, and all 60 order cells
        // are blank.
        Click("cmdCreateMaster");
        QVERIFY(f->Require("fraOrder")->isVisible());
        QCOMPARE(Column(2), QStringList(60, QString()));
        Click("cmdCancelOrder");
        QVERIFY(!f->Require("fraOrder")->isVisible());
        QVERIFY(f->Require("FraSaveMaster")->isVisible());
    }

    void groupOrderAsIsMatchesTheDriver() {
        OpenGroupOrder(2);
        QVERIFY(f->Require("cmdAsIs")->isVisible());
        QVERIFY(!f->Require("txtSerOrder")->isVisible());
        QVERIFY(!f->Require("cmdInsSpace")->isVisible());
        // In the combined editor the Ascend button is reused under another caption.
        QCOMPARE(f->Require<QPushButton>("cmdAscend")->text(), QString("Randomize Groups"));
        QCOMPARE(G()->TextMatrix(0, 2), QString("     As Is"));

        Click("cmdAsIs");
        // After As Is, the number of blank cells in column 2 must equal the number of column 1
        // rows not marked XXXXXXX.
        QCOMPARE(Column(2).count(QString()), Column(1).size() - Column(1).count("XXXXXXX"));
        f->dlg.Clear();
        Click("cmdGoSerial");
        // The combined run's message differs in case from the serial run's, and each test pins its
        // exact string.
        QCOMPARE(f->dlg.Messages().last(), QString("Master(s) successfully created!"));
        QCOMPARE(f->dlg.Calls().back().message.icon, Icon::Information);
        QVERIFY(!f->Require("FraSaveMaster")->isVisible());
        QVERIFY(f->Menu("mnuOpen")->isEnabled());
        QVERIFY(f->Menu("mnuMaster")->isEnabled());
        QVERIFY(!f->Require<QCheckBox>("chkCombine")->isChecked());

        const QString again = f->root.filePath("again");
        // These arguments mirror OpenGroupOrder(2) with list row 1.
        RunTool({"--combine", "2", "--separate", "1"}, again);
        const QByteArray combined = ReadAll(data + "/Example Combined Master.txt");
        // More than five lines, so the comparison cannot pass on two empty or missing files.
        QVERIFY(combined.count("\r\n") > 5);
        QCOMPARE(combined, ReadAll(again + "/Example Combined Master.txt"));
    }

    void groupOrderRefusedAndCancelled() {
        // An untouched grid with groups of 3 is refused, and the selection moves to column 3.
        OpenGroupOrder(3);
        f->dlg.Clear();
        Click("cmdGoSerial");
        QCOMPARE(f->dlg.Messages(),
                 QStringList{"All slots containing group numbers must have subjects.  Please edit the order."});
        QVERIFY(f->Require("fraOrder")->isVisible());
        QCOMPARE(G()->SelStartCol(), 3);
        QVERIFY(!QFile::exists(data + "/Example Combined Master.txt"));

        // Cut/Paste moves one subject; a second click is needed to paste.
        ClickCell(1, 2);
        // In the group editor a grid click moves focus to Cut/Paste, not to an entry box.
        QCOMPARE(f->win->focusWidget(), f->Require("cmdCutPaste"));
        const QString first = G()->TextMatrix(1, 2);
        // The button holds the cut between clicks: its caption reads Paste and its font is bold
        // until the second click pastes into the current cell and restores Cut.
        Click("cmdCutPaste");
        QCOMPARE(f->Require<QPushButton>("cmdCutPaste")->text(), QString("Paste"));
        QVERIFY(f->Require<QPushButton>("cmdCutPaste")->font().bold());
        ClickCell(1, 3);
        Click("cmdCutPaste");
        QCOMPARE(G()->TextMatrix(1, 3), first);
        QCOMPARE(f->Require<QPushButton>("cmdCutPaste")->text(), QString("Cut"));

        // Cancel leaves the individual master and the Create Master screen with the menus off.
        Click("cmdCancelOrder");
        QVERIFY(!f->Require("fraOrder")->isVisible());
        QVERIFY(f->Require("FraSaveMaster")->isVisible());
        // The individual master written on Continue stays; only the combined one is missing.
        QVERIFY(QFile::exists(data + "/Example Master.txt"));
        QVERIFY(!QFile::exists(data + "/Example Combined Master.txt"));
        // The menus stay off until the Create Master screen itself is cancelled.
        QVERIFY(!f->Menu("mnuOpen")->isEnabled());
        Click("cmdMastCancel");
        QVERIFY(f->Menu("mnuOpen")->isEnabled());
    }

    void saveAndLoadOrders() {
        // Serial: saved, lost by Start Over, loaded again.
        OpenCreateMaster("chkItemAnalysis");
        Click("cmdAscend");
        ClickCell(3, 2);
        Click("cmdDelSpace");
        QCOMPARE(G()->TextMatrix(3, 2), QString("4"));
        ClickCell(60, 2);
        TypeOrder({3});
        // Taken before saving, as the reference the load must restore.
        const QStringList serial = Column(2);
        Click("cmdSaveOrder");
        QCOMPARE(f->dlg.Messages().last(), QString("Serial order saved."));
        Click("cmdResetOrder");
        QCOMPARE(Column(2), QStringList(60, QString()));
        Click("cmdLoadOrder");
        QCOMPARE(Column(2), serial);
        // Loading restores only the order column; column 1 stays blank after Start Over.
        QCOMPARE(Column(1), QStringList(60, QString()));
        Click("cmdCancelOrder");
        Click("cmdMastCancel");

        // Group: a seeded shuffle, saved, lost by Start Over, loaded again; then the masters.
        OpenGroupOrder(2);
        auto* screen = f->win->findChild<OrderEditorScreen*>();
        QVERIFY(screen);
        // A fixed seed makes the shuffle repeatable within the test; the screen is found as a
        // child of the main window.
        screen->SetRandomSource(std::make_unique<SeededUniformSource>(11));
        Click("cmdAscend");
        const QStringList shuffled = Column(3);
        // Randomize Groups fills column 3 and leaves column 2 blank.
        QVERIFY(Column(2).count(QString()) == Column(2).size());
        f->dlg.Clear();
        Click("cmdSaveOrder");
        QCOMPARE(f->dlg.Messages(),
                 QStringList{"Combined order saved.  Note: This order will no longer be valid if you enter more "
                             "data for this project."});
        Click("cmdResetOrder");
        QVERIFY(Column(3) != shuffled);
        Click("cmdLoadOrder");
        QCOMPARE(Column(3), shuffled);
        // The answer is queued before the click that asks the question.
        f->dlg.AnswerNext(Answer::No);
        Click("cmdSaveOrder");  // a saved order exists: No keeps it
        QCOMPARE(f->dlg.Calls().back().message.defaultButton, Answer::No);
        Click("cmdGoSerial");
        QCOMPARE(f->dlg.Messages().last(), QString("Master(s) successfully created!"));
        QVERIFY(QFile::exists(data + "/Example Combined Master.txt"));
    }

    void rightClickHelp() {
        OpenCreateMaster("chkItemAnalysis");
        RightClick(f->Require("cmdSaveOrder"));
        RightClick(f->Require("cmdAscend"));
        RightClick(f->Require("lblOrder"));
        RightClick(G()->viewport());
        RightClick(f->Require("cmdCancelOrder"));
        RightClick(f->Require("lblSerOrder"));
        // The list follows the click order; lblOrder, the grid and lblSerOrder all report one
        // topic in the serial editor.
        QCOMPARE(helps, (std::vector<int>{508, 504, 503, 503, 585, 503}));
        Click("cmdCancelOrder");
        Click("cmdMastCancel");

        // Cleared so the group editor's list is checked on its own.
        helps.clear();
        OpenGroupOrder(2);
        RightClick(f->Require("cmdAscend"));
        RightClick(G()->viewport());
        RightClick(f->Require("cmdAsIs"));
        RightClick(f->Require("fraOrder"));
        QCOMPARE(helps, (std::vector<int>{513, 512, 514, 512}));
    }
};

QTEST_MAIN(OrderEditorTest)
#include "order_editor_test.moc"
