// The check every fast form must pass: it and its reference, run on two
// copies of one picture, leave the same bytes and show the same messages.
#pragma once

#include "core/Messages.h"
#include "image2d/CImage32.h"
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
    CImage32Buffered fast(shape.width, shape.height);
    CImage32Buffered reference(shape.width, shape.height);
    setPixels(fast, picture);
    setPixels(reference, picture);
    std::vector<std::string> fastTexts;
    std::vector<std::string> referenceTexts;
    {
        RecordingSink sink;
        run(fast, true);
        fastTexts = sink.texts();
    }
    {
        RecordingSink sink;
        run(reference, false);
        referenceTexts = sink.texts();
    }
    ASSERT_EQ(pixelsOf(fast), pixelsOf(reference));
    EXPECT_EQ(fastTexts, referenceTexts);
}

}  // namespace testdata
