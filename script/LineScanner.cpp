/*
 * Implements the scanner as a cursor over one line. Each field skips blanks from m_pos, parses,
 * and moves m_pos only on success. A failed field sets m_failed, so every later field returns at
 * once and leaves its output untouched. Blanks are the six whitespace characters, tested without
 * the locale. firstWord runs a single word field on a fresh scanner.
 */
#include "script/LineScanner.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void LineScanner::skipBlanks()
{
    while (m_pos < m_line.size() && isBlank(m_line[m_pos]))
        ++m_pos;
}

LineScanner& LineScanner::word(std::string& out)
{
    if (m_failed)
        return *this;
    skipBlanks();
    size_t start = m_pos;
    while (m_pos < m_line.size() && !isBlank(m_line[m_pos]))
        ++m_pos;
    if (m_pos == start) {
        m_failed = true;
        return *this;
    }
    out.assign(m_line.substr(start, m_pos - start));
    return *this;
}

LineScanner& LineScanner::skip()
{
    std::string ignored;
    return word(ignored);
}

LineScanner& LineScanner::integer(int& out)
{
    if (m_failed)
        return *this;
    skipBlanks();
    size_t pos = m_pos;
    bool negative = false;
    if (pos < m_line.size() && (m_line[pos] == '+' || m_line[pos] == '-')) {
        negative = m_line[pos] == '-';
        ++pos;
    }
    if (pos >= m_line.size() || !isDigit(m_line[pos])) {
        m_failed = true;
        return *this;
    }
    long long value = 0;
    for (; pos < m_line.size() && isDigit(m_line[pos]); ++pos) {
        // Accumulation stops once the value passes INT_MAX + 1, but the digits are still consumed,
        // so a long digit run cannot overflow long long and still saturates: "-99999999999"
        // becomes INT_MIN.
        if (value <= (long long)INT_MAX + 1)
            value = value * 10 + (m_line[pos] - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    out = static_cast<int>(value);
    m_pos = pos;
    return *this;
}

LineScanner& LineScanner::real(float& out)
{
    if (m_failed)
        return *this;
    skipBlanks();
    size_t pos = m_pos;
    // Only '+' is skipped by hand, because from_chars accepts a leading '-' but not '+'.
    if (pos < m_line.size() && m_line[pos] == '+')
        ++pos;
    const char* first = m_line.data() + pos;
    const char* last = m_line.data() + m_line.size();
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ptr == first) {
        m_failed = true;
        return *this;
    }
    if (ec == std::errc::result_out_of_range) {
        // Like the runtime library: too large saturates to infinity, too small to zero.
        bool neg = *first == '-';
        // The float parse overflowed or underflowed, and the magnitude of a double parse tells
        // which: "1e50" gives infinity and "1e-50" gives zero.
        double probe = 0.0;
        std::from_chars(first, last, probe);
        value = std::fabs(probe) > 1.0 ? (neg ? -HUGE_VALF : HUGE_VALF) : (neg ? -0.0f : 0.0f);
    }
    out = value;
    m_pos = static_cast<size_t>(ptr - m_line.data());
    return *this;
}

std::string firstWord(std::string_view line)
{
    std::string w;
    LineScanner(line).word(w);
    return w;
}
