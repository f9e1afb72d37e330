#pragma once
#include <string>

#include "model/AppState.h"

namespace velk {

// The measures of one subject or nominal group: reads the project, the recall lists and
// the measure choices; writes MeasureResults, the serial-position sums and the problem lists.
//
// A run keeps this order: InitializeMeasures before the first protocol; then per protocol
// fill SubjectData, Calculate, write the row, clear the subject, InitializeMeasures.
class Scorer {
public:
    // Without EntryState the reset leaves the entry scratch columns (and the group pool) alone;
    // the runs use one of the two constructors below.
    Scorer(const ProjectParams& params, SubjectData& subject, MeasureResults& results, MeasureScratch& scratch,
           SerialOrder& serial, MasterBuild& master, const MeasureSelection& selection)
        : p_(params), sd_(subject), r_(results), x_(scratch), so_(serial), mb_(master), sel_(selection) {}
    Scorer(const ProjectParams& params, SubjectData& subject, MeasureResults& results, MeasureScratch& scratch,
           SerialOrder& serial, MasterBuild& master, const MeasureSelection& selection, EntryState& entry)
        : p_(params), sd_(subject), r_(results), x_(scratch), so_(serial), mb_(master), sel_(selection),
          entry_(&entry) {}
    explicit Scorer(AppState& s)
        : Scorer(s.params, s.subject, s.results, s.scratch, s.serial, s.master, s.selection, s.entry) {}

    // Driver and preparation.
    void Calculate();
    void InitializeMeasures();
    void Filter();
    void Unfilter();
    void IndexByItem();
    void SerialPosition();

    // The measures, in the order Calculate runs them.
    void NCCN();      // gains, losses, rating changes, recall patterns
    void ITR();       // bi-directional inter-test repetition
    void MinData();   // recall by minute, cumulative recall
    void ARCscore();  // categories used, ARC score
    void RateCalc();  // rating split and average
    void Falsify();   // critical-lure measures; leaves RecallCount veridical

    static constexpr const char* kItrProblemHead =
        "For at least 1 test, Bi-Directional ITR was unable to be calculated for subject(s): ";
    static constexpr const char* kArcProblemHead =
        "For at least 1 test, the ARC score was unable to be calculated for subject(s): ";

private:
    int Tests() const { return p_.NumTests < 0 ? 0 : p_.NumTests; }
    int Items() const { return p_.NumItems < 0 ? 0 : p_.NumItems; }
    int Minutes() const { return p_.NumMinutes < 0 ? 0 : p_.NumMinutes; }
    // RecallCount(t) kept within the recall list, whatever the protocol holds.
    int Count(int t) const;
    // Lure number of an item in a false-memory project; 0 for a studied item.
    int LureNumber(int item) const;
    // Category holding the item; 0 when none does.
    int CategoryOf(int item) const;
    // TestRated(t) is exactly "Y".
    bool Rated(int t) const;
    double Midpoint() const { return (static_cast<double>(p_.RateMax) + 1.0) / 2.0; }
    bool MinuteInRange(int m) const { return m >= 0 && m <= Minutes(); }
    void AddProblem(std::string& list, const char* head) const;

    const ProjectParams& p_;
    SubjectData& sd_;
    MeasureResults& r_;
    MeasureScratch& x_;
    SerialOrder& so_;
    MasterBuild& mb_;
    const MeasureSelection& sel_;
    EntryState* entry_ = nullptr;
};

}  // namespace velk
