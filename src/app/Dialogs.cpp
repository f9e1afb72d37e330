#include "app/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QListView>
#include <QSettings>
#include <QStyle>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <sys/stat.h>

#include "app/Widgets.h"
#include "common/FileError.h"

namespace velk {

int ShowFailure(Dialogs& dialogs, int number, const QString& description) {
    switch (number) {
        case kErrReadPastEnd: {
            // The file and what is wrong with it go on a line under the fixed text.
            QString text = QStringLiteral("This is not a valid file format.  Please select a different file.");
            if (!description.isEmpty()) text += QLatin1Char('\n') + description;
            dialogs.Say(text, Buttons::Ok, Icon::Exclamation);
            return 1;
        }
        case kErrFileTooLarge:
            // The description names the file, its size and the limit; there is nothing to retry.
            dialogs.Say(description, Buttons::Ok, Icon::Exclamation);
            return 1;
        case kErrDialogCancelled:
            return 0;
        default: {
            QString text = number == kErrPathNotFound
                               ? QStringLiteral("Path not found.  Please verify that the correct disk is in the drive.")
                               : description;
            Answer a = dialogs.Say(text, Buttons::RetryCancel, Icon::Exclamation, QStringLiteral("VELK"), Answer::Retry);
            return a == Answer::Retry ? 1 : 0;
        }
    }
}

static QMessageBox::StandardButton ToStd(Answer a) {
    switch (a) {
        case Answer::Ok: return QMessageBox::Ok;
        case Answer::Yes: return QMessageBox::Yes;
        case Answer::No: return QMessageBox::No;
        case Answer::Cancel: return QMessageBox::Cancel;
        case Answer::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

namespace {

QMessageBox::Icon BoxIcon(Icon icon) {
    switch (icon) {
        case Icon::None: return QMessageBox::NoIcon;
        case Icon::Information: return QMessageBox::Information;
        case Icon::Exclamation: return QMessageBox::Warning;
        case Icon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons BoxButtons(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return QMessageBox::Ok;
        case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

Answer FromStd(int button, Buttons buttons) {
    switch (button) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Retry: return Answer::Retry;
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Ok: return Answer::Ok;
        default: break;
    }
    // Closed with Escape or the close box.
    if (buttons == Buttons::YesNo) return Answer::No;
    if (buttons == Buttons::Ok) return Answer::Ok;
    return Answer::Cancel;
}

// A message too tall for the screen (the subjects of a large run listed one after another):
// its text scrolls inside a window that fits the screen; the last sentence and the buttons
// stay in view under it.
Answer LongMessage(const MessageRequest& r, const QRect& room) {
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("longMessage"));
    box.setWindowTitle(r.title);
    auto* layout = new QGridLayout(&box);
    const QMessageBox::Icon icon = BoxIcon(r.icon);
    if (icon != QMessageBox::NoIcon) {
        QLabel* picture = MakeTextLabel(&box, "messageIcon");
        const QStyle::StandardPixmap which = icon == QMessageBox::Critical  ? QStyle::SP_MessageBoxCritical
                                           : icon == QMessageBox::Warning   ? QStyle::SP_MessageBoxWarning
                                           : icon == QMessageBox::Question  ? QStyle::SP_MessageBoxQuestion
                                                                            : QStyle::SP_MessageBoxInformation;
        const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        picture->setPixmap(box.style()->standardIcon(which, nullptr, &box).pixmap(side, side));
        layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    }
    // The closing sentence: what follows the last sentence break, when the text has one.
    QString body = r.text, closing;
    const qsizetype cut = r.text.lastIndexOf(QStringLiteral(".  "), r.text.size() - 4);
    if (cut > 0) {
        body = r.text.left(cut + 1);
        closing = r.text.mid(cut + 3);
    }
    auto* list = new QPlainTextEdit(body, &box);
    list->setObjectName(QStringLiteral("messageText"));
    list->setReadOnly(true);
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setBackgroundRole(QPalette::Window);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(list, 0, 1);
    QLabel* last = MakeTextLabel(&box, "messageClosing", closing);
    last->setWordWrap(true);
    last->setVisible(!closing.isEmpty());
    layout->addWidget(last, 1, 1);
    auto* buttons = new QDialogButtonBox(&box);
    int answer = -1;
    const QMessageBox::StandardButtons wanted = BoxButtons(r.buttons);
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Retry,
                                          QMessageBox::Cancel}) {
        if (!(wanted & b)) continue;
        QPushButton* button = buttons->addButton(static_cast<QDialogButtonBox::StandardButton>(b));
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &answer, b] {
            answer = b;
            box.accept();
        });
        if (FromStd(b, r.buttons) == r.defaultButton) {
            button->setDefault(true);
            button->setFocus();
        }
    }
    layout->addWidget(buttons, 2, 0, 1, 2);
    const int width = std::min(room.width() * 9 / 10, std::max(480, room.width() / 2));
    const int height = room.height() * 3 / 4;
    box.resize(width, height);
    box.move(room.center() - QPoint(width / 2, height / 2));
    FitToScreen(&box);
    box.exec();
    return FromStd(answer, r.buttons);
}

}  // namespace

Answer QtDialogs::Message(const MessageRequest& r) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(r.title);
    // Messages carry titles, names and file texts as typed: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    box.setIcon(BoxIcon(r.icon));
    box.setStandardButtons(BoxButtons(r.buttons));
    box.setDefaultButton(ToStd(r.defaultButton));
    const QRect room = ScreenRoom(&box);
    // The text's height wrapped about as wide as a message box is.
    const int textHeight =
        QFontMetrics(box.font()).boundingRect(QRect(0, 0, 500, 1 << 24), Qt::TextWordWrap, r.text).height();
    if (textHeight > room.height() / 2) return LongMessage(r, room);
    FitToScreen(&box);
    return FromStd(box.exec(), r.buttons);
}

void QtDialogs::Beep() { QApplication::beep(); }

QString QtFileFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        QStringList patterns = parts[i + 1].trimmed().split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        if (label.isEmpty()) continue;
        filters << (label.contains('(') ? label.section('(', 0, 0).trimmed() : label) + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

namespace {

// Qt's own file dialog (where the desktop offers none) shows Size, Type and Date whole: each
// column as wide as its texts, the dialog widened to hold them beside the names.
class WholeColumns : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        auto* details = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!details || done_) return false;
        done_ = true;
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        // Room for the three columns at their widest usual texts, and for names beside them.
        const QFont font = details->font();
        const int columns = TextPixels(font, QStringLiteral("1023.9 KiB")) + TextPixels(font, QStringLiteral("dat File Folder")) +
                            TextPixels(font, QStringLiteral("31/12/2026 23:59")) + 3 * 2 * 12;
        const int wanted = columns + TextPixels(font, QStringLiteral("Example Serial Position Master.txt")) + 40;
        int width = dialog->width() + std::max(0, wanted - details->viewport()->width());
        width = std::min(width, ScreenRoom(dialog).width() * 9 / 10);
        dialog->resize(width, dialog->height());
        FitToScreen(dialog);
        return false;
    }

private:
    bool done_ = false;
};

// Qt's own file dialog keeps its history (folders visited, the side bar's places, its column
// widths) in QtProject.conf of the user's settings folder, which every Qt program shares, and
// opens that file blocking: a pipe there would freeze every file dialog, and what another
// program wrote there would be read unchecked. The program's dialogs open in the folder they
// name, each as the first, so Qt's settings point where nothing can be read or made: under the
// null device. (Where that is no device, a private folder of the run, emptied before each
// dialog and removed at its end.)
void ForgetQtHistory() {
    QString folder = QStringLiteral("/dev/null");
    struct stat null {};
    if (::stat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode)) {
        static QTemporaryDir own(QDir::tempPath() + QStringLiteral("/velk-dialogs-XXXXXX"));
        if (!own.isValid()) return;
        folder = own.path();
        QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            if (!dir.remove(name)) QDir(dir.filePath(name)).removeRecursively();
    }
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) QSettings::setPath(format, scope, folder);
}

// Folder names as Qt's own file dialog shows them in its own places: its side bar's tool tips
// and its "Directory not found" box read a path as markup (a folder named <img src=...> would
// make it open the file named). Here every one of them is shown as typed.
class PlainFolderNames : public QObject {
public:
    explicit PlainFolderNames(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {
        if (auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"))) {
            sidebar_ = sidebar;
            sidebar->viewport()->installEventFilter(this);
        }
        if (auto* look = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
            // Runs before the dialog's own handler of the same choice, which follows at once.
            connect(look, &QComboBox::activated, this, [this, look] { CheckChosenFolder(look); });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !sidebar_ || watched != sidebar_->viewport()) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = sidebar_->indexAt(help->pos());
        const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal), sidebar_->viewport(),
                               sidebar_->visualRect(index));
        }
        return true;
    }

private:
    // A folder of the "Look in" list that is gone: said here as typed, and the dialog's own
    // message is not shown.
    void CheckChosenFolder(QComboBox* look) {
        const QModelIndex index = look->model()->index(look->currentIndex(), look->modelColumn(), look->rootModelIndex());
        QString path = index.data(Qt::UserRole + 1).toUrl().toLocalFile();
        if (path.isEmpty()) path = look->currentText();
        if (path.isEmpty() || QFileInfo(path).isDir()) return;
        if (path.startsWith(QLatin1Char('$')) && QFileInfo(qEnvironmentVariable(qPrintable(path.mid(1)))).isDir()) return;
        look->blockSignals(true);
        QTimer::singleShot(0, this, [this, look, path] {
            look->blockSignals(false);
            MessageRequest r;
            r.text = path + QStringLiteral("\nDirectory not found.\nPlease verify the correct directory name was given.");
            r.icon = Icon::Exclamation;
            r.title = dialog_->windowTitle();
            QtDialogs().Message(r);
        });
    }

    QFileDialog* dialog_;
    QListView* sidebar_ = nullptr;
};

// Qt's own file dialog answers a name it cannot find with a message box that reads the typed
// name as markup (<img src=...> opens the file it names), and its Rename, Delete and New Folder
// show names the same way while they change the user's folders. The program's file dialogs only
// choose: they say a name is not there as typed, and change nothing.
class ChoosingDialog : public QFileDialog {
public:
    ChoosingDialog(const QString& title, const QString& folder, FileMode mode, const QString& filters = QString())
        : QFileDialog((ForgetQtHistory(), QApplication::activeWindow()), title, folder, filters) {
        setFileMode(mode);
        setAcceptMode(AcceptOpen);
        setOption(ReadOnly);
        if (mode == Directory) setOption(ShowDirsOnly);
        new PlainFolderNames(this);
    }

    void accept() override {
        for (const QString& f : selectedFiles()) {
            // Qt takes "$NAME" for the path in that environment variable.
            const QString named = f.startsWith(QLatin1Char('$')) ? qEnvironmentVariable(qPrintable(f.mid(1))) : QString();
            if (QFileInfo::exists(f) || (!named.isEmpty() && QFileInfo::exists(named))) continue;
            const bool folder = fileMode() == Directory;
            MessageRequest r;
            r.text = QFileInfo(f).fileName() + (folder ? QStringLiteral("\nDirectory not found.\nPlease verify the correct directory name was given.")
                                                       : QStringLiteral("\nFile not found.\nPlease verify the correct file name was given."));
            r.icon = Icon::Exclamation;
            r.title = windowTitle();
            QtDialogs().Message(r);
            return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

std::optional<QString> QtDialogs::OpenFile(const QString& title, const QString& initialFolder, const QString& filter) {
    ChoosingDialog dialog(title, initialFolder, QFileDialog::ExistingFile, QtFileFilters(filter));
    dialog.setObjectName(QStringLiteral("openFile"));
    WholeColumns columns;
    dialog.installEventFilter(&columns);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString f = dialog.selectedFiles().first();
    if (f.isEmpty()) return std::nullopt;
    return f;
}

std::optional<QString> QtDialogs::ChooseFolder(const QString& title, const QString& initialFolder) {
    ChoosingDialog dialog(title, initialFolder, QFileDialog::Directory);
    dialog.setObjectName(QStringLiteral("chooseFolder"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QString f = dialog.selectedFiles().value(0);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

}  // namespace velk
