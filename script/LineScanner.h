// Reads the words and numbers of a script line the way "%s", "%d" and "%f"
// scanning does: each field skips blanks and reads from where the last one
// stopped, and once a field fails every later field keeps its default.
// Numbers are read in the "C" locale whatever the program's locale is.
#pragma once

#include <string>
#include <string_view>

class LineScanner {
public:
    explicit LineScanner(std::string_view line) : m_line(line) {}

    // "%s": a run of non-blank characters.
    LineScanner& word(std::string& out);
    // "%d": a decimal int; values beyond the int range saturate.
    LineScanner& integer(int& out);
    // "%f": a decimal float.
    LineScanner& real(float& out);
    // Skips one "%s" field.
    LineScanner& skip();

    bool failed() const { return m_failed; }

private:
    void skipBlanks();

    std::string_view m_line;
    size_t m_pos = 0;
    bool m_failed = false;
};

// The first word of a line ("" for a blank line).
std::string firstWord(std::string_view line);
