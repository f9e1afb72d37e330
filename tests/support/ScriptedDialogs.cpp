/*
 * Implements the scripted dialogs: each call is first appended to the call log, then answered from
 * the front of its own queue (message answers, file paths or folder paths). An empty queue puts
 * the request's text in the unexpected list and returns Cancel or nullopt. The exception is an
 * Ok-only box, which is answered Ok when nothing is queued. Clear resets the queues, the log and
 * the beep count together.
 */
#include "support/ScriptedDialogs.h"

namespace velk {

Answer ScriptedDialogs::Message(const MessageRequest& request) {
    Call c;
    c.kind = QStringLiteral("message");
    c.message = request;
    calls_.push_back(c);
    // An Ok-only box needs no script, but if answers are queued it still takes the front one, so
    // an answer meant for a later question is used up here.
    if (request.buttons == Buttons::Ok && answers_.empty()) return Answer::Ok;
    if (answers_.empty()) {
        unexpected_ << request.text;
        return Answer::Cancel;
    }
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

void ScriptedDialogs::Beep() {
    Call c;
    c.kind = QStringLiteral("beep");
    calls_.push_back(c);
    ++beeps_;
}

std::optional<QString> ScriptedDialogs::OpenFile(const QString& title, const QString& initialFolder,
                                                 const QString& filter) {
    Call c;
    c.kind = QStringLiteral("open");
    c.title = title;
    c.folder = initialFolder;
    c.filter = filter;
    calls_.push_back(c);
    // A queued nullopt and an empty queue both read as cancelled to the caller; only Unexpected()
    // tells them apart.
    if (files_.empty()) {
        unexpected_ << QStringLiteral("file dialog: ") + title;
        return std::nullopt;
    }
    auto f = files_.front();
    files_.pop_front();
    return f;
}

std::optional<QString> ScriptedDialogs::ChooseFolder(const QString& title, const QString& initialFolder) {
    Call c;
    c.kind = QStringLiteral("folder");
    c.title = title;
    c.folder = initialFolder;
    calls_.push_back(c);
    if (folders_.empty()) {
        unexpected_ << QStringLiteral("folder dialog: ") + title;
        return std::nullopt;
    }
    auto f = folders_.front();
    folders_.pop_front();
    return f;
}

QStringList ScriptedDialogs::Messages() const {
    QStringList out;
    for (const auto& c : calls_)
        if (c.kind == QLatin1String("message")) out << c.message.text;
    return out;
}

// Unused scripted answers are dropped too, so AllAnswersUsed() is true afterwards.
void ScriptedDialogs::Clear() {
    answers_.clear();
    files_.clear();
    folders_.clear();
    calls_.clear();
    unexpected_.clear();
    beeps_ = 0;
}

}  // namespace velk
