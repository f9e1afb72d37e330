// A project wide enough for part files, and velk-master run over it, for the tests of the tool.
#pragma once
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "entry/SubjectFile.h"
#include "model/AppState.h"
#include "project/ProjectFile.h"
#include "support/TempFolder.h"
#include "TestProjects.h"

namespace velk {
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

namespace {

struct Result {
    int status;
    std::string output;
};

Result RunTool(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + (environment.empty() ? "" : " ") + "\"" + VELK_MASTER_TOOL + "\" " +
                          arguments + " 2>&1";
    Result r{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
    r.status = pclose(pipe);
    return r;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A set's lock and its record of what it placed: hidden files of the program's own that stay.
bool IsSetBookkeeping(const std::string& name) {
    return name[0] == '.' && (name.ends_with(".lock") || name.ends_with(".placed"));
}

// A project wide enough for part files: two tests with minutes, six subjects (or as many as
// given). minutes sets the width: 50 gives a master (and combined master) of three parts, 30 of two.
struct WideProject {
    TempFolder dir;
    std::string prm = dir / "Wide.prm";
    AppState s;
    explicit WideProject(int minutes, int subjects = 6) {
        testing::RichProject(s, 2);
        s.params.Abbr = "W";
        s.params.PrimaryPath = dir.Path();
        s.params.PrmFile = "Wide.prm";
        s.vars.LevelName(1, 1) = "A";
        s.vars.LevelName(1, 2) = "B";
        std::filesystem::create_directory(dir / "Sdata");
        SubjectData sd = s.subject;
        for (int n = 1; n <= subjects; ++n) {
            sd.SubjectId = std::to_string(n);
            sd.SubjectLevel(1) = static_cast<I16>(1 + n % 2);
            for (int t = 1; t <= 2; ++t)
                for (int q = 1; q <= 3; ++q) {
                    // Item 1 by everyone, two of items 2..6 by turns.
                    sd.RecallItem(t, q) = static_cast<I16>(q == 1 ? 1 : 2 + (n + t + q) % 5);
                    sd.RecallMinute(t, q) = 1;
                    sd.RecallRating(t, q) = static_cast<I16>(q);
                }
            WriteBytes(dir / ("Sdata/" + SubjectFileName(s.params, sd.SubjectId)), SubjectFileText(s.params, s.vars, sd));
        }
        Widen(minutes);
    }
    void Widen(int minutes) {
        s.params.NumMinutes = static_cast<I16>(minutes);
        WriteBytes(prm, ProjectFileText(s.params, s.vars));
    }
    // The files of the folder (not Sdata) by name; hidden ones too, but for the sets' locks
    // and records of what they placed.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name != "Wide.prm" && !IsSetBookkeeping(name))
                files[name] = ReadBytes(e.path().string());
        }
        return files;
    }
    void Restore(const std::map<std::string, std::string>& files) const {
        for (const auto& [name, bytes] : Files()) std::filesystem::remove(dir / name);
        for (const auto& [name, bytes] : files) WriteBytes(dir / name, bytes);
    }
};

}  // namespace
}  // namespace velk
