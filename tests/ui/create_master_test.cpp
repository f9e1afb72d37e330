// The Create Master(s) screen: measure presets, opening and closing, Continue, the
// nominal-group details, the destination chooser and the master run.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/MainWindow.h"
#include "app/Platform.h"
#include "common/FileError.h"
#include "common/ReplacementFile.h"
#include "entry/ProjectTables.h"
#include "masters/MasterRun.h"
#include "masters/NominalGroups.h"
#include "masters/SerialMaster.h"
#include "masters/ui/CreateMasterScreen.h"
#include "masters/ui/FolderChooser.h"
#include "support/FailingDisk.h"
#include "support/ScriptedDialogs.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

// The main window with the project opener replaced: tests decide what "Load Project" does.
class TestWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    // When set, runs in place of the project dialog, so a test can open a project of its own
    // there; when empty, GetParam acts as a cancelled dialog by setting Proceed to 0.
    std::function<void()> onGetParam;
    // Counted so tests can see that the screen asked for a project exactly once.
    int getParamCalls = 0;
    void GetParam() override {
        ++getParamCalls;
        if (onGetParam)
            onGetParam();
        else
            State().shell.Proceed = 0;  // the dialog was cancelled
    }
};

// Scripted dialogs that can act before a message is answered (the user fixing a folder
// before pressing Retry).
class HookedDialogs : public ScriptedDialogs {
public:
    // Runs before the scripted answer is handed back, so a test can change the disk between a
    // message and its answer, as runRetriesAMissingFolder makes a folder again before its Retry.
    std::function<void(const MessageRequest&)> onMessage;
    Answer Message(const MessageRequest& request) override {
        if (onMessage) onMessage(request);
        return ScriptedDialogs::Message(request);
    }
};

// The shape of project OpenProject puts into the state; the defaults are two tests of six items
// with one between-subject variable and no categories, minutes, ratings or lures.
struct Design {
    int tests = 2;
    int items = 6;
    bool categories = false;
    int numCat = 0;
    bool minutes = false;
    int numMinutes = 0;
    bool ratings = false;
    bool falseMem = false;
    // OpenProject names the first variable "Group" and the others "Var2", "Var3" and so on, each
    // with two levels.
    int vars = 1;
};

// One recall: item, minute, rating.
using Recall = std::tuple<int, int, int>;

}  // namespace

// Each slot gets a fresh temporary folder, dialogs and window from init and loses them in cleanup,
// which also fails the slot if a question was asked that no answer had been queued for.
class CreateMasterTest : public QObject {
    Q_OBJECT

private:
    // Reset last in cleanup, after the window and dialogs that use its folders.
    std::unique_ptr<QTemporaryDir> tmp_;
    // The window is handed dlg_.get(), so cleanup resets win_ before dlg_.
    std::unique_ptr<HookedDialogs> dlg_;
    // TestWindow, so each slot can replace the project opener through onGetParam.
    std::unique_ptr<TestWindow> win_;
    // Set to tmp/Data in init; folderListsShowTheirFolderWhole points it deeper before opening its
    // project.
    QString primary_;

    AppState& St() { return win_->State(); }
    // Require stops the whole program through qFatal when no widget has that name and type, so a
    // renamed widget ends the run rather than failing one slot.
    template <class T>
    T* W(const char* name) {
        return ShellFixture::Require<T>(win_.get(), QString::fromLatin1(name));
    }
    QCheckBox* Chk(const char* name) { return W<QCheckBox>(name); }
    QWidget* Frame() { return W<QWidget>("FraSaveMaster"); }
    // The first CreateMasterScreen below the window, found by type alone; the slots that call it
    // expect the window to have one.
    CreateMasterScreen* Screen() { return win_->findChild<CreateMasterScreen*>(); }
    QString Sdata() const { return primary_ + "/Sdata"; }

    // Fills the open project's parameters straight into the state, with no project file on disk;
    // ItemsPerCat is items divided by categories in whole numbers, 8 items in 2 categories giving
    // 4, and 0 without categories so nothing is divided by zero.
    void OpenProject(const Design& d) {
        ProjectParams& p = St().params;
        p.PrmFile = "Recall Study.prm";
        p.Abbr = "EX";
        p.VersionTag = "VB Version";
        p.PrimaryPath = primary_.toStdString();
        p.BackupPath = "(none)";
        p.NumTests = static_cast<I16>(d.tests);
        p.NumItems = static_cast<I16>(d.items);
        p.CatYes = d.categories ? 1 : 0;
        p.NumCat = static_cast<I16>(d.numCat);
        p.ItemsPerCat = static_cast<I16>(d.numCat ? d.items / d.numCat : 0);
        p.MinYes = d.minutes ? 1 : 0;
        p.NumMinutes = static_cast<I16>(d.numMinutes);
        p.RateYes = d.ratings ? 1 : 0;
        // Ratings run up to 5 when on, and every one of the 15 test slots is marked rated or not
        // to match.
        p.RateMax = static_cast<I16>(d.ratings ? 5 : 0);
        p.FalseMem = d.falseMem ? 1 : 0;
        p.NumVars = static_cast<I16>(d.vars);
        for (int t = 1; t <= 15; ++t) p.TestRated(t) = d.ratings ? "Y" : "N";
        // Cleared before refilling, so a design with fewer variables keeps none of an earlier one.
        St().vars.Clear();
        for (int v = 1; v <= d.vars; ++v) {
            St().vars.VarName(v) = v == 1 ? "Group" : "Var" + std::to_string(v);
            St().vars.NumLevels(v) = 2;
        }
        // Called last, once every count above has its new value.
        ReDimArrays(St());
    }

    // A subject file in the subject file format: header, one record per variable, then
    // N records per test.
    void WriteSubject(const QString& folder, const QString& id, const std::vector<int>& levels,
                      const std::vector<std::vector<Recall>>& tests) {
        // Layout: a header line naming the subject, one "name",level line per variable, then
        // NumItems lines per test of position,item,minute,rating; a variable with no entry in
        // levels gets level 1, and positions past the given recalls are zeros, so with six items a
        // test of two recalls gives two filled lines and four lines "n,0,0,0".
        const ProjectParams& p = St().params;
        QByteArray out = "\"Subject#\",\"" + id.toUtf8() +
                         "\",\"n, Item #(recall order), Min(recall order), Rating(recall order)\",\"*\"\r\n";
        for (int v = 1; v <= p.NumVars; ++v)
            out += "\"" + QByteArray::fromStdString(St().vars.VarName(v)) + "\"," +
                   QByteArray::number(v <= static_cast<int>(levels.size()) ? levels[static_cast<size_t>(v - 1)] : 1) + "\r\n";
        for (int t = 1; t <= p.NumTests; ++t) {
            for (int pos = 1; pos <= p.NumItems; ++pos) {
                int item = 0, minute = 0, rating = 0;
                if (t <= static_cast<int>(tests.size())) {
                    const auto& recalls = tests[static_cast<size_t>(t - 1)];
                    if (pos <= static_cast<int>(recalls.size())) std::tie(item, minute, rating) = recalls[pos - 1];
                }
                out += QByteArray::number(pos) + "," + QByteArray::number(item) + "," + QByteArray::number(minute) +
                       "," + QByteArray::number(rating) + "\r\n";
            }
        }
        // mkpath lets a test write into folders that do not exist yet, such as Unfinished.
        QDir().mkpath(folder);
        // The name is the prefix EX set in OpenProject, then " Sub#" and the id: the pattern the
        // screen lists.
        QFile f(folder + "/EX Sub#" + id + ".dat");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(out);
    }

    // Subject i gets level 1 + i % 2 of the first variable, so subject 1 has level 2, subject 2
    // level 1 and so on alternately; each recalls two items on each of two tests.
    void WriteSimpleSubjects(int count) {
        for (int i = 1; i <= count; ++i)
            WriteSubject(Sdata(), QString::number(i), {1 + i % 2}, {{{1, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {3, 0, 0}}});
    }

    // Runs the menu's handler by name, so it works while the menu item is disabled;
    // menuOpensTheScreen covers the real menu action.
    void OpenScreen() { QVERIFY(win_->CallCommand("mnuMaster_Click")); }

    // A small rated, categorized project of three subjects; the third recalls nothing on
    // test 2, which leaves its inter-test measures uncomputable.
    void ThreeSubjects() {
        // 8 items in 2 categories with ratings up to 5; subjects 1 and 3 are at level 1 of Group
        // and subject 2 at level 2, which noGroupCanBeFormed relies on. The master of these three
        // has four lines: the header and one per subject.
        Design d;
        d.tests = 2;
        d.items = 8;
        d.categories = true;
        d.numCat = 2;
        d.ratings = true;
        OpenProject(d);
        WriteSubject(Sdata(), "1", {1}, {{{1, 0, 3}, {2, 0, 4}, {5, 0, 1}}, {{1, 0, 2}, {5, 0, 5}, {6, 0, 3}}});
        WriteSubject(Sdata(), "2", {2}, {{{3, 0, 1}, {4, 0, 2}}, {{3, 0, 4}, {4, 0, 4}, {7, 0, 2}}});
        WriteSubject(Sdata(), "3", {1}, {{{2, 0, 5}}, {}});
    }

    // The order editor's frame, inside the screen's frame.
    QWidget* OrderEditor() {
        // Found by name and required to be a child of the screen's frame, otherwise the run stops;
        // tests then watch its visibility to see when a run handed over to it.
        QWidget* order = W<QWidget>("fraOrder");
        if (order->parentWidget() != Frame()) qFatal("fraOrder is not inside FraSaveMaster");
        return order;
    }

    // What the core run writes for a copy of the state, at path.
    static QByteArray CoreMaster(AppState copy, const QString& path, bool serial = false) {
        MasterRun run(copy, {});
        if (!run.CreateMaster(path.toStdString())) return {};
        if (serial && !run.SerialCalc(path.toStdString())) return {};
        return ReadAll(path);
    }

    // Replaces the file's content; used to put an earlier master or a damaged subject file in
    // place before a run.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // An unreadable or absent file reads as empty, so a master that was never written counts zero
    // "\r\n" lines.
    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

private slots:
    // Test mode points QStandardPaths at test locations, so nothing stored through it lands in the
    // user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // QtTest calls this before each slot; closingDuringARunWaitsForItsEnd also calls it itself
    // between its rounds.
    void init() {
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        // Both the program folder and the user data folder are the temporary folder; the primary
        // data directory and its empty Sdata lie inside it.
        SetProgramFolder(tmp_->path());
        SetUserDataFolder(tmp_->path());
        primary_ = tmp_->path() + "/Data";
        QDir().mkpath(Sdata());
        dlg_ = std::make_unique<HookedDialogs>();
        win_ = std::make_unique<TestWindow>(dlg_.get());
        // Shown because isVisible is false for every child of a hidden window; without it no
        // frame's visibility check could pass.
        win_->resize(600, 600);
        win_->show();
    }

    void cleanup() {
        // The unanswered questions are joined into the failure text so the log names them.
        QVERIFY2(dlg_->Unexpected().isEmpty(), qPrintable(dlg_->Unexpected().join(" | ")));
        // Reset in this order: window, dialogs, then folder.
        win_.reset();
        dlg_.reset();
        tmp_.reset();
    }

    // ---- measure presets per project kind -------------------------------------------

    void presets_data() {
        // One row per project kind: the number of tests and which of categories, minutes, ratings
        // and lures the project has.
        QTest::addColumn<int>("tests");
        QTest::addColumn<bool>("cat");
        QTest::addColumn<bool>("minutes");
        QTest::addColumn<bool>("ratings");
        QTest::addColumn<bool>("lures");
        // Expected on-boxes, in the order Basic Bi IP Cat Rat FBasic FPos Fwhich FIP MinNet MinCum MinGains MinCat.
        QTest::addColumn<QString>("on");
        // Read each string against the order above; the "minutes, one test" row, "1000000001101",
        // turns on Basic and the minute measures MinNet, MinCum and MinCat, while Bi, IP and
        // MinGains stay off with a single test.
        QTest::newRow("one test, plain") << 1 << false << false << false << false << "1000000000000";
        QTest::newRow("several tests, plain") << 3 << false << false << false << false << "1110000000000";
        QTest::newRow("categories") << 2 << true << false << false << false << "1111000000000";
        QTest::newRow("minutes without categories") << 2 << false << true << false << false << "1110000001111";
        QTest::newRow("minutes, one test") << 1 << false << true << false << false << "1000000001101";
        QTest::newRow("ratings") << 2 << false << false << true << false << "1110100000000";
        // "1111011110000": Basic, Bi, IP and Cat, then the four false-memory measures FBasic to
        // FIP; with one test the next row drops Bi, IP and FIP.
        QTest::newRow("false memory") << 2 << true << false << false << true << "1111011110000";
        QTest::newRow("false memory, one test") << 1 << true << false << false << true << "1001011100000";
        QTest::newRow("everything") << 4 << true << true << true << true << "1111111111111";
    }

    // Categories get 2 categories and minutes 3 periods; one subject is enough to open the screen.
    void presets() {
        QFETCH(int, tests);
        QFETCH(bool, cat);
        QFETCH(bool, minutes);
        QFETCH(bool, ratings);
        QFETCH(bool, lures);
        QFETCH(QString, on);
        Design d;
        d.tests = tests;
        d.categories = cat;
        d.numCat = cat ? 2 : 0;
        d.minutes = minutes;
        d.numMinutes = minutes ? 3 : 0;
        d.ratings = ratings;
        d.falseMem = lures;
        OpenProject(d);
        WriteSimpleSubjects(1);

        const char* names[] = {"chkBasic", "chkBi",  "chkIP",     "chkCat",    "chkRat",      "chkFBasic", "chkFPos",
                               "chkFwhich", "chkFIP", "chkMinNet", "chkMinCum", "chkMinGains", "chkMinCat"};
        // Two visits: the second shows that the presets return after the first visit unchecked
        // Basic and cancelled.
        for (int round = 0; round < 2; ++round) {
            OpenScreen();
            QVERIFY(Frame()->isVisible());
            for (int i = 0; i < 13; ++i) {
                // One expected character decides both: each box is checked exactly when it is
                // enabled.
                const bool expected = on[i] == '1';
                QCOMPARE(Chk(names[i])->isChecked(), expected);
                QCOMPARE(Chk(names[i])->isEnabled(), expected);
            }
            QCOMPARE(W<QWidget>("fraCategory")->isEnabled(), cat);
            QCOMPARE(W<QWidget>("fraRating")->isEnabled(), ratings);
            QCOMPARE(W<QWidget>("fraFalse")->isEnabled(), lures);
            QCOMPARE(W<QWidget>("fraMinute")->isEnabled(), minutes);
            QVERIFY(W<QWidget>("fraGeneral")->isEnabled());
            // The state mirrors the boxes.
            const MeasureSelection& sel = St().selection;
            QCOMPARE(sel.chkBasic, I16(1));
            QCOMPARE(sel.chkBi, I16(on[1] == '1'));
            QCOMPARE(sel.chkMinCat, I16(on[12] == '1'));
            QCOMPARE(sel.chkItemAnalysis, I16(0));
            // Changes of one visit do not survive into the next.
            Chk("chkBasic")->setChecked(false);
            // The state follows the box at once, before any Continue.
            QCOMPARE(St().selection.chkBasic, I16(0));
            W<QPushButton>("cmdMastCancel")->click();
            QVERIFY(!Frame()->isVisible());
        }
    }

    void menuOpensTheScreen() {
        OpenProject(Design{});
        WriteSimpleSubjects(1);
        // A QAction does nothing on trigger while disabled, so the item is enabled first.
        win_->MenuItem("mnuMaster")->setEnabled(true);
        win_->MenuItem("mnuMaster")->trigger();
        QVERIFY(Frame()->isVisible());
    }

    void measureFrameShowsAndHides() {
        OpenProject(Design{});
        WriteSimpleSubjects(1);
        OpenScreen();
        // Choose Measures starts hidden; cmdMeasures shows it and cmdMeasureOK hides it again.
        QVERIFY(!W<QWidget>("FraWhichAnal")->isVisible());
        W<QPushButton>("cmdMeasures")->click();
        QVERIFY(W<QWidget>("FraWhichAnal")->isVisible());
        W<QPushButton>("cmdMeasureOK")->click();
        QVERIFY(!W<QWidget>("FraWhichAnal")->isVisible());
    }

    // ---- opening the screen -----------------------------------------------------------

    void opensWithProjectAndSubjects() {
        Design d;
        d.vars = 2;
        OpenProject(d);
        WriteSimpleSubjects(3);
        // The listing takes every name that begins with the prefix and ends in ".dat".
        QFile(Sdata() + "/EX notes.txt").open(QIODevice::WriteOnly);
        QFile(Sdata() + "/EXB Sub#1.dat").open(QIODevice::WriteOnly);
        OpenScreen();
        QVERIFY(Frame()->isVisible());
        // Four subjects: the three written plus "EXB Sub#1.dat", which begins with EX and ends in
        // .dat; "EX notes.txt" is not counted.
        QCOMPARE(St().master.SubjectCount, I16(4));
        // The destination starts in the primary data directory with the name "<prefix>
        // Master.txt", and the box is disabled.
        QCOMPARE(W<QLineEdit>("txtMasterDest")->text(), primary_ + "/EX Master.txt");
        QVERIFY(!W<QLineEdit>("txtMasterDest")->isEnabled());
        // The box cannot be scrolled: a path longer than it shows from its start.
        QCOMPARE(W<QLineEdit>("txtMasterDest")->cursorPosition(), 0);
        QCOMPARE(W<QLabel>("lblProjectName_1")->text(), QString("Project: Recall Study"));
        // WorkFile holds only the file name, without its folder.
        QCOMPARE(St().shell.WorkFile, std::string("EX Master.txt"));
        // Menus are off while the screen is up.
        QVERIFY(!win_->MenuItem("mnuMaster")->isEnabled());
        QVERIFY(!win_->MenuItem("mnuOpen")->isEnabled());
        QVERIFY(!W<QWidget>("fraMasterProgress")->isVisible());
        QVERIFY(!W<QWidget>("FraNomDet")->isVisible());
        QVERIFY(!Chk("chkItemAnalysis")->isChecked());
        QVERIFY(!Chk("chkCombine")->isChecked());
        QVERIFY(dlg_->Messages().isEmpty());

        // Opening twice lists "(none)" and each variable once.
        W<QPushButton>("cmdMastCancel")->click();
        OpenScreen();
        auto* list = W<QListWidget>("lstVarName");
        // "(none)" plus the two variables of this design; the second visit does not add them
        // again.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QString("(none)"));
        QCOMPARE(list->item(1)->text(), QString("Group"));
        QCOMPARE(list->item(2)->text(), QString("Var2"));
        QCOMPARE(list->currentRow(), 0);
        // Row 0, "(none)", leaves SeparatingVariable at 0.
        QCOMPARE(St().groups.SeparatingVariable, I16(0));
    }

    void noProjectAndOpenCancelled() {
        // The menus are switched off first, so the check on mnuOpen shows that the screen switched
        // them on after the cancelled opener.
        win_->stdmnuOFF();
        OpenScreen();
        // With no project open the screen asks for one; the empty opener sets Proceed to 0, the
        // screen stays closed and Proceed is back at 1 afterwards.
        QCOMPARE(win_->getParamCalls, 1);
        QVERIFY(!Frame()->isVisible());
        QCOMPARE(St().shell.Proceed, I16(1));
        QVERIFY(win_->MenuItem("mnuOpen")->isEnabled());  // stdmnuON
        QVERIFY(dlg_->Messages().isEmpty());
    }

    void noProjectOpensOneFirst() {
        // The opener opens a project with two subjects, so the screen goes on and counts them.
        win_->onGetParam = [this] {
            OpenProject(Design{});
            WriteSimpleSubjects(2);
        };
        OpenScreen();
        QCOMPARE(win_->getParamCalls, 1);
        QVERIFY(Frame()->isVisible());
        QCOMPARE(St().master.SubjectCount, I16(2));
    }

    void noSubjectFiles() {
        OpenProject(Design{});
        OpenScreen();
        // No subject files: an exclamation, the screen closed, the menus left on.
        QCOMPARE(dlg_->Messages(), QStringList{"There is no data yet entered for this project."});
        QCOMPARE(dlg_->Calls().back().message.icon, Icon::Exclamation);
        QVERIFY(!Frame()->isVisible());
        QVERIFY(win_->MenuItem("mnuOpen")->isEnabled());  // the menus were not switched off
        // The list is filled all the same, and a second attempt fills it afresh.
        OpenScreen();
        // "(none)" and the one variable of the default design, not four entries after two visits.
        QCOMPARE(W<QListWidget>("lstVarName")->count(), 2);
    }

    void moreSubjectFilesThanAMasterTakes() {
        OpenProject(Design{});
        // 32768 empty subject files, one more than the 32767 the message names as a master's
        // limit; creating them makes this slot slow.
        for (int i = 1; i <= 32768; ++i) QFile(Sdata() + "/EX Sub#" + QString::number(i) + ".dat").open(QIODevice::WriteOnly);
        OpenScreen();
        // Said once, with the folder, the count and the limit: a Retry could not help.
        QCOMPARE(dlg_->Messages(), QStringList{"The folder " + Sdata() + " holds 32768 subject files of this project; a "
                                               "master can take at most 32767.  Move some of them to another folder "
                                               "to write masters of the rest."});
        // Only Ok is offered.
        QCOMPARE(dlg_->Calls().back().message.buttons, Buttons::Ok);
        QVERIFY(!Frame()->isVisible());
        QVERIFY(win_->MenuItem("mnuOpen")->isEnabled());
    }

    void unfinishedSubjects() {
        OpenProject(Design{});
        WriteSimpleSubjects(1);
        QDir().mkpath(Sdata() + "/Unfinished");
        QFile(Sdata() + "/Unfinished/EX Sub#9.dat").open(QIODevice::WriteOnly);
        int unfinishedCalls = 0;
        // The Unfinished Business handler is replaced by a counter, so Yes can be seen to go there
        // without opening that screen.
        win_->RegisterCommand("mnuUnfinished_Click", [&] { ++unfinishedCalls; });
        const QString question =
            "You have unfinished business for this experiment.  The unfinished data will not be included in the "
            "master.  Do you want to complete some data now?";

        // Yes: off to Unfinished Business; the screen stays closed.
        dlg_->AnswerNext(Answer::Yes);
        OpenScreen();
        QCOMPARE(dlg_->Messages(), QStringList{question});
        const MessageRequest& asked = dlg_->Calls().back().message;
        QCOMPARE(asked.buttons, Buttons::YesNoCancel);
        QCOMPARE(asked.icon, Icon::Information);
        QCOMPARE(asked.defaultButton, Answer::Yes);
        QCOMPARE(unfinishedCalls, 1);
        QVERIFY(!Frame()->isVisible());
        // mnuUnfinished is on while an unfinished file exists.
        QVERIFY(win_->MenuItem("mnuUnfinished")->isEnabled());
        QCOMPARE(St().shell.Proceed, I16(1));

        // No and Cancel go on to the screen.
        for (Answer a : {Answer::No, Answer::Cancel}) {
            dlg_->AnswerNext(a);
            OpenScreen();
            QVERIFY(Frame()->isVisible());
            W<QPushButton>("cmdMastCancel")->click();
        }
        // Still 1: No and Cancel never call Unfinished Business.
        QCOMPARE(unfinishedCalls, 1);

        // Without unfinished files Unfinished Business is switched off.
        QFile::remove(Sdata() + "/Unfinished/EX Sub#9.dat");
        // Enabled by hand so the next visit can be seen switching it off.
        win_->MenuItem("mnuUnfinished")->setEnabled(true);
        OpenScreen();
        QVERIFY(Frame()->isVisible());
        QVERIFY(!win_->MenuItem("mnuUnfinished")->isEnabled());
    }

    // ---- Cancel and ClearMaster -------------------------------------------------------

    void cancelClearsTheChoices() {
        OpenProject(Design{});
        WriteSimpleSubjects(2);
        OpenScreen();
        Chk("chkItemAnalysis")->setChecked(true);
        Chk("chkCombine")->setChecked(true);
        QCOMPARE(St().selection.chkCombine, I16(1));
        // The box and the state are both set, so the test sees Cancel clear each of them.
        W<QLineEdit>("txtPerGroup")->setText("3");
        St().groups.SubjectsPerGroup = 3;
        // Row 1 is Group, the first variable.
        W<QListWidget>("lstVarName")->setCurrentRow(1);
        QCOMPARE(St().groups.SeparatingVariable, I16(1));
        Chk("chkBi")->setChecked(false);

        W<QPushButton>("cmdMastCancel")->click();
        QVERIFY(!Frame()->isVisible());
        // Cancel empties the variable list; the next visit fills it again.
        QCOMPARE(W<QListWidget>("lstVarName")->count(), 0);
        QVERIFY(!Chk("chkItemAnalysis")->isChecked());
        QVERIFY(!Chk("chkCombine")->isChecked());
        QCOMPARE(St().selection.chkItemAnalysis, I16(0));
        QCOMPARE(St().selection.chkCombine, I16(0));
        QVERIFY(W<QLineEdit>("txtPerGroup")->text().isEmpty());
        QCOMPARE(St().groups.SubjectsPerGroup, I16(0));
        QCOMPARE(St().groups.SeparatingVariable, I16(0));
        QVERIFY(!Chk("chkBi")->isChecked());  // the measure boxes are not touched
        QVERIFY(win_->MenuItem("mnuOpen")->isEnabled());
    }

    // ---- Continue ---------------------------------------------------------------------

    void continuePrecedence() {
        OpenProject(Design{});
        WriteSimpleSubjects(2);
        // Taken before any visit so the same frame is checked each time.
        QWidget* order = OrderEditor();
        int prepItem = 0;
        // PrepItemOrder is replaced by a counter, so the order editor appears without any real
        // preparation.
        win_->RegisterCommand("PrepItemOrder", [&] { ++prepItem; });

        // Both extra masters: the serial order editor comes first.
        OpenScreen();
        Chk("chkItemAnalysis")->setChecked(true);
        Chk("chkCombine")->setChecked(true);
        // With both extras checked, Continue prepares the serial order once and shows the order
        // editor, not the nominal-group details.
        W<QPushButton>("cmdCreateMaster")->click();
        QCOMPARE(prepItem, 1);
        QVERIFY(order->isVisible());
        QVERIFY(!W<QWidget>("FraNomDet")->isVisible());
        // Hidden by hand, as leaving the editor would, before the next Continue.
        order->hide();

        // The combined master alone: the nominal-group details.
        Chk("chkItemAnalysis")->setChecked(false);
        // With only the combined master the details come up; the order is not prepared again and
        // no master is written yet.
        W<QPushButton>("cmdCreateMaster")->click();
        QCOMPARE(prepItem, 1);
        QVERIFY(W<QWidget>("FraNomDet")->isVisible());
        QVERIFY(!order->isVisible());
        QVERIFY(!QFile::exists(primary_ + "/EX Master.txt"));

        // Cancel of the details gives up the combined master only.
        W<QListWidget>("lstVarName")->setCurrentRow(1);
        W<QLineEdit>("txtPerGroup")->setText("4");
        // Cancel of the details unchecks the combined master and clears the group size but keeps
        // the chosen variable, in the list and in the state.
        W<QPushButton>("cmdNomCancel")->click();
        QVERIFY(!W<QWidget>("FraNomDet")->isVisible());
        QVERIFY(!Chk("chkCombine")->isChecked());
        QVERIFY(W<QLineEdit>("txtPerGroup")->text().isEmpty());
        QCOMPARE(St().groups.SeparatingVariable, I16(1));
        QCOMPARE(W<QListWidget>("lstVarName")->currentRow(), 1);
        QVERIFY(Frame()->isVisible());
    }

    // Enter takes the number at the start of the text and rounds it with halves going to the even
    // number, so 2.5 gives 2, 2.6 gives 3 and "3 subjects" gives 3; 1 or less, no number at all
    // and 40000 are refused and the box emptied.
    void groupSize_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("rewritten");  // after Enter
        QTest::newRow("2") << "2" << true << "2";
        QTest::newRow("2.5 rounds to even") << "2.5" << true << "2";
        QTest::newRow("2.6") << "2.6" << true << "3";
        QTest::newRow("3 subjects") << "3 subjects" << true << "3";
        QTest::newRow("1") << "1" << false << "";
        QTest::newRow("0") << "0" << false << "";
        QTest::newRow("letters") << "abc" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("too large") << "40000" << false << "";
    }

    // With the combined master checked, Continue opens the details before anything is typed.
    void groupSize() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, rewritten);
        OpenProject(Design{});
        WriteSimpleSubjects(2);
        OpenScreen();
        Chk("chkCombine")->setChecked(true);
        W<QPushButton>("cmdCreateMaster")->click();
        auto* box = W<QLineEdit>("txtPerGroup");

        // Enter checks and rewrites the box but never starts the run.
        box->setText(typed);
        // keyClick sends Return to the box itself.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->text(), rewritten);
        QCOMPARE(dlg_->Messages().size(), accepted ? 0 : 1);
        // Enter's refusal has this wording; the Go button's refusal below has its own.
        if (!accepted) QCOMPARE(dlg_->Messages()[0], QString("This must be a number greater than 1.  Please re-enter."));
        QVERIFY(W<QWidget>("FraNomDet")->isVisible());
        QVERIFY(!QFile::exists(primary_ + "/EX Master.txt"));

        dlg_->Clear();
        if (accepted) return;  // the run itself is covered with the master run
        box->setText(typed);
        // Go with a refused size: an exclamation, the box cleared, the details still up and no
        // master written.
        W<QPushButton>("cmdCreateMasterGo")->click();
        QCOMPARE(dlg_->Messages(),
                 QStringList{"Subjects per group must be a number greater than 1.  Please re-enter."});
        QCOMPARE(dlg_->Calls().back().message.icon, Icon::Exclamation);
        QVERIFY(box->text().isEmpty());
        QVERIFY(W<QWidget>("FraNomDet")->isVisible());
        QVERIFY(!QFile::exists(primary_ + "/EX Master.txt"));
    }

    // ---- destination ------------------------------------------------------------------

    void destinationFollowsTheFolderList() {
        OpenProject(Design{});
        WriteSimpleSubjects(1);
        OpenScreen();
        // The screen's folder list, with its drive list drvMasterDest beside it.
        auto* dir = W<FolderList>("dirMasterDest");
        QCOMPARE(dir->Path(), primary_);
        const QString other = tmp_->path() + "/Elsewhere";
        QDir().mkpath(other);

        // A double-click on a folder opens it; the box follows.
        auto* model = static_cast<QFileSystemModel*>(dir->model());
        // The signal is emitted directly with the model's index for the folder, as a double-click
        // would send it.
        emit dir->doubleClicked(model->index(other));
        QCOMPARE(dir->Path(), other);
        QCOMPARE(W<QLineEdit>("txtMasterDest")->text(), other + "/EX Master.txt");
        QCOMPARE(W<QLineEdit>("txtMasterDest")->cursorPosition(), 0);

        // A drive's root: the root path followed directly by the file name.
        dir->SetPath("/");
        // At the root the file name follows "/" directly, with no doubled slash.
        QCOMPARE(W<QLineEdit>("txtMasterDest")->text(), QString("/EX Master.txt"));

        // A folder gone before it is opened: the path message; Cancel leaves the box.
        const QString gone = tmp_->path() + "/Gone";
        QDir().mkpath(gone);
        // The index is taken while the folder exists and the folder removed after, so the
        // double-click names a folder that is gone.
        QModelIndex goneIndex = model->index(gone);
        QDir().rmdir(gone);
        // Cancel on the path message: the box keeps "/EX Master.txt" and Proceed is back at 1.
        dlg_->AnswerNext(Answer::Cancel);
        emit dir->doubleClicked(goneIndex);
        QCOMPARE(dlg_->Messages(),
                 QStringList{"Path not found.  Please verify that the correct disk is in the drive."});
        QCOMPARE(W<QLineEdit>("txtMasterDest")->text(), QString("/EX Master.txt"));
        QCOMPARE(St().shell.Proceed, I16(1));

        // A new visit starts at the primary data directory again.
        W<QPushButton>("cmdMastCancel")->click();
        OpenScreen();
        // A new visit starts at primary_ again.
        QCOMPARE(W<QLineEdit>("txtMasterDest")->text(), primary_ + "/EX Master.txt");
    }

    void driveListMovesTheFolderList() {
        OpenProject(Design{});
        WriteSimpleSubjects(1);
        OpenScreen();
        auto* drive = W<DriveList>("drvMasterDest");
        // The drive list starts at the volume folder of the primary data directory.
        QCOMPARE(drive->Drive(), VolumeFolderOf(primary_));
        // Choosing another volume moves the folder list to its root. Only folders are volumes
        // (a container mounts files such as /etc/hosts too).
        int other = -1;
        // The loop keeps the last other readable folder volume; QSKIP ends the slot as skipped
        // when there is none.
        for (int i = 0; i < drive->count(); ++i) {
            const QFileInfo volume(drive->itemText(i));
            if (drive->itemText(i) != drive->Drive() && volume.isDir() && QDir(volume.filePath()).isReadable()) other = i;
        }
        if (other < 0) QSKIP("only one readable folder volume here");
        drive->setCurrentIndex(other);
        const QString root = drive->itemText(other);
        QCOMPARE(W<FolderList>("dirMasterDest")->Path(), root);
        // A root ending in a slash takes the file name directly; any other gets a slash before it.
        QCOMPARE(W<QLineEdit>("txtMasterDest")->text(),
                 root.endsWith('/') ? root + "EX Master.txt" : root + "/EX Master.txt");
    }

    // ---- the master run ---------------------------------------------------------------

    void runWritesTheMaster() {
        ThreeSubjects();
        OpenScreen();
        const QString other = tmp_->path() + "/Elsewhere";
        QDir().mkpath(other);
        // The destination moves to Elsewhere, so the master must appear there and not in primary_.
        W<FolderList>("dirMasterDest")->SetPath(other);
        // IP is unchecked before the copy below, so the reference run makes the same choice.
        Chk("chkIP")->setChecked(false);
        // Copied before the run, which changes the state (the master is loaded back, for one); the
        // reference run needs the state as the screen started it.
        const AppState before = St();
        QCOMPARE(before.selection.chkIP, I16(0));

        QStringList progress;
        auto* bar = W<QProgressBar>("proMasterProgress");
        // Each step records the bar's value with the label's text and checks that the progress
        // frame is visible at that moment.
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
            progress << QString::number(v) + " " + W<QLabel>("lblMasterProgress")->text();
            QVERIFY(W<QWidget>("fraMasterProgress")->isVisible());
        });
        W<QPushButton>("cmdCreateMaster")->click();

        const QString path = other + "/EX Master.txt";
        const QByteArray written = ReadAll(path);
        AppState ref = before;
        // The reference run writes reference.txt from the copy; the screen's file must match it
        // byte for byte.
        const QByteArray expected = CoreMaster(ref, tmp_->path() + "/reference.txt");
        QVERIFY(!expected.isEmpty());
        QCOMPARE(written, expected);
        // Four lines: the header and one per subject.
        QCOMPARE(written.count("\r\n"), 4);
        QVERIFY(written.startsWith("Sub ID's, Group, Net(Test 1), Net(Test 2)"));
        QVERIFY(!written.contains("ItemsWithPattern"));
        QVERIFY(!QFile::exists(primary_ + "/EX Master.txt"));

        // Three steps for the three subjects: 100·1/3 and 100·2/3 cut down to 33 and 66, then 100.
        QCOMPARE(progress, (QStringList{"33 The master is 33% Complete.", "66 The master is 66% Complete.",
                                        "100 The master is 100% Complete."}));
        QVERIFY(!W<QWidget>("fraMasterProgress")->isVisible());

        // The problem lists, then the success message.
        MasterRun(ref, {}).CreateMaster((tmp_->path() + "/reference.txt").toStdString());
        // Running the core again on ref fills its problem lists, which the window's messages come
        // from; ref is still the state from before, since CoreMaster took a copy.
        QVERIFY(!ref.master.ItrProblems.empty());
        QStringList messages;
        for (const std::string& t : velk::SpitOutProblems(ref.master)) messages << QString::fromStdString(t);
        messages << "Master(s) Successfully Created!";
        QCOMPARE(dlg_->Messages(), messages);
        // The last problem message names subject 3, whose empty second test leaves measures
        // uncomputable, followed by the sentence SpitOutProblems appends.
        QVERIFY(messages[messages.size() - 2].endsWith(": 3.  You should delete these subjects before analysis."));
        const MessageRequest& done = dlg_->Calls().back().message;
        QCOMPARE(done.icon, Icon::None);
        QCOMPARE(done.buttons, Buttons::Ok);
        QCOMPARE(done.title, QString("VELK"));

        // The master is loaded back; the screen is closed and cleared; menus on.
        QCOMPARE(St().loaded.MasterTable(1, 1), std::string("Sub ID's"));
        // The master is read back into MasterTable: its first cell is the header's first name, and
        // Hi1() of 4 matches the master's four lines.
        QCOMPARE(St().loaded.MasterTable.Hi1(), 4);
        // After the run the box shows the master's full path.
        QCOMPARE(W<QLineEdit>("txtMasterDest")->text(), path);
        QVERIFY(!Frame()->isVisible());
        QCOMPARE(W<QListWidget>("lstVarName")->count(), 0);
        QVERIFY(win_->MenuItem("mnuMaster")->isEnabled());
        QVERIFY(win_->MenuItem("mnuOpen")->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!Screen()->RunUnderWay());
        QCOMPARE(St().shell.Proceed, I16(1));
    }

    void runIgnoresSecondStartAndCancel() {
        ThreeSubjects();
        OpenScreen();
        int loads = 0, progressChecks = 0;
        // poke tries every way to start or cancel a second time while the run is under way: both
        // buttons clicked and their handlers called, plus DoMasters and the menu handler; each
        // must be ignored, the buttons staying disabled and the screen up.
        auto poke = [&] {
            QVERIFY(Screen()->RunUnderWay());
            QVERIFY(!W<QPushButton>("cmdCreateMaster")->isEnabled());
            QVERIFY(!W<QPushButton>("cmdMastCancel")->isEnabled());
            W<QPushButton>("cmdCreateMaster")->click();
            W<QPushButton>("cmdMastCancel")->click();
            Screen()->cmdMastCancel_Click();
            Screen()->cmdCreateMaster_Click();
            Screen()->DoMasters();
            Screen()->mnuMaster_Click();
            QVERIFY(Frame()->isVisible());
        };
        // Value 0 is skipped, so poke runs at each of the three steps and once more during the
        // load; the counts below check that both were reached.
        connect(W<QProgressBar>("proMasterProgress"), &QProgressBar::valueChanged, this, [&](int v) {
            if (v > 0) {
                poke();
                ++progressChecks;
            }
        });
        // LoadTheBigOne is replaced with a counter that also pokes, so the load step is tried
        // while the run is still marked under way.
        win_->RegisterCommand("LoadTheBigOne", [&] {
            ++loads;
            poke();
        });
        W<QPushButton>("cmdCreateMaster")->click();
        QCOMPARE(progressChecks, 3);
        QCOMPARE(loads, 1);
        QCOMPARE(ReadAll(primary_ + "/EX Master.txt").count("\r\n"), 4);
        QCOMPARE(dlg_->Messages().last(), QString("Master(s) Successfully Created!"));
        QVERIFY(!Frame()->isVisible());
        // After the run both buttons are enabled again.
        QVERIFY(W<QPushButton>("cmdCreateMaster")->isEnabled());
        QVERIFY(W<QPushButton>("cmdMastCancel")->isEnabled());
        // The measure boxes keep their own enabled states through the lock.
        OpenScreen();
        // The design has categories but no minutes: after the lock each box gets back its preset
        // enabled state, not a blanket one.
        QVERIFY(!Chk("chkMinNet")->isEnabled());
        QVERIFY(Chk("chkCat")->isEnabled());
        QVERIFY(!W<QLineEdit>("txtMasterDest")->isEnabled());
    }

    void closingDuringARunWaitsForItsEnd() {
        // Two rounds, the run succeeding and then failing; each calls init and cleanup itself
        // because closing ends its window, and the first init replaces the fixture QtTest's own
        // init made before the slot.
        for (const bool fails : {false, true}) {
            init();
            ThreeSubjects();
            // Subject 3 keeps only its header line, so the run fails when it reaches that file.
            if (fails) WriteFile(Sdata() + "/EX Sub#3.dat", "\"Subject#\",\"3\"\r\n");  // ends too early
            OpenScreen();
            bool closed = false;
            // At the first step above 0 the window is closed by its close box and by File > Exit;
            // both must wait while the run goes on, leaving the window visible.
            connect(W<QProgressBar>("proMasterProgress"), &QProgressBar::valueChanged, this, [&](int v) {
                if (v == 0 || closed) return;
                closed = true;
                win_->close();                             // the window's close box
                win_->MenuItem("mnuExit")->trigger();      // File > Exit
                QVERIFY(win_->isVisible());
            });
            W<QPushButton>("cmdCreateMaster")->click();
            QVERIFY(closed);
            // The run went on to its end and said so; then the window closed.
            QVERIFY(!dlg_->Messages().isEmpty());
            const QString last = dlg_->Messages().last();
            if (fails)
                QVERIFY2(last.startsWith("This is not a valid file format.") && last.contains("\nEX Sub#3.dat: "),
                         qPrintable(last));
            else
                QCOMPARE(last, QString("Master(s) Successfully Created!"));
            // Without an earlier master a failed run leaves nothing to read, which counts as zero
            // lines.
            QCOMPARE(ReadAll(primary_ + "/EX Master.txt").count("\r\n"), fails ? 0 : 4);
            QVERIFY(!win_->isVisible());
            cleanup();
        }
        init();  // for the fixture's own cleanup
    }

    void runEndsOnDamagedSubjectFile() {
        ThreeSubjects();
        // Subject 2 keeps only its header, so the run stops before Group's level.
        QFile f(Sdata() + "/EX Sub#2.dat");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\"Subject#\",\"2\",\"n, Item #(recall order), Min(recall order), Rating(recall order)\",\"*\"\r\n");
        f.close();
        // An earlier master in place shows that the failed run leaves it as it was.
        WriteFile(primary_ + "/EX Master.txt", "earlier master\r\n");
        OpenScreen();
        W<QPushButton>("cmdCreateMaster")->click();
        QCOMPARE(dlg_->Messages().first(), QString("This is not a valid file format.  Please select a different file.\n"
                                                   "EX Sub#2.dat: the file ends before the level of \"Group\""));
        // The run ends there: the earlier master stays as it was, nothing else is written, the screen stays.
        QCOMPARE(ReadAll(primary_ + "/EX Master.txt"), QByteArray("earlier master\r\n"));
        // Nothing but the master and the lock its run took.
        QCOMPARE(QDir(primary_).entryList(QDir::Files | QDir::Hidden), (QStringList{".EX Master.txt.lock", "EX Master.txt"}));
        QVERIFY(Frame()->isVisible());
        // The progress frame stays up after the failure, while RunUnderWay is already false and
        // the cursor restored.
        QVERIFY(W<QWidget>("fraMasterProgress")->isVisible());
        QVERIFY(!win_->MenuItem("mnuOpen")->isEnabled());
        QCOMPARE(St().shell.Proceed, I16(1));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!Screen()->RunUnderWay());
        // Its Cancel closes it; the next visit starts without the old progress display.
        W<QPushButton>("cmdMastCancel")->click();
        QVERIFY(!Frame()->isVisible());
        QVERIFY(win_->MenuItem("mnuOpen")->isEnabled());
        OpenScreen();
        QVERIFY(!W<QWidget>("fraMasterProgress")->isVisible());
    }

    void cancelOfAFailedWriteKeepsTheEarlierMaster() {
        ThreeSubjects();
        WriteFile(primary_ + "/EX Master.txt", "earlier master\r\n");
        OpenScreen();
        {
            // Scoped so the limit is lifted again before the checks read the files.
            test::FileSizeLimit full(300);  // the disk fills up within the master
            dlg_->AnswerNext(Answer::Cancel);
            W<QPushButton>("cmdCreateMaster")->click();
        }
        // One call only: the Retry/Cancel message naming the master's path.
        QCOMPARE(dlg_->Calls().size(), 1);
        QCOMPARE(dlg_->Calls().back().message.buttons, Buttons::RetryCancel);
        QVERIFY(dlg_->Messages().first().contains(primary_ + "/EX Master.txt"));
        QCOMPARE(ReadAll(primary_ + "/EX Master.txt"), QByteArray("earlier master\r\n"));
        // Nothing but the master and the lock its run took.
        QCOMPARE(QDir(primary_).entryList(QDir::Files | QDir::Hidden), (QStringList{".EX Master.txt.lock", "EX Master.txt"}));
        QVERIFY(Frame()->isVisible());
        QVERIFY(!Screen()->RunUnderWay());
    }

    // The flush of the folder fails once the new set is wholly in place: the window says the
    // master was written and the flush failed, not that the master was not completed, and the
    // run goes on to its end.
    void aFailedFlushAfterPlacingSaysTheMasterWasWritten() {
        ThreeSubjects();
        WriteFile(primary_ + "/EX Master.txt", "earlier master\r\n");
        OpenScreen();
        // The hook fails only the Finish step, with EIO; returning 0 lets every other step
        // through.
        SetFileStepHook([](FileStep step, const std::string&) { return step == FileStep::Finish ? EIO : 0; });
        W<QPushButton>("cmdCreateMaster")->click();
        // Removed at once so no later file step of this or another slot meets the failure.
        SetFileStepHook(nullptr);
        const QStringList messages = dlg_->Messages();
        QVERIFY(messages.size() >= 2);
        QVERIFY2(messages.first().contains(primary_ + "/EX Master.txt and the files of its set were written, but the folder"),
                 qPrintable(messages.first()));
        QVERIFY(messages.first().contains(QString::fromLocal8Bit(std::strerror(EIO))));
        // Reported with Ok and an exclamation, not Retry/Cancel, since the master is already in
        // place.
        QCOMPARE(dlg_->Calls().front().message.buttons, Buttons::Ok);
        QCOMPARE(dlg_->Calls().front().message.icon, Icon::Exclamation);
        QCOMPARE(messages.last(), QString("Master(s) Successfully Created!"));
        QVERIFY(ReadAll(primary_ + "/EX Master.txt").startsWith("Sub ID's"));
        QVERIFY(!Screen()->RunUnderWay());
    }

    void runRetriesAMissingFolder() {
        ThreeSubjects();
        OpenScreen();
        const QString other = tmp_->path() + "/Elsewhere";
        QDir().mkpath(other);
        W<FolderList>("dirMasterDest")->SetPath(other);
        // The folder goes after SetPath, so the list still names it when the run starts.
        QDir(other).removeRecursively();
        const QString pathMessage = "Path not found.  Please verify that the correct disk is in the drive.";

        // Cancel: nothing written, no success.
        dlg_->AnswerNext(Answer::Cancel);
        W<QPushButton>("cmdCreateMaster")->click();
        // Cancel: the path message with Retry/Cancel, the screen up and no master.
        QCOMPARE(dlg_->Messages(), QStringList{pathMessage});
        QCOMPARE(dlg_->Calls().back().message.buttons, Buttons::RetryCancel);
        QVERIFY(Frame()->isVisible());
        QVERIFY(!QFile::exists(other + "/EX Master.txt"));

        // Retry after the folder is back: the run goes on to the end.
        dlg_->Clear();
        // The folder is made again when the path message comes and before Retry is returned, as a
        // user would do before pressing it.
        dlg_->onMessage = [&](const MessageRequest& r) {
            if (r.text == pathMessage) QDir().mkpath(other);
        };
        dlg_->AnswerNext(Answer::Retry);
        W<QPushButton>("cmdCreateMaster")->click();
        QCOMPARE(dlg_->Messages().first(), pathMessage);
        QCOMPARE(dlg_->Messages().last(), QString("Master(s) Successfully Created!"));
        QCOMPARE(ReadAll(other + "/EX Master.txt").count("\r\n"), 4);
    }

    void loadFailureRetried() {
        ThreeSubjects();
        OpenScreen();
        int loads = 0;
        win_->RegisterCommand("LoadTheBigOne", [&] {
            // Only the first load throws; Retry makes the second, and the run finishes.
            if (++loads == 1) throw FileError(0, "The master cannot be read.");
        });
        dlg_->AnswerNext(Answer::Retry);
        W<QPushButton>("cmdCreateMaster")->click();
        QCOMPARE(loads, 2);
        QCOMPARE(dlg_->Messages().first(), QString("The master cannot be read."));
        QCOMPARE(dlg_->Messages().last(), QString("Master(s) Successfully Created!"));

        // Cancel ends the run with the screen up and no success message.
        loads = 0;
        // With loads back at 0 the next load throws again; the screen is opened anew because the
        // first run closed it.
        dlg_->Clear();
        OpenScreen();
        dlg_->AnswerNext(Answer::Cancel);
        W<QPushButton>("cmdCreateMaster")->click();
        // Cancel: one load, its message only, the screen up and the cursor restored.
        QCOMPARE(loads, 1);
        QCOMPARE(dlg_->Messages(), QStringList{"The master cannot be read."});
        QVERIFY(Frame()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    void combinedMasterHandsOverToTheGroupEditor() {
        ThreeSubjects();
        QWidget* order = OrderEditor();
        int prepared = 0;
        // The replacement checks that the master was loaded before it, then places subjects 1, 2
        // and 3 at levels 1, 2 and 1 of the first variable.
        win_->RegisterCommand("PrepCombOrder", [&] {
            ++prepared;
            QCOMPARE(St().loaded.MasterTable.Hi1(), 4);  // the master was loaded first
            AsIsGroupSlots({"1", "2", "3"}, {1, 2, 1}, St().vars, St().groups);
        });
        OpenScreen();
        Chk("chkCombine")->setChecked(true);
        W<QPushButton>("cmdCreateMaster")->click();
        W<QListWidget>("lstVarName")->setCurrentRow(1);
        // 2.5 is stored as 2, rounded to the even number.
        W<QLineEdit>("txtPerGroup")->setText("2.5");
        W<QPushButton>("cmdCreateMasterGo")->click();
        QCOMPARE(St().groups.SubjectsPerGroup, I16(2));
        QCOMPARE(St().groups.SeparatingVariable, I16(1));
        QVERIFY(!W<QWidget>("FraNomDet")->isVisible());
        // The main master is written before the handover.
        QCOMPARE(ReadAll(primary_ + "/EX Master.txt").count("\r\n"), 4);
        QCOMPARE(prepared, 1);
        QVERIFY(order->isVisible());
        // The run stops here: no problem list, no success message, the screen up, menus off.
        QVERIFY(dlg_->Messages().isEmpty());
        QVERIFY(Frame()->isVisible());
        QVERIFY(!win_->MenuItem("mnuOpen")->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!Screen()->RunUnderWay());
    }

    void noGroupCanBeFormed() {
        ThreeSubjects();
        QWidget* order = OrderEditor();
        win_->RegisterCommand("PrepCombOrder",
                              [&] { AsIsGroupSlots({"1", "2", "3"}, {1, 2, 1}, St().vars, St().groups); });
        // An earlier combined master, to show that nothing replaces it when no group can be
        // formed.
        WriteFile(primary_ + "/EX Combined Master.txt", "earlier combined master\r\n");
        OpenScreen();
        Chk("chkCombine")->setChecked(true);
        W<QPushButton>("cmdCreateMaster")->click();
        W<QListWidget>("lstVarName")->setCurrentRow(1);
        // With 3 per group: level 1 of Group holds subjects 1 and 3 and level 2 only subject 2, so
        // no level has three.
        W<QLineEdit>("txtPerGroup")->setText("3");
        W<QPushButton>("cmdCreateMasterGo")->click();
        // The master is written; instead of the group editor and a header-only combined
        // master, the user is told why there is none.
        QCOMPARE(ReadAll(primary_ + "/EX Master.txt").count("\r\n"), 4);
        QVERIFY(!order->isVisible());
        QCOMPARE(dlg_->Messages().last(),
                 QString("No group of 3 subjects could be formed: no level of Group has 3 subjects.  No combined "
                         "master was written."));
        QCOMPARE(dlg_->Calls().back().message.icon, Icon::Exclamation);
        QVERIFY(!dlg_->Messages().contains("Master(s) Successfully Created!"));
        QCOMPARE(ReadAll(primary_ + "/EX Combined Master.txt"), QByteArray("earlier combined master\r\n"));
        // Here the screen closes and the menus come back, unlike the handover to the group editor.
        QVERIFY(!Frame()->isVisible());
        QVERIFY(win_->MenuItem("mnuOpen")->isEnabled());
        QVERIFY(!Screen()->RunUnderWay());
    }

    void serialMasterAfterTheOrderEditor() {
        ThreeSubjects();
        QWidget* order = OrderEditor();
        win_->RegisterCommand("PrepItemOrder", [&] {
            // The replacement prepares the serial tables and sets the positions in reverse,
            // PositionCount down to 1; with 3 positions the list is 3, 2, 1.
            PrepSerialTables(St().params, St().serial);
            std::vector<int> positions;
            for (int r = 1; r <= St().serial.PositionCount; ++r) positions.push_back(St().serial.PositionCount + 1 - r);
            SetItemOrder(St().params, St().serial, positions);
        });
        OpenScreen();
        Chk("chkItemAnalysis")->setChecked(true);
        W<QPushButton>("cmdCreateMaster")->click();
        QVERIFY(order->isVisible());
        QVERIFY(!QFile::exists(primary_ + "/EX Master.txt"));

        // The editor's OK starts the run.
        order->hide();
        // Copied after the order is set, so the reference run uses the same reversed order.
        const AppState before = St();
        // DoMasters is called by name, as the editor's OK would call it.
        QVERIFY(win_->CallCommand("DoMasters"));
        // The reference files go into the temporary root, where the serial master is then read
        // from.
        const QByteArray expected = CoreMaster(before, tmp_->path() + "/EX Master.txt", true);
        QCOMPARE(ReadAll(primary_ + "/EX Master.txt"), expected);
        const QByteArray serial = ReadAll(primary_ + "/EX Serial Position Master.txt");
        QVERIFY(serial.startsWith("Type, SP(Test 1 Pos 1)"));
        QCOMPARE(serial, ReadAll(tmp_->path() + "/EX Serial Position Master.txt"));
        QCOMPARE(dlg_->Messages().last(), QString("Master(s) Successfully Created!"));
        QVERIFY(!Frame()->isVisible());
        // After the run the item-analysis box is unchecked again.
        QVERIFY(!Chk("chkItemAnalysis")->isChecked());
    }

    void unreadableDriveFallsBackToTheRoot() {
        OpenProject(Design{});
        WriteSimpleSubjects(1);
        OpenScreen();
        auto* drive = W<DriveList>("drvMasterDest");
        // A drive that cannot be read: Retry tries it again, Cancel goes back to the root.
        drive->addItem(tmp_->path() + "/NoDisk");
        // A folder that does not exist stands as an unreadable drive; Retry asks again, and Cancel
        // moves the drive, the folder list and the box to "/".
        dlg_->AnswerNext(Answer::Retry);
        dlg_->AnswerNext(Answer::Cancel);
        drive->setCurrentIndex(drive->count() - 1);
        const QString pathMessage = "Path not found.  Please verify that the correct disk is in the drive.";
        QCOMPARE(dlg_->Messages(), (QStringList{pathMessage, pathMessage}));
        QCOMPARE(drive->Drive(), QString("/"));
        QCOMPARE(W<FolderList>("dirMasterDest")->Path(), QString("/"));
        QCOMPARE(W<QLineEdit>("txtMasterDest")->text(), QString("/EX Master.txt"));
        QCOMPARE(St().shell.Proceed, I16(1));
    }

    // ---- problem lists ----------------------------------------------------------------

    void spitOutProblems() {
        // SpitOutProblems works on the state's lists directly, without a run.
        MasterBuild& m = St().master;
        m.ArcProblems = "For at least 1 test, the ARC score was unable to be calculated for subject(s): 3";
        m.ItrProblems = "";
        Screen()->SpitOutProblems();
        QCOMPARE(dlg_->Messages(),
                 QStringList{"For at least 1 test, the ARC score was unable to be calculated for subject(s): 3.  "
                             "You should delete these subjects before analysis."});
        QCOMPARE(dlg_->Calls().back().message.icon, Icon::Exclamation);
        QCOMPARE(dlg_->Calls().back().message.title, QString("VELK"));
        // The appended sentence is stored back into ArcProblems; the empty ItrProblems stays empty
        // and gives no message.
        QVERIFY(QString::fromStdString(m.ArcProblems).endsWith("before analysis."));
        QCOMPARE(m.ItrProblems, std::string());

        dlg_->Clear();
        m.ArcProblems = "A";
        m.ItrProblems = "B";
        Screen()->SpitOutProblems();
        // Two lists give two messages, ArcProblems first.
        QCOMPARE(dlg_->Messages(), (QStringList{"A.  You should delete these subjects before analysis.",
                                                "B.  You should delete these subjects before analysis."}));
    }
    // The folder lists name and select their folder at any depth: the list opens there, the
    // name shows whole (sideways scrolling), and it is the selected row.
    void folderListsShowTheirFolderWhole() {
        // A deep path of long folder names makes the list scroll sideways to show its folder's
        // name whole.
        primary_ = tmp_->path() + "/Researcher Projects/Experiment Two/Session Data/Collected Recall/Sample Data";
        QDir().mkpath(Sdata());
        OpenProject(Design{});
        WriteSimpleSubjects(1);
        OpenScreen();
        // shows checks the list's path, that its current index names that folder and is selected,
        // and that the row's text lies wholly inside the viewport both across and down.
        auto shows = [this](FolderList* list, const QString& folder) {
            QCOMPARE(list->Path(), folder);
            const QModelIndex current = list->currentIndex();
            QCOMPARE(qobject_cast<QFileSystemModel*>(list->model())->filePath(current), folder);
            QVERIFY(list->selectionModel()->isSelected(current));
            const QRect r = list->visualRect(current);
            const int text = list->fontMetrics().horizontalAdvance(current.data().toString());
            QVERIFY2(r.left() >= 0 && r.left() + text <= list->viewport()->width(),
                     qPrintable(QStringLiteral("%1 + %2 in %3").arg(r.left()).arg(text).arg(list->viewport()->width())));
            QVERIFY(r.top() >= 0 && r.bottom() <= list->viewport()->height());
        };
        shows(W<FolderList>("dirMasterDest"), primary_);
        auto* backup = W<FolderList>("dirParamPath");
        // dirParamPath is moved to the root and back, so a move to a deep folder is checked, not
        // only a first opening.
        backup->SetPath("/");
        backup->SetPath(primary_);
        shows(backup, primary_);
    }

    // Over the screen, Choose Measures, the nominal-group details and the serial order editor
    // take the focus and keep Tab and Shift+Tab among their own controls.
    void overlaysKeepTheKeys_data() {
        QTest::addColumn<QString>("frame");
        QTest::newRow("Choose Measures") << "FraWhichAnal";
        QTest::newRow("nominal groups") << "FraNomDet";
        QTest::newRow("serial order") << "fraOrder";
    }
    void overlaysKeepTheKeys() {
        QFETCH(QString, frame);
        Design d;
        d.vars = 1;
        OpenProject(d);
        WriteSimpleSubjects(2);
        OpenScreen();
        // Choose Measures opens by its button; the other two by checking their extra master and
        // pressing Continue.
        if (frame == "FraWhichAnal") {
            W<QPushButton>("cmdMeasures")->click();
        } else {
            Chk(frame == "FraNomDet" ? "chkCombine" : "chkItemAnalysis")->setChecked(true);
            W<QPushButton>("cmdCreateMaster")->click();
        }
        QWidget* over = W<QWidget>(frame.toLatin1().constData());
        QVERIFY(over->isVisible());
        // No caption of the screen under it peeks out at its edges (the "D" of "Destination:").
        const QRect area(over->mapTo(win_.get(), QPoint(0, 0)), over->size());
        for (QLabel* l : win_->findChildren<QLabel*>()) {
            const QRect r(l->mapTo(win_.get(), QPoint(0, 0)), l->size());
            if (l->isVisible() && !l->visibleRegion().isEmpty() && !over->isAncestorOf(l) && r.intersects(area))
                QVERIFY2(area.contains(r), qPrintable(l->objectName() + " peeks out from under " + frame));
        }
        // Focus starts inside the overlay and stays there through 30 Tab presses and then 30
        // Shift+Tab presses.
        QVERIFY(win_->focusWidget() && over->isAncestorOf(win_->focusWidget()));
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab})
            for (int k = 0; k < 30; ++k) {
                QTest::keyClick(win_->focusWidget(), key);
                QVERIFY2(over->isAncestorOf(win_->focusWidget()), qPrintable(win_->focusWidget()->objectName()));
            }
        // The captions it hid come back with it.
        over->hide();
        // lblMasterDest is visible again once the overlay hides.
        QVERIFY(W<QLabel>("lblMasterDest")->isVisible());
    }

    // Each group's check boxes sit inside its frame, below the line that carries its caption.
    void measureBoxesSitInsideTheirGroups() {
        Design d;
        d.categories = true;
        d.numCat = 2;
        d.ratings = true;
        d.minutes = true;
        d.falseMem = true;
        // Every option is on, so all five groups have their boxes.
        OpenProject(d);
        WriteSimpleSubjects(1);
        OpenScreen();
        W<QPushButton>("cmdMeasures")->click();
        const QList<QGroupBox*> groups = W<QWidget>("FraWhichAnal")->findChildren<QGroupBox*>();
        // Five group boxes in Choose Measures.
        QCOMPARE(groups.size(), 5);
        for (QGroupBox* g : groups) {
            // Inside the room the group keeps for its contents, below its frame line.
            const QRect room = g->contentsRect();
            for (QCheckBox* box : g->findChildren<QCheckBox*>())
                QVERIFY2(room.contains(box->geometry()),
                         qPrintable(QStringLiteral("%1 at %2..%3 in %4..%5")
                                        .arg(box->objectName())
                                        .arg(box->geometry().top())
                                        .arg(box->geometry().bottom())
                                        .arg(room.top())
                                        .arg(room.bottom())));
        }
    }
};

QTEST_MAIN(CreateMasterTest)
#include "create_master_test.moc"
