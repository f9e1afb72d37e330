/*
 * Works out which measure boxes the Create Master screen shows ticked and which it lets the user
 * change, from a project's parameters, and reads or writes any box by its name. PresetMeasures
 * builds one selection of the boxes the project supports and uses it for both sets. The two sets
 * differ only in the two extra-master boxes. MeasureBox finds a field through a table of member
 * pointers, and MeasureBoxValue reads through it without touching the caller's selection.
 */
#include "masters/MeasurePresets.h"

namespace velk {

MeasurePreset PresetMeasures(const ProjectParams& p) {
    // Each flag becomes 0 or 1 so that the boxes hold only those values. The two-test measures
    // need NumTests of at least 2. The others need their flag to be exactly 1, so a CatYes of 2
    // counts as off.
    const I16 twoTests = p.NumTests >= 2 ? 1 : 0;
    const I16 cat = p.CatYes == 1 ? 1 : 0;
    const I16 rate = p.RateYes == 1 ? 1 : 0;
    const I16 fm = p.FalseMem == 1 ? 1 : 0;
    const I16 min = p.MinYes == 1 ? 1 : 0;

    MeasureSelection on;
    on.chkBasic = 1;
    on.chkBi = twoTests;
    on.chkIP = twoTests;
    on.chkCat = cat;
    on.chkRat = rate;
    on.chkFBasic = fm;
    on.chkFPos = fm;
    on.chkFwhich = fm;
    // Measures that compare tests need both their own flag and two tests.
    on.chkFIP = fm && twoTests ? 1 : 0;
    on.chkMinNet = min;
    on.chkMinCum = min;
    on.chkMinGains = min && twoTests ? 1 : 0;
    on.chkMinCat = min;  // categories play no part in enabling it

    MeasurePreset r;
    r.preset = on;  // every enabled measure box starts ticked
    // These two start unticked even though they are enabled below.
    r.preset.chkItemAnalysis = 0;
    r.preset.chkCombine = 0;
    r.enabled = on;
    r.enabled.chkItemAnalysis = 1;
    r.enabled.chkCombine = 1;
    return r;
}

const std::vector<std::string>& MeasureBoxNames() {
    static const std::vector<std::string> names = {"chkBasic",  "chkBi",     "chkIP",     "chkCat",   "chkRat",
                                                    "chkFBasic", "chkFPos",   "chkFwhich", "chkFIP",   "chkMinNet",
                                                    "chkMinCum", "chkMinGains", "chkMinCat"};
    return names;
}

// Linear search over fifteen names, matched exactly and case included. An unknown name gives
// nullptr. The pointer refers into the caller's selection, so writes through it change that
// selection.
I16* MeasureBox(MeasureSelection& s, std::string_view name) {
    struct Entry { const char* name; I16 MeasureSelection::*field; };
    static const Entry entries[] = {
        {"chkBasic", &MeasureSelection::chkBasic},       {"chkBi", &MeasureSelection::chkBi},
        {"chkIP", &MeasureSelection::chkIP},             {"chkCat", &MeasureSelection::chkCat},
        {"chkRat", &MeasureSelection::chkRat},           {"chkFBasic", &MeasureSelection::chkFBasic},
        {"chkFPos", &MeasureSelection::chkFPos},         {"chkFwhich", &MeasureSelection::chkFwhich},
        {"chkFIP", &MeasureSelection::chkFIP},           {"chkMinNet", &MeasureSelection::chkMinNet},
        {"chkMinCum", &MeasureSelection::chkMinCum},     {"chkMinCat", &MeasureSelection::chkMinCat},
        {"chkMinGains", &MeasureSelection::chkMinGains}, {"chkItemAnalysis", &MeasureSelection::chkItemAnalysis},
        {"chkCombine", &MeasureSelection::chkCombine},
    };
    for (const Entry& e : entries)
        if (name == e.name) return &(s.*(e.field));
    return nullptr;
}

I16 MeasureBoxValue(const MeasureSelection& s, std::string_view name) {
    // The copy lets the const selection go through MeasureBox, which needs a non-const one. An
    // unknown name reads as 0, the same as an unticked box.
    MeasureSelection copy = s;
    I16* box = MeasureBox(copy, name);
    return box ? *box : 0;
}

}  // namespace velk
