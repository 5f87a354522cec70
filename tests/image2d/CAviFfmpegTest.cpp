// AVI files written by the ffmpeg program, not by our own writer, read back:
// raw video, MJPEG and MPEG-4 part 2. Two colour bands tell a picture turned
// upside down, and a clip 3 pixels wide, whose raw rows are padded to 12
// bytes, tells a picture read with the wrong row length (sheared). Skipped
// where the ffmpeg program is not installed.
#include "core/Messages.h"
#include "image2d/CAvi.h"
#include "support/ImageWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Codec {
    const char* name;
    const char* options;  // ffmpeg's output options
    int tolerance;        // per channel; 0 for the lossless one
};

const Codec CODECS[] = {
    {"raw", "-c:v rawvideo -pix_fmt bgr24", 0},
    // Best quality, full chroma resolution where the encoder allows it, so
    // that a narrow clip keeps its columns apart.
    {"mjpeg", "-c:v mjpeg -q:v 1 -pix_fmt yuvj444p", 12},
    {"mpeg4", "-c:v mpeg4 -q:v 1 -pix_fmt yuv420p", 12},
};

bool haveFfmpeg()
{
    return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

int channelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : {0, 8, 16, 24}) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

class CAviFfmpeg : public ::testing::TestWithParam<Codec> {
protected:
    void SetUp() override
    {
        if (!haveFfmpeg())
            GTEST_SKIP() << "the ffmpeg program is not installed (scripts/install-deps installs it)";
        ASSERT_FALSE(dir.path().empty());
    }

    // Encodes frames of width x height 0x00RRGGBB pixels, top row first, at
    // 10 frames per second; the path of the AVI file, empty on failure.
    std::string encode(const std::string& name, int width, int height, int frames,
                       uint32_t (*pixel)(int x, int y))
    {
        testdata::Bytes rgb;
        for (int f = 0; f < frames; ++f)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint32_t p = pixel(x, y);
                    rgb.push_back(static_cast<uint8_t>(p >> 16));
                    rgb.push_back(static_cast<uint8_t>(p >> 8));
                    rgb.push_back(static_cast<uint8_t>(p));
                }
        const std::string input = dir.file(name + ".rgb"), output = dir.file(name + ".avi");
        if (!testdata::writeFile(input, rgb))
            return "";
        const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s " + std::to_string(width) +
                                    "x" + std::to_string(height) + " -r 10 -i " + input + " " +
                                    GetParam().options + " " + output + " > " + dir.file(name + ".log") + " 2>&1";
        return std::system(command.c_str()) == 0 ? output : "";
    }

    testdata::ScratchDir dir;
    RecordingSink sink;
};

// Top half a warm red, bottom half a cool blue, 16 rows each: whole 8x8
// blocks of luma and of subsampled chroma on either side of the edge.
uint32_t bands(int, int y)
{
    return y < 16 ? 0x00C02010 : 0x001040C0;
}

// Three columns of different brightness, no colour, every row alike.
uint32_t columns(int x, int)
{
    static const uint32_t grey[] = {0x00F0F0F0, 0x00808080, 0x00101010};
    return grey[x];
}

}  // namespace

TEST_P(CAviFfmpeg, BandsKeepTheirPlaceAndEveryFrameIsThere)
{
    const std::string path = encode("bands", 32, 32, 5, bands);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not write the clip";
    CAvi avi(path.c_str());
    EXPECT_EQ(sink.count(), 0u);
    ASSERT_EQ(avi.getNbFrame(), 5);
    ASSERT_EQ(avi.getWidth(), 32);
    ASSERT_EQ(avi.getHeight(), 32);
    const int tolerance = GetParam().tolerance;
    for (int f = 0; f < 5; ++f) {
        const CImage32* frame = avi.getFrame(f);
        ASSERT_NE(frame, nullptr);
        const uint32_t* pixels = frame->getPixels();
        for (int y : {0, 1, 30, 31})
            for (int x = 0; x < 32; ++x) {
                const uint32_t got = pixels[y * 32 + x], want = bands(x, y);
                EXPECT_LE(channelDistance(got, want), tolerance)
                    << "frame " << f << " (" << x << ", " << y << "): " << std::hex << got << " for " << want;
            }
        if (tolerance == 0) {
            for (int i = 0; i < 32 * 32; ++i)
                ASSERT_EQ(pixels[i], bands(i % 32, i / 32)) << "frame " << f << " pixel " << i;
        }
    }
}

TEST_P(CAviFfmpeg, ThreePixelWideClipIsNotSheared)
{
    const std::string path = encode("narrow", 3, 6, 4, columns);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not write the clip";
    CAvi avi(path.c_str());
    EXPECT_EQ(sink.count(), 0u);
    ASSERT_EQ(avi.getNbFrame(), 4);
    ASSERT_EQ(avi.getWidth(), 3);
    ASSERT_EQ(avi.getHeight(), 6);
    for (int f = 0; f < 4; ++f) {
        const uint32_t* pixels = avi.getFrame(f)->getPixels();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint32_t got = pixels[y * 3 + x], want = columns(x, y);
                EXPECT_LE(channelDistance(got, want), GetParam().tolerance)
                    << "frame " << f << " (" << x << ", " << y << "): " << std::hex << got << " for " << want;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, CAviFfmpeg, ::testing::ValuesIn(CODECS),
                         [](const ::testing::TestParamInfo<Codec>& info) { return std::string(info.param.name); });
