// Same-size blits: every entry of the blit table against a slow per-byte
// reference on seeded random images, the worked values of blitBlend's
// dispatch, and the size and width errors.
#include "core/Messages.h"
#include "core/Random.h"
#include "image2d/BlitTable.h"
#include "image2d/CImage32.h"

#include "support/RandomPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testdata;

void randomFill(CImage32& image)
{
    for (size_t i = 0; i < image.pixelCount(); ++i)
        image.getPixels()[i] = randomPixel();
}

// The reference: one formula per blit on plain ints, a byte at a time.
// d destination channel, s source channel, w weight (opacity weight or map byte).
using ChannelFormula = std::function<int(int d, int s, int w)>;

int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

const std::map<std::string, ChannelFormula>& referenceFormulas()
{
    static const std::map<std::string, ChannelFormula> formulas = {
        {"blit", [](int, int s, int) { return s; }},
        {"blitTransDiv", [](int d, int s, int) { return d / 2 + s / 2; }},
        {"blitAlpha", [](int d, int s, int a) { return s * a / 256 + d * (255 - a) / 256; }},
        {"blitAlphaMap", [](int d, int s, int m) { return s * m / 256 + d * (255 - m) / 256; }},
        {"blitTransAdd", [](int d, int s, int) { return clampByte(d + s); }},
        {"blitAlphaTransAdd", [](int d, int s, int a) { return clampByte(d + s * a / 256); }},
        {"blitAlphaTransAddMap", [](int d, int s, int m) { return clampByte(d + s * m / 256); }},
        {"blitTransSub", [](int d, int s, int) { return clampByte(d - s); }},
        {"blitAlphaTransSub", [](int d, int s, int a) { return clampByte(d - s * a / 256); }},
        {"blitAlphaTransSubMap", [](int d, int s, int m) { return clampByte(d - s * m / 256); }},
    };
    return formulas;
}

// The same blits reached through the members of CImage32.
using MemberCall = std::function<void(const CImage32& src, CImage32* dst, float alpha, const CImage32* map)>;

const std::map<std::string, MemberCall>& memberCalls()
{
    static const std::map<std::string, MemberCall> calls = {
        {"blit", [](const CImage32& s, CImage32* d, float, const CImage32*) { s.blit(d); }},
        {"blitTransDiv", [](const CImage32& s, CImage32* d, float, const CImage32*) { s.blitTransDiv(d); }},
        {"blitAlpha", [](const CImage32& s, CImage32* d, float a, const CImage32*) { s.blitAlpha(d, a); }},
        {"blitAlphaMap", [](const CImage32& s, CImage32* d, float, const CImage32* m) { s.blitAlpha(d, m); }},
        {"blitTransAdd", [](const CImage32& s, CImage32* d, float, const CImage32*) { s.blitTransAdd(d); }},
        {"blitAlphaTransAdd",
         [](const CImage32& s, CImage32* d, float a, const CImage32*) { s.blitAlphaTransAdd(d, a); }},
        {"blitAlphaTransAddMap",
         [](const CImage32& s, CImage32* d, float, const CImage32* m) { s.blitAlphaTransAdd(d, m); }},
        {"blitTransSub", [](const CImage32& s, CImage32* d, float, const CImage32*) { s.blitTransSub(d); }},
        {"blitAlphaTransSub",
         [](const CImage32& s, CImage32* d, float a, const CImage32*) { s.blitAlphaTransSub(d, a); }},
        {"blitAlphaTransSubMap",
         [](const CImage32& s, CImage32* d, float, const CImage32* m) { s.blitAlphaTransSub(d, m); }},
    };
    return calls;
}

uint32_t referencePixel(const ChannelFormula& f, uint32_t d, uint32_t s, BlitWeight kind, int weight, uint32_t map)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int w = kind == BlitWeight::Map ? static_cast<int>((map >> shift) & 0xFF) : weight;
        int c = f(static_cast<int>((d >> shift) & 0xFF), static_cast<int>((s >> shift) & 0xFF), w);
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 255);
        out |= static_cast<uint32_t>(c) << shift;
    }
    return out;
}

// Opacities with their weights round(alpha * 255), ties to even, worked by hand
// from the float's stored value times 255.
struct Opacity {
    float alpha;
    int weight;
};
const Opacity kOpacities[] = {
    {0.001f, 0},    // 0.255
    {0.002f, 1},    // 0.51
    {0.25f, 64},    // 63.75
    {0.3f, 77},     // 0.300000011920929 * 255 = 76.50000304: 77, not the 76 of a float product
    {0.5f, 128},    // 127.5 exactly: the tie goes to the even 128
    {0.75f, 191},   // 191.25
    {0.998f, 254},  // 254.49
    {0.999f, 255},  // 254.745
    {1.0f, 255},
};

}  // namespace

TEST(BlitTable, HoldsTenUniquelyNamedBlitsWithReferences)
{
    auto table = blitTable();
    EXPECT_EQ(table.size(), 10u);
    for (const BlitEntry& e : table) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(findBlit(e.name), &e);
        EXPECT_EQ(referenceFormulas().count(e.name), 1u);
        EXPECT_EQ(memberCalls().count(e.name), 1u);
        EXPECT_NE(e.run, nullptr);
    }
    EXPECT_EQ(findBlit("blitZoom"), nullptr);
}

TEST(BlitTable, EveryEntryAndMemberMatchesTheReferenceOnRandomImages)
{
    RecordingSink sink;
    Random::seed(20261214);
    for (const BlitEntry& e : blitTable()) {
        SCOPED_TRACE(e.name);
        const ChannelFormula& formula = referenceFormulas().at(e.name);
        const MemberCall& member = memberCalls().at(e.name);
        for (int round = 0; round < 24; ++round) {
            int width = 2 * (1 + Random::next() % 8);
            int height = 1 + Random::next() % 6;
            const Opacity& opacity = kOpacities[round % std::size(kOpacities)];
            CImage32Buffered source(width, height);
            CImage32Buffered destination(width, height);
            CImage32Buffered map(width, height);
            randomFill(source);
            randomFill(destination);
            randomFill(map);
            const std::vector<uint32_t> sourceBefore = pixelsOf(source);
            const std::vector<uint32_t> before = pixelsOf(destination);

            std::vector<uint32_t> expected(before.size());
            for (size_t i = 0; i < before.size(); ++i)
                expected[i] = referencePixel(formula, before[i], sourceBefore[i], e.weight, opacity.weight,
                                             map.getPixels()[i]);

            e.run(&source, &destination, opacity.alpha, &map);
            ASSERT_EQ(pixelsOf(destination), expected) << "table entry, round " << round;
            EXPECT_EQ(pixelsOf(source), sourceBefore);

            CImage32Buffered second(width, height);
            std::copy(before.begin(), before.end(), second.getPixels());
            member(source, &second, opacity.alpha, &map);
            ASSERT_EQ(pixelsOf(second), expected) << "member, round " << round;
        }
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(BlitTable, OddWidthsAreBlittedOnlyByTheCopy)
{
    // A 511-wide picture: every blit but the copy reports its width error and
    // leaves the destination alone.
    for (const BlitEntry& e : blitTable()) {
        SCOPED_TRACE(e.name);
        RecordingSink sink;
        CImage32External source;
        uint32_t sourcePixels[511 * 2];
        std::fill(std::begin(sourcePixels), std::end(sourcePixels), 0x80808080u);
        source.setPixelData(511, 2, sourcePixels);
        CImage32Buffered destination(511, 2);
        destination.fill(0x11111111u);
        CImage32Buffered map(511, 2);
        map.fill(0xFFFFFFFFu);

        e.run(&source, &destination, 0.75f, &map);
        if (std::string(e.name) == "blit") {
            EXPECT_EQ(sink.count(), 0u);
            EXPECT_EQ(pixelsOf(destination), std::vector<uint32_t>(511 * 2, 0x80808080u));
        } else {
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
            EXPECT_EQ(sink.messages()[0].caption, "CImage32External");
            EXPECT_EQ(sink.messages()[0].text, std::string(e.operation) + ": width must be even");
            EXPECT_TRUE(isQuitPosted());
            EXPECT_EQ(pixelsOf(destination), std::vector<uint32_t>(511 * 2, 0x11111111u));
        }
    }
}

TEST(BlitTable, SizeErrorsComeFirstAndChangeNothing)
{
    struct Shape { int sw, sh, dw, dh; };
    // Different heights, different widths, and an odd width with a wrong size:
    // the size is tested first, so only its message appears.
    const Shape shapes[] = {{4, 2, 4, 3}, {4, 2, 6, 2}, {511, 1, 511, 2}};
    for (const BlitEntry& e : blitTable()) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(testing::Message() << e.name << " " << s.sw << "x" << s.sh);
            RecordingSink sink;
            CImage32Buffered source(s.sw, s.sh);
            source.fill(0xFFFFFFFFu);
            CImage32Buffered destination(s.dw, s.dh);
            destination.fill(0x22222222u);
            CImage32Buffered map(8, 8);
            e.run(&source, &destination, 0.75f, &map);
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
            EXPECT_EQ(sink.messages()[0].text, std::string(e.operation) + ": must be same dimensions");
            EXPECT_TRUE(isQuitPosted());
            EXPECT_EQ(pixelsOf(destination), std::vector<uint32_t>(destination.pixelCount(), 0x22222222u));
        }
    }
}

TEST(BlitTable, MessagesNameTheOperation)
{
    // Both forms of a weighted blit carry the operation's own name.
    const std::map<std::string, std::string> expected = {
        {"blit", "blit"},
        {"blitTransDiv", "blitTransDiv"},
        {"blitAlpha", "blitAlpha"},
        {"blitAlphaMap", "blitAlpha"},
        {"blitTransAdd", "blitTransAdd"},
        {"blitAlphaTransAdd", "blitAlphaTransAdd"},
        {"blitAlphaTransAddMap", "blitAlphaTransAdd"},
        {"blitTransSub", "blitTransSub"},
        {"blitAlphaTransSub", "blitAlphaTransSub"},
        {"blitAlphaTransSubMap", "blitAlphaTransSub"},
    };
    for (const BlitEntry& e : blitTable())
        EXPECT_EQ(e.operation, expected.at(e.name)) << e.name;
}

TEST(BlitTable, SmallAlphaMapsAreRefusedAndMissingOnesIgnored)
{
    for (const BlitEntry& e : blitTable()) {
        if (e.weight != BlitWeight::Map)
            continue;
        SCOPED_TRACE(e.name);
        CImage32Buffered source(4, 2);
        source.fill(0xFFFFFFFFu);
        CImage32Buffered destination(4, 2);
        destination.fill(0x40404040u);
        {
            // No map at all is ignored, as a missing image is.
            RecordingSink sink;
            e.run(&source, &destination, 1.0f, nullptr);
            EXPECT_EQ(sink.count(), 0u);
            EXPECT_FALSE(isQuitPosted());
        }
        // A map with fewer pixels than the source is a size failure like the
        // others: an error in the source's name, and the destination untouched.
        CImage32Buffered smallMap(4, 1);
        smallMap.fill(0xFFFFFFFFu);
        CImage32Buffered emptyMap(0, 0);
        for (const CImage32* map : {static_cast<const CImage32*>(&smallMap), static_cast<const CImage32*>(&emptyMap)}) {
            RecordingSink sink;
            e.run(&source, &destination, 1.0f, map);
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
            EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
            EXPECT_EQ(sink.messages()[0].text, std::string(e.operation) + ": alpha map too small");
            EXPECT_TRUE(isQuitPosted());
        }
        EXPECT_EQ(pixelsOf(destination), std::vector<uint32_t>(8, 0x40404040u));
        // A map of another shape but as many pixels is read index for index.
        RecordingSink sink;
        CImage32Buffered flatMap(8, 1);
        flatMap.fill(0xFFFFFFFFu);
        e.run(&source, &destination, 1.0f, &flatMap);
        uint32_t expected = referencePixel(referenceFormulas().at(e.name), 0x40404040u, 0xFFFFFFFFu, e.weight, 0,
                                           0xFFFFFFFFu);
        EXPECT_EQ(pixelsOf(destination), std::vector<uint32_t>(8, expected));
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(BlitTable, NullImagesAreIgnored)
{
    RecordingSink sink;
    CImage32Buffered image(2, 2);
    for (const BlitEntry& e : blitTable()) {
        e.run(&image, nullptr, 1.0f, &image);
        e.run(nullptr, &image, 1.0f, &image);
    }
    image.blitBlend(nullptr, 0, nullptr, 1.0f);
    image.blitBlend(nullptr, 0, &image, 0.0f);
    EXPECT_EQ(sink.count(), 0u);
}

// --- blitBlend: which blit each mode, map and opacity choose ---

struct BlendCase {
    const char* what;
    int mode;
    std::optional<uint32_t> map;  // map pixel, or no map
    float alpha;
    uint32_t d, s;
    uint32_t expected;
};

TEST(BlitBlend, WorkedValues)
{
    // Pixels repeat one byte in all four channels, so the top byte is blended too.
    const BlendCase cases[] = {
        {"normal 1.0 copies", 0, {}, 1.0f, 0x64646464u, 0xC8C8C8C8u, 0xC8C8C8C8u},
        {"normal 1.0 copies a zero top byte", 0, {}, 1.0f, 0xFF646464u, 0x00C8C8C8u, 0x00C8C8C8u},
        // (255 >> 1) + (255 >> 1) = 127 + 127 = 254; (1 >> 1) + (1 >> 1) = 0.
        {"normal 0.5 averages 255", 0, {}, 0.5f, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFEFEFEFEu},
        {"normal 0.5 averages 1", 0, {}, 0.5f, 0x01010101u, 0x01010101u, 0x00000000u},
        // a = 64: 200 * 64 / 256 = 50; 100 * 191 / 256 = 19100 / 256 = 74; 124 = 0x7C.
        {"normal 0.25", 0, {}, 0.25f, 0x64646464u, 0xC8C8C8C8u, 0x7C7C7C7Cu},
        // a = 0: the source is gone and d * 255 / 256 = d - 1 for d > 0: 200 -> 199, 0 stays 0.
        {"normal 0.001", 0, {}, 0.001f, 0xC8C80100u, 0xFFFFFFFFu, 0xC7C70000u},
        // a = 77: 200 * 77 / 256 = 15400 / 256 = 60; 100 * 178 / 256 = 17800 / 256 = 69; 129 = 0x81.
        {"normal 0.3", 0, {}, 0.3f, 0x64646464u, 0xC8C8C8C8u, 0x81818181u},
        // Just below 1: a = 255, 200 * 255 / 256 = 199 and 100 * 0 = 0: not a copy.
        {"normal 0.999", 0, {}, 0.999f, 0x64646464u, 0xC8C8C8C8u, 0xC7C7C7C7u},
        {"additive 1.0 saturates", 1, {}, 1.0f, 0x64646464u, 0xC8C8C8C8u, 0xFFFFFFFFu},
        {"mode 2 is additive", 2, {}, 1.0f, 0x64646464u, 0xC8C8C8C8u, 0xFFFFFFFFu},
        {"mode 4 is additive", 4, {}, 1.0f, 0x64646464u, 0xC8C8C8C8u, 0xFFFFFFFFu},
        {"mode -1 is additive", -1, {}, 1.0f, 0x10101010u, 0x20202020u, 0x30303030u},
        // 100 + 200 * 64 / 256 = 150 = 0x96.
        {"additive 0.25", 1, {}, 0.25f, 0x64646464u, 0xC8C8C8C8u, 0x96969696u},
        // The additive 0.5 is a weighted add, not an average: 100 + 200 * 128 / 256 = 200.
        {"additive 0.5", 1, {}, 0.5f, 0x64646464u, 0xC8C8C8C8u, 0xC8C8C8C8u},
        {"subtractive 1.0 to zero", 3, {}, 1.0f, 0x64646464u, 0xC8C8C8C8u, 0x00000000u},
        {"subtractive 1.0", 3, {}, 1.0f, 0xC8C8C8C8u, 0x64646464u, 0x64646464u},
        // 200 - 200 * 64 / 256 = 150.
        {"subtractive 0.25", 3, {}, 0.25f, 0xC8C8C8C8u, 0xC8C8C8C8u, 0x96969696u},
        // a = 0 takes nothing away.
        {"subtractive 0.001", 3, {}, 0.001f, 0xC8C8C8C8u, 0xFFFFFFFFu, 0xC8C8C8C8u},
        // Map 128: 100 - 200 * 128 / 256 = 0; 200 - 100 * 128 / 256 = 150.
        {"subtractive map to zero", 3, 0x80808080u, 1.0f, 0x64646464u, 0xC8C8C8C8u, 0x00000000u},
        {"subtractive map", 3, 0x80808080u, 1.0f, 0xC8C8C8C8u, 0x64646464u, 0x96969696u},
        // 100 + 200 * 128 / 256 = 200.
        {"additive map", 1, 0x80808080u, 1.0f, 0x64646464u, 0xC8C8C8C8u, 0xC8C8C8C8u},
        // Map 128 with opacity 0: 200 * 128 / 256 = 100; 100 * 127 / 256 = 12700 / 256 = 49; 149.
        {"normal map, alpha 0", 0, 0x80808080u, 0.0f, 0x64646464u, 0xC8C8C8C8u, 0x95959595u},
        {"normal map, alpha -1", 0, 0x80808080u, -1.0f, 0x64646464u, 0xC8C8C8C8u, 0x95959595u},
        // The map wins over the 0.5 average: map 64 gives 50 + 74 = 124, the average 150.
        {"normal map before 0.5", 0, 0x40404040u, 0.5f, 0x64646464u, 0xC8C8C8C8u, 0x7C7C7C7Cu},
        // ... and over the 1.0 copy: map 0 gives 100 * 255 / 256 = 99 = 0x63.
        {"normal map before 1.0", 0, 0x00000000u, 1.0f, 0x64646464u, 0xC8C8C8C8u, 0x63636363u},
        // A map weighs each channel by its own byte: X 255, red 128, green 64, blue 0.
        // X: 200 * 255 / 256 = 199 + 0 = 0xC7; red: 149 = 0x95; green: 124 = 0x7C;
        // blue: 0 + 100 * 255 / 256 = 99 = 0x63.
        {"map per channel", 0, 0xFF804000u, 0.7f, 0x64646464u, 0xC8C8C8C8u, 0xC7957C63u},
        // Without a map, opacity 0 or below does nothing at all.
        {"normal alpha 0", 0, {}, 0.0f, 0x64646464u, 0xC8C8C8C8u, 0x64646464u},
        {"normal alpha -0.5", 0, {}, -0.5f, 0x64646464u, 0xC8C8C8C8u, 0x64646464u},
        {"additive alpha 0", 1, {}, 0.0f, 0x64646464u, 0xC8C8C8C8u, 0x64646464u},
        {"subtractive alpha -1", 3, {}, -1.0f, 0x64646464u, 0xC8C8C8C8u, 0x64646464u},
        // A NaN opacity is no opacity: nothing at all, not a blend of weight 0
        // (which would take d * 255 / 256 = 99 in every mode but subtractive).
        {"normal alpha NaN", 0, {}, std::nanf(""), 0x64646464u, 0xC8C8C8C8u, 0x64646464u},
        {"additive alpha NaN", 1, {}, std::nanf(""), 0x64646464u, 0xC8C8C8C8u, 0x64646464u},
        {"subtractive alpha NaN", 3, {}, -std::nanf(""), 0x64646464u, 0xC8C8C8C8u, 0x64646464u},
        // With a map the opacity is not read, NaN included.
        {"normal map, alpha NaN", 0, 0x80808080u, std::nanf(""), 0x64646464u, 0xC8C8C8C8u, 0x95959595u},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        CImage32Buffered source(2, 1);
        source.fill(c.s);
        CImage32Buffered destination(2, 1);
        destination.fill(c.d);
        CImage32Buffered map(2, 1);
        if (c.map)
            map.fill(*c.map);
        source.blitBlend(&destination, c.mode, c.map ? &map : nullptr, c.alpha);
        EXPECT_EQ(pixelsOf(destination), std::vector<uint32_t>(2, c.expected));
        EXPECT_EQ(pixelsOf(source), std::vector<uint32_t>(2, c.s));
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(BlitBlend, ReportsTheErrorOfTheBlitItChose)
{
    struct Case {
        int mode;
        bool map;
        float alpha;
        const char* text;
    };
    const Case cases[] = {
        {0, false, 0.5f, "blitTransDiv: width must be even"},
        {0, false, 0.4f, "blitAlpha: width must be even"},
        {0, true, 0.5f, "blitAlpha: width must be even"},
        {1, false, 1.0f, "blitTransAdd: width must be even"},
        {1, false, 0.4f, "blitAlphaTransAdd: width must be even"},
        {2, true, 0.0f, "blitAlphaTransAdd: width must be even"},
        {3, false, 1.0f, "blitTransSub: width must be even"},
        {3, false, 0.4f, "blitAlphaTransSub: width must be even"},
        {3, true, 1.0f, "blitAlphaTransSub: width must be even"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingSink sink;
        CImage32Buffered source(511, 1);
        source.fill(0xFFFFFFFFu);
        CImage32Buffered destination(511, 1);
        destination.fill(0x33333333u);
        CImage32Buffered map(511, 1);
        source.blitBlend(&destination, c.mode, c.map ? &map : nullptr, c.alpha);
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].text, c.text);
        EXPECT_EQ(pixelsOf(destination), std::vector<uint32_t>(511, 0x33333333u));
    }

    // The copy needs no even width.
    RecordingSink sink;
    CImage32Buffered source(511, 1);
    source.fill(0x00ABCDEFu);
    CImage32Buffered destination(511, 1);
    destination.fill(0xFF000000u);
    source.blitBlend(&destination, 0, nullptr, 1.0f);
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(pixelsOf(destination), std::vector<uint32_t>(511, 0x00ABCDEFu));
}
