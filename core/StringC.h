// The one string type: an owned NUL-terminated text that may be null (distinct
// from ""), with a flag that decides whether comparisons ignore letter case.
// "NULL" is the convention for a missing reference in every file and lookup.
#pragma once

class StringC {
public:
    StringC() = default;
    StringC(const char* text);  // NOLINT: converts like the text it copies
    StringC(const StringC& other);
    ~StringC();

    StringC& operator=(const StringC& other);
    StringC& operator=(const char* text);

    StringC operator+(const StringC& other) const;
    StringC& operator+=(const StringC& other);
    StringC& operator+=(const char* text);

    bool operator==(const StringC& other) const;
    bool operator==(const char* text) const;

    const char* getName() const { return m_pText; }
    bool isNull() const { return m_pText == nullptr; }

    // 1: comparisons are exact; 0: they ignore letter case.
    char getCaseFlag() const { return m_caseFlag; }
    void setCaseFlag(char flag) { m_caseFlag = flag; }

    bool isIn(const StringC& other) const;
    void toLower();

    bool findFile();
    bool getCurrentDirectory();
    void splitPath(StringC& dir, StringC& name) const;
    void toFileTitle();
    void show() const;

    int tokenize(StringC* out, int maxCount) const;
    StringC getToken(int n) const;

private:
    char* m_pText = nullptr;
    char m_caseFlag = 1;
};
