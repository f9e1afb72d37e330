// Examine Means driven through its controls, with scripted dialogs, a project opened by the
// shell from its file, and masters written by hand into its data directory.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFontMetricsF>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <memory>
#include <random>
#include <vector>

#include <sys/stat.h>

#include "app/Grid.h"
#include "app/Platform.h"
#include "means/DecimalReference.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {
const char kSubjects[] =
    "Sub ID's, Group, Age, Net(Test 1), Net(Test 2)\r\n"
    "S1,  1,  1,  10,  12\r\n"
    "S2,  1,  2,  8,  9\r\n"
    "S3,  2,  3,  7,  7\r\n"
    "S4,  2,  1,  5,  6\r\n"
    "Subject number 5,  1,  1,  4,  5\r\n";
const QString kBadFormat = QStringLiteral("This is not a valid file format.  Please select a different file.");

// "Memory Study": two tests, abbreviation ABC, variables Group (Control, Treated) and
// Age (Young, Middle, Old).
QByteArray ProjectFile(const QString& primary) {
    QByteArray p = primary.toUtf8();
    return "2,12,0,0,0,0,0,,,0,0,,2,\"ABC\",\"" + p +
           "\",\"(none)\",\"Memory Study.prm\",0,,\"VB Version\"\r\n"
           "2\r\n3\r\n"
           "\"Group\"\r\n\"Control\"\r\n\"Treated\"\r\n"
           "\"Age\"\r\n\"Young\"\r\n\"Middle\"\r\n\"Old\"\r\n";
}
}  // namespace

class MeansTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ShellFixture> f;
    ScriptedDialogs* dlg = nullptr;
    MainWindow* w = nullptr;
    QString primary, prm;

    AppState& St() { return w->State(); }
    Grid* IV() { return f->Require<Grid>("grdIV"); }
    Grid* DV() { return f->Require<Grid>("grdDV"); }
    QFrame* Examine() { return f->Require<QFrame>("fraExamine"); }
    QFrame* Which() { return f->Require<QFrame>("fraWhich"); }
    void Click(const char* name) { QTest::mouseClick(f->Require<QPushButton>(name), Qt::LeftButton); }

    QString Write(const QString& name, const QByteArray& content) {
        QString path = primary + QStringLiteral("/") + name;
        ShellFixture::WriteFile(path, content);
        return path;
    }
    // Examine Means from its menu item, answering the file dialog with these paths.
    void Examine(std::initializer_list<std::optional<QString>> files) {
        for (const auto& file : files) dlg->FileNext(file);
        QAction* item = w->MenuItem(QStringLiteral("mnuExamine"));
        QVERIFY(item->isEnabled());
        item->trigger();
    }
    int OpenDialogs() const {
        int n = 0;
        for (const auto& c : dlg->Calls()) n += c.kind == QLatin1String("open");
        return n;
    }
    QStringList Column(Grid* g, int col) {
        QStringList out;
        for (int r = 0; r < g->Rows(); ++r) out << g->TextMatrix(r, col);
        return out;
    }
    QStringList Row(Grid* g, int row) {
        QStringList out;
        for (int c = 0; c < g->Cols(); ++c) out << g->TextMatrix(row, c);
        return out;
    }
    void OpenProject() {
        QVERIFY(f->OpenProject(prm));
        dlg->Clear();
    }
    // Top and height of row b as drawn, in the Examine Means frame: row 0 is the header strip
    // (its first cell drawn by the corner label), row b >= 1 the line of the row header.
    std::pair<int, int> Drawn(Grid* g, int b) {
        QCoreApplication::processEvents();  // the view lays itself out when events run
        if (b == 0) {
            auto* corner = g->findChild<QLabel*>(QStringLiteral("gridCorner"));
            if (!corner->isVisible()) return {-1, 0};
            return {corner->mapTo(Examine(), QPoint(0, 0)).y(), corner->height()};
        }
        QHeaderView* rows = g->verticalHeader();
        QPoint top = rows->viewport()->mapTo(Examine(), QPoint(0, rows->sectionViewportPosition(b - 1)));
        return {top.y(), rows->sectionSize(b - 1)};
    }
    // Every row of the two panes side by side, the header directly above row 1 with the
    // first header cell in it.
    void SameRows(const QString& header) {
        QCOMPARE(IV()->Rows(), DV()->Rows());
        QCOMPARE(IV()->TextMatrix(0, 0), header);
        QCOMPARE(IV()->findChild<QLabel*>(QStringLiteral("gridCorner"))->text(), header);
        for (int b = 0; b < IV()->Rows(); ++b) {
            QCOMPARE(Drawn(IV(), b), Drawn(DV(), b));
            QVERIFY(Drawn(IV(), b).second > 0);
        }
        QCOMPARE(Drawn(IV(), 0).first + Drawn(IV(), 0).second, Drawn(IV(), 1).first);
    }
    void Tick(int i, bool on) { f->Require<QCheckBox>(qPrintable(QStringLiteral("chkWhich_%1").arg(i)))->setChecked(on); }

private slots:
    void init() {
        f = std::make_unique<ShellFixture>();
        dlg = &f->dlg;
        w = f->win.get();
        primary = f->PrimaryFor(QStringLiteral("Memory Study"));
        prm = f->param + QStringLiteral("/Memory Study.prm");
        ShellFixture::WriteFile(primary + QStringLiteral("/Sdata/.keep"));
        ShellFixture::WriteFile(prm, ProjectFile(primary));
    }

    void cleanup() {
        QVERIFY2(dlg->Unexpected().isEmpty(), qPrintable(dlg->Unexpected().join(" | ")));
        w = nullptr;
        dlg = nullptr;
        f.reset();
    }

    // Examine Means without an open project opens one first through "Load Project".
    void opensTheProjectFirst() {
        QString master = Write("ABC Master.txt", kSubjects);
        dlg->FileNext(prm);
        dlg->FileNext(master);
        QVERIFY(w->CallCommand(QStringLiteral("mnuExamine_Click")));
        QCOMPARE(OpenDialogs(), 2);
        QCOMPARE(dlg->Calls()[0].title, QStringLiteral("Load Project"));
        QVERIFY(Examine()->isVisible());
        QCOMPARE(f->Require<QLabel>("lblProjectName_3")->text(), QStringLiteral("Project: Memory Study"));
        QCOMPARE(Row(IV(), 1), (QStringList{"S1", "Control", "Young"}));
    }

    void cancellingTheProjectAsksForNoMaster() {
        dlg->FileNext(std::nullopt);
        QVERIFY(w->CallCommand(QStringLiteral("mnuExamine_Click")));
        QCOMPARE(OpenDialogs(), 1);
        QCOMPARE(dlg->Calls()[0].title, QStringLiteral("Load Project"));
        QVERIFY(!Examine()->isVisible());
        QCOMPARE(St().shell.Proceed, 1);
        QVERIFY(w->MenuItem(QStringLiteral("mnuOpen"))->isEnabled());
    }

    void opensAMasterOfTheProject() {
        OpenProject();
        QString path = Write("ABC Master.txt", kSubjects);
        Examine({path});
        QVERIFY(Examine()->isVisible());
        const auto& call = dlg->Calls().front();
        QCOMPARE(call.title, QStringLiteral("Select Master File"));
        QCOMPARE(call.folder, primary);
        QCOMPARE(call.filter, QStringLiteral("TXT files (*.txt)|*.txt|All files (*.*)| *.*"));
        QCOMPARE(QString::fromStdString(St().shell.WorkFile), path);
        QCOMPARE(St().master.ColumnCount, 5);
        QCOMPARE(St().master.SubjectCount, 5);
        QCOMPARE(St().shell.Proceed, 1);

        QCOMPARE(IV()->Rows(), 6);
        QCOMPARE(IV()->Cols(), 3);
        QCOMPARE(Row(IV(), 0), (QStringList{"Sub ID's", " Group", " Age"}));
        QCOMPARE(Row(IV(), 1), (QStringList{"S1", "Control", "Young"}));
        QCOMPARE(Row(IV(), 3), (QStringList{"S3", "Treated", "Old"}));
        SameRows(QStringLiteral("Sub ID's"));
        QCOMPARE(DV()->Cols(), 3);
        QCOMPARE(Row(DV(), 0), (QStringList{"", " Net(Test 1)", " Net(Test 2)"}));
        QCOMPARE(Row(DV(), 2), (QStringList{"", "  8", "  9"}));
        QCOMPARE(DV()->ColWidth(0), 200);
        QVERIFY(f->Require<QPushButton>("cmdAverageOver")->isEnabled());
        QCOMPARE(f->Require<QLabel>("lblProjectName_3")->text(), QStringLiteral("Project: Memory Study"));

        // Geometry of two variables; the id column fits the widest id, the last row's.
        QCOMPARE(IV()->width(), Twips(2205));
        QCOMPARE(DV()->x(), Twips(2625));
        QCOMPARE(DV()->width(), Twips(3975));
        QCOMPARE(f->Require<QLabel>("lblExamine2")->x(), Twips(2625));
        // The width Qt draws the id at: its fractional advance rounded up.
        const double advance = std::ceil(QFontMetricsF(Examine()->font()).horizontalAdvance("Subject number 5"));
        int expected = static_cast<int>(std::lround(advance * 1440.0 /
                                                    QGuiApplication::primaryScreen()->logicalDotsPerInchX() + 100));
        QCOMPARE(IV()->ColWidth(0), expected);
        QVERIFY(!f->Require<QScrollBar>("vsbNewBar")->isVisible());

        // The project is as it was.
        QCOMPARE(St().params.NumVars, 2);
        QCOMPARE(St().vars.VarName(1), std::string("Group"));

        QVERIFY(!w->MenuItem(QStringLiteral("mnuExamine"))->isEnabled());
        QVERIFY(!w->MenuItem(QStringLiteral("mnuOpen"))->isEnabled());
        Click("cmdCancelMeans");
        QVERIFY(!Examine()->isVisible());
        QVERIFY(w->MenuItem(QStringLiteral("mnuExamine"))->isEnabled());
        QVERIFY(w->MenuItem(QStringLiteral("mnuOpen"))->isEnabled());
    }

    void calculatesWithTheTickedVariables() {
        OpenProject();
        Examine({Write("ABC Master.txt", kSubjects)});
        Click("cmdAverageOver");
        QVERIFY(Which()->isVisible());
        QCOMPARE(f->Require<QCheckBox>("chkWhich_1")->text(), QStringLiteral("1. Group."));
        QCOMPARE(f->Require<QCheckBox>("chkWhich_2")->text(), QStringLiteral("2. Age."));
        QVERIFY(f->Require<QCheckBox>("chkWhich_1")->isChecked());
        QVERIFY(!f->Require<QCheckBox>("chkWhich_3")->isVisible());
        QCOMPARE(f->Require<QPushButton>("cmdUncheckAll")->text(), QStringLiteral("Uncheck All"));

        Click("cmdCalculate");  // both variables
        QVERIFY(!Which()->isVisible());
        QCOMPARE(IV()->Rows(), 7);
        QCOMPARE(Column(IV(), 1).mid(1), (QStringList{"Control", "Control", "Control", "Treated", "Treated", "Treated"}));
        QCOMPARE(Column(IV(), 2).mid(1), (QStringList{"Young", "Middle", "Old", "Young", "Middle", "Old"}));
        QCOMPARE(Column(IV(), 0).mid(1), QStringList(6, "All"));
        QCOMPARE(Column(DV(), 1).mid(1), (QStringList{"7", "8", "(None)", "5", "(None)", "7"}));
        QCOMPARE(Column(DV(), 2).mid(1), (QStringList{"8.5", "9", "(None)", "6", "(None)", "7"}));
        QCOMPARE(Row(DV(), 0), (QStringList{"", " Net(Test 1)", " Net(Test 2)"}));

        Click("cmdAverageOver");
        Tick(2, false);
        Click("cmdCalculate");
        QCOMPARE(IV()->Rows(), 3);
        QCOMPARE(Row(IV(), 1), (QStringList{"All", "Control", "XXXXXXX"}));
        QCOMPARE(Row(IV(), 2), (QStringList{"All", "Treated", "XXXXXXX"}));
        QCOMPARE(Row(DV(), 1), (QStringList{"", "7.333", "8.666"}));
        QCOMPARE(Row(DV(), 2), (QStringList{"", "6", "6.5"}));

        Click("cmdAverageOver");
        Click("cmdUncheckAll");
        QCOMPARE(f->Require<QPushButton>("cmdUncheckAll")->text(), QStringLiteral("Check All"));
        QVERIFY(!f->Require<QCheckBox>("chkWhich_1")->isChecked());
        Click("cmdCalculate");
        QCOMPARE(IV()->Rows(), 2);
        QCOMPARE(Row(IV(), 1), (QStringList{"All", "XXXXXXX", "XXXXXXX"}));
        QCOMPARE(Row(DV(), 1), (QStringList{"", "6.8", "7.8"}));

        Click("cmdReLoad");
        QCOMPARE(IV()->Rows(), 6);
        QCOMPARE(Row(IV(), 5), (QStringList{"Subject number 5", "Control", "Young"}));
    }

    void combinedAndSerialPositionMasters() {
        OpenProject();
        Examine({Write("ABC Combined Master.txt",
                       "Sub ID's, Group, Age, Net(Test 1)\r\n"
                       "S1 & S2, XXXXXXX, XXXXXXX,  9\r\n"
                       "S3 & S4,  2, XXXXXXX,  6\r\n")});
        QVERIFY(Examine()->isVisible());
        QCOMPARE(Row(IV(), 1), (QStringList{"S1 & S2", "XXXXXXX", "XXXXXXX"}));
        QCOMPARE(Row(IV(), 2), (QStringList{"S3 & S4", "Treated", "XXXXXXX"}));
        Click("cmdAverageOver");
        Tick(2, false);
        Click("cmdCalculate");
        QCOMPARE(Column(IV(), 1).mid(1), (QStringList{"Control", "Treated"}));
        QCOMPARE(Column(DV(), 1).mid(1), (QStringList{"(None)", "6"}));

        dlg->FileNext(Write("ABC Serial Position Master.txt",
                       "Type, SP(Test 1 Pos 1), SP(Test 1 Pos 2), SP(Test 2 Pos 1), SP(Test 2 Pos 2)\r\n"
                       "Actual, 1, .5, 2, 0\r\n"
                       "Smooth, 1, .5, 2, 0\r\n"));
        Click("cmdDiffMast");
        QVERIFY(Examine()->isVisible());
        QCOMPARE(IV()->Cols(), 1);
        QCOMPARE(Column(IV(), 0), (QStringList{"Type", "Actual", "Smooth"}));
        QCOMPARE(IV()->ColWidth(0), 975);
        QCOMPARE(IV()->width(), Twips(975));
        QCOMPARE(DV()->Cols(), 5);
        QCOMPARE(Row(DV(), 1), (QStringList{"", " 1", " .5", " 2", " 0"}));
        SameRows(QStringLiteral("Type"));
        QVERIFY(!f->Require<QPushButton>("cmdAverageOver")->isEnabled());
        QCOMPARE(St().params.NumVars, 2);
    }

    void refusesFilesThatAreNotMastersOfTheProject() {
        OpenProject();
        QString part = Write("ABC Master2.txt", kSubjects);
        QString other = Write("abc Master.txt", kSubjects);
        QString notes = Write("ABC notes.txt", kSubjects);
        Examine({part, other, notes, std::nullopt});
        QCOMPARE(OpenDialogs(), 4);
        QCOMPARE(dlg->Messages(),
                 (QStringList{
                     "The file you selected is incomplete. All the information is contained in the 'Master.txt' "
                     "file.  Please select that file to continue.",
                     "This is not a master for the current experiment. If you wish to view this file, please "
                     "cancel 'Examine Means' and open the appropriate project first.",
                     "You can only read in 'Master.txt' files.  If you need to create a master, please cancel "
                     "'Examine Means' and select 'Create Master' first."}));
        for (const auto& c : dlg->Calls())
            if (c.kind == QLatin1String("message")) QCOMPARE(c.message.icon, Icon::Exclamation);
        QVERIFY(!Examine()->isVisible());
        QCOMPARE(St().shell.Proceed, 1);
        QCOMPARE(St().loaded.SubjectCount, 0);
    }

    void badMastersLeaveNothingHalfShown() {
        OpenProject();
        // A row short of fields: the format message, then the file dialog again.
        QString shortRow = Write("ABC Master.txt", "Sub ID's, Group, Age, Net(Test 1)\r\nS1,  1,  1\r\n");
        Examine({shortRow, std::nullopt});
        QCOMPARE(dlg->Messages(), QStringList{kBadFormat + "\nABC Master.txt, line 2: it has fewer fields than its header"});
        QCOMPARE(OpenDialogs(), 2);
        QVERIFY(!Examine()->isVisible());

        // A good master shown, then another project's master through "Load New Master":
        // its description with Retry and Cancel; the panes keep the first master.
        dlg->Clear();
        Examine({Write("ABC Master.txt", kSubjects)});
        QVERIFY(Examine()->isVisible());
        QString foreign = Write("ABC Combined Master.txt", "Sub ID's, Sex, Age, Net(Test 1)\r\nS1,  1,  1,  4\r\n");
        dlg->FileNext(foreign);
        dlg->AnswerNext(Answer::Retry);
        dlg->AnswerNext(Answer::Cancel);
        Click("cmdDiffMast");
        QStringList messages = dlg->Messages();
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[0].contains("Sex") && messages[0].contains("Group"), qPrintable(messages[0]));
        QCOMPARE(dlg->Calls().back().message.buttons, Buttons::RetryCancel);
        QVERIFY(Examine()->isVisible());
        QCOMPARE(IV()->Rows(), 6);
        QCOMPARE(Row(IV(), 1), (QStringList{"S1", "Control", "Young"}));
        QCOMPARE(St().loaded.SubjectCount, 5);
        QCOMPARE(St().shell.Proceed, 1);
        // The screen is still up: no other project can be opened under it.
        QVERIFY(!w->MenuItem(QStringLiteral("mnuOpen"))->isEnabled());
        QVERIFY(!w->MenuItem(QStringLiteral("mnuExamine"))->isEnabled());

        // A level cell that is not a level of a ticked variable: refused, the per-subject
        // view stays; with that variable unticked the means come.
        dlg->Clear();
        dlg->FileNext(Write("ABC Master.txt", "Sub ID's, Group, Age, Net(Test 1)\r\nS1,  3,  1,  4\r\nS2,  1,  2,  6\r\n"));
        Click("cmdDiffMast");
        QCOMPARE(Row(IV(), 1), (QStringList{"S1", "", "Young"}));
        Click("cmdAverageOver");
        dlg->AnswerNext(Answer::Cancel);
        Click("cmdCalculate");
        QCOMPARE(dlg->Messages().size(), 1);
        QVERIFY2(dlg->Messages()[0].contains("Group"), qPrintable(dlg->Messages()[0]));
        QVERIFY(Which()->isVisible());
        QCOMPARE(IV()->Rows(), 3);
        QCOMPARE(Row(IV(), 2), (QStringList{"S2", "Control", "Middle"}));
        Tick(1, false);
        Click("cmdCalculate");
        QCOMPARE(Column(DV(), 1).mid(1), (QStringList{"4", "6", "(None)"}));
    }

    // A cell of 10^9000000 written after a million zeros: Calculate names its line and column
    // instead of showing a small mean; one that is 1 after as many zeros is summed as 1.
    void exponentCellsAreReadWhole() {
        OpenProject();
        const QByteArray zeros(1000000, '0');
        const QByteArray head = "Sub ID's, Group, Age, Net(Test 1)\r\n";
        Examine({Write("ABC Master.txt", head + "S1,  1,  1, ." + zeros + "1e10000001\r\nS2,  1,  2,  0\r\n")});
        QVERIFY(Examine()->isVisible());
        Click("cmdAverageOver");
        Tick(2, false);
        dlg->AnswerNext(Answer::Cancel);
        Click("cmdCalculate");
        QCOMPARE(dlg->Messages().size(), 1);
        QVERIFY2(dlg->Messages()[0].startsWith("Line 2, column 4 of this master (Net(Test 1)) holds \".0000"),
                 qPrintable(dlg->Messages()[0].left(200)));
        QCOMPARE(Column(DV(), 1).size(), 3);  // the subjects' rows, no means

        dlg->Clear();
        Click("cmdCancelMeans");
        dlg->FileNext(Write("ABC Master.txt", head + "S1,  1,  1, ." + zeros + "1e1000001\r\nS2,  1,  2,  0\r\n"));
        Click("cmdDiffMast");
        Click("cmdAverageOver");
        Tick(2, false);
        Click("cmdCalculate");
        QCOMPARE(Column(DV(), 1).mid(1), (QStringList{".5", "(None)"}));
        QVERIFY(dlg->Messages().isEmpty());
    }

    // Masters that once showed wrong means with success: an id with a comma is refused by
    // its line and no panes are shown; bare CRs end lines, so every subject keeps its row.
    void damagedMastersShowNoWrongMeans() {
        OpenProject();
        const QByteArray head = "Sub ID's, Group, Age, Net(Test 1)";
        Examine({Write("ABC Master.txt", head + "\r\nS1,  1,  1,  17\r\n1,2,  1,  2,  18\r\n"), std::nullopt});
        QCOMPARE(dlg->Messages(), QStringList{kBadFormat + "\nABC Master.txt, line 3: it has more fields than its header"});
        QVERIFY(!Examine()->isVisible());
        QCOMPARE(St().loaded.SubjectCount, 0);

        // An empty first line: a header of one field, under which every row has too many.
        for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n")}) {
            dlg->Clear();
            Examine({Write("ABC Master.txt", end + "S1,  1,  1,  17" + end), std::nullopt});
            QCOMPARE(dlg->Messages(),
                     QStringList{kBadFormat + "\nABC Master.txt, line 2: it has more fields than its header"});
            QVERIFY(!Examine()->isVisible());
        }

        for (const QByteArray& end : {QByteArray("\r"), QByteArray("\r\n")}) {
            dlg->Clear();
            // Throughout, or once after a row that would otherwise swallow the next.
            const QByteArray text = head + end + "S1,  1,  1,  17" + (end == "\r" ? "\r\n" : "\r") +
                                    "S2,  1,  2,  5e16" + end + "S3,  2,  1,  5" + end;
            Examine({Write("ABC Master.txt", text)});
            QVERIFY(Examine()->isVisible());
            QCOMPARE(Column(IV(), 0), (QStringList{"Sub ID's", "S1", "S2", "S3"}));
            QCOMPARE(Column(DV(), 1), (QStringList{" Net(Test 1)", "  17", "  5e16", "  5"}));
            Click("cmdAverageOver");
            Tick(2, false);
            Click("cmdCalculate");
            QCOMPARE(Column(DV(), 1).mid(1), (QStringList{"25000000000000008.5", "5"}));
            Click("cmdCancelMeans");
            QVERIFY(dlg->Messages().isEmpty());
        }
    }

    // Masters that are no files: a pipe with no writer, a link to an endless device, a folder
    // and a sparse file of gigabytes are each refused at once with what they are, and the file
    // dialog comes again; nothing hangs the window.
    void mastersThatAreNoFilesAreRefusedAtOnce() {
        OpenProject();
        const QString pipe = primary + QStringLiteral("/ABC Master.txt");
        QCOMPARE(::mkfifo(pipe.toUtf8().constData(), 0644), 0);
        const QString device = primary + QStringLiteral("/ABC Combined Master.txt");
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), device));
        const QString folder = primary + QStringLiteral("/ABC Serial Position Master.txt");
        QVERIFY(QDir().mkpath(folder));
        const QString sparse = Write(QStringLiteral("Old/ABC Master.txt"), "");
        QVERIFY(QFile::resize(sparse, qint64(3) << 30));
        Examine({pipe, device, folder, sparse, std::nullopt});
        QCOMPARE(dlg->Messages(),
                 (QStringList{kBadFormat + "\nABC Master.txt: this is a pipe, not a master",
                              kBadFormat + "\nABC Combined Master.txt: this is a device, not a master",
                              kBadFormat + "\nABC Serial Position Master.txt: this is a folder, not a master",
                              "ABC Master.txt is too large: it is 3221225472 bytes, and a master may be at most "
                              "1073741824 bytes (1 GiB)."}));
        QCOMPARE(OpenDialogs(), 5);
        QVERIFY(!Examine()->isVisible());
        QCOMPARE(St().loaded.SubjectCount, 0);
        QCOMPARE(St().shell.Proceed, 1);
    }

    // The report's master (a finer cell after a very large one of another level), then random
    // masters mixing lengths, signs, exponents and levels: every mean the panes show, for
    // every ticking, against the digit-text arithmetic.
    void meansAreTheExactDecimalsOfTheCells() {
        using velk::testing::ReferenceMaster;
        OpenProject();
        std::vector<ReferenceMaster> masters(1, ReferenceMaster("Group", 2, "Age", 3, 1));
        masters[0].AddRow(1, 1, {"1"});
        masters[0].AddRow(2, 1, {"1000000000000000000000000000000"});
        masters[0].AddRow(1, 1, {".000001"});
        std::mt19937_64 rng(5103);
        for (int k = 0; k < 12; ++k) {
            masters.emplace_back("Group", 2, "Age", 3, 1 + static_cast<int>(rng() % 5));
            masters.back().AddRandomRows(rng, 2 + static_cast<int>(rng() % 25));
        }
        for (size_t k = 0; k < masters.size(); ++k) {
            const QString path = Write("ABC Master.txt", QByteArray::fromStdString(masters[k].Text()));
            if (k == 0) {
                Examine({path});
            } else {
                dlg->FileNext(path);
                Click("cmdDiffMast");
            }
            QVERIFY(Examine()->isVisible());
            for (auto [a, b] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
                Click("cmdAverageOver");
                Tick(1, a);
                Tick(2, b);
                Click("cmdCalculate");
                const auto expected = masters[k].ShownMeans(a, b);
                QCOMPARE(DV()->Rows(), static_cast<int>(expected.size()) + 1);
                for (size_t r = 0; r < expected.size(); ++r) {
                    QStringList want;
                    for (const std::string& mean : expected[r]) want << QString::fromStdString(mean);
                    QVERIFY2(Row(DV(), static_cast<int>(r) + 1).mid(1) == want,
                             qPrintable(QStringLiteral("master %1, row %2: %3 shown, %4 exact\n%5")
                                            .arg(k)
                                            .arg(r + 1)
                                            .arg(Row(DV(), static_cast<int>(r) + 1).mid(1).join(' '), want.join(' '),
                                                 QString::fromStdString(masters[k].Text()))));
                }
                if (k == 0 && a && !b) QCOMPARE(Column(DV(), 1).mid(1), (QStringList{".5", "1000000000000000000000000000000"}));
            }
        }
        QVERIFY(dlg->Messages().isEmpty());
    }

    // The last row drawn whole in the pane: inside its viewport from top to bottom.
    bool LastRowWhole(Grid* g) {
        QCoreApplication::processEvents();
        QHeaderView* rows = g->verticalHeader();
        int last = g->Rows() - 2;
        int top = rows->sectionViewportPosition(last);
        return top >= 0 && top + rows->sectionSize(last) <= g->viewport()->height();
    }

    // The layout counts on 11 rows shown; the rows the panes really show whole decide, so the
    // bar's maximum brings the last row into view at any font.
    void scrollBarMovesBothPanes() {
        OpenProject();
        QByteArray rows = "Sub ID's, Group, Age, Net(Test 1)\r\n";
        const int shown = DV()->ShownRows();
        QVERIFY(shown >= 5);
        for (int i = 1; i <= shown; ++i)
            rows += "S" + QByteArray::number(i) + ",  1,  1,  " + QByteArray::number(i) + "\r\n";
        Examine({Write("ABC Master.txt", rows)});
        QScrollBar* bar = f->Require<QScrollBar>("vsbNewBar");
        QVERIFY(!bar->isVisible());
        QVERIFY(LastRowWhole(IV()) && LastRowWhole(DV()));

        for (int i = shown + 1; i <= shown + 4; ++i)
            rows += "S" + QByteArray::number(i) + ",  2,  3,  " + QByteArray::number(i) + "\r\n";
        dlg->FileNext(Write("ABC Master.txt", rows));
        Click("cmdDiffMast");
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->minimum(), 1);
        QCOMPARE(bar->maximum(), 5);
        QVERIFY(!LastRowWhole(DV()));
        bar->setValue(4);
        QCOMPARE(DV()->TopRow(), 4);
        QCOMPARE(IV()->TopRow(), 4);
        QVERIFY(!LastRowWhole(DV()));
        bar->setValue(5);
        QCOMPARE(DV()->TopRow(), 5);
        QCOMPARE(IV()->TopRow(), 5);
        QVERIFY(LastRowWhole(IV()) && LastRowWhole(DV()));
        IV()->SetTopRow(1);
        QCOMPARE(DV()->TopRow(), 1);
        SameRows(QStringLiteral("Sub ID's"));
    }

    void cancelLeavesWhichMeansForTheNextVisit() {
        OpenProject();
        QString path = Write("ABC Master.txt", kSubjects);
        Examine({path});
        Click("cmdAverageOver");
        Click("cmdCancelMeans");
        QVERIFY(!Examine()->isVisible());
        QVERIFY(Which()->isVisibleTo(Examine()));
        Examine({path});
        QVERIFY(Which()->isVisible());
        Click("cmdCancel6");
        QVERIFY(!Which()->isVisible());
    }

    void withoutVariablesCalculateGivesTheGrandMeansAtOnce() {
        QString plain = f->WriteProject(QStringLiteral("Plain"));  // abbreviation Rec, no variables
        QVERIFY(f->OpenProject(plain));
        dlg->Clear();
        primary = f->PrimaryFor(QStringLiteral("Plain"));
        Examine({Write("Rec Master.txt", "Sub ID's, Net(Test 1)\r\ns1,  3\r\ns2,  4\r\n")});
        QCOMPARE(IV()->Cols(), 1);
        QCOMPARE(IV()->width(), Twips(975));
        SameRows(QStringLiteral("Sub ID's"));
        Click("cmdAverageOver");
        QVERIFY(!Which()->isVisible());
        QCOMPARE(Column(IV(), 0), (QStringList{"Sub ID's", "All"}));
        QCOMPARE(Column(DV(), 1), (QStringList{" Net(Test 1)", "3.5"}));
        SameRows(QStringLiteral("Sub ID's"));
    }

    // Another project while the screen is up (its menus are off, but autosave recovery, for
    // one, reads a project on its own): the screen closes with the master of the project before.
    void anotherProjectClosesTheScreen() {
        OpenProject();
        Examine({Write("ABC Master.txt", kSubjects)});
        Click("cmdAverageOver");
        dlg->FileNext(std::nullopt);
        Click("cmdDiffMast");  // "Load New Master" cancelled: the screen stays, its menus off
        QVERIFY(Examine()->isVisible());
        QVERIFY(Which()->isVisible());
        QVERIFY(!w->MenuItem(QStringLiteral("mnuOpen"))->isEnabled());
        QVERIFY(!w->MenuItem(QStringLiteral("mnuCreate"))->isEnabled());

        QString plain = f->WriteProject(QStringLiteral("Plain"));
        dlg->FileNext(plain);
        w->GetParam();
        QVERIFY(!Examine()->isVisible());
        QVERIFY(!Which()->isVisibleTo(Examine()));  // its variables were the other project's
        QVERIFY(w->MenuItem(QStringLiteral("mnuExamine"))->isEnabled());

        // Back to the first project; a new project empties it and closes the screen too.
        QVERIFY(f->OpenProject(prm));
        dlg->Clear();
        Examine({Write("ABC Master.txt", kSubjects)});
        QVERIFY(Examine()->isVisible());
        w->CallCommand(QStringLiteral("mnuCreate_Click"));
        QVERIFY(!Examine()->isVisible());
    }

    void loaderReadsTheDestinationBox() {
        OpenProject();
        auto* box = new QLineEdit(w->WorkArea());
        box->setObjectName(QStringLiteral("txtMasterDest"));
        QString path = Write("ABC Master.txt", kSubjects);
        Examine({path});
        QCOMPARE(box->text(), path);

        QString other = Write("ABC Combined Master.txt", "Sub ID's, Group, Age, N\r\nA & B, XXXXXXX,  1,  3\r\n");
        box->setText(other);
        St().master.SubjectCount = 1;
        St().master.ColumnCount = 4;
        QVERIFY(w->CallCommand(QStringLiteral("LoadTheBigOne")));
        QCOMPARE(St().loaded.SubjectCount, 1);
        QCOMPARE(St().loaded.MasterTable(2, 1), std::string("A & B"));
        QCOMPARE(St().loaded.MasterTable(2, 2), std::string(" XXXXXXX"));
    }
    // "Which Means?" takes the focus, and Tab and Shift+Tab go round its own controls: no key
    // reaches the buttons and grids it covers (Tab then Return once closed the screen).
    void whichMeansHoldsTheKeys() {
        OpenProject();
        Examine({Write("ABC Master.txt", kSubjects)});
        Click("cmdAverageOver");
        QVERIFY(Which()->isVisible());
        QVERIFY(w->focusWidget() && Which()->isAncestorOf(w->focusWidget()));
        QCOMPARE(w->focusWidget()->objectName(), QStringLiteral("chkWhich_1"));
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QSet<QString> visited;
            for (int k = 0; k < 12; ++k) {
                QTest::keyClick(w->focusWidget(), key);
                QVERIFY2(Which()->isAncestorOf(w->focusWidget()), qPrintable(w->focusWidget()->objectName()));
                visited << w->focusWidget()->objectName();
            }
            QCOMPARE(visited, (QSet<QString>{"chkWhich_1", "chkWhich_2", "cmdCalculate", "cmdUncheckAll", "cmdCancel6"}));
        }
        QTest::keyClick(f->Require("chkWhich_2"), Qt::Key_Tab);
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
        QVERIFY(Examine()->isVisible());
        // Closing the frame gives the focus back to the button that opened it.
        QTest::keyClick(f->Require("cmdCancel6"), Qt::Key_Return);
        QVERIFY(!Which()->isVisible());
        QCOMPARE(w->focusWidget(), f->Require("cmdAverageOver"));
    }

    // Each pane is one stop of the Tab order; the arrow keys move inside it.
    void eachPaneIsOneTabStop() {
        OpenProject();
        Examine({Write("ABC Master.txt", kSubjects)});
        for (Grid* g : {IV(), DV()}) {
            g->setFocus();
            g->SetRow(1);
            g->SetCol(1);
            QTest::keyClick(g, Qt::Key_Right);
            QCOMPARE(g->Col(), 2);
            QTest::keyClick(g, Qt::Key_Tab);
            QVERIFY(w->focusWidget() != g);
            QCOMPARE(g->Col(), 2);
        }
        DV()->setFocus();
        QTest::keyClick(DV(), Qt::Key_Tab);
        QVERIFY(qobject_cast<QPushButton*>(w->focusWidget()));
    }

    // After Calculate the id pane shows the columns of both ticked variables whole, beside the
    // measures; Reload Original lays the panes out as before.
    void idPaneShowsTheTickedVariables() {
        OpenProject();
        Examine({Write("ABC Master.txt", kSubjects)});
        const QRect dvBefore = DV()->geometry();
        Click("cmdAverageOver");
        Click("cmdCalculate");
        QCOMPARE(Row(IV(), 1), (QStringList{"All", "Control", "Young"}));
        QVERIFY2(IV()->horizontalHeader()->length() <= IV()->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(IV()->horizontalHeader()->length()).arg(IV()->viewport()->width())));
        QVERIFY(IV()->geometry().right() < DV()->geometry().left());
        QCOMPARE(DV()->geometry().right(), dvBefore.right());
        QVERIFY(DV()->width() >= Twips(2400) - 1);
        QCOMPARE(f->Require<QLabel>("lblExamine2")->x(), DV()->x());
        Click("cmdReLoad");
        QCOMPARE(DV()->geometry(), dvBefore);
    }

    // Both panes keep no sideways scroll from the master before: a new one opens at its start.
    void newMasterOpensAtItsStart() {
        OpenProject();
        QByteArray wide = "Sub ID's, Group, Age";
        for (int d = 1; d <= 40; ++d) wide += ", Net(Test " + QByteArray::number(d) + ")";
        wide += "\r\nSubject number one hundred,  1,  3";
        for (int d = 1; d <= 40; ++d) wide += ",  " + QByteArray::number(d);
        wide += "\r\n";
        const QString path = Write("ABC Master.txt", wide);
        Examine({path});
        for (Grid* g : {IV(), DV()}) {
            QVERIFY(g->horizontalScrollBar()->maximum() > 0);
            g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        }
        dlg->FileNext(path);
        Click("cmdDiffMast");
        for (Grid* g : {IV(), DV()}) QCOMPARE(g->horizontalScrollBar()->value(), 0);
        for (Grid* g : {IV(), DV()}) g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        Click("cmdAverageOver");
        Click("cmdCalculate");
        for (Grid* g : {IV(), DV()}) QCOMPARE(g->horizontalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(MeansTest)
#include "means_test.moc"
