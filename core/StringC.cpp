// StringC: owned text with a case flag, path helpers and the tokenizer.
#include "core/StringC.h"

#include "core/Messages.h"
#include "core/Paths.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const CAPTION = "StringC";
const char* const DELIMITERS = " ,\t\n";

void warning(const char* text)
{
    showWarning(CAPTION, text);
}

// A buffer of exactly length + 1 bytes holding the text, or null when the
// memory is not there.
char* copyText(const char* text, size_t length)
{
    char* copy = new (std::nothrow) char[length + 1];
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Letters A to Z only, whatever locale the program runs in.
char lowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (lowerChar(*a) != lowerChar(*b))
            return false;
    }
    return *a == *b;
}

bool isDelimiter(char c)
{
    return c != '\0' && std::strchr(DELIMITERS, c) != nullptr;
}

// Steps over the delimiters before the next token and gives it; false at the
// end of the text.
bool nextToken(const char*& cursor, std::string_view& token)
{
    while (isDelimiter(*cursor))
        ++cursor;
    if (*cursor == '\0')
        return false;
    const char* begin = cursor;
    while (*cursor != '\0' && !isDelimiter(*cursor))
        ++cursor;
    token = std::string_view(begin, static_cast<size_t>(cursor - begin));
    return true;
}

// The platform's path splitting: a drive is a first character followed by
// ':'; the folders run to the last '/' or '\' and keep it.
void splitParts(const char* path, std::string& dir, std::string& name)
{
    const std::string_view whole(path);
    size_t start = 0;
    if (whole.size() >= 2 && whole[1] == ':')
        start = 2;
    const size_t lastSeparator = whole.find_last_of("/\\");
    const size_t nameStart =
        (lastSeparator == std::string_view::npos || lastSeparator < start) ? start : lastSeparator + 1;
    dir.assign(whole.substr(0, nameStart));
    name.assign(whole.substr(nameStart));
}

// Depth first in listing order: the direct path, then each real subfolder
// (links are not followed, so a loop of links cannot trap the search). dir is
// a path as it lies on disk, ending with '/' or empty; name has no separator.
bool searchFolder(const std::string& dir, const std::string& name, int depth, int& foldersLeft, std::string& found)
{
    // Every folder visited is read once, by the direct try or the listing.
    if (foldersLeft <= 0)
        return false;
    --foldersLeft;
    const std::string direct = Paths::resolveIn(dir, name);
    if (Paths::exists(direct)) {
        found = direct;
        return true;
    }
    if (depth >= Paths::MAX_SEARCH_DEPTH)
        return false;
    std::vector<Paths::Entry> entries;
    if (!Paths::listFolder(dir, entries))
        return false;
    for (const Paths::Entry& entry : entries) {
        if (!entry.isFolder || entry.isLink)
            continue;
        if (searchFolder(dir + entry.name + '/', name, depth + 1, foldersLeft, found))
            return true;
    }
    return false;
}

bool readCurrentDirectory(std::string& out)
{
    if (!Paths::currentDirectory(out))
        return false;
    if (out.empty() || out.back() != '/')
        out += '/';
    return true;
}

}  // namespace

StringC::StringC(const char* text)
{
    *this = text;
}

StringC::StringC(const StringC& other)
{
    *this = other;
}

StringC::StringC(StringC&& other) noexcept
    : m_pText(other.m_pText), m_caseFlag(other.m_caseFlag)
{
    other.m_pText = nullptr;
}

StringC::~StringC()
{
    delete[] m_pText;
}

void StringC::adopt(char* text)
{
    delete[] m_pText;
    m_pText = text;
}

StringC& StringC::operator=(const StringC& other)
{
    if (!other.m_pText) {
        warning("making NULL copy");
        return *this;
    }
    // Copying before freeing keeps a string assigned to itself intact.
    if (&other == this)
        return *this;
    char* copy = copyText(other.m_pText, std::strlen(other.m_pText));
    if (!copy) {
        warning("= (StringC): can t allocate mem");
        adopt(nullptr);
        return *this;
    }
    adopt(copy);
    m_caseFlag = other.m_caseFlag;
    return *this;
}

StringC& StringC::operator=(StringC&& other)
{
    if (!other.m_pText) {
        warning("making NULL copy");
        return *this;
    }
    if (&other == this)
        return *this;
    adopt(other.m_pText);
    other.m_pText = nullptr;
    m_caseFlag = other.m_caseFlag;
    return *this;
}

StringC& StringC::operator=(const char* text)
{
    if (!text) {
        warning("=: name NULL");
        return *this;
    }
    // The text may lie inside our own buffer: copy it before freeing.
    char* copy = copyText(text, std::strlen(text));
    if (!copy) {
        warning("= (char): can t allocate mem");
        adopt(nullptr);
        return *this;
    }
    adopt(copy);
    return *this;
}

StringC StringC::operator+(const StringC& other) const
{
    if (!m_pText) {
        warning("+: src1 name NULL");
        return StringC();
    }
    if (!other.m_pText) {
        warning("+: src2 name NULL");
        return StringC();
    }
    const size_t length1 = std::strlen(m_pText);
    const size_t length2 = std::strlen(other.m_pText);
    StringC sum;
    sum.m_pText = new (std::nothrow) char[length1 + length2 + 1];
    if (sum.m_pText) {
        std::memcpy(sum.m_pText, m_pText, length1);
        std::memcpy(sum.m_pText + length1, other.m_pText, length2 + 1);
    }
    return sum;
}

StringC& StringC::operator+=(const StringC& other)
{
    StringC sum = *this + other;
    // The sum is copied into this string: a failed one is a null copy.
    if (!sum.m_pText) {
        warning("making NULL copy");
        return *this;
    }
    adopt(sum.m_pText);
    sum.m_pText = nullptr;
    m_caseFlag = 1;
    return *this;
}

StringC& StringC::operator+=(const char* text)
{
    if (!text) {
        if (!m_pText)
            warning("+: src1 name NULL");
        else
            warning("+: src2 name NULL");
        warning("making NULL copy");
        return *this;
    }
    StringC other;
    other.m_pText = copyText(text, std::strlen(text));
    if (!other.m_pText) {
        warning("= (char): can t allocate mem");
        return *this;
    }
    return *this += other;
}

bool StringC::operator==(const StringC& other) const
{
    return *this == other.m_pText;
}

bool StringC::operator==(const char* text) const
{
    if (!m_pText) {
        warning("==: src1 name NULL");
        return false;
    }
    if (!text) {
        warning("==: src2 name NULL");
        return false;
    }
    if (m_caseFlag)
        return std::strcmp(m_pText, text) == 0;
    return equalIgnoringCase(m_pText, text);
}

bool StringC::isIn(const StringC& other) const
{
    if (!m_pText || !other.m_pText)
        return false;
    if (m_caseFlag)
        return std::strstr(other.m_pText, m_pText) != nullptr;
    std::string pattern(m_pText);
    std::string text(other.m_pText);
    for (char& c : pattern)
        c = lowerChar(c);
    for (char& c : text)
        c = lowerChar(c);
    return text.find(pattern) != std::string::npos;
}

void StringC::toLower()
{
    if (!m_pText)
        return;
    for (char* c = m_pText; *c; ++c)
        *c = lowerChar(*c);
}

bool StringC::findFile()
{
    if (!m_pText)
        return false;
    std::string dir;
    std::string name;
    splitParts(m_pText, dir, name);
    if (dir.empty()) {
        // The current directory is a path of this machine already.
        if (!readCurrentDirectory(dir)) {
            warning("can t getCurrentDirectory !");
            return false;
        }
    } else {
        dir = Paths::resolve(dir);
    }
    std::string found;
    int foldersLeft = Paths::MAX_SEARCH_FOLDERS;
    if (!searchFolder(dir, name, 0, foldersLeft, found))
        return false;
    *this = found.c_str();
    return true;
}

bool StringC::getCurrentDirectory()
{
    std::string dir;
    if (!readCurrentDirectory(dir)) {
        warning("can t getCurrentDirectory !");
        return false;
    }
    *this = dir.c_str();
    return true;
}

void StringC::splitPath(StringC& dir, StringC& name) const
{
    if (!m_pText)
        return;
    std::string dirPart;
    std::string namePart;
    splitParts(m_pText, dirPart, namePart);
    dir = dirPart.c_str();
    name = namePart.c_str();
}

void StringC::toFileTitle()
{
    if (!m_pText)
        return;
    std::string dir;
    std::string name;
    splitParts(m_pText, dir, name);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    *this = name.c_str();
}

void StringC::show() const
{
    showInformation("StringC:", m_pText ? m_pText : "");
}

int StringC::tokenize(StringC* out, int maxCount) const
{
    if (!m_pText || !out)
        return 0;
    int count = 0;
    const char* cursor = m_pText;
    std::string_view token;
    while (count < maxCount && nextToken(cursor, token)) {
        out[count] = std::string(token).c_str();
        ++count;
    }
    return count;
}

StringC StringC::getToken(int n) const
{
    if (n < 0)
        return StringC("NULL");
    if (m_pText) {
        const char* cursor = m_pText;
        std::string_view token;
        for (int i = 0; nextToken(cursor, token); ++i) {
            if (i == n) {
                StringC result;
                result.m_pText = copyText(token.data(), token.size());
                return result;
            }
        }
    }
    // The missing token is copied out of the token list and then returned.
    warning("making NULL copy");
    warning("making NULL copy");
    return StringC();
}
