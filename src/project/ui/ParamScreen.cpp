#include "project/ui/ParamScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTreeView>
#include <algorithm>

#include "app/Platform.h"
#include "app/Widgets.h"
#include "common/Files.h"
#include "project/ProjectFile.h"
#include "project/VariableEditor.h"

namespace velk {

namespace {

const QColor kCyan(0, 255, 255);

const char* const kConfirmDone =
    "VELK will not allow you to make changes to the parameters once they are completed.  If you are not sure that "
    "the parameters are correct, please select the 'No' button and use the 'Back' button to verify all of the "
    "parameters for your project.  If you are sure that the parameters are correct then select 'Yes'.  Are you "
    "sure these parameters are correct?";
const char* const kEnterNow = "Do you want to continue by entering data for this project now?";
const char* const kEraseAll = "This action will erase all of the entered parameters.  Are you sure you want to do this?";
const char* const kClearVars = "This will clear all variables and all levels.  Are you sure you want to do this?";
const char* const kMaxVars = "Sorry. VELK will allow a maximum of 10 variables.";
const QString kFreeSlot = QString(21, QLatin1Char(' ')) + QStringLiteral("Add Level");

QString VarPrompt(int v) { return QStringLiteral("What is the name of variable %1?").arg(v); }
QString LevelPrompt(int k) { return QStringLiteral("What is the name of level %1?").arg(k); }

Icon ToIcon(MsgIcon i) {
    switch (i) {
        case MsgIcon::Information: return Icon::Information;
        case MsgIcon::Exclamation: return Icon::Exclamation;
        case MsgIcon::None: break;
    }
    return Icon::None;
}

// A step's heading: one line, bold, larger.
QLabel* MakeHeading(QWidget* parent, const char* name, const QString& text, int l, int t, int w, int h) {
    QLabel* lab = MakeLabel(parent, name, text, l, t, w, h);
    lab->setWordWrap(false);
    QFont f = lab->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    lab->setFont(f);
    return lab;
}

// A 3-D panel holding a Yes/No pair; No is selected at start.
QFrame* MakePanel(QWidget* parent, const char* name, int l, int t, const char* yesName, const char* noName,
                  QRadioButton*& yes, QRadioButton*& no) {
    auto* panel = Make<QFrame>(parent, name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    PlaceTwips(panel, l, t, 1695, 495);
    yes = Make<QRadioButton>(panel, yesName);
    yes->setText(QStringLiteral("Yes"));
    PlaceTwips(yes, 120, 120, 735, 255);
    no = Make<QRadioButton>(panel, noName);
    no->setText(QStringLiteral("No"));
    PlaceTwips(no, 900, 120, 735, 255);
    no->setChecked(true);
    return panel;
}

}  // namespace

ParamScreen::ParamScreen(Shell& shell) : QFrame(shell.WorkArea()), shell_(shell) {
    setObjectName(QStringLiteral("fraParam"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // The positions in twips were laid out for an 8-point sans-serif face.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    PlaceTwips(this, -100, -120, 7215, 6270);
    Build();
    Connect();
    hide();

    shell_.RegisterCommand(QStringLiteral("mnuCreate_Click"), [this] { mnuCreate_Click(); });
    shell_.RegisterCommand(QStringLiteral("cmdCancel1_Click"), [this] { WizardCancel(false); });
    shell_.RegisterCommand(QStringLiteral("ParamReset"), [this] { ParamReset(); });
    shell_.RegisterCommand(QStringLiteral("mnuView_Click"), [this] { mnuView_Click(); });
    if (QAction* a = shell_.MenuItem(QStringLiteral("mnuCreate")))
        connect(a, &QAction::triggered, this, &ParamScreen::mnuCreate_Click);
    if (QAction* a = shell_.MenuItem(QStringLiteral("mnuView")))
        connect(a, &QAction::triggered, this, &ParamScreen::mnuView_Click);
}

ParamScreen::~ParamScreen() = default;

// ---------------------------------------------------------------------------------------
// Building the screen

void ParamScreen::Build() {
    for (int k = 1; k <= 8; ++k) {
        QFrame* f = new QFrame(this);
        f->setObjectName(QStringLiteral("FraPrmScr_%1").arg(k));
        f->setFrameShape(QFrame::StyledPanel);
        PlaceTwips(f, 360, 1080, 6135, 3615);
        f->setVisible(k == 1);
        FraPrmScr[k] = f;
    }
    BuildStep1();
    BuildStep2();
    BuildStep3();
    BuildStep4();
    BuildStep5();
    BuildStep6();
    BuildStep7();
    BuildStep8();
    BuildNavigation();
}

void ParamScreen::BuildNavigation() {
    lblParam = MakeHeading(this, "lblParam", QStringLiteral("Create New Project"), 480, 360, 6015, 495);
    lblParam->setAlignment(Qt::AlignCenter);
    lblStep = MakeLabel(this, "lblStep", QStringLiteral("Step"), 600, 4860, 975, 255);
    lblCounter = MakeLabel(this, "lblCounter", QStringLiteral("1 of 8"), 480, 5160, 1455, 375);
    cmdBack1 = MakeButton(this, "cmdBack1", QStringLiteral("<<Back"), 2040, 5160, 1095, 495);
    cmdNext1 = MakeButton(this, "cmdNext1", QStringLiteral("Next >>"), 3240, 5160, 1095, 495);
    cmdEntered1 = MakeButton(this, "cmdEntered1", QStringLiteral("Done!"), 4440, 5160, 1095, 495);
    cmdCancel1 = MakeButton(this, "cmdCancel1", QStringLiteral("Cancel"), 5640, 5160, 1095, 495);
    cmdBack1->setEnabled(false);
    cmdEntered1->setEnabled(false);
}

void ParamScreen::BuildStep1() {
    QFrame* f = FraPrmScr[1];
    MakeHeading(f, "lblExpTitle", QStringLiteral("Project Title"), 240, 120, 5655, 495);
    MakeLabel(f, "lblName", QStringLiteral("What would you like to title this project?"), 480, 840, 5295, 255);
    txtExp = MakeBox(f, "txtExp", 480, 1200, 5295, 375);
    MakeLabel(f, "lblName1",
              QStringLiteral("NOTE:  It is recommended that you title it something meaningful.  For instance:  "
                             "'False Memory Exp Spring 1997'"),
              480, 1920, 5295, 735);
}

void ParamScreen::BuildStep2() {
    QFrame* f = FraPrmScr[2];
    MakeHeading(f, "lblSave", QStringLiteral("Where to save the data."), 240, 120, 5655, 495);
    MakeLabel(f, "lblSave1",
              QStringLiteral("You must set a primary location to save the data. It is recommended that you also "
                             "save the data to a backup location."),
              240, 600, 5655, 555);
    drvPath1 = Make<QComboBox>(f, "drvPath1");
    PlaceTwips(drvPath1, 240, 1200, 2655, 315);
    QStringList volumes;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && v.rootPath() != QLatin1String("/")) volumes << v.rootPath();
    volumes.sort();
    volumes.removeDuplicates();
    volumes.prepend(QStringLiteral("/"));
    drvPath1->addItems(volumes);

    // The folder model is made when the wizard first opens a folder.
    dirPath1 = Make<QTreeView>(f, "dirPath1");
    dirPath1->setHeaderHidden(true);
    dirPath1->setExpandsOnDoubleClick(true);
    PlaceTwips(dirPath1, 240, 1560, 2655, 1935);

    MakeLabel(f, "lblSave2", QStringLiteral("Primary:"), 3120, 1200, 1335, 255);
    txtPath1 = MakeBox(f, "txtPath1", 3120, 1470, 2775, 315);
    txtPath1->setText(QStringLiteral("(none)"));
    cmdPath1 = MakeButton(f, "cmdPath1", QStringLiteral("Copy Path"), 3120, 1830, 1335, 375);
    MakeLabel(f, "lblSave3", QStringLiteral("Backup:"), 3120, 2400, 1335, 255);
    txtPath2 = MakeBox(f, "txtPath2", 3120, 2670, 2775, 315);
    txtPath2->setText(QStringLiteral("(none)"));
    cmdPath2 = MakeButton(f, "cmdPath2", QStringLiteral("Copy Path"), 3120, 3030, 1335, 375);
    txtPath2->setEnabled(false);
    cmdPath2->setEnabled(false);
}

void ParamScreen::BuildStep3() {
    QFrame* f = FraPrmScr[3];
    MakeHeading(f, "lblGen", QStringLiteral("General Info"), 240, 120, 5655, 495);
    MakeLabel(f, "lblGen1", QStringLiteral("How many tests were given to each subject?"), 480, 960, 3735, 375);
    txtTests = MakeBox(f, "txtTests", 4320, 915, 855, 345);
    MakeLabel(f, "lblGen2", QStringLiteral("How many study items were there?"), 480, 1680, 3735, 375);
    txtItemmax = MakeBox(f, "txtItemmax", 4320, 1635, 855, 345);
    lblIncluded = MakeLabel(f, "lblIncluded", QStringLiteral("(Note: Critical Non-Presented Items were included)"),
                            1560, 2100, 4335, 255);
    lblIncluded->hide();
}

void ParamScreen::BuildStep4() {
    QFrame* f = FraPrmScr[4];
    MakeHeading(f, "lblCat", QStringLiteral("Categories"), 240, 120, 5655, 495);
    MakeLabel(f, "lblCat1", QStringLiteral("Are the List items categorized?"), 480, 840, 3255, 255);
    sspCat = MakePanel(f, "sspCat", 3840, 720, "optcatyes", "optCatNo", optcatyes, optCatNo);
    lblCat2 = MakeLabel(f, "lblCat2", QStringLiteral("How many categories were there?"), 480, 1560, 3255, 255);
    txtCategories = MakeBox(f, "txtCategories", 3840, 1515, 855, 345);
    lblCat3 = MakeLabel(f, "lblCat3", QStringLiteral("Is this a false memory experiment?"), 480, 2280, 3255, 255);
    sspFalse = MakePanel(f, "sspFalse", 3840, 2160, "optFalsemem", "optFalseno", optFalsemem, optFalseno);
    lblNote = MakeLabel(f, "lblNote",
                        QStringLiteral("Note:  Be sure your coding scheme is set up such that the last member of each "
                                       "category is the critical non-presented item."),
                        480, 2820, 5415, 615);
    for (QWidget* w : {static_cast<QWidget*>(lblCat2), static_cast<QWidget*>(txtCategories),
                       static_cast<QWidget*>(lblCat3), static_cast<QWidget*>(sspFalse), static_cast<QWidget*>(lblNote)})
        w->hide();
}

void ParamScreen::BuildStep5() {
    QFrame* f = FraPrmScr[5];
    MakeHeading(f, "lblVar", QStringLiteral("Variables"), 240, 120, 5655, 495);
    MakeLabel(f, "lblVar2", QStringLiteral("Would you like to add between subject variables?"), 240, 480, 3735, 375);
    sspMark = MakePanel(f, "sspMark", 4200, 360, "optMrkyes", "optMrkno", optMrkyes, optMrkno);
    lblVar1 = MakeLabel(f, "lblVar1", VarPrompt(1), 480, 960, 2535, 255);
    txtVariable = MakeBox(f, "txtVariable", 3120, 960, 2775, 285);
    lblVarName = MakeLabel(f, "lblVarName", QString(), 240, 1320, 5655, 255);
    lblVarName->setAutoFillBackground(true);
    for (int k = 1; k <= 10; ++k) {
        int left = k <= 6 ? 240 : 3120;
        int top = 1680 + 240 * ((k - 1) % 6);
        QLabel* lab = MakeLabel(f, "", QString(), left, top, 2775, 255);
        lab->setObjectName(QStringLiteral("lblVarLevel_%1").arg(k));
        lab->setWordWrap(false);
        lab->setAutoFillBackground(true);
        lblVarLevel[k] = lab;
    }
    lblInstrVar = MakeLabel(f, "lblInstrVar",
                            QStringLiteral("Highlight a variable or level name to edit it, then use the entry box to "
                                           "rename it or the <Delete> key to delete the entry.  Highlight the 'Add "
                                           "Level' box to add additional levels."),
                            3120, 1680, 2775, 975);
    cmdAddVar = MakeButton(f, "cmdAddVar", QStringLiteral("New Variable"), 3120, 2760, 1335, 495);
    cmdReview = MakeButton(f, "cmdReview", QStringLiteral("Review"), 4560, 2760, 1335, 495);
    cmdReview->setToolTip(QStringLiteral("Cycles Through Entered Variables"));
    cmdAddVar->setEnabled(false);
    cmdReview->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(lblVar1), static_cast<QWidget*>(txtVariable),
                       static_cast<QWidget*>(lblVarName), static_cast<QWidget*>(lblInstrVar),
                       static_cast<QWidget*>(cmdAddVar), static_cast<QWidget*>(cmdReview)})
        w->hide();
    for (int k = 1; k <= 10; ++k) lblVarLevel[k]->hide();
}

void ParamScreen::BuildStep6() {
    QFrame* f = FraPrmScr[6];
    MakeHeading(f, "lblMin1", QStringLiteral("Minute Data"), 240, 120, 5655, 495);
    MakeLabel(f, "lblMin3", QStringLiteral("Do you want to keep track of minutes data?"), 480, 960, 3255, 495);
    MakePanel(f, "SSPanel3", 3840, 840, "optMinyes", "optMinno", optMinyes, optMinno);
    lblMin2 = MakeLabel(f, "lblMin2", QStringLiteral("How many minutes were given per test?"), 480, 1800, 3255, 375);
    txtMinMax = MakeBox(f, "txtMinMax", 3840, 1755, 855, 345);
    lblMin2->hide();
    txtMinMax->hide();
}

void ParamScreen::BuildStep7() {
    QFrame* f = FraPrmScr[7];
    MakeHeading(f, "lblRating", QStringLiteral("Ratings"), 240, 120, 5655, 495);
    MakeLabel(f, "lblRating1", QStringLiteral("Would you like to enter rating data?"), 480, 600, 3255, 255);
    MakePanel(f, "SSPanel4", 3840, 480, "optRateyes", "optRateno", optRateyes, optRateno);
    lblrating4 = MakeLabel(f, "lblrating4",
                           QStringLiteral("Please check the tests for which ratings were taken.  Click the 'Next' "
                                          "button when finished."),
                           480, 1020, 5415, 375);
    for (int k = 1; k <= 15; ++k) {
        auto* c = new QCheckBox(QStringLiteral("Test %1").arg(k), f);
        c->setObjectName(QStringLiteral("chkRating_%1").arg(k));
        static const int lefts[] = {480, 1560, 2640, 3720, 4800};
        static const int tops[] = {1440, 1920, 2400};
        PlaceTwips(c, lefts[(k - 1) % 5], tops[(k - 1) / 5], 1035, 255);
        c->hide();
        chkRating[k] = c;
    }
    lblRatemax = MakeLabel(f, "lblRatemax", QStringLiteral("What is the maximum rating allowed?"), 480, 2880, 3255, 375);
    txtRatemax = MakeBox(f, "txtRatemax", 3840, 2835, 855, 345);
    lblrating4->hide();
    lblRatemax->hide();
    txtRatemax->hide();
}

void ParamScreen::BuildStep8() {
    QFrame* f = FraPrmScr[8];
    MakeHeading(f, "lblAbbr", QStringLiteral("Project Abbreviation"), 240, 120, 5655, 495);
    MakeLabel(f, "lblAbbr1",
              QStringLiteral("In order for VELK to work properly, it will need to store and retrieve data specific to "
                             "this experiment.  To accomplish this VELK will store information relative to this "
                             "experiment with a prefix.  Please specify the prefix you would like VELK to use (20 "
                             "character max).  The default is to use the first 20 characters of the Project title."),
              240, 600, 5655, 1575);
    MakeLabel(f, "lblAbbr2", QStringLiteral("Please enter prefix here -------->"), 240, 2400, 3255, 255);
    txtAbbr = MakeBox(f, "txtAbbr", 3600, 2355, 2295, 345);
}

void ParamScreen::Connect() {
    connect(cmdNext1, &QPushButton::clicked, this, &ParamScreen::cmdNext1_Click);
    connect(cmdBack1, &QPushButton::clicked, this, &ParamScreen::cmdBack1_Click);
    connect(cmdEntered1, &QPushButton::clicked, this, &ParamScreen::cmdEntered1_Click);
    connect(cmdCancel1, &QPushButton::clicked, this, &ParamScreen::cmdCancel1_Click);

    OnSelect(optcatyes, [this] { optcatyes_Click(); });
    OnSelect(optCatNo, [this] { optCatNo_Click(); });
    OnSelect(optFalsemem, [this] { optFalsemem_Click(); });
    OnSelect(optFalseno, [this] { optFalseno_Click(); });
    OnSelect(optMinyes, [this] { optMinyes_Click(); });
    OnSelect(optMinno, [this] { optMinno_Click(); });
    OnSelect(optRateyes, [this] { optRateyes_Click(); });
    OnSelect(optRateno, [this] { optRateno_Click(); });
    OnSelect(optMrkyes, [this] { optMrkyes_Click(); });
    OnSelect(optMrkno, [this] { optMrkno_Click(); });

    connect(cmdPath1, &QPushButton::clicked, this, &ParamScreen::cmdPath1_Click);
    connect(cmdPath2, &QPushButton::clicked, this, &ParamScreen::cmdPath2_Click);
    connect(drvPath1, &QComboBox::currentIndexChanged, this, &ParamScreen::drvPath1_Change);
    connect(txtPath1, &QLineEdit::textChanged, this, &ParamScreen::txtPath1_Change);
    connect(dirPath1, &QTreeView::doubleClicked, this, &ParamScreen::dirPath1_DblClick);

    connect(cmdAddVar, &QPushButton::clicked, this, &ParamScreen::cmdAddVar_Click);
    connect(cmdReview, &QPushButton::clicked, this, &ParamScreen::cmdReview_Click);

    for (QLineEdit* box : {txtExp, txtTests, txtItemmax, txtCategories, txtMinMax, txtRatemax, txtPath1, txtPath2,
                           txtAbbr, txtVariable})
        box->installEventFilter(this);
    lblVarName->installEventFilter(this);
    for (int k = 1; k <= 10; ++k) lblVarLevel[k]->installEventFilter(this);

    // Help topics shown on a right click; 0 shows nothing. The panels show nothing either,
    // so that their clicks do not reach the step frame behind them.
    struct Topic {
        int number;
        std::initializer_list<const char*> names;
    };
    const Topic topics[] = {
        {50, {"fraParam", "lblParam", "lblCounter", "lblStep"}},
        {60, {"FraPrmScr_1", "lblExpTitle", "lblName", "lblName1"}},
        {70, {"FraPrmScr_2", "lblSave", "lblSave1", "cmdPath1", "cmdPath2"}},
        {80, {"FraPrmScr_3", "lblGen", "lblGen1", "lblGen2", "lblIncluded"}},
        {90, {"FraPrmScr_4", "lblCat", "lblCat1", "lblCat2", "lblCat3", "lblNote", "optCatNo", "optcatyes",
              "optFalsemem", "optFalseno"}},
        {100, {"FraPrmScr_5", "lblVar", "lblVar1", "lblVar2", "lblVarName", "lblInstrVar", "optMrkyes", "optMrkno"}},
        {110, {"FraPrmScr_6", "lblMin1", "lblMin2", "lblMin3", "optMinyes", "optMinno"}},
        {120, {"FraPrmScr_7", "lblRating", "lblRating1", "lblRatemax", "optRateyes", "optRateno"}},
        {130, {"FraPrmScr_8", "lblAbbr", "lblAbbr1", "lblAbbr2"}},
        {140, {"cmdEntered1"}},
        {580, {"cmdCancel1"}},
        {585, {"cmdNext1"}},
        {595, {"cmdBack1"}},
        {516, {"cmdAddVar"}},
        {517, {"cmdReview"}},
        {0, {"lblrating4", "sspCat", "sspFalse", "sspMark", "SSPanel3", "SSPanel4"}},
    };
    auto add = [this](QWidget* w, int number) {
        helpTopics_.insert(w, number);
        w->installEventFilter(this);
    };
    for (const Topic& t : topics)
        for (const char* name : t.names) {
            QWidget* w = objectName() == QLatin1String(name) ? this : findChild<QWidget*>(QString::fromLatin1(name));
            if (w) add(w, t.number);
        }
    for (int k = 1; k <= 10; ++k) add(lblVarLevel[k], 100);
    for (int k = 1; k <= 15; ++k) add(chkRating[k], 120);
    add(dirPath1->viewport(), 70);
}

bool ParamScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == txtVariable) {
            switch (key) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Delete:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Left:
                case Qt::Key_Right:
                    txtVariable_KeyDown(key);
                    return true;
                default:
                    return false;
            }
        }
        if (!IsEnter(key) || !qobject_cast<QLineEdit*>(watched)) return QFrame::eventFilter(watched, event);
        // The key-down handler acts; the Enter itself is swallowed.
        if (watched == txtExp) txtExp_KeyDown(key);
        else if (watched == txtTests) txtTests_KeyDown(key);
        else if (watched == txtItemmax) txtItemmax_KeyDown(key);
        else if (watched == txtCategories) txtCategories_KeyDown(key);
        else if (watched == txtMinMax) txtMinMax_KeyDown(key);
        else if (watched == txtRatemax) txtRatemax_KeyDown(key);
        else if (watched == txtPath2) txtPath2_KeyDown(key);
        else if (watched == txtAbbr) txtAbbr_KeyDown(key);
        return true;  // txtPath1: no action
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        auto topic = helpTopics_.constFind(watched);
        if (topic != helpTopics_.constEnd()) {
            shell_.ContextHelp(*topic);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblVarName) {
            lblVarName_Click();
            return true;
        }
        for (int k = 1; k <= 10; ++k) {
            if (watched == lblVarLevel[k]) {
                lblVarLevel_Click(k);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// The screen as the checks see it

QLineEdit* ParamScreen::Box(WizBox box) const {
    switch (box) {
        case WizBox::Exp: return txtExp;
        case WizBox::Path1: return txtPath1;
        case WizBox::Path2: return txtPath2;
        case WizBox::Tests: return txtTests;
        case WizBox::Itemmax: return txtItemmax;
        case WizBox::Categories: return txtCategories;
        case WizBox::MinMax: return txtMinMax;
        case WizBox::Ratemax: return txtRatemax;
        case WizBox::Abbr: return txtAbbr;
        case WizBox::Variable: return txtVariable;
    }
    return txtExp;
}

std::string ParamScreen::BoxText(WizBox box) { return S8(Box(box)->text()); }
void ParamScreen::SetBoxText(WizBox box, const std::string& text) { Box(box)->setText(Q(text)); }
void ParamScreen::FocusBox(WizBox box) { TryFocus(Box(box)); }

void ParamScreen::Tell(const std::string& text, MsgIcon icon) {
    shell_.Dlg().Say(Q(text), Buttons::Ok, ToIcon(icon));
}

Reply ParamScreen::Ask(const std::string& text, MsgIcon icon, bool defaultNo) {
    Answer a = shell_.Dlg().Say(Q(text), Buttons::YesNoCancel, ToIcon(icon), QStringLiteral("VELK"),
                                defaultNo ? Answer::No : Answer::Yes);
    return a == Answer::Yes ? Reply::Yes : a == Answer::No ? Reply::No : Reply::Cancel;
}

bool ParamScreen::CategorizedNo() { return optCatNo->isChecked(); }
bool ParamScreen::FalseMemoryYes() { return optFalsemem->isChecked(); }

void ParamScreen::ResetRatingAnswer() {
    optRateno_Click();
    optRateno->setChecked(true);
}

void ParamScreen::ShowLureNotes(bool shown) {
    lblNote->setVisible(shown);
    lblIncluded->setVisible(shown);
}

bool ParamScreen::RatingTicked(int test) { return test >= 1 && test <= 15 && chkRating[test]->isChecked(); }
void ParamScreen::HighlightVarLabel(int k) { Highlight(k == 0 ? lblVarName : lblVarLevel[std::clamp(k, 1, 10)], true); }
void ParamScreen::SetVarPrompt(const std::string& text) { lblVar1->setText(Q(text)); }

QWidget* ParamScreen::Find(const char* name) const {
    QWidget* top = window();
    return top ? top->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Steps and navigation

void ParamScreen::ParamCheck() {
    ParamChecker checker(S(), *this);
    checker.ParamCheck();
}

void ParamScreen::SetCounter() { lblCounter->setText(QStringLiteral("%1 of 8").arg(Step())); }

void ParamScreen::ShowStep(int step) {
    for (int k = 1; k <= 8; ++k)
        if (k != step) FraPrmScr[k]->hide();
    if (step >= 1 && step <= 8) FraPrmScr[step]->show();
}

void ParamScreen::mnuCreate_Click() {
    WizardCancel(false);
    ParamReset();
    Step() = 1;
    cmdNext1->setEnabled(true);
    cmdBack1->setEnabled(false);
    SetCounter();
    show();
    raise();
    FraPrmScr[1]->show();
    FraPrmScr[1]->setEnabled(true);
    TryFocus(txtExp);
    try {
        SetDirPath(Q(S().shell.ParamPath));
    } catch (const FileError&) {
        // The folder list stays where it was.
    }
}

bool ParamScreen::NextStep() {
    ParamEditState& e = E();
    if (e.ViewMode != 1) ParamCheck();
    const bool accepted = e.ParamError == 0;
    if (accepted) {
        if (Step() < 8) {
            const int old = Step();
            Step() = static_cast<I16>(old + 1);
            if (Step() == 2) {
                drvPath1->setCurrentIndex(0);
                try {
                    SetDirPath(QStringLiteral("/"));
                } catch (const FileError&) {
                }
            }
            FraPrmScr[Step()]->show();
            if (old >= 1 && old <= 8) FraPrmScr[old]->hide();
        }
        if (Step() == 8) cmdNext1->setEnabled(false);
        if (e.ViewMode == 1) ParamVis();
        givefocus();
        cmdBack1->setEnabled(true);
        SetCounter();
    }
    e.ParamError = 0;
    return accepted;
}

void ParamScreen::cmdNext1_Click() { NextStep(); }

void ParamScreen::cmdBack1_Click() {
    if (Step() == 8 && E().ViewMode != 1) txtAbbr->setText(Q(LeftChars(S8(txtAbbr->text()), 20)));
    if (Step() > 1) {
        const int old = Step();
        Step() = static_cast<I16>(old - 1);
        FraPrmScr[Step()]->show();
        if (old <= 8) FraPrmScr[old]->hide();
        givefocus();
    }
    cmdNext1->setEnabled(true);
    if (Step() <= 1) cmdBack1->setEnabled(false);
    SetCounter();
}

void ParamScreen::givefocus() {
    const bool move = E().ViewMode == 0;
    switch (Step()) {
        case 1:
            if (move) TryFocus(txtExp);
            break;
        case 2:
            if (move) TryFocus(drvPath1);
            break;
        case 3:
            if (move) TryFocus(txtTests);
            break;
        case 4:
            if (move && optcatyes->isChecked()) TryFocus(txtCategories);
            break;
        case 6:
            if (move && S().params.MinYes == 1) TryFocus(txtMinMax);
            break;
        case 7:
            cmdEntered1->setEnabled(false);
            break;
        case 8:
            cmdEntered1->setEnabled(true);
            if (move) TryFocus(txtAbbr);
            break;
        default:
            break;
    }
}

void ParamScreen::cmdEntered1_Click() {
    ParamEditState& e = E();
    if (e.ViewMode == 1) {
        LeaveView();
        return;
    }
    if (!NextStep()) return;
    if (shell_.Dlg().Say(QString::fromLatin1(kConfirmDone), Buttons::YesNo, Icon::Information,
                         QStringLiteral("Warning"), Answer::No) != Answer::Yes)
        return;

    AppState& s = S();
    const bool saved = SaveParam(s, [this](const FileError& err) {
        shell_.Trap(err);
        return shell_.State().shell.Proceed == 1;
    });
    if (!saved) {
        // A save given up in the error dialog keeps the wizard on its last step.
        s.shell.Proceed = 1;
        return;
    }
    if (QAction* view = shell_.MenuItem(QStringLiteral("mnuView"))) view->setEnabled(true);

    shell_.SetProjectLabels(QStringLiteral("Project: ") + Q(s.params.Title()));
    hide();
    bool sized = true;
    try {
        shell_.SizeProjectTables();
    } catch (const FileError& err) {
        shell_.Trap(err);
        s.shell.Proceed = 1;
        sized = false;
    }
    shell_.CallCommand(QStringLiteral("Initialize"));
    if (auto* info = qobject_cast<QLineEdit*>(Find("txtInfo"))) info->clear();
    if (QWidget* levels = Find("fraVariables")) levels->hide();
    shell_.TurnOnMnu();

    if (sized &&
        shell_.Dlg().Say(QString::fromLatin1(kEnterNow), Buttons::YesNo, Icon::Information) == Answer::Yes) {
        shell_.CallCommand(QStringLiteral("mnuEnter_Click"));
        // The subject screen offered here opens with the menus on.
        shell_.TurnOnMnu();
    }

    e.ParamError = 0;
    if (e.SavedStep > 0) {
        Step() = e.SavedStep;
        e.SavedStep = 0;
    } else {
        Step() = 1;
    }
    lblCounter->setText(QStringLiteral("1 of 8"));
    FraPrmScr[1]->show();
    FraPrmScr[8]->hide();
    cmdNext1->setEnabled(true);
    cmdBack1->setEnabled(false);
    cmdEntered1->setEnabled(false);
    lblIncluded->hide();
}

void ParamScreen::cmdCancel1_Click() { WizardCancel(true); }

void ParamScreen::WizardCancel(bool fromUser) {
    ParamEditState& e = E();
    if (fromUser && Step() >= 2 && e.ViewMode != 1) {
        if (shell_.Dlg().Say(QString::fromLatin1(kEraseAll), Buttons::YesNoCancel, Icon::Exclamation,
                             QStringLiteral("Warning"), Answer::No) != Answer::Yes)
            return;
    }
    hide();
    if (Step() >= 1 && Step() <= 8) FraPrmScr[Step()]->hide();
    const bool viewing = e.ViewMode == 1;
    if (viewing) UndoViewLayout();
    RestoreSavedStep();
    if (!S().params.PrmFile.empty() && !viewing) ParamReset();
    e.ViewMode = 0;
    FraPrmScr[1]->show();
    cmdNext1->setEnabled(true);
    cmdBack1->setEnabled(false);
    cmdEntered1->setEnabled(false);
    lblCounter->setText(QStringLiteral("1 of 8"));
    lblParam->setText(QStringLiteral("Create New Project"));
    lblIncluded->hide();
    MenusBack();
}

void ParamScreen::MenusBack() {
    ParamEditState& e = E();
    if (e.MenusWereOff == 1) {
        if (QAction* view = shell_.MenuItem(QStringLiteral("mnuView"))) view->setEnabled(true);
        e.MenusWereOff = 0;
        if (shell_.FrameShown(QStringLiteral("fraInput")))
            if (QAction* save = shell_.MenuItem(QStringLiteral("mnuSave"))) save->setEnabled(true);
    } else {
        shell_.TurnOnMnu();
    }
}

void ParamScreen::ParamReset() {
    AppState& s = S();
    ParamEditState& e = E();
    ParamResetClearNames(s.params, s.vars, s.entry);
    shell_.SetProjectLabels(QString());
    e.Resetting = 1;
    optFalseno_Click();
    optMrkno_Click();
    optMinno_Click();
    optRateno_Click();
    optCatNo_Click();
    e.Resetting = 0;
    optFalseno->setChecked(true);
    optMrkno->setChecked(true);
    optMinno->setChecked(true);
    optRateno->setChecked(true);
    optCatNo->setChecked(true);
    lblIncluded->hide();
    if (QAction* view = shell_.MenuItem(QStringLiteral("mnuView"))) view->setEnabled(false);
    if (auto* open = qobject_cast<QPushButton*>(Find("cmdOpen"))) open->setText(QStringLiteral("Open Existing Project"));
    if (auto* project = qobject_cast<QLabel*>(Find("lblProject"))) project->setText(QStringLiteral("(none)"));
    ParamResetClearCounts(s);
    for (QLineEdit* box : {txtExp, txtTests, txtItemmax, txtRatemax, txtAbbr}) box->clear();
    txtPath1->setText(QStringLiteral("(none)"));
    txtPath2->setText(QStringLiteral("(none)"));
    shell_.TurnOffMnu();
}

// ---------------------------------------------------------------------------------------
// View Parameters

void ParamScreen::mnuView_Click() {
    ParamEditState& e = E();
    e.SavedStep = Step();
    Step() = 1;
    e.ViewMode = 1;
    show();
    raise();
    lblParam->setText(QStringLiteral("View Parameters"));
    ParamVis();
    for (int k = 1; k <= 8; ++k) FraPrmScr[k]->setEnabled(false);
    ShowStep(1);
    QAction* open = shell_.MenuItem(QStringLiteral("mnuOpen"));
    if (open && !open->isEnabled()) e.MenusWereOff = 1;
    shell_.TurnOffMnu();
}

// View Parameters greys and hides parts of the steps; put them back as the wizard has them.
void ParamScreen::UndoViewLayout() {
    for (int k = 1; k <= 8; ++k) {
        FraPrmScr[k]->setEnabled(true);
        FraPrmScr[k]->hide();
    }
    if (S().params.NumVars > 0) {
        lblVar1->show();
        txtVariable->show();
        cmdAddVar->show();
        cmdReview->setEnabled(false);
    }
    sspMark->setEnabled(true);
}

// The subject-information step that View Parameters interrupted, or the wizard's first step.
void ParamScreen::RestoreSavedStep() {
    ParamEditState& e = E();
    if (e.SavedStep > 0) {
        Step() = e.SavedStep;
        e.SavedStep = 0;
    } else {
        Step() = 1;
    }
}

void ParamScreen::LeaveView() {
    ParamEditState& e = E();
    hide();
    UndoViewLayout();
    RestoreSavedStep();
    e.ViewMode = 0;
    FraPrmScr[1]->show();
    cmdNext1->setEnabled(true);
    cmdBack1->setEnabled(false);
    cmdEntered1->setEnabled(false);
    lblCounter->setText(QStringLiteral("1 of 8"));
    lblParam->setText(QStringLiteral("Create New Project"));
    lblIncluded->hide();
    MenusBack();
}

void ParamScreen::ParamVis() {
    const ProjectParams& p = S().params;
    switch (Step()) {
        case 1:
            txtExp->setText(Q(p.Title()));
            break;
        case 2:
            txtPath1->setText(Q(p.PrimaryPath));
            txtPath2->setText(Q(p.BackupPath));
            break;
        case 3:
            txtTests->setText(QString::number(p.NumTests));
            txtItemmax->setText(QString::number(p.NumItems));
            if (p.FalseMem == 1) lblIncluded->show();
            break;
        case 4:
            if (p.CatYes == 1) {
                optcatyes->setChecked(true);
                txtCategories->setText(QString::number(p.NumCat));
                if (p.FalseMem == 1) optFalsemem->setChecked(true);
            }
            break;
        case 5:
            if (p.NumVars < 1) {
                // Neither answer shows as selected.
                optMrkyes->setAutoExclusive(false);
                optMrkyes->setChecked(false);
                optMrkyes->setAutoExclusive(true);
                FraPrmScr[5]->setEnabled(false);
                lblVarName->hide();
                cmdReview->hide();
            } else {
                optMrkyes->setChecked(true);
                FraPrmScr[5]->setEnabled(true);
                lblVarName->show();
                cmdReview->show();
                lblVar1->hide();
                txtVariable->hide();
                cmdAddVar->hide();
                VarEnter();
                cmdReview->setEnabled(p.NumVars >= 2);
            }
            sspMark->setEnabled(false);
            break;
        case 6:
            if (p.MinYes == 1) {
                optMinyes->setChecked(true);
                txtMinMax->setText(QString::number(p.NumMinutes));
            }
            break;
        case 7:
            lblrating4->hide();
            if (p.RateYes == 1) {
                optRateyes->setChecked(true);
                txtRatemax->setText(QString::number(p.RateMax));
                const int n = std::clamp<int>(p.NumTests, 0, 15);
                for (int t = 1; t <= n; ++t) {
                    chkRating[t]->show();
                    chkRating[t]->setChecked(p.TestRated(t) == "Y");
                }
            }
            break;
        case 8:
            txtAbbr->setText(Q(p.Abbr));
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Option buttons of the steps

void ParamScreen::optcatyes_Click() {
    txtCategories->show();
    sspFalse->show();
    lblCat2->show();
    lblCat3->show();
    if (E().ViewMode != 1) TryFocus(txtCategories);
}

void ParamScreen::optCatNo_Click() {
    S().params.NumCat = 0;
    txtCategories->clear();
    optFalseno->setChecked(true);
    txtCategories->hide();
    sspFalse->hide();
    lblCat2->hide();
    lblCat3->hide();
    TryFocus(cmdNext1);
}

void ParamScreen::optFalsemem_Click() {
    ParamChecker checker(S(), *this);
    if (!checker.FalseMemoryCategoryCheck()) {
        optFalseno->setChecked(true);
        return;
    }
    if (E().ViewMode != 1) TryFocus(txtCategories);
    lblNote->show();
}

void ParamScreen::optFalseno_Click() {
    lblNote->hide();
    if (E().Resetting != 1) TryFocus(txtCategories);
}

void ParamScreen::optMinyes_Click() {
    S().params.MinYes = 1;
    lblMin2->show();
    txtMinMax->show();
    if (E().ViewMode != 1) TryFocus(txtMinMax);
}

void ParamScreen::optMinno_Click() {
    ProjectParams& p = S().params;
    p.MinYes = 0;
    p.NumMinutes = 0;
    txtMinMax->clear();
    lblMin2->hide();
    txtMinMax->hide();
    TryFocus(cmdNext1);
}

void ParamScreen::optRateyes_Click() {
    ProjectParams& p = S().params;
    p.RateYes = 1;
    const int n = std::clamp<int>(p.NumTests, 0, 15);
    for (int t = 1; t <= n; ++t) chkRating[t]->show();
    lblRatemax->show();
    txtRatemax->show();
    if (E().ViewMode != 1) {
        TryFocus(txtRatemax);
        lblrating4->show();
    }
}

void ParamScreen::optRateno_Click() {
    ProjectParams& p = S().params;
    p.RateYes = 0;
    p.RateMax = 0;
    const int n = std::clamp<int>(p.NumTests, 0, 15);
    for (int t = 1; t <= n; ++t) {
        chkRating[t]->hide();
        chkRating[t]->setChecked(false);
    }
    lblrating4->hide();
    lblRatemax->hide();
    txtRatemax->hide();
    TryFocus(cmdNext1);
}

// ---------------------------------------------------------------------------------------
// Data directories

void ParamScreen::SetDirPath(const QString& path) {
    QFileInfo info(path);
    if (path.isEmpty() || !info.isDir() || !info.isReadable()) throw FileError::PathNotFound(S8(path));
    if (!folders_) {
        folders_ = new QFileSystemModel(this);
        folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        folders_->setRootPath(QStringLiteral("/"));
        dirPath1->setModel(folders_);
        for (int c = 1; c < folders_->columnCount(); ++c) dirPath1->hideColumn(c);
    }
    dirOpen_ = QDir::cleanPath(info.absoluteFilePath());
    QModelIndex index = folders_->index(dirOpen_);
    if (index.isValid()) {
        dirPath1->setCurrentIndex(index);
        dirPath1->expand(index);
        dirPath1->scrollTo(index);
    }
}

void ParamScreen::dirPath1_DblClick(const QModelIndex& index) {
    if (!folders_) return;
    try {
        SetDirPath(folders_->filePath(index));
    } catch (const FileError& err) {
        shell_.Trap(err);
    }
}

void ParamScreen::drvPath1_Change() {
    if (shell_.TryStep([&] { SetDirPath(drvPath1->currentText()); })) return;
    // Cancel: back to the root of the file system.
    S().shell.Proceed = 1;
    try {
        SetDirPath(QStringLiteral("/"));
    } catch (const FileError&) {
    }
    drvPath1->setCurrentIndex(0);
}

void ParamScreen::cmdPath1_Click() {
    S().params.PrimaryPath = S8(dirOpen_);
    txtPath1->setText(dirOpen_);
}

void ParamScreen::cmdPath2_Click() {
    S().params.BackupPath = S8(dirOpen_);
    txtPath2->setText(dirOpen_);
}

void ParamScreen::txtPath1_Change() {
    txtPath2->setEnabled(true);
    cmdPath2->setEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Enter keys of the boxes

void ParamScreen::txtExp_KeyDown(int key) {
    if (IsEnter(key)) cmdNext1_Click();
}
void ParamScreen::txtRatemax_KeyDown(int key) {
    if (IsEnter(key)) cmdNext1_Click();
}
void ParamScreen::txtPath2_KeyDown(int key) {
    if (IsEnter(key)) cmdNext1_Click();
}
void ParamScreen::txtAbbr_KeyDown(int key) {
    if (IsEnter(key)) cmdNext1_Click();
}

void ParamScreen::txtCategories_KeyDown(int key) {
    if (!IsEnter(key)) return;
    cmdNext1_Click();
    TryFocus(cmdNext1);
}

void ParamScreen::txtMinMax_KeyDown(int key) {
    if (!IsEnter(key)) return;
    cmdNext1_Click();
    TryFocus(cmdNext1);
}

void ParamScreen::txtTests_KeyDown(int key) {
    if (!IsEnter(key)) return;
    if (!txtItemmax->text().isEmpty()) {
        cmdNext1_Click();
        TryFocus(cmdNext1);
    } else {
        TryFocus(txtItemmax);
    }
}

void ParamScreen::txtItemmax_KeyDown(int key) {
    if (!IsEnter(key)) return;
    if (!txtTests->text().isEmpty()) {
        cmdNext1_Click();
        TryFocus(cmdNext1);
    } else {
        TryFocus(txtTests);
    }
}

// ---------------------------------------------------------------------------------------
// The variables editor

void ParamScreen::Highlight(QLabel* label, bool on) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, on ? kCyan : palette().color(QPalette::Button));
    label->setPalette(pal);
}

QLabel* ParamScreen::Selected() {
    const int k = E().VarEditIndex;
    return k >= 1 && k <= 10 ? lblVarLevel[k] : lblVarName;
}

void ParamScreen::ClearLevelHighlights() {
    const int cv = std::clamp<int>(E().CurrentVar, 1, 10);
    const int n = std::min(S().vars.NumLevels(cv) + 1, 10);
    for (int k = 1; k <= n; ++k) Highlight(lblVarLevel[k], false);
}

void ParamScreen::optMrkyes_Click() {
    AppState& s = S();
    if (!s.vars.VarName(1).empty()) return;
    cmdReview->show();
    lblVarName->show();
    if (E().ViewMode != 1) {
        lblVar1->setText(VarPrompt(1));
        lblVar1->show();
        txtVariable->show();
        cmdAddVar->show();
        TryFocus(txtVariable);
        Highlight(lblVarName, true);
        s.params.NumVars = 1;
    }
    E().CurrentVar = 1;
}

void ParamScreen::optMrkno_Click() {
    AppState& s = S();
    ParamEditState& e = E();
    const bool named = !s.vars.VarName(1).empty();
    Reply answer = Reply::Yes;
    if (named) {
        if (FileExists(JoinPath(s.shell.ParamPath, s.params.PrmFile))) return;
        answer = Ask(kClearVars, MsgIcon::Exclamation, true);
    }
    if (answer == Reply::Yes) {
        lblInstrVar->hide();
        cmdAddVar->setEnabled(false);
        cmdAddVar->hide();
        txtVariable->clear();
        txtVariable->hide();
        cmdReview->hide();
        lblVar1->hide();
        lblVar1->setText(VarPrompt(1));
        lblVarName->hide();
        lblVarName->clear();
        for (int k = 1; k <= 10; ++k) {
            lblVarLevel[k]->hide();
            lblVarLevel[k]->clear();
        }
        ClearVariables(s.vars, s.params, e);
        TryFocus(cmdNext1);
        return;
    }
    optMrkyes->setChecked(true);
    const int cv = std::clamp<int>(e.CurrentVar, 1, 10);
    if (s.vars.NumLevels(cv) < 6) lblInstrVar->show();
}

void ParamScreen::txtVariable_KeyDown(int key) {
    AppState& s = S();
    ParamEditState& e = E();
    if (key == Qt::Key_Delete) {
        txtVariable->clear();
        key = Qt::Key_Return;
    }
    if (IsEnter(key)) {
        const std::string t = TrimBlanks(S8(txtVariable->text()));
        if (!t.empty() && e.ReviewOnly != 1 && e.ViewMode != 1) {
            const bool safe = e.VarEditIndex == 0 ? IsSafeVariableName(t) : IsSafeQuotedText(t);
            if (!safe) {
                Tell(e.VarEditIndex == 0 ? wizmsg::kUnsafeVarName : wizmsg::kUnsafeLevelName, MsgIcon::Exclamation);
                TryFocus(txtVariable);
                return;
            }
        }
        lblInstrVar->show();
        cmdAddVar->setEnabled(true);
        VarEnter();
        if (!txtVariable->text().isEmpty() && e.VarEditIndex < 10) {
            e.VarEditIndex = static_cast<I16>(e.VarEditIndex + 1);
            lblVar1->setText(LevelPrompt(e.VarEditIndex));
        }
        txtVariable->clear();
        Highlight(Selected(), true);
        return;
    }
    Arrow arrow;
    switch (key) {
        case Qt::Key_Up: arrow = Arrow::Up; break;
        case Qt::Key_Down: arrow = Arrow::Down; break;
        case Qt::Key_Left: arrow = Arrow::Left; break;
        case Qt::Key_Right: arrow = Arrow::Right; break;
        default: return;
    }
    Highlight(Selected(), false);
    const int cv = std::clamp<int>(e.CurrentVar, 1, 10);
    const int k = MoveSelection(arrow, e.VarEditIndex, s.vars.NumLevels(cv));
    e.VarEditIndex = static_cast<I16>(k);
    if (k == 0) {
        lblVar1->setText(VarPrompt(e.CurrentVar));
        Highlight(lblVarName, true);
    } else {
        lblVar1->setText(LevelPrompt(k));
        Highlight(lblVarLevel[k], true);
    }
    txtVariable->clear();
    TryFocus(txtVariable);
}

void ParamScreen::VarEnter() {
    AppState& s = S();
    ParamEditState& e = E();
    if (e.CurrentVar < 1 || e.CurrentVar > 10) e.CurrentVar = 1;
    const std::string t = TrimBlanks(S8(txtVariable->text()));
    if (e.ReviewOnly != 1 && e.ViewMode != 1) {
        StoreEntry(s.vars, e.CurrentVar, e.VarEditIndex, t);
        if (t.empty()) {
            if (e.VarEditIndex >= 1) {
                DeleteLevel(s.vars, e.CurrentVar, e.VarEditIndex);
            } else {
                const QString q = QStringLiteral("Do you wish to erase variable %1 and all of its levels?").arg(e.CurrentVar);
                if (shell_.Dlg().Say(q, Buttons::YesNoCancel, Icon::None, QStringLiteral("Warning"), Answer::No) !=
                    Answer::Yes)
                    return;
                EraseVariable(s.vars, s.params.NumVars, e.CurrentVar);
                if (s.params.NumVars <= 0) {
                    optMrkno_Click();
                    optMrkno->setChecked(true);
                    return;
                }
                lblVar1->setText(VarPrompt(e.CurrentVar));
                if (s.params.NumVars < 2) cmdReview->setEnabled(false);
            }
        }
    }

    // Redraw the current variable.
    e.ReviewOnly = 0;
    const int v = e.CurrentVar;
    const int n = std::clamp<int>(s.vars.NumLevels(v), 0, 10);
    QString name = Q(s.vars.VarName(v)).toUpper();
    int lead = 0;
    while (lead < name.size() && name[lead] == QLatin1Char(' ')) ++lead;
    lblVarName->setText(QStringLiteral("The variable ") + name.mid(lead) + QStringLiteral(" has the following levels:"));
    const bool viewing = e.ViewMode == 1;
    if (!viewing) TryFocus(txtVariable);
    const int shown = viewing ? n : std::min(n + 1, 10);
    for (int k = 1; k <= 10; ++k) {
        QLabel* lab = lblVarLevel[k];
        const bool on = k <= shown;
        if (on || viewing) lab->setText(QStringLiteral("%1. ").arg(k) + Q(s.vars.LevelName(v, k)));
        lab->setVisible(on);
        lab->setEnabled(on);
        if (on) Highlight(lab, false);
    }
    if (!viewing && n < 10) lblVarLevel[n + 1]->setText(kFreeSlot);
    Highlight(lblVarName, false);
    lblInstrVar->setVisible(!(n >= 6 || viewing));
}

void ParamScreen::lblVarName_Click() {
    ParamEditState& e = E();
    if (e.ViewMode != 1) {
        Highlight(lblVarName, true);
        TryFocus(txtVariable);
    }
    ClearLevelHighlights();
    e.VarEditIndex = 0;
    lblVar1->setText(VarPrompt(e.CurrentVar));
}

void ParamScreen::lblVarLevel_Click(int k) {
    ParamEditState& e = E();
    ClearLevelHighlights();
    if (e.ViewMode != 1) {
        txtVariable->clear();
        TryFocus(txtVariable);
        Highlight(lblVarLevel[k], true);
    }
    Highlight(lblVarName, false);
    e.VarEditIndex = static_cast<I16>(k);
    lblVar1->setText(LevelPrompt(k));
}

void ParamScreen::cmdAddVar_Click() {
    AppState& s = S();
    ParamEditState& e = E();
    const int n = s.params.NumVars;
    if (n >= 10) {
        Tell(kMaxVars, MsgIcon::Exclamation);
        return;
    }
    if (n >= 1 && s.vars.VarName(n).empty()) {
        Tell(S8(QStringLiteral("You cannot add new variable %1 until you have filled in at least a name for variable %2.")
                    .arg(n + 1)
                    .arg(n)),
             MsgIcon::Exclamation);
        TryFocus(txtVariable);
        return;
    }
    lblVarName->clear();
    Highlight(lblVarName, true);
    const int cv = std::clamp<int>(e.CurrentVar, 1, 10);
    const int shown = std::min(s.vars.NumLevels(cv) + 1, 10);
    for (int k = 1; k <= shown; ++k) {
        lblVarLevel[k]->hide();
        lblVarLevel[k]->clear();
    }
    e.VarEditIndex = 0;
    s.params.NumVars = static_cast<I16>(n + 1);
    e.CurrentVar = s.params.NumVars;
    cmdReview->setEnabled(true);
    lblVar1->setText(VarPrompt(s.params.NumVars));
    txtVariable->clear();
    TryFocus(txtVariable);
}

void ParamScreen::cmdReview_Click() {
    AppState& s = S();
    ParamEditState& e = E();
    ClearLevelHighlights();
    e.CurrentVar = e.CurrentVar >= s.params.NumVars ? I16{1} : static_cast<I16>(e.CurrentVar + 1);
    lblVar1->setText(VarPrompt(e.CurrentVar));
    e.VarEditIndex = 0;
    e.ReviewOnly = 1;
    VarEnter();
    if (e.ViewMode != 1) {
        Highlight(lblVarName, true);
        txtVariable->clear();
        TryFocus(txtVariable);
    }
}

}  // namespace velk
