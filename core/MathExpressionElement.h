// The pieces a math expression is prepared into: its words classified as
// elements, the parenthesised groups, and the operand chains that evaluation
// walks without allocating anything.
#pragma once

#include "core/StringC.h"

#include <cstdint>
#include <memory>

// One operator word. Division and remainder by zero give the left operand.
class MathExpressionOperation {
public:
    enum : uint8_t { ADD = 0, SUBTRACT = 1, MULTIPLY = 2, DIVIDE = 3, REMAINDER = 4, UNSET = 255 };

    // The operator a word stands for; false when the word is not one.
    bool set(const char* word);
    float apply(float left, float right) const;

    uint8_t m_operation = UNSET;
};

// A function word written just before a parenthesis.
class MathExpressionFunction {
public:
    enum : uint8_t { COS = 0, SIN = 1, UNSET = 255 };

    // "sin" or "cos" in any letter case; false for any other word.
    bool set(const char* word);
    float apply(float value) const;

    uint8_t m_function = UNSET;
};

// One link of a group's chain: its value is op(own value, value of the next),
// or just its own value for the last operand.
struct MathExpressionOperand {
    const float* m_pValue = nullptr;
    const MathExpressionOperation* m_pOperation = nullptr;
    MathExpressionOperand* m_pNext = nullptr;
};

// One parenthesised sub-expression.
class MathExpressionGroup {
public:
    // Allocates count zeroed operands, each linked to the next; false when
    // the memory is not there.
    bool allocateOperands(int count);
    void freeOperands();
    // The chain's value (then the function, if any) becomes the group's
    // value; a group without operands keeps the value it had.
    void compute();

    int m_openIndex = 0;
    int m_nbOperand = 0;
    std::unique_ptr<MathExpressionOperand[]> m_pOperands;
    float m_value = 1.0f;
    const MathExpressionFunction* m_pFunction = nullptr;
    // How many operands were allocated; m_nbOperand doubles as the fill count
    // while the chains are built.
    int m_nbAllocated = 0;
};

class MathExpressionElement {
public:
    enum : uint8_t {
        NUMBER = 0,  // a number or a constant
        LABEL = 2,
        FUNCTION = 3,
        OPERATION = 4,
        OPEN = 5,
        CLOSE = 6,
        NONE = 255,
    };

    MathExpressionElement() = default;
    MathExpressionElement(const MathExpressionElement&) = delete;
    MathExpressionElement& operator=(const MathExpressionElement&) = delete;

    // Takes the first class that accepts the word; false (and kind NONE) when
    // a group cannot be allocated.
    bool classify(const StringC& word, int index);

    // Number, constant, label or opening parenthesis: one operand of the
    // group it stands in.
    bool isOperand() const { return m_kind == NUMBER || m_kind == LABEL || m_kind == OPEN; }

    StringC m_word = "NULL";
    uint8_t m_kind = NONE;
    float m_value = 1.0f;
    float* m_pValue = nullptr;
    std::unique_ptr<MathExpressionGroup> m_pGroup;
    std::unique_ptr<MathExpressionFunction> m_pFunction;
    std::unique_ptr<MathExpressionOperation> m_pOperation;
    int m_firstIndex = 0;
    int m_lastIndex = 0;
};

// Reads a word made of digits and points the way formatted input reads a
// float in the "C" locale: the longest leading decimal number, so "1.2.3" is
// 1.2 and ".5" is 0.5. False when no number leads the word.
bool readDecimalFloat(const char* word, float& value);
