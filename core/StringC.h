// The one string type: an owned NUL-terminated text that may be null (distinct
// from ""), with a flag that decides whether comparisons ignore letter case.
// "NULL" is the convention for a missing reference in every file and lookup.
//
// Problems are reported as warnings with the caption "StringC" and the
// operation carries on. Copying a null string warns "making NULL copy" at each
// copy the string's users make; moves (which the compiler may or may not
// elide) never warn, and the operations that hand out a null string raise
// their warnings themselves, so the messages do not depend on the compiler.
#pragma once

#include <cstddef>

class StringC {
public:
    StringC() = default;
    StringC(const char* text);  // NOLINT: converts like the text it copies
    StringC(const StringC& other);
    StringC(StringC&& other) noexcept;
    ~StringC();

    // Assigning a null string warns and leaves the target as it was; a string
    // assigned to itself keeps its value.
    StringC& operator=(const StringC& other);
    StringC& operator=(StringC&& other);
    StringC& operator=(const char* text);

    // Own text followed by the other's, flag 1; null when either is null.
    StringC operator+(const StringC& other) const;
    // this := this + other; on success the flag becomes 1, on failure the
    // target keeps its text and flag.
    StringC& operator+=(const StringC& other);
    StringC& operator+=(const char* text);

    // The left operand's flag alone decides whether case is ignored.
    bool operator==(const StringC& other) const;
    bool operator==(const char* text) const;

    const char* getName() const { return m_pText; }
    bool isNull() const { return m_pText == nullptr; }

    // 1: comparisons are exact; 0: they ignore letter case.
    char getCaseFlag() const { return m_caseFlag; }
    void setCaseFlag(char flag) { m_caseFlag = flag; }

    // True when this text occurs within the other's text.
    bool isIn(const StringC& other) const;
    void toLower();

    // Finds the file this path names, trying its folder first and then that
    // folder's subfolders, depth first in listing order; this := the path found.
    bool findFile();
    // this := current directory followed by '/'.
    bool getCurrentDirectory();
    // dir := drive and folders with the trailing separator ('/' or '\'),
    // name := file name and extension.
    void splitPath(StringC& dir, StringC& name) const;
    // this := the file name without folders or extension.
    void toFileTitle();
    void show() const;

    // Splits at blanks, commas, tabs and newlines into out[0..maxCount-1];
    // returns how many tokens were assigned.
    int tokenize(StringC* out, int maxCount) const;
    // Token n; "NULL" for n < 0, a null string when there is no such token.
    StringC getToken(int n) const;

private:
    // Takes ownership of a buffer made by copyText.
    void adopt(char* text);

    char* m_pText = nullptr;
    char m_caseFlag = 1;
};
