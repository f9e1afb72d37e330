/*
 * Runs the Create Master screen: the user picks a destination folder, optional combined and
 * serial-position masters, and the measures to include, then the masters are built. Build lays out
 * a hidden main frame with three child frames (measure choices, nominal-group details, progress)
 * that are shown over it as the flow needs them. mnuMaster_Click checks the project and its
 * subject files before showing the screen. cmdCreateMaster_Click then goes to the serial order,
 * the nominal details or straight to DoMasters. DoMasters drives a MasterRun through hooks that
 * update the progress frame. While running_ is set the screen is locked, and most handlers return
 * at once so a click cannot start a second run.
 */
#include "masters/ui/CreateMasterScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/MainWindow.h"
#include "app/Platform.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "common/Numbers.h"
#include "masters/MasterRun.h"
#include "masters/MeasurePresets.h"
#include "masters/NominalGroups.h"
#include "masters/ui/FolderChooser.h"

namespace velk {

namespace {

// Title of every message box this screen shows.
const QString kTitle = QStringLiteral("VELK");


// Sets size and weight on a copy of the widget's font and assigns it back; children that set no
// font of their own take it on.
void SetPoints(QWidget* w, double points, bool bold = false) {
    QFont f = w->font();
    f.setPointSizeF(points);
    f.setBold(bold);
    w->setFont(f);
}

// Captions, headings and one-line labels stay on one line; instructions wrap.
QLabel* MasterLabel(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h,
                    double points = 0, bool centred = false, bool wraps = false) {
    // The label wraps when asked, or when it has no point size of its own and is at least 495
    // twips tall. lblMasterInst (0 points, 735 high) wraps; lblDestination (13.5 points) never
    // does, whatever its height.
    QLabel* label = MakeLabel(parent, name, text, l, t, w, h);
    label->setWordWrap(wraps || (points == 0 && h >= 495));
    label->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    if (points > 0) SetPoints(label, points);
    // A line that does not wrap widens its label rather than lose its last fraction of a pixel.
    if (!label->wordWrap() && !centred)
        label->resize(std::max(label->width(), WidestLinePixels(label->font(), text)), label->height());
    // Returned so callers can keep labels whose text changes later, such as the project name and
    // the progress line.
    return label;
}

// A plain child frame drawn as a styled panel; unlike MakeOverlayPanel it does not keep the keys
// to itself.
QFrame* MakePanel(QWidget* parent, const char* name, int l, int t, int w, int h) {
    QFrame* f = MakeFrame(parent, name, l, t, w, h);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// A frame laid over the screen: the keys stay among its own controls.
QFrame* MakeOverlayPanel(QWidget* parent, const char* name, int l, int t, int w, int h) {
    QFrame* f = MakeOverlay(parent, name, l, t, w, h);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// WrapCheckBox lets long captions such as the rating one run onto several lines within the given
// height.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    auto* c = new WrapCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    PlaceTwips(c, l, t, w, h);
    return c;
}

// The fifteen boxes that MeasureSelection mirrors.
std::vector<std::string> AllBoxNames() {
    // The measure boxes followed by the two option boxes of the main frame; Box must find every
    // name, or SyncSelection dereferences null.
    std::vector<std::string> names = MeasureBoxNames();
    names.push_back("chkItemAnalysis");
    names.push_back("chkCombine");
    return names;
}

}  // namespace

// The work area parents the screen, so it lives as long as that widget. Build runs before the
// commands are registered, so any command called by name finds every widget already made.
CreateMasterScreen::CreateMasterScreen(Shell& shell) : QObject(shell.WorkArea()), shell_(shell), s_(shell.State()) {
    setObjectName(QStringLiteral("CreateMasterScreen"));
    Build();
    shell_.RegisterCommand(QStringLiteral("mnuMaster_Click"), [this] { mnuMaster_Click(); });
    shell_.RegisterCommand(QStringLiteral("ClearMaster"), [this] { ClearMaster(); });
    shell_.RegisterCommand(QStringLiteral("DoMasters"), [this] { DoMasters(); });
    shell_.RegisterCommand(QStringLiteral("SpitOutProblems"), [this] { SpitOutProblems(); });
    if (QAction* menu = shell_.MenuItem(QStringLiteral("mnuMaster")))
        connect(menu, &QAction::triggered, this, [this] { mnuMaster_Click(); });
}

// Ownership passes to the work area through the QObject parent; the caller need not delete it.
CreateMasterScreen* InstallCreateMasterScreen(Shell& shell) { return new CreateMasterScreen(shell); }

// ---------------------------------------------------------------------------------------
// Layout

void CreateMasterScreen::Build() {
    // Stays hidden until mnuMaster_Click has found a project with subject data.
    frame_ = MakePanel(shell_.WorkArea(), "FraSaveMaster", -100, -120, 6975, 6255);
    frame_->hide();
    // Set before any child exists, so labels given no point size inherit these 8 points.
    SetPoints(frame_, 8);  // the size the layout was measured with
    QWidget* f = frame_;

    MasterLabel(f, "lblCreate", QStringLiteral("Create Master(s)"), 1440, 240, 3855, 615, 24, true);
    MasterLabel(f, "lblMasterInst",
              QStringLiteral("The master '(project name) Master.txt' containing individual data is automatically "
                             "created.  Please select if you want to create a 'Combined' master and/or a 'Serial "
                             "Position' master.  All masters are saved to the same directory."),
              600, 840, 6015, 735);
    MasterLabel(f, "lblDestination", QStringLiteral("Destination Directory"), 600, 1560, 2655, 375, 13.5);

    // The drive list feeds the folder list, and the folder list feeds the destination box through
    // FollowFolder.
    drvMasterDest_ = new DriveList(f);
    drvMasterDest_->setObjectName(QStringLiteral("drvMasterDest"));
    PlaceTwips(drvMasterDest_, 600, 1920, 2535, 315);
    dirMasterDest_ = new FolderList(f);
    dirMasterDest_->setObjectName(QStringLiteral("dirMasterDest"));
    PlaceTwips(dirMasterDest_, 600, 2280, 2535, 2565);
    connect(drvMasterDest_, &DriveList::Changed, this, [this] { drvMasterDest_Change(); });
    connect(dirMasterDest_, &FolderList::Changed, this, [this] { dirMasterDest_Change(); });
    // A double-clicked folder goes through OpenFolder, which does nothing during a run.
    connect(dirMasterDest_, &FolderList::OpenRequested, this, [this](const QString& p) { OpenFolder(p); });

    // Tall and wide enough for its 12 points, level with the box.
    MasterLabel(f, "lblMasterDest", QStringLiteral("Destination:"), 480, 4950, 1425, 375, 12);
    // Disabled so the path can only come from the folder list, never from typing.
    txtMasterDest_ = MakeBox(f, "txtMasterDest", 1920, 5040, 4455, 285);
    txtMasterDest_->setEnabled(false);
    // Three lines of a long title, beside the buttons down to the frame's foot.
    lblProjectName_ = MasterLabel(f, "lblProjectName_1", QString(), 600, 5520, 3135, 675, 0, false, true);

    MasterLabel(f, "lblCombine", QStringLiteral("Combined Master"), 3360, 1560, 2775, 375, 13.5);
    MasterLabel(f, "lblCombine1",
              QStringLiteral("For an additional nominal group analysis, please select the box below."), 3360, 1920,
              3135, 495);
    chkCombine_ = MakeCheck(f, "chkCombine", QStringLiteral("Combine Scores Into Groups"), 3360, 2400, 2535, 255);
    MasterLabel(f, "lblItemAnal", QStringLiteral("Serial Position Master"), 3360, 2760, 2895, 375, 13.5);
    MasterLabel(f, "lblItemAnalInst",
              QStringLiteral("For an additional serial postion analysis please select the box below. "), 3360, 3120,
              2775, 495);
    chkItemAnalysis_ =
        MakeCheck(f, "chkItemAnalysis", QStringLiteral("Serial Position Analysis"), 3360, 3600, 2175, 255);
    MasterLabel(f, "lblmeasures", QStringLiteral("Choose Measures"), 3360, 3960, 2535, 375, 13.5);
    // Kept local: cmdMeasureOK_Click finds it again by its object name to give it back the focus.
    auto* cmdMeasures = new WrapButton(
        QStringLiteral("To change the default measures selected for this study click here"), f);
    cmdMeasures->setObjectName(QStringLiteral("cmdMeasures"));
    PlaceTwips(cmdMeasures, 3360, 4320, 3015, 615);
    cmdCreateMaster_ = MakeButton(f, "cmdCreateMaster", QStringLiteral("Continue"), 3840, 5400, 1215, 495);
    cmdMastCancel_ = MakeButton(f, "cmdMastCancel", QStringLiteral("Cancel"), 5160, 5400, 1215, 495);
    connect(cmdMeasures, &QPushButton::clicked, this, [this] { cmdMeasures_Click(); });
    connect(cmdCreateMaster_, &QPushButton::clicked, this, [this] { cmdCreateMaster_Click(); });
    connect(cmdMastCancel_, &QPushButton::clicked, this, [this] { cmdMastCancel_Click(); });

    // The overlays are children of frame_, so Box and the findChild calls reach their widgets.
    // LockScreen treats each one as a single direct child.
    BuildMeasures();
    BuildNominal();
    BuildProgress();

    // Must follow BuildMeasures, since the measure boxes must exist for Box to find them. Toggles
    // during a run are not mirrored, so the selection the run reads stays fixed.
    for (const std::string& name : AllBoxNames()) {
        QCheckBox* box = Box(name.c_str());
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!running_) SyncSelection();
        });
    }
}

void CreateMasterScreen::BuildMeasures() {
    // Slightly larger than the main frame so it covers it fully while the measures are chosen.
    fraWhichAnal_ = MakeOverlayPanel(frame_, "FraWhichAnal", -100, -120, 7100, 6400);
    fraWhichAnal_->hide();
    QWidget* w = fraWhichAnal_;
    MasterLabel(w, "lblmeasuretitle", QStringLiteral("Choose Measures"), 960, 360, 4815, 495, 18, true);
    MasterLabel(w, "lblselect",
              QStringLiteral("Please uncheck any measures that you do not want.  Please note that selections here "
                             "will apply to both individual and applicable nominal group measures."),
              600, 960, 6135, 495);

    auto group = [w](const char* name, const QString& caption, int l, int t, int wd, int h) {
        auto* g = new QGroupBox(caption, w);
        g->setObjectName(QString::fromLatin1(name));
        PlaceTwips(g, l, t, wd, h);
        return g;
    };
    QGroupBox* general = group("fraGeneral", QStringLiteral("General Data"), 480, 1560, 3015, 1335);
    QGroupBox* category = group("fraCategory", QStringLiteral("Category Data"), 480, 3000, 3015, 975);
    QGroupBox* rating = group("fraRating", QStringLiteral("Rating Data"), 480, 4080, 3015, 1215);
    QGroupBox* falseMem = group("fraFalse", QStringLiteral("False Memory Data"), 3720, 1560, 3015, 1695);
    QGroupBox* minute = group("fraMinute", QStringLiteral("Minute By Minute Data"), 3720, 3480, 3015, 1815);

    // Group width less 240 twips of margin: 2775 twips for every box.
    const int boxWidth = 3015 - 240;
    MakeCheck(general, "chkBasic", QStringLiteral("Net Recall, Gains, Losses"), 120, 240, boxWidth, 255);
    MakeCheck(general, "chkBi", QStringLiteral("Bi-Directional ITR"), 120, 600, boxWidth, 255);
    MakeCheck(general, "chkIP", QStringLiteral("Item Pattern (e.g. NNCN)"), 120, 960, boxWidth, 255);
    MakeCheck(category, "chkCat", QStringLiteral("ARC scores, Items Per Category, Categories Represented."), 120, 240,
            boxWidth, 615);
    MakeCheck(rating, "chkRat",
            QStringLiteral("Average Rating, Items Rated Above/Below/At Median, Gains Rated Above/Below/At Median."),
            120, 240, boxWidth, 855);
    MakeCheck(falseMem, "chkFBasic", QStringLiteral("Net Recall, Gains, Losses"), 120, 240, boxWidth, 255);
    MakeCheck(falseMem, "chkFPos", QStringLiteral("Associates Prior/Post Lure"), 120, 600, boxWidth, 255);
    MakeCheck(falseMem, "chkFwhich", QStringLiteral("Which Lures Recalled"), 120, 960, boxWidth, 255);
    MakeCheck(falseMem, "chkFIP", QStringLiteral("Item Pattern (e.g. NNCN)"), 120, 1320, boxWidth, 255);
    MakeCheck(minute, "chkMinNet", QStringLiteral("Net Recall"), 120, 240, boxWidth, 255);
    MakeCheck(minute, "chkMinCum", QStringLiteral("Cumulative Recall"), 120, 600, boxWidth, 255);
    MakeCheck(minute, "chkMinGains", QStringLiteral("Items Gained"), 120, 960, boxWidth, 255);
    MakeCheck(minute, "chkMinCat", QStringLiteral("Categories Represented"), 120, 1320, boxWidth, 255);

    // The first box of a group would sit on the line under the group's caption, which this
    // platform draws lower: the boxes move down by as much.
    for (QGroupBox* g : {general, category, rating, falseMem, minute}) {
        // For example, if the caption pushes the content top 6 pixels below 240 twips, every box
        // moves down 6 pixels; max keeps boxes from ever moving up.
        const int below = std::max(0, g->contentsRect().top() - Twips(240));
        for (QCheckBox* box : g->findChildren<QCheckBox*>()) box->move(box->x(), box->y() + below);
    }

    auto* help = MakeButton(w, "cmdHelpMeasures", QStringLiteral("Help on Measures"), 480, 5640, 1935, 495);
    auto* ok = MakeButton(w, "cmdMeasureOK", QStringLiteral("OK"), 4800, 5640, 1935, 495);
    connect(help, &QPushButton::clicked, this, [this] { cmdHelpMeasures_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { cmdMeasureOK_Click(); });
}

void CreateMasterScreen::BuildNominal() {
    fraNomDet_ = MakeOverlayPanel(frame_, "FraNomDet", 240, 720, 6495, 5175);
    fraNomDet_->hide();
    QWidget* w = fraNomDet_;
    MasterLabel(w, "lblNominallabel", QStringLiteral("Nominal Group Details"), 1200, 240, 3735, 375, 13.5, true);
    MasterLabel(w, "lblNominalText",
              QStringLiteral("VELK has the ability to create nominal groups.  This is generally used for studies in "
                             "collaborative recall.  VELK will combine the data from participants that recalled "
                             "individually for comparison with groups that have recalled together.  After analyzing "
                             "the individual data, VELK will give you the opportunity to select how you want these "
                             "groups combined (e.g. Random assignment to groups)."),
              120, 720, 6015, 975);
    MasterLabel(w, "lblNominalText1", QStringLiteral("Please enter the following details about the nominal groups:"),
              120, 2040, 5655, 375);
    MasterLabel(w, "lblPerGroup", QStringLiteral("How Many Subject per Group?"), 480, 2520, 2295, 255);
    txtPerGroup_ = MakeBox(w, "txtPerGroup", 3000, 2520, 495, 285);
    // Routes Return and Enter to txtPerGroup_KeyDown through eventFilter.
    txtPerGroup_->installEventFilter(this);
    // Two lines at the interface font, down to the list.
    MasterLabel(w, "lblMasterSep",
              QStringLiteral("To keep the groups separated by a variable, please select the variable name below:"),
              480, 3000, 5535, 465, 0, false, true);
    // Filled afresh on each visit by mnuMaster_Click, with "(none)" at row 0.
    lstVarName_ = new QListWidget(w);
    lstVarName_->setObjectName(QStringLiteral("lstVarName"));
    PlaceTwips(lstVarName_, 480, 3480, 5535, 840);
    // Also fires on clear() and setCurrentRow, so SeparatingVariable follows every refill of the
    // list.
    connect(lstVarName_, &QListWidget::currentRowChanged, this, [this](int) { lstVarName_Click(); });
    auto* go = MakeButton(w, "cmdCreateMasterGo", QStringLiteral("Continue"), 3480, 4560, 1215, 495);
    auto* cancel = MakeButton(w, "cmdNomCancel", QStringLiteral("Cancel"), 4800, 4560, 1215, 495);
    connect(go, &QPushButton::clicked, this, [this] { cmdCreateMasterGo_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdNomCancel_Click(); });
}

void CreateMasterScreen::BuildProgress() {
    // Not an overlay; LockScreen skips it so it stays live while the run updates it.
    fraMasterProgress_ = MakePanel(frame_, "fraMasterProgress", 1200, 1680, 4575, 1695);
    fraMasterProgress_->hide();
    QWidget* w = fraMasterProgress_;
    MasterLabel(w, "lblCreatingMaster", QStringLiteral("Creating Master ..."), 720, 240, 3015, 375, 13.5, true);
    lblMasterProgress_ = MasterLabel(w, "lblMasterProgress", QString(), 360, 840, 3855, 255);
    proMasterProgress_ = new QProgressBar(w);
    proMasterProgress_->setObjectName(QStringLiteral("proMasterProgress"));
    // Percent scale: ProgressPercent feeds it 0..100.
    proMasterProgress_->setRange(0, 100);
    proMasterProgress_->setValue(0);
    proMasterProgress_->setTextVisible(false);
    PlaceTwips(proMasterProgress_, 360, 1200, 3855, 375);
}

// findChild searches all descendants of frame_, including the overlays and their group boxes; an
// unknown name gives null.
QCheckBox* CreateMasterScreen::Box(const char* name) const {
    return frame_->findChild<QCheckBox*>(QString::fromLatin1(name));
}

// ---------------------------------------------------------------------------------------
// Measure choices

void CreateMasterScreen::SyncSelection() {
    // Writes 1 or 0 into the field of s_.selection that MeasureBox returns for each name.
    for (const std::string& name : AllBoxNames())
        *MeasureBox(s_.selection, name) = Box(name.c_str())->isChecked() ? 1 : 0;
}

// setChecked only emits toggled when the state changes, so the closing SyncSelection covers boxes
// the preset left as they were. A disabled group frame disables its boxes whatever the preset
// enables.
void CreateMasterScreen::setupmeasures() {
    const ProjectParams& p = s_.params;
    const MeasurePreset m = PresetMeasures(p);
    for (const std::string& name : MeasureBoxNames()) {
        QCheckBox* box = Box(name.c_str());
        box->setEnabled(MeasureBoxValue(m.enabled, name) == 1);
        box->setChecked(MeasureBoxValue(m.preset, name) == 1);
    }
    frame_->findChild<QWidget*>(QStringLiteral("fraGeneral"))->setEnabled(true);
    frame_->findChild<QWidget*>(QStringLiteral("fraCategory"))->setEnabled(p.CatYes == 1);
    frame_->findChild<QWidget*>(QStringLiteral("fraRating"))->setEnabled(p.RateYes == 1);
    frame_->findChild<QWidget*>(QStringLiteral("fraFalse"))->setEnabled(p.FalseMem == 1);
    frame_->findChild<QWidget*>(QStringLiteral("fraMinute"))->setEnabled(p.MinYes == 1);
    SyncSelection();
}

// Ignored during a run so the choices cannot change under it.
void CreateMasterScreen::cmdMeasures_Click() {
    if (running_) return;
    fraWhichAnal_->show();
    fraWhichAnal_->raise();
    TryFocus(Box("chkBasic"));
}

void CreateMasterScreen::cmdMeasureOK_Click() {
    if (running_) return;
    fraWhichAnal_->hide();
    TryFocus(frame_->findChild<QWidget*>(QStringLiteral("cmdMeasures")));
}

void CreateMasterScreen::cmdHelpMeasures_Click() {
    shell_.ContextHelp(600);
}

// ---------------------------------------------------------------------------------------
// Opening and closing the screen

void CreateMasterScreen::mnuMaster_Click() {
    // Proceed 1 means go on. It drops to 0 when no project gets opened or the user turns to
    // unfinished data.
    if (running_) return;
    ShellState& sh = s_.shell;
    ProjectParams& p = s_.params;

    // 1-2: a project, and the offer to complete unfinished subjects first.
    sh.Proceed = 1;
    if (!p.IsOpen()) {
        // Lets the shell open a project; if none is open afterwards, the screen is not shown.
        shell_.GetParam();
        if (!p.IsOpen()) sh.Proceed = 0;
    } else {
        bool unfinished = false;
        // If the check fails, Proceed is put back at rest and nothing more happens.
        if (!shell_.TryStep([&] { unfinished = UnfinishedFilesExist(p); })) {
            sh.Proceed = 1;
            return;
        }
        QAction* item = shell_.MenuItem(QStringLiteral("mnuUnfinished"));
        if (unfinished) {
            if (item) item->setEnabled(true);
            Answer a = shell_.Dlg().Say(
                QStringLiteral("You have unfinished business for this experiment.  The unfinished data will not be "
                               "included in the master.  Do you want to complete some data now?"),
                Buttons::YesNoCancel, Icon::Information, kTitle, Answer::Yes);
            // Only Yes switches to the unfinished data; No and Cancel both go on to the master.
            if (a == Answer::Yes) {
                shell_.CallCommand(QStringLiteral("mnuUnfinished_Click"));
                sh.Proceed = 0;
            }
        } else if (item) {
            item->setEnabled(false);
        }
    }

    // 3: the separating variable's list, afresh.
    lstVarName_->clear();
    lstVarName_->addItem(QStringLiteral("(none)"));
    lstVarName_->setCurrentRow(0);
    const int vars = std::clamp<int>(s_.params.NumVars, 0, 10);
    for (int v = 1; v <= vars; ++v) lstVarName_->addItem(Q(s_.vars.VarName(v)));

    // 4
    if (sh.Proceed != 1) {
        // Tells the shell the command ended without showing the screen.
        shell_.CommandStopped();
        return;
    }

    // 5: count the subject files.
    size_t found = 0;
    if (!shell_.TryStep([&] {
            // WorkFile and WorkPath hold the Sdata pattern Abbr*.dat under the project folder
            // while the subject files are counted.
            sh.WorkFile = p.Abbr + "*.dat";
            sh.WorkPath = JoinPath(JoinPath(p.PrimaryPath, "Sdata"), sh.WorkFile);
            found = ListSubjectFiles(p).size();
        })) {
        sh.Proceed = 1;
        return;
    }
    // Retrying cannot shrink the folder: the count and the limit are said once.
    if (found > kMaxSubjectFiles) {
        // The measures are still set up, but the screen stays hidden.
        shell_.Dlg().Say(Q(TooManySubjectFiles(p, found)), Buttons::Ok, Icon::Exclamation, kTitle);
        setupmeasures();
        return;
    }
    s_.master.SubjectCount = static_cast<I16>(found);

    // 6
    if (s_.master.SubjectCount == 0) {
        shell_.Dlg().Say(QStringLiteral("There is no data yet entered for this project."), Buttons::Ok,
                         Icon::Exclamation, kTitle);
        setupmeasures();
        return;
    }

    // 7
    shell_.TurnOffMnu();
    setupmeasures();
    fraMasterProgress_->hide();  // a run given up earlier leaves it up; a new visit starts clean
    frame_->show();
    frame_->raise();
    lblProjectName_->setText(QStringLiteral("Project: ") + Q(p.Title()));
    // WorkFile was the *.dat pattern until now; it is reset to the master's file name.
    sh.WorkFile = p.Abbr + " Master.txt";
    ShowDest(Q(JoinPath(p.PrimaryPath, sh.WorkFile)));
    drvMasterDest_->SetDrive(Q(p.PrimaryPath));
    // SetPath may fire Changed, so FollowFolder can rewrite the box from the list's own form of
    // the path.
    if (!shell_.TryStep([&] { dirMasterDest_->SetPath(Q(p.PrimaryPath)); })) {
        sh.Proceed = 1;
        return;
    }
    // Shows the project path once more, so the box ends on the primary path as given, not as the
    // folder list reports it.
    sh.WorkFile = p.Abbr + " Master.txt";
    ShowDest(Q(JoinPath(p.PrimaryPath, sh.WorkFile)));
}

void CreateMasterScreen::cmdMastCancel_Click() {
    if (running_) return;
    // The frame is hidden first, then choices are reset and menus come back.
    frame_->hide();
    ClearMaster();
    shell_.TurnOnMnu();
}

// Called both with the screen idle and from DoMasters while running_ is set. In the second case
// toggled does not mirror, so the selection flags are zeroed here by hand.
void CreateMasterScreen::ClearMaster() {
    lstVarName_->clear();
    chkItemAnalysis_->setChecked(false);
    chkCombine_->setChecked(false);
    txtPerGroup_->clear();
    s_.groups.SubjectsPerGroup = 0;
    s_.groups.SeparatingVariable = 0;
    s_.selection.chkItemAnalysis = 0;
    s_.selection.chkCombine = 0;
}

// ---------------------------------------------------------------------------------------
// Destination

QString CreateMasterScreen::MasterDest() const { return txtMasterDest_->text(); }

// The box cannot be scrolled (it only follows the folder list): a path longer than the box shows
// from its start, the folders the user chose, as the folder list does.
void CreateMasterScreen::ShowDest(const QString& path) {
    // Cursor at 0 shows the path from its start, not its tail.
    txtMasterDest_->setText(path);
    txtMasterDest_->setCursorPosition(0);
}

void CreateMasterScreen::FollowFolder() {
    // Reset each time because mnuMaster_Click leaves other values in WorkFile. The box shows the
    // chosen folder joined with "Abbr Master.txt".
    s_.shell.WorkFile = s_.params.Abbr + " Master.txt";
    ShowDest(Q(JoinPath(S8(dirMasterDest_->Path()), s_.shell.WorkFile)));
}

void CreateMasterScreen::dirMasterDest_Change() { FollowFolder(); }

void CreateMasterScreen::OpenFolder(const QString& path) {
    if (running_) return;
    // On failure the list stays where it was and Proceed is put back at rest.
    if (!shell_.TryStep([&] { dirMasterDest_->SetPath(path); })) s_.shell.Proceed = 1;
}

void CreateMasterScreen::drvMasterDest_Change() { ChangeDrive(); }

void CreateMasterScreen::ChangeDrive() {
    // Success simply follows the new folder into the destination box.
    if (shell_.TryStep([&] { dirMasterDest_->SetPath(drvMasterDest_->Drive()); })) {
        FollowFolder();
        return;
    }
    s_.shell.Proceed = 1;
    {
        // The blocker keeps the forced drive change from calling back into ChangeDrive.
        QSignalBlocker block(drvMasterDest_);
        drvMasterDest_->SetDrive(QStringLiteral("/"));
    }
    try {
        // A failure at the root is ignored; the box then follows whatever folder the list still
        // holds.
        dirMasterDest_->SetPath(QStringLiteral("/"));
    } catch (const FileError&) {
    }
    FollowFolder();
}

// ---------------------------------------------------------------------------------------
// Continue and the nominal-group details

void CreateMasterScreen::cmdCreateMaster_Click() {
    if (running_) return;
    // The serial order takes precedence over the nominal details. If the PrepItemOrder command
    // fails, nothing more happens.
    const bool serial = chkItemAnalysis_->isChecked();
    const bool combine = chkCombine_->isChecked();
    if (serial) {
        if (!shell_.CallCommand(QStringLiteral("PrepItemOrder"))) return;
        // fraOrder and txtSerOrder belong to the work area, outside this screen, and are skipped
        // when absent.
        if (auto* order = shell_.WorkArea()->findChild<QWidget*>(QStringLiteral("fraOrder"))) {
            order->show();
            order->raise();
        }
        if (auto* box = shell_.WorkArea()->findChild<QWidget*>(QStringLiteral("txtSerOrder"))) box->setFocus();
    } else if (combine) {
        fraNomDet_->show();
        fraNomDet_->raise();
        txtPerGroup_->setFocus();
    } else {
        DoMasters();
    }
}

void CreateMasterScreen::cmdCreateMasterGo_Click() {
    if (running_) return;
    // A value that does not fit 16 bits throws FileError and counts as not fitting. A fitting
    // value is stored even when it is 1 or less, before the refusal; for example "3" runs the
    // masters, "1" is stored, refused and cleared.
    I16 k = 0;
    bool fits = true;
    try {
        k = ToInt16(LeadingNumber(S8(txtPerGroup_->text())));
    } catch (const FileError&) {
        fits = false;
    }
    if (fits) s_.groups.SubjectsPerGroup = k;
    if (fits && k > 1) {
        fraNomDet_->hide();
        DoMasters();
        return;
    }
    shell_.Dlg().Say(QStringLiteral("Subjects per group must be a number greater than 1.  Please re-enter."),
                     Buttons::Ok, Icon::Exclamation, kTitle);
    txtPerGroup_->clear();
    txtPerGroup_->setFocus();
}

// Return or Enter only checks and rewrites the box as the parsed number; it never starts the run.
void CreateMasterScreen::txtPerGroup_KeyDown() {
    if (running_) return;
    I16 k = 0;
    bool fits = true;
    try {
        k = ToInt16(LeadingNumber(S8(txtPerGroup_->text())));
    } catch (const FileError&) {
        fits = false;
    }
    if (fits && k > 1) {
        txtPerGroup_->setText(QString::number(k));
        return;
    }
    shell_.Dlg().Say(QStringLiteral("This must be a number greater than 1.  Please re-enter."), Buttons::Ok,
                     Icon::Exclamation, kTitle);
    txtPerGroup_->clear();
}

bool CreateMasterScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtPerGroup_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            txtPerGroup_KeyDown();
            // Without this, the event would go on to the box.
            return true;  // swallowed: no beep
        }
    }
    return QObject::eventFilter(watched, event);
}

void CreateMasterScreen::lstVarName_Click() {
    // Row 0 "(none)" and -1 (the list just cleared) both give 0, meaning no separating variable.
    const int row = lstVarName_->currentRow();
    s_.groups.SeparatingVariable = static_cast<I16>(row > 0 ? row : 0);
}

void CreateMasterScreen::cmdNomCancel_Click() {
    if (running_) return;
    txtPerGroup_->clear();
    // Unchecking combine means the next Continue does not reopen these details.
    chkCombine_->setChecked(false);
    fraNomDet_->hide();
}

// ---------------------------------------------------------------------------------------
// The run

void CreateMasterScreen::SetRunUnderWay(bool on) {
    // Repeated calls with the same state do nothing, so the lock is never applied twice.
    if (on == running_) return;
    running_ = on;
    LockScreen(on);
    shell_.SetRunUnderWay(on);
}

void CreateMasterScreen::LockScreen(bool locked) {
    if (locked) {
        // Only direct children are disabled, and QPointer lets widgets deleted meanwhile be
        // skipped when unlocking. The progress frame and fraOrder stay usable.
        for (QObject* child : frame_->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w == fraMasterProgress_ || w->objectName() == QLatin1String("fraOrder")) continue;
            if (!w->isEnabledTo(frame_)) continue;  // disabled on its own: stays so
            w->setEnabled(false);
            locked_.push_back(w);
        }
    } else {
        for (const QPointer<QWidget>& w : locked_)
            if (w) w->setEnabled(true);
        locked_.clear();
    }
}

MasterRunHooks CreateMasterScreen::RunHooks() {
    // The run calls started once, progress repeatedly, finished at its end, notice for each
    // message and trap for each file error.
    MasterRunHooks h;
    h.started = [this](bool) {
        fraMasterProgress_->show();
        fraMasterProgress_->raise();
        lblMasterProgress_->setText(QString());
        proMasterProgress_->setRange(0, 100);
        proMasterProgress_->setValue(0);
        shell_.LetEventsRun();
    };
    h.progress = [this](bool combined, int done, int total) {
        // Label and bar show the same percent from done of total.
        const int n = ProgressPercent(done, total);
        lblMasterProgress_->setText(Q(ProgressText(combined, n)));
        proMasterProgress_->setValue(n);
        // Lets the label and bar repaint while the run keeps the thread.
        shell_.LetEventsRun();
    };
    h.finished = [this](bool) { fraMasterProgress_->hide(); };
    h.notice = [this](const std::string& text) {
        // The busy state is lifted while the message waits for the user, then restored.
        shell_.SetBusy(false);
        shell_.Dlg().Say(Q(text), Buttons::Ok, Icon::Exclamation, kTitle);
        shell_.SetBusy(true);
    };
    h.trap = [this](const FileError& e) {
        shell_.Trap(e);
        // Retries only while the shell's handling leaves Proceed at 1 and the error is not a
        // refused file; otherwise the run stops.
        if (IsRefusedFile(e.Number()) || s_.shell.Proceed != 1) return false;
        shell_.SetBusy(true);
        return true;
    };
    return h;
}

// Repeats the step until it succeeds or the trap says stop. A non-FileError is reported as
// FileError 0, so only Proceed decides whether it is retried.
bool CreateMasterScreen::RunStep(const std::function<void()>& step) {
    ShellState& sh = s_.shell;
    for (;;) {
        int number = 0;
        try {
            step();
            return true;
        } catch (const FileError& e) {
            number = e.Number();
            shell_.Trap(e);
        } catch (const std::exception& e) {
            shell_.Trap(FileError(0, e.what()));
        }
        if (IsRefusedFile(number) || sh.Proceed != 1) return false;
        shell_.SetBusy(true);
    }
}

void CreateMasterScreen::DoMasters() {
    if (running_) return;
    // Takes the boxes' state once more before the lock stops mirroring.
    SyncSelection();
    SetRunUnderWay(true);
    // However the run ends, the screen is usable again and Proceed is back at rest.
    struct End {
        CreateMasterScreen& screen;
        ~End() {
            screen.SetRunUnderWay(false);
            screen.s_.shell.Proceed = 1;
        }
    } end{*this};

    // Busy stays on until the user is needed again or the run stops.
    shell_.SetBusy(true);
    MasterRun run(s_, RunHooks());
    const std::string masterPath = S8(txtMasterDest_->text());
    // A failed master ends the run; End unlocks the screen and resets Proceed.
    if (!run.CreateMaster(masterPath)) {
        shell_.SetBusy(false);
        return;
    }
    // Shows the path the master was actually written to.
    ShowDest(Q(masterPath));
    if (chkItemAnalysis_->isChecked() && !run.SerialCalc(masterPath)) {
        shell_.SetBusy(false);
        return;
    }
    // The shell's LoadTheBigOne command runs with the same retry rules as other file steps.
    if (!RunStep([this] { shell_.CallCommand(QStringLiteral("LoadTheBigOne")); })) {
        shell_.SetBusy(false);
        return;
    }
    if (chkCombine_->isChecked()) {
        // Busy is lifted because the group order needs the user next. The screen stays open, with
        // no success message and no ClearMaster here.
        shell_.SetBusy(false);
        const bool prepared = RunStep([this] {
            if (!shell_.CallCommand(QStringLiteral("PrepCombOrder")))
                throw FileError(0, "The group order editor is not available in this version of VELK.");
        });
        if (!prepared) return;
        // Zero complete groups ends the run here with the problems and a message.
        if (CompleteGroupCount(s_.vars, s_.groups) == 0) {
            // Not a header-only combined master under a success message: the run ends here.
            frame_->hide();
            SpitOutProblems();
            shell_.Dlg().Say(Q(NoGroupMessage(s_.vars, s_.groups)), Buttons::Ok, Icon::Exclamation, kTitle);
            ClearMaster();
            shell_.TurnOnMnu();
            return;
        }
        if (auto* order = shell_.WorkArea()->findChild<QWidget*>(QStringLiteral("fraOrder"))) {
            order->show();
            order->raise();
        }
        return;
    }
    // Success without a combined master: hide, report the problems, then confirm.
    shell_.SetBusy(false);
    frame_->hide();
    SpitOutProblems();
    shell_.Dlg().Say(QStringLiteral("Master(s) Successfully Created!"), Buttons::Ok, Icon::None, kTitle);
    ClearMaster();
    shell_.TurnOnMnu();
}

void CreateMasterScreen::SpitOutProblems() {
    // The velk:: qualifier calls the free function, not this member; each problem text gets its
    // own message box.
    for (const std::string& text : velk::SpitOutProblems(s_.master))
        shell_.Dlg().Say(Q(text), Buttons::Ok, Icon::Exclamation, kTitle);
}

}  // namespace velk
