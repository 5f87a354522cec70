// The BLIT mix and its descriptor: opacity limits, the blend it applies, and
// the one-frame delay of its controller.
#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "image2d/CImage32.h"
#include "script/ScriptMix.h"
#include "script/ScriptMixDesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<uint32_t>;

// Copies all pixelCount() pixels of the image, so two images compare as plain vectors.
Pixels pixelsOf(const CImage32& image)
{
    return Pixels(image.getPixels(), image.getPixels() + image.pixelCount());
}

// Writes the vector over the first pixels of the image, which must hold at least pixels.size() of
// them; each 4 x 2 buffer here holds exactly the 8 of these pictures.
void setPixels(CImage32& image, const Pixels& pixels)
{
    std::copy(pixels.begin(), pixels.end(), image.getPixels());
}

// Byte i of a pixel, 0 the lowest: for 0x00644080, byte 0 is 0x80 and byte 2 is 0x64.
uint32_t byteOf(uint32_t p, int i) { return (p >> (8 * i)) & 0xFFu; }

// Four-pixel-wide pictures (the blits want an even width), every byte used.
const Pixels kDest = {0x00644080, 0xFFC8C8C8, 0x01020304, 0x80FF00FF,
                      0x10203040, 0x00000000, 0xFFFFFFFF, 0x7F7F7F7F};
const Pixels kSource = {0x00C864FF, 0x10646464, 0xFFFFFFFF, 0x00808080,
                        0x90A0B0C0, 0xFFFFFFFF, 0x00000000, 0x01020304};
const Pixels kMap = {0x80808080, 0x00FF80FF, 0xFF00FF00, 0x10203040,
                     0xFFFFFFFF, 0x00000000, 0x80808080, 0x7F7F7F7F};

// A controller whose update counts its calls and, once a target is linked and write is set, lets a
// test change that target; the ControllerKind test expects the target to be the desc after an
// accepted setController and null after a refused one.
class FakeController : public KECXController {
public:
    explicit FakeController(int type) { m_type = type; }
    int update() override
    {
        ++calls;
        if (write && m_pTarget)
            write(m_pTarget, *this);
        return 1;
    }
    void* target() const { return m_pTarget; }

    // Run by update with the linked target and the controller itself, so a frame can read m_time1
    // and m_time2.
    std::function<void(void*, const KECXController&)> write;
    int calls = 0;
};

// The blend of one channel: the opacity becomes round(opacity x 255) (ties to
// even); 0 normal, 3 subtractive, anything else additive; with a map its
// channel is the weight; without one, 1.0 is a plain copy/add/subtract and 0.5
// (normal only) halves each side before adding. Products keep their high byte.
uint32_t blendChannel(int mode, bool hasMap, uint32_t m, float opacity, uint32_t d, uint32_t s)
{
    // Weight a is the map's channel when there is a map, otherwise the opacity on 0..255: 0.25 x
    // 255 = 63.75 rounds to 64, and 0.75 x 255 = 191.25 rounds to 191.
    const uint32_t a = hasMap ? m : static_cast<uint32_t>(std::nearbyint(static_cast<double>(opacity) * 255.0));
    // Only an unmapped opacity of exactly 1.0 skips the weighting; with a map, even 1.0 goes
    // through the products.
    const bool exact = !hasMap && opacity == 1.0f;
    if (mode == 0) {
        if (exact)
            return s;
        if (!hasMap && opacity == 0.5f)
            return (d >> 1) + (s >> 1);
        // The two weights add to 255, not 256, and each product is truncated: with a = 128, s =
        // 200 and d = 100 this gives 100 + 49 = 149.
        return s * a / 256 + d * (255 - a) / 256;
    }
    // What the additive and subtractive modes move by: the whole source channel when exact,
    // otherwise its weighted high byte.
    const uint32_t w = exact ? s : s * a / 256;
    // Subtraction stops at 0: d 100 minus w 100 gives 0 and never wraps.
    if (mode == 3)
        return d > w ? d - w : 0;
    // Every other mode adds and stops at 255: d 200 plus w 100 gives 255.
    return d + w > 255 ? 255 : d + w;
}

// The picture the blit should leave on kDest with kSource, built channel by channel, with each
// channel shifted back to its byte; a null map means no alpha map.
Pixels expectedBlend(int mode, const Pixels* map, float opacity)
{
    Pixels out(kDest.size());
    for (size_t i = 0; i < kDest.size(); ++i) {
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c)
            p |= blendChannel(mode, map != nullptr, map ? byteOf((*map)[i], c) : 0, opacity, byteOf(kDest[i], c),
                              byteOf(kSource[i], c))
                 << (8 * c);
        out[i] = p;
    }
    return out;
}

// A new 4 x 2 destination, source and map filled from the constants, so each case starts from
// unblended pixels.
struct Images {
    CImage32Buffered destination{4, 2};
    CImage32Buffered source{4, 2};
    CImage32Buffered map{4, 2};
    Images()
    {
        setPixels(destination, kDest);
        setPixels(source, kSource);
        setPixels(map, kMap);
    }
};

}  // namespace

// A new mix and a new desc both start in mode 1, the mix with opacity 255.0 and the desc with 1.0,
// and the desc has no alpha map and no controller.
TEST(ScriptMixBlit, TypeAndFirstValues)
{
    ScriptMixBlit mix;
    EXPECT_TRUE(mix.getType() == "BLIT");
    EXPECT_EQ(mix.getOpacity(), 255.0f);
    EXPECT_EQ(mix.getMode(), 1);
    ScriptMixBlitDesc desc;
    EXPECT_EQ(desc.getMode(), 1);
    EXPECT_EQ(desc.getOpacity(), 1.0f);
    EXPECT_EQ(desc.getAlphaMap(), nullptr);
    EXPECT_EQ(desc.getController(), nullptr);
}

TEST(ScriptMixBlitDesc, AppliesTheBlendOfItsModeMapAndOpacity)
{
    // A few worked channels: mode 0, opacity 0.25 (weight 64), s 200, d 100
    // gives 50 + 74 = 124; mode 3 with a map channel 128, s 200, d 100 gives 0.
    ASSERT_EQ(blendChannel(0, false, 0, 0.25f, 100, 200), 124u);
    ASSERT_EQ(blendChannel(3, true, 128, 0.0f, 100, 200), 0u);
    ASSERT_EQ(blendChannel(3, true, 128, 0.0f, 200, 100), 150u);

    struct Case {
        int mode;
        bool map;
        float opacity;
    } cases[] = {
        {0, false, 0.25f}, {0, false, 0.5f}, {0, false, 1.0f}, {0, false, 0.6f}, {1, false, 1.0f},
        {1, false, 0.25f}, {2, false, 0.75f}, {3, false, 1.0f}, {3, false, 0.3f}, {0, true, 1.0f},
        {0, true, 0.5f},   {1, true, 0.2f},   {7, true, 1.0f},  {3, true, 0.9f},
    };
    // Each case gets new images, a new mix and a new desc, so nothing carries over from an earlier
    // blend.
    for (const Case& c : cases) {
        Images images;
        ScriptMixBlit mix;
        ScriptMixBlitDesc desc;
        desc.setMix(&mix);
        desc.setMode(c.mode);
        desc.setOpacity(c.opacity);
        desc.setAlphaMap(c.map ? &images.map : nullptr);
        // The sink exists only for the apply below, which must report nothing.
        RecordingSink sink;
        desc.apply(&images.destination, &images.source);
        EXPECT_EQ(sink.count(), 0u);
        // apply hands the desc's mode and opacity to the mix; an opacity within 0..1 reaches it
        // unchanged.
        EXPECT_EQ(mix.getMode(), c.mode);
        EXPECT_EQ(mix.getOpacity(), c.opacity);
        Pixels want = expectedBlend(c.mode, c.map ? &kMap : nullptr, c.opacity);
        Pixels got = pixelsOf(images.destination);
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(got[i], want[i]) << "mode " << c.mode << (c.map ? " map" : "") << " opacity " << c.opacity
                                       << ", pixel " << i;
    }
}

TEST(ScriptMixBlitDesc, OpacityIsKeptWithinZeroAndOne)
{
    // NaN compares false with every bound, so it gets a case of its own; the desc turns it into 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float opacity;
        bool map;
        float mixOpacity;
        bool draws;
        const char* why;
    } cases[] = {
        {1.7f, false, 1.0f, true, "above 1 blits with 1.0"},
        {0.0f, false, 0.0f, false, "0 draws nothing"},
        {0.0f, true, 0.0f, false, "0 draws nothing even with a map"},
        {-0.3f, false, 0.0f, false, "below 0 is 0"},
        {nan, false, 0.0f, false, "NaN is 0"},
    };
    for (const Case& c : cases) {
        Images images;
        ScriptMixBlit mix;
        ScriptMixBlitDesc desc;
        desc.setMix(&mix);
        desc.setMode(0);
        desc.setOpacity(c.opacity);
        desc.setAlphaMap(c.map ? &images.map : nullptr);
        desc.apply(&images.destination, &images.source);
        EXPECT_EQ(mix.getOpacity(), c.mixOpacity) << c.why;
        // Mode 0 at 1.0 without a map is a plain copy, so a drawing case must leave exactly
        // kSource and a non-drawing one exactly kDest.
        EXPECT_EQ(pixelsOf(images.destination), c.draws ? kSource : kDest) << c.why;
    }
}

// Set directly on the mix, opacity 0 leaves the destination untouched even though a map would
// otherwise weight every channel.
TEST(ScriptMixBlit, OpacityZeroLeavesTheDestination)
{
    Images images;
    ScriptMixBlit mix;
    mix.setOpacity(0.0f);
    mix.setAlphaMap(&images.map);
    mix.apply(&images.destination, &images.source);
    EXPECT_EQ(pixelsOf(images.destination), kDest);
}

TEST(ScriptMixBlit, SourceOfAnotherSizeGivesTheBlitError)
{
    RecordingSink sink;
    // A 2 x 2 source against the 4 x 2 destination: the default mode 1 goes through the additive
    // blit, which sends one error and writes nothing.
    CImage32Buffered destination(4, 2), source(2, 2);
    setPixels(destination, kDest);
    ScriptMixBlit mix;
    mix.setOpacity(1.0f);
    mix.apply(&destination, &source);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
    EXPECT_EQ(sink.messages()[0].text, "blitTransAdd: must be same dimensions");
    EXPECT_EQ(pixelsOf(destination), kDest);
}

TEST(ScriptMixBlitDesc, WithoutMixNothingRunsNotEvenTheController)
{
    Images images;
    ScriptMixBlitDesc desc;
    FakeController controller(KECXController::TYPE_MIX_BLIT);
    desc.setController(&controller);
    // No setMix was called, so apply returns before the controller's update: calls stays 0 and the
    // destination keeps kDest.
    desc.apply(&images.destination, &images.source);
    EXPECT_EQ(controller.calls, 0);
    EXPECT_EQ(pixelsOf(images.destination), kDest);
}

TEST(ScriptMixBlitDesc, ControllerKind)
{
    // Types 1, 2, 4 and 0 are each refused with one warning naming the type, and the controller is
    // left unlinked.
    for (int wrong : {1, 2, 4, 0}) {
        RecordingSink sink;
        ScriptMixBlitDesc desc;
        FakeController controller(wrong);
        desc.setController(&controller);
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(sink.messages()[0].caption, "ScriptMixBlitDesc :");
        EXPECT_EQ(sink.messages()[0].text, "can t set pController with id: " + std::to_string(wrong) + " to MixBlitDesc");
        EXPECT_EQ(desc.getController(), nullptr);
        EXPECT_EQ(controller.target(), nullptr);
    }
    RecordingSink sink;
    ScriptMixBlitDesc desc;
    // Setting no controller is accepted without a message.
    desc.setController(nullptr);
    FakeController right(KECXController::TYPE_MIX_BLIT);
    desc.setController(&right);
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(desc.getController(), &right);
    EXPECT_EQ(right.target(), static_cast<ScriptMixDesc*>(&desc));
}

TEST(ScriptMixBlitDesc, ControllerOpacityActsOneFrameLate)
{
    // The controller drives the opacity from 0 to 1 over an operation running
    // from 0 to 1000 ms: opacity = time1 / time2. The line says 0.
    ScriptMixBlit mix;
    ScriptMixBlitDesc desc;
    desc.setMix(&mix);
    desc.setMode(0);
    desc.setOpacity(0.0f);
    FakeController controller(KECXController::TYPE_MIX_BLIT);
    controller.write = [](void* target, const KECXController& self) {
        static_cast<ScriptMixBlitDesc*>(target)->setOpacity(self.m_time1 / self.m_time2);
    };
    desc.setController(&controller);
    // With this, opacity = m_time1 / 1000, so an m_time1 of 500 gives 0.5.
    controller.m_time2 = 1000.0f;

    struct Frame {
        float time;
        float mixOpacity;  // what the blit uses in this frame
        float descOpacity;  // what the update leaves for the next one
    } frames[] = {{0.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.5f}, {1000.0f, 0.5f, 1.0f}, {250.0f, 1.0f, 0.25f}};
    // Each apply passes the opacity the desc already holds to the mix, and only then runs update,
    // which writes m_time1 / m_time2 into the desc: at t=500 the blit still uses 0, and the 0.5 it
    // leaves is used at t=1000.
    for (const Frame& f : frames) {
        Images images;
        controller.m_time1 = f.time;
        desc.apply(&images.destination, &images.source);
        EXPECT_EQ(mix.getOpacity(), f.mixOpacity) << "t=" << f.time;
        EXPECT_EQ(desc.getOpacity(), f.descOpacity) << "t=" << f.time;
        // Opacity 0 draws nothing, so the expected picture is the untouched destination.
        Pixels want = f.mixOpacity == 0.0f ? kDest : expectedBlend(0, nullptr, f.mixOpacity);
        EXPECT_EQ(pixelsOf(images.destination), want) << "t=" << f.time;
    }
    // One update per apply, over four frames.
    EXPECT_EQ(controller.calls, 4);
}
