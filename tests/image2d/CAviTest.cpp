// The video reader: uncompressed AVI files decode to exactly the stored
// pixels, frames repeat past the end, and the three failures are reported.
#include "core/Messages.h"
#include "image2d/CAvi.h"
#include "support/AviWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testdata::Bytes;

namespace {

// Google Test builds a new fixture for each test, so each test gets its own scratch directory for
// the files it writes and its own RecordingSink whose messages it counts and reads.
class CAviTest : public ::testing::Test {
protected:
    // Returns the path even when writing fails. The EXPECT marks the test as failed but lets it go
    // on, so the later open then shows up as a missing file.
    std::string write(const std::string& name, const Bytes& bytes)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(testdata::writeFile(path, bytes)) << path;
        return path;
    }

    // Copies pixelCount words from getPixels so that a whole frame can be compared to a vector
    // with EXPECT_EQ. The image must not be null.
    static std::vector<uint32_t> pixelsOf(const CImage32* image)
    {
        return std::vector<uint32_t>(image->getPixels(), image->getPixels() + image->pixelCount());
    }

    // Every refused video is checked the same way: exactly one Error with the caption "CAvi error"
    // and the given text, plus a posted quit with exit code 1. The ASSERT on the count stops
    // messages()[0] from being read when nothing was reported.
    void expectOnlyError(const std::string& text)
    {
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
        EXPECT_EQ(sink.messages()[0].caption, "CAvi error");
        EXPECT_EQ(sink.messages()[0].text, text);
        EXPECT_TRUE(isQuitPosted());
        EXPECT_EQ(quitExitCode(), 1);
    }

    testdata::ScratchDir dir;
    RecordingSink sink;
};

// Frame k of a 3x2 video, written byte by byte: rows of 9 bytes and 3 bytes of
// padding, the bottom row first, each pixel blue, green, red.
Bytes handFrame(uint8_t k)
{
    // Three pixels of 3 bytes make 9 bytes, and 3 zero bytes pad each row to 12, a multiple of 4.
    // The value k sits in the bottom-left blue and the top-right red, so every frame differs.
    return Bytes{
        k, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0,                 // bottom row
        200, 0, 0, 255, 255, 255, 0x20, 0x10, k, 0, 0, 0,   // top row
    };
}

// Each pixel is B + 256 G + 65536 R: pure blue 200 is 0x0000C8, white 0x00FFFFFF.
std::vector<uint32_t> handFramePixels(uint32_t k)
{
    // Listed top row first. For example, top-right bytes 0x20, 0x10, k give B=0x20, G=0x10, R=k,
    // which is (k << 16) | 0x1020. Bottom-left k, 1, 2 gives 0x00020100 | k.
    return {0x000000C8, 0x00FFFFFF, (k << 16) | 0x1020,
            0x00020100 | k, 0x00050403, 0x00080706};
}

// Ten frames that each differ by k, so a frame read out of order, or a repeated one, fails the
// pixel comparison.
TEST_F(CAviTest, DecodesEveryFrameToTheStoredPixels)
{
    testdata::AviContent video;
    video.width = 3;
    video.height = 2;
    for (uint8_t k = 0; k < 10; ++k)
        video.frames.push_back(handFrame(k));
    CAvi avi(write("clip.avi", testdata::makeAvi(video)).c_str());
    EXPECT_EQ(sink.count(), 0u);
    ASSERT_EQ(avi.getNbFrame(), 10);
    EXPECT_EQ(avi.getWidth(), 3);
    EXPECT_EQ(avi.getHeight(), 2);
    for (int k = 0; k < 10; ++k) {
        const CImage32* frame = avi.getFrame(k);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->getWidth(), 3);
        ASSERT_EQ(frame->getHeight(), 2);
        EXPECT_EQ(pixelsOf(frame), handFramePixels(static_cast<uint32_t>(k))) << "frame " << k;
    }
}

TEST_F(CAviTest, FrameIndexRepeatsTheVideo)
{
    testdata::AviContent video;
    video.width = 3;
    video.height = 2;
    for (uint8_t k = 0; k < 10; ++k)
        video.frames.push_back(handFrame(k));
    CAvi avi(write("loop.avi", testdata::makeAvi(video)).c_str());
    ASSERT_EQ(avi.getNbFrame(), 10);
    // 25 modulo 10 is 5.
    EXPECT_EQ(avi.getFrame(25), avi.getFrame(5));
    EXPECT_EQ(pixelsOf(avi.getFrame(25)), handFramePixels(5));
    EXPECT_EQ(avi.getFrame(10), avi.getFrame(0));
    EXPECT_EQ(avi.getFrame(9), avi.getFrame(999));
    // A negative index stays inside the video rather than before its first frame.
    EXPECT_EQ(avi.getFrame(-1), avi.getFrame(9));
}

// Row bytes for widths 1, 2, 5 and 16 are 3, 6, 15 and 48, padded to 4, 8, 16 and 48. That gives
// 1, 2, 1 and 0 padding bytes, and a wrong row length would shear the picture.
TEST_F(CAviTest, LargerFramesOfEveryWidthAreNotSheared)
{
    for (int width : {1, 2, 5, 16}) {
        SCOPED_TRACE(width);
        const int height = 7;
        testdata::AviContent video;
        video.width = width;
        video.height = height;
        std::vector<std::vector<uint32_t>> pictures;
        // Fixed seed, so every run uses the same pictures.
        uint32_t state = 99;
        for (int k = 0; k < 3; ++k) {
            std::vector<uint32_t> picture;
            for (int i = 0; i < width * height; ++i) {
                // A linear congruential step that wraps modulo 2^32. Shifting right by 8 keeps 24
                // bits, so the top byte is zero, as a 24-bit frame decodes.
                state = state * 1664525u + 1013904223u;
                picture.push_back(state >> 8);
            }
            pictures.push_back(picture);
            video.frames.push_back(testdata::aviFrame24(width, height, picture));
        }
        CAvi avi(write("w" + std::to_string(width) + ".avi", testdata::makeAvi(video)).c_str());
        ASSERT_EQ(avi.getNbFrame(), 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(pixelsOf(avi.getFrame(k)), pictures[k]) << "frame " << k;
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(CAviTest, AFrameStoredWithoutPictureShowsThePreviousOne)
{
    testdata::AviContent video;
    video.width = 3;
    video.height = 2;
    // The middle entry has no bytes at all. The reader must keep frame 0's picture for it rather
    // than report or show garbage.
    video.frames = {handFrame(1), Bytes{}, handFrame(3)};
    CAvi avi(write("drop.avi", testdata::makeAvi(video)).c_str());
    EXPECT_EQ(sink.count(), 0u);
    ASSERT_EQ(avi.getNbFrame(), 3);
    EXPECT_EQ(pixelsOf(avi.getFrame(0)), handFramePixels(1));
    EXPECT_EQ(pixelsOf(avi.getFrame(1)), handFramePixels(1));
    EXPECT_EQ(pixelsOf(avi.getFrame(2)), handFramePixels(3));
}

TEST_F(CAviTest, PathsAreResolvedAsWrittenOnWindows)
{
    std::filesystem::create_directory(dir.file("video"));
    testdata::AviContent video;
    video.width = 3;
    video.height = 2;
    video.frames = {handFrame(7)};
    write("video/one.avi", testdata::makeAvi(video));
    // The directory was created as "video" but is named here with backslashes and, below, with
    // other letter case. Both must find the file. getFrame(3) on a one-frame video wraps to frame
    // 0.
    CAvi avi((dir.path() + "\\video\\one.avi").c_str());
    ASSERT_EQ(avi.getNbFrame(), 1);
    EXPECT_EQ(pixelsOf(avi.getFrame(3)), handFramePixels(7));
    CAvi upper((dir.path() + "\\Video\\ONE.avi").c_str());
    ASSERT_EQ(upper.getNbFrame(), 1);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(CAviTest, MissingFileCannotBeOpened)
{
    std::string path = dir.file("absent.avi");
    CAvi avi(path.c_str());
    // A failed open leaves zero frames, and getFrame then returns null instead of wrapping by
    // zero.
    expectOnlyError("can't open file " + path);
    EXPECT_EQ(avi.getNbFrame(), 0);
    EXPECT_EQ(avi.getFrame(0), nullptr);
}

TEST_F(CAviTest, FileThatIsNoVideoCannotBeOpened)
{
    // A bitmap header under an .avi name gives the same report as a missing file.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    std::string path = write("picture.avi", bmp);
    CAvi avi(path.c_str());
    expectOnlyError("can't open file " + path);
    EXPECT_EQ(avi.getFrame(0), nullptr);
}

TEST_F(CAviTest, VideoWithoutFramesIsRefused)
{
    testdata::AviContent video;
    video.width = 3;
    video.height = 2;
    // No frames are pushed, so makeAvi writes a video with none, which is refused with "no frame".
    CAvi avi(write("empty.avi", testdata::makeAvi(video)).c_str());
    expectOnlyError("no frame");
    EXPECT_EQ(avi.getFrame(0), nullptr);
}

TEST_F(CAviTest, UnknownCompressionHasNoDecoder)
{
    testdata::AviContent video;
    video.width = 3;
    video.height = 2;
    // A codec tag with no decoder. Its two stored frames are not counted: getNbFrame is 0.
    video.compression = testdata::fourCC("QQ9Z");
    video.frames = {Bytes(24, 0x42), Bytes(24, 0x43)};
    CAvi avi(write("odd.avi", testdata::makeAvi(video)).c_str());
    expectOnlyError("can't get Frame");
    EXPECT_EQ(avi.getNbFrame(), 0);
    EXPECT_EQ(avi.getFrame(1), nullptr);
}

TEST_F(CAviTest, HugeFrameSizeIsRefusedWithoutAllocating)
{
    testdata::AviContent video;
    // 60000 x 60000 is 3.6 billion pixels, past the largest 32-bit signed int, and it must be
    // refused with "can't get Frame".
    video.width = 60000;
    video.height = 60000;
    video.frames = {handFrame(1)};
    CAvi avi(write("huge.avi", testdata::makeAvi(video)).c_str());
    expectOnlyError("can't get Frame");
    EXPECT_EQ(avi.getFrame(0), nullptr);
}

// Sixty seeded rounds each overwrite 1 to 4 random bytes of a valid four-frame file. One round in
// three also cuts the file to a random shorter length. Each result must either decode cleanly or
// give exactly one of the three known reports.
TEST_F(CAviTest, CorruptedFilesDecodeOrReportButNeverReadOutOfBounds)
{
    testdata::AviContent video;
    video.width = 3;
    video.height = 2;
    for (uint8_t k = 0; k < 4; ++k)
        video.frames.push_back(handFrame(k));
    const Bytes good = testdata::makeAvi(video);
    uint32_t state = 77;
    // Returns a value from 0 to range - 1, so range must not be zero. bytes.size() is never zero
    // here because each round starts from the full file.
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    for (int round = 0; round < 60; ++round) {
        Bytes bytes = good;
        int damage = 1 + static_cast<int>(next(4));
        for (int d = 0; d < damage; ++d)
            bytes[next(static_cast<uint32_t>(bytes.size()))] = static_cast<uint8_t>(next(256));
        if (next(3) == 0)
            bytes.resize(next(static_cast<uint32_t>(bytes.size())));
        // The sink lives across rounds, so it is cleared to make each round's count start at zero.
        sink.clear();
        // Every round overwrites the same file.
        std::string path = write("bad.avi", bytes);
        CAvi avi(path.c_str());
        if (avi.getNbFrame() > 0) {
            EXPECT_EQ(sink.count(), 0u);
            for (int k = 0; k < avi.getNbFrame(); ++k) {
                const CImage32* frame = avi.getFrame(k);
                ASSERT_NE(frame, nullptr);
                ASSERT_EQ(frame->getWidth(), avi.getWidth());
                ASSERT_EQ(frame->getHeight(), avi.getHeight());
                for (size_t i = 0; i < frame->pixelCount(); ++i)
                    ASSERT_EQ(frame->getPixels()[i] >> 24, 0u);
            }
        } else {
            EXPECT_EQ(avi.getFrame(0), nullptr);
            ASSERT_EQ(sink.count(), 1u);
            const std::string& text = sink.messages()[0].text;
            EXPECT_TRUE(text == "can't open file " + path || text == "no frame" || text == "can't get Frame") << text;
        }
    }
}

}  // namespace
