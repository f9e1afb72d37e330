/*
 * Writes and reads subject files: quoted comma-separated records of a header, one variable level
 * each, then one record per test and position holding the position, item, minute and, except in
 * the three-value layout, the rating. SaveSubject settles the id and the whole text before writing
 * the primary and then the backup copy, and removes the unfinished copies only after a completed
 * save. OldData reads a file into per-thread scratch through FieldScanner, checking each value
 * against the project's ranges, and copies into SubjectData through StoreReadProtocol only after
 * the last record, so a damaged file leaves the subject unchanged.
 */
#include "entry/SubjectFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/FileError.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/Numbers.h"
#include "common/QuotedRecords.h"
#include "common/ReplacementFile.h"
#include "entry/EntryRules.h"

namespace fs = std::filesystem;

namespace velk {

namespace {

// Written into the header after the subject id; the reader skips the whole header line, so it is
// never parsed back.
constexpr const char* kHeaderColumns = "n, Item #(recall order), Min(recall order), Rating(recall order)";

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The tag is compared without regard to case: old velk and OLD VELK both select records without a
// rating field.
bool ThreeValueRecords(const ProjectParams& p) { return Upper(p.VersionTag) == "OLD VELK"; }

// SubjectFileText refuses ids and variable names holding a double quote or a line end.
bool Storable(const std::string& text) { return text.find_first_of("\"\r\n") == std::string::npos; }

// An empty data directory is reported as a path not found, inside SaveSubject's WithRetry, before
// a folder name is built from it.
std::string DataDirectory(const std::string& path) {
    if (path.empty()) throw FileError::PathNotFound("(no data directory)");
    return path;
}

// Fields of the quoted records, read in place: commas and line ends separate fields alike,
// blanks before a field are skipped, a quoted field is read as ScanQuotedField reads it (a
// damaged one names the file, path, and its line).
class FieldScanner {
public:
    FieldScanner(const char* begin, const char* end, const std::string& path)
        : begin_(begin), p_(begin), end_(end), path_(path) {}

    // Returns false only when no field is left before the end; blank lines between records are
    // skipped without producing empty fields.
    bool Next(std::string_view& out) {
        // After a comma the field starts there, so a line end right after it ends an empty field.
        if (afterComma_) {
            while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
            afterComma_ = false;
            if (p_ >= end_ || *p_ == '\r' || *p_ == '\n') {
                fieldStart_ = p_;
                out = std::string_view();
                if (p_ < end_ && *p_ == '\r') ++p_;
                if (p_ < end_ && *p_ == '\n') ++p_;
                return true;
            }
        }
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
        fieldStart_ = p_;
        if (p_ >= end_) return false;
        // The quoted scan works on the whole text so that its span and any fault line are offsets
        // from begin_.
        if (*p_ == '"') {
            const std::string_view all(begin_, static_cast<size_t>(end_ - begin_));
            const QuotedFieldSpan f = ScanQuotedField(all, static_cast<size_t>(p_ - begin_));
            if (!f.fault.empty()) throw FileError::BadFormatAt(path_, LineOfLastField(begin_), f.fault);
            out = all.substr(f.textBegin, f.textEnd - f.textBegin);
            p_ = begin_ + f.end;
        } else {
            const char* start = p_;
            while (p_ < end_ && *p_ != ',' && *p_ != '\r' && *p_ != '\n') ++p_;
            const char* e = p_;
            while (e > start && (e[-1] == ' ' || e[-1] == '\t')) --e;
            out = std::string_view(start, static_cast<size_t>(e - start));
        }
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            afterComma_ = true;
        } else if (p_ < end_) {
            if (*p_ == '\r') ++p_;
            if (p_ < end_ && *p_ == '\n') ++p_;
        }
        return true;
    }

    // Used for the header record: drops the rest of the line however many fields it holds.
    void SkipLine() {
        afterComma_ = false;
        while (p_ < end_ && *p_ != '\r' && *p_ != '\n') ++p_;
        if (p_ < end_ && *p_ == '\r') ++p_;
        if (p_ < end_ && *p_ == '\n') ++p_;
    }

    // A whole record of n plain numbers, digits only ("3,12,2,5" ended by a line end or the
    // end of the file), each at most hi[k], into out; false, having read nothing, for any
    // other record, which then goes field by field through Next.
    bool PlainRecord(const int* hi, int* out, int n) {
        // A field left open by a comma means the record has already begun, so the fast path cannot
        // apply.
        if (afterComma_) return false;
        const char* q = p_;
        for (int k = 0; k < n; ++k) {
            if (k > 0) {
                if (q >= end_ || *q != ',') return false;
                ++q;
            }
            const char* start = q;
            int value = 0;
            while (q < end_ && *q >= '0' && *q <= '9' && q - start < 5) value = value * 10 + (*q++ - '0');
            if (q == start || value > hi[k] || (q < end_ && *q >= '0' && *q <= '9')) return false;
            out[k] = value;
        }
        // Anything after the last number other than a line end, such as a further comma, also
        // falls back.
        if (q < end_) {
            if (*q != '\r' && *q != '\n') return false;
            if (*q == '\r') ++q;
            if (q < end_ && *q == '\n') ++q;
        }
        // The position moves only now, so a refused record is read again from its start by Next.
        p_ = q;
        return true;
    }

    // Line (from 1) where the last field read begins; counted only when a message needs it.
    long LineOfLastField(const char* begin) const {
        return LineAt(std::string_view(begin, static_cast<size_t>(end_ - begin)), static_cast<size_t>(fieldStart_ - begin));
    }

private:
    const char* begin_;
    const char* p_;
    const char* end_;
    const std::string& path_;
    const char* fieldStart_ = p_;
    bool afterComma_ = false;
};

// NoNumber and Overflow lead to different messages in OldData's number lambda.
enum class Conv { Ok, NoNumber, Overflow };

std::string Quote(const std::string& text) { return QuoteField(text); }


// hi below 1 means the project records none of this value, as minutes with NumMinutes 0, so no
// range is named.
std::string OutOfRange(const char* what, std::string_view field, int hi) {
    if (hi < 1) return std::string(what) + " " + ShownValue(field) + " where the project records none";
    return std::string(what) + " " + ShownValue(field) + " is outside 1.." + std::to_string(hi);
}

// The field's leading number to 16 bits, half to even; an empty field is 0.
Conv FieldValue(std::string_view f, int& out) {
    if (f.empty()) {
        out = 0;
        return Conv::Ok;
    }
    // Plain integers, by far the common case, without a detour through text.
    size_t i = 0;
    bool negative = false;
    if (f[0] == '-') {
        negative = true;
        i = 1;
    }
    size_t digits = 0;
    long value = 0;
    // Up to nine digits are gathered, far inside long; a tenth digit makes the field not plain.
    while (i < f.size() && f[i] >= '0' && f[i] <= '9' && digits < 9) {
        value = value * 10 + (f[i] - '0');
        ++i;
        ++digits;
    }
    // Digits followed by the end or by anything but a decimal point, an exponent or another digit
    // are plain: 12abc gives 12 here, while 12.5, 1e3 and a lone minus sign go through
    // ParseLeadingNumber.
    bool plain = digits > 0 && (i == f.size() || (f[i] != '.' && f[i] != 'e' && f[i] != 'E' &&
                                                  !(f[i] >= '0' && f[i] <= '9')));
    if (!plain) {
        std::optional<double> v = ParseLeadingNumber(f);
        if (!v) return Conv::NoNumber;
        if (!std::isfinite(*v)) return Conv::Overflow;
        // nearbyint rounds in the current rounding mode, by default to nearest with ties to even:
        // 2.5 gives 2 and 3.5 gives 4.
        double r = std::nearbyint(*v);
        if (r < -32768.0 || r > 32767.0) return Conv::Overflow;
        out = static_cast<int>(r);
        return Conv::Ok;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return Conv::Overflow;
    out = static_cast<int>(value);
    return Conv::Ok;
}

// True at the first entry that is not a directory; a folder with only subfolders, or one that
// cannot be listed, counts as holding no file.
bool FolderHoldsFile(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_directory(ec2)) return true;
    }
    return false;
}

// std::filesystem::remove removes a directory only when it is empty; otherwise the error is
// raised.
void RemoveFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove(folder, ec);
    if (ec) throw FileError(0, "Cannot remove the folder " + EscapeForMessage(folder) + ": " + ec.message());
}

}  // namespace

// A version tag beginning VB gives Abbr Sub#id.dat; any other gives Abbr followed directly by the
// id.
std::string SubjectFileName(const ProjectParams& p, const std::string& subjectId) {
    if (StartsWith(p.VersionTag, "VB")) return p.Abbr + " Sub#" + subjectId + ".dat";
    return p.Abbr + subjectId + ".dat";
}

std::string SubjectIdFromFileName(const ProjectParams& p, const std::string& fileName) {
    size_t slash = fileName.find_last_of('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Five characters for Sub# and its leading blank in the current layout, and four for the
    // ending. Example: Abbr AB, AB Sub#7.dat gives 7; a name exactly as long as prefix and ending
    // yields an empty id.
    size_t prefix = p.Abbr.size() + (p.VersionTag == kVersionCurrent ? 5 : 0);  // " Sub#"
    if (name.size() < prefix + 4) throw FileError::BadFormat(fileName, "the name is too short for a subject file");
    return name.substr(prefix, name.size() - prefix - 4);
}

std::string SubjectFolder(const std::string& dataDirectory, bool unfinished) {
    std::string sdata = JoinPath(dataDirectory, "Sdata");
    return unfinished ? JoinPath(sdata, "Unfinished") : sdata;
}

bool IsValidSubjectId(const std::string& subjectId) { return CheckSubjectId(subjectId) == IdVerdict::Accepted; }

// Builds the text in memory so each copy is written whole; every test gets NumItems records
// whether or not positions are filled, which is the count OldData reads back.
std::string SubjectFileText(const ProjectParams& p, const VariableTable& v, const SubjectData& sd) {
    if (!Storable(sd.SubjectId)) throw FileError(0, "The subject id cannot hold a double quote or a line end");
    if (p.NumVars < 0 || p.NumVars > 10) throw FileError(0, "Too many variables for a subject file");
    const int T = p.NumTests, N = p.NumItems;
    // The size check is skipped when there are no tests or no items, since then no cell is read.
    if (T > 0 && N > 0 && (sd.RecallItem.Hi1() < T || sd.RecallItem.Hi2() < N || sd.RecallMinute.Hi1() < T ||
                           sd.RecallMinute.Hi2() < N || sd.RecallRating.Hi1() < T || sd.RecallRating.Hi2() < N))
        throw FileError(0, "The subject's tables are not sized for this project");
    QuotedRecordWriter w;
    w.Text("Subject#").Text(sd.SubjectId).Text(kHeaderColumns).Text("*").EndRecord();
    for (int k = 1; k <= p.NumVars; ++k) {
        if (!Storable(v.VarName(k))) throw FileError(0, "A variable name cannot hold a double quote or a line end");
        w.Text(v.VarName(k)).Int(sd.SubjectLevel(k)).EndRecord();
    }
    const bool three = ThreeValueRecords(p);
    for (int t = 1; t <= T; ++t) {
        for (int i = 1; i <= N; ++i) {
            // The first field is the position in the test; OldData reads past it and does not use
            // it.
            w.Int(i).Int(sd.RecallItem(t, i)).Int(sd.RecallMinute(t, i));
            if (!three) w.Int(sd.RecallRating(t, i));
            w.EndRecord();
        }
    }
    return w.Str();
}

void OldData(const ProjectParams& p, const VariableTable& v, SubjectData& sd, const std::string& path) {
    const int T = p.NumTests, N = p.NumItems, K = p.NumVars;
    // These bounds keep levels[1..10] and counts[1..15] inside the fixed arrays below.
    if (K < 0 || K > 10 || T < 0 || T > 15 || N < 0) throw FileError(0, "The project's sizes are out of range");
    if (sd.RecallItem.Hi1() < T || sd.RecallItem.Hi2() < N || sd.RecallMinute.Hi1() < T ||
        sd.RecallMinute.Hi2() < N || sd.RecallRating.Hi1() < T || sd.RecallRating.Hi2() < N ||
        sd.RecallCount.Hi() < T)
        throw FileError(0, "The subject tables are not sized for this project");

    // The master run reads thousands of subjects: one buffer and one scratch area per thread.
    thread_local std::string buffer;
    thread_local std::vector<I16> values;
    // Straight into the buffer kept from the last file: a master run reads thousands of them.
    const size_t length = ReadFileUpTo(path, kMaxSubjectFileBytes, "a subject file", buffer, "", "The subject file");
    const bool three = ThreeValueRecords(p);
    const size_t cells = static_cast<size_t>(T) * static_cast<size_t>(N);
    // One block holds items, then minutes, then ratings, each T x N cells by test; cell (t, i)
    // sits at (t - 1) x N + i - 1.
    values.resize(cells * 3);
    I16 levels[11] = {};
    I16 counts[16] = {};

    FieldScanner in(buffer.data(), buffer.data() + length, path);
    std::string_view field;
    int atTest = 0, atPosition = 0, atVariable = 0;  // where the reading is, for the message
    // Running out of fields is a format error naming the test and position being read or, before
    // the protocol, the variable whose level was expected.
    auto next = [&]() {
        if (in.Next(field)) return;
        if (atTest > 0)
            throw FileError::BadFormat(path, "the file ends before test " + std::to_string(atTest) + ", position " +
                                                 std::to_string(atPosition));
        throw FileError::BadFormat(path, "the file ends before the level of " + Quote(v.VarName(atVariable)));
    };
    // 0 is a blank; anything else must lie in 1..hi.
    auto number = [&](int hi, const char* what) -> I16 {
        next();
        int value = 0;
        Conv c = FieldValue(field, value);
        if (c == Conv::NoNumber)
            throw FileError::BadFormatAt(path, in.LineOfLastField(buffer.data()),
                                         std::string(what) + " " + QuoteField(field) + " is not a number");
        // Negatives and values above hi give the same range message; with hi 0 any nonzero value
        // is refused.
        if (c == Conv::Overflow || value < 0 || value > hi)
            throw FileError::BadFormatAt(path, in.LineOfLastField(buffer.data()), OutOfRange(what, field, hi));
        return static_cast<I16>(value);
    };

    // The header holds only the id and column titles, none of which is read back.
    in.SkipLine();
    for (int k = 1; k <= K; ++k) {
        atVariable = k;
        next();  // the variable's name
        levels[k] = number(v.NumLevels(k), "level");
    }
    const int minuteHi = p.NumMinutes < 0 ? 0 : p.NumMinutes;
    const int ratingHi = p.RateMax < 0 ? 0 : p.RateMax;
    I16* item = values.data();
    I16* minute = item + cells;
    I16* rating = minute + cells;
    const int fields = three ? 3 : 4;
    // The position only has to be a number up to 32767; item, minute and rating get the same
    // bounds as the slow path.
    const int plainHi[4] = {32767, N, minuteHi, ratingHi};
    int plain[4];
    for (int t = 1; t <= T; ++t) {
        atTest = t;
        for (int i = 0; i < N; ++i) {
            atPosition = i + 1;
            const size_t at = static_cast<size_t>(t - 1) * static_cast<size_t>(N) + static_cast<size_t>(i);
            // A record PlainRecord refuses, for quotes, blanks, signs or an out-of-range value, is
            // read field by field so number can give the exact message.
            if (in.PlainRecord(plainHi, plain, fields)) {  // the common record, read at once
                item[at] = static_cast<I16>(plain[1]);
                minute[at] = static_cast<I16>(plain[2]);
                if (!three) rating[at] = static_cast<I16>(plain[3]);
                // Counts the filled positions of each test wherever they lie; gaps are not checked
                // here.
                if (item[at] >= 1) ++counts[t];
                continue;
            }
            next();  // the stored position: values are placed by reading order
            item[at] = number(N, "item");
            minute[at] = number(minuteHi, "minute");
            if (!three) rating[at] = number(ratingHi, "rating");
            if (item[at] >= 1) ++counts[t];
        }
    }

    // Reached only after every record was read; three-value records pass no rating array, so the
    // subject's ratings keep their earlier values.
    StoreReadProtocol(p, levels, item, minute, three ? nullptr : rating, counts, sd);
}

// RecallCount grows by counts[t] rather than being replaced, so it equals the file's count only
// when it held 0 beforehand.
void StoreReadProtocol(const ProjectParams& p, const I16* levels, const I16* item, const I16* minute,
                       const I16* rating, const I16* counts, SubjectData& sd) {
    const int T = p.NumTests, N = p.NumItems;
    for (int k = 1; k <= p.NumVars; ++k) sd.SubjectLevel(k) = levels[k];
    for (int t = 1; t <= T; ++t) {
        for (int i = 0; i < N; ++i) {
            const size_t at = static_cast<size_t>(t - 1) * static_cast<size_t>(N) + static_cast<size_t>(i);
            sd.RecallItem(t, i + 1) = item[at];
            sd.RecallMinute(t, i + 1) = minute[at];
            if (rating) sd.RecallRating(t, i + 1) = rating[at];
        }
        sd.RecallCount(t) = static_cast<I16>(sd.RecallCount(t) + counts[t]);
    }
}

// Bounded by both the project and RecallItem's shape; RecallCount and SubjectLevel are not
// touched.
void EraseSubData(const ProjectParams& p, SubjectData& sd) {
    for (int t = 1; t <= p.NumTests && t <= sd.RecallItem.Hi1(); ++t) {
        for (int i = 1; i <= p.NumItems && i <= sd.RecallItem.Hi2(); ++i) {
            sd.RecallItem(t, i) = 0;
            sd.RecallMinute(t, i) = 0;
            sd.RecallRating(t, i) = 0;
        }
    }
}

// Deletes the named unfinished file from the primary folder, then from the backup, and once the
// primary folder holds no file removes it and an empty backup folder and asks for the unfinished
// menu to be disabled. A BackupPath beginning with ( means there is no backup. A false from
// WithRetry stops with cancelled set, later steps undone.
RemoveUnfinishedResult RemoveUnfinished(const ProjectParams& p, const std::string& subjectId,
                                        const RetryTrap& trap) {
    RemoveUnfinishedResult result;
    const std::string name = SubjectFileName(p, subjectId);
    const bool backup = !StartsWith(p.BackupPath, "(");
    const std::string primaryFolder = SubjectFolder(p.PrimaryPath, true);
    const std::string backupFolder = backup ? SubjectFolder(p.BackupPath, true) : std::string();

    // Deletion goes only through a listed name, so an absent file is simply skipped; the backup
    // copy goes only after the primary.
    const std::vector<std::string> listed = ListByPrefix(primaryFolder, p.Abbr, ".dat");
    for (const std::string& n : listed) {
        if (n != name) continue;
        if (!WithRetry(trap, [&] { DeleteFile(JoinPath(primaryFolder, n)); }) ||
            (backup && !WithRetry(trap, [&] { DeleteFile(JoinPath(backupFolder, n)); }))) {
            result.cancelled = true;
            return result;
        }
    }
    // An empty listing removes nothing and leaves the menu alone. A backup folder that still holds
    // files is kept without cancelling, and the menu is still disabled.
    if (!listed.empty() && !FolderHoldsFile(primaryFolder)) {
        if (!WithRetry(trap, [&] { RemoveFolder(primaryFolder); })) {
            result.cancelled = true;
            return result;
        }
        if (backup && FolderExists(backupFolder) && !FolderHoldsFile(backupFolder) &&
            !WithRetry(trap, [&] { RemoveFolder(backupFolder); })) {
            result.cancelled = true;
            return result;
        }
        result.disableUnfinishedMenu = true;
    }
    return result;
}

// The id, file name and text are all settled before any folder is touched, so a refused id writes
// nothing.
SaveSubjectResult SaveSubject(const ProjectParams& p, const VariableTable& v, const SubjectData& sd,
                              const std::string& incompleteNote, const RetryTrap& trap) {
    SaveSubjectResult result;
    std::string name, text;
    if (!WithRetry(trap, [&] {
            // Whatever the id came from, it is checked before any file is written.
            if (!IsValidSubjectId(sd.SubjectId))
                throw FileError(0, "The subject was not saved: " + SubjectIdFault(sd.SubjectId) + ".");
            name = SubjectFileName(p, sd.SubjectId);
            if (!IsSafeFileNamePart(name)) throw FileError(0, QuoteField(name) + " cannot be used as a file name.");
            text = SubjectFileText(p, v, sd);
        })) {
        result.cancelled = true;
        return result;
    }

    // An empty note marks a completed subject, saved in Sdata; any other is saved in
    // Sdata/Unfinished. The note text itself is not written here.
    const bool completed = incompleteNote.empty();
    for (int pass = 0; pass < 2; ++pass) {
        // A BackupPath beginning with ( means no backup, so only the primary copy is written.
        if (pass == 1 && StartsWith(p.BackupPath, "(")) break;
        const std::string& directory = pass == 0 ? p.PrimaryPath : p.BackupPath;
        std::string folder;
        // Building the folder name inside WithRetry lets an empty data directory be retried like a
        // failed write.
        bool ok = WithRetry(trap, [&] { folder = SubjectFolder(DataDirectory(directory), !completed); });
        // Only the unfinished folder is made here.
        if (ok && !completed) ok = WithRetry(trap, [&] { MakeFolder(folder); });
        if (ok) ok = WithRetry(trap, [&] { WriteWholeFile(JoinPath(folder, name), text); });
        // A cancel on the backup pass leaves the primary copy written while saved stays false.
        if (!ok) {
            result.cancelled = true;
            return result;
        }
    }
    result.saved = true;
    // The unfinished copies go only once every completed copy is in place.
    if (completed) {
        RemoveUnfinishedResult removed = RemoveUnfinished(p, sd.SubjectId, trap);
        // saved stays true even when removing the unfinished copies is cancelled.
        result.cancelled = removed.cancelled;
        result.disableUnfinishedMenu = removed.disableUnfinishedMenu;
    }
    return result;
}

}  // namespace velk
