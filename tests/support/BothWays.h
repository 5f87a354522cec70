// The check every fast form must pass: it and its reference, run on two
// copies of one picture, leave the same bytes and show the same messages.
// The fast form runs once with the 128-bit forms only, as on any x86-64
// processor, and once more with the 256-bit forms where this one has them.
#pragma once

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/SimdLevel.h"
#include "support/RandomPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

struct PictureSize {
    int width;
    int height;
};

// run(image, fast) draws on image, with the fast form or the reference.
// Shape is anything with a width and a height ({w, h} gives a PictureSize).
template <class Shape = PictureSize, class Run>
void expectSameBothWays(const Shape& shape, const std::vector<uint32_t>& picture, Run run)
{
    CImage32Buffered reference(shape.width, shape.height);
    setPixels(reference, picture);
    std::vector<std::string> referenceTexts;
    {
        RecordingSink sink;
        run(reference, false);
        referenceTexts = sink.texts();
    }
    for (bool narrow : {true, false}) {
        if (!narrow && !Simd::processorHasWide())
            continue;
        SCOPED_TRACE(narrow ? "128-bit forms" : "256-bit forms");
        Simd::NarrowOnly level(narrow);
        CImage32Buffered fast(shape.width, shape.height);
        setPixels(fast, picture);
        std::vector<std::string> fastTexts;
        {
            RecordingSink sink;
            run(fast, true);
            fastTexts = sink.texts();
        }
        ASSERT_EQ(pixelsOf(fast), pixelsOf(reference));
        EXPECT_EQ(fastTexts, referenceTexts);
    }
}

}  // namespace testdata
