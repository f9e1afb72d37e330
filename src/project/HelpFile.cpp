/*
 * Turns the help text into numbered topics and answers lookups by context number and an index
 * sorted by title. Parse reads line by line, skipping "#" comments, starting a topic at each
 * header line and appending the other lines to the current topic. Load first checks that the file
 * exists and then reads it under a size limit. Find and Index hand out pointers into the topic
 * list, which stay valid while the HelpFile is alive and unchanged.
 */
#include "project/HelpFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/FileError.h"
#include "common/FileToRead.h"

namespace velk {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

// "[number] Title": the number and the title; false for any other line.
bool TopicHeader(const std::string& line, int& number, std::string& title) {
    if (line.size() < 3 || line[0] != '[') return false;
    size_t i = 1;
    long value = 0;
    // The i < 7 cap allows six digits at most, so the value stays within int; a seventh digit
    // leaves line[i] not ']' and the line is no header.
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && i < 7)
        value = value * 10 + (line[i++] - '0');
    // At least one digit and a closing bracket are required, so "[12] Intro" gives number 12 and
    // title "Intro" while "[] x" and "[12" are rejected.
    if (i == 1 || i >= line.size() || line[i] != ']') return false;
    number = static_cast<int>(value);
    size_t start = i + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    title = TrimRight(line.substr(start));
    return true;
}

}  // namespace

HelpFile HelpFile::Parse(const std::string& text) {
    HelpFile help;
    HelpTopic* current = nullptr;
    size_t pos = 0;
    // Using <= also handles a last line with no newline; text ending in "\n" yields one extra
    // empty line, which adds nothing to a topic.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        int number = 0;
        std::string title;
        if (TopicHeader(line, number, title)) {
            help.topics_.push_back(HelpTopic{number, title, {}});
            // push_back may move the topics, but current is taken again right after each one, so
            // it never points at a stale element.
            current = &help.topics_.back();
            continue;
        }
        if (!current) continue;
        line = TrimRight(line);
        // Blank lines before a topic's first text are dropped, while blank lines later in the text
        // are kept as paragraph breaks.
        if (!current->text.empty() || !line.empty()) current->text += line + "\n";
    }
    for (HelpTopic& t : help.topics_) {
        // Trims trailing blank lines and the final newline from each topic.
        t.text = TrimRight(t.text);
    }
    return help;
}

HelpFile HelpFile::Load(const std::string& path) {
    // The viewer tells a help file that is not there from one that cannot be read.
    std::error_code ec;
    // Passing ec makes exists report an error as "not there" instead of throwing.
    if (!std::filesystem::exists(path, ec)) throw FileError::PathNotFound(path);
    return Parse(ReadWholeFile(path, kMaxHelpFileBytes, "a help file"));
}

const HelpTopic* HelpFile::Find(int number) const {
    for (const HelpTopic& t : topics_)
        if (t.number == number) return &t;
    return nullptr;
}

std::vector<const HelpTopic*> HelpFile::Index() const {
    std::vector<const HelpTopic*> index;
    for (const HelpTopic& t : topics_) index.push_back(&t);
    // stable_sort keeps topics whose titles differ only in case in file order; Lower copies both
    // titles on every comparison.
    std::stable_sort(index.begin(), index.end(),
                     [](const HelpTopic* a, const HelpTopic* b) { return Lower(a->title) < Lower(b->title); });
    return index;
}

}  // namespace velk
