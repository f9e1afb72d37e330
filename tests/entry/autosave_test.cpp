/*
 * Tests the autosave file of a subject's typed recall. WriteAutosave writes Temp.txt in a folder,
 * AutosaveProjectFile reads back the project's name, and ReadAutosave fills a subject from it
 * against a project built by the same Project helper. The file holds the quoted project name and
 * subject id, a quoted name and level line per variable, then a record per test and position, with
 * CRLF line ends. The cases cover the round trip, the three-value form, lenient number fields,
 * damaged files that must leave the subject untouched, project names that leave the folder, and
 * texts that could not be read back.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/FileError.h"
#include "entry/Autosave.h"
#include "entry/ProjectTables.h"
#include "support/TempFolder.h"

namespace velk {
namespace {

using test::ReadBytes;
using test::TempFolder;

// Two tests of three items, two variables, 4 minutes, ratings.
void Project(AppState& s, const char* tag = "VB Version") {
    ProjectParams& p = s.params;
    // Resetting params and clearing the variables lets a reused AppState start from nothing.
    p = ProjectParams{};
    s.vars.Clear();
    p.NumTests = 2;
    p.NumItems = 3;
    p.MinYes = 1;
    p.NumMinutes = 4;
    p.RateYes = 1;
    p.RateMax = 5;
    p.NumVars = 2;
    p.Abbr = "REC";
    p.PrmFile = "Tiny Study.prm";
    // The tag chooses the record form: "VB Version" writes item, minute and rating, "Old VELK"
    // only item and minute, as the two tests' expected files show.
    p.VersionTag = tag;
    s.vars.VarName(1) = "Group";
    s.vars.NumLevels(1) = 3;
    s.vars.VarName(2) = "Age";
    s.vars.NumLevels(2) = 2;
    // Sizes the subject's arrays from the counts above, so it must come after every count is set.
    ReDimArrays(s);
}

void Subject(AppState& s) {
    SubjectData& sd = s.subject;
    sd.SubjectId = "S 7";
    sd.SubjectLevel(1) = 3;
    sd.SubjectLevel(2) = 1;
    // Test 1 fills positions 1 and 2 fully; its position 3 stays zero until the round-trip test
    // changes it.
    sd.RecallItem(1, 1) = 3, sd.RecallMinute(1, 1) = 1, sd.RecallRating(1, 1) = 4;
    sd.RecallItem(1, 2) = 1, sd.RecallMinute(1, 2) = 2, sd.RecallRating(1, 2) = 5;
    // Test 2 leaves position 2 empty but fills position 3, and the file keeps that gap as 2,0,0,0
    // followed by 3,1,0,0.
    sd.RecallItem(2, 1) = 2, sd.RecallMinute(2, 1) = 4;
    sd.RecallItem(2, 3) = 1;  // a gap: autosave keeps whatever is typed
}

// Follows the two header lines: each variable's name and the subject's level, then three records
// per test, each a position number and its item, minute and rating, with 0 where nothing was
// typed.
const std::string kBody =
    "\"Group\",3\r\n\"Age\",1\r\n1,3,1,4\r\n2,1,2,5\r\n3,0,0,0\r\n1,2,4,0\r\n2,0,0,0\r\n3,1,0,0\r\n";

TEST(Autosave, FileFormatAndRoundTrip) {
    TempFolder dir;
    AppState s;
    Project(s);
    Subject(s);
    WriteAutosave(dir.Path(), s.params, s.vars, s.subject);
    const std::string path = dir / "Temp.txt";
    EXPECT_EQ(AutosavePath(dir.Path()), path);
    EXPECT_EQ(ReadBytes(path), "\"Tiny Study.prm\"\r\n\"S 7\"\r\n" + kBody);
    // A second write replaces the file.
    s.subject.RecallItem(1, 3) = 2;
    WriteAutosave(dir.Path(), s.params, s.vars, s.subject);
    EXPECT_NE(ReadBytes(path).find("3,2,0,0"), std::string::npos);

    EXPECT_EQ(AutosaveProjectFile(path), "Tiny Study.prm");
    AppState r;
    Project(r);
    // r comes from Project alone, so every value it reports was read from the file.
    ReadAutosave(r.params, r.vars, r.subject, path);
    EXPECT_EQ(r.subject.SubjectId, "S 7");
    EXPECT_EQ(r.subject.SubjectLevel(1), 3);
    EXPECT_EQ(r.subject.SubjectLevel(2), 1);
    for (int t = 1; t <= 2; ++t)
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(r.subject.RecallItem(t, i), s.subject.RecallItem(t, i));
            EXPECT_EQ(r.subject.RecallMinute(t, i), s.subject.RecallMinute(t, i));
            EXPECT_EQ(r.subject.RecallRating(t, i), s.subject.RecallRating(t, i));
        }
    // RecallCount counts filled items rather than the last filled position: test 2 has items at
    // positions 1 and 3, giving 2.
    EXPECT_EQ(r.subject.RecallCount(1), 3);
    EXPECT_EQ(r.subject.RecallCount(2), 2);
}

TEST(Autosave, ThreeValueProjectRestoresItemsAndMinutes) {
    TempFolder dir;
    AppState s;
    Project(s, "Old VELK");
    Subject(s);
    WriteAutosave(dir.Path(), s.params, s.vars, s.subject);
    // Records carry only item and minute here.
    EXPECT_EQ(ReadBytes(dir / "Temp.txt"),
              "\"Tiny Study.prm\"\r\n\"S 7\"\r\n\"Group\",3\r\n\"Age\",1\r\n"
              "1,3,1\r\n2,1,2\r\n3,0,0\r\n1,2,4\r\n2,0,0\r\n3,1,0\r\n");
    AppState r;
    // This tag differs from the writer's only in case, and the values below are expected in the
    // three-value form, so the tag is matched regardless of case.
    Project(r, "OLD velk");
    ReadAutosave(r.params, r.vars, r.subject, dir / "Temp.txt");
    EXPECT_EQ(r.subject.RecallItem(1, 2), 1);
    EXPECT_EQ(r.subject.RecallMinute(1, 2), 2);
    // The three-value file holds no rating, so the rating written as 4 reads back as 0.
    EXPECT_EQ(r.subject.RecallRating(1, 1), 0);
}

TEST(Autosave, FieldsReadByTheirLeadingNumber) {
    TempFolder dir;
    // Each field yields its leading number: 2.5 gives 2, 3.5 gives 4 (as rounding half to even
    // would), 2x gives 2, x and empty fields give 0, and the quoted "4" gives 4; lines end in a
    // bare LF.
    const std::string path = dir.Write("Temp.txt", "\"P.prm\"\n\"id\"\n\"Group\",2.5\n\"Age\",x\n"
                                                   "1,2x,3.5,\"4\"\n2,,,\n3,0,0,0\n1,0,0,0\n2,0,0,0\n3,0,0,0\n");
    AppState r;
    Project(r);
    ReadAutosave(r.params, r.vars, r.subject, path);
    EXPECT_EQ(r.subject.SubjectLevel(1), 2);
    EXPECT_EQ(r.subject.SubjectLevel(2), 0);
    EXPECT_EQ(r.subject.RecallItem(1, 1), 2);
    EXPECT_EQ(r.subject.RecallMinute(1, 1), 4);
    EXPECT_EQ(r.subject.RecallRating(1, 1), 4);
    EXPECT_EQ(r.subject.RecallItem(1, 2), 0);
}

TEST(Autosave, DamagedFilesAreRefusedAndLeaveTheSubjectAlone) {
    struct Case {
        const char* name;
        std::string text;
        std::string why;  // the file is named as the autosaved protocol
    };
    const std::string head = "\"Tiny Study.prm\"\r\n\"S 7\"\r\n";
    const std::string rest = "2,0,0,0\r\n3,0,0,0\r\n1,0,0,0\r\n2,0,0,0\r\n3,0,0,0\r\n";
    const std::string vars = "\"Group\",1\r\n\"Age\",1\r\n";
    const std::string L5 = "The autosaved protocol, line 5: ";
    const Case cases[] = {
        {"level above its variable", head + "\"Group\",4\r\n\"Age\",1\r\n1,1,1,1\r\n" + rest,
         "The autosaved protocol, line 3: level 4 is outside 1..3"},
        {"negative level", head + "\"Group\",1\r\n\"Age\",-1\r\n1,1,1,1\r\n" + rest,
         "The autosaved protocol, line 4: level -1 is outside 1..2"},
        {"item above the list", head + vars + "1,4,1,1\r\n" + rest, L5 + "item 4 is outside 1..3"},
        {"negative item", head + vars + "1,-2,1,1\r\n" + rest, L5 + "item -2 is outside 1..3"},
        {"minute above the test", head + vars + "1,1,5,1\r\n" + rest, L5 + "minute 5 is outside 1..4"},
        {"negative rating", head + vars + "1,1,1,-1\r\n" + rest, L5 + "rating -1 is outside 1..5"},
        {"rating above the scale", head + vars + "1,1,1,6\r\n" + rest, L5 + "rating 6 is outside 1..5"},
        {"beyond 16 bits", head + vars + "1,1,1,99999\r\n" + rest, L5 + "rating 99999 is out of range"},
        {"one record short", head + vars + "1,1,1,1\r\n2,0,0,0\r\n3,0,0,0\r\n1,0,0,0\r\n",
         "The autosaved protocol: the file ends before test 2, position 2"},
        {"only the project", "\"Tiny Study.prm\"\r\n", "The autosaved protocol: the file ends before the subject id"},
        // A recovered id would name the subject file: the id rules hold for it as for a typed one.
        {"id with a comma", "\"Tiny Study.prm\"\r\n\"1,2\"\r\n" + vars + "1,1,1,1\r\n" + rest,
         "The autosaved protocol, line 2: the subject id \"1,2\" holds a comma"},
        {"id of 21 characters", "\"Tiny Study.prm\"\r\n\"" + std::string(21, '7') + "\"\r\n" + vars + "1,1,1,1\r\n" + rest,
         "The autosaved protocol, line 2: the subject id \"" + std::string(21, '7') + "\" is longer than 20 characters"},
        {"empty id", "\"Tiny Study.prm\"\r\n\"\"\r\n" + vars + "1,1,1,1\r\n" + rest,
         "The autosaved protocol, line 2: the subject id \"\" is empty"},
        {"empty", "", "The autosaved protocol: the file ends before the project's name"},
        // Text after a closing quote is never dropped: "S 7"8 is not the id S 7.
        {"text after the quoted id", head.substr(0, head.size() - 2) + "8\r\n" + vars + "1,1,1,1\r\n" + rest,
         "The autosaved protocol, line 2: the field \"S 7\" has text after its closing quote: \"8\""},
        {"text after the quoted project", "\"Tiny\" Study.prm\"\r\n\"S 7\"\r\n" + vars + "1,1,1,1\r\n" + rest,
         "The autosaved protocol, line 1: the field \"Tiny\" has text after its closing quote: \"Study.prm\"\""},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("Temp.txt", c.text);
        AppState r;
        Project(r);
        // Set before the read; every refusal, even one found only at the last record, must leave
        // these values and a RecallCount of 0.
        r.subject.SubjectId = "before";
        r.subject.SubjectLevel(1) = 2;
        r.subject.RecallItem(1, 1) = 2;
        try {
            ReadAutosave(r.params, r.vars, r.subject, path);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            // Every damaged form shares this one number; only the description tells the faults
            // apart.
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
            EXPECT_EQ(e.Description(), c.why);
        }
        EXPECT_EQ(r.subject.SubjectId, "before");
        EXPECT_EQ(r.subject.SubjectLevel(1), 2);
        EXPECT_EQ(r.subject.RecallItem(1, 1), 2);
        EXPECT_EQ(r.subject.RecallCount(1), 0);
    }
    AppState r;
    Project(r);
    try {
        // A folder that does not exist is reported as a missing path, not as a damaged file.
        ReadAutosave(r.params, r.vars, r.subject, dir / "gone/none.txt");
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(e.Number(), kErrPathNotFound);
    }
}

TEST(Autosave, ProjectNameMustStayInTheParamFolder) {
    TempFolder dir;
    // A parent path, an absolute path, a subfolder, the dot names and a backslash would each name
    // a file outside the Param folder.
    for (const char* name : {"../Other.prm", "/etc/passwd", "sub/P.prm", "..", ".", "a\\b.prm"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.Write("Temp.txt", std::string("\"") + name + "\"\r\n\"S\"\r\n");
        try {
            AutosaveProjectFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Number(), kErrReadPastEnd);
        }
    }
    // An empty file or a lone line end has no project name to give.
    for (const char* text : {"", "\r\n"}) {
        const std::string path = dir.Write("Temp.txt", text);
        EXPECT_THROW(AutosaveProjectFile(path), FileError);
    }
}

TEST(Autosave, TextsThatCannotBeReadBackAreRefused) {
    AppState s;
    Project(s);
    Subject(s);
    // A double quote in the id could not be read back from its quoted field, so AutosaveText
    // throws instead of returning text.
    s.subject.SubjectId = "say \"hi\"";
    EXPECT_THROW(AutosaveText(s.params, s.vars, s.subject), FileError);
    s.subject.SubjectId = "ok";
    // A line end inside the project name would split its line, so this is refused as well.
    s.params.PrmFile = "two\r\nlines.prm";
    EXPECT_THROW(AutosaveText(s.params, s.vars, s.subject), FileError);
}

}  // namespace
}  // namespace velk
