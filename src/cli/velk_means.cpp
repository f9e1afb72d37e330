// velk-means: the means of a master as Examine Means shows them, without screens.
//   velk-means PROJECT.prm MASTER.txt [--by TICKS]
// TICKS holds one 0 or 1 per variable of the project, in order ("Which Means?"); all are
// ticked when it is left out. The master is checked, loaded and averaged by the same core
// procedures as the screen; the two panes are printed side by side, one line per shown
// row (the header first), cells separated by tabs, each text without its blanks around it.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/FileError.h"
#include "means/MasterLoader.h"
#include "means/MeanPanes.h"
#include "means/MeansCalculator.h"
#include "model/Records.h"
#include "project/ProjectFile.h"

using namespace velk;

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    std::fprintf(stderr, "velk-means: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr,
                 "velk-means: %s\n"
                 "usage: velk-means PROJECT.prm MASTER.txt [--by TICKS]\n"
                 "       TICKS: one 0 or 1 per variable of the project, in order (default: all 1)\n",
                 why.c_str());
    std::exit(2);
}

// What the error dialog says of a failure, followed by the failure's own description.
std::string FailureText(const FileError& e) {
    if (e.Number() == kErrReadPastEnd)
        return "This is not a valid file format.  Please select a different file.  (" + e.Description() + ")";
    if (e.Number() == kErrPathNotFound)
        return "Path not found.  Please verify that the correct disk is in the drive.  (" + e.Description() + ")";
    return e.Description();
}

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    std::string project, masterPath, by;
    bool byGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--by") {
            if (i + 1 >= argc) Usage("--by needs a value");
            by = argv[++i];
            byGiven = true;
        } else if (a == "-h" || a == "--help") {
            Usage("prints the means of a master");
        } else if (!a.empty() && a[0] == '-') {
            Usage("unknown option " + a);
        } else if (project.empty()) {
            project = a;
        } else if (masterPath.empty()) {
            masterPath = a;
        } else {
            Usage("more than a project and a master given");
        }
    }
    if (masterPath.empty()) Usage("a project file and a master file are needed");

    ProjectParams params;
    VariableTable vars;
    try {
        ParamGuts(params, vars, project);
    } catch (const FileError& e) {
        Refuse("cannot read the project " + project + ": " + FailureText(e));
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

    // The file choice, then the counting passes, the load and the panes, as Examine Means.
    const MasterChoice choice = CheckMasterChoice(masterPath, params.Abbr);
    if (choice != MasterChoice::Accepted) Refuse(MasterChoiceMessage(choice));
    LoadedMaster master;
    MeansTables tables;
    try {
        std::string text = ReadMasterFile(masterPath);
        const I16 columns = CountMasterColumns(text, masterPath);
        const I16 rows = CountMasterRows(text, masterPath);
        LoadTheBigOne(std::move(text), masterPath, rows, columns, master);
        const MeanPanes panes = BuildMeanPanes(master, params, vars);
        if (panes.typeMaster) Refuse("a serial-position master has no means to calculate (\"Calculate Means...\" is off for it)");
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
