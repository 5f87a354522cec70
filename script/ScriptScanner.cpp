/*
 * Reads a script file forward only: searches skip lines until one whose first word matches, and
 * readSection then collects key lines up to the closing tag or the end of the file. Every method
 * consumes lines from the same file position, so a section is found only if it lies after the
 * point where the previous read stopped.
 */
#include "script/ScriptScanner.h"

#include "core/Messages.h"
#include "script/LineScanner.h"

#include <cstring>

bool ScriptScanner::readLine(std::string& line)
{
    char buffer[512];
    if (!m_file || !std::fgets(buffer, sizeof buffer, m_file))
        return false;
    size_t n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n')
        --n;
    // Checked after the LF, so a CRLF ending loses both characters.
    if (n > 0 && buffer[n - 1] == '\r')
        --n;
    line.assign(buffer, n);
    return true;
}

bool ScriptScanner::searchLine(const char* word, std::string& line)
{
    int count = 0;
    while (readLine(line)) {
        // From the 10002nd line read in one search, every further line shows an information
        // message, but the search goes on.
        if (++count > SEARCH_WARNING_LINES + 1)
            showInformation("infinite loop", "searchExpression");
        if (firstWord(line) == word)
            return true;
    }
    return false;
}

bool ScriptScanner::searchExpression(const char* tag)
{
    std::string line;
    return searchLine(tag, line);
}

bool ScriptScanner::searchExpressionLine(const char* key, std::string& line)
{
    return searchLine(key, line);
}

ScriptScanner::KeyLine ScriptScanner::readKeyLine(const char* key, std::string& line, const char* closingTag)
{
    if (!readLine(line))
        return END_OF_FILE;
    std::string first = firstWord(line);
    if (first == closingTag)
        return CLOSING_TAG;
    return first == key ? KEY : OTHER;
}

ScriptScanner::SectionResult ScriptScanner::readSection(const char* openingTag, const char* key,
                                                        const char* closingTag, int limit,
                                                        std::vector<std::string>& lines)
{
    lines.clear();
    if (!searchExpression(openingTag))
        return SECTION_MISSING;
    std::string line;
    for (;;) {
        KeyLine kind = readKeyLine(key, line, closingTag);
        // The end of the file counts as a finished section, so a missing closing tag is not an
        // error.
        if (kind == CLOSING_TAG || kind == END_OF_FILE)
            return SECTION_READ;
        if (kind != KEY)
            continue;
        lines.push_back(line);
        // With limit 3, the third key line clears the list and gives SECTION_FULL; the lines
        // already gathered are discarded.
        if (static_cast<int>(lines.size()) >= limit) {
            lines.clear();
            return SECTION_FULL;
        }
    }
}
