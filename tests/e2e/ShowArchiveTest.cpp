// The packed show folder that feeds the whole-show fuzz target: bytes written
// by hand unpack to their entries, names that could leave the folder stop the
// unpacking, a cut entry is dropped, and a packed folder comes back whole.
#include "support/TempFolder.h"
#include "tools/SampleShow.h"
#include "tools/ShowArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies each character of the text into a byte vector, because unpack takes a byte pointer and a
// length, and pack's output is compared as bytes.
std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// One entry by hand: u16 name length, name, u32 data length, data.
std::string entry(const std::string& name, const std::string& data)
{
    std::string out;
    // The name length goes low byte first, then high byte, matching the u16 the reader expects.
    out += static_cast<char>(name.size() & 0xFF);
    out += static_cast<char>(name.size() >> 8);
    out += name;
    // The data length follows as four bytes, low byte first: five bytes of data give 05 00 00 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    return out + data;
}

}  // namespace

TEST(ShowArchive, HandWrittenBytesUnpack)
{
    // First frame 0x00001388 = 5000 ms.
    const std::string packed = std::string("\x88\x13\x00\x00", 4) + entry("show.kscx", "<MUSIC>") +
                               entry("data/kcx/a.kcx", std::string("\x00\x01", 2)) + entry("empty.bmp", "");
    // The first four bytes are the first frame, low byte first, ahead of the entries.
    const std::vector<uint8_t> in = bytes(packed);
    const ShowArchive::Show show = ShowArchive::unpack(in.data(), in.size());
    EXPECT_EQ(show.firstFrameMs, 5000u);
    ASSERT_EQ(show.entries.size(), 3u);
    EXPECT_EQ(show.entries[0].name, "show.kscx");
    EXPECT_EQ(show.entries[0].data, bytes("<MUSIC>"));
    EXPECT_EQ(show.entries[1].name, "data/kcx/a.kcx");
    EXPECT_EQ(show.entries[1].data, std::vector<uint8_t>({0, 1}));
    // An entry with a zero data length still counts as an entry and unpacks to empty data.
    EXPECT_TRUE(show.entries[2].data.empty());
    // Packing what was unpacked gives the same bytes back, so pack keeps the entries' order and
    // the same layout.
    EXPECT_EQ(ShowArchive::pack(show), in);
}

TEST(ShowArchive, NamesThatCouldLeaveTheFolderStopTheUnpacking)
{
    for (const char* bad : {"../x", "a/../../x", "/etc/x", "a//b", "./x", "a/", "", "a\\..\\b", "a/b/c/d/e",
                            "x\x01y"}) {
        SCOPED_TRACE(bad);
        // A header of four zero bytes gives a first frame of 0; the bad name sits between a good
        // entry and a later good one.
        const std::vector<uint8_t> in =
            bytes(std::string(4, '\0') + entry("show.kscx", "s") + entry(bad, "data") + entry("late.bmp", "b"));
        const ShowArchive::Show show = ShowArchive::unpack(in.data(), in.size());
        // Only the entry before the bad name survives; late.bmp is lost too, so unpacking stops at
        // the first bad name rather than skipping it.
        ASSERT_EQ(show.entries.size(), 1u);
        EXPECT_EQ(show.entries[0].name, "show.kscx");
    }
    // A name with folders, a space and upper case still passes.
    EXPECT_TRUE(ShowArchive::safeName("data/Images/Sky 2.BMP"));
}

TEST(ShowArchive, CutEntriesAreDropped)
{
    const std::string whole = std::string(4, '\0') + entry("show.kscx", "script") + entry("b.bmp", "12345");
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::vector<uint8_t> in = bytes(whole.substr(0, cut));
        const ShowArchive::Show show = ShowArchive::unpack(in.data(), in.size());
        // The first entry takes 4 + 2 + 9 + 4 + 6 = 25 bytes with the header, and the whole input
        // is 41 bytes. Cuts 0 to 24 leave no entry, 25 to 40 keep only show.kscx, and 41 keeps
        // both.
        const size_t expected = cut >= whole.size() ? 2 : cut >= 4 + 2 + 9 + 4 + 6 ? 1 : 0;
        EXPECT_EQ(show.entries.size(), expected) << "cut at " << cut;
    }
}

TEST(ShowArchive, TheSmallSampleShowPacksAndComesBackWhole)
{
    TempFolder from;
    ASSERT_TRUE(SampleShow::write(from.path(), SampleShow::SMALL));
    ShowArchive::Show show;
    // The first frame is set by hand here; readFolder fills the entries.
    show.firstFrameMs = 17000;
    ASSERT_TRUE(ShowArchive::readFolder(from.path(), show));
    // The script, 3 pictures, the music, 2 animation and 5 effect
    // controllers, 2 scenes and 3 textures.
    ASSERT_EQ(show.entries.size(), 17u);
    EXPECT_EQ(show.entries[0].name, "sample.kscx") << "the script comes first";
    const std::vector<uint8_t> packed = ShowArchive::pack(show);
    EXPECT_LT(packed.size(), 16384u) << "within the fuzz target's length";

    // Unpacking, writing to a new folder and reading it back must give the same packed bytes, so
    // the folder round trip keeps names, data and order.
    const ShowArchive::Show back = ShowArchive::unpack(packed.data(), packed.size());
    TempFolder to;
    ASSERT_TRUE(ShowArchive::writeFolder(back, to.path()));
    ShowArchive::Show again;
    ASSERT_TRUE(ShowArchive::readFolder(to.path(), again));
    // The first frame is copied from the unpacked show, so only the entries read back decide the
    // comparison.
    again.firstFrameMs = back.firstFrameMs;
    EXPECT_EQ(ShowArchive::pack(again), packed);
}
