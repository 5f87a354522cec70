// A short formula written by an author (over the time and over controller
// values), prepared once and evaluated every frame.
//
// The language has no operator precedence: within a pair of parentheses the
// operands combine from the right, so 2 * 3 + 4 is 2 * (3 + 4) = 14, and an
// operator that no operand needs is ignored (a leading minus does nothing).
// Numbers, + - * / %, parentheses, sin( and cos(, the constants pi and rand
// (drawn once, when the text is prepared) and labels, which the caller binds
// to floats it updates before each evaluation.
//
// Calling order: init, then the label binding, then prepareGroup, then
// evaluate as often as needed.
#pragma once

#include "core/MathExpressionElementManager.h"
#include "core/StringC.h"

#include <memory>

class MathExpression {
public:
    MathExpression();
    MathExpression(const MathExpression&) = delete;
    MathExpression& operator=(const MathExpression&) = delete;

    // Splits the text into words and classifies them; a later call replaces
    // everything an earlier one made.
    void init(const StringC& text);

    int getNbLabel() const { return m_elements.getNbLabel(); }
    StringC getLabelName(int i) const { return m_elements.getLabelName(i); }
    // The float is read at every evaluation.
    void setLabel(int i, float* pValue) { m_elements.setLabel(i, pValue); }

    void prepareGroup() { m_elements.prepareGroup(); }
    // Allocates nothing: follows the prepared chains.
    float evaluate() { return m_elements.evaluate(); }

    const StringC& getText() const { return m_text; }
    int getNbWord() const { return m_nbWord; }
    const MathExpressionElementManager& getElementManager() const { return m_elements; }

private:
    StringC m_text;
    MathExpressionElementManager m_elements;
    int m_nbWord = 0;
    std::unique_ptr<StringC[]> m_pWords;
};
