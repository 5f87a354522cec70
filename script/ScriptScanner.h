// Forward-only reading of a script: sections are found by their opening tag
// from wherever the previous section stopped, and only key lines count.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class ScriptScanner {
public:
    explicit ScriptScanner(std::FILE* file) : m_file(file) {}

    // One line of at most 511 characters; a longer line comes in pieces, each
    // a line of its own. The line end (LF or CRLF) is not kept. False at the
    // end of the file.
    bool readLine(std::string& line);

    // Reads lines until one whose first word is the tag; that line is consumed.
    bool searchExpression(const char* tag);
    // The same search for a key; hands back the whole matching line.
    bool searchExpressionLine(const char* key, std::string& line);

    enum KeyLine { CLOSING_TAG = 0, KEY = 1, OTHER = 2, END_OF_FILE = 3 };
    KeyLine readKeyLine(const char* key, std::string& line, const char* closingTag);

    enum SectionResult { SECTION_READ, SECTION_FULL, SECTION_MISSING };
    // Finds the section and stores its key lines, at most limit - 1 of them:
    // reaching the limit stops the reading at once and gives SECTION_FULL.
    SectionResult readSection(const char* openingTag, const char* key, const char* closingTag, int limit,
                              std::vector<std::string>& lines);

    // Lines a single search reads before every further line is reported.
    static constexpr int SEARCH_WARNING_LINES = 10000;

private:
    bool searchLine(const char* word, std::string& line);

    std::FILE* m_file;
};
