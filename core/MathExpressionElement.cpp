// Classification of expression words and the arithmetic of groups.
#include "core/MathExpressionElement.h"

#include "core/Random.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace {

const float PI = 3.1415927f;

// Folds only A to Z; both strings must end together, so "si" is not "sin".
bool equalIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char la = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char lb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (la != lb)
            return false;
    }
    return *a == *b;
}

// Digits and points only, so "1.2.3" and "." pass while "-1" and "1e5" do not.
bool isNumberWord(const char* word)
{
    if (*word == '\0')
        return false;
    for (; *word; ++word) {
        if (!((*word >= '0' && *word <= '9') || *word == '.'))
            return false;
    }
    return true;
}

// A number too large for a float has a non-zero digit before its point.
bool hasWholePart(const char* word)
{
    // Only the leading digits are scanned: "000.1" gives false, "12.5" true.
    for (; *word >= '0' && *word <= '9'; ++word) {
        if (*word != '0')
            return true;
    }
    return false;
}

}  // namespace

bool readDecimalFloat(const char* word, float& value)
{
    const char* end = word + std::strlen(word);
    float single = 0.0f;
    // Only ec is checked, so whatever follows the number, such as ".3" in "1.2.3", is ignored.
    const std::from_chars_result result = std::from_chars(word, end, single, std::chars_format::fixed);
    if (result.ec == std::errc()) {
        value = single;
        return true;
    }
    // Any other error, as for "." alone, leaves value untouched.
    if (result.ec != std::errc::result_out_of_range)
        return false;
    // Formatted input saturates to infinity and fades to zero (through the
    // denormals) where from_chars gives up.
    if (hasWholePart(word)) {
        value = std::numeric_limits<float>::infinity();
        return true;
    }
    // An underflow is read again as a double and narrowed, giving a float denormal or zero; a word
    // that underflows a double too gives 0.
    double wide = 0.0;
    const std::from_chars_result wideResult = std::from_chars(word, end, wide, std::chars_format::fixed);
    value = wideResult.ec == std::errc() ? static_cast<float>(wide) : 0.0f;
    return true;
}

bool MathExpressionOperation::set(const char* word)
{
    // A word's index here is its enum value, so this order must follow the enum.
    static const char* const WORDS[] = { "+", "-", "*", "/", "%" };
    for (uint8_t i = 0; i < 5; ++i) {
        if (std::strcmp(word, WORDS[i]) == 0) {
            m_operation = i;
            return true;
        }
    }
    return false;
}

float MathExpressionOperation::apply(float left, float right) const
{
    switch (m_operation) {
    case ADD:
        return left + right;
    case SUBTRACT:
        return left - right;
    case MULTIPLY:
        return left * right;
    case DIVIDE:
        return right == 0.0f ? left : left / right;
    case REMAINDER:
        // fmod keeps the sign of the left operand: -7 % 3 is -1.
        return right == 0.0f ? left : std::fmod(left, right);
    default:
        return left;
    }
}

bool MathExpressionFunction::set(const char* word)
{
    if (equalIgnoringCase(word, "sin")) {
        m_function = SIN;
        return true;
    }
    if (equalIgnoringCase(word, "cos")) {
        m_function = COS;
        return true;
    }
    return false;
}

float MathExpressionFunction::apply(float value) const
{
    switch (m_function) {
    case SIN:
        return std::sin(value);
    case COS:
        return std::cos(value);
    default:
        return value;
    }
}

bool MathExpressionGroup::allocateOperands(int count)
{
    // Any earlier chain is freed first, so a failed call leaves none.
    freeOperands();
    if (count <= 0)
        return false;
    m_pOperands.reset(new (std::nothrow) MathExpressionOperand[static_cast<size_t>(count)]);
    if (!m_pOperands)
        return false;
    // The last operand keeps a null m_pNext, which linkOperands reads as needing no operator after
    // it.
    for (int i = 0; i + 1 < count; ++i)
        m_pOperands[i].m_pNext = &m_pOperands[i + 1];
    m_nbAllocated = count;
    return true;
}

void MathExpressionGroup::freeOperands()
{
    m_pOperands.reset();
    m_nbAllocated = 0;
}

void MathExpressionGroup::compute()
{
    // A group never computed keeps m_value 1.
    if (m_nbAllocated <= 0)
        return;
    // The chain combines from the right: a - b - c is a - (b - c). Walking
    // the array backwards gives the same value without recursion.
    const MathExpressionOperand* operands = m_pOperands.get();
    // Example 2 * 3 + 4: value starts at 4, then 3 + 4 = 7, then 2 * 7 = 14; operand i carries the
    // operator written after it.
    float value = *operands[m_nbAllocated - 1].m_pValue;
    for (int i = m_nbAllocated - 2; i >= 0; --i)
        value = operands[i].m_pOperation->apply(*operands[i].m_pValue, value);
    // sin( 1 + 2 ) is the sine of 3.
    if (m_pFunction)
        value = m_pFunction->apply(value);
    m_value = value;
}

// The tests run number, operator, function, parentheses, pi, rand; any other word, a misspelt
// function name too, becomes a label that must be bound.
bool MathExpressionElement::classify(const StringC& word, int index)
{
    m_firstIndex = index;
    m_lastIndex = index;
    const char* text = word.getName();
    // A null word keeps kind NONE yet reports success.
    if (!text)
        return true;
    m_word = word;

    if (isNumberWord(text)) {
        m_kind = NUMBER;
        float value = 0.0f;
        // A word of points alone reads as nothing and keeps the unset 1.0.
        if (readDecimalFloat(text, value))
            m_value = value;
        // m_pValue points into the element itself, which can be neither copied nor moved.
        m_pValue = &m_value;
        return true;
    }
    MathExpressionOperation operation;
    if (operation.set(text)) {
        // The chains point at this heap copy, which the element owns.
        m_pOperation.reset(new (std::nothrow) MathExpressionOperation(operation));
        if (!m_pOperation)
            return false;
        m_kind = OPERATION;
        return true;
    }
    MathExpressionFunction function;
    if (function.set(text)) {
        // The group of the following '(' points at this copy once countOperands links it.
        m_pFunction.reset(new (std::nothrow) MathExpressionFunction(function));
        if (!m_pFunction)
            return false;
        m_kind = FUNCTION;
        return true;
    }
    if (std::strcmp(text, "(") == 0) {
        m_pGroup.reset(new (std::nothrow) MathExpressionGroup);
        if (!m_pGroup)
            return false;
        m_pGroup->m_openIndex = index;
        m_kind = OPEN;
        // A '(' yields its group's computed value as an operand.
        m_pValue = &m_pGroup->m_value;
        return true;
    }
    if (std::strcmp(text, ")") == 0) {
        m_kind = CLOSE;
        return true;
    }
    if (equalIgnoringCase(text, "pi")) {
        m_kind = NUMBER;
        m_value = PI;
        m_pValue = &m_value;
        return true;
    }
    if (equalIgnoringCase(text, "rand")) {
        m_kind = NUMBER;
        // Drawn once here from the program's generator, so each init advances that generator.
        m_value = static_cast<float>(Random::next());
        m_pValue = &m_value;
        return true;
    }
    // m_pValue stays null until setLabel binds it, and checkLabels refuses to prepare while any is
    // null.
    m_kind = LABEL;
    return true;
}
