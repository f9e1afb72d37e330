/*
 * Makes the example project when a command-line tool asks for the example's default path and
 * nothing is there yet. It copies the example's data into the user's sample-data folder and
 * returns a sentence saying what was made. With no user data folder, a path that cannot be
 * resolved or a file already in place, it does nothing. When the program's own folder is unknown,
 * it throws.
 */
#include "cli/Example.h"

#include <filesystem>

#include "app/Folders.h"
#include "common/FileError.h"
#include "common/Folders.h"

namespace velk {

namespace fs = std::filesystem;

#ifndef VELK_INSTALL_BINDIR
// Used only in the message below, as the folder the tool is suggested to be started from.
#define VELK_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace {
std::string ProgramFolderUnknown() {
    return "the tool cannot tell which folder it was started from (/proc is not mounted here, and the name it "
           "was started by leads to no program), so the example's data that comes with VELK cannot be found; "
           "nothing was made. Start the tool by its full path (for example " VELK_INSTALL_BINDIR
           "/velk-master) or where /proc is mounted, and name the example again";
}
}  // namespace

std::string ExampleProjectPath() { return JoinPath(DefaultParamFolder(), "Example.prm"); }

std::string MakeExampleWhenAsked(const std::string& projectPath) {
    if (UserDataFolder().isEmpty()) return std::string();
    std::error_code ec;
    // Both sides pass through weakly_canonical, so a relative path or one with ".." still compares
    // equal to the example's path. Any filesystem error gives "" rather than throwing.
    const fs::path asked = fs::weakly_canonical(fs::absolute(projectPath, ec), ec);
    if (ec) return std::string();
    const fs::path example = fs::weakly_canonical(ExampleProjectPath(), ec);
    if (ec || asked != example || fs::exists(asked, ec)) return std::string();
    // Without its data the example would be made empty, and taken for made by every later run.
    if (ProgramFolder().isEmpty()) throw FileError(0, ProgramFolderUnknown());
    const std::string param = DefaultParamFolder();
    MakeDirectories(param);
    const std::string data = SampleDataFolder();
    const std::string dataProject = JoinPath(data, "Example.prm");
    // Recorded before the copy, so the message can tell whether the copy added the project's own
    // file to the data folder.
    const bool hadDataProject = FileExists(dataProject);
    const ExampleData madeData = CopyExampleToSampleData();
    // Another copy that made it meanwhile made the same: nothing to tell.
    if (!WriteExampleProject(param)) return std::string();
    if (madeData == ExampleData::NotShipped)
        return "made the example project " + example.string() + ", but not its data: " + ExampleDataNotShipped();
    if (madeData == ExampleData::WasThere)
        return "made the example project " + example.string() + ", as the window's first start does; its data folder " +
               data + " was there already; its files are kept as they are" +
               (hadDataProject || !FileExists(dataProject) ? "" : ", and the project's own copy " + dataProject + " was added to it");
    return "made the example project " + example.string() + " and its data in " + data +
           ", as the window's first start does";
}

}  // namespace velk
