#include "app/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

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

Answer QtDialogs::Message(const MessageRequest& r) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(r.title);
    // Messages carry titles, names and file texts as typed: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    switch (r.icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    switch (r.buttons) {
        case Buttons::Ok: b = QMessageBox::Ok; break;
        case Buttons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
        case Buttons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case Buttons::RetryCancel: b = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(b);
    box.setDefaultButton(ToStd(r.defaultButton));
    switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Retry: return Answer::Retry;
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Ok: return Answer::Ok;
        default: break;
    }
    // Closed with Escape or the close box.
    if (r.buttons == Buttons::YesNo) return Answer::No;
    if (r.buttons == Buttons::Ok) return Answer::Ok;
    return Answer::Cancel;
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

std::optional<QString> QtDialogs::OpenFile(const QString& title, const QString& initialFolder, const QString& filter) {
    QString f = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, initialFolder, QtFileFilters(filter));
    if (f.isEmpty()) return std::nullopt;
    return f;
}

std::optional<QString> QtDialogs::ChooseFolder(const QString& title, const QString& initialFolder) {
    QString f = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initialFolder);
    if (f.isEmpty()) return std::nullopt;
    return f;
}

}  // namespace velk
