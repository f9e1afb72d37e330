/*
 * Shows help topics read from a help file in three ways: a frameless pop-up at the pointer for a
 * control's context number, one separate window with contents and index lists beside the topic
 * text, and the About box. HelpViewer registers with the shell as the context-help handler and as
 * the Topics and About commands. On each help request it reads the file again through Read, which
 * reports a failure in a message box and yields nothing, then hands the loaded file to a new
 * HelpPopup or to the single HelpWindow it keeps. All three windows are held through QPointer, so
 * a window that was closed and deleted reads as null.
 */
#include "project/ui/HelpViewer.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWindow>

#include "app/Platform.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "project/ui/AboutBox.h"

namespace velk {

namespace {

// Caption of the message boxes raised by the viewer.
const QString kTitle = QStringLiteral("VELK");
// "Help on Measures" opens the help window at this topic rather than a pop-up.
constexpr int kMeasuresTopic = 600;


// The topic's text as HTML: an empty line starts a paragraph, a line end breaks the line.
QString TopicHtml(const HelpTopic& topic) {
    QString html = QStringLiteral("<h3>") + Q(topic.title).toHtmlEscaped() + QStringLiteral("</h3>");
    // Splitting on blank lines and skipping empty pieces means extra blank lines make no empty
    // paragraphs; title "T" with text "a\nb\n\nc" becomes <h3>T</h3><p>a<br>b</p><p>c</p>.
    for (const QString& paragraph : Q(topic.text).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        // Escaping comes before the <br> insertion so the inserted tags stay markup, and trimming
        // removes the line ends at a paragraph's edges so they become no stray breaks.
        QString lines = paragraph.trimmed().toHtmlEscaped();
        lines.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += QStringLiteral("<p>") + lines + QStringLiteral("</p>");
    }
    return html;
}

// Its own window, kept above the main window.
void KeepAbove(QWidget* w, QWidget* main) {
    // winId() makes the widget create its native window, so windowHandle() is non-null for the
    // transient-parent link; when the main window has no handle the link is skipped and the window
    // floats freely.
    w->winId();
    if (main && main->windowHandle() && w->windowHandle()) w->windowHandle()->setTransientParent(main->windowHandle());
}

}  // namespace

// ---- pop-up ----

HelpPopup::HelpPopup(const HelpTopic& topic, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), number_(topic.number) {
    setObjectName(QStringLiteral("HelpPopup"));
    // The pop-up deletes itself when closed, which is why HelpViewer holds it only through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // Tooltip colours from the current palette, so the pop-up looks like a tooltip in any style.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    QLabel* title = MakeTextLabel(this, "lblHelpTitle", Q(topic.title));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QLabel* text = MakeTextLabel(this, "lblHelpText", Q(topic.text));
    text->setWordWrap(true);
    // Both labels get the same fixed width so the text wraps at that width and adjustSize then
    // takes the height from the wrapped text.
    const int width = Twips(5400);
    title->setFixedWidth(width);
    text->setFixedWidth(width);
    layout->addWidget(title);
    layout->addWidget(text);
    adjustSize();
}

// ---- contents and index ----

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    // Closing deletes the window; the next Help > Topics builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("VELK Help"));
    resize(Twips(10800), Twips(7200));
    FitToScreen(this);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabHelp"));
    lstContents_ = new QListWidget;
    lstContents_->setObjectName(QStringLiteral("lstContents"));
    tabs->addTab(lstContents_, QStringLiteral("Contents"));

    auto* index = new QWidget;
    auto* indexLayout = new QVBoxLayout(index);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    txtIndex_ = new QLineEdit;
    txtIndex_->setObjectName(QStringLiteral("txtIndex"));
    txtIndex_->setPlaceholderText(QStringLiteral("Type the first letters of a topic"));
    lstIndex_ = new QListWidget;
    lstIndex_->setObjectName(QStringLiteral("lstIndex"));
    indexLayout->addWidget(txtIndex_);
    indexLayout->addWidget(lstIndex_);
    tabs->addTab(index, QStringLiteral("Index"));

    txtTopic_ = new QTextBrowser;
    txtTopic_->setObjectName(QStringLiteral("txtTopic"));

    auto* split = new QSplitter;
    split->addWidget(tabs);
    split->addWidget(txtTopic_);
    split->setStretchFactor(1, 2);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(split);

    // Each item carries its topic number in Qt::UserRole, so choosing an entry in either list
    // shows that topic; the null item sent while a list empties is ignored.
    for (QListWidget* list : {lstContents_, lstIndex_})
        connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (item) ShowTopic(item->data(Qt::UserRole).toInt());
        });
    connect(txtIndex_, &QLineEdit::textChanged, this, [this] { txtIndex_Change(); });
}

void HelpWindow::SetHelp(HelpFile help, int number) {
    // help_ is replaced before the lists are filled, so the topics that Index() points to belong
    // to the new file.
    help_ = std::move(help);
    shown_ = 0;
    // Signals are blocked while the lists empty so the item changes do not call ShowTopic halfway
    // through the refill.
    for (QListWidget* list : {lstContents_, lstIndex_}) {
        QSignalBlocker block(list);
        list->clear();
    }
    auto add = [](QListWidget* list, const HelpTopic& t) {
        auto* item = new QListWidgetItem(Q(t.title), list);
        item->setData(Qt::UserRole, t.number);
    };
    for (const HelpTopic& t : help_.Topics()) add(lstContents_, t);
    for (const HelpTopic* t : help_.Index()) add(lstIndex_, *t);
    // A number the file lacks falls back to the first topic; Help > Topics passes 0 and so opens
    // at the first topic. A file with no topics leaves the number as it is, and ShowTopic then
    // blanks the text.
    if (!help_.Find(number) && !help_.Topics().empty()) number = help_.Topics().front().number;
    ShowTopic(number);
}

void HelpWindow::ShowTopic(int number) {
    const HelpTopic* topic = help_.Find(number);
    // An unknown number blanks the text and leaves shown_ at the previous topic.
    if (!topic) {
        txtTopic_->clear();
        return;
    }
    shown_ = number;
    txtTopic_->setHtml(TopicHtml(*topic));
    // Blocked so that selecting the matching contents row does not come back into ShowTopic; the
    // index list is not moved to match.
    QSignalBlocker block(lstContents_);
    for (int i = 0; i < lstContents_->count(); ++i)
        if (lstContents_->item(i)->data(Qt::UserRole).toInt() == number) {
            lstContents_->setCurrentRow(i);
            break;
        }
}

void HelpWindow::txtIndex_Change() {
    const QString typed = txtIndex_->text().trimmed();
    // An empty or all-blank box leaves the index selection where it is.
    if (typed.isEmpty()) return;
    // The first title that starts with the typed text, ignoring case, is selected; selecting it
    // goes through currentItemChanged to ShowTopic. With no match nothing changes.
    for (int i = 0; i < lstIndex_->count(); ++i)
        if (lstIndex_->item(i)->text().startsWith(typed, Qt::CaseInsensitive)) {
            lstIndex_->setCurrentRow(i);
            lstIndex_->scrollToItem(lstIndex_->item(i));
            return;
        }
}

// ---- the viewer ----

HelpViewer::HelpViewer(Shell& shell) : QObject(shell.WorkArea()), shell_(shell) {
    setObjectName(QStringLiteral("HelpViewer"));
    // All context-help requests that reach the shell come to ShowContext.
    shell_.SetContextHelpViewer([this](int number) { ShowContext(number); });
    shell_.RegisterCommand(QStringLiteral("mnuTopics_Click"), [this] { mnuTopics_Click(); });
    shell_.RegisterCommand(QStringLiteral("mnuAbout_Click"), [this] { mnuAbout_Click(); });
    // The menu actions are connected only when the shell has them; the named commands are
    // registered either way.
    if (QAction* a = shell_.MenuItem(QStringLiteral("mnuTopics")))
        connect(a, &QAction::triggered, this, [this] { mnuTopics_Click(); });
    if (QAction* a = shell_.MenuItem(QStringLiteral("mnuAbout")))
        connect(a, &QAction::triggered, this, [this] { mnuAbout_Click(); });
}

HelpViewer::~HelpViewer() {
    // The windows are top-level windows of their own; they go with the main window.
    delete popup_.data();
    delete window_.data();
    delete about_.data();
}

// Null when the shell has no work area; the pop-up and About box are then made without a parent.
QWidget* HelpViewer::MainWindow() const { return shell_.WorkArea() ? shell_.WorkArea()->window() : nullptr; }

// Only FileError is caught: the path-not-found number gives the "could not be found" text, any
// other number "could not be read".
std::optional<HelpFile> HelpViewer::Read(const QString& path) {
    try {
        return HelpFile::Load(path.toStdString());
    } catch (const FileError& e) {
        const QString text = e.Number() == kErrPathNotFound
                                 ? QStringLiteral("The help file '") + path +
                                       QStringLiteral("' could not be found.  Help is not available.")
                                 : QStringLiteral("The help file '") + path +
                                       QStringLiteral("' could not be read.  Help is not available.");
        shell_.Dlg().Say(text, Buttons::Ok, Icon::Exclamation, kTitle);
        return std::nullopt;
    }
}

void HelpViewer::ShowContext(int number) {
    // Number 0 means no topic and shows nothing.
    if (number == 0) return;
    QString path = shell_.HelpFile();
    // Without a help file set in the shell, VELK2.hlp in the program folder is used.
    if (path.isEmpty()) path = Q(JoinPath(ProgramFolder().toStdString(), "VELK2.hlp"));
    if (number == kMeasuresTopic) {
        OpenWindow(path, number);
        return;
    }
    std::optional<HelpFile> help = Read(path);
    if (!help) return;
    const HelpTopic* topic = help->Find(number);
    if (!topic) {
        shell_.Dlg().Say(QStringLiteral("There is no help for this item in the help file '") + path +
                             QStringLiteral("'."),
                         Buttons::Ok, Icon::Exclamation, kTitle);
        return;
    }
    delete popup_.data();  // one pop-up at a time
    popup_ = new HelpPopup(*topic, MainWindow());
    // At the pointer, kept on the screen.
    QPoint at = QCursor::pos() + QPoint(8, 8);
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect room = screen->availableGeometry();
        // Clamps the pop-up into the available area: with a right edge of 1919, a width of 300 and
        // the pointer at x 1800, x becomes min(1808, 1619) = 1619. A pop-up wider than the screen
        // is pinned to the left edge.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - popup_->width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - popup_->height())));
    }
    popup_->move(at);
    FitToScreen(popup_);
    popup_->show();
}

// Always the program folder's file, whatever help file the shell holds; topic 0 opens at the first
// topic.
void HelpViewer::mnuTopics_Click() { OpenWindow(Q(JoinPath(ProgramFolder().toStdString(), "VELK2.hlp")), 0); }

void HelpViewer::OpenWindow(const QString& path, int number) {
    std::optional<HelpFile> help = Read(path);
    if (!help) return;
    // One help window is reused; it is made without a parent, so it is a top-level window, and it
    // is tied to the main window only when first made.
    if (!window_) {
        window_ = new HelpWindow(nullptr);
        KeepAbove(window_, MainWindow());
    }
    // The file just read replaces the window's contents each time, so edits to the file show on
    // the next open.
    window_->SetHelp(std::move(*help), number);
    BringToFront(window_);
}

void HelpViewer::mnuAbout_Click() {
    // The About box is made once and kept until closed; a second click only brings it forward.
    if (!about_) {
        // A window of its own over the main window, centred on it.
        about_ = new AboutBox(MainWindow());
        CentreOnOwner(about_);
    }
    BringToFront(about_);
}

}  // namespace velk
