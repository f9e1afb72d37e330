#include "cli/Example.h"

#include <filesystem>

#include "app/Folders.h"
#include "common/Folders.h"

namespace velk {

namespace fs = std::filesystem;

std::string ExampleProjectPath() { return JoinPath(DefaultParamFolder(), "Example.prm"); }

std::string MakeExampleWhenAsked(const std::string& projectPath) {
    if (UserDataFolder().isEmpty()) return std::string();
    std::error_code ec;
    const fs::path asked = fs::weakly_canonical(fs::absolute(projectPath, ec), ec);
    if (ec) return std::string();
    const fs::path example = fs::weakly_canonical(ExampleProjectPath(), ec);
    if (ec || asked != example || fs::exists(asked, ec)) return std::string();
    const std::string param = DefaultParamFolder();
    MakeDirectories(param);
    const std::string data = SampleDataFolder();
    const std::string dataProject = JoinPath(data, "Example.prm");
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
