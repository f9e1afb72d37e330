// The example made by root in a user's data folder (a tool run as root with the user's data
// folder) is made as that user: nothing of root's is left among the user's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Folders.h"
#include "cli/Example.h"
#include "support/OtherUser.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

TEST(Example, RootMakesTheExampleInAUsersDataFolderAsTheUser) {
    if (!test::CanActAsColleagues()) GTEST_SKIP() << "only root can act as another user";
    TempFolder root;
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    const std::string program = root / "program", user = root / "user";
    fs::create_directories(program);
    fs::copy(std::string(VELK_SOURCE_DIR) + "/data/SampleData", program + "/Sample Data", fs::copy_options::recursive);
    fs::create_directories(user);
    ASSERT_TRUE(test::GiveTo(user, test::kColleagueA, test::kLabGroup));
    SetProgramFolder(QString::fromStdString(program));
    SetUserDataFolder(QString::fromStdString(user));

    const std::string told = MakeExampleWhenAsked(ExampleProjectPath());
    SetProgramFolder(QString());
    SetUserDataFolder(QString());
    EXPECT_NE(told.find("made the example project"), std::string::npos) << told;
    EXPECT_TRUE(fs::exists(user + "/Param/Example.prm"));
    EXPECT_TRUE(fs::exists(user + "/Sample Data/Sdata"));
    EXPECT_EQ(test::NotOwnedBy(user, test::kColleagueA), std::vector<std::string>{});
}

}  // namespace
}  // namespace velk
