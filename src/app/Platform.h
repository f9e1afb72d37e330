#pragma once
#include <QString>
#include <QWidget>

class QLabel;

namespace velk {

// The program's folder: the read-only files that come with the program (the help file, the
// example project's "Sample Data" to copy). Beside the executable in the build tree, the
// share folder of the prefix once installed. Tests point it elsewhere.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
// The program's folder for an executable in appDir: appDir itself when the help file or
// "Sample Data" is there, otherwise the installed share folder relative to it.
QString ProgramFolderFor(const QString& appDir);

// Where the user's files go unless the user says otherwise: the default Param folder and the
// example project's data (copied from the program's folder on first use). The user's data
// folder (for example ~/.local/share/velk), never the build or install tree. Tests point it elsewhere.
QString UserDataFolder();
void SetUserDataFolder(const QString& folder);

// The settings store: application "Jorvin's VELK", section "Startup", key "ParamPath$".
QString ReadParamPathSetting();
// Writes the key; false, with why naming the settings file, when the write did not reach it.
bool WriteParamPathSetting(const QString& path, QString* why = nullptr);
// The section "Startup" deleted and the key written again, in one write of the settings file;
// false, with why, when it did not reach the file (the settings then stay as they were).
bool ReplaceStartupSection(const QString& path, QString* why = nullptr);
void DeleteStartupSection();

// The application font the twip geometry was laid out for: a narrow sans at 8 points
// (Debian's fonts-dejavu). Set once, before the first window is built.
void UseInterfaceFont();

// Twips to pixels at the screen's logical resolution (15 twips a pixel at 96 DPI).
int Twips(int twips);
// Places a widget by Left, Top, Width, Height in twips.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);
void MoveTwips(QWidget* w, int left, int top);
// Pixels to twips (mouse positions).
int PixelsToTwips(int pixels);

// Whether the windowing system's activation changes run the forms' Activate and
// Deactivate handlers. Screen tests switch this off and call the handlers themselves.
void SetActivationEvents(bool on);
bool ActivationEvents();

}  // namespace velk
