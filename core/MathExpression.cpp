// Text handling of math expressions: checks, spacing and splitting into words.
#include "core/MathExpression.h"

#include "core/Messages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

const char* const CAPTION = "MathExpression";

bool isSpacedCharacter(char c)
{
    return c != '\0' && std::strchr("+-*/%()", c) != nullptr;
}

// Maximal runs of characters other than the blank; only the blank counts
// here, not the tab, the newline or the comma.
size_t countWords(const std::string& text)
{
    size_t count = 0;
    bool inWord = false;
    for (const char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

}  // namespace

MathExpression::MathExpression()
    : m_text("1")
{
}

void MathExpression::init(const StringC& text)
{
    m_pWords.reset();
    m_nbWord = 0;

    m_text = text;
    const char* source = m_text.getName();
    const size_t length = source ? std::strlen(source) : 0;

    for (size_t i = 0; i < length; ++i) {
        if (source[i] == ',') {
            char message[64];
            std::snprintf(message, sizeof message, "can't use %c in expression", source[i]);
            showWarning(CAPTION, message);
        }
    }
    if (length == 0)
        showWarning(CAPTION, "expression len <= 0");

    std::string spaced;
    if (length == 0) {
        showWarning(CAPTION, "expression len <= 0");
        spaced.assign(1, '1');  // not = "1": GCC 12 warns falsely on that form here
    } else {
        spaced.reserve(length * 3);
        for (size_t i = 0; i < length; ++i) {
            if (isSpacedCharacter(source[i])) {
                spaced += ' ';
                spaced += source[i];
                spaced += ' ';
            } else {
                spaced += source[i];
            }
        }
    }

    const size_t count = countWords(spaced);
    // The element count (words + 2) must fit an int; a text with more words
    // than that is refused like one without words.
    if (count == 0 || count > static_cast<size_t>(INT32_MAX / 4)) {
        showWarning(CAPTION, "m_nbStringElement == 0");
    } else {
        m_pWords.reset(new (std::nothrow) StringC[count]);
        if (m_pWords) {
            m_nbWord = static_cast<int>(count);
            const StringC spacedText(spaced.c_str());
            const int found = spacedText.tokenize(m_pWords.get(), m_nbWord);
            if (found != m_nbWord)
                showWarning(CAPTION, "prepareExpression02: oops nb != m_nbStringElement");
        } else {
            showWarning(CAPTION, "can't allocate mem");
        }
    }

    m_elements.init(m_pWords.get(), m_nbWord);
}
