#pragma once
#include <QString>
#include <optional>

namespace velk {

enum class Buttons { Ok, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Exclamation, Critical };
enum class Answer { Ok, Yes, No, Cancel, Retry };

struct MessageRequest {
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    QString title = QStringLiteral("VELK");
    Answer defaultButton = Answer::Ok;
};

// Everything the program asks or tells the user goes through here, so that screens
// can be driven by tests with scripted answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer Message(const MessageRequest& request) = 0;
    virtual void Beep() = 0;
    // A file-open dialog; nullopt when cancelled. filter is "Label|pattern|Label|pattern".
    virtual std::optional<QString> OpenFile(const QString& title, const QString& initialFolder,
                                            const QString& filter) = 0;
    // A folder chooser; nullopt when cancelled.
    virtual std::optional<QString> ChooseFolder(const QString& title, const QString& initialFolder) = 0;

    // Shorthand for a message.
    Answer Say(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
               const QString& title = QStringLiteral("VELK"), Answer def = Answer::Ok) {
        MessageRequest r;
        r.text = text;
        r.buttons = buttons;
        r.icon = icon;
        r.title = title;
        r.defaultButton = def;
        if (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) {
            if (def == Answer::Ok) r.defaultButton = Answer::Yes;
        } else if (buttons == Buttons::RetryCancel && def == Answer::Ok) {
            r.defaultButton = Answer::Retry;
        }
        return Message(r);
    }
};

// The error box shared by the main window and the Param folder dialog: 62 the format
// message with the description (the file and what is wrong) on a line under it (OK), 76
// the path message and any other number its description (Retry and Cancel), a file too large
// its description alone (OK), 32755 nothing. Returns 1 to go on or repeat, 0 when cancelled.
int ShowFailure(Dialogs& dialogs, int number, const QString& description);

// A filter list "Label|pattern|Label|pattern" in Qt's form "Label (pattern);;Label (pattern)".
// "*.*" means every file there, names without a dot included: it becomes "*".
QString QtFileFilters(const QString& filter);

// The real dialogs: QMessageBox and QFileDialog.
class QtDialogs : public Dialogs {
public:
    Answer Message(const MessageRequest& request) override;
    void Beep() override;
    std::optional<QString> OpenFile(const QString& title, const QString& initialFolder,
                                    const QString& filter) override;
    std::optional<QString> ChooseFolder(const QString& title, const QString& initialFolder) override;
};

}  // namespace velk
