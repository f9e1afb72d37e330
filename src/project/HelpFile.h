#pragma once
#include <string>
#include <vector>

namespace velk {

// One topic of the help file: its context number, title and text (paragraphs separated
// by an empty line).
struct HelpTopic {
    int number = 0;
    std::string title;
    std::string text;
};

// The program's help file "VELK2.hlp": plain text, a line "[number] Title" starts a topic
// and the lines after it, up to the next topic, are its text; lines beginning with "#" are
// comments. Lines may end in CR LF or LF. Text before the first topic is ignored.
class HelpFile {
public:
    static HelpFile Parse(const std::string& text);
    // FileError 76 when the file is missing.
    static HelpFile Load(const std::string& path);

    // The topics in the order of the file (the contents).
    const std::vector<HelpTopic>& Topics() const { return topics_; }
    // The topic of a context number (the first of that number); nullptr when there is none.
    const HelpTopic* Find(int number) const;
    // The topics ordered by title, ignoring case (the index).
    std::vector<const HelpTopic*> Index() const;

private:
    std::vector<HelpTopic> topics_;
};

}  // namespace velk
