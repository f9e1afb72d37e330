#pragma once
#include <QString>
#include <functional>
#include <utility>

#include "app/Dialogs.h"
#include "common/FileError.h"
#include "model/AppState.h"

class QAction;
class QWidget;

namespace velk {

// What every work screen needs of the main window: the state, the dialogs, the menu
// procedures, the error dialog and the commands other screens plug in.
class Shell {
public:
    virtual ~Shell() = default;
    virtual AppState& State() = 0;
    virtual Dialogs& Dlg() = 0;

    virtual void TurnOffMnu() = 0;
    virtual void TurnOnMnu() = 0;
    virtual void stdmnuON() = 0;
    virtual void stdmnuOFF() = 0;
    // A command stopped on its way to a project or a screen (Proceed = 0): Proceed back to 1
    // and the standard commands on, unless the stop handed over to a work screen (Unfinished
    // Business), whose commands stay off while it is up.
    virtual void CommandStopped() = 0;
    // Shows the error dialog for State().shell.ErrorNumber and sets Proceed.
    virtual void DialogTrap() = 0;
    // Stores the failure's number and description, then DialogTrap.
    void Trap(const FileError& e) {
        State().shell.ErrorNumber = static_cast<I16>(e.Number());
        State().shell.ErrorDescription = e.Description();
        DialogTrap();
    }
    // The error dialog as a RetryTrap: true when the user chose Retry. After the format
    // message (62) there is nothing to repeat.
    bool RetryAfter(const FileError& e) {
        Trap(e);
        return !IsRefusedFile(e.Number()) && State().shell.Proceed == 1;
    }
    // Runs one step until it succeeds (true) or the user gives up in the error dialog
    // (false, Proceed left for the caller to act on).
    template <class Step>
    bool TryStep(Step&& step) {
        return WithRetry([this](const FileError& e) { return RetryAfter(e); }, std::forward<Step>(step));
    }

    // Opens a project through the "Load Project" dialog. Ends with Proceed = 0 when it
    // was cancelled, refused or handed over to Unfinished Business.
    virtual void GetParam() = 0;
    // Reads the project file named by State().shell.WorkFile: the parameters and variables,
    // the project labels, the per-project tables and the Skip Minutes entry. Throws
    // FileError; after any failure no project is open (PrmFile = "").
    virtual void ParamGuts() = 0;
    // Sizes the per-project tables (ReDimArrays) and sets Skip Minutes on, available only
    // for a project with minutes. Throws FileError(6) on overflow, leaving PrmFile = "".
    virtual void SizeProjectTables() = 0;
    // The captions of every lblProjectName_0..3 that exists; called whenever the open project
    // changes or closes, and then runs the command "ProjectChanged".
    virtual void SetProjectLabels(const QString& caption) = 0;
    // True when the work-screen frame of that name exists and is not hidden.
    virtual bool FrameShown(const QString& name) = 0;
    // The help file: the program's folder and "VELK2.hlp".
    virtual QString HelpFile() = 0;
    // Shows a control's context-help topic through the installed viewer (none: nothing).
    virtual void ContextHelp(int contextNumber) = 0;
    virtual void SetContextHelpViewer(std::function<void(int)> viewer) = 0;
    // The hourglass pointer on or off.
    virtual void SetBusy(bool busy) = 0;
    // Lets pending events run (progress display during long runs).
    virtual void LetEventsRun() = 0;
    // A master run is under way (on) or has ended and reported (off). Closing the window or
    // File > Exit meanwhile waits: the window closes once the run has ended, so that its
    // result or failure is shown first.
    virtual void SetRunUnderWay(bool on) = 0;
    // A menu item by its control name ("mnuView"); nullptr when unknown.
    virtual QAction* MenuItem(const QString& name) = 0;
    // The parent of the work screens' frames.
    virtual QWidget* WorkArea() = 0;

    // Commands that screens provide to each other by name ("mnuMaster_Click",
    // "Initialize", "ParamReset", "LoadTheBigOne", ...). Calling one that no screen
    // has registered does nothing and returns false.
    virtual void RegisterCommand(const QString& name, std::function<void()> command) = 0;
    virtual bool CallCommand(const QString& name) = 0;
};

}  // namespace velk
