#include "app/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/Folders.h"
#include "common/ReplacementFile.h"
#include "project/ProjectFile.h"

namespace velk {

namespace {
QString& ProgramFolderOverride() {
    static QString folder;
    return folder;
}

QString& UserDataOverride() {
    static QString folder;
    return folder;
}

std::string S8(const QString& s) { return s.toUtf8().toStdString(); }

struct StartedAs {
    std::string argv0, procSelfExe = "/proc/self/exe";
};
StartedAs& Started() {
    static StartedAs started;
    return started;
}

QString ExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QString::fromStdString(ExecutableFolderOf(Started().procSelfExe, Started().argv0));
}
}  // namespace

std::string ExecutableFolderOf(const std::string& procSelfExe, const std::string& startedAs) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path linked = fs::read_symlink(procSelfExe, ec);
    if (!ec && linked.is_absolute()) return linked.parent_path().string();
    if (startedAs.empty()) return std::string();
    auto program = [&](const fs::path& p) {
        std::error_code e;
        return fs::is_regular_file(p, e) && ::access(p.c_str(), X_OK) == 0;
    };
    fs::path found;
    if (startedAs.find('/') != std::string::npos) {
        found = startedAs;
    } else if (const char* path = std::getenv("PATH")) {
        const std::string dirs = path;
        for (size_t at = 0; at <= dirs.size();) {
            const size_t end = std::min(dirs.find(':', at), dirs.size());
            // An empty entry is the working folder, as for the shell.
            const fs::path candidate = fs::path(end == at ? "." : dirs.substr(at, end - at)) / startedAs;
            if (program(candidate)) {
                found = candidate;
                break;
            }
            at = end + 1;
        }
    }
    if (found.empty() || !program(found)) return std::string();
    // A link to the program (from a folder on PATH, say) leads to the folder it was installed in.
    const fs::path real = fs::canonical(found, ec);
    return ec ? std::string() : real.parent_path().string();
}

void SetStartedAs(const std::string& startedAs, const std::string& procSelfExe) {
    Started() = {startedAs, procSelfExe};
}

#ifndef VELK_SHARE_FROM_BIN
#define VELK_SHARE_FROM_BIN "../share/velk-program"
#endif

QString ProgramFolderFor(const QString& appDir) {
    const QDir dir(appDir);
    if (dir.exists(QStringLiteral("VELK2.hlp")) || dir.exists(QStringLiteral("Sample Data"))) return appDir;
    const QString installed = QDir::cleanPath(dir.filePath(QStringLiteral(VELK_SHARE_FROM_BIN)));
    // An install closed to this user is still the folder to name when its files cannot be read.
    struct stat st;
    const bool closed = ::stat(installed.toUtf8().constData(), &st) != 0 && errno == EACCES;
    return closed || QFileInfo(installed).isDir() ? installed : appDir;
}

QString ProgramFolder() {
    if (!ProgramFolderOverride().isEmpty()) return ProgramFolderOverride();
    static const QString folder = [] {
        const QString executable = ExecutableFolder();
        return executable.isEmpty() ? QString() : ProgramFolderFor(executable);
    }();
    return folder;
}

void SetProgramFolder(const QString& folder) { ProgramFolderOverride() = folder; }

QString UserDataFolder() {
    if (!UserDataOverride().isEmpty()) return UserDataOverride();
    // The application's data folder under the name "velk", whichever program asks.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/velk");
}

void SetUserDataFolder(const QString& folder) { UserDataOverride() = folder; }

std::string DefaultParamFolder() { return JoinPath(S8(UserDataFolder()), "Param"); }

// The example project's primary directory: the user's own copy of the "Sample Data" that comes
// with the program, so that the example can be written to.
std::string SampleDataFolder() { return JoinPath(S8(UserDataFolder()), "Sample Data"); }

bool WriteExampleProject(const std::string& paramPath) {
    return WriteNewFile(JoinPath(paramPath, "Example.prm"), ExampleProjectText(SampleDataFolder()));
}

std::string ShippedExampleData() { return JoinPath(S8(ProgramFolder()), "Sample Data"); }

ExampleData CopyExampleToSampleData() {
    const std::string sample = SampleDataFolder();
    MakeDirectories(S8(UserDataFolder()));
    const std::string shipped = ShippedExampleData();
    const std::string text = ExampleProjectText(sample);
    const bool shippedThere = FolderExists(shipped);
    // The project file goes in with the data, so the folder appears whole or not at all.
    const bool made = CopyFolderOnce(shippedThere ? shipped : std::string(), sample,
                   [&](const std::string& copy) { WriteWholeFile(JoinPath(copy, "Example.prm"), text); });
    // A data folder that was there already is the user's: its project file is never replaced.
    WriteNewFile(JoinPath(sample, "Example.prm"), text);
    if (!made) return ExampleData::WasThere;
    return shippedThere ? ExampleData::Copied : ExampleData::NotShipped;
}

std::string ExampleDataNotShipped() {
    const std::string shipped = ShippedExampleData();
    struct stat st;
    const int error = ::stat(shipped.c_str(), &st) == 0 ? ENOTDIR : errno;
    const std::string why = error == ENOENT ? "it is not there" : error == EACCES ? "it is closed to you"
                                                                                  : std::strerror(error);
    return "the example's data that comes with VELK, " + EscapeForMessage(shipped) + ", cannot be read (" + why +
           "), so its data folder " + EscapeForMessage(SampleDataFolder()) +
           " holds no subjects; once that can be read (whoever installed VELK can install it again), copy its "
           "Sdata folder into the data folder";
}

}  // namespace velk
