// Script effects and their descriptors: value conversions, the colour modes,
// the wrapped filters, the per-row special blur, refused layer sizes, and the
// order in which a descriptor runs its controller.
#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "image2d/CImage32.h"
#include "script/ScriptEffect.h"
#include "script/ScriptEffectDesc.h"
#include "support/FilterReferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<uint32_t>;

// Copies every pixel of the image in buffer order, index x + y * width as the tests address them,
// so two images can be compared whole with one equality.
Pixels pixelsOf(const CImage32& image)
{
    return Pixels(image.getPixels(), image.getPixels() + image.pixelCount());
}

// The copy starts at the first pixel and is not bounds-checked, so the caller must pass no more
// pixels than the image holds; every call here passes exactly its pixel count.
void setPixels(CImage32& image, const Pixels& pixels)
{
    std::copy(pixels.begin(), pixels.end(), image.getPixels());
}

// Only width and height are set; the filter effects take this at construction and later refuse any
// destination of a different size.
ScriptLayerDim layerDim(int width, int height)
{
    ScriptLayerDim dim;
    dim.m_width = width;
    dim.m_height = height;
    return dim;
}

// A varied picture: every byte, X included, differs from pixel to pixel.
Pixels pattern(int width, int height)
{
    // Each byte is its own linear function of the pixel index i modulo 256, so neighbours differ
    // in every byte; i = 1 gives blue 48, green 94, red 253, top 17, which is 0x11FD5E30.
    Pixels out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t i = static_cast<uint32_t>(x + y * width);
            out[i] = ((i * 37u + 11u) & 0xFFu) | (((i * 91u + 3u) & 0xFFu) << 8) |
                     (((i * 53u + 200u) & 0xFFu) << 16) | (((i * 17u) & 0xFFu) << 24);
        }
    return out;
}

// Byte 0 is blue, 1 green, 2 red and 3 the top byte, matching the 0x00RRGGBB layout the colour
// cases use.
uint32_t byteOf(uint32_t p, int i) { return (p >> (8 * i)) & 0xFFu; }

// Applies f to each of the four bytes of p (and the same byte of q).
uint32_t perByte(uint32_t p, uint32_t q, const std::function<uint32_t(uint32_t, uint32_t)>& f)
{
    // The result of f is masked to eight bits before it is placed, so the saturating lambdas below
    // must clamp themselves; a sum over 255 would otherwise wrap.
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
        out |= (f(byteOf(p, i), byteOf(q, i)) & 0xFFu) << (8 * i);
    return out;
}

// The grey of a pixel: weights 5, 16, 11 for blue, green, red, over 32.
uint32_t grey(uint32_t p) { return (5 * byteOf(p, 0) + 16 * byteOf(p, 1) + 11 * byteOf(p, 2)) >> 5; }

// A controller of a chosen type id whose update writes into its target
// through a test function and counts its calls.
class FakeController : public KECXController {
public:
    // Only the type id is set, because the descriptors decide whether to accept a controller from
    // its type alone.
    explicit FakeController(int type) { m_type = type; }
    // Always returns 1; the count goes up before the write so the first update passes call number
    // 1.
    int update() override
    {
        ++calls;
        // Writes only when the test gave a function and a descriptor has bound itself as target; a
        // refused controller keeps a null target and so writes nothing.
        if (write && m_pTarget)
            write(m_pTarget, calls);
        return 1;
    }
    // Exposes the bound target so a test can see which descriptor, if any, a controller was
    // attached to.
    void* target() const { return m_pTarget; }

    // Receives the bound target and the call number, so a test can make each frame's values depend
    // on how often update ran.
    std::function<void(void*, int)> write;
    int calls = 0;
};

// The time that fakeTick reports; tests set it before applying a DEMOSPE01 effect whose tick
// source is fakeTick, so the wave's time term is fixed.
uint32_t g_tick = 0;
uint32_t fakeTick() { return g_tick; }

using filterref::blurRowReference;

// A 512x256 picture whose rows are all the same, so that each row's result
// shows only the kernel size chosen for it.
const int kWide = 512;
// 512 x 256 is the only size the DEMOSPE01 blur accepts, as the refused-size test shows.
const int kHigh = 256;

// One 512-pixel pattern row repeated 256 times, so any difference between output rows comes only
// from the kernel chosen for each row.
Pixels sameRows()
{
    Pixels row = pattern(kWide, 1);
    Pixels out;
    for (int y = 0; y < kHigh; ++y)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

// Precondition: pixels holds kWide pixels per row and y lies in 0 to kHigh - 1; no check is made.
Pixels rowOf(const Pixels& pixels, int y)
{
    // The cast keeps y * kWide in the iterator's signed difference type.
    auto first = pixels.begin() + static_cast<std::ptrdiff_t>(y) * kWide;
    return Pixels(first, first + kWide);
}

// True when v is so near a whole number that truncation could go either way
// with another rounding of the same formula.
bool nearWhole(double v) { return std::fabs(v - std::round(v)) < 1e-4; }

}  // namespace

// The filter effects need a layer dimension to be built; the colour and DEMOSPE01 effects need
// none.
TEST(ScriptEffect, TypeNames)
{
    ScriptLayerDim dim = layerDim(16, 8);
    EXPECT_TRUE(ScriptEffectDemoSpe01().getType() == "DEMOSPE01");
    EXPECT_TRUE(ScriptEffectColor().getType() == "COLOR");
    EXPECT_TRUE(ScriptEffectRadial(dim).getType() == "RADIAL");
    EXPECT_TRUE(ScriptEffectEmboss(dim).getType() == "EMBOSS");
    EXPECT_TRUE(ScriptEffectHVBlur(dim).getType() == "HVBLUR");
}

TEST(ScriptEffect, NullDestinationDrawsNothing)
{
    // The sink counts the messages raised by the calls below, so a count of 0 means no effect
    // warned about the null destination.
    RecordingSink sink;
    ScriptLayerDim dim = layerDim(16, 8);
    ScriptEffectDemoSpe01 demo;
    ScriptEffectColor colour;
    ScriptEffectRadial radial(dim);
    ScriptEffectEmboss emboss(dim);
    ScriptEffectHVBlur blur(dim);
    ScriptEffect* effects[] = {&demo, &colour, &radial, &emboss, &blur};
    for (ScriptEffect* effect : effects)
        effect->apply(nullptr);
    EXPECT_EQ(sink.count(), 0u);
}

// --- colour ---

TEST(ScriptEffectColorDesc, FactorsBecomeTruncatedClampedComponents)
{
    struct Case {
        float factor;
        int component;
        const char* why;
    } cases[] = {
        {1.5f, 255, "382.5 clamped to 255"},
        {-0.2f, 0, "-51 clamped to 0"},
        {0.999f, 254, "254.745 truncated"},
        {1.0f, 255, "exactly 255"},
        {0.5f, 127, "127.5 truncated"},
        {0.0f, 0, "0"},
    };
    // A fresh effect and descriptor per case, so no value from an earlier case can carry over.
    for (const Case& c : cases) {
        ScriptEffectColor effect;
        ScriptEffectColorDesc desc;
        desc.setEffect(&effect);
        desc.m_red = c.factor;
        desc.m_green = c.factor;
        desc.m_blue = c.factor;
        // Mode 0 is ADD, so the drawn pixel equals the colour itself and shows the converted
        // components.
        desc.m_mode = 0;
        CImage32Buffered image(2, 2);
        // The descriptor converts each factor to trunc(factor x 255) clamped to 0..255 and copies
        // it into the effect before drawing; 0.999 gives 254.745, truncated to 254.
        desc.apply(&image);
        EXPECT_EQ(effect.m_red, c.component) << c.why;
        EXPECT_EQ(effect.m_green, c.component) << c.why;
        EXPECT_EQ(effect.m_blue, c.component) << c.why;
        // ADD on black shows the colour itself.
        uint32_t k = static_cast<uint32_t>(c.component);
        // Pixel 3 is the last of the 2 x 2 image, so the check also shows that the colour reaches
        // the end of the picture.
        EXPECT_EQ(image.getPixels()[3], (k << 16) | (k << 8) | k) << c.why;
    }
}

TEST(ScriptEffectColor, ModesApplyTheirImageOperation)
{
    // red 0.5 -> 127 (0x7F), green 0.2 -> 51 (0x33), blue 1.0 -> 255.
    const uint32_t colour = 0x007F33FF;
    // The pixels include full and empty bytes so that ADD and SUB saturate at both ends, and set
    // top bytes so that MASK shows it clears them.
    const Pixels source = {0x00F01008, 0x12345678, 0xFF00FF00, 0x80FFFFFF,
                           0x00000000, 0x01808080, 0xABCDEF01, 0x7F7F7F7F};
    // Per-byte saturating add: 0xF0 + 0x7F gives 255, not a wrapped 0x6F.
    auto add = [](uint32_t a, uint32_t b) { return a + b > 255 ? 255u : a + b; };
    auto sub = [](uint32_t a, uint32_t b) { return a > b ? a - b : 0u; };
    struct Case {
        int mode;
        std::function<uint32_t(uint32_t)> expected;
        const char* why;
    } cases[] = {
        {0, [&](uint32_t p) { return perByte(p, colour, add); }, "ADD: saturating per byte"},
        {1, [&](uint32_t p) { return perByte(p, colour, sub); }, "SUB: saturating per byte"},
        {2, [&](uint32_t p) { return p & colour; }, "MASK: AND, X byte cleared"},
        {3, [&](uint32_t p) { return ~p; }, "INVERT: 255 - c in every byte"},
        {4, [&](uint32_t p) { return grey(p) * 0x01010101u; }, "GRAY: the grey into all bytes"},
        {5, [&](uint32_t p) { return grey(p) << 16; }, "RED: the grey into red only"},
        {6, [&](uint32_t p) { return grey(p) << 8; }, "GREEN: the grey into green only"},
        {7, [&](uint32_t p) { return grey(p); }, "BLUE: the grey into blue only"},
        {8, [&](uint32_t p) { return p; }, "8: nothing"},
        {-1, [&](uint32_t p) { return p; }, "-1: nothing"},
    };
    // MASK worked through: 0x12345678 AND 0x007F33FF gives 0x00341278; GRAY of 0x00F01008 is (5 x
    // 8 + 16 x 16 + 11 x 240) >> 5 = 2936 >> 5 = 91, filling all four bytes with 0x5B.
    for (const Case& c : cases) {
        ScriptEffectColor effect;
        ScriptEffectColorDesc desc;
        desc.setEffect(&effect);
        // Modes 0 to 7 each pick one operation; 8 and -1 show that any other value leaves the
        // picture as it was.
        desc.m_mode = c.mode;
        desc.m_red = 0.5f;
        desc.m_green = 0.2f;
        desc.m_blue = 1.0f;
        CImage32Buffered image(4, 2);
        setPixels(image, source);
        desc.apply(&image);
        Pixels out = pixelsOf(image);
        for (size_t i = 0; i < source.size(); ++i)
            EXPECT_EQ(out[i], c.expected(source[i])) << c.why << ", pixel " << i;
    }
}

// Sets the mode on the effect directly, so the effect's own initial components, zero as the
// expectations show, are used: adding or subtracting zero keeps the picture, while MASK with zero
// clears every byte.
TEST(ScriptEffectColor, ZeroColourInAddSubAndMask)
{
    const Pixels source = pattern(4, 2);
    struct Case {
        int mode;
        bool black;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        ScriptEffectColor effect;
        effect.m_mode = c.mode;
        CImage32Buffered image(4, 2);
        setPixels(image, source);
        effect.apply(&image);
        EXPECT_EQ(pixelsOf(image), c.black ? Pixels(8, 0u) : source) << "mode " << c.mode;
    }
}

// --- blur ---

TEST(ScriptEffectHVBlurDesc, SizeIsClampedToAByte)
{
    // The descriptor clamps its size to 0..255 when it copies it into the effect.
    struct Case {
        int size;
        int expected;
    } cases[] = {{300, 255}, {-5, 0}, {64, 64}, {255, 255}, {256, 255}, {0, 0}};
    for (const Case& c : cases) {
        ScriptEffectHVBlur effect(layerDim(16, 8));
        ScriptEffectHVBlurDesc desc;
        desc.setEffect(&effect);
        desc.m_size = c.size;
        // The size is copied even with a null destination; the effect then draws nothing.
        desc.apply(nullptr);
        EXPECT_EQ(effect.m_size, c.expected) << c.size;
    }
}

TEST(ScriptEffectHVBlur, DrawModesWithSizeZero)
{
    // With size 0 the blur of a pixel is the pixel itself: replace keeps it,
    // add doubles it (saturating), subtract gives black.
    const Pixels source = {0x01407F90, 0x00000000, 0xFFFFFFFF, 0x80018002,
                           0x10203040, 0x7F808182, 0x00FF00FF, 0x55AA55AA};
    // Size 0 blurs each pixel to itself, so adding it doubles each byte, clamped at 255.
    auto doubled = [](uint32_t p) {
        return perByte(p, 0, [](uint32_t a, uint32_t) { return 2 * a > 255 ? 255u : 2 * a; });
    };
    struct Case {
        int drawMode;
        const char* expected;  // "same", "double", "black"
    } cases[] = {{0, "same"}, {1, "double"}, {2, "black"}, {3, "double"}, {-1, "double"}};
    for (const Case& c : cases) {
        ScriptEffectHVBlur effect(layerDim(4, 2));
        ScriptEffectHVBlurDesc desc;
        desc.setEffect(&effect);
        // Clamped to 0 by the descriptor, which makes the blur the identity so that only the draw
        // mode shows.
        desc.m_size = -5;
        desc.m_drawMode = c.drawMode;
        CImage32Buffered image(4, 2);
        setPixels(image, source);
        desc.apply(&image);
        Pixels out = pixelsOf(image);
        for (size_t i = 0; i < source.size(); ++i) {
            // Picks the expected pixel from the case's label.
            uint32_t want = std::string(c.expected) == "same"     ? source[i]
                            : std::string(c.expected) == "double" ? doubled(source[i])
                                                                  : 0u;
            EXPECT_EQ(out[i], want) << "draw mode " << c.drawMode << ", pixel " << i;
        }
    }
}

TEST(ScriptEffectHVBlur, DirectionPicksRowsOrColumns)
{
    // Size 2, replace: pixel k becomes (p(k) + p(k + 1)) >> 1 along the
    // blurred line, so a lone 200 at (1, 1) spreads to (0, 1) horizontally and
    // to (1, 0) vertically, each keeping 100.
    struct Case {
        int direction;
        int spreadX, spreadY;
    } cases[] = {{0, 0, 1}, {1, 1, 0}, {7, 1, 0}};
    for (const Case& c : cases) {
        ScriptEffectHVBlur effect(layerDim(4, 4));
        ScriptEffectHVBlurDesc desc;
        desc.setEffect(&effect);
        desc.m_size = 2;
        desc.m_direction = c.direction;
        desc.m_drawMode = 0;
        CImage32Buffered image(4, 4);
        // 0xC8 is 200 in every byte; everything else in the new image is expected to stay 0.
        image.setPixel(1, 1, 0xC8C8C8C8);
        desc.apply(&image);
        Pixels want(16, 0u);
        // The lone pixel itself becomes (200 + 0) >> 1 = 100, and its left or upper neighbour
        // becomes (0 + 200) >> 1 = 100.
        want[1 + 1 * 4] = 0x64646464;
        // The spread lands at index 4, pixel (0, 1), for rows and at index 1, pixel (1, 0), for
        // columns.
        want[static_cast<size_t>(c.spreadX + c.spreadY * 4)] = 0x64646464;
        EXPECT_EQ(pixelsOf(image), want) << "direction " << c.direction;
    }
}

// --- radial ---

TEST(ScriptEffectRadialDesc, TwoDescriptorsShareOneEffect)
{
    // Filter worked values: mode 0 with strength 0 and brightness 0 keeps
    // every pixel ((16384 * t) >> 14 = t); with strength 1 and brightness 0
    // column centerX from row centerY down takes the value that pixel
    // (centerX, centerY - 1) had before the pass.
    ScriptEffectRadial effect(layerDim(16, 8));
    // Both descriptors drive one effect; each apply copies its own values into the effect before
    // drawing, so neither picture depends on which descriptor ran before it.
    ScriptEffectRadialDesc still, streak;
    still.setEffect(&effect);
    streak.setEffect(&effect);
    still.m_mode = 0;
    still.m_strength = 0.0f;
    still.m_brightness = 0.0f;
    still.m_centreX = 3.0f;
    still.m_centreY = 2.0f;
    streak.m_mode = 0;
    streak.m_strength = 1.0f;
    streak.m_brightness = 0.0f;
    // The stored value stays 8.7 in the effect, as checked below; only the filter truncates it to
    // column 8.
    streak.m_centreX = 8.7f;  // truncated to 8
    streak.m_centreY = 4.0f;

    const Pixels source = pattern(16, 8);
    // Rows 4 to 7 of column 8 must all hold the source pixel (8, 3), the one just above the
    // centre.
    auto checkStreak = [&](const CImage32& image) {
        Pixels out = pixelsOf(image);
        for (int y = 4; y < 8; ++y)
            EXPECT_EQ(out[static_cast<size_t>(8 + y * 16)], source[8 + 3 * 16]) << "row " << y;
    };
    // Two rounds show that nothing builds up in the shared effect from one frame to the next.
    for (int round = 0; round < 2; ++round) {
        CImage32Buffered first(16, 8), second(16, 8);
        setPixels(first, source);
        setPixels(second, source);
        still.apply(&first);
        streak.apply(&second);
        EXPECT_EQ(pixelsOf(first), source) << "round " << round;
        checkStreak(second);
        // After streak ran last, the effect holds streak's values.
        EXPECT_EQ(effect.m_strength, 1.0f);
        EXPECT_EQ(effect.m_centreX, 8.7f);
    }
    // And once more the other way round within one frame.
    CImage32Buffered third(16, 8), fourth(16, 8);
    setPixels(third, source);
    setPixels(fourth, source);
    streak.apply(&third);
    still.apply(&fourth);
    checkStreak(third);
    EXPECT_EQ(pixelsOf(fourth), source);
    // With still applied last, the effect is left with still's strength 0.
    EXPECT_EQ(effect.m_strength, 0.0f);
    EXPECT_EQ(effect.m_mode, 0);
}

// Mode 2 is outside the filter's drawing modes, so the picture is kept as it was.
TEST(ScriptEffectRadial, ModeTwoDrawsNothing)
{
    ScriptEffectRadial effect(layerDim(16, 8));
    effect.m_mode = 2;
    CImage32Buffered image(16, 8);
    setPixels(image, pattern(16, 8));
    effect.apply(&image);
    EXPECT_EQ(pixelsOf(image), pattern(16, 8));
}

// --- emboss ---

TEST(ScriptEffectEmbossDesc, StrengthIsTheFactorTimes255Truncated)
{
    // No clamp here, unlike the colour and blur descriptors: -0.1 x 255 = -25.5 truncates toward
    // zero to -25, and 2.0 gives 510.
    struct Case {
        float factor;
        int strength;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.999f, 254}, {-0.1f, -25}, {2.0f, 510}};
    for (const Case& c : cases) {
        ScriptEffectEmboss effect(layerDim(8, 4));
        ScriptEffectEmbossDesc desc;
        desc.setEffect(&effect);
        desc.m_strength = c.factor;
        // The strength is copied even without a destination.
        desc.apply(nullptr);
        EXPECT_EQ(effect.m_strength, c.strength) << c.factor;
    }
}

TEST(ScriptEffectEmbossDesc, ModesReachTheFilter)
{
    // Mode 0 on a uniform picture gives 128 in every channel wherever all eight
    // neighbours lie inside it; mode 3 draws nothing.
    for (int mode : {0, 3}) {
        ScriptEffectEmboss effect(layerDim(8, 4));
        ScriptEffectEmbossDesc desc;
        desc.setEffect(&effect);
        desc.m_mode = mode;
        CImage32Buffered image(8, 4);
        // A uniform fill, so every inner pixel sees equal neighbours and mode 0 lands on the
        // middle value 128.
        image.fill(0x40404040);
        desc.apply(&image);
        // Only x 1 to 6 and y 1 to 2 are checked, the pixels whose eight neighbours all lie inside
        // the 8 x 4 image.
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 6; ++x)
                EXPECT_EQ(image.getPixels()[x + y * 8], mode == 0 ? 0x80808080u : 0x40404040u)
                    << "mode " << mode << " at " << x << "," << y;
    }
}

// --- refused sizes ---

TEST(ScriptEffect, FilterOfAnotherSizeLeavesEveryImageUnchanged)
{
    // Fixes the wave's time term for the DEMOSPE01 cases, so their accepted picture is known to
    // change.
    g_tick = 0;
    // good is the size the effect was built for or requires; bad differs in one or both
    // dimensions.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ScriptEffect>()> make;
        int goodW, goodH, badW, badH;
        const char* caption;
    } cases[] = {
        {"HVBLUR",
         [] {
             auto e = std::make_unique<ScriptEffectHVBlur>(layerDim(16, 8));
             // m_size is set on the effect itself, so no descriptor clamp is involved.
             e->m_size = 0;  // add mode with size 0 doubles the picture
             return std::unique_ptr<ScriptEffect>(std::move(e));
         },
         16, 8, 8, 8, "FxHVBlur : "},
        {"RADIAL", [] { return std::unique_ptr<ScriptEffect>(new ScriptEffectRadial(layerDim(16, 8))); }, 16,
         8, 16, 16, "FxRadial : "},
        {"EMBOSS", [] { return std::unique_ptr<ScriptEffect>(new ScriptEffectEmboss(layerDim(16, 8))); }, 16,
         8, 8, 8, "FxEmboss : "},
        {"DEMOSPE01",
         [] {
             auto e = std::make_unique<ScriptEffectDemoSpe01>();
             // Mode 1, the wave, changes a 512 x 256 picture without any descriptor values; the
             // warning it gives for other sizes carries the blur's caption, as the expected
             // caption shows.
             e->m_mode = 1;
             e->setTickSource(&fakeTick);
             return std::unique_ptr<ScriptEffect>(std::move(e));
         },
         512, 256, 256, 256, "FxHVBlur : "},
        {"DEMOSPE01 short",
         [] {
             auto e = std::make_unique<ScriptEffectDemoSpe01>();
             e->m_mode = 1;
             e->setTickSource(&fakeTick);
             return std::unique_ptr<ScriptEffect>(std::move(e));
         },
         512, 256, 512, 128, "FxHVBlur : "},
    };
    // Applies first to the right size, then to the wrong one, with the sink counting between the
    // two.
    for (const Case& c : cases) {
        std::unique_ptr<ScriptEffect> effect = c.make();
        CImage32Buffered good(c.goodW, c.goodH), bad(c.badW, c.badH);
        const Pixels goodSource = pattern(c.goodW, c.goodH);
        const Pixels badSource = pattern(c.badW, c.badH);
        setPixels(good, goodSource);
        setPixels(bad, badSource);

        RecordingSink sink;
        // The right size must be drawn without a message and must actually change, or the
        // unchanged check on the refused layer would prove nothing.
        effect->apply(&good);
        ASSERT_EQ(sink.count(), 0u) << c.name;
        const Pixels goodAfter = pixelsOf(good);
        EXPECT_NE(goodAfter, goodSource) << c.name << ": the right size is processed";

        // The refused size gives exactly one warning and leaves that layer untouched.
        effect->apply(&bad);
        ASSERT_EQ(sink.count(), 1u) << c.name;
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(sink.messages()[0].caption, c.caption) << c.name;
        EXPECT_EQ(sink.messages()[0].text, "setScreen: not same dimensions as the constructor one") << c.name;
        EXPECT_EQ(pixelsOf(bad), badSource) << c.name << ": the refused layer is unchanged";
        // The refusal does not fall back to drawing the earlier accepted image again.
        EXPECT_EQ(pixelsOf(good), goodAfter) << c.name << ": the earlier target is not processed again";
    }
}

// --- DEMOSPE01 ---

TEST(ScriptEffectDemoSpe01, WaveBlursRowsByTheCosineOfRowAndTime)
{
    // size = trunc(cos(y / 256 * 8 pi + t * 0.001 * pi) * 33 + 14): four
    // periods down the picture, half a period (32 rows) later each second;
    // rows whose size is 1 or less stay as they are. Phase and intensity do
    // not count in this mode.
    struct Case {
        uint32_t tick;
        float phase, intensity;
    } cases[] = {{0, 0.0f, 1.0f}, {1000, 0.0f, 1.0f}, {0, 50.0f, 0.0f}, {123456, 3.0f, -2.0f}};
    const Pixels source = sameRows();
    for (const Case& c : cases) {
        // Set before apply, because the effect reads the time through fakeTick when it draws.
        g_tick = c.tick;
        ScriptEffectDemoSpe01 effect;
        effect.setTickSource(&fakeTick);
        effect.m_mode = 1;
        effect.m_phase = c.phase;
        effect.m_intensity = c.intensity;
        CImage32Buffered image(kWide, kHigh);
        setPixels(image, source);
        RecordingSink sink;
        effect.apply(&image);
        EXPECT_EQ(sink.count(), 0u);
        const Pixels out = pixelsOf(image);

        // The time term is formed in float while the cosine is taken in double; rows whose value
        // lies within 1e-4 of a whole number are skipped, since a different rounding could
        // truncate them the other way.
        const float timeTerm = static_cast<float>(c.tick * 0.001 * 3.1415927);
        int unblurred = 0, blurred = 0;
        for (int y = 0; y < kHigh; ++y) {
            // 25.132742 is 8 pi, so y / 256 x 8 pi runs through four periods over 256 rows.
            double v = std::cos(y / 256.0 * 25.132742 + timeTerm) * 33.0 + 14.0;
            if (nearWhole(v))
                continue;
            // Truncation toward zero makes every negative value 0 or less, so those rows fall in
            // the unblurred branch.
            int size = static_cast<int>(v);
            Pixels want = size > 1 ? blurRowReference(rowOf(source, y), size) : rowOf(source, y);
            (size > 1 ? blurred : unblurred)++;
            ASSERT_EQ(rowOf(out, y), want) << "tick " << c.tick << ", row " << y << ", size " << size;
        }
        // The cosine is below -12/33 on about 38% of the rows.
        EXPECT_GT(unblurred, 64) << c.tick;
        EXPECT_GT(blurred, 128) << c.tick;
    }
}

TEST(ScriptEffectDemoSpe01, WaveRowsWorkedByHand)
{
    // Row 0 at t = 0: cos 0 = 1, size 47, blurred with 48. Row 8: cos(pi / 4)
    // = 0.7071, size trunc(37.33) = 37, blurred with 38. Rows 32 and 40: the
    // cosine is -1 and -0.7071, sizes -19 and -9, unblurred. One second later
    // the time term adds pi and rows 0 and 8 swap roles with rows 32 and 40.
    struct Case {
        uint32_t tick;
        int row;
        int kernel;  // 0: unblurred
    } cases[] = {
        {0, 0, 48}, {0, 8, 38}, {0, 32, 0}, {0, 40, 0},
        {1000, 0, 0}, {1000, 8, 0}, {1000, 40, 38},
    };
    // Renders once at tick 0 and once at tick 1000, then checks chosen rows of each result.
    const Pixels source = sameRows();
    Pixels out[2];
    for (int i = 0; i < 2; ++i) {
        g_tick = i == 0 ? 0u : 1000u;
        ScriptEffectDemoSpe01 effect;
        effect.setTickSource(&fakeTick);
        effect.m_mode = 1;
        CImage32Buffered image(kWide, kHigh);
        setPixels(image, source);
        effect.apply(&image);
        out[i] = pixelsOf(image);
    }
    for (const Case& c : cases) {
        const Pixels& result = out[c.tick == 0 ? 0 : 1];
        // A kernel of 0 means the row must equal the source row; other kernels are the even sizes
        // the rows are blurred with, one above the odd sizes 47 and 37.
        Pixels want = c.kernel ? blurRowReference(rowOf(source, c.row), c.kernel) : rowOf(source, c.row);
        EXPECT_EQ(rowOf(result, c.row), want) << "tick " << c.tick << ", row " << c.row;
    }
}

TEST(ScriptEffectDemoSpe01, NoiseBlursRowsByTheFractalSum)
{
    // size = trunc(|fBm(P[0] + (y + phase) * 0.00062469, 0.067466, 2, 6)| * 200
    // * intensity). Row 0 with phase 0 sits on a lattice point in every octave,
    // where the noise is 0: it is never blurred.
    const Pixels source = sameRows();
    g_tick = 0;
    ScriptEffectDemoSpe01 effect;
    effect.setTickSource(&fakeTick);
    // Mode 0 with the effect's initial intensity 1 and phase 0, which is why the check below
    // multiplies by 200 alone.
    effect.m_mode = 0;
    CImage32Buffered image(kWide, kHigh);
    setPixels(image, source);
    effect.apply(&image);
    const Pixels out = pixelsOf(image);
    // Row 0 is checked on its own, without the near-whole skip used for the other rows.
    EXPECT_EQ(rowOf(out, 0), rowOf(source, 0));

    FractalNoise noise;  // rebuilds the same tables
    int blurred = 0;
    for (int y = 0; y < kHigh; ++y) {
        // The same offset, scale and octave values the formula above names; only intensity 1 and
        // phase 0 are assumed here.
        float x = static_cast<float>(noisePermutation[0] + y * 0.00062469);
        double v = std::fabs(static_cast<double>(noise.fBm(x, 0.067466f, 2.0f, 6.0f))) * 200.0;
        if (nearWhole(v))
            continue;
        int size = static_cast<int>(v);
        Pixels want = size > 1 ? blurRowReference(rowOf(source, y), size) : rowOf(source, y);
        blurred += size > 1;
        ASSERT_EQ(rowOf(out, y), want) << "row " << y << ", size " << size;
    }
    // At least one row must be blurred, or the row checks would pass on an untouched picture.
    EXPECT_GT(blurred, 0);
}

TEST(ScriptEffectDemoSpe01, NoisePhaseShiftsTheRows)
{
    // Row y with phase 1 reads the noise where row y + 1 reads it with phase 0.
    const Pixels source = sameRows();
    Pixels results[2];
    // Two renders that differ only in phase.
    for (int phase = 0; phase < 2; ++phase) {
        ScriptEffectDemoSpe01 effect;
        effect.m_mode = 0;
        effect.m_phase = static_cast<float>(phase);
        CImage32Buffered image(kWide, kHigh);
        setPixels(image, source);
        effect.apply(&image);
        results[phase] = pixelsOf(image);
    }
    // Phase 0 must change the picture, so the shift check compares real blurs rather than two
    // copies of the source.
    EXPECT_NE(results[0], source);
    // The last row is left out because row 256, its partner with phase 0, does not exist.
    for (int y = 0; y + 1 < kHigh; ++y)
        ASSERT_EQ(rowOf(results[1], y), rowOf(results[0], y + 1)) << "row " << y;
}

TEST(ScriptEffectDemoSpe01, ModesThatDrawNothing)
{
    struct Case {
        int mode;
        float intensity;
        const char* why;
    } cases[] = {
        {0, 0.0f, "noise with intensity 0: every size is 0"},
        {0, -1.0f, "noise with a negative intensity: every size is 0 or less"},
        {2, 1.0f, "mode 2"},
        {-1, 1.0f, "mode -1"},
    };
    // Each case must leave all rows as they were and raise no message.
    const Pixels source = sameRows();
    for (const Case& c : cases) {
        ScriptEffectDemoSpe01 effect;
        effect.m_mode = c.mode;
        effect.m_intensity = c.intensity;
        CImage32Buffered image(kWide, kHigh);
        setPixels(image, source);
        RecordingSink sink;
        effect.apply(&image);
        EXPECT_EQ(sink.count(), 0u) << c.why;
        EXPECT_EQ(pixelsOf(image), source) << c.why;
    }
}

// --- controllers ---

TEST(ScriptEffectDesc, WrongControllerKindIsRefused)
{
    struct Case {
        std::function<std::unique_ptr<ScriptEffectDesc>()> make;
        int rightId, wrongId;
        const char* caption;
        const char* text;
    } cases[] = {
        {[] { return std::unique_ptr<ScriptEffectDesc>(new ScriptEffectColorDesc); }, 1, 4,
         "ScriptEffectColorDesc: ", "can t set pController with id: 4 to EffectColorDesc"},
        {[] { return std::unique_ptr<ScriptEffectDesc>(new ScriptEffectColorDesc); }, 1, 3,
         "ScriptEffectColorDesc: ", "can t set pController with id: 3 to EffectColorDesc"},
        {[] { return std::unique_ptr<ScriptEffectDesc>(new ScriptEffectDemoSpe01Desc); }, 4, 1,
         "ScriptEffectDemoSpe01Desc: ", "can t set pController with id: 1 to EffectDemoSpe01Desc"},
        {[] { return std::unique_ptr<ScriptEffectDesc>(new ScriptEffectDemoSpe01Desc); }, 4, -7,
         "ScriptEffectDemoSpe01Desc: ", "can t set pController with id: -7 to EffectDemoSpe01Desc"},
    };
    // Each case tries the wrong id, then null, then the right id on the same descriptor.
    for (const Case& c : cases) {
        RecordingSink sink;
        std::unique_ptr<ScriptEffectDesc> desc = c.make();
        FakeController wrong(c.wrongId);
        // A refused controller gives one warning; the descriptor stores nothing and the controller
        // gets no target.
        desc->setController(&wrong);
        ASSERT_EQ(sink.count(), 1u) << c.text;
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(sink.messages()[0].caption, c.caption);
        EXPECT_EQ(sink.messages()[0].text, c.text);
        EXPECT_EQ(desc->getController(), nullptr);
        EXPECT_EQ(wrong.target(), nullptr);

        // Null is ignored with no message and leaves the descriptor without a controller.
        desc->setController(nullptr);
        EXPECT_EQ(sink.count(), 1u) << "a null controller is ignored silently";
        EXPECT_EQ(desc->getController(), nullptr);

        // The accepted id binds both ways: the descriptor holds the controller and the controller
        // targets the descriptor.
        FakeController right(c.rightId);
        desc->setController(&right);
        EXPECT_EQ(sink.count(), 1u);
        EXPECT_EQ(desc->getController(), &right);
        EXPECT_EQ(right.target(), desc.get());
    }
}

TEST(ScriptEffectDesc, FilterDescriptorsIgnoreControllers)
{
    RecordingSink sink;
    ScriptEffectRadialDesc radial;
    ScriptEffectEmbossDesc emboss;
    ScriptEffectHVBlurDesc blur;
    ScriptEffectDesc* descs[] = {&radial, &emboss, &blur};
    // Every id from 1 to 4 is dropped silently by each filter descriptor, and no controller gets a
    // target.
    for (ScriptEffectDesc* desc : descs) {
        for (int id : {1, 2, 3, 4}) {
            FakeController controller(id);
            desc->setController(&controller);
            EXPECT_EQ(desc->getController(), nullptr);
            EXPECT_EQ(controller.target(), nullptr);
        }
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptEffectColorDesc, ControllerValuesActInTheSameFrame)
{
    ScriptEffectColor effect;
    ScriptEffectColorDesc desc;
    desc.setEffect(&effect);
    FakeController controller(KECXController::TYPE_EFFECT_COLOR);
    // Frame n: red 0.25 n, green 0.1, blue 0.
    controller.write = [](void* target, int call) {
        auto* d = static_cast<ScriptEffectColorDesc*>(target);
        d->m_red = 0.25f * static_cast<float>(call);
        d->m_green = 0.1f;
    };
    desc.setController(&controller);

    const uint32_t expectedRed[] = {63, 127, 191};  // trunc(63.75), trunc(127.5), trunc(191.25)
    for (int frame = 0; frame < 3; ++frame) {
        CImage32Buffered image(2, 2);
        // Each apply runs update first and then copies, so frame n draws red trunc(0.25 n x 255):
        // 63 for n = 1.
        desc.apply(&image);
        EXPECT_EQ(controller.calls, frame + 1);
        // green trunc(25.5000004) = 25 = 0x19
        EXPECT_EQ(image.getPixels()[0], (expectedRed[frame] << 16) | 0x1900u) << "frame " << frame;
    }
}

TEST(ScriptEffectDemoSpe01Desc, ControllerValuesActOneFrameLate)
{
    ScriptEffectDemoSpe01 effect;
    ScriptEffectDemoSpe01Desc desc;
    desc.setEffect(&effect);
    // Mode 9 draws nothing, so only the values copied into the effect are checked.
    desc.m_mode = 9;  // draws nothing
    FakeController controller(KECXController::TYPE_EFFECT_DEMOSPE01);
    controller.write = [](void* target, int call) {
        auto* d = static_cast<ScriptEffectDemoSpe01Desc*>(target);
        d->m_intensity = 10.0f * static_cast<float>(call);
        d->m_phase = static_cast<float>(call);
    };
    desc.setController(&controller);

    CImage32Buffered image(kWide, kHigh);
    // The first apply copies the line's intensity 1 and phase 0 into the effect, then the update
    // writes 10 and 1 into the descriptor.
    desc.apply(&image);
    EXPECT_EQ(controller.calls, 1);
    EXPECT_EQ(effect.m_intensity, 1.0f) << "the first frame uses the line's values";
    EXPECT_EQ(effect.m_phase, 0.0f);
    EXPECT_EQ(effect.m_mode, 9);
    EXPECT_EQ(desc.m_intensity, 10.0f);

    // The second apply copies 10 and 1, then the update writes 20 and 2.
    desc.apply(&image);
    EXPECT_EQ(controller.calls, 2);
    EXPECT_EQ(effect.m_intensity, 10.0f) << "the second frame uses the first update";
    EXPECT_EQ(effect.m_phase, 1.0f);
    EXPECT_EQ(desc.m_intensity, 20.0f);
}

TEST(ScriptEffectDesc, WithoutEffectNothingRunsNotEvenTheController)
{
    ScriptEffectColorDesc colour;
    ScriptEffectDemoSpe01Desc demo;
    FakeController colourController(KECXController::TYPE_EFFECT_COLOR);
    FakeController demoController(KECXController::TYPE_EFFECT_DEMOSPE01);
    // Controllers are bound but no effect is set on either descriptor.
    colour.setController(&colourController);
    demo.setController(&demoController);
    colour.m_mode = 2;  // MASK with 0 would blacken the image
    CImage32Buffered image(2, 2);
    image.fill(0x00123456);
    // Without an effect, apply returns before calling update, so call counts stay 0 and the fill
    // is kept.
    colour.apply(&image);
    demo.apply(&image);
    EXPECT_EQ(colourController.calls, 0);
    EXPECT_EQ(demoController.calls, 0);
    EXPECT_EQ(pixelsOf(image), Pixels(4, 0x00123456u));
}

TEST(ScriptEffectColorDesc, OneControllerTwoDescriptorsWritesOnlyTheLastBound)
{
    ScriptEffectColor effect;
    ScriptEffectColorDesc first, last;
    first.setEffect(&effect);
    last.setEffect(&effect);
    // trunc(0.2 x 255) = trunc(51.0) = 51, 0x33 in the red byte.
    first.m_red = 0.2f;  // 51
    FakeController controller(KECXController::TYPE_EFFECT_COLOR);
    // Sets blue to 1.0 on whichever descriptor the controller currently targets.
    controller.write = [](void* target, int) { static_cast<ScriptEffectColorDesc*>(target)->m_blue = 1.0f; };
    first.setController(&controller);
    // Binding again moves the controller's target to last, while first still holds its pointer to
    // the controller.
    last.setController(&controller);
    EXPECT_EQ(controller.target(), &last);
    EXPECT_EQ(first.getController(), &controller);

    CImage32Buffered image(2, 2);
    // first's apply runs update, which writes into last; first draws with its own values, red 51
    // and blue 0, onto the new image.
    first.apply(&image);
    EXPECT_EQ(controller.calls, 1);
    EXPECT_EQ(first.m_blue, 0.0f);
    EXPECT_EQ(last.m_blue, 1.0f);
    EXPECT_EQ(image.getPixels()[0], 0x00330000u) << "the first descriptor keeps its own values";
}
