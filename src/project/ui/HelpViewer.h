#pragma once
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/Shell.h"
#include "project/HelpFile.h"
#include "project/ui/AboutBox.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace velk {

// A control's help topic in a small frameless window at the mouse pointer; any click or
// key closes it.
class HelpPopup : public QFrame {
    Q_OBJECT
public:
    HelpPopup(const HelpTopic& topic, QWidget* parent);
    int Number() const { return number_; }

private:
    int number_;
};

// The help file's contents and index beside the text of the chosen topic.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent);
    // Takes the help file's topics and shows topic number (the first topic when there is none).
    void SetHelp(HelpFile help, int number);
    void ShowTopic(int number);
    int Shown() const { return shown_; }

private:
    // The index entry whose title begins with the typed text.
    void txtIndex_Change();

    HelpFile help_;
    int shown_ = 0;
    QListWidget* lstContents_ = nullptr;
    QLineEdit* txtIndex_ = nullptr;
    QListWidget* lstIndex_ = nullptr;
    QTextBrowser* txtTopic_ = nullptr;
};

// The help viewer of the main window: context pop-ups for the controls' numbers,
// Help > Topics and Help > About VELK 2.0.
class HelpViewer : public QObject {
    Q_OBJECT
public:
    explicit HelpViewer(Shell& shell);
    ~HelpViewer() override;

    // Shows the topic of a context number: as a pop-up at the mouse pointer, except the
    // measures topic, which opens in the help window.
    void ShowContext(int number);
    // Help > Topics: the help file in the program's folder, contents and index.
    void mnuTopics_Click();
    // Help > About VELK 2.0, not modal.
    void mnuAbout_Click();

    // The windows while they are up; null otherwise.
    HelpPopup* Popup() const { return popup_.data(); }
    HelpWindow* Window() const { return window_.data(); }
    AboutBox* About() const { return about_.data(); }

private:
    // The help file; nothing (after a message) when it cannot be read.
    std::optional<HelpFile> Read(const QString& path);
    void OpenWindow(const QString& path, int number);
    QWidget* MainWindow() const;

    Shell& shell_;
    QPointer<HelpPopup> popup_;
    QPointer<HelpWindow> window_;
    QPointer<AboutBox> about_;
};

}  // namespace velk
