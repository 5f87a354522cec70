// Chunk files: the bytes the writer makes, the reader on hand-made bytes, the
// child walk, raw and compressed twins, and damaged files.
#include "core/ChunkFileIo.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Matrix.h"
#include "core/Messages.h"
#include "core/Point3D.h"
#include "core/Quaternion.h"
#include "core/StringC.h"
#include "support/ChunkBuilder.h"
#include "support/DamagedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Prefix of the warning the reader manager gives when a path cannot be opened or holds nothing;
// the tests append the path exactly as they passed it, so the expected text must be built from the
// same string.
const char* const READ_FAILED = "can't open file for reading! fileName: ";
// Prefix of the damaged-file warning, given by the manager for a refused compressed file and by
// reportDamage for a loader; it is likewise followed by the path as passed.
const char* const DAMAGED = "damaged file! fileName: ";

// The whole file a writer makes, after the writer manager is gone.
template <class Fill>
Bytes writeFile(const ScratchFolder& folder, uint8_t compressed, Fill fill)
{
    // The finished file appears under this name only once the manager is gone; until then the tree
    // lives in name plus "_tmp".
    std::string name = folder.path("out.kcx");
    {
        // The inner braces end the manager's life before the file is read back, which is what
        // turns the temporary file into the final one. A compressed argument of 0 gives a file
        // whose flag byte is 0x00; 1 gives a flag byte of 0x01.
        ChunkFileWriterManager manager(name.c_str(), compressed);
        // The fill callback makes its own writers on the manager and must end every chunk it
        // begins before it returns, since the manager is destroyed right after.
        fill(manager);
    }
    // The bytes returned include the leading flag byte, so expected tables below start with it.
    return ScratchFolder::read(name);
}

}  // namespace

// --- writer: exact bytes ---

TEST(ChunkFileWriter, OneChunkHoldingSevenIsElevenBytes)
{
    // A fresh scratch folder per test keeps the fixed file names of different tests from meeting.
    ScratchFolder folder;
    std::string name = folder.path("one.kcx");
    {
        ChunkFileWriterManager manager(name.c_str(), 0);
        ChunkFileWriter writer(&manager);
        // beginChunk writes the two-byte id at once; the four size bytes are only right after
        // endChunk has counted the chunk's content.
        writer.beginChunk(1);
        writer.writeInt(7);
        writer.endChunk();
        // The tree lives in the temporary file until the manager goes.
        EXPECT_FALSE(ScratchFolder::exists(name));
        EXPECT_TRUE(ScratchFolder::exists(name + "_tmp"));
    }
    // Flag 00 (raw), id 01 00, size 0A 00 00 00 = 10 = 6-byte header + 4-byte int, then the int 07
    // 00 00 00: eleven bytes in all.
    Bytes expected{0x00, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
    EXPECT_EQ(ScratchFolder::read(name), expected);
    // Finishing the file removes the temporary copy, so nothing is left next to it.
    EXPECT_FALSE(ScratchFolder::exists(name + "_tmp"));
}

TEST(ChunkFileWriter, TypedValuesAreLittleEndian)
{
    RecordingSink sink;
    ScratchFolder folder;
    // The compressed argument 0 keeps the tree readable byte for byte after the flag.
    Bytes file = writeFile(folder, 0, [](ChunkFileWriterManager& manager) {
        ChunkFileWriter writer(&manager);
        writer.beginChunk(0x1234);
        writer.writeByte(0xAB);
        // Low byte first: 0xBEEF is stored EF BE.
        writer.writeShort(0xBEEF);
        writer.writeInt(-2);        // two's complement: FE FF FF FF
        writer.writeFloat(1.0f);    // 0x3F800000
        writer.writeFloat(-2.5f);   // sign 1, exponent 128, mantissa 0.25: 0xC0200000
        // A string is stored with its terminating NUL, so "ab" takes three bytes.
        writer.writeString("ab");
        // An empty string is a lone NUL: one byte, counted in the size.
        writer.writeString("");
        writer.endChunk();
    });
    // Size: 6 header + 1 + 2 + 4 + 4 + 4 + 3 + 1 = 25 = 0x19.
    Bytes expected{0x00, 0x34, 0x12, 0x19, 0x00, 0x00, 0x00, 0xAB, 0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF,
                   0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0, 'a', 'b', 0x00, 0x00};
    EXPECT_EQ(file, expected);
    // A well-formed write gives no messages at all.
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ChunkFileWriter, GeometryValuesAsStored)
{
    ScratchFolder folder;
    Bytes file = writeFile(folder, 0, [](ChunkFileWriterManager& manager) {
        ChunkFileWriter writer(&manager);
        writer.beginChunk(9);
        // A point is three floats in x, y, z order, twelve bytes.
        writer.writePoint3D(Point3D(1.0f, -2.0f, 0.5f));
        // The file order is w, x, y, z, so the constructor's last argument, 4.0, is the first
        // float stored.
        writer.writeQuaternion(Quaternion(1.0f, 2.0f, 3.0f, 4.0f));
        Matrix matrix;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix.m[r][c] = float(r * 4 + c);  // the fourth column 3, 7, 11, 15 is not stored
        // Only twelve floats are written, row by row, the first three columns of each row; the
        // fourth column's values never reach the file.
        writer.writeMatrix(matrix);
        writer.endChunk();
    });
    // 1.0 = 3F800000, -2.0 = C0000000, 0.5 = 3F000000, 2.0 = 40000000,
    // 3.0 = 40400000, 4.0 = 40800000; n.0 for n = 5..14 worked the same way.
    auto f = [](uint32_t bits) { return Bytes{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)}; };
    // Flag 0, id 9 as 09 00, then four size bytes filled in below.
    Bytes expected{0, 9, 0, 0, 0, 0, 0};
    // Size: 6 + 12 + 16 + 48 = 82.
    expected[3] = 82;
    // The floats are listed in the order the writer stored them: point, quaternion, then the
    // matrix rows.
    for (uint32_t bits : {0x3F800000u, 0xC0000000u, 0x3F000000u,                // point
                          0x40800000u, 0x3F800000u, 0x40000000u, 0x40400000u,  // quaternion w, x, y, z
                          0x00000000u, 0x3F800000u, 0x40000000u,               // row 0: 0, 1, 2
                          0x40800000u, 0x40A00000u, 0x40C00000u,               // row 1: 4, 5, 6
                          0x41000000u, 0x41100000u, 0x41200000u,               // row 2: 8, 9, 10
                          0x41400000u, 0x41500000u, 0x41600000u}) {            // row 3: 12, 13, 14
        // f splits each bit pattern into little-endian bytes, e.g. 0x3F800000 becomes 00 00 80 3F.
        Bytes b = f(bits);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(file, expected);
}

TEST(ChunkFileWriter, NestedChunkSizesCountHeadersFieldsAndChildren)
{
    ScratchFolder folder;
    Bytes file = writeFile(folder, 0, [](ChunkFileWriterManager& manager) {
        // Writers made on one manager nest inside whatever chunk is still open: the bytes below
        // place the empty chunk and the child inside the root, and the grandchild inside the
        // child.
        ChunkFileWriter root(&manager);
        root.beginChunk(0x10);
        root.writeInt(5);
        {
            // A chunk with no fields and no children is just its six-byte header.
            ChunkFileWriter empty(&manager);
            empty.beginChunk(0x20);
            empty.endChunk();
            ChunkFileWriter child(&manager);
            child.beginChunk(0x21);
            child.writeShort(9);
            {
                ChunkFileWriter grandchild(&manager);
                grandchild.beginChunk(0x30);
                grandchild.writeByte(3);
                grandchild.endChunk();
            }
            // The child's size takes in the whole grandchild, so the grandchild must end first.
            child.endChunk();
        }
        // The root ends last, and its size covers its own int and both child chunks.
        root.endChunk();
    });
    // Grandchild 6 + 1 = 7; child 6 + 2 + 7 = 15; empty 6; root 6 + 4 + 6 + 15 = 31.
    Bytes expected{0x00,
                   0x10, 0x00, 31, 0, 0, 0, 5, 0, 0, 0,
                   0x20, 0x00, 6, 0, 0, 0,
                   0x21, 0x00, 15, 0, 0, 0, 9, 0,
                   0x30, 0x00, 7, 0, 0, 0, 3};
    // The single leading 0x00 is the raw flag; every chunk after it is id then size, both
    // little-endian.
    EXPECT_EQ(file, expected);
}

TEST(ChunkFileWriter, CompressedFileHoldsFlagLengthAndOneStream)
{
    ScratchFolder folder;
    // Compressed argument 1 gives the flag byte 0x01 seen below.
    Bytes file = writeFile(folder, 1, [](ChunkFileWriterManager& manager) {
        ChunkFileWriter writer(&manager);
        writer.beginChunk(1);
        writer.writeInt(7);
        writer.endChunk();
    });
    // More than 9 bytes are needed to hold the flag, the four length bytes and the four-byte
    // stream header checked next.
    ASSERT_GT(file.size(), 9u);
    // The stated length is the uncompressed tree's size, 10, not counting the flag or the length
    // itself.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), (Bytes{0x01, 10, 0, 0, 0}));
    // Block size 1: the stream header is "BZh1".
    EXPECT_EQ(Bytes(file.begin() + 5, file.begin() + 9), (Bytes{'B', 'Z', 'h', '1'}));

    // The buffer is exactly the stated length, so the stream must decode to no more than 10 bytes;
    // a longer result makes bzip2 return BZ_OUTBUFF_FULL rather than BZ_OK.
    char tree[10];
    // On entry the buffer's capacity, on return the number of bytes bzip2 produced.
    unsigned int length = sizeof tree;
    // Decoding starts past the flag and the length; the last two arguments ask bzip2 for its
    // normal, non-small mode and no diagnostic output.
    ASSERT_EQ(BZ2_bzBuffToBuffDecompress(tree, &length, reinterpret_cast<char*>(file.data() + 5),
                                         unsigned(file.size() - 5), 0, 0),
              BZ_OK);
    // The decoded stream is the same ten-byte tree the raw writer makes, without the flag.
    EXPECT_EQ(Bytes(tree, tree + length), (Bytes{0x01, 0x00, 0x0A, 0, 0, 0, 0x07, 0, 0, 0}));
}

TEST(ChunkFileWriter, TreeThatDoesNotShrinkStillMakesACompleteStream)
{
    // 64 bytes of no pattern compress to more than 64: the stream must still
    // be whole, since the reader takes nothing less.
    ScratchFolder folder;
    Bytes noise;
    // A fixed seed gives the same 64 bytes on every run; unsigned 32-bit arithmetic wraps modulo
    // 2^32.
    uint32_t state = 12345;
    for (int i = 0; i < 64; ++i) {
        state = state * 1103515245u + 12345u;
        // The top eight bits of the state are taken as the byte.
        noise.push_back(uint8_t(state >> 24));
    }
    std::string name = folder.path("noise.k3x");
    {
        ChunkFileWriterManager manager(name.c_str(), 1);
        ChunkFileWriter writer(&manager);
        writer.beginChunk(2);
        for (uint8_t b : noise)
            writer.writeByte(b);
        // The chunk is 6 + 64 = 70 bytes before compression.
        writer.endChunk();
    }
    RecordingSink sink;
    ChunkFileReaderManager reader(name.c_str());
    EXPECT_EQ(sink.count(), 0u);
    // The same tree built by hand: chunk id 2 holding the 64 bytes.
    Bytes expected = ChunkBuilder().begin(2).bytes(noise).end().tree();
    // getData holds the decoded tree without flag or length, so a short or cut stream would not
    // match.
    EXPECT_EQ(reader.getData(), expected);
}

TEST(ChunkFileWriter, NullManagerWarnsAndWritesNothing)
{
    RecordingSink sink;
    // A null manager warns once here; every later call on this writer is then silent and writes
    // nothing, which the single message below proves.
    ChunkFileWriter writer(nullptr);
    writer.beginChunk(1);
    writer.writeInt(1);
    writer.writeString("x");
    writer.endChunk();
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].caption, "ChunkFileWriter: ");
    EXPECT_EQ(sink.messages()[0].text, "::ChunkFileWriter: pManager NULL !");
}

TEST(ChunkFileWriter, NullStringWarnsAndWritesOneNul)
{
    RecordingSink sink;
    ScratchFolder folder;
    Bytes file = writeFile(folder, 0, [](ChunkFileWriterManager& manager) {
        ChunkFileWriter writer(&manager);
        writer.beginChunk(1);
        // The cast picks the const char* overload rather than the StringC one.
        writer.writeString(static_cast<const char*>(nullptr));
        writer.endChunk();
    });
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"found NULL string"});
    // A null string warns and is written as one NUL, like an empty string: size 7 = 6 + 1.
    EXPECT_EQ(file, (Bytes{0, 1, 0, 7, 0, 0, 0, 0}));
}

TEST(ChunkFileWriter, StringCValuesAndNames)
{
    RecordingSink sink;
    ScratchFolder folder;
    // Managers take a StringC name as well as a char pointer.
    StringC name(folder.path("named.kcx").c_str());
    {
        ChunkFileWriterManager manager(name, 0);
        ChunkFileWriter writer(&manager);
        writer.beginChunk(1);
        writer.writeString(StringC("xy"));
        // The default StringC is a null string and gets the same warning and single NUL as a null
        // pointer.
        writer.writeString(StringC());  // a null string
        writer.endChunk();
    }
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"found NULL string"});
    EXPECT_EQ(sink.messages()[0].caption, "ChunkFileWriter: ");
    // Size 10 = 6 header + "xy" with its NUL (3) + the null string's one NUL.
    EXPECT_EQ(ScratchFolder::read(name.getName()), (Bytes{0, 1, 0, 10, 0, 0, 0, 'x', 'y', 0, 0}));
}

TEST(ChunkFileWriter, UnwritableFileWarnsAndLeavesNothing)
{
    RecordingSink sink;
    ScratchFolder folder;
    // The parent folder does not exist, so the open fails.
    std::string name = folder.path("missing-folder/out.kcx");
    {
        ChunkFileWriterManager manager(name.c_str(), 0);
        EXPECT_FALSE(manager.isOpen());
        // Writers on a manager that failed to open add no bytes and give no further warning; the
        // message count stays at one.
        ChunkFileWriter writer(&manager);
        writer.beginChunk(1);
        writer.writeInt(7);
        writer.endChunk();
        EXPECT_EQ(manager.getByteCount(), 0u);
    }
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "ChunkFileWriterManager: ");
    EXPECT_EQ(sink.messages()[0].text, "can't open file for writing! fileName: " + name);
    // No file is left under the final name.
    EXPECT_FALSE(ScratchFolder::exists(name));
}

// --- reader on hand-made bytes ---

TEST(ChunkFileReader, ReadsTheOneChunkFileByHand)
{
    RecordingSink sink;
    ScratchFolder folder;
    // Flag 00, then the ten-byte one-chunk tree.
    std::string name = folder.write("one.kcx", {0x00, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00});
    ChunkFileReaderManager manager(name.c_str());
    // The data held is the tree without the flag: 10 of the file's 11 bytes.
    EXPECT_EQ(manager.getData().size(), 10u);
    // Making a reader on the manager reads the root's id and size at the manager's cursor.
    ChunkFileReader root(&manager);
    EXPECT_EQ(root.getId(), 1);
    // A chunk's size counts its own six-byte header.
    EXPECT_EQ(root.getSize(), 10u);
    EXPECT_EQ(root.readInt(), 7);
    ChunkFileReader child;
    // The int used up the root's 10 bytes, so no child follows.
    EXPECT_FALSE(root.getNextChunk(child));
    // Nothing was read past a chunk's end, so the manager has not failed.
    EXPECT_FALSE(manager.hasFailed());
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ChunkFileReader, TypedValuesByHand)
{
    ScratchFolder folder;
    Bytes tree{0x34, 0x12, 0x18, 0, 0, 0,      // id 0x1234, size 6+1+2+4+4+3+4 = 24
               0xAB,                            // byte
               0xEF, 0xBE,                      // short 0xBEEF
               0xFE, 0xFF, 0xFF, 0xFF,          // int -2
               0x00, 0x00, 0x20, 0xC0,          // float -2.5
               'h', 'i', 0,                     // string "hi"
               0x00, 0x00, 0x80, 0x7F,          // float +infinity, read as it stands
               0x55, 0x55, 0x55};               // trailing bytes after the root
    // The root says 24 bytes, which take in every field up to the infinity float; the three 0x55
    // bytes follow the root and are not part of it.
    std::string name = folder.write("typed.kcx", ChunkBuilder::rawFile(tree));
    ChunkFileReaderManager manager(name.c_str());
    ChunkFileReader root(&manager);
    EXPECT_EQ(root.getId(), 0x1234);
    EXPECT_EQ(root.readByte(), 0xAB);
    EXPECT_EQ(root.readShort(), 0xBEEF);
    EXPECT_EQ(root.readInt(), -2);
    EXPECT_EQ(root.readFloat(), -2.5f);
    char text[ChunkFileReaderManager::STRING_BUFFER_SIZE];
    // readString returns the bytes it consumed, NUL included: "hi" plus NUL is 3.
    EXPECT_EQ(root.readString(text), 3u);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(root.readFloat(), std::numeric_limits<float>::infinity());
    // The cursor counts from the start of the data, so 24 is the root's end.
    EXPECT_EQ(manager.getCursor(), 24u);
    EXPECT_FALSE(manager.hasFailed());
    // Bytes exist after the root, but a read past the chunk's end returns 0 and marks the manager
    // failed all the same.
    EXPECT_EQ(root.readByte(), 0);  // the bytes after the root are not the root's
    EXPECT_TRUE(manager.hasFailed());
}

TEST(ChunkFileReader, GeometryValuesByHand)
{
    ScratchFolder folder;
    ChunkBuilder b;
    b.begin(1).f32(1).f32(2).f32(3);                   // point
    b.f32(4).f32(1).f32(2).f32(3);                     // quaternion stored w first
    // Twelve floats 10, 20, ..., 120 for the matrix's first three columns.
    for (int i = 1; i <= 12; ++i)                      // matrix rows 0..3, columns 0..2
        b.f32(float(i * 10));
    b.f32(-1).f32(-2);                                 // a point cut off by the chunk's end
    b.end().f32(99);                                   // bytes after the root
    // The root holds 6 + 12 + 16 + 48 + 8 = 90 bytes; the float 99 lies after it.
    std::string name = folder.write("geometry.k3x", ChunkBuilder::rawFile(b.tree()));
    ChunkFileReaderManager manager(name.c_str());
    ChunkFileReader root(&manager);

    Point3D point;
    root.readPoint3D(point);
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_EQ(point.y, 2.0f);
    EXPECT_EQ(point.z, 3.0f);

    // Every component starts at 9 to show that each one is overwritten.
    Quaternion quaternion(9, 9, 9, 9);
    root.readQuaternion(quaternion);
    EXPECT_EQ(quaternion.x, 1.0f);
    EXPECT_EQ(quaternion.y, 2.0f);
    EXPECT_EQ(quaternion.z, 3.0f);
    EXPECT_EQ(quaternion.w, 4.0f);

    // The matrix is filled with 7s to show the fourth column does not keep its old values.
    Matrix matrix;
    for (auto& row : matrix.m)
        for (float& v : row)
            v = 7.0f;
    root.readMatrix(matrix);
    // The fourth column comes back 0, 0, 0, 1 whatever the matrix held before.
    const float expected[4][4] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {100, 110, 120, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(matrix.m[r][c], expected[r][c]) << r << "," << c;
    EXPECT_FALSE(manager.hasFailed());

    // Only two of the point's three floats lie inside the chunk: x and y are read, z comes back 0,
    // and the manager is marked failed.
    root.readPoint3D(point);
    EXPECT_EQ(point.x, -1.0f);
    EXPECT_EQ(point.y, -2.0f);
    EXPECT_EQ(point.z, 0.0f);  // not the 99 after the root
    EXPECT_TRUE(manager.hasFailed());
}

TEST(ChunkFileReader, StringCNamesAndValues)
{
    ScratchFolder folder;
    // 255 characters plus the NUL is the longest string that fits the 256 bytes a read takes.
    std::string long255(255, 'k');
    ChunkBuilder b;
    b.begin(1).str("name").str(long255).end();
    std::string path = folder.write("strings.kcx", ChunkBuilder::rawFile(b.tree()));
    // The manager takes a StringC name too.
    ChunkFileReaderManager manager(StringC(path.c_str()));
    ChunkFileReader root(&manager);
    StringC first, second;
    // readString into a StringC takes the same stored form as into a char buffer.
    root.readString(first);
    root.readString(second);
    EXPECT_STREQ(first.getName(), "name");
    EXPECT_EQ(std::string(second.getName()), long255);
    EXPECT_FALSE(manager.hasFailed());
}

TEST(ChunkFileReader, NamesAsTheShowsWroteThem)
{
    // Backslashes and another letter case than on disk still find the file.
    ScratchFolder folder;
    // The folder and the file on disk are in lower case.
    std::filesystem::create_directory(folder.path("data"));
    folder.write("data/scene.k3x", {0x00, 0x01, 0x00, 0x0A, 0, 0, 0, 0x07, 0, 0, 0});
    RecordingSink sink;
    // The name asks for upper case and a backslash separator, yet the file is found.
    std::string authored = folder.path("DATA\\Scene.K3X");
    ChunkFileReaderManager manager(authored.c_str());
    // No warning means the file was opened.
    EXPECT_EQ(sink.count(), 0u);
    ChunkFileReader root(&manager);
    EXPECT_EQ(root.readInt(), 7);
}

TEST(ChunkFileReader, ManagerReadsAndSeeksOnTheSharedCursor)
{
    ScratchFolder folder;
    std::string name = folder.write("seek.kcx", {0x00, 0x05, 0x00, 0x0A, 0, 0, 0, 0x2A, 0, 0, 0});
    ChunkFileReaderManager manager(name.c_str());
    uint16_t id = 0;
    uint32_t size = 0;
    // readChunkHeader reads the two-byte id and four-byte size at the cursor and moves it on by 6.
    manager.readChunkHeader(id, size);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(size, 10u);
    // The int 0x2A = 42 follows the header at offset 6.
    EXPECT_EQ(manager.readInt(), 42);
    // seek moves the shared cursor back to the int; its low byte reads as 0x2A.
    manager.seek(6);
    EXPECT_EQ(manager.readByte(), 0x2A);
    manager.seek(0);
    // The root reader reads its header from wherever the cursor stands, so the seek to 0 must come
    // first; it leaves the cursor at 6.
    ChunkFileReader root(&manager);
    EXPECT_EQ(root.getId(), 5);
    EXPECT_EQ(manager.getCursor(), 6u);
    EXPECT_FALSE(manager.hasFailed());
    // The data is 10 bytes; seeking beyond it marks failure and clamps the cursor to 10.
    manager.seek(11);  // one past the data
    EXPECT_TRUE(manager.hasFailed());
    EXPECT_EQ(manager.getCursor(), 10u);
}

// Walks a parent's children, noting each id and what the caller made of it.
TEST(ChunkFileReader, ChildWalkSkipsWhatTheCallerLeavesUnread)
{
    ScratchFolder folder;
    ChunkBuilder b;
    b.begin(0x100).i32(11);                                  // root, own field 11
    b.begin(0x200).i32(21).i32(22).begin(0x900).end().end();  // fields left unread, grandchild too
    b.begin(0x201).end();                                    // empty child: size 6
    b.begin(0x202).i32(23).end();
    b.end();
    std::string name = folder.write("walk.kcx", ChunkBuilder::rawFile(b.tree()));

    ChunkFileReaderManager manager(name.c_str());
    ChunkFileReader root(&manager);
    ASSERT_EQ(root.getId(), 0x100);
    EXPECT_EQ(root.readInt(), 11);

    // One default-made reader is reused for each child; getNextChunk fills it in.
    ChunkFileReader child;
    // Each child is found from the end of the one before, so the fields and grandchild left unread
    // in a child are skipped rather than misread.
    ASSERT_TRUE(root.getNextChunk(child));
    EXPECT_EQ(child.getId(), 0x200);
    // 6 header + two ints (8) + the empty grandchild's 6 = 20.
    EXPECT_EQ(child.getSize(), 6u + 8u + 6u);
    EXPECT_EQ(child.readInt(), 21);  // 22 and the grandchild stay unread

    ASSERT_TRUE(root.getNextChunk(child));
    EXPECT_EQ(child.getId(), 0x201);
    EXPECT_EQ(child.getSize(), 6u);
    ChunkFileReader grandchild;
    // An empty child has no children of its own.
    EXPECT_FALSE(child.getNextChunk(grandchild));

    ASSERT_TRUE(root.getNextChunk(child));
    EXPECT_EQ(child.getId(), 0x202);
    EXPECT_EQ(child.readInt(), 23);

    // After the last child the walk keeps returning false.
    EXPECT_FALSE(root.getNextChunk(child));
    EXPECT_FALSE(root.getNextChunk(child));
    // Skipping unread bytes does not count as failure.
    EXPECT_FALSE(manager.hasFailed());
}

TEST(ChunkFileReader, GrandchildrenWalkInsideTheirParent)
{
    ScratchFolder folder;
    ChunkBuilder b;
    b.begin(1);
    b.begin(2).u8(7).begin(3).u8(8).end().begin(4).u8(9).end().end();
    b.begin(5).u8(10).end();
    b.end();
    std::string name = folder.write("deep.kcx", ChunkBuilder::rawFile(b.tree()));
    ChunkFileReaderManager manager(name.c_str());
    ChunkFileReader root(&manager);
    ChunkFileReader child, grandchild;
    std::vector<int> seen;
    // Each child's own walk runs inside the root's, before the root moves to the next child.
    while (root.getNextChunk(child)) {
        // One int records id and first byte: chunk 2 holding 7 gives 2 * 100 + 7 = 207.
        seen.push_back(child.getId() * 100 + child.readByte());
        // The grandchild walk stops at the child's end, so chunk 5 is seen as the root's child,
        // not as chunk 2's.
        while (child.getNextChunk(grandchild))
            seen.push_back(grandchild.getId() * 100 + grandchild.readByte());
    }
    EXPECT_EQ(seen, (std::vector<int>{207, 308, 409, 510}));
    EXPECT_FALSE(manager.hasFailed());
}

TEST(ChunkFileReader, StringsStopAtTheirNulOrAt256Bytes)
{
    // One string length per case, with what the read must give back for it.
    struct Case {
        size_t length;       // characters written, then a NUL and the int 77
        size_t expectRead;   // characters that come back
        size_t expectCursor; // bytes the string read consumes
        bool intIntact;      // whether the int after it reads as 77
    };
    // Up to 255 characters the NUL is within the 256 bytes; from 256 on, the
    // read stops after 256 characters and the next read starts inside the text.
    const Case cases[] = {
        {0, 0, 1, true},
        {1, 1, 2, true},
        {255, 255, 256, true},
        {256, 256, 256, false},
        {300, 256, 256, false},
    };
    // Each case writes its own folder and file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ScratchFolder folder;
        std::string text(c.length, 'x');
        // Letters cycle a to z so that a wrong cut-off point shows in the text that comes back.
        for (size_t i = 0; i < c.length; ++i)
            text[i] = char('a' + i % 26);
        ChunkBuilder b;
        b.begin(1).str(text).i32(77).end();
        std::string name = folder.write("s.kcx", ChunkBuilder::rawFile(b.tree()));
        ChunkFileReaderManager manager(name.c_str());
        ChunkFileReader root(&manager);
        char out[ChunkFileReaderManager::STRING_BUFFER_SIZE];
        // The return value is the bytes consumed, which is also how far the cursor moved past the
        // six-byte header.
        EXPECT_EQ(root.readString(out), c.expectCursor);
        EXPECT_EQ(std::string(out), text.substr(0, c.expectRead));
        EXPECT_EQ(manager.getCursor(), 6 + c.expectCursor);
        // For 256 characters the next read starts on the NUL: 00 4D 00 00 reads as 0x4D00, not 77;
        // for 300 it starts inside the text.
        EXPECT_EQ(root.readInt() == 77, c.intIntact);
    }
}

// --- compressed twins ---

TEST(ChunkFileReader, CompressedAndRawTwinsLoadTheSameTree)
{
    ChunkBuilder b;
    // A root with a string, a float and then 200 children.
    b.begin(0x4B43).str("twin").f32(0.5f);
    for (int i = 0; i < 200; ++i)
        b.begin(uint16_t(i % 7)).i32(i * 1000).end();
    b.end();
    ScratchFolder folder;
    std::string raw = folder.write("raw.k3x", ChunkBuilder::rawFile(b.tree()));
    std::string packed9 = folder.write("packed9.k3x", ChunkBuilder::compressedFile(b.tree()));
    // packed9 and packed1 differ only in ChunkBuilder's third argument.
    std::string packed1 = folder.write("packed1.k3x", ChunkBuilder::compressedFile(b.tree(), -1, 1));
    // Any flag but 0 means compressed.
    Bytes flagged = ChunkBuilder::compressedFile(b.tree());
    // Only the flag byte changes, to another nonzero value.
    flagged[0] = 0xC3;
    std::string packedC3 = folder.write("packedC3.k3x", flagged);

    RecordingSink sink;
    ChunkFileReaderManager rawManager(raw.c_str());
    ChunkFileReaderManager manager9(packed9.c_str());
    ChunkFileReaderManager manager1(packed1.c_str());
    // The three loads give no messages.
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(rawManager.getData(), b.tree());
    EXPECT_EQ(manager9.getData(), b.tree());
    EXPECT_EQ(manager1.getData(), b.tree());
    ChunkFileReaderManager managerC3(packedC3.c_str());
    EXPECT_EQ(managerC3.getData(), b.tree());

    // Reading from a compressed manager works the same as from a raw one once the tree is loaded.
    ChunkFileReader root(&manager9);
    EXPECT_EQ(root.getId(), 0x4B43);
    char text[ChunkFileReaderManager::STRING_BUFFER_SIZE];
    root.readString(text);
    EXPECT_STREQ(text, "twin");
    EXPECT_EQ(root.readFloat(), 0.5f);
    ChunkFileReader child;
    int count = 0;
    int64_t sum = 0;
    while (root.getNextChunk(child)) {
        ++count;
        sum += child.readInt();
    }
    EXPECT_EQ(count, 200);
    // The children hold 0, 1000, ..., 199000, whose sum is 1000 * 19900 = 19900000.
    EXPECT_EQ(sum, 1000 * (199 * 200 / 2));
}

TEST(ChunkFileReader, WriterTwinsLoadTheSameTree)
{
    auto fill = [](ChunkFileWriterManager& manager) {
        ChunkFileWriter root(&manager);
        root.beginChunk(3);
        root.writeString("abc");
        for (int i = 0; i < 50; ++i) {
            ChunkFileWriter child(&manager);
            child.beginChunk(4);
            child.writeFloat(float(i));
            child.endChunk();
        }
        root.endChunk();
    };
    ScratchFolder folder;
    std::string rawName = folder.path("raw.kcx"), packedName = folder.path("packed.kcx");
    {
        // Two managers are open at once, each building its own tree; both files are written when
        // the scope ends.
        ChunkFileWriterManager raw(rawName.c_str(), 0);
        fill(raw);
        ChunkFileWriterManager packed(packedName.c_str(), 1);
        fill(packed);
    }
    ChunkFileReaderManager raw(rawName.c_str());
    ChunkFileReaderManager packed(packedName.c_str());
    // Root 6 + "abc\0" 4 + 50 children of 10.
    EXPECT_EQ(raw.getData().size(), 510u);
    // The decoded compressed tree equals the raw one byte for byte.
    EXPECT_EQ(packed.getData(), raw.getData());
}

// --- damaged and missing files ---

TEST(ChunkFileReader, MissingFileWarnsAndReadsNothing)
{
    RecordingSink sink;
    ScratchFolder folder;
    std::string name = folder.path("nowhere.kcx");
    // A missing file gives exactly one warning, under the manager's caption.
    ChunkFileReaderManager manager(name.c_str());
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].caption, "ChunkFileReaderManager: ");
    EXPECT_EQ(sink.messages()[0].text, READ_FAILED + name);
    EXPECT_FALSE(manager.hasData());

    // A loader goes on to make the root and compare its id.
    ChunkFileReader root(&manager);
    // A root made on a manager with no data reads id 0.
    EXPECT_EQ(root.getId(), 0);
    EXPECT_EQ(root.readInt(), 0);
    char text[ChunkFileReaderManager::STRING_BUFFER_SIZE];
    // The 'z' proves readString writes an empty string rather than leaving the buffer as it was.
    text[0] = 'z';
    root.readString(text);
    EXPECT_STREQ(text, "");
    ChunkFileReader child;
    EXPECT_FALSE(root.getNextChunk(child));
    // The reads on an empty manager mark it failed.
    EXPECT_TRUE(manager.hasFailed());
}

// Files with nothing to read keep the reading message.
TEST(ChunkFileReader, FilesThatCannotBeReadAreRefused)
{
    RecordingSink sink;
    ScratchFolder folder;
    // A zero-byte file and a directory are both refused with the reading message, not the damaged
    // one.
    const std::string empty = folder.write("empty.kcx", {});
    const std::string directory = folder.path("folder.kcx");
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    for (const std::string& name : {empty, directory}) {
        SCOPED_TRACE(name);
        // The sink is cleared so each case must give exactly one message.
        sink.clear();
        ChunkFileReaderManager manager(name.c_str());
        EXPECT_EQ(sink.texts(), std::vector<std::string>{READ_FAILED + name});
        EXPECT_FALSE(manager.hasData());
    }
}

// The one-chunk tree (id 1 holding the int 7: 01 00 0A 00 00 00 07 00 00 00)
// as "bzip2 -1" packs it: "BZh1", the block magic 31 41 59 26 53 59, the
// block's CRC 91 CB 6B 61, the block, the end marker and the stream's CRC.
const Bytes TREE_STREAM = {0x42, 0x5a, 0x68, 0x31, 0x31, 0x41, 0x59, 0x26, 0x53, 0x59, 0x91, 0xcb, 0x6b, 0x61,
                           0x00, 0x00, 0x03, 0xc0, 0x00, 0x60, 0x90, 0x20, 0x00, 0x21, 0x8c, 0x83, 0x34, 0xd0,
                           0x49, 0x1d, 0x78, 0xbb, 0x92, 0x29, 0xc2, 0x84, 0x84, 0x8e, 0x5b, 0x5b, 0x08};

// Flag 1, the stated length, then the stream.
Bytes packedByHand(uint32_t statedLength, const Bytes& stream)
{
    // Five bytes ahead of the stream: the flag and the four-byte length.
    Bytes file(5 + stream.size());
    file[0] = 0x01;
    // The length is stored low byte first: 10 becomes 0A 00 00 00.
    for (int i = 0; i < 4; ++i)
        file[1 + i] = uint8_t(statedLength >> (8 * i));
    std::copy(stream.begin(), stream.end(), file.begin() + 5);
    return file;
}

TEST(ChunkFileReader, HandPackedFileLoadsItsTree)
{
    RecordingSink sink;
    ScratchFolder folder;
    // The stated length 10 matches what the stream decodes to.
    std::string name = folder.write("packed.kcx", packedByHand(10, TREE_STREAM));
    ChunkFileReaderManager manager(name.c_str());
    EXPECT_EQ(sink.count(), 0u);
    // The loaded data is the decoded tree alone.
    EXPECT_EQ(manager.getData(), (Bytes{0x01, 0x00, 0x0A, 0, 0, 0, 0x07, 0, 0, 0}));
    ChunkFileReader root(&manager);
    EXPECT_EQ(root.getId(), 1);
    EXPECT_EQ(root.readInt(), 7);
}

// A compressed file whose stream or stated length is wrong says that it is
// damaged, and leaves the manager empty rather than holding part of a tree.
TEST(ChunkFileReader, DamagedCompressedFilesSayTheyAreDamaged)
{
    DamagedFiles::expect();
    Bytes badCrc = TREE_STREAM;
    badCrc[10] ^= 0x01;  // the block's CRC no longer matches its bytes
    Bytes badBlock = TREE_STREAM;
    badBlock[20] ^= 0xFF;  // inside the block's coded bytes
    // Dropping the last six bytes leaves a stream with no complete end.
    const Bytes cutStream(TREE_STREAM.begin(), TREE_STREAM.end() - 6);
    // ChunkBuilder makes the same ten bytes TREE_STREAM decodes to.
    Bytes tree = ChunkBuilder().begin(1).i32(7).end().tree();  // the same 10 bytes
    Bytes corrupt = ChunkBuilder::compressedFile(tree);
    // A flipped byte in the middle of a library-made file, far from its header.
    corrupt[corrupt.size() / 2] ^= 0x55;
    struct Case {
        const char* what;
        Bytes file;
    };
    // The stated length must equal the decoded size exactly; one more, one less and 0 are all
    // refused, as are a missing, cut, altered or foreign stream.
    const Case cases[] = {
        {"stated length one short", packedByHand(9, TREE_STREAM)},
        {"stated length one long", packedByHand(11, TREE_STREAM)},
        {"stated length 0", packedByHand(0, TREE_STREAM)},
        {"block CRC changed", packedByHand(10, badCrc)},
        {"block bytes changed", packedByHand(10, badBlock)},
        {"stream cut short", packedByHand(10, cutStream)},
        {"flag without length", {0x01, 0x0A, 0x00}},
        {"length without stream", packedByHand(10, {})},
        {"not bzip2 at all", packedByHand(10, {'n', 'o', 'p', 'e'})},
        // A hostile length is refused before anything is allocated for it.
        {"length 0xFFFFFFFF", packedByHand(0xFFFFFFFFu, TREE_STREAM)},
        {"length one past the limit", packedByHand(uint32_t(ChunkFileIo::MAX_DATA_SIZE) + 1, TREE_STREAM)},
        {"library-made stream, one byte changed", corrupt},
    };
    // Each case gets its own sink and folder, so its message count starts from zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        ScratchFolder folder;
        std::string name = folder.write("bad.kcx", c.file);
        ChunkFileReaderManager manager(name.c_str());
        // A refused compressed file gives exactly one message.
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(sink.messages()[0].caption, "ChunkFileReaderManager: ");
        EXPECT_EQ(sink.messages()[0].text, DAMAGED + name);
        // Nothing of a partly decoded tree is kept.
        EXPECT_FALSE(manager.hasData());
        // A reader on a refused file reads zeros, as on a missing file.
        ChunkFileReader root(&manager);
        EXPECT_EQ(root.getId(), 0);
        EXPECT_EQ(root.readInt(), 0);
    }
}

TEST(ChunkFileReader, TruncatedFileReadsZeroPastItsEnd)
{
    RecordingSink sink;
    ScratchFolder folder;
    // The root says 14 bytes, the file holds 8 after the flag: one int and
    // half of the next.
    std::string name = folder.write("cut.kcx", {0x00, 0x01, 0x00, 0x0E, 0, 0, 0, 0x07, 0, 0, 0, 0x09, 0x09});
    ChunkFileReaderManager manager(name.c_str());
    EXPECT_EQ(sink.count(), 0u);
    ChunkFileReader root(&manager);
    EXPECT_EQ(root.getId(), 1);
    // The root's end is clamped to the data's 12 bytes, not the 14 it claims.
    EXPECT_EQ(root.getEnd(), 12u);
    EXPECT_EQ(root.readInt(), 7);
    // Two bytes remain, but a four-byte int does not fit, so nothing of them is read and 0 comes
    // back.
    EXPECT_EQ(root.readInt(), 0);  // two bytes left: nothing of them
    EXPECT_EQ(root.readInt(), 0);
    EXPECT_TRUE(manager.hasFailed());
    ChunkFileReader child;
    // The clamped root has no room for a child.
    EXPECT_FALSE(root.getNextChunk(child));
}

TEST(ChunkFileReader, ReadsStayInsideTheirChunk)
{
    ScratchFolder folder;
    ChunkBuilder b;
    // Root 1 holding child 2 (int 5) and child 3 (int 6).
    b.begin(1).begin(2).i32(5).end().begin(3).i32(6).end().end();
    std::string name = folder.write("inside.kcx", ChunkBuilder::rawFile(b.tree()));
    ChunkFileReaderManager manager(name.c_str());
    ChunkFileReader root(&manager);
    ChunkFileReader child;
    ASSERT_TRUE(root.getNextChunk(child));
    // Four bytes follow the child's header.
    EXPECT_EQ(child.remaining(), 4u);
    // canRead takes a count and an element size: one int of 4 bytes fits, two (8 bytes) do not.
    EXPECT_TRUE(child.canRead(1, 4));
    EXPECT_FALSE(child.canRead(2, 4));
    EXPECT_EQ(child.readInt(), 5);
    // The next bytes are chunk 3's header; a read of chunk 2 must not see them.
    EXPECT_EQ(child.readShort(), 0);
    EXPECT_TRUE(manager.hasFailed());
    // The walk still finds chunk 3 from chunk 2's stated end.
    ASSERT_TRUE(root.getNextChunk(child));
    EXPECT_EQ(child.getId(), 3);
    EXPECT_EQ(child.readInt(), 6);
}

// Damaged sizes: every walk ends, moves forward only and reads inside the data.
TEST(ChunkFileReader, DamagedChildSizesEndTheWalk)
{
    struct Case {
        const char* what;
        Bytes tree;
        std::vector<int> ids;  // children the walk hands out
        bool failed;
    };
    // Each case's children sit inside a root with id 1.
    auto build = [](auto fill) {
        ChunkBuilder b;
        b.begin(1);
        fill(b);
        b.end();
        return b.tree();
    };
    // header writes an id and a size as given, without checking them; an oversized child is still
    // handed out but trimmed to its parent's end, and whatever follows it is not reached.
    const Case cases[] = {
        {"size 0 would stand still", build([](ChunkBuilder& b) { b.header(2, 0).i32(0); }), {}, true},
        {"size 5 would go back into its header", build([](ChunkBuilder& b) { b.begin(7).end().header(2, 5).i32(0); }), {7}, true},
        {"size 2 is the unpatched placeholder", build([](ChunkBuilder& b) { b.header(2, 2).header(3, 6); }), {}, true},
        {"size past the parent's end", build([](ChunkBuilder& b) { b.header(2, 1000).i32(0).header(3, 6); }), {2}, true},
        {"size 0xFFFFFFFF", build([](ChunkBuilder& b) { b.header(2, 0xFFFFFFFFu).header(3, 6); }), {2}, true},
        {"tail too short for a header", build([](ChunkBuilder& b) { b.begin(4).end().u8(0).u8(0).u8(0); }), {4}, true},
        {"sound tree", build([](ChunkBuilder& b) { b.begin(4).end().begin(5).end(); }), {4, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        std::string name = folder.write("sizes.kcx", ChunkBuilder::rawFile(c.tree));
        ChunkFileReaderManager manager(name.c_str());
        ChunkFileReader root(&manager);
        ChunkFileReader child, grandchild;
        std::vector<int> ids;
        size_t lastStart = 0;
        // The guard stops a walk that never ends after 100 children, so the test fails rather than
        // hangs.
        for (int guard = 0; guard < 100 && root.getNextChunk(child); ++guard) {
            // Each child starts after the one before it.
            EXPECT_GT(child.getStart(), lastStart);
            // A child never reaches past its parent's end.
            EXPECT_LE(child.getEnd(), root.getEnd());
            lastStart = child.getStart();
            ids.push_back(child.getId());
            // The grandchild walk runs too, so each child's own bounds are checked.
            while (child.getNextChunk(grandchild)) {
                EXPECT_LE(grandchild.getEnd(), child.getEnd());
            }
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(manager.hasFailed(), c.failed);
        // Once ended, the walk stays ended.
        EXPECT_FALSE(root.getNextChunk(child));
    }
}

TEST(ChunkFileReader, RootSmallerThanItsHeaderHasNoFieldsOrChildren)
{
    ScratchFolder folder;
    // The root claims 3 bytes, less than its header; the child header after it is not read.
    std::string name = folder.write("tiny.kcx", {0x00, 0x01, 0x00, 0x03, 0, 0, 0, 0x02, 0x00, 0x06, 0, 0, 0});
    ChunkFileReaderManager manager(name.c_str());
    ChunkFileReader root(&manager);
    EXPECT_EQ(root.getId(), 1);
    // Failure is set as soon as the root is made.
    EXPECT_TRUE(manager.hasFailed());
    EXPECT_EQ(root.readInt(), 0);
    ChunkFileReader child;
    EXPECT_FALSE(root.getNextChunk(child));
}

TEST(ChunkFileReader, SpareReaderWithoutManagerReadsNothing)
{
    // A reader made without a manager reads zeros, has no children and no room.
    ChunkFileReader spare;
    EXPECT_EQ(spare.readInt(), 0);
    EXPECT_EQ(spare.readFloat(), 0.0f);
    ChunkFileReader other;
    EXPECT_FALSE(spare.getNextChunk(other));
    // With no manager there is nothing to mark failed.
    EXPECT_FALSE(spare.hasFailed());
    EXPECT_EQ(spare.remaining(), 0u);
}

// --- damage said by the loader ---

// Once a loader has read what it wanted, a damaged file gets one warning
// under the loader's caption, naming the file; a whole one gets none, and a
// file whose loading already said something gets nothing more.
TEST(ChunkFileReader, DamageIsReportedOnceUnderTheLoadersCaption)
{
    DamagedFiles::expect();
    ScratchFolder folder;
    // The one-chunk tree with the int 7.
    const Bytes seven = ChunkBuilder().begin(1).i32(7).end().tree();  // 01 00 0A 00 00 00 07 00 00 00
    struct Case {
        const char* what;
        Bytes file;
        // What the loader reads in each case before damage is asked for.
        std::function<void(ChunkFileReader&)> read;
        bool damaged;
    };
    // Whole files read inside their chunks give no damage; a read past the end, a count that does
    // not fit, a child past its parent and a root claiming more than the data all do, even when
    // the wanted read succeeded.
    const Case cases[] = {
        {"whole, read whole", ChunkBuilder::rawFile(seven), [](ChunkFileReader& root) { root.readInt(); }, false},
        {"whole, a count that fits", ChunkBuilder::rawFile(seven),
         [](ChunkFileReader& root) { root.canRead(1, 4); }, false},
        {"a read past its chunk", ChunkBuilder::rawFile(seven),
         [](ChunkFileReader& root) {
             root.readInt();
             root.readShort();
         }, true},
        {"a count its chunk cannot hold", ChunkBuilder::rawFile(seven),
         [](ChunkFileReader& root) { root.canRead(2, 4); }, true},
        {"a child past its parent's end", {0x00, 0x01, 0x00, 0x0C, 0, 0, 0, 0x02, 0x00, 0x64, 0, 0, 0},
         [](ChunkFileReader& root) {
             ChunkFileReader child;
             while (root.getNextChunk(child)) {
             }
         },
         true},
        {"root size 0xFFFFFFFF", {0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0, 0, 0},
         [](ChunkFileReader& root) { root.readInt(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        // Each case writes its file under the same name.
        const std::string name = folder.write("file.kcx", c.file);
        // The counter is taken before the load, so only this case's warnings are counted.
        const size_t before = damagedFileWarnings();
        ChunkFileReaderManager manager(name.c_str());
        ChunkFileReader root(&manager);
        c.read(root);
        // reportDamage returns true only when it gives the warning.
        EXPECT_EQ(manager.reportDamage("Loader"), c.damaged);
        // A second call gives nothing: the damage is said once.
        EXPECT_FALSE(manager.reportDamage("Loader"));
        if (c.damaged) {
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].caption, "Loader");
            EXPECT_EQ(sink.messages()[0].text, DAMAGED + name);
            EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
        } else {
            EXPECT_EQ(sink.count(), 0u);
        }
        // Exactly one damaged-file warning for a damaged case, none for a whole one.
        EXPECT_EQ(damagedFileWarnings() - before, c.damaged ? 1u : 0u);
    }
    // Unreadable, or a broken compressed stream: the manager's own message is
    // the file's one message.
    Bytes broken = ChunkBuilder::compressedFile(seven);
    broken[broken.size() / 2] ^= 0x55;
    // A missing file and a broken stream, each already warned about by the manager.
    for (const std::string& name : {folder.path("none.kcx"), folder.write("broken.kcx", broken)}) {
        RecordingSink sink;
        ChunkFileReaderManager manager(name.c_str());
        ChunkFileReader root(&manager);
        root.readInt();
        // The manager has spoken already, so reportDamage stays silent and returns false.
        EXPECT_FALSE(manager.reportDamage("Loader"));
        ASSERT_EQ(sink.count(), 1u);
        // The one message keeps the manager's caption, not the loader's.
        EXPECT_EQ(sink.messages()[0].caption, "ChunkFileReaderManager: ");
    }
}
