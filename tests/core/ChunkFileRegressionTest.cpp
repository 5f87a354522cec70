// Files that once made the chunk reader misbehave, kept byte for byte.
#include "core/ChunkFileReader.h"
#include "core/Messages.h"
#include "support/ChunkBuilder.h"
#include "support/AllocationWatch.h"
#include "support/DamagedFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const DAMAGED = "damaged file! fileName: ";

}  // namespace

// Flag 0x20 (compressed), stated length 0x08FFF7FF (about 144 MiB, under the
// limit), then three bytes that are no bzip2 stream ("BZh" is missing). The
// reader used to allocate and clear the whole stated length before finding
// out; the output now grows only with what the stream delivers.
TEST(ChunkFileRegression, LengthOfAStreamThatIsNoneIsNotAllocated)
{
    DamagedFiles::expect();
    const std::vector<uint8_t> file = {0x20, 0xFF, 0xF7, 0xFF, 0x08, 0xFF, 0x00, 0x00};
    ScratchFolder folder;
    const std::string name = folder.write("hostile.kcx", file);
    RecordingSink sink;
    AllocationWatch heap;
    ChunkFileReaderManager manager(name.c_str());
    EXPECT_FALSE(manager.hasData());
    EXPECT_EQ(sink.texts(), std::vector<std::string>{DAMAGED + name});
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "ChunkFileReaderManager: ");
    if (AllocationWatch::available()) {
        EXPECT_LT(heap.largest(), size_t(8) << 20);
    }
}

// The output grows in steps; a tree larger than the first steps (64 KiB)
// still decodes whole, and the stated length still rules: exact loads, one
// byte short or 16 bytes long is a damaged file.
TEST(ChunkFileRegression, LargeTreeDecodesWholeAcrossOutputSteps)
{
    DamagedFiles::expect();
    ChunkBuilder b;
    b.begin(1);
    for (int32_t i = 0; i < 75000; ++i)
        b.i32(i * 7919);
    b.end();
    const std::vector<uint8_t>& tree = b.tree();  // 6 + 300000 bytes
    ScratchFolder folder;
    RecordingSink sink;

    ChunkFileReaderManager exact(folder.write("exact.kcx", ChunkBuilder::compressedFile(tree)).c_str());
    EXPECT_EQ(exact.getData(), tree);
    EXPECT_EQ(sink.count(), 0u);

    const std::string longName = folder.write("longer.kcx", ChunkBuilder::compressedFile(tree, 300022));
    ChunkFileReaderManager longer(longName.c_str());
    EXPECT_FALSE(longer.hasData());

    const std::string shortName = folder.write("short.kcx", ChunkBuilder::compressedFile(tree, 300005));
    ChunkFileReaderManager shorter(shortName.c_str());
    EXPECT_FALSE(shorter.hasData());
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{DAMAGED + longName, DAMAGED + shortName}));
}
