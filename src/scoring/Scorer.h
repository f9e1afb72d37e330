#pragma once
#include "model/AppState.h"

namespace velk {

// The measures of one subject or nominal group: reads the project, the recall lists and
// the measure choices; writes MeasureResults, the serial-position sums and the problem lists.
class Scorer {
public:
    Scorer(const ProjectParams& params, SubjectData& subject, MeasureResults& results, MeasureScratch& scratch,
           SerialOrder& serial, MasterBuild& master, const MeasureSelection& selection)
        : p_(params), sd_(subject), r_(results), x_(scratch), so_(serial), mb_(master), sel_(selection) {}
    explicit Scorer(AppState& s)
        : Scorer(s.params, s.subject, s.results, s.scratch, s.serial, s.master, s.selection) {}

    void Calculate();
    void InitializeMeasures();

private:
    const ProjectParams& p_;
    SubjectData& sd_;
    MeasureResults& r_;
    MeasureScratch& x_;
    SerialOrder& so_;
    MasterBuild& mb_;
    const MeasureSelection& sel_;
};

}  // namespace velk
