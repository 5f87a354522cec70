// The packed emboss against its one-pixel loops: every width remainder of its
// eight-pixel steps, heights where the padded top and bottom rows meet, the
// strengths at the ends of the lift, and pictures that drive every channel's
// relief to both clamps; and no allocation while a frame is drawn.
#include "image2d/FxEmboss.h"

#include "image2d/CImage32.h"

#include "support/AllocationWatch.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<uint32_t> embossed(const std::vector<uint32_t>& picture, int w, int h, int mode, int strength,
                               bool fast)
{
    CImage32Buffered image(w, h);
    setPixels(image, picture);
    FxEmboss emboss(w, h);
    emboss.setScreen(&image);
    emboss.setStrength(strength);
    emboss.m_mode = mode;
    if (fast)
        emboss.apply();
    else
        emboss.applyReference();
    return pixelsOf(image);
}

// Columns 0 0 255 255 ...: each pixel's right and left neighbours differ by
// the whole range, so the three-row gradient reaches +-765 and the relief
// clamps at both ends; the phase of the stripes in each channel differs.
std::vector<uint32_t> stripes(int w, int h)
{
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= (((x + c) / 2) % 2 ? 0xFFu : 0u) << (8 * c);
            out[static_cast<size_t>(y) * w + x] = p;
        }
    return out;
}

}  // namespace

TEST(FxEmbossFast, MatchesTheOnePixelLoops)
{
    std::mt19937 rng(0xE4B055u);
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 64, 513};
    const int heights[] = {1, 2, 3, 4, 5, 6, 9};
    const int strengths[] = {0, 1, 127, 128, 200, 255};
    for (int w : widths) {
        for (int h : heights) {
            const std::vector<std::vector<uint32_t>> pictures = {
                randomPicture(rng, w, h), stripes(w, h), std::vector<uint32_t>(static_cast<size_t>(w) * h, ~0u)};
            for (size_t p = 0; p < pictures.size(); ++p) {
                for (int mode : {0, 1}) {
                    for (int strength : strengths) {
                        if (mode == 0 && strength != 255)
                            continue;
                        SCOPED_TRACE(testing::Message() << w << "x" << h << " picture " << p << " mode " << mode
                                                        << " strength " << strength);
                        ASSERT_EQ(embossed(pictures[p], w, h, mode, strength, true),
                                  embossed(pictures[p], w, h, mode, strength, false));
                    }
                }
            }
        }
    }
}

TEST(FxEmbossFast, FrameSizedPicturesMatch)
{
    std::mt19937 rng(0xF4A3E5u);
    for (int mode : {0, 1}) {
        for (int strength : {0, 200, 255}) {
            const std::vector<uint32_t> picture = randomPicture(rng, 512, 256);
            SCOPED_TRACE(testing::Message() << "mode " << mode << " strength " << strength);
            ASSERT_EQ(embossed(picture, 512, 256, mode, strength, true),
                      embossed(picture, 512, 256, mode, strength, false));
        }
    }
}

TEST(FxEmbossFast, AppliesWithoutAllocating)
{
    if (!AllocationWatch::available())
        GTEST_SKIP() << "allocations are seen only under AddressSanitizer";
    std::mt19937 rng(0xA110Cu);
    CImage32Buffered image(37, 11);
    setPixels(image, randomPicture(rng, 37, 11));
    FxEmboss emboss(37, 11);
    emboss.setScreen(&image);
    for (int mode : {0, 1}) {
        emboss.m_mode = mode;
        AllocationWatch watch;
        emboss.apply();
        EXPECT_EQ(watch.total(), 0u) << "mode " << mode;
    }
}
