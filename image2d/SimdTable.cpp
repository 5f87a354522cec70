// The table of whole-image routines with a fast form and a reference.
#include "image2d/SimdTable.h"

#include "image2d/FxEmboss.h"
#include "image2d/FxHVBlur.h"
#include "image2d/FxRadial.h"

namespace {

// Each runner builds a new effect sized to the image and aimed at it, so the fast and reference
// runs start from the same settings; Fast picks the form when compiling.
template <bool Fast>
void runHVBlur(CImage32& image, const FastPathParams& p)
{
    FxHVBlur blur(image.getWidth(), image.getHeight());
    blur.setScreen(&image);
    blur.setSize(p.size);
    // Direction and mode are written straight into the effect's fields.
    blur.m_direction = p.direction;
    blur.m_mode = p.mode;
    if (Fast)
        blur.apply();
    else
        blur.applyReference();
}

template <bool Fast>
void runBlurRowDivide(CImage32& image, const FastPathParams& p)
{
    FxHVBlur blur(image.getWidth(), image.getHeight());
    blur.setScreen(&image);
    blur.setSize(p.size);
    // The divisor is computed for the size just set, and then only the row p.row is run.
    blur.computeDivisor();
    if (Fast)
        blur.blurRowDivide(p.row);
    else
        blur.blurRowDivideReference(p.row);
}

// Wide is true by default, and every reference run takes that default, so the narrow entry differs
// from FxRadial only in its fast run.
template <bool Fast, bool Wide = true>
void runRadial(CImage32& image, const FastPathParams& p)
{
    FxRadial radial(image.getWidth(), image.getHeight());
    // Set before either form runs; false holds the fast pass to 128-bit registers.
    radial.setWideRegisters(Wide);
    radial.setScreen(&image);
    radial.setStrength(p.strength);
    radial.setBrightness(p.brightness);
    radial.setCenter(p.centerX, p.centerY);
    radial.m_mode = p.mode;
    if (Fast)
        radial.apply();
    else
        radial.applyReference();
}

template <bool Fast>
void runEmboss(CImage32& image, const FastPathParams& p)
{
    FxEmboss emboss(image.getWidth(), image.getHeight());
    emboss.setScreen(&image);
    emboss.setStrength(p.embossStrength);
    // Emboss takes its own integer strength, not the radial float.
    emboss.m_mode = p.mode;
    if (Fast)
        emboss.apply();
    else
        emboss.applyReference();
}

using namespace PixelOpsReference;

// Captureless lambdas turn into FastPathRun pointers, which lets the table be constexpr; the
// CImage32 member is the fast form and the PixelOpsReference function of the same name is the
// reference.
constexpr FastPathEntry kFastPaths[] = {
    {"toGrey", [](CImage32& i, const FastPathParams&) { i.toGrey(); },
     [](CImage32& i, const FastPathParams&) { toGrey(i); }},
    {"greyToRed", [](CImage32& i, const FastPathParams&) { i.greyToRed(); },
     [](CImage32& i, const FastPathParams&) { greyToRed(i); }},
    {"greyToGreen", [](CImage32& i, const FastPathParams&) { i.greyToGreen(); },
     [](CImage32& i, const FastPathParams&) { greyToGreen(i); }},
    {"greyToBlue", [](CImage32& i, const FastPathParams&) { i.greyToBlue(); },
     [](CImage32& i, const FastPathParams&) { greyToBlue(i); }},
    {"invert", [](CImage32& i, const FastPathParams&) { i.invert(); },
     [](CImage32& i, const FastPathParams&) { invert(i); }},
    {"fill", [](CImage32& i, const FastPathParams& p) { i.fill(p.colour); },
     [](CImage32& i, const FastPathParams& p) { fill(i, p.colour); }},
    {"doubleIntensity", [](CImage32& i, const FastPathParams&) { i.doubleIntensity(); },
     [](CImage32& i, const FastPathParams&) { doubleIntensity(i); }},
    {"addColor", [](CImage32& i, const FastPathParams& p) { i.addColor(p.colour); },
     [](CImage32& i, const FastPathParams& p) { addColor(i, p.colour); }},
    {"subColor", [](CImage32& i, const FastPathParams& p) { i.subColor(p.colour); },
     [](CImage32& i, const FastPathParams& p) { subColor(i, p.colour); }},
    {"maskPixel", [](CImage32& i, const FastPathParams& p) { i.maskPixel(p.colour); },
     [](CImage32& i, const FastPathParams& p) { maskPixel(i, p.colour); }},
    {"FxHVBlur", &runHVBlur<true>, &runHVBlur<false>},
    {"FxHVBlur.blurRowDivide", &runBlurRowDivide<true>, &runBlurRowDivide<false>},
    {"FxRadial", &runRadial<true>, &runRadial<false>},
    // The 128-bit pass, where the processor would run wider registers.
    {"FxRadial.narrow", &runRadial<true, false>, &runRadial<false>},
    {"FxEmboss", &runEmboss<true>, &runEmboss<false>},
};

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const FastPathEntry> fastPathTable()
{
    return kFastPaths;
}

const FastPathEntry* findFastPath(std::string_view name)
{
    // A linear search in table order; the match is exact and case-sensitive.
    for (const FastPathEntry& e : kFastPaths)
        if (name == e.name)
            return &e;
    // A name not in the table finds nothing.
    return nullptr;
}
