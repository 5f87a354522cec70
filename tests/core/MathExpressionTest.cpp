#include "core/MathExpression.h"

#include "core/Messages.h"
#include "core/Random.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const EXPRESSION = "MathExpression";
const char* const MANAGER = "MathExpressionElementManager";

struct Outcome {
    float value;
    std::vector<Message> messages;
};

// init, prepareGroup and evaluate with no label bound.
Outcome run(const char* text)
{
    RecordingSink sink;
    MathExpression expression;
    expression.init(text);
    expression.prepareGroup();
    const float value = expression.evaluate();
    return { value, sink.messages() };
}

std::string describe(const std::vector<Message>& messages)
{
    std::string out;
    for (const Message& m : messages)
        out += "[" + m.caption + "] " + m.text + "\n";
    return out;
}

// The generator the expressions draw from, written out: state * 214013 +
// 2531011, bits 16..30.
struct Lcg {
    uint32_t state;
    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

}  // namespace

// Operands combine from the right within a group; each operand takes the
// operator written right after it; other operator words are ignored.
TEST(MathExpression, ValuesFollowTheRightToLeftGrammar)
{
    struct Case {
        const char* text;
        float value;
        const char* working;
    };
    const Case cases[] = {
        { "2 * 3 + 4", 14.0f, "2 * (3 + 4)" },
        { "10 / 2 / 5", 25.0f, "10 / (2 / 5) = 10 / 0.4" },
        { "8 - 3 - 1", 6.0f, "8 - (3 - 1)" },
        { "(2 * 3) + 4", 10.0f, "6 + 4" },
        { "-5", 5.0f, "the leading minus has no operand before it" },
        { "5 + - 3", 8.0f, "5 takes +, the - is ignored" },
        { "7 +", 7.0f, "the last operand takes no operator" },
        { "-7 % 3", 1.0f, "the minus is ignored: 7 % 3" },
        { "7 % - 3", 1.0f, "7 takes %, then 3" },
        { "sin(0)", 0.0f, "sin 0" },
        { "SIN(0)", 0.0f, "letter case of functions is ignored" },
        { "cos(0)", 1.0f, "cos 0" },
        { "Cos(pi)", -1.0f, "cos of pi" },
        { "2 * sin(pi / 2)", 2.0f, "2 * 1" },
        { "sin(pi/2)*3", 3.0f, "operators need no blanks around them" },
        { "5 / 0", 5.0f, "division by zero keeps the left operand" },
        { "5 % 0", 5.0f, "remainder by zero keeps the left operand" },
        { "(0 - 7) % 3", -1.0f, "fmod(-7, 3) has the sign of the left" },
        { "0 - 7 % 3", -1.0f, "0 - (7 % 3)" },
        { "7.5 % 2", 1.5f, "floating-point remainder" },
        { "pi", 3.1415927f, "the constant" },
        { "PI * 2", 6.2831854f, "letter case of constants is ignored" },
        { "1.2.3", 1.2f, "formatted input stops at the second point" },
        { ".5 + 1", 1.5f, "a leading point reads as 0.5" },
        { "5.", 5.0f, "a trailing point" },
        { "0012.250", 12.25f, "leading and trailing zeros" },
        { "((2))", 2.0f, "groups of one operand" },
        { "2 * (3 - 1) - 1", 2.0f, "2 * ((3 - 1) - 1) = 2 * (2 - 1)" },
        { "(1 + 2) * (3 + 4)", 21.0f, "3 * 7" },
        { "1 - (2 - 3) - 4", 6.0f, "1 - ((2 - 3) - 4) = 1 - (-1 - 4)" },
        { "\t3\n", 3.0f, "tab and newline separate words like blanks" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.text);
        EXPECT_FLOAT_EQ(outcome.value, c.value) << '"' << c.text << "\": " << c.working;
        EXPECT_TRUE(outcome.messages.empty()) << c.text << "\n" << describe(outcome.messages);
    }
}

// Each fault gives its message with its caption, in order, and the
// expression then evaluates to 1 (or 0 when nothing was made at all).
TEST(MathExpression, FaultsGiveTheirMessagesInOrder)
{
    struct Expected {
        const char* caption;
        const char* text;
    };
    struct Case {
        const char* text;
        std::vector<Expected> messages;
        float value;
    };
    const Expected cantFindOperator = { MANAGER, "prepareGroup: can't find operator" };
    const Expected noParenthesis = { MANAGER, "prepareGroup: function call without '(' !!!" };
    const Expected emptyGroup = { MANAGER, "prepareGroup: nbElement <= 0" };
    const Expected badOrder = { MANAGER, "prepareGroup: bad order/number of '(' and ')'" };
    const Expected stackEmpty = { MANAGER, "prepareGroup: groupSize <= 0" };
    const Expected comma = { EXPRESSION, "can't use , in expression" };
    const Expected fewerWords = { EXPRESSION, "prepareExpression02: oops nb != m_nbStringElement" };
    const Expected nullWord = { MANAGER, "init: blem pStr[i] NULL" };
    const Expected emptyText = { EXPRESSION, "expression len <= 0" };

    const Case cases[] = {
        // An operand followed by anything but an operator word.
        { "2 3", { cantFindOperator }, 1.0f },
        { "2 (3)", { cantFindOperator }, 1.0f },
        { "2 + 3 4", { cantFindOperator }, 1.0f },
        { "5 sin(0)", { cantFindOperator }, 1.0f },
        // A function word must stand right before a parenthesis.
        { "cos pi", { noParenthesis }, 1.0f },
        { "sin", { noParenthesis }, 1.0f },
        // Parentheses.
        { "()", { emptyGroup }, 1.0f },
        { "(1 + 2", { badOrder }, 1.0f },
        { "1 + (", { badOrder }, 1.0f },
        { "1) + 2", { stackEmpty }, 1.0f },
        { "(1))", { stackEmpty }, 1.0f },
        // A comma stands between blanks: counted as a word by the blank
        // count, skipped by the tokenizer, so the last word stays null.
        { "1 , 2", { comma, fewerWords, nullWord, cantFindOperator }, 1.0f },
        { "1 + , + 2", { comma, fewerWords, nullWord }, 3.0f },
        { "3 ,", { comma, fewerWords, nullWord }, 3.0f },
        // A comma inside a word splits it; only the counted first part stays.
        { "3,2", { comma }, 3.0f },
        // A tab alone is a word to the blank count and nothing to the tokenizer.
        { "\t", { fewerWords, nullWord, emptyGroup }, 1.0f },
        // An empty text becomes "1"; a text of blanks makes no elements at all.
        { "", { emptyText, emptyText }, 1.0f },
        { "   ", { { EXPRESSION, "m_nbStringElement == 0" }, { MANAGER, "init: nbElement <= 0" } }, 0.0f },
        // Labels never bound.
        { "time1", { { MANAGER, "unknow label: time1" } }, 1.0f },
        { "a * b + a",
            { { MANAGER, "unknow label: a" }, { MANAGER, "unknow label: b" }, { MANAGER, "unknow label: a" } },
            1.0f },
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.text);
        EXPECT_FLOAT_EQ(outcome.value, c.value) << '"' << c.text << '"';
        ASSERT_EQ(outcome.messages.size(), c.messages.size())
            << '"' << c.text << "\"\n" << describe(outcome.messages);
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(outcome.messages[i].kind, MessageKind::Warning) << c.text;
            EXPECT_EQ(outcome.messages[i].caption, c.messages[i].caption) << '"' << c.text << "\" #" << i;
            EXPECT_EQ(outcome.messages[i].text, c.messages[i].text) << '"' << c.text << "\" #" << i;
        }
    }
}

TEST(MathExpression, LabelsAreReadAtEveryEvaluation)
{
    RecordingSink sink;
    MathExpression expression;
    expression.init("time1 * 2 + Time2");
    ASSERT_EQ(expression.getNbLabel(), 2);
    EXPECT_TRUE(expression.getLabelName(0) == "time1");
    EXPECT_TRUE(expression.getLabelName(1) == "Time2");
    EXPECT_TRUE(expression.getLabelName(2) == "NULL");
    EXPECT_TRUE(expression.getLabelName(-1) == "NULL");

    float time1 = 3.0f;
    float time2 = 1.0f;
    float stray = 100.0f;
    expression.setLabel(-1, &stray);
    expression.setLabel(2, &stray);
    expression.setLabel(0, &time1);
    expression.setLabel(1, &time2);
    expression.prepareGroup();
    EXPECT_FLOAT_EQ(expression.evaluate(), 9.0f);  // 3 * (2 + 1)
    time1 = 4.0f;
    time2 = 0.0f;
    EXPECT_FLOAT_EQ(expression.evaluate(), 8.0f);  // 4 * (2 + 0)
    time2 = -2.5f;
    EXPECT_FLOAT_EQ(expression.evaluate(), -2.0f);  // 4 * (2 - 2.5)
    EXPECT_EQ(sink.count(), 0u) << describe(sink.messages());
}

TEST(MathExpression, ANameWrittenTwiceIsTwoLabels)
{
    RecordingSink sink;
    MathExpression expression;
    expression.init("speed - speed / 1e5");
    ASSERT_EQ(expression.getNbLabel(), 3);
    EXPECT_TRUE(expression.getLabelName(0) == "speed");
    EXPECT_TRUE(expression.getLabelName(1) == "speed");
    // Not all digits and points: a label, not a number.
    EXPECT_TRUE(expression.getLabelName(2) == "1e5");
    float speed = 6.0f;
    float divisor = 2.0f;
    expression.setLabel(0, &speed);
    expression.setLabel(2, &divisor);
    expression.prepareGroup();
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.texts()[0], "unknow label: speed");
    EXPECT_FLOAT_EQ(expression.evaluate(), 1.0f);

    sink.clear();
    expression.setLabel(1, &speed);
    expression.prepareGroup();
    EXPECT_EQ(sink.count(), 0u) << describe(sink.messages());
    EXPECT_FLOAT_EQ(expression.evaluate(), 3.0f);  // 6 - (6 / 2)
}

// rand draws from the program's generator once per word, while the text is
// prepared, and never again.
TEST(MathExpression, RandIsDrawnOncePerWordAtInit)
{
    RecordingSink sink;
    Random::seed(4242);
    Lcg lcg{ 4242 };
    const int first = lcg.next();
    const int second = lcg.next();
    ASSERT_NE(first, second);

    MathExpression expression;
    expression.init("rand - RAND");
    expression.prepareGroup();
    const float expected = static_cast<float>(first) - static_cast<float>(second);
    EXPECT_FLOAT_EQ(expression.evaluate(), expected);
    EXPECT_FLOAT_EQ(expression.evaluate(), expected);
    EXPECT_EQ(Random::next(), lcg.next());

    MathExpression zero;
    zero.init("0 * rand + 2");
    zero.prepareGroup();
    EXPECT_FLOAT_EQ(zero.evaluate(), 0.0f);  // 0 * (rand + 2)
    EXPECT_EQ(sink.count(), 0u);
}

TEST(MathExpression, LifecycleOutOfOrder)
{
    RecordingSink sink;
    MathExpression expression;
    EXPECT_TRUE(expression.getText() == "1");
    EXPECT_FLOAT_EQ(expression.evaluate(), 0.0f);  // nothing made yet
    expression.prepareGroup();

    // Evaluated before its chains exist: every group keeps its 1.0.
    expression.init("2 + 3");
    EXPECT_FLOAT_EQ(expression.evaluate(), 1.0f);
    expression.prepareGroup();
    EXPECT_FLOAT_EQ(expression.evaluate(), 5.0f);
    expression.prepareGroup();
    EXPECT_FLOAT_EQ(expression.evaluate(), 5.0f);

    // A second text replaces the first; a failed preparation after a good
    // one reads nothing from the old chains.
    expression.init("4 * (1 + 1)");
    EXPECT_TRUE(expression.getText() == "4 * (1 + 1)");
    expression.prepareGroup();
    EXPECT_FLOAT_EQ(expression.evaluate(), 8.0f);
    expression.init("4 4");
    expression.prepareGroup();
    EXPECT_FLOAT_EQ(expression.evaluate(), 1.0f);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{ "prepareGroup: can't find operator" });
}

// Nothing recurses over the nesting or the chain length. Nesting is bounded
// (a deeper text is malformed), chains are not.
TEST(MathExpression, DeepNestingAndLongChains)
{
    const int deepest = MathExpressionElementManager::MAX_NESTING;
    RecordingSink sink;

    MathExpression deep;
    deep.init((std::string(deepest, '(') + "2" + std::string(deepest, ')')).c_str());
    deep.prepareGroup();
    EXPECT_FLOAT_EQ(deep.evaluate(), 2.0f);

    // cos(cos(...cos(0)...)) settles at the fixed point of cos.
    std::string cosines;
    for (int i = 0; i < deepest; ++i)
        cosines += "cos(";
    cosines.append("0").append(static_cast<size_t>(deepest), ')');
    MathExpression fixedPoint;
    fixedPoint.init(cosines.c_str());
    fixedPoint.prepareGroup();
    EXPECT_NEAR(fixedPoint.evaluate(), 0.7390851f, 1e-6f);

    // 1 - (1 - (1 - ...)) with an even number of ones is 0.
    std::string chain = "1";
    for (int i = 1; i < 30000; ++i)
        chain += " - 1";
    MathExpression longChain;
    longChain.init(chain.c_str());
    longChain.prepareGroup();
    EXPECT_FLOAT_EQ(longChain.evaluate(), 0.0f);
    EXPECT_EQ(sink.count(), 0u) << describe(sink.messages());

    const std::string badOrder = "prepareGroup: bad order/number of '(' and ')'";
    MathExpression tooDeep;
    tooDeep.init((std::string(deepest + 1, '(') + "2" + std::string(deepest + 1, ')')).c_str());
    tooDeep.prepareGroup();
    EXPECT_FLOAT_EQ(tooDeep.evaluate(), 1.0f);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{ badOrder });
    sink.clear();

    MathExpression unclosed;
    unclosed.init((std::string(20000, '(') + "1").c_str());
    unclosed.prepareGroup();
    EXPECT_FLOAT_EQ(unclosed.evaluate(), 1.0f);
    MathExpression overclosed;
    overclosed.init(std::string("1").append(20000, ')').c_str());
    overclosed.prepareGroup();
    EXPECT_FLOAT_EQ(overclosed.evaluate(), 1.0f);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{ badOrder, "prepareGroup: groupSize <= 0" }));
}

// Numbers are read the same whatever locale the process runs in. Where no
// locale with a decimal comma is installed, one is compiled for the test.
TEST(MathExpression, NumbersIgnoreTheProcessLocale)
{
    const char* const commaLocales[] = { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" };
    bool chosen = false;
    for (const char* name : commaLocales)
        chosen = chosen || std::setlocale(LC_ALL, name) != nullptr;
    TempFolder folder;
    if (!chosen && folder.valid()) {
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + folder.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", folder.path().c_str(), 1);
            chosen = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        }
    }
    if (!chosen || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma can be made";
    }
    // The locale bites where numbers are read by the C library.
    EXPECT_EQ(std::strtof("2.5", nullptr), 2.0f);

    const Outcome outcome = run("2.5 * 2 + .25");
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    EXPECT_FLOAT_EQ(outcome.value, 5.625f);  // 2.5 * (2 + 0.25) = 2.5 * 2.25
    EXPECT_TRUE(outcome.messages.empty()) << describe(outcome.messages);
}

namespace {

// Builds random expressions of the grammar together with their value,
// computed on the tree as it is made: within a group the operands combine
// from the right with the operator written after each; stray operators (at
// the start of a group, after another operator, after the last operand)
// change nothing.
class ExpressionMaker {
public:
    explicit ExpressionMaker(uint32_t seed)
        : m_rng(seed)
    {
    }

    float labels[3] = { 1.5f, -2.0f, 0.25f };
    const char* labelNames[3] = { "time1", "time2", "Ctrl" };

    float group(std::string& out, int depth)
    {
        const int count = 1 + pick(4);
        std::vector<float> values;
        std::vector<char> operators;
        if (pick(4) == 0)
            out += op(), out += ' ';
        for (int i = 0; i < count; ++i) {
            values.push_back(operand(out, depth));
            if (i + 1 < count) {
                const char o = "+-*/%"[pick(5)];
                operators.push_back(o);
                blank(out);
                out += o;
                blank(out);
                if (pick(5) == 0)
                    out += op(), out += ' ';
            }
        }
        if (pick(6) == 0)
            out += ' ', out += op();
        float value = values.back();
        for (int i = count - 2; i >= 0; --i)
            value = apply(operators[static_cast<size_t>(i)], values[static_cast<size_t>(i)], value);
        return value;
    }

private:
    int pick(int n) { return static_cast<int>(m_rng() % static_cast<uint32_t>(n)); }
    char op() { return "+-*/%"[pick(5)]; }
    void blank(std::string& out)
    {
        if (pick(2))
            out += ' ';
    }

    static float apply(char o, float a, float b)
    {
        switch (o) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        case '/': return b == 0.0f ? a : a / b;
        default: return b == 0.0f ? a : std::fmod(a, b);
        }
    }

    float operand(std::string& out, int depth)
    {
        switch (pick(depth < 4 ? 6 : 4)) {
        case 0: {
            const int whole = pick(10);
            out += std::to_string(whole);
            return static_cast<float>(whole);
        }
        case 1: {
            // Quarters are exact in a float.
            const int whole = pick(10);
            const int quarter = pick(4);
            static const char* const fractions[] = { ".0", ".25", ".5", ".75" };
            out += std::to_string(whole) + fractions[quarter];
            return static_cast<float>(whole) + 0.25f * static_cast<float>(quarter);
        }
        case 2: {
            out += pick(2) ? "pi" : "Pi";
            return 3.1415927f;
        }
        case 3: {
            const int i = pick(3);
            out += labelNames[i];
            return labels[i];
        }
        case 4: {
            out += '(';
            const float value = group(out, depth + 1);
            out += ')';
            return value;
        }
        default: {
            const int function = pick(3);
            out += function == 0 ? "sin" : (function == 1 ? "COS" : "cos");
            blank(out);
            out += '(';
            const float inner = group(out, depth + 1);
            out += ')';
            return function == 0 ? std::sin(inner) : std::cos(inner);
        }
        }
    }

    std::mt19937 m_rng;
};

}  // namespace

TEST(MathExpression, RandomExpressionsMatchAnIndependentEvaluation)
{
    ExpressionMaker maker(20261214);
    RecordingSink sink;
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        const float expected = maker.group(text, 0);
        MathExpression expression;
        expression.init(text.c_str());
        for (int i = 0; i < expression.getNbLabel(); ++i) {
            const StringC name = expression.getLabelName(i);
            for (int k = 0; k < 3; ++k) {
                if (name == maker.labelNames[k])
                    expression.setLabel(i, &maker.labels[k]);
            }
        }
        expression.prepareGroup();
        const float value = expression.evaluate();
        ASSERT_EQ(sink.count(), 0u) << text << "\n" << describe(sink.messages());
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(value)) << text;
        } else {
            EXPECT_EQ(value, expected) << text;
        }
    }
}

// Arbitrary text never crashes, and once preparing the chains has complained
// about anything the expression reads 1.
TEST(MathExpression, HostileTextIsHandled)
{
    const char alphabet[] = "0123456789..+-*/%%(()) ,\tsincopiradtme";
    std::mt19937 rng(99);
    RecordingSink sink;
    float bound = 2.0f;
    for (int n = 0; n < 4000; ++n) {
        std::string text;
        const size_t length = rng() % 24;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[rng() % (sizeof alphabet - 1)];
        sink.clear();
        MathExpression expression;
        expression.init(text.c_str());
        const size_t afterInit = sink.count();
        if (n % 2 == 0) {
            for (int i = 0; i < expression.getNbLabel(); ++i)
                expression.setLabel(i, &bound);
        }
        expression.prepareGroup();
        const float value = expression.evaluate();
        if (sink.count() > afterInit) {
            EXPECT_EQ(value, 1.0f) << '"' << text << "\"\n" << describe(sink.messages());
        }
    }
}

TEST(MathExpression, NumberWordsReadAsFormattedInputDoes)
{
    struct Case {
        const char* word;
        float value;
    };
    const Case cases[] = {
        { "0", 0.0f },
        { "42", 42.0f },
        { "3.25", 3.25f },
        { "1.2.3", 1.2f },
        { ".5", 0.5f },
        { "7.", 7.0f },
        { "0.1", 0.1f },
        // Correctly rounded: 16777217 lies halfway between two floats and
        // goes to the even one.
        { "16777217", 16777216.0f },
    };
    for (const Case& c : cases) {
        float value = -1.0f;
        ASSERT_TRUE(readDecimalFloat(c.word, value)) << c.word;
        EXPECT_EQ(value, c.value) << c.word;
    }
    float value = -1.0f;
    EXPECT_FALSE(readDecimalFloat(".", value));
    EXPECT_FALSE(readDecimalFloat("..5", value));
    EXPECT_EQ(value, -1.0f);
    // Beyond the float range formatted input saturates; below it, it fades to 0.
    ASSERT_TRUE(readDecimalFloat(std::string("1").append(60, '0').c_str(), value));
    EXPECT_TRUE(std::isinf(value));
    ASSERT_TRUE(readDecimalFloat(("0." + std::string(60, '0') + "1").c_str(), value));
    EXPECT_EQ(value, 0.0f);

    // A word of points alone keeps the element's unset value 1.
    EXPECT_FLOAT_EQ(run(". * 3").value, 3.0f);
    EXPECT_FLOAT_EQ(run("2 * ..").value, 2.0f);
}
