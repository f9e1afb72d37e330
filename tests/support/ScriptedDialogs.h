#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "app/Dialogs.h"

namespace velk {

// Dialogs for tests: every call is recorded; answers come from queues. A call with
// no scripted answer is recorded in Unexpected() and answered with Cancel.
class ScriptedDialogs : public Dialogs {
public:
    struct Call {
        QString kind;  // "message", "beep", "open", "folder"
        MessageRequest message;
        QString title, folder, filter;
    };

    // Answers for the next message boxes, in order.
    void AnswerNext(Answer a) { answers_.push_back(a); }
    // The next file dialog returns this path (nullopt = cancelled).
    void FileNext(std::optional<QString> path) { files_.push_back(std::move(path)); }
    void FolderNext(std::optional<QString> path) { folders_.push_back(std::move(path)); }

    Answer Message(const MessageRequest& request) override;
    void Beep() override;
    std::optional<QString> OpenFile(const QString& title, const QString& initialFolder,
                                    const QString& filter) override;
    std::optional<QString> ChooseFolder(const QString& title, const QString& initialFolder) override;

    const std::vector<Call>& Calls() const { return calls_; }
    // Texts of the message boxes shown, in order.
    QStringList Messages() const;
    const QStringList& Unexpected() const { return unexpected_; }
    int Beeps() const { return beeps_; }
    bool AllAnswersUsed() const { return answers_.empty() && files_.empty() && folders_.empty(); }
    void Clear();

private:
    std::deque<Answer> answers_;
    std::deque<std::optional<QString>> files_;
    std::deque<std::optional<QString>> folders_;
    std::vector<Call> calls_;
    QStringList unexpected_;
    int beeps_ = 0;
};

}  // namespace velk
