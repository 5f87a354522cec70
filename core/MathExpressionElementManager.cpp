// Elements, groups and operand chains of a math expression.
#include "core/MathExpressionElementManager.h"

#include "core/Messages.h"
#include "core/PointerArray.h"

#include <new>
#include <string>

namespace {

const char* const CAPTION = "MathExpressionElementManager";

// Every message goes out as a warning under this caption; the string form carries a label name.
void warning(const char* text)
{
    showWarning(CAPTION, text);
}

void warning(const std::string& text)
{
    showWarning(CAPTION, text);
}

}  // namespace

// Groups are owned by their OPEN elements and labels are elements, so m_ppGroups and m_ppLabels
// only point into m_pElements.
void MathExpressionElementManager::clear()
{
    m_pElements.reset();
    m_ppGroups.reset();
    m_ppLabels.reset();
    m_nbElement = 0;
    m_nbGroup = 0;
    m_nbLabel = 0;
    m_prepared = false;
}

// Wraps the words in an outer '(' and ')', so the three words 2 * x give five elements, and
// element 0 is the root group that evaluate returns.
void MathExpressionElementManager::init(const StringC* words, int nbWord)
{
    clear();
    if (nbWord <= 0 || !words) {
        warning("init: nbElement <= 0");
        return;
    }
    const int nbElement = nbWord + 2;
    m_pElements.reset(new (std::nothrow) MathExpressionElement[static_cast<size_t>(nbElement)]);
    if (!m_pElements) {
        warning("init: can't allocate mem");
        return;
    }
    m_nbElement = nbElement;

    // Failures are gathered and tested once; classify stands before &&, so every word is still
    // classified after one fails.
    bool allocated = m_pElements[0].classify(StringC("("), 0);
    for (int i = 1; i <= nbWord; ++i) {
        const StringC& word = words[i - 1];
        // A null word is still classified at its own index, and its result does not count as a
        // failure.
        if (word.isNull()) {
            warning("init: blem pStr[i] NULL");
            m_pElements[i].classify(word, i);
            continue;
        }
        allocated = m_pElements[i].classify(word, i) && allocated;
    }
    allocated = m_pElements[nbElement - 1].classify(StringC(")"), nbElement - 1) && allocated;
    if (!allocated) {
        warning("init: can't allocate mem");
        clear();
        return;
    }

    int nbGroup = 0;
    int nbLabel = 0;
    for (int i = 0; i < nbElement; ++i) {
        if (m_pElements[i].m_kind == MathExpressionElement::OPEN)
            ++nbGroup;
        else if (m_pElements[i].m_kind == MathExpressionElement::LABEL)
            ++nbLabel;
    }
    // With every allocation done, element 0 is a '(', so nbGroup is at least 1 and this array is
    // never empty.
    m_ppGroups.reset(new (std::nothrow) MathExpressionGroup*[static_cast<size_t>(nbGroup)]);
    // Without labels m_ppLabels stays null and m_nbLabel 0, so the label calls reject every index.
    if (nbLabel > 0)
        m_ppLabels.reset(new (std::nothrow) MathExpressionElement*[static_cast<size_t>(nbLabel)]);
    if (!m_ppGroups || (nbLabel > 0 && !m_ppLabels)) {
        warning("init: can't allocate mem");
        clear();
        return;
    }
    // Groups are listed in the text order of their '(', so an inner group always comes after the
    // one holding it, which evaluate relies on.
    for (int i = 0; i < nbElement; ++i) {
        MathExpressionElement& element = m_pElements[i];
        if (element.m_kind == MathExpressionElement::OPEN)
            m_ppGroups[m_nbGroup++] = element.m_pGroup.get();
        else if (element.m_kind == MathExpressionElement::LABEL)
            m_ppLabels[m_nbLabel++] = &element;
    }
}

const MathExpressionElement* MathExpressionElementManager::getElement(int i) const
{
    if (i < 0 || i >= m_nbElement)
        return nullptr;
    return &m_pElements[i];
}

// Labels are numbered in text order, one per occurrence, so x written twice is two labels, each to
// be bound.
StringC MathExpressionElementManager::getLabelName(int i) const
{
    if (i < 0 || i >= m_nbLabel)
        return StringC("NULL");
    return m_ppLabels[i]->m_word;
}

void MathExpressionElementManager::setLabel(int i, float* pValue)
{
    if (i < 0 || i >= m_nbLabel)
        return;
    m_ppLabels[i]->m_pValue = pValue;
}

// Undoes what an earlier preparation built, so that a fault at any step
// leaves nothing half-linked behind.
void MathExpressionElementManager::resetChains()
{
    m_prepared = false;
    for (int i = 0; i < m_nbElement; ++i) {
        MathExpressionElement& element = m_pElements[i];
        // Each element spans only itself again; countOperands stretches every '(' to its ')' anew.
        element.m_firstIndex = i;
        element.m_lastIndex = i;
        if (element.m_pGroup) {
            element.m_pGroup->freeOperands();
            element.m_pGroup->m_nbOperand = 0;
            // The function is cleared too, since countOperands sets it again from the word before
            // the '('.
            element.m_pGroup->m_pFunction = nullptr;
        }
    }
}

bool MathExpressionElementManager::checkLabels()
{
    bool bound = true;
    for (int i = 0; i < m_nbLabel; ++i) {
        if (!m_ppLabels[i]->m_pValue) {
            warning(std::string("unknow label: ") + m_ppLabels[i]->m_word.getName());
            bound = false;
        }
    }
    return bound;
}

// First pass: how many operands each group has, where each group closes and
// which function each group carries.
bool MathExpressionElementManager::countOperands()
{
    // The top of the stack is the group the current element sits in, starting with the root of
    // element 0.
    PointerArray stack;
    if (!stack.add(m_pElements[0].m_pGroup.get())) {
        warning("prepareGroup: can't allocate mem");
        return false;
    }
    for (int j = 1; j < m_nbElement; ++j) {
        // The stack empties once the root closes, so a stray ')' as in "1 )", whose elements are (
        // 1 ) ), is refused here.
        if (stack.getNb() <= 0) {
            warning("prepareGroup: groupSize <= 0");
            return false;
        }
        MathExpressionGroup* group = static_cast<MathExpressionGroup*>(stack.top());
        MathExpressionElement& element = m_pElements[j];
        if (element.isOperand()) {
            // An inner '(' counts as one operand of the group around it before it is pushed.
            ++group->m_nbOperand;
            element.m_firstIndex = j;
            element.m_lastIndex = j;
            if (element.m_kind == MathExpressionElement::OPEN) {
                element.m_pGroup->m_openIndex = j;
                // A '(' is refused once more than MAX_NESTING groups are open.
                if (stack.getNb() > MAX_NESTING) {
                    warning("prepareGroup: bad order/number of '(' and ')'");
                    return false;
                }
                if (!stack.add(element.m_pGroup.get())) {
                    warning("prepareGroup: can't allocate mem");
                    return false;
                }
            }
        } else if (element.m_kind == MathExpressionElement::CLOSE) {
            // The '(' element's last index becomes its ')', so linkOperands looks for a group's
            // operator after that.
            m_pElements[group->m_openIndex].m_lastIndex = j;
            stack.pop();
        } else if (element.m_kind == MathExpressionElement::FUNCTION) {
            // The next element must be '(', so a trailing sin, followed only by the root's ')', is
            // refused.
            if (j + 1 >= m_nbElement || m_pElements[j + 1].m_kind != MathExpressionElement::OPEN) {
                warning("prepareGroup: function call without '(' !!!");
                return false;
            }
            m_pElements[j + 1].m_pGroup->m_pFunction = element.m_pFunction.get();
        }
    }
    // An unclosed '(' leaves a group on the stack, as in "( 1", whose root never closes.
    if (stack.getNb() != 0) {
        warning("prepareGroup: bad order/number of '(' and ')'");
        return false;
    }
    return true;
}

bool MathExpressionElementManager::allocateOperands()
{
    for (int g = 0; g < m_nbGroup; ++g) {
        MathExpressionGroup& group = *m_ppGroups[g];
        // A group with no operand, as in "( )", has nothing to compute.
        if (group.m_nbOperand < 1) {
            warning("prepareGroup: nbElement <= 0");
            return false;
        }
        if (!group.allocateOperands(group.m_nbOperand)) {
            warning("prepareGroup: can't allocate mem");
            return false;
        }
        // Reset so that linkOperands can use m_nbOperand as the fill index again.
        group.m_nbOperand = 0;
    }
    return true;
}

// Second pass: each operand takes its element's value and the operator
// written right after it (after its closing parenthesis for a group).
bool MathExpressionElementManager::linkOperands()
{
    PointerArray stack;
    if (!stack.add(m_pElements[0].m_pGroup.get())) {
        warning("prepareGroup: can't allocate mem");
        return false;
    }
    for (int j = 1; j < m_nbElement; ++j) {
        if (stack.getNb() <= 0) {
            warning("prepareGroup: groupSize <= 0");
            return false;
        }
        MathExpressionGroup* group = static_cast<MathExpressionGroup*>(stack.top());
        MathExpressionElement& element = m_pElements[j];
        if (element.isOperand()) {
            // The first pass counted these same operands; this only guards
            // against the two passes ever walking differently.
            if (group->m_nbOperand >= group->m_nbAllocated) {
                warning("prepareGroup: nbElement <= 0");
                return false;
            }
            MathExpressionOperand& operand = group->m_pOperands[group->m_nbOperand];
            operand.m_pValue = element.m_pValue;
            // All operands but the last take the element right after them, after the ')' for a
            // group; "2 3" has no operator after 2 and is refused.
            if (operand.m_pNext) {
                const int after = element.m_lastIndex + 1;
                if (after >= m_nbElement || m_pElements[after].m_kind != MathExpressionElement::OPERATION) {
                    warning("prepareGroup: can't find operator");
                    return false;
                }
                // Operators anywhere else are skipped: "- 5" is just 5, and "2 * * 3" uses the
                // first '*'.
                operand.m_pOperation = m_pElements[after].m_pOperation.get();
            }
            ++group->m_nbOperand;
            if (element.m_kind == MathExpressionElement::OPEN && !stack.add(element.m_pGroup.get())) {
                warning("prepareGroup: can't allocate mem");
                return false;
            }
        } else if (element.m_kind == MathExpressionElement::CLOSE) {
            stack.pop();
        }
    }
    if (stack.getNb() != 0) {
        warning("prepareGroup: bad order/number of '(' and ')'");
        return false;
    }
    return true;
}

void MathExpressionElementManager::prepareGroup()
{
    if (m_nbGroup <= 0)
        return;
    // A repeated call rebuilds every chain from scratch.
    resetChains();
    // Unbound labels leave m_prepared false, so evaluate gives 1.
    if (!checkLabels())
        return;
    if (countOperands() && allocateOperands() && linkOperands()) {
        m_prepared = true;
        return;
    }
    // Some chains may hold operands that were never set: drop them all.
    resetChains();
}

float MathExpressionElementManager::evaluate()
{
    // 0 when init left no groups, 1 while not prepared.
    if (m_nbGroup <= 0)
        return 0.0f;
    if (!m_prepared)
        return 1.0f;
    // Inner groups are listed after the group that holds them, so walking
    // the list backwards computes every group before it is read.
    for (int g = m_nbGroup - 1; g >= 0; --g)
        m_ppGroups[g]->compute();
    // The root group, from the outer parentheses, holds the whole expression's value.
    return m_ppGroups[0]->m_value;
}
