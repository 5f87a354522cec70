// A 2D sprite scene file loaded and drawn at a few times through each of its
// cameras. Two small pictures wait in the folder for the file to name.
#include "core/Messages.h"
#include "fuzz/FuzzInput.h"
#include "image2d/CImage32.h"
#include "image2d/S2DScene.h"

#include <vector>

namespace {

// A 24-bit BMP of w x h grey pixels, rows padded to four bytes.
std::vector<uint8_t> greyBmp(int w, int h)
{
    const uint32_t row = (uint32_t(w) * 3 + 3) / 4 * 4;
    const uint32_t data = row * uint32_t(h);
    std::vector<uint8_t> b;
    auto u16 = [&b](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    b.push_back('B');
    b.push_back('M');
    u32(54 + data);
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i)
        u32(0);
    b.resize(b.size() + data, 0x80);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzHeadless();
    const std::vector<uint8_t> small = greyBmp(2, 2);
    const std::vector<uint8_t> large = greyBmp(5, 3);
    fuzzInputFile(small.data(), small.size(), "a.bmp");
    fuzzInputFile(large.data(), large.size(), "b.bmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    S2DScene scene;
    scene.load(fuzzInputFile(data, size, "input.s2d").c_str());
    CImage32Buffered output(128, 64);
    for (int camera : {0, 1, -1}) {
        scene.setCamera(camera);
        for (float t : {0.0f, 12.9f, -3.0f, 1e9f}) {
            scene.update(t);
            scene.draw(&output);
        }
    }
    return 0;
}
