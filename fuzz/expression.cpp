// An expression text prepared and evaluated with every label bound.
#include "core/MathExpression.h"
#include "core/Messages.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    float labels[4] = {0.0f, 1.5f, -2.0f, 1000.0f};
    MathExpression expression;
    expression.init(std::string(reinterpret_cast<const char*>(data), size).c_str());
    // Labels cycle through the four values, so label 5 points at labels[1], which is 1.5. The
    // local array outlives evaluate, so the pointers stay valid.
    for (int i = 0; i < expression.getNbLabel(); ++i)
        expression.setLabel(i, &labels[i % 4]);
    expression.prepareGroup();
    expression.evaluate();
    return 0;
}
