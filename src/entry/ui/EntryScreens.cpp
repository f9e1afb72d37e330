// The subject screens: building the two frames, their keys and mouse, and the commands
// they offer the other screens.
#include "entry/ui/EntryScreens.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "app/Grid.h"
#include "app/Platform.h"
#include "app/ScrollingLabel.h"
#include "app/Widgets.h"

namespace velk {

namespace {

// A captioned frame: the caption sits in its top border.
QFrame* MakeCaptionFrame(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h) {
    // MakeFrame places the frame at the given twip rectangle. The caption label is then laid over
    // its top border, inset 120 twips on each side and 240 high. A 2055-wide frame therefore gets
    // an 1815-wide caption.
    QFrame* f = MakeFrame(parent, name, l, t, w, h);
    f->setFrameShape(QFrame::StyledPanel);
    QLabel* cap = MakeTextLabel(f, "", caption);
    // Appending "_caption" to the frame's object name (for example "fraPretty_caption") keeps each
    // caption findable by name apart from its frame.
    cap->setObjectName(QString::fromLatin1(name) + QStringLiteral("_caption"));
    PlaceTwips(cap, 120, 0, w - 240, 240);
    return f;
}

// eventFilter uses this test so that only these four keys and Enter are taken from txtInput; every
// other key is typed into the box as usual.
bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// Scales the label's current point size instead of setting a fixed one. Under the frames' 8-point
// font, a scale of 1.6 gives a 12.8-point bold heading and 1.5 gives 12 points.
void Bold(QLabel* l, double scale) {
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
}

}  // namespace

// Both frames must exist before ConnectAll, since it connects their buttons. The shell command
// names are registered last, once every handler they reach has its widgets.
EntryScreens::EntryScreens(Shell& shell) : QObject(shell.WorkArea()), shell_(shell) {
    setObjectName(QStringLiteral("EntryScreens"));
    BuildSubInfo();
    BuildInput();
    ConnectAll();

    // reg wraps a parameterless member function in a lambda that captures this, so the shell can
    // later run the handler by its name alone.
    auto reg = [this](const char* name, void (EntryScreens::*f)()) {
        shell_.RegisterCommand(QString::fromLatin1(name), [this, f] { (this->*f)(); });
    };
    reg("mnuEnter_Click", &EntryScreens::mnuEnter_Click);
    reg("Initialize", &EntryScreens::Initialize);
    reg("BringItUp", &EntryScreens::BringItUp);
    reg("SetGrid", &EntryScreens::SetGrid);
    reg("Redraw", &EntryScreens::Redraw);
    reg("EraseSub", &EntryScreens::EraseSub);
    reg("movedown", &EntryScreens::movedown);
    reg("MoveUp", &EntryScreens::MoveUp);
    reg("mnuSkip_Click", &EntryScreens::mnuSkip_Click);
    reg("mnuBlank_Click", &EntryScreens::mnuBlank_Click);
    reg("mnuSave_Click", &EntryScreens::mnuSave_Click);
    reg("mnuOld_Click", &EntryScreens::mnuOld_Click);
    reg("mnuUnfinished_Click", &EntryScreens::mnuUnfinished_Click);
    reg("Recover", &EntryScreens::Recover);
    reg("mnuautosave_Click", &EntryScreens::mnuautosave_Click);
    reg("DropAutosave", &EntryScreens::DropAutosave);
    reg("GridQueryUnload", &EntryScreens::GridQueryUnload);
}

EntryScreens::~EntryScreens() = default;

// The mode is read straight from the heading's text. Initialize and cmdCancel_Click set "Subject
// Information", which reads as 'S'. An empty heading gives a null QChar, which matches none of
// 'S', 'R' or 'U'.
QChar EntryScreens::Mode() const {
    const QString h = lblSubInfo->text();
    return h.isEmpty() ? QChar() : h.at(0);
}

// The topic is stored per widget, and this object becomes the widget's event filter so that right
// presses on it reach eventFilter. A second call for the same widget replaces the earlier topic.
void EntryScreens::HelpTopic(QWidget* w, int topic) {
    helpTopics_.insert(w, topic);
    w->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------
// fraSubInfo

void EntryScreens::BuildSubInfo() {
    // The frame starts 100 twips left of and 120 above the work area's origin, so its own border
    // falls outside the visible area.
    fraSubInfo = MakeFrame(shell_.WorkArea(), "fraSubInfo", -100, -120, 7215, 6270);
    // The positions in twips were laid out for an 8-point sans-serif face.
    QFont small = fraSubInfo->font();
    // Setting the 8-point size on the frame lets every child that has no font of its own inherit
    // it. Bold then scales the headings from that size.
    small.setPointSize(8);
    fraSubInfo->setFont(small);
    QFrame* f = fraSubInfo;

    lblSubInfo = MakeLabel(f, "lblSubInfo", QStringLiteral("Subject Information"), 720, 480, 5295, 615);
    lblSubInfo->setWordWrap(false);
    lblSubInfo->setAlignment(Qt::AlignCenter);
    Bold(lblSubInfo, 1.6);
    // Four lines: the Read Old Data prompt needs them at the interface font.
    lblSnmbr2 = MakeLabel(f, "lblSnmbr2", QString(), 1080, 1560, 4455, 855);
    lblSnmbr2->hide();
    lblSnmbr = MakeLabel(f, "lblSnmbr", QStringLiteral("Please enter the subject identifier:"), 1080, 2640, 3015, 255);
    txtSub = MakeBox(f, "txtSub", 4200, 2490, 1935, 405);
    lblSnmbr1 = MakeLabel(f, "lblSnmbr1",
                          QStringLiteral("NOTE: Cannot be blank nor can the ID be greater than 20") + QString(17, ' ') +
                              QStringLiteral("characters."),
                          1080, 3360, 4335, 495);

    // fraVariables covers the rectangle from 600,1200 to 6255,4695. The id prompt, box and note
    // all lie inside it, so when it is shown and raised the level step hides the id step.
    fraVariables = MakeFrame(f, "fraVariables", 600, 1200, 5655, 3495);
    lblVars = MakeScrollingLabel(fraVariables, "lblVars", QString(), 120, 240, 5415, 2535);
    lblVarLev = MakeLabel(fraVariables, "lblVarLev", QStringLiteral("Please enter variable level here -------------->"),
                          720, 2880, 3975, 375);
    txtInfo = MakeBox(fraVariables, "txtInfo", 4680, 2880, 615, 375);
    fraVariables->hide();

    // The bottom row shares the top coordinate 5160. cmdBrowse covers the same span as Back and
    // Next together (2160 to 4215), and cmdOK covers exactly the same rectangle as cmdEntered.
    // Only one control of each pair is meant to be visible or on top at a time.
    lblStep1 = MakeLabel(f, "lblStep1", QStringLiteral("Step"), 720, 4800, 975, 375);
    lblInfCtr = MakeLabel(f, "lblInfCtr", QStringLiteral("1 of 1"), 240, 5160, 1815, 495);
    lblInfCtr->setAlignment(Qt::AlignCenter);
    cmdBack = MakeButton(f, "cmdBack", QStringLiteral("<<Back"), 2160, 5160, 975, 495);
    cmdNext = MakeButton(f, "cmdNext", QStringLiteral("Next >>"), 3240, 5160, 975, 495);
    cmdBrowse = MakeButton(f, "cmdBrowse", QStringLiteral("Browse"), 2160, 5160, 2055, 495);
    cmdBrowse->hide();
    cmdEntered = MakeButton(f, "cmdEntered", QStringLiteral("Done!"), 4320, 5160, 975, 495);
    cmdOK = MakeButton(f, "cmdOK", QStringLiteral("OK"), 4320, 5160, 975, 495);
    cmdOK->raise();  // OK lies in front of Done!
    cmdCancel = MakeButton(f, "cmdCancel", QStringLiteral("Cancel"), 5400, 5160, 975, 495);
    lblProjectName_0 = MakeLabel(f, "lblProjectName_0", QString(), 720, 5760, 5295, 255);
    lblProjectName_0->setWordWrap(false);

    // These are the starting states only. Initialize resets Next, Done! and OK from the number of
    // variables each time the screen opens.
    cmdBack->setEnabled(false);
    cmdEntered->setEnabled(false);
    cmdOK->setEnabled(false);
    fraSubInfo->hide();

    HelpTopic(cmdCancel, 580);
    // These boxes get the filter but no help topic. Their key presses are routed by eventFilter,
    // and a right press on them finds no topic and passes on.
    txtSub->installEventFilter(this);
    txtInfo->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------
// fraInput

void EntryScreens::BuildInput() {
    // This frame uses the same origin offsets as fraSubInfo but is 240 twips wider and taller, and
    // it gets the same 8-point base font.
    fraInput = MakeFrame(shell_.WorkArea(), "fraInput", -100, -120, 7455, 6510);
    QFont small = fraInput->font();
    small.setPointSize(8);
    fraInput->setFont(small);
    QFrame* f = fraInput;

    lblTUpdate = MakeLabel(f, "lblTUpdate", QStringLiteral("Test 1"), 360, 120, 1215, 375);
    lblTUpdate->setWordWrap(false);
    Bold(lblTUpdate, 1.5);

    // The grid is placed at 360,600, to the left of the Tools, Minute Bump and information frames,
    // which all start at 3240.
    grdInput = new Grid(f);
    grdInput->setObjectName(QStringLiteral("grdInput"));
    PlaceTwips(grdInput, 360, 600, 2775, 4095);
    // Seven X's (not taken) are wider than the Minute and Rating columns: as many whole X's as
    // fit are drawn, never a cut letter or "XX...".
    grdInput->CutAtWholeCharacters();

    fraPretty = MakeCaptionFrame(f, "fraPretty", QStringLiteral("Tools"), 3240, 480, 2055, 855);
    cmdInsert = MakeButton(fraPretty, "cmdInsert", QStringLiteral("&Insert"), 120, 240, 855, 495);
    cmdDelete = MakeButton(fraPretty, "cmdDelete", QStringLiteral("&Delete"), 1080, 240, 855, 495);

    framinbump = MakeCaptionFrame(f, "framinbump", QStringLiteral("Minute Bump"), 5400, 480, 1335, 855);
    cmdminadd = MakeButton(framinbump, "cmdminadd", QStringLiteral("+"), 120, 240, 495, 435);
    cmdminmin = MakeButton(framinbump, "cmdminmin", QStringLiteral("-"), 720, 240, 495, 435);

    fraInformation = MakeCaptionFrame(f, "fraInformation", QStringLiteral("Subject Information"), 3240, 1440, 3495, 2535);
    lblThisOne = MakeScrollingLabel(fraInformation, "lblThisOne", QString(), 120, 240, 3255, 2175);

    fraHelp = MakeFrame(f, "fraHelp", 3240, 4080, 3495, 615);
    fraHelp->setFrameShape(QFrame::StyledPanel);
    lblHelp = MakeLabel(fraHelp, "lblHelp", QStringLiteral("Right click something for fast help about it"), 120, 240,
                        3255, 255);

    lblInstruct = MakeLabel(f, "lblInstruct", QString(), 360, 4800, 3135, 375);
    // The arrow to the entry box is as long as the label's two lines hold at the interface font.
    const QString instruct = QStringLiteral("Please enter information to go into the selected cell here ");
    // The arrow starts at 36 dashes and loses one at a time while the word-wrapped text is taller
    // than the label's content area (375 twips high). It never drops below 3 dashes. For example,
    // if 36 dashes wrap to a third line, the loop shortens the arrow until the text fits in two.
    int dashes = 36;
    auto arrow = [&] { return WholeArrows(instruct + QString(dashes, '-') + QStringLiteral(">")); };
    const QFontMetrics fm(lblInstruct->font());
    while (dashes > 3 && fm.boundingRect(lblInstruct->contentsRect(), Qt::TextWordWrap, arrow()).height() >
                             lblInstruct->contentsRect().height())
        --dashes;
    lblInstruct->setText(arrow());
    txtInput = MakeBox(f, "txtInput", 3480, 4920, 495, 375);
    cmdDone = MakeButton(f, "cmdDone", QStringLiteral("Done with Test 1"), 360, 5400, 1815, 495);
    cmdFinished = MakeButton(f, "cmdFinished", QStringLiteral("Done with all Tests!"), 2280, 5400, 1695, 495);
    cmdSubCancel = MakeButton(f, "cmdSubCancel", QStringLiteral("Cancel"), 5520, 5400, 1215, 495);

    // Parenting the timer to fraInput ties its lifetime to that frame. Its interval is set here,
    // but it is not started.
    tmrAutoSave = new QTimer(f);
    tmrAutoSave->setObjectName(QStringLiteral("tmrAutoSave"));
    tmrAutoSave->setInterval(30000);

    fraInput->hide();

    // fraInput's topic covers right presses on its empty area. The frame test in eventFilter keeps
    // this topic from answering presses that a child passes up.
    HelpTopic(fraInput, 590);
    HelpTopic(lblInstruct, 590);
    HelpTopic(fraHelp, 518);
    HelpTopic(lblHelp, 518);
    HelpTopic(lblThisOne, 560);
    HelpTopic(cmdInsert, 500);
    HelpTopic(cmdDelete, 510);
    HelpTopic(cmdminadd, 520);
    HelpTopic(cmdminmin, 530);
    HelpTopic(cmdDone, 540);
    HelpTopic(cmdFinished, 550);
    HelpTopic(cmdSubCancel, 580);
    // Key events go to the grid widget itself, while mouse presses arrive at its viewport, so both
    // are filtered.
    txtInput->installEventFilter(this);
    grdInput->installEventFilter(this);
    grdInput->viewport()->installEventFilter(this);
}

void EntryScreens::ConnectAll() {
    connect(cmdNext, &QPushButton::clicked, this, &EntryScreens::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &EntryScreens::cmdBack_Click);
    connect(cmdOK, &QPushButton::clicked, this, &EntryScreens::cmdOK_Click);
    connect(cmdEntered, &QPushButton::clicked, this, &EntryScreens::cmdEntered_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &EntryScreens::cmdCancel_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &EntryScreens::cmdBrowse_Click);

    connect(cmdDone, &QPushButton::clicked, this, &EntryScreens::cmdDone_Click);
    connect(cmdInsert, &QPushButton::clicked, this, &EntryScreens::cmdInsert_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &EntryScreens::cmdDelete_Click);
    connect(cmdminadd, &QPushButton::clicked, this, &EntryScreens::cmdminadd_Click);
    connect(cmdminmin, &QPushButton::clicked, this, &EntryScreens::cmdminmin_Click);
    connect(cmdFinished, &QPushButton::clicked, this, &EntryScreens::cmdFinished_Click);
    connect(cmdSubCancel, &QPushButton::clicked, this, &EntryScreens::cmdSubCancel_Click);
    connect(tmrAutoSave, &QTimer::timeout, this, &EntryScreens::tmrAutoSave_Timer);
    // The key event argument is dropped, and grdInput_KeyDown works from the grid's own state.
    // eventFilter also calls it on each key release of the grid.
    connect(grdInput, &Grid::KeyDown, this, [this](QKeyEvent*) { grdInput_KeyDown(); });

    auto menu = [this](const char* name, void (EntryScreens::*f)()) {
        // A menu item the shell does not know by that name is skipped silently and left
        // unconnected.
        if (QAction* a = shell_.MenuItem(QString::fromLatin1(name))) connect(a, &QAction::triggered, this, f);
    };
    menu("mnuEnter", &EntryScreens::mnuEnter_Click);
    menu("mnuSkip", &EntryScreens::mnuSkip_Click);
    menu("mnuBlank", &EntryScreens::mnuBlank_Click);
    menu("mnuSave", &EntryScreens::mnuSave_Click);
    menu("mnuOld", &EntryScreens::mnuOld_Click);
    menu("mnuUnfinished", &EntryScreens::mnuUnfinished_Click);
    menu("mnuautosave", &EntryScreens::mnuautosave_Click);
}

// ---------------------------------------------------------------------------------------
// Keys and mouse

bool EntryScreens::eventFilter(QObject* watched, QEvent* event) {
    // The grid's key event also on key up: the grid may take the focus back while it moves.
    if (event->type() == QEvent::KeyRelease && watched == grdInput) {
        // Returning false lets the grid still receive the release.
        grdInput_KeyDown();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == txtSub) {
            // Only Enter is taken from txtSub; all other keys edit the id normally.
            if (!IsEnter(key)) return false;
            txtSub_KeyDown(key);
            return true;  // no beep
        }
        if (watched == txtInfo) {
            // txtInfo_KeyDown sees every key, because it can enable Done! and OK on the last step,
            // but only Enter is swallowed.
            txtInfo_KeyDown(key);
            return IsEnter(key);
        }
        if (watched == txtInput) {
            // Enter and the arrows are swallowed so the line edit's own cursor does not move when
            // these keys act on the grid.
            if (!IsEnter(key) && !IsArrow(key)) return false;
            txtInput_KeyDown(key);
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Buttons are coded as 1 for left, 2 for right and 4 for any other button, which matches
        // the codes grdInput_MouseDown expects.
        const int button = mouse->button() == Qt::LeftButton ? 1 : mouse->button() == Qt::RightButton ? 2 : 4;
        // Every button on the grid's viewport goes to grdInput_MouseDown, but only a right press
        // is consumed.
        if (watched == grdInput->viewport()) {
            grdInput_MouseDown(button);
            // A right click shows help and leaves the cursor where it is.
            return button == 2;
        }
        // Other objects handle only right presses, and only if HelpTopic registered them. The text
        // boxes and the grid have no topic and fall through.
        if (button != 2) return false;
        auto topic = helpTopics_.constFind(watched);
        if (topic == helpTopics_.constEnd()) return false;
        // A frame answers only for itself, not for a control of its own passing the click on.
        if (auto* frame = qobject_cast<QFrame*>(watched); frame && !qobject_cast<QLabel*>(watched))
            if (frame->childAt(mouse->position().toPoint())) return false;
        // The click is consumed after the shell shows the topic, so no further handler sees it.
        shell_.ContextHelp(*topic);
        return true;
    }
    // Events of any other kind are left to QObject, which does not stop them.
    return QObject::eventFilter(watched, event);
}

}  // namespace velk
