#include "means/ui/MeansScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>
#include <new>

#include "app/Grid.h"
#include "app/Platform.h"
#include "app/Widgets.h"
#include "masters/ui/FolderChooser.h"
#include "common/FileError.h"
#include "means/MasterLoader.h"
#include "means/MeanPanes.h"
#include "means/MeansCalculator.h"

namespace velk {

namespace {


QPushButton* Button(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h) {
    return MakeButton(parent, name, caption, l, t, w, h);
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h) {
    QLabel* lab = MakeLabel(parent, name, caption, l, t, w, h);
    lab->setWordWrap(false);
    lab->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return lab;
}

// What the measures keep of the width when the id pane widens after Calculate.
constexpr int kMeasuresRoomTwips = 2400;

// Sets a flag for the length of a scope.
struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
};

}  // namespace

MeansScreen::MeansScreen(Shell& shell, QWidget* workArea) : QObject(workArea), shell_(shell) {
    setObjectName(QStringLiteral("MeansScreen"));

    fraExamine = new QFrame(workArea);
    fraExamine->setObjectName(QStringLiteral("fraExamine"));
    fraExamine->setFrameStyle(QFrame::Panel | QFrame::Raised);
    fraExamine->setAutoFillBackground(true);
    PlaceTwips(fraExamine, -100, -120, 7575, 6255);
    fraExamine->hide();

    lblExamine = Label(fraExamine, "lblExamine", QStringLiteral("Examine Means"), 1560, 240, 3975, 615);
    QFont big = lblExamine->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    lblExamine->setFont(big);
    lblExamine->setAlignment(Qt::AlignCenter);
    lblExamine1 = Label(fraExamine, "lblExamine1", QStringLiteral("IV's"), 360, 1440, 735, 375);
    lblExamine2 = Label(fraExamine, "lblExamine2", QStringLiteral("DV's"), 3600, 1440, 735, 375);

    for (Grid** g : {&grdIV, &grdDV}) {
        *g = new Grid(fraExamine);
        // The scroll bar vsbNewBar moves both panes; each keeps its own horizontal bar so
        // that both show the same number of rows.
        (*g)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        (*g)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    grdIV->setObjectName(QStringLiteral("grdIV"));
    grdDV->setObjectName(QStringLiteral("grdDV"));
    PlaceTwips(grdIV, 360, 1920, 975, 3135);
    PlaceTwips(grdDV, 1395, 1920, 5205, 3135);

    vsbNewBar = new QScrollBar(Qt::Vertical, fraExamine);
    vsbNewBar->setObjectName(QStringLiteral("vsbNewBar"));
    PlaceTwips(vsbNewBar, 6600, 1920, 255, 2895);
    vsbNewBar->hide();

    // A little wider than laid out: the caption needs it on screens of low resolution.
    cmdDiffMast = Button(fraExamine, "cmdDiffMast", QStringLiteral("Load New Master"), 360, 5280, 1530, 495);
    cmdReLoad = Button(fraExamine, "cmdReLoad", QStringLiteral("Reload Original"), 1920, 5280, 1335, 495);
    cmdAverageOver = Button(fraExamine, "cmdAverageOver", QStringLiteral("Calculate Means..."), 3480, 5280, 1575, 495);
    cmdCancelMeans = Button(fraExamine, "cmdCancelMeans", QStringLiteral("Cancel"), 5280, 5280, 1335, 495);
    // As wide as the row of buttons above it, for a long title.
    lblProjectName_3 = Label(fraExamine, "lblProjectName_3", QString(), 360, 5880, 6255, 255);

    fraWhich = MakeOverlay(fraExamine, "fraWhich", 1080, 960, 5055, 4095);
    fraWhich->setFrameStyle(QFrame::Panel | QFrame::Raised);
    fraWhich->hide();
    lblAvgOver = Label(fraWhich, "lblAvgOver", QStringLiteral("Which Means?"), 240, 240, 4455, 495);
    QFont heading = lblAvgOver->font();
    heading.setPointSize(heading.pointSize() + 4);
    heading.setBold(true);
    lblAvgOver->setFont(heading);
    lblAvgOver->setAlignment(Qt::AlignCenter);
    for (int i = 1; i <= 10; ++i) {
        auto* box = new WrapCheckBox(fraWhich);
        box->setObjectName(QStringLiteral("chkWhich_%1").arg(i));
        box->hide();
        chkWhich[static_cast<size_t>(i)] = box;
    }
    cmdCalculate = Button(fraWhich, "cmdCalculate", QStringLiteral("Calculate"), 120, 3600, 1215, 375);
    cmdUncheckAll = Button(fraWhich, "cmdUncheckAll", QStringLiteral("Uncheck All"), 1560, 3600, 1215, 375);
    cmdCancel6 = Button(fraWhich, "cmdCancel6", QStringLiteral("Cancel"), 3600, 3600, 1215, 375);
    LayOutWhich(0);

    connect(cmdDiffMast, &QPushButton::clicked, this, &MeansScreen::cmdDiffMast_Click);
    connect(cmdReLoad, &QPushButton::clicked, this, &MeansScreen::cmdReLoad_Click);
    connect(cmdAverageOver, &QPushButton::clicked, this, &MeansScreen::cmdAverageOver_Click);
    connect(cmdCancelMeans, &QPushButton::clicked, this, &MeansScreen::cmdCancelMeans_Click);
    connect(cmdCalculate, &QPushButton::clicked, this, &MeansScreen::cmdCalculate_Click);
    connect(cmdUncheckAll, &QPushButton::clicked, this, &MeansScreen::cmdUncheckAll_Click);
    connect(cmdCancel6, &QPushButton::clicked, this, &MeansScreen::cmdCancel6_Click);
    connect(vsbNewBar, &QScrollBar::valueChanged, this, &MeansScreen::vsbNewBar_Change);
    connect(grdIV, &Grid::TopRowChange, this, &MeansScreen::grdIV_TopRowChange);
    connect(grdIV, &Grid::RowColChange, this, &MeansScreen::grdIV_TopRowChange);
    connect(grdDV, &Grid::TopRowChange, this, &MeansScreen::grdDV_TopRowChange);
    connect(grdDV, &Grid::RowColChange, this, &MeansScreen::grdDV_TopRowChange);

    if (QAction* item = shell_.MenuItem(QStringLiteral("mnuExamine")))
        connect(item, &QAction::triggered, this, &MeansScreen::mnuExamine_Click);
    shell_.RegisterCommand(QStringLiteral("mnuExamine_Click"), [this] { mnuExamine_Click(); });
    shell_.RegisterCommand(QStringLiteral("LoadTheBigOne"), [this] { LoadTheBigOne(); });
    shell_.RegisterCommand(QStringLiteral("ProjectChanged"), [this] { ProjectChanged(); });
}

// The loaded master and the variables of "Which Means?" belong to the project before: the
// screen closes, so that Calculate and Reload never read them under another project's
// variables. The command that changed the project sets the menus.
void MeansScreen::ProjectChanged() {
    fraWhich->hide();
    fraExamine->hide();
}

// ---- Opening a master ----

void MeansScreen::mnuExamine_Click() {
    if (running_) return;
    Running running(running_);
    AppState& st = shell_.State();
    st.shell.Proceed = 1;
    if (!st.params.IsOpen()) {
        shell_.GetParam();
        if (st.shell.Proceed != 1 || !st.params.IsOpen()) {
            shell_.CommandStopped();
            return;
        }
    }
    for (;;) {
        shell_.TurnOffMnu();
        std::optional<QString> chosen =
            shell_.Dlg().OpenFile(QStringLiteral("Select Master File"), Q(st.params.PrimaryPath),
                                  QStringLiteral("TXT files (*.txt)|*.txt|All files (*.*)| *.*"));
        if (!chosen) {
            shell_.Trap(FileError::Cancelled());
            EndCommand();
            return;
        }
        std::string path = chosen->toStdString();
        st.shell.WorkFile = path;
        MasterChoice choice = CheckMasterChoice(path, st.params.Abbr);
        if (choice != MasterChoice::Accepted) {
            shell_.Dlg().Say(Q(MasterChoiceMessage(choice)), Buttons::Ok, Icon::Exclamation);
            continue;
        }
        Step step = OpenMaster(path);
        if (step == Step::ChooseAgain) continue;
        if (step == Step::Ended) EndCommand();
        return;
    }
}

void MeansScreen::cmdDiffMast_Click() { mnuExamine_Click(); }

MeansScreen::Step MeansScreen::Attempt(const std::function<void()>& step) {
    for (;;) {
        try {
            step();
            return Step::Done;
        } catch (const FileError& e) {
            shell_.Trap(e);
            if (IsRefusedFile(e.Number())) return Step::ChooseAgain;
        } catch (const std::bad_alloc&) {
            shell_.Trap(FileError(0, "There is not enough memory for this master."));
        }
        if (shell_.State().shell.Proceed != 1) return Step::Ended;
    }
}

void MeansScreen::EndCommand() {
    shell_.SetBusy(false);
    // After "Load New Master" the screen may still be up: its commands stay off until it closes.
    if (!fraExamine->isVisible()) shell_.TurnOnMnu();
    shell_.State().shell.Proceed = 1;
}

// Counts, loads and lays out the chosen master; the screen shows it only when every step
// succeeded, so a refused master leaves the one shown before untouched.
MeansScreen::Step MeansScreen::OpenMaster(const std::string& path) {
    AppState& st = shell_.State();
    MasterBuild& mb = st.master;
    mb.ColumnCount = 0;
    mb.SubjectCount = 0;
    shell_.SetBusy(true);
    // The file is read once for both counts and the load; a step retried after a failure
    // reads it again, as each of the three passes over the file would.
    std::optional<std::string> text;
    auto textFor = [&](bool& retried) -> const std::string& {
        if (retried || !text) text = ReadMasterFile(path);
        retried = true;
        return *text;
    };
    bool retried = false;
    Step step = Attempt([&] {
        shell_.SetBusy(true);
        mb.ColumnCount = CountMasterColumns(textFor(retried), path);
    });
    if (step != Step::Done) return step;
    retried = false;
    step = Attempt([&] {
        shell_.SetBusy(true);
        mb.SubjectCount = CountMasterRows(textFor(retried), path);
    });
    if (step != Step::Done) return step;

    SetMasterDest(Q(path));
    LoadedMaster loaded;
    step = Attempt([&] {
        shell_.SetBusy(true);
        std::optional<std::string> once;
        once.swap(text);  // a retried load reads the file named in the box again
        LoadInto(loaded, std::move(once));
    });
    if (step != Step::Done) return step;
    MeanPanes panes;
    step = Attempt([&] {
        shell_.SetBusy(true);
        panes = BuildMeanPanes(loaded, st.params, st.vars);
    });
    if (step != Step::Done) return step;

    st.loaded = std::move(loaded);
    ShowPanes(panes);
    shell_.SetBusy(false);
    fraExamine->show();
    fraExamine->raise();
    return Step::Done;
}

void MeansScreen::LoadTheBigOne() { LoadInto(shell_.State().loaded); }

void MeansScreen::LoadInto(LoadedMaster& into, std::optional<std::string> text) {
    shell_.LetEventsRun();
    const MasterBuild& mb = shell_.State().master;
    std::string path = MasterDest().toStdString();
    if (text)
        velk::LoadTheBigOne(std::move(*text), path, mb.SubjectCount, mb.ColumnCount, into);
    else
        velk::LoadTheBigOne(path, mb.SubjectCount, mb.ColumnCount, into);
}

QString MeansScreen::MasterDest() const {
    QWidget* window = fraExamine->window();
    if (QWidget* box = window->findChild<QWidget*>(QStringLiteral("txtMasterDest"))) return box->property("text").toString();
    return masterDest_;
}

void MeansScreen::SetMasterDest(const QString& path) {
    masterDest_ = path;
    QWidget* window = fraExamine->window();
    if (QWidget* box = window->findChild<QWidget*>(QStringLiteral("txtMasterDest"))) box->setProperty("text", path);
}

// ---- The panes ----

int MeansScreen::TextWidthTwips(const QString& text) const {
    double dpi = 96.0;
    if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchX();
    double twips = TextPixels(fraExamine->font(), text) * 1440.0 / dpi;
    return static_cast<int>(std::lround(twips + 100));
}

void MeansScreen::SetMeanPanes() {
    const AppState& st = shell_.State();
    ShowPanes(BuildMeanPanes(st.loaded, st.params, st.vars));
}

void MeansScreen::ShowPanes(const MeanPanes& panes) {
    const AppState& st = shell_.State();
    const TextTable& t = st.loaded.MasterTable;
    int rows = st.loaded.SubjectCount;
    int nV = panes.nV, nD = panes.nD;

    cmdAverageOver->setEnabled(!panes.typeMaster);
    laidIvWidth_ = panes.ivWidth;
    laidDvLeft_ = panes.dvLeft;
    PlaceTwips(grdIV, 360, 1920, panes.ivWidth, 3135);
    PlaceTwips(grdDV, panes.dvLeft, 1920, panes.dvWidth, 3135);
    MoveTwips(lblExamine2, panes.dvLeft, 1440);

    grdIV->SetRows(rows + 1);
    grdIV->SetCols(nV + 1);
    grdIV->BeginFill();
    for (int b = 0; b <= rows; ++b)
        for (int a = 0; a <= nV; ++a) grdIV->SetTextMatrix(b, a, Q(panes.ivText(b, a)));
    grdIV->EndFill();
    // The measures are shown straight from the table rather than copied cell by cell.
    const LoadedMaster* master = &st.loaded;
    grdDV->SetTextSource([master, nV](int row, int col) {
        const TextTable& table = master->MasterTable;
        if (col < 1 || !table.InRange(row + 1, nV + 1 + col)) return QString();
        std::string_view cell = table.View(row + 1, nV + 1 + col);
        return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    });
    grdDV->SetRows(rows + 1);
    grdDV->SetCols(nD + 1);

    // Each column as wide as its widest text plus 100 twips, and never narrower than the text
    // with the margins and grid line the grid draws around it.
    auto width = [this](Grid* g, int col, const QString& text, bool header) {
        return std::max(TextWidthTwips(text), g->WidthToShow(col, text, header));
    };
    for (int d = 1; d <= nD; ++d) grdDV->SetColWidth(d, width(grdDV, d, Q(t(1, nV + 1 + d)), true));
    grdDV->SetColWidth(0, 200);
    if (panes.typeMaster) {
        grdIV->SetColWidth(0, 975);
    } else {
        int widest = 0;
        for (int r = 1; r <= rows + 1; ++r) widest = std::max(widest, width(grdIV, 0, Q(t(r, 1)), r == 1));
        grdIV->SetColWidth(0, widest);
    }
    for (int v = 1; v <= nV; ++v) {
        // "XXXXXXX" stands in a column whose variable is not chosen (or a combined master has no level).
        int widest = std::max(width(grdIV, v, Q(t(1, v + 1)), true), width(grdIV, v, QStringLiteral("XXXXXXX"), false));
        for (int l = 1; l <= std::min<int>(st.vars.NumLevels(v), 10); ++l)
            widest = std::max(widest, width(grdIV, v, Q(st.vars.LevelName(v, l)), false));
        grdIV->SetColWidth(v, widest);
    }

    if (grdDV->Rows() - 1 > grdDV->ShownRows())
        ShowScrollBar(LastTopRow(), vsbNewBar->pageStep(), true);
    else
        vsbNewBar->hide();
    // A new master opens at its first row and column, whatever the one before showed.
    grdIV->ScrollToStart();
    grdDV->ScrollToStart();
}

void MeansScreen::ShowScrollBar(int maximum, int pageStep, bool setValue) {
    vsbNewBar->setSingleStep(1);
    vsbNewBar->setPageStep(pageStep);
    vsbNewBar->setRange(1, maximum);
    if (setValue) {
        vsbNewBar->setValue(1);
        vsbNewBar_Change();
    }
    vsbNewBar->show();
}

void MeansScreen::cmdReLoad_Click() {
    if (running_) return;
    shell_.SetBusy(true);
    if (Attempt([this] {
            shell_.SetBusy(true);
            SetMeanPanes();
        }) != Step::Done)
        shell_.State().shell.Proceed = 1;
    shell_.SetBusy(false);
}

// The top row at which the panes show their last row whole: the layout's Rows - 11, for as
// many rows as the panes show at this font.
int MeansScreen::LastTopRow() const { return grdDV->Rows() - grdDV->ShownRows(); }

void MeansScreen::vsbNewBar_Change() {
    int limit = LastTopRow();
    int top = vsbNewBar->value() < limit ? vsbNewBar->value() : limit;
    grdIV->SetTopRow(top);
    grdDV->SetTopRow(top);
    vsbNewBar->setEnabled(false);
    vsbNewBar->setEnabled(true);
}

void MeansScreen::grdIV_TopRowChange() { grdDV->SetTopRow(grdIV->TopRow()); }

void MeansScreen::grdDV_TopRowChange() { grdIV->SetTopRow(grdDV->TopRow()); }

void MeansScreen::cmdCancelMeans_Click() {
    if (running_) return;
    fraExamine->hide();
    shell_.TurnOnMnu();
}

// ---- Which Means? ----

void MeansScreen::cmdAverageOver_Click() {
    if (running_) return;
    grdIV->SetTopRow(1);
    grdDV->SetTopRow(1);
    const AppState& st = shell_.State();
    int numVars = std::clamp<int>(st.params.NumVars, 0, 10);
    if (numVars < 1) {
        cmdCalculate_Click();
        return;
    }
    // Every box from the open project alone: the boxes of a project with more variables, shown
    // before and left by Cancel, go.
    for (int i = 1; i <= 10; ++i) {
        QCheckBox* box = chkWhich[static_cast<size_t>(i)];
        const bool used = i <= numVars;
        box->setText(used ? QStringLiteral("%1. %2.").arg(i).arg(Q(st.vars.VarName(i))) : QString());
        box->setChecked(used);
        box->setVisible(used);
    }
    cmdUncheckAll->setText(QStringLiteral("Uncheck All"));
    LayOutWhich(numVars);
    fraWhich->show();
    fraWhich->raise();
    TryFocus(chkWhich[1]);
}

// The boxes stand in two columns of five as laid out while every caption fits its box on one
// line. A longer variable name takes the room of the screen: the frame covers the panes and the
// boxes stand in one column as wide as the frame, each caption wrapped and its box as tall as it.
void MeansScreen::LayOutWhich(int numVars) {
    auto place = [](QWidget* w, int left, int top, int width, int height) { w->setGeometry(left, top, width, height); };
    QStyleOptionButton opt;
    opt.initFrom(chkWhich[1]);
    const int lead = chkWhich[1]->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, chkWhich[1]) +
                     chkWhich[1]->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, chkWhich[1]);
    bool fits = true;
    for (int i = 1; i <= numVars; ++i) {
        QCheckBox* box = chkWhich[static_cast<size_t>(i)];
        fits = fits && lead + TextPixels(box->font(), box->text()) <= Twips(i <= 5 ? 2535 : 2175);
    }
    if (fits) {
        PlaceTwips(fraWhich, 1080, 960, 5055, 4095);
        PlaceTwips(lblAvgOver, 240, 240, 4455, 495);
        for (int i = 1; i <= 10; ++i) {
            const int top = 1800 + 360 * ((i - 1) % 5);
            if (i <= 5)
                PlaceTwips(chkWhich[static_cast<size_t>(i)], 120, top, 2535, 255);
            else
                PlaceTwips(chkWhich[static_cast<size_t>(i)], 2760, top, 2175, 255);
        }
        for (QPushButton* b : {cmdCalculate, cmdUncheckAll, cmdCancel6}) b->move(b->x(), Twips(3600));
        return;
    }
    const QRect room = fraExamine->rect().adjusted(Twips(120), Twips(120), -Twips(120), -Twips(120));
    const int inner = room.width() - 2 * Twips(120);
    place(lblAvgOver, Twips(240), Twips(240), room.width() - 2 * Twips(240), Twips(495));
    int top = Twips(840);
    for (int i = 1; i <= numVars; ++i) {
        QCheckBox* box = chkWhich[static_cast<size_t>(i)];
        const int height = std::max(Twips(255), WrappedTextPixels(box->font(), box->text(), inner - lead));
        place(box, Twips(120), top, inner, height);
        top += height + Twips(105);
    }
    const int buttons = top + Twips(135);
    for (QPushButton* b : {cmdCalculate, cmdUncheckAll, cmdCancel6}) b->move(b->x(), buttons);
    fraWhich->setGeometry(room.left(), room.top(), room.width(), buttons + Twips(375) + Twips(240));
}

void MeansScreen::cmdUncheckAll_Click() {
    int numVars = std::clamp<int>(shell_.State().params.NumVars, 0, 10);
    bool tick = cmdUncheckAll->text() != QLatin1String("Uncheck All");
    for (int i = 1; i <= numVars; ++i) chkWhich[static_cast<size_t>(i)]->setChecked(tick);
    cmdUncheckAll->setText(tick ? QStringLiteral("Uncheck All") : QStringLiteral("Check All"));
}

void MeansScreen::cmdCancel6_Click() { HideWhich(); }

// The focus comes back out of the frame to the button that opened it.
void MeansScreen::HideWhich() {
    const bool hadFocus = fraWhich->isAncestorOf(fraWhich->window()->focusWidget());
    fraWhich->hide();
    if (hadFocus) TryFocus(cmdAverageOver);
}

// After Calculate the id column holds "All": the id pane widens, as far as the measures keep
// room beside it, to show every variable column up to the last ticked one.
void MeansScreen::FitIdPane(int lastTicked) {
    int col0 = std::max(grdIV->WidthToShow(0, grdIV->TextMatrix(0, 0), true), grdIV->WidthToShow(0, QStringLiteral("All"), false));
    col0 = std::max(col0, TextWidthTwips(QStringLiteral("All")));
    grdIV->SetColWidth(0, std::min(grdIV->ColWidth(0), col0));
    int needed = PixelsToTwips(2 * grdIV->frameWidth()) + grdIV->ColWidth(0);
    for (int v = 1; v <= lastTicked && v < grdIV->Cols(); ++v) needed += grdIV->ColWidth(v);
    const int gap = laidDvLeft_ - laidIvWidth_;
    const int widest = 6600 - kMeasuresRoomTwips - gap;
    const int ivWidth = std::clamp(needed, laidIvWidth_, std::max(laidIvWidth_, widest));
    const int dvLeft = ivWidth + gap;
    PlaceTwips(grdIV, 360, 1920, ivWidth, 3135);
    PlaceTwips(grdDV, dvLeft, 1920, 6600 - dvLeft, 3135);
    MoveTwips(lblExamine2, dvLeft, 1440);
}

void MeansScreen::cmdCalculate_Click() {
    if (running_) return;
    AppState& st = shell_.State();
    int numVars = std::clamp<int>(st.params.NumVars, 0, 10);
    WhichBoxes ticked{};
    for (int i = 1; i <= numVars; ++i) ticked[static_cast<size_t>(i)] = chkWhich[static_cast<size_t>(i)]->isChecked();

    MeansTables tables;
    shell_.SetBusy(true);
    Step step = Attempt([&] {
        shell_.SetBusy(true);
        CalculateMeans(st.loaded, st.params, st.vars, ticked, tables);
    });
    if (step != Step::Done) {
        st.shell.Proceed = 1;
        shell_.SetBusy(false);
        return;
    }

    int shown = tables.ShownRows;
    int nD = tables.MeasureCount;
    grdIV->SetRows(shown + 1);
    grdDV->SetRows(shown + 1);
    grdDV->SetCols(nD + 1);
    grdDV->SetTextSource(nullptr);
    // Row by row the texts velk-means prints: grdIV's labels (its header stays), then the means.
    grdDV->BeginFill();
    grdIV->BeginFill();
    for (int r = 0; r <= shown; ++r) {
        const std::vector<std::string> texts = ShownMeansRow(st.loaded, tables, r);
        if (static_cast<int>(texts.size()) != numVars + 1 + nD) continue;
        for (int d = 1; d <= nD; ++d) grdDV->SetTextMatrix(r, d, Q(texts[static_cast<size_t>(numVars + d)]));
        for (int c = 0; r > 0 && c <= numVars && c < grdIV->Cols(); ++c)
            grdIV->SetTextMatrix(r, c, Q(texts[static_cast<size_t>(c)]));
    }
    grdIV->EndFill();
    grdDV->EndFill();

    for (int i = 1; i <= numVars; ++i) chkWhich[static_cast<size_t>(i)]->hide();
    ClearSumsAndCounts(tables);
    st.means = std::move(tables);

    int lastTicked = 0;
    for (int i = 1; i <= numVars; ++i)
        if (ticked[static_cast<size_t>(i)]) lastTicked = i;
    FitIdPane(lastTicked);
    grdIV->ScrollToStart();
    grdDV->ScrollToStart();

    if (grdDV->Rows() - 1 > grdDV->ShownRows())
        ShowScrollBar(grdDV->Rows(), 12, false);
    else
        vsbNewBar->hide();
    HideWhich();
    shell_.SetBusy(false);
}

}  // namespace velk
