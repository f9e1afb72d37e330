/*
 * Builds a throwaway installation under the fixture's root: the Param, Program (with its shipped
 * Sample Data), UserData and config folders. Settings and the app's folder lookups are pointed at
 * these folders before the main window is created over the scripted dialogs. Projects are written
 * as .prm text by ProjectText and WriteProject. OpenProject then opens them through the Open menu,
 * with the file dialog scripted to return the path.
 */
#include "support/ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "app/Platform.h"

namespace velk {

ShellFixture::ShellFixture(ShellOptions options) {
    param = root.filePath(QStringLiteral("Param"));
    program = root.filePath(QStringLiteral("Program"));
    shippedSample = program + QStringLiteral("/Sample Data");
    userData = root.filePath(QStringLiteral("UserData"));
    sampleData = userData + QStringLiteral("/Sample Data");
    config = root.filePath(QStringLiteral("config"));
    QDir().mkpath(shippedSample);
    QDir().mkpath(config);
    // This and the folder setters run before the window is made below, so anything the window
    // reads at construction or Start comes from this root.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    SetSettingsFolder(config);
    SetProgramFolder(program);
    SetUserDataFolder(userData);
    SetActivationEvents(false);
    if (options.createParam) QDir().mkpath(param);
    if (options.registerParam) WriteParamPathSetting(param);
    win = std::make_unique<MainWindow>(&dlg);
    if (options.start) win->Start();
}

ShellFixture::~ShellFixture() {
    // The window goes first, then the working directory leaves the root, in case a step moved it
    // there.
    win.reset();
    QDir::setCurrent(QDir::tempPath());
}

QString ShellFixture::PrimaryFor(const QString& title) const { return root.filePath(QStringLiteral("Data/") + title); }

// The first line holds twenty comma-separated fields, with empty ones at positions 8, 9, 12 and
// 19. It is followed by the level counts, the variable and level names, and one rated flag per
// test when rateYes is 1.
QString ShellFixture::ProjectText(const QString& title, const ProjectFields& s) {
    auto q = [](const QString& t) { return QStringLiteral("\"") + t + QStringLiteral("\""); };
    QStringList f;
    f << QString::number(s.numTests) << QString::number(s.numItems) << QString::number(s.catYes)
      << QString::number(s.numCat) << QString::number(s.itemsPerCat) << QString::number(s.minYes)
      << QString::number(s.numMinutes) << QString() << QString() << QString::number(s.rateYes)
      << QString::number(s.rateMax) << QString() << QString::number(s.variables.size()) << q(s.abbr) << q(s.primary)
      << q(s.backup) << q(title + QStringLiteral(".prm")) << QStringLiteral("0") << QString() << q(s.versionTag);
    const QString crlf = QStringLiteral("\r\n");
    QString text = f.join(',') + crlf;
    // The first name of each list is the variable and the rest are its levels:
    // {"Group","Young","Old"} writes 2.
    for (const QStringList& v : s.variables) text += QString::number(v.size() - 1) + crlf;
    for (const QStringList& v : s.variables)
        for (const QString& name : v) text += q(name) + crlf;
    if (s.rateYes == 1)
        for (int t = 1; t <= s.numTests; ++t)
            text += q(t <= s.testRated.size() ? s.testRated[t - 1] : QStringLiteral("Y")) + crlf;
    return text;
}

QString ShellFixture::WriteProject(const QString& title, const ProjectFields& fields, const QString& folder) {
    ProjectFields s = fields;
    // An empty primary becomes Data/<title> under the root, and its Sdata folder is created either
    // way.
    if (s.primary.isEmpty()) s.primary = PrimaryFor(title);
    QDir().mkpath(s.primary + QStringLiteral("/Sdata"));
    const QString path = (folder.isEmpty() ? param : folder) + QStringLiteral("/") + title + QStringLiteral(".prm");
    WriteFile(path, ProjectText(title, s).toUtf8());
    return path;
}

bool ShellFixture::OpenProject(const QString& path) {
    // The path is queued before the menu runs, because the Open handler asks the file dialog for
    // it.
    dlg.FileNext(path);
    win->mnuOpen_Click();
    return win->State().params.IsOpen();
}

void ShellFixture::WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A file that cannot be opened is silently left unwritten.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}

}  // namespace velk
