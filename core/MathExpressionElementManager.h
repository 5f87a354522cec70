// Turns the words of an expression into elements, groups and operand chains,
// and evaluates them. Everything is allocated while preparing, so evaluation
// only reads floats through prepared pointers.
#pragma once

#include "core/MathExpressionElement.h"
#include "core/StringC.h"

#include <memory>

class MathExpressionElementManager {
public:
    // Parentheses open at once. Authored formulas nest a few levels; the
    // bound keeps a hostile text from making the group stack, which grows by
    // a fixed step, cost time quadratic in its length.
    static constexpr int MAX_NESTING = 1000;

    MathExpressionElementManager() = default;
    MathExpressionElementManager(const MathExpressionElementManager&) = delete;
    MathExpressionElementManager& operator=(const MathExpressionElementManager&) = delete;

    // Elements from "(", the words in order, then ")"; a null word keeps an
    // element of no kind. Replaces whatever an earlier call made.
    void init(const StringC* words, int nbWord);

    int getNbLabel() const { return m_nbLabel; }
    // A copy of label i's word; "NULL" out of range.
    StringC getLabelName(int i) const;
    // Binds label i to a float the caller owns and updates; ignored out of range.
    void setLabel(int i, float* pValue);

    // Builds the operand chains. When it stops on a fault the expression
    // evaluates to 1 and nothing is read through the unfinished chains.
    void prepareGroup();
    // 0 without groups, 1 when the chains were not built, else the value of
    // the whole expression's group.
    float evaluate();

    int getNbElement() const { return m_nbElement; }
    const MathExpressionElement* getElement(int i) const;
    int getNbGroup() const { return m_nbGroup; }
    bool isPrepared() const { return m_prepared; }

private:
    void clear();
    void resetChains();
    bool checkLabels();
    bool countOperands();
    bool allocateOperands();
    bool linkOperands();

    int m_nbElement = 0;
    std::unique_ptr<MathExpressionElement[]> m_pElements;
    int m_nbGroup = 0;
    std::unique_ptr<MathExpressionGroup*[]> m_ppGroups;
    int m_nbLabel = 0;
    std::unique_ptr<MathExpressionElement*[]> m_ppLabels;
    bool m_prepared = false;
};
