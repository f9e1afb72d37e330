/*
 * Turns a loaded master into what the two Examine Means panes show. BuildMeanPanes checks the
 * table's shape and the project's variable count, then treats the master as serial-position when
 * its first label is "Type". Otherwise CheckVariableColumns must find the project's variable names
 * over the variable columns. The id pane's width follows from the number of variables. ivText is
 * filled with the ids and the level names that LevelCellName gives, and any refusal is thrown as a
 * FileError.
 */
#include "means/MeanPanes.h"

#include <cmath>

#include "common/FileError.h"
#include "common/Numbers.h"

namespace velk {

namespace {

// A cell that holds this text anywhere is shown as it stands, without naming a level.
const char kNotApplicable[] = "XXXXXXX";

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
    return out;
}

// The project's variable names must stand over the master's variable columns.
void CheckVariableColumns(const LoadedMaster& m, const ProjectParams& p, const VariableTable& vars) {
    int nV = p.NumVars;
    if (m.ColumnCount < nV + 1)
        throw FileError(0, "This master has " + std::to_string(m.ColumnCount) + " columns, too few for the " +
                               std::to_string(nV) + " variables of the open project.  It was not written for " +
                               "this project.");
    // Without a header line there are no labels to compare.
    if (m.SubjectCount < 0 || m.MasterTable.Hi1() < 1) return;
    // Every pair is collected, not only the first mismatch, so the message lists both sides whole.
    bool same = true;
    std::vector<std::string> master, project;
    for (int v = 1; v <= nV; ++v) {
        std::string_view label = Trimmed(m.MasterTable.View(1, v + 1));
        std::string_view name = Trimmed(vars.VarName(v));
        if (label != name) same = false;
        master.push_back(ShownText(label));
        project.push_back(ShownText(name));
    }
    if (!same)
        throw FileError(0, "The variable columns of this master (" + JoinNames(master) +
                               ") are not the variables of the open project (" + JoinNames(project) +
                               ").  Please open the project that wrote this master.");
}

}  // namespace

std::string LevelCellName(std::string_view cell, int v, const VariableTable& vars, long line) {
    if (cell.find(kNotApplicable) != std::string_view::npos) return kNotApplicable;
    bool named = false;
    int level = 0;
    if (IsWholeNumberText(cell)) {
        double value = LeadingNumber(cell);
        // The range keeps the rounding within 16 bits; a cell "12" still passes here and is
        // refused below as outside 0..11.
        if (std::isfinite(value) && value > -32768.5 && value < 32767.5) {
            level = ToInt16(value);
            named = level >= 0 && level <= 11;
        }
    }
    if (!named)
        throw FileError(0, "The level " + QuoteField(Trimmed(cell)) + " of the variable " + ShownText(vars.VarName(v)) +
                               (line > 0 ? " on line " + std::to_string(line) : std::string()) +
                               " of this master cannot be shown by name.");
    return vars.LevelName(v, level);
}

MeanPanes BuildMeanPanes(const LoadedMaster& m, const ProjectParams& p, const VariableTable& vars) {
    MeanPanes panes;
    const TextTable& t = m.MasterTable;
    int rows = m.SubjectCount;
    if (rows < 0 || m.ColumnCount < 1 || t.Hi1() != rows + 1 || t.Hi2() != m.ColumnCount)
        throw FileError(0, "No master is loaded.");
    if (p.NumVars < 0 || p.NumVars > 10) throw FileError(0, "The open project has no valid number of variables.");
    panes.typeMaster = t.View(1, 1) == "Type";
    if (!panes.typeMaster) CheckVariableColumns(m, p, vars);
    panes.nV = panes.typeMaster ? 0 : p.NumVars;
    // The id column and nV variable columns come first, and the rest are measures: 8 columns with
    // 3 variables leave 4 measures.
    panes.nD = m.ColumnCount - panes.nV - 1;

    if (panes.nV >= 3) {
        panes.ivWidth = 3135;
        panes.dvLeft = 3720;
    } else {
        // For nV = 2 this gives an ivWidth of 615*2+975 = 2205, a dvLeft of 2625 and a dvWidth of
        // 3975; from 3 variables on, the width stays 3135.
        panes.ivWidth = 615 * panes.nV + 975;
        panes.dvLeft = panes.ivWidth + 420;
    }
    panes.dvWidth = 6600 - panes.dvLeft;

    panes.ivText.Resize(rows, panes.nV);
    // Pane row b is master row b+1, so row 0 takes the header's first label.
    for (int b = 0; b <= rows; ++b) panes.ivText(b, 0) = t(b + 1, 1);
    for (int a = 1; a <= panes.nV; ++a) {
        panes.ivText(0, a) = t(1, a + 1);
        // b+1 is the master row, and so the file's line that an error names.
        for (int b = 1; b <= rows; ++b) panes.ivText(b, a) = LevelCellName(t.View(b + 1, a + 1), a, vars, b + 1);
    }
    return panes;
}

}  // namespace velk
