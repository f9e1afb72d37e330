// velk-means: the means of a master as Examine Means shows them, without screens.
//   velk-means PROJECT.prm MASTER.txt [--by TICKS]
// TICKS holds one 0 or 1 per variable of the project, in order ("Which Means?"); all are
// ticked when it is left out. The master is checked, loaded and averaged by the same core
// procedures as the screen; the two panes are printed side by side, one line per shown
// row (the header first), cells separated by tabs, each text without its blanks around it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "app/Folders.h"
#include "cli/Example.h"
#include "cli/ToolMessages.h"
#include "common/ActingUser.h"
#include "common/FileError.h"
#include "common/Folders.h"
#include "means/MasterLoader.h"
#include "means/MeanPanes.h"
#include "means/MeansCalculator.h"
#include "model/Records.h"
#include "project/ProjectFile.h"

using namespace velk;

namespace {

const char kUsage[] =
    "usage: velk-means PROJECT.prm MASTER.txt [--by TICKS]\n"
    "       TICKS: one 0 or 1 per variable of the project, in order (default: all 1)\n";

[[noreturn]] void Help() {
    std::printf("%s", kUsage);
    std::printf(
        "Prints the means of a master of the project by the levels of its variables, as Examine Means\n"
        "shows them: the header labels, then one line per row, cells separated by tabs.\n"
        "  --by TICKS  the variables to break the means down by (the boxes of \"Which Means?\");\n"
        "              --by 00 gives the grand means of a project of two variables\n"
        "  -h, --help  this text\n"
        "The example project, %s, is made by the window's first start;\n"
        "named here before that, it is made first, in the same way.\n"
        "Exit status: 0 the means were printed; 1 the project, the master or a cell of it is\n"
        "refused (the reason on standard error); 2 a wrong command line.\n",
        ExampleProjectPath().c_str());
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

// A name for a whole master found under part k's name: "X Master7.txt" gives "X 7 Master.txt".
std::string WholeMasterName(const std::string& master, const std::string& typed) {
    const std::string name = typed.substr(typed.find_last_of('/') + 1);
    const std::string stem = master.substr(0, master.size() - std::string_view("Master.txt").size());
    const std::string number = name.substr(stem.size() + 6, name.size() - stem.size() - 6 - 4);
    return stem + number + " Master.txt";
}

// What is wrong with the master's name, in the terms of this command line.
std::string ChoiceRefusal(MasterChoice choice, const std::string& typed, const std::string& abbr) {
    const std::string path = EscapeForMessage(typed);
    switch (choice) {
        case MasterChoice::Incomplete:
            if (const std::string master = PartFileMaster(typed); !master.empty()) {
                bool whole = false;
                try {
                    whole = IsWholeMasterUnderPartName(typed);
                } catch (const FileError&) {
                    // What cannot be read as a master is told by its name alone.
                }
                if (whole)
                    return path + " holds a whole master, but under the name of a part file of a wide master (a "
                                  "number before \".txt\"), and a master is read only under a name that ends in "
                                  "\"Master.txt\": copy or rename it to such a name, for example \"" +
                           EscapeForMessage(WholeMasterName(master, typed)) + "\", and give that name";
                return path + " is a part file of a wide master: give the master itself, \"" +
                       EscapeForMessage(master) + "\"";
            }
            [[fallthrough]];  // "Master" only in a folder or in another form of name
        case MasterChoice::NotAMasterFile:
            return path + " is not a master: a master's name ends in \"Master.txt\", and this name does not";
        case MasterChoice::OtherProject:
            return path + " is not a master of this project: its name does not begin with the project's file prefix \"" +
                   abbr + "\"";
        case MasterChoice::Accepted:
            break;
    }
    return std::string();
}

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    // What root could not do about identities is said once, however the tool ends.
    std::atexit([] {
        for (const std::string& notice : velk::TakeIdentityNotices()) std::fprintf(stderr, "%s: %s\n", "velk-means", notice.c_str());
    });
    SetTool("velk-means", kUsage);
    SetStartedAs(argv[0]);
    std::string project, masterPath, by;
    bool byGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--by") {
            if (i + 1 >= argc) Usage("--by needs a value");
            by = argv[++i];
            byGiven = true;
        } else if (a == "-h" || a == "--help") {
            Help();
        } else if (!a.empty() && a[0] == '-') {
            Usage("unknown option " + QuoteField(a));
        } else if (project.empty()) {
            project = a;
        } else if (masterPath.empty()) {
            masterPath = a;
        } else {
            Usage("more than a project and a master given");
        }
    }
    if (masterPath.empty()) Usage("a project file and a master file are needed");

    try {
        const std::string made = MakeExampleWhenAsked(project);
        if (!made.empty()) std::fprintf(stderr, "velk-means: %s\n", made.c_str());
    } catch (const FileError& e) {
        Refuse("cannot make the example project " + EscapeForMessage(project) + ": " + FailureText(e));
    }
    ProjectParams params;
    VariableTable vars;
    try {
        ParamGuts(params, vars, project);
    } catch (const FileError& e) {
        Refuse("cannot read the project " + EscapeForMessage(project) + ": " + FailureText(e));
    }
    if (params.VersionTag == "VB Backup") Refuse("this is a project backup copy; restore it before examining means");

    const int numVars = params.NumVars;
    WhichBoxes ticked{};
    for (int i = 1; i <= numVars && i <= 10; ++i) ticked[static_cast<size_t>(i)] = true;
    if (byGiven) {
        if (static_cast<int>(by.size()) != numVars || by.find_first_not_of("01") != std::string::npos)
            Usage("--by needs one 0 or 1 for each of the project's " + std::to_string(numVars) + " variables");
        for (int i = 1; i <= numVars; ++i) ticked[static_cast<size_t>(i)] = by[static_cast<size_t>(i - 1)] == '1';
    }

    // A file that is not there is missing, whatever its name would say of it; then the file
    // choice, the counting passes, the load and the panes, as Examine Means.
    if (struct stat st {}; ::stat(masterPath.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        Refuse(FailureText(OpenFailure("The master", masterPath, errno)));
    const MasterChoice choice = CheckMasterChoice(masterPath, params.Abbr);
    if (choice != MasterChoice::Accepted) Refuse(ChoiceRefusal(choice, masterPath, params.Abbr));
    LoadedMaster master;
    MeansTables tables;
    try {
        std::string text = ReadMasterFile(masterPath);
        const I16 columns = CountMasterColumns(text, masterPath);
        const I16 rows = CountMasterRows(text, masterPath);
        LoadTheBigOne(std::move(text), masterPath, rows, columns, master);
        const MeanPanes panes = BuildMeanPanes(master, params, vars);
        if (panes.typeMaster)
            Refuse(EscapeForMessage(masterPath) + " is a serial-position master: it has no means to calculate");
        CalculateMeans(master, params, vars, ticked, tables);
    } catch (const FileError& e) {
        Refuse(FailureText(e));
    } catch (const std::bad_alloc&) {
        Refuse("There is not enough memory for this master.");
    }

    std::string out;
    for (int r = 0; r <= tables.ShownRows; ++r) {
        const std::vector<std::string> texts = ShownMeansRow(master, tables, r);
        for (size_t c = 0; c < texts.size(); ++c) {
            if (c) out += '\t';
            out += Trimmed(texts[c]);
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
