/*
 * Writes one subject's entry in progress to an autosave file in the project's folder, and reads it
 * back, as quoted records. The records are, in order: the project name, the subject id, one record
 * per variable with its level, then one per test and position with item, minute and, unless the
 * project stores three-value records, rating. Reading takes two calls: AutosaveProjectFile returns
 * only the name, so the caller can load that project, and ReadAutosave then reads the rest against
 * it.
 */
#include "entry/Autosave.h"

#include <vector>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/QuotedRecords.h"
#include "common/ReplacementFile.h"
#include "entry/EntryRules.h"
#include "entry/SubjectFile.h"

namespace velk {

namespace {

// The tag is upper-cased first, so the match ignores case; such projects store no rating in their
// records.
bool ThreeValueRecords(const ProjectParams& p) {
    std::string tag = p.VersionTag;
    for (char& c : tag)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return tag == "OLD VELK";
}

// A double quote or line end inside a field would break the quoted records when they are read
// back.
bool Storable(const std::string& text) { return text.find_first_of("\"\r\n") == std::string::npos; }

// NumTests at most 15 and NumVars at most 10 keep ReadAutosave's counts[16] and levels[11],
// indexed from 1, in range; each table must also reach T and N so that (t, i) indexing holds.
bool Sized(const ProjectParams& p, const SubjectData& sd) {
    const int T = p.NumTests, N = p.NumItems;
    return T >= 0 && T <= 15 && N >= 0 && p.NumVars >= 0 && p.NumVars <= 10 && sd.RecallItem.Hi1() >= T &&
           sd.RecallItem.Hi2() >= N && sd.RecallMinute.Hi1() >= T && sd.RecallMinute.Hi2() >= N &&
           sd.RecallRating.Hi1() >= T && sd.RecallRating.Hi2() >= N && sd.RecallCount.Hi() >= T;
}

// Refused above the size of any subject's protocol; named as the user knows it.
std::string ReadAutosaveFile(const std::string& path) {
    return ReadFileUpTo(path, kMaxSubjectFileBytes, "an autosave file", kAutosaveLabel);
}

}  // namespace

std::string AutosavePath(const std::string& paramPath) { return JoinPath(paramPath, kAutosaveFileName); }

std::string AutosaveText(const ProjectParams& p, const VariableTable& v, const SubjectData& sd) {
    if (!Sized(p, sd)) throw FileError(0, "The subject's tables are not sized for this project");
    if (!Storable(p.PrmFile) || !Storable(sd.SubjectId))
        throw FileError(0, "The project name or the subject id holds a double quote or a line end; the autosave "
                           "file could not be read back.");
    // Record order here must match the order ReadAutosave reads them in, since nothing in a record
    // names its kind.
    QuotedRecordWriter w;
    w.Text(p.PrmFile).EndRecord();
    w.Text(sd.SubjectId).EndRecord();
    for (int k = 1; k <= p.NumVars; ++k) {
        if (!Storable(v.VarName(k))) throw FileError(0, "A variable name holds a double quote or a line end.");
        w.Text(v.VarName(k)).Int(sd.SubjectLevel(k)).EndRecord();
    }
    const bool three = ThreeValueRecords(p);
    for (int t = 1; t <= p.NumTests; ++t) {
        for (int i = 1; i <= p.NumItems; ++i) {
            w.Int(i).Int(sd.RecallItem(t, i)).Int(sd.RecallMinute(t, i));
            if (!three) w.Int(sd.RecallRating(t, i));
            w.EndRecord();
        }
    }
    return w.Str();
}

void WriteAutosave(const std::string& paramPath, const ProjectParams& p, const VariableTable& v,
                   const SubjectData& sd) {
    WriteWholeFile(AutosavePath(paramPath), AutosaveText(p, v, sd));
}

std::string AutosaveProjectFile(const std::string& path) {
    QuotedRecordReader r(ReadAutosaveFile(path), kAutosaveLabel);
    std::string name = r.ReadText("the project's name");
    if (!IsSafeFileNamePart(name) || name.find_first_of("\"\r\n") != std::string::npos)
        throw r.Damaged(QuoteField(name) + " is not a project file name");
    return name;
}

void ReadAutosave(const ProjectParams& p, const VariableTable& v, SubjectData& sd, const std::string& path) {
    if (!Sized(p, sd)) throw FileError(0, "The subject's tables are not sized for this project");
    const int T = p.NumTests, N = p.NumItems, K = p.NumVars;
    QuotedRecordReader r(ReadAutosaveFile(path), kAutosaveLabel);
    // 0 is a blank; anything else must lie in 1..hi.
    auto value = [&](int hi, const char* what) -> I16 {
        I16 x = r.ReadLeadingInt16(what);
        if (x < 0 || x > hi) {
            const std::string shown = std::string(what) + " " + std::to_string(x);
            throw r.Damaged(hi < 1 ? shown + " where the project records none"
                                   : shown + " is outside 1.." + std::to_string(hi));
        }
        return x;
    };

    // Read only to step past the first record; its check was done by AutosaveProjectFile.
    r.ReadText("the project's name");  // read by the caller
    const std::string id = r.ReadText("the subject id");
    // The id rules hold for a recovered id as for a typed one: it will name a subject file.
    if (const std::string fault = SubjectIdFault(id); !fault.empty()) throw r.Damaged(fault);
    I16 levels[11] = {};
    for (int k = 1; k <= K; ++k) {
        r.ReadText("the level of " + QuoteField(v.VarName(k)));
        levels[k] = value(v.NumLevels(k), "level");
    }
    const bool three = ThreeValueRecords(p);
    // A negative limit becomes 0, so that any value but a blank is refused.
    const int minuteHi = p.NumMinutes < 0 ? 0 : p.NumMinutes;
    const int ratingHi = p.RateMax < 0 ? 0 : p.RateMax;
    // The product is taken in size_t so that T times N cannot overflow int.
    const size_t cells = static_cast<size_t>(T) * static_cast<size_t>(N);
    std::vector<I16> item(cells), minute(cells), rating(cells);
    I16 counts[16] = {};
    for (int t = 1; t <= T; ++t) {
        for (int i = 0; i < N; ++i) {
            // The stored position is skipped: values are placed by reading order.
            r.ReadText("test " + std::to_string(t) + ", position " + std::to_string(i + 1));
            // Row-major by test: with N 20, test 2 and position 4 (i 3) land at 23.
            const size_t at = static_cast<size_t>(t - 1) * static_cast<size_t>(N) + static_cast<size_t>(i);
            item[at] = value(N, "item");
            minute[at] = value(minuteHi, "minute");
            if (!three) rating[at] = value(ratingHi, "rating");
            // Counts the items given, not blanks, per test.
            if (item[at] >= 1) ++counts[t];
        }
    }

    // Nothing of sd changes until every record has been read and checked, so a damaged file leaves
    // the subject as it was.
    sd.SubjectId = id;
    StoreReadProtocol(p, levels, item.data(), minute.data(), three ? nullptr : rating.data(), counts, sd);
}

}  // namespace velk
