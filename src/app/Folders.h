#pragma once
#include <QString>
#include <string>

// Where the program's files live. Qt Core only: the command-line tools use it too.
namespace velk {

// The program's folder: the read-only files that come with the program (the help file, the
// example project's "Sample Data" to copy). Beside the executable in the build tree, the
// program's own share folder of the prefix once installed. Tests point it elsewhere.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
// The folder of the running executable: where procSelfExe (the kernel's name for it) leads, or
// where /proc is not mounted (a plain chroot), the path the program was started by (startedAs,
// its argv[0]) as the shell found it: through PATH when it has no slash, else from the working
// folder. "" when neither leads to a program.
std::string ExecutableFolderOf(const std::string& procSelfExe, const std::string& startedAs);
// The command-line tools, which have no application object, say how they were started before
// they ask for ProgramFolder(), which is then "" when their folder cannot be found.
// procSelfExe is a seam for the tools' test build.
void SetStartedAs(const std::string& startedAs, const std::string& procSelfExe = "/proc/self/exe");
// The program's folder for an executable in appDir: appDir itself when the help file or
// "Sample Data" is there, otherwise the installed share folder relative to it.
QString ProgramFolderFor(const QString& appDir);

// Where the user's files go unless the user says otherwise: the default Param folder and the
// example project's data (copied from the program's folder on first use). The user's data
// folder (for example ~/.local/share/velk), never the build or install tree. Tests point it elsewhere.
QString UserDataFolder();
void SetUserDataFolder(const QString& folder);

// The Param folder proposed on the first start: "Param" in the user's data folder.
std::string DefaultParamFolder();
// The user's copy of the example's data: "Sample Data" in UserDataFolder().
std::string SampleDataFolder();

// The example project "Example.prm". CopyExampleToSampleData makes the user's "Sample Data",
// its primary directory, with its own copy of the project, from the program's folder when the
// user has none yet (a folder that exists keeps every file it holds). WriteExampleProject then
// writes the project into paramPath unless one is there (true when it wrote): a copy that finds
// the project finds its data whole. Neither replaces a file. Throw FileError.
enum class ExampleData {
    Copied,      // the data folder was made from the data that comes with the program
    WasThere,    // the user's data folder was there already: kept as it is
    NotShipped,  // the data that comes with the program could not be read: made with the project alone
};
ExampleData CopyExampleToSampleData();
// What NotShipped means for the user, naming both folders, for a note or a message.
std::string ExampleDataNotShipped();
bool WriteExampleProject(const std::string& paramPath);

}  // namespace velk
