// The memory reader on hand-made files: typed reads, strings, and the end.
#include "core/MemoryReader.h"
#include "core/Messages.h"
#include "core/StringC.h"
#include "support/ChunkBuilder.h"
#include "support/DamagedFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(MemoryReader, ReadsTypedValuesFromTheFirstByte)
{
    // The bytes are little-endian: 0x34, 0x12 reads as 0x1234, and 0x00 0x00 0xC0 0x3F is the IEEE
    // single 1.5.
    ScratchFolder folder;
    // No flag byte and no header: the file is read from its first byte.
    std::string name = folder.write("scene.s2d", {0x07,                    // byte 7
                                                  0x34, 0x12,              // short 0x1234
                                                  0xFE, 0xFF, 0xFF, 0xFF,  // int -2
                                                  0x00, 0x00, 0xC0, 0x3F,  // float 1.5
                                                  'a', 'b', 'c', 0x00,     // string "abc"
                                                  0x2A});
    MemoryReader reader;
    ASSERT_TRUE(reader.load(name.c_str()));
    // The size is all 16 bytes written, so nothing is taken off the front as a header.
    EXPECT_EQ(reader.getSize(), 16u);
    EXPECT_EQ(reader.readByte(), 7);
    EXPECT_EQ(reader.readShort(), 0x1234);
    EXPECT_EQ(reader.readInt(), -2);
    EXPECT_EQ(reader.readFloat(), 1.5f);
    char text[MemoryReader::STRING_BUFFER_SIZE];
    // The count returned includes the terminating zero, so "abc" takes 4 bytes, moving the
    // position from 1 + 2 + 4 + 4 = 11 to 15.
    EXPECT_EQ(reader.readString(text), 4u);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(reader.getPosition(), 15u);
    EXPECT_EQ(reader.readByte(), 0x2A);
    EXPECT_FALSE(reader.hasFailed());
}

TEST(MemoryReader, ReadsPastTheEndYieldZeroAndStayFailed)
{
    MemoryReader reader;
    const uint8_t bytes[] = {0x01, 0x02, 0x03};
    reader.setData(bytes, sizeof bytes);
    // The short takes the first two bytes, leaving one.
    EXPECT_EQ(reader.readShort(), 0x0201);
    // One byte left: a 4-byte read gets none of it.
    EXPECT_EQ(reader.readInt(), 0);
    EXPECT_TRUE(reader.hasFailed());
    // The failed 4-byte read still leaves the position at the end, 3, not at 2.
    EXPECT_EQ(reader.getPosition(), 3u);
    // With nothing left, this read also yields 0 and the failure flag stays set.
    EXPECT_EQ(reader.readByte(), 0);
    EXPECT_TRUE(reader.hasFailed());
}

TEST(MemoryReader, CountsAreCheckedAgainstWhatRemains)
{
    MemoryReader reader;
    const uint8_t bytes[] = {0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    reader.setData(bytes, sizeof bytes);
    // 0xFF 0xFF reads as 65535, and canRead compares count times record size with the 8 bytes
    // left: 2 * 4 = 8 fits, 3 * 4 = 12 does not.
    uint16_t count = reader.readShort();  // 65535 records claimed, 8 bytes left
    EXPECT_FALSE(reader.canRead(count, 4));
    EXPECT_TRUE(reader.canRead(2, 4));
    EXPECT_FALSE(reader.canRead(3, 4));
}

TEST(MemoryReader, StringsTakeAtMost256Bytes)
{
    struct Case {
        size_t length;
        size_t consumed;
    };
    // A string stops at its zero or after 256 bytes: 255 letters plus the zero make 256, while 256
    // or 400 letters stop after 256 with no zero taken.
    const Case cases[] = {{0, 1}, {255, 256}, {256, 256}, {400, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> bytes(c.length, 'q');
        bytes.push_back(0);
        MemoryReader reader;
        reader.setData(bytes.data(), bytes.size());
        char text[MemoryReader::STRING_BUFFER_SIZE];
        EXPECT_EQ(reader.readString(text), c.consumed);
        EXPECT_EQ(std::string(text), std::string(std::min<size_t>(c.length, 256), 'q'));
        // Stopping at the 256-byte limit is not a failure, even with bytes of the string left
        // unread.
        EXPECT_FALSE(reader.hasFailed());
    }
    // A string the file ends inside of.
    const uint8_t cut[] = {'a', 'b'};
    MemoryReader reader;
    reader.setData(cut, sizeof cut);
    char text[MemoryReader::STRING_BUFFER_SIZE];
    // When the data ends before a zero, the bytes taken are kept as text and counted, but the
    // reader fails.
    EXPECT_EQ(reader.readString(text), 2u);
    EXPECT_STREQ(text, "ab");
    EXPECT_TRUE(reader.hasFailed());
}

TEST(MemoryReader, MissingFileLeavesAnEmptyReader)
{
    // The sink records the messages shown during the test, so the zero count shows a failed load
    // shows none.
    RecordingSink sink;
    ScratchFolder folder;
    MemoryReader reader;
    EXPECT_FALSE(reader.load(folder.path("none.s2d").c_str()));
    EXPECT_FALSE(reader.isLoaded());
    // An unloaded reader acts like an empty one: reads give 0 and set the failure flag.
    EXPECT_EQ(reader.readShort(), 0);
    EXPECT_TRUE(reader.hasFailed());
    EXPECT_EQ(sink.count(), 0u);
}

TEST(MemoryReader, StringCNamesAndValues)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path("sprites"));
    folder.write("sprites/logo.s2d", {'l', 'o', 'g', 'o', 0, 0x05, 0x00});
    MemoryReader reader;
    // As a script names it: backslash, another letter case.
    ASSERT_TRUE(reader.load(StringC(folder.path("Sprites\\LOGO.s2d").c_str())));
    StringC name;
    // Reading into a StringC takes the name up to its zero, leaving the position on the short 5.
    reader.readString(name);
    EXPECT_STREQ(name.getName(), "logo");
    EXPECT_EQ(reader.readShort(), 5);
    EXPECT_FALSE(reader.hasFailed());
}

// Once a loader has read what it wanted, a damaged file gets one warning
// under the loader's caption, naming the file; a whole one gets none, nor do
// bytes given in memory or a file that could not be opened.
TEST(MemoryReader, DamageIsReportedOnceUnderTheLoadersCaption)
{
    DamagedFiles::expect();
    ScratchFolder folder;
    // After the count of 2 only 2 bytes remain, so 2 records of 1 byte fit and 2 records of 2
    // bytes do not.
    const std::string name = folder.write("scene.s2d", {0x02, 0x00, 0x07, 0x00});  // 2 records, 2 bytes
    struct Case {
        const char* what;
        std::function<void(MemoryReader&)> read;
        bool damaged;
    };
    const Case cases[] = {
        {"read whole",
         [](MemoryReader& r) {
             r.readShort();
             r.readShort();
         },
         false},
        {"a count that fits", [](MemoryReader& r) { r.canRead(r.readShort(), 1); }, false},
        {"a read past the end",
         [](MemoryReader& r) {
             r.readShort();
             // Only 2 bytes remain after the count, so this 4-byte read fails.
             r.readInt();
         },
         true},
        {"a count the bytes cannot hold", [](MemoryReader& r) { r.canRead(r.readShort(), 2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        MemoryReader reader;
        ASSERT_TRUE(reader.load(name.c_str()));
        c.read(reader);
        EXPECT_EQ(reader.hasFailed(), c.damaged);
        // reportDamage returns true only for a failed reader, and the repeat call returns false,
        // so each damage is shown once.
        EXPECT_EQ(reader.reportDamage("Loader"), c.damaged);
        EXPECT_FALSE(reader.reportDamage("Loader"));
        if (c.damaged) {
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].caption, "Loader");
            EXPECT_EQ(sink.messages()[0].text, "damaged file! fileName: " + name);
        } else {
            EXPECT_EQ(sink.count(), 0u);
        }
    }
    RecordingSink sink;
    MemoryReader inMemory;
    const uint8_t bytes[] = {0x01};
    inMemory.setData(bytes, sizeof bytes);
    inMemory.readInt();
    // Bytes given with setData have no file name, and here their failure is not reported; neither
    // is that of a reader whose load failed.
    EXPECT_FALSE(inMemory.reportDamage("Loader"));
    MemoryReader missing;
    missing.load(folder.path("none.s2d").c_str());
    missing.readInt();
    EXPECT_FALSE(missing.reportDamage("Loader"));
    EXPECT_EQ(sink.count(), 0u);
}
