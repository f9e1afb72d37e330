/*
 * Collects platform helpers for the dialogs. These are an INI settings file under the user's
 * config folder, with an override for its folder, and twip-to-pixel conversion against the primary
 * screen's logical DPI. They also cover the interface font, a process-wide activation flag, and
 * mapping paths to mounted volumes. Each settings read or write first asks SettingsRefusal, which
 * runs CheckSettingsFile. A refusal makes reads return empty and writes fail with the reason.
 * Changes to the Startup section go through ChangeStartup: it takes a snapshot of the section,
 * applies the change and syncs, and restores the snapshot in memory when the sync fails.
 */
#include "app/Platform.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "app/Widgets.h"
#include "common/FileError.h"
#include "common/FileToRead.h"

namespace velk {

namespace {
// Empty until SetSettingsFolder fills it. While empty, SettingsFilePath uses the standard config
// location.
QString& SettingsFolderOverride() {
    static QString folder;
    return folder;
}

// Why the settings file may not be read or replaced ("" when it may), naming it.
QString SettingsRefusal() {
    const QString path = SettingsFilePath();
    try {
        CheckSettingsFile(S8(path));
        return QString();
    } catch (const FileError& e) {
        // The reason's trailing period is chopped so it fits inside the longer sentence.
        QString why = Q(e.Description());
        if (why.endsWith(QLatin1Char('.'))) why.chop(1);
        return QStringLiteral("the settings file '%1' is refused: %2").arg(Q(EscapeForMessage(S8(path))), why);
    }
}

// Only the one file, checked first: the settings library opens it blocking and reads it whole.
QSettings Store() { return QSettings(SettingsFilePath(), QSettings::IniFormat); }
}  // namespace

QString SettingsFilePath() {
    const QString folder = SettingsFolderOverride().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               : SettingsFolderOverride();
    // The file name is fixed; only the folder varies.
    return folder + QStringLiteral("/Jorvin's VELK/Jorvin's VELK.ini");
}

void SetSettingsFolder(const QString& folder) { SettingsFolderOverride() = folder; }

// Empty both when refused and when unset. Only the refusal text tells the two cases apart.
QString ReadParamPathSetting(QString* refusal) {
    const QString refused = SettingsRefusal();
    if (refusal) *refusal = refused;
    if (!refused.isEmpty()) return QString();
    QSettings s = Store();
    // The trailing "$" is part of the key name.
    return s.value(QStringLiteral("Startup/ParamPath$"), QString()).toString();
}

namespace {
// Writes the settings out and tells whether they reached their file.
bool Written(QSettings& s, QString* why) {
    // sync flushes to disk, and status then reports whether the file was written.
    s.sync();
    if (s.status() == QSettings::NoError) return true;
    if (why)
        *why = s.status() == QSettings::FormatError
                   ? QStringLiteral("the settings file '%1' is damaged").arg(s.fileName())
                   : QStringLiteral("the settings file '%1' cannot be written").arg(s.fileName());
    return false;
}

// Changes the section "Startup" and writes it out. When the write fails the section goes back
// to what it was: the program shares one copy of the settings, which must not show a value
// that never reached the file.
bool ChangeStartup(const std::function<void(QSettings&)>& change, QString* why) {
    if (const QString refused = SettingsRefusal(); !refused.isEmpty()) {
        if (why) *why = refused;
        return false;
    }
    QSettings s = Store();
    const QString section = QStringLiteral("Startup");
    QList<std::pair<QString, QVariant>> before;
    s.beginGroup(section);
    // The snapshot holds the direct keys of Startup and their values, taken before the change.
    for (const QString& key : s.childKeys()) before.append({key, s.value(key)});
    s.endGroup();
    change(s);
    if (Written(s, why)) return true;
    // The section is cleared first, so keys added by the failed change disappear before the old
    // values return.
    s.remove(section);
    for (const auto& [key, value] : before) s.setValue(section + QLatin1Char('/') + key, value);
    return false;
}
}  // namespace

bool WriteParamPathSetting(const QString& path, QString* why) {
    return ChangeStartup([&](QSettings& s) { s.setValue(QStringLiteral("Startup/ParamPath$"), path); }, why);
}

bool ReplaceStartupSection(const QString& path, QString* why) {
    return ChangeStartup(
        [&](QSettings& s) {
            // Clearing first leaves ParamPath$ as the only key in Startup.
            s.remove(QStringLiteral("Startup"));
            s.setValue(QStringLiteral("Startup/ParamPath$"), path);
        },
        why);
}

void DeleteStartupSection() {
    // Does nothing at all when the settings file is refused.
    if (!SettingsRefusal().isEmpty()) return;
    QSettings s = Store();
    s.remove(QStringLiteral("Startup"));
    s.sync();
}

static double Dpi() {
    // Falls back to 96 when there is no screen or it reports a DPI of zero or less.
    double dpi = 96.0;
    if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchX();
    return dpi > 0 ? dpi : 96.0;
}

// 1440 twips make one inch: at 96 dpi, 1440 twips give 96 pixels and 6400 twips give 427.
int Twips(int twips) { return static_cast<int>(std::lround(twips * Dpi() / 1440.0)); }

// The reverse conversion: 100 pixels at 96 dpi give 1500 twips.
int PixelsToTwips(int pixels) { return static_cast<int>(std::lround(pixels * 1440.0 / Dpi())); }

void UseInterfaceFont() {
    // Runs once per process. The two files are tried in order; the first that loads with a family
    // wins, and an empty family keeps the default face.
    static const QString family = [] {
        // Fontconfig files the condensed face under "DejaVu Sans"; loaded from its file it has a
        // family of its own.
        for (const char* file : {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
                                 "/usr/share/fonts/TTF/DejaVuSansCondensed.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id < 0) continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) return families.first();
        }
        return QString();
    }();
    QFont font = QApplication::font();
    if (!family.isEmpty()) {
        font.setFamily(family);
        font.setStretch(QFont::SemiCondensed);
    }
    // The point size is set to 8 even when neither font file loaded.
    font.setPointSize(8);
    QApplication::setFont(font);
}

static bool& ActivationFlag() {
    // Activation handling is on until SetActivationEvents turns it off.
    static bool on = true;
    return on;
}

void SetActivationEvents(bool on) { ActivationFlag() = on; }
bool ActivationEvents() { return ActivationFlag(); }

void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
}

void MoveTwips(QWidget* w, int left, int top) { w->move(Twips(left), Twips(top)); }

QStringList VolumeFolders() {
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady()) continue;
        const QString root = QDir::cleanPath(v.rootPath());
        if (!root.isEmpty() && QFileInfo(root).isDir()) roots << root;
    }
    // "/" is always first, even when no mounted volume reports it. The rest are sorted and
    // deduplicated: "/mnt/b", "/", "/mnt/a", "/mnt/a" give "/", "/mnt/a", "/mnt/b".
    roots.removeAll(QStringLiteral("/"));
    std::sort(roots.begin(), roots.end());
    roots.removeDuplicates();
    roots.prepend(QStringLiteral("/"));
    return roots;
}

QString VolumeFolderAmong(const QStringList& volumes, const QString& path) {
    const QString clean = QDir::cleanPath(path);
    QString best = QStringLiteral("/");
    for (const QString& v : volumes) {
        // Matching requires a separator after the prefix, so "/mnt/a" does not hold "/mnt/ab". The
        // longest match wins: "/mnt/a/x" maps to "/mnt/a" over "/mnt".
        const bool holds = clean == v || clean.startsWith(v.endsWith(u'/') ? v : v + u'/');
        if (holds && v.size() > best.size()) best = v;
    }
    return best;
}

QString NearestExistingFolder(const QString& path) {
    std::filesystem::path p(S8(path));
    std::error_code ec;
    while (!p.empty()) {
        // Errors are swallowed, so an unreadable folder counts as absent and the walk continues
        // upward.
        if (std::filesystem::is_directory(p, ec)) return Q(p.string());
        // The root is its own parent, which ends the walk. A relative path reaches an empty path
        // instead and also returns "/".
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    return QStringLiteral("/");
}

QString VolumeFolderOf(const QString& path) {
    const QString folder = NearestExistingFolder(QDir::cleanPath(path));
    // Resolving links maps a link that points into another volume to that volume. The result is
    // empty when resolution fails, and the unresolved folder is used instead.
    const QString real = QFileInfo(folder).canonicalFilePath();
    return VolumeFolderAmong(VolumeFolders(), real.isEmpty() ? folder : real);
}

}  // namespace velk
