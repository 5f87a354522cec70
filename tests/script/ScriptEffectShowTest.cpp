// The filter effects and the two effect controllers as a show uses them:
// scripts, pictures and controller files written here, rendered by the
// engine at chosen times, every pixel checked against the slow references of
// the filters with the values the descriptor lines ask for.
#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "core/Messages.h"
#include "core/StringC.h"
#include "effectctl/KECXController.h"
#include "image2d/CImage32.h"
#include "support/FilterReferences.h"
#include "support/ImageWriters.h"
#include "support/KcxBuilder.h"
#include "support/KecxBuilder.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixels = std::vector<uint32_t>;
using Files = std::vector<std::pair<std::string, std::string>>;

constexpr int TINY_W = 8, TINY_H = 4;

// A tiny picture whose channels all differ from pixel to pixel and reach
// both ends of a byte; the loaded BMP has 0 in the top byte.
Pixels tinyPicture()
{
    static const uint8_t red[TINY_W * TINY_H] = {0,   255, 30,  200, 90,  10,  250, 60,  128, 0,   255,
                                                 17,  33,  240, 5,   180, 99,  101, 0,   255, 70,  140,
                                                 210, 1,   255, 255, 0,   0,   128, 64,  32,  16};
    Pixels p(TINY_W * TINY_H);
    for (int i = 0; i < TINY_W * TINY_H; ++i) {
        const uint32_t r = red[i], g = static_cast<uint32_t>((i * 47 + 20) % 256),
                       b = static_cast<uint32_t>(255 - (i * 29) % 256);
        p[static_cast<size_t>(i)] = r << 16 | g << 8 | b;
    }
    return p;
}

std::string bytesOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The tiny picture on a tiny layer, the effect descriptor's line applied on
// top; the last layer (the output) is a plain fill.
std::string tinyScript(const std::string& effectDesc)
{
    return scriptText({
        {"LAYER_DIMENSION", "desc: full 512 256\ndesc: tiny 8 4\n"},
        {"IMAGE", "file: pic pic.bmp\n"},
        {"SCREEN_LAYER", "desc: work tiny\ndesc: out full\n"},
        {"EFFECT", "desc: blur HVBLUR tiny\ndesc: relief EMBOSS tiny\ndesc: rays RADIAL tiny\n"},
        {"EFFECT_DESC", "desc: " + effectDesc + "\n"},
        {"LAYER_MANAGER", "desc: work 1 0 1000 w pic\ndesc: work 2 0 1000 e d\ndesc: out 1 0 1000 c 0 0 0\n"},
    });
}

struct FilterCase {
    const char* line;  // after "desc: d"
    std::function<Pixels(const Pixels&)> expected;
};

}  // namespace

TEST(ScriptEffectShow, FilterEffectsDrawWhatTheirLinesAsk)
{
    using namespace filterref;
    const FilterCase cases[] = {
        // Size 6 divides by the reciprocal (171 >> 10).
        {"blur NULL HORIZONTAL NORMAL 6", [](const Pixels& p) { return referenceBlur(p, TINY_W, TINY_H, 6, 0, 0); }},
        {"blur NULL VERTICAL TRANSADD 2", [](const Pixels& p) { return referenceBlur(p, TINY_W, TINY_H, 2, 1, 1); }},
        // An odd size is made even: 3 blurs as 4.
        {"blur NULL HORIZONTAL TRANSSUB 3", [](const Pixels& p) { return referenceBlur(p, TINY_W, TINY_H, 4, 0, 2); }},
        // Strength 1.0 x 255 = 255; 0.5 x 255 = 127.5, truncated to 127.
        {"relief NULL EMBOSS 1.0", [](const Pixels& p) { return referenceEmboss(p, TINY_W, TINY_H, 0, 255); }},
        {"relief NULL SHADE 0.5", [](const Pixels& p) { return referenceEmboss(p, TINY_W, TINY_H, 1, 127); }},
        {"rays NULL SMOOTH 0.5 0.25 3 2",
         [](Pixels p) { referenceRadial(p, TINY_W, TINY_H, {0, 0.5f, 0.25f, 3, 2}); return p; }},
        {"rays NULL FAST 0.9 0.08 5 1",
         [](Pixels p) { referenceRadial(p, TINY_W, TINY_H, {1, 0.9f, 0.08f, 5, 1}); return p; }},
        // The centre is kept on the picture: (100, -3) becomes (7, 0).
        {"rays NULL FAST 0.7 0.1 100 -3",
         [](Pixels p) { referenceRadial(p, TINY_W, TINY_H, {1, 0.7f, 0.1f, 7, 0}); return p; }},
    };
    const Pixels picture = tinyPicture();
    const std::string bmp = bytesOf(testdata::makeBmp24(TINY_W, TINY_H, picture));
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.line);
        RecordingSink sink;
        LoadedScript show(tinyScript(std::string("d ") + c.line), {{"pic.bmp", bmp}});
        show.renderAt(500);
        ASSERT_EQ(sink.count(), 0u) << sink.messages()[0].text;
        CImage32* work = show.engine.findImageBuffer(StringC("work"));
        ASSERT_NE(work, nullptr);
        ASSERT_EQ(work->getWidth(), TINY_W);
        const Pixels got(work->getPixels(), work->getPixels() + TINY_W * TINY_H);
        const Pixels want = c.expected(picture);
        ASSERT_NE(want, picture) << "the case must change the picture";
        EXPECT_EQ(got, want);
    }
}

// --- controllers through their files ---

TEST(ScriptEffectShow, ColourControllerActsInTheSameFrame)
{
    // "ramp" rises from 0 at 0 ms to 1 at 1000 ms and holds; the colour
    // controller gives red = ramp, green 0.25, blue 0, and the descriptor
    // updates before it copies, so each frame adds its own time's colour
    // to the fill 0x000010: red trunc(ramp x 255), green trunc(63.75) = 63.
    RecordingSink sink;
    LoadedScript show(
        scriptText({
            {"LAYER_DIMENSION", "desc: full 512 256\n"},
            {"CONTROLLER", "file: tint tint.kecx\n"},
            {"SCREEN_LAYER", "desc: out full\n"},
            {"EFFECT", "desc: paint COLOR\n"},
            {"EFFECT_DESC", "desc: add paint tint ADD 0 0 0\n"},
            {"LAYER_MANAGER", "desc: out 1 0 10000 c 0 0 16\ndesc: out 2 0 10000 e add\n"},
        }),
        {{"data/kcx/ramp.kcx", bytesOf(keyFramerFile({0.0f}, {{0, 0.0f}, {1000, 1.0f}}))},
         {"tint.kecx", bytesOf(kecxFile({{KECXController::TYPE_EFFECT_COLOR,
                                          {{"Red", "RAMP"}, {"Green", "0.25"}, {"Blue", "0"}}}}))}});
    ASSERT_EQ(sink.count(), 0u) << sink.messages()[0].text;
    const struct {
        int t;
        uint32_t pixel;
    } frames[] = {
        {0, 0x003F10},           // ramp 0
        {250, 0x3F3F10},         // 0.25 x 255 = 63.75 -> 63
        {750, 0xBF3F10},         // 191.25 -> 191
        {500, 0x7F3F10},         // back in time: 127.5 -> 127, the frame's own value again
        {1500, 0xFF3F10},        // held at 1
    };
    for (const auto& f : frames) {
        EXPECT_EQ(show.renderAt(f.t, 0, 0), f.pixel) << "t=" << f.t;
        EXPECT_EQ(show.renderAt(f.t, 511, 255), f.pixel) << "t=" << f.t;
    }
    EXPECT_EQ(sink.count(), 0u);
}

namespace {

constexpr int WIDE = 512, HIGH = 256;

uint32_t bigPixel(int x, int y)
{
    return static_cast<uint32_t>((x * 7 + y * 13) & 0xFF) | static_cast<uint32_t>((x * 3 + y * 29) & 0xFF) << 8 |
           static_cast<uint32_t>((x ^ y) & 0xFF) << 16;
}

// The row kernels of the noise mode, from the rule: the kernel of row y is
// |fBm(P[0] + (y + phase) x 0.00062469)| x 200 x intensity, truncated. Rows
// whose kernel lies too near a whole number to call are marked -1.
std::vector<int> noiseKernels(float phase, float intensity)
{
    FractalNoise noise;
    std::vector<int> kernels(HIGH);
    for (int y = 0; y < HIGH; ++y) {
        const float at = static_cast<float>(noisePermutation[0] + (static_cast<float>(y) + phase) * 0.00062469);
        const double v =
            std::fabs(static_cast<double>(noise.fBm(at, 0.067466f, 2.0f, 6.0f))) * 200.0 * static_cast<double>(intensity);
        kernels[static_cast<size_t>(y)] = std::fabs(v - std::round(v)) < 1e-4 ? -1 : static_cast<int>(v);
    }
    return kernels;
}

}  // namespace

TEST(ScriptEffectShow, DemoSpe01ControllerActsOneFrameLate)
{
    Pixels picture(static_cast<size_t>(WIDE) * HIGH);
    for (int y = 0; y < HIGH; ++y)
        for (int x = 0; x < WIDE; ++x)
            picture[static_cast<size_t>(y) * WIDE + x] = bigPixel(x, y);
    RecordingSink sink;
    LoadedScript show(
        scriptText({
            {"LAYER_DIMENSION", "desc: full 512 256\n"},
            {"CONTROLLER", "file: wob wob.kecx\n"},
            {"IMAGE", "file: big big.bmp\n"},
            {"SCREEN_LAYER", "desc: out full\n"},
            {"EFFECT", "desc: wobble DEMOSPE01\n"},
            {"EFFECT_DESC", "desc: noise wobble wob 0\n"},
            {"LAYER_MANAGER", "desc: out 1 0 10000 w big\ndesc: out 2 0 10000 e noise\n"},
        }),
        {{"big.bmp", bytesOf(testdata::makeBmp24(WIDE, HIGH, picture))},
         {"wob.kecx", bytesOf(kecxFile({{KECXController::TYPE_EFFECT_DEMOSPE01,
                                         {{"Intensity", "time1 / 1000"}, {"Phase", "time1 / 100"}}}}))}});
    ASSERT_EQ(sink.count(), 0u) << sink.messages()[0].text;

    // Each frame copies the descriptor's values into the effect and then
    // updates them from the controller at the frame's time, so a frame draws
    // with the values of the frame before:
    //   t = 0:    the line's intensity 1 and phase 0; then 0 and 0
    //   t = 500:  intensity 0: every kernel 0, the picture untouched; then 0.5 and 5
    //   t = 1000: intensity 0.5, phase 5
    const struct {
        int t;
        float phase, intensity;
    } frames[] = {{0, 0.0f, 1.0f}, {500, 0.0f, 0.0f}, {1000, 5.0f, 0.5f}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.t);
        show.renderAt(f.t);
        const std::vector<int> kernels = noiseKernels(f.phase, f.intensity);
        int blurred = 0;
        for (int y = 0; y < HIGH; ++y) {
            const int kernel = kernels[static_cast<size_t>(y)];
            if (kernel < 0)
                continue;
            const Pixels row(picture.begin() + y * WIDE, picture.begin() + (y + 1) * WIDE);
            const Pixels want = kernel > 1 ? filterref::blurRowReference(row, kernel) : row;
            const uint32_t* out = show.output.getPixels() + y * WIDE;
            ASSERT_EQ(Pixels(out, out + WIDE), want) << "row " << y << ", kernel " << kernel;
            blurred += kernel > 1;
        }
        if (f.intensity > 0.0f)
            EXPECT_GT(blurred, HIGH / 4) << "most rows are blurred";
        else
            EXPECT_EQ(blurred, 0);
    }
    EXPECT_EQ(sink.count(), 0u);
}
