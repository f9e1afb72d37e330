#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/Folders.h"

class QLabel;

namespace velk {

// The settings store: application "Jorvin's VELK", section "Startup", key "ParamPath$", in
// the one file SettingsFilePath names. That file is looked at as every file the program reads
// before it is read or written (CheckSettingsFile): a pipe, a device, a folder or a file
// above kMaxSettingsFileBytes there is neither read nor replaced.
QString SettingsFilePath();
// The folder that holds the settings' folder: the user's configuration folder unless tests
// point it elsewhere.
void SetSettingsFolder(const QString& folder);
// The key, "" when it is missing; also "" when the settings file is refused, and then
// refusal (when given) says why, naming the file.
QString ReadParamPathSetting(QString* refusal = nullptr);
// Writes the key; false, with why naming the settings file, when the write did not reach it
// (a settings file that is refused is not replaced).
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

// What the drive lists offer: the root folders of the mounted volumes, "/" first, then in byte
// order. A mount point that is a file (a container's /etc/hosts, say) is no drive.
QStringList VolumeFolders();
// The drive a list shows for path: the longest of volumes holding it, "/" when none does (a
// chroot's "/" is no mount point, say).
QString VolumeFolderAmong(const QStringList& volumes, const QString& path);
// The nearest folder at or above path that exists; "/" when none does.
QString NearestExistingFolder(const QString& path);
// The same among VolumeFolders(), for the nearest existing folder at or above path, links followed.
QString VolumeFolderOf(const QString& path);

// Whether the windowing system's activation changes run the forms' Activate and
// Deactivate handlers. Screen tests switch this off and call the handlers themselves.
void SetActivationEvents(bool on);
bool ActivationEvents();

}  // namespace velk
