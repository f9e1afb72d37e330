#pragma once
// ShellFixture: the main window for screen tests, in temporary folders.
//
//   ShellFixture f;                          // Param folder registered and present, window started
//   QString prm = f.WriteProject("Recall");  // a project file in the Param folder
//   QVERIFY(f.OpenProject(prm));             // File > Open Existing Project with that file
//   f.Require<QPushButton>("cmdOpen")->click();   // stops the test when there is none
//
// - Everything lives under one QTemporaryDir `root`: the Param folder `param` (root/Param),
//   the program's folder `program` (root/Program, with the "Sample Data" that comes with the
//   program, `shippedSample`; SetProgramFolder points there), the user's data folder
//   `userData` (root/UserData, where the example's `sampleData` is copied; SetUserDataFolder
//   points there) and the settings store (root/config, through SetSettingsFolder and
//   QSettings::setPath; the settings file is SettingsFilePath()).
// - `dlg` is the ScriptedDialogs the window uses: queue answers and files before acting,
//   read dlg.Messages() / dlg.Calls() afterwards; an unscripted question lands in
//   dlg.Unexpected().
// - Window activation does not run the Activate / Deactivate handlers in tests: call
//   win->Form_Activate() or ParamLoc()->Form_Deactivate() yourself.
// - Options: register = false leaves the settings empty (first run, the Param folder dialog
//   comes up); createParam = false registers a Param folder that does not exist (start-up
//   then asks its question: queue the answer); start = false only builds the window
//   (call win->Start() yourself, for example after adding frames to win->WorkArea()).
#include <QAction>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/MainWindow.h"
#include "support/ScriptedDialogs.h"

namespace velk {

// Fields of a project file of the current layout; the defaults give a small project
// without variables and ratings, with minutes.
struct ProjectFields {
    int numTests = 2;
    int numItems = 10;
    int catYes = 0, numCat = 0, itemsPerCat = 0;
    int minYes = 1, numMinutes = 5;
    int rateYes = 0, rateMax = 0;
    QString abbr = QStringLiteral("Rec");
    QString primary;  // "" = root/Data/<title>
    QString backup = QStringLiteral("(none)");
    QString versionTag = QStringLiteral("VB Version");
    // Between-subject variables: name, then the level names.
    QList<QStringList> variables;
    // With ratings: "Y"/"N" per test; empty = every test "Y".
    QStringList testRated;
};

struct ShellOptions {
    bool registerParam = true;
    bool createParam = true;
    bool start = true;
};

class ShellFixture {
public:
    explicit ShellFixture(ShellOptions options = {});
    ~ShellFixture();

    // Writes "<title>.prm" into the Param folder (or into folder) and returns its path.
    QString WriteProject(const QString& title, const ProjectFields& fields = {}, const QString& folder = {});
    // The project file's text for those fields.
    static QString ProjectText(const QString& title, const ProjectFields& fields);
    // The primary data directory WriteProject gives a title.
    QString PrimaryFor(const QString& title) const;
    // File > Open Existing Project answering the dialog with path; true when a project is open.
    bool OpenProject(const QString& path);
    // Writes a file (creating its folders).
    static void WriteFile(const QString& path, const QByteArray& content = "x");

    template <class T = QWidget>
    T* Find(const QString& name) const {
        return win->findChild<T*>(name);
    }
    // The window's widget of that name and type; the test stops when there is none.
    template <class T = QWidget>
    T* Require(const QString& name) const {
        return Require<T>(win.get(), name);
    }
    template <class T = QWidget>
    static T* Require(const QObject* root, const QString& name) {
        T* w = root ? root->findChild<T*>(name) : nullptr;
        if (!w) qFatal("no widget %s", qPrintable(name));
        return w;
    }
    QAction* Menu(const QString& name) const { return win->MenuItem(name); }
    AppState& State() const { return win->State(); }

    QTemporaryDir root;
    QString param, program, shippedSample, userData, sampleData, config;
    ScriptedDialogs dlg;
    std::unique_ptr<MainWindow> win;
};

}  // namespace velk
