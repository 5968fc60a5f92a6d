/*
 * Checks the byte-order helpers, the bounds-checked ByteReader and the appending ByteWriter on
 * small buffers with known bytes. The reader walks over memory it is given and answers a read past
 * the end with false or a fallback value. The writer works on the caller's vector, and the last
 * test reads its output back through a reader.
 */
#include "base/binary/ByteReader.h"
#include "base/binary/ByteWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using YDBase::ByteReader;
using YDBase::ByteWriter;

TEST(LittleEndianTest, ValuesRoundTripThroughKnownBytes)
{
    uint8_t bytes[8];
    YDBase::StoreLE<uint32_t>(bytes, 0x20464647u);
    // The lowest byte, 0x47 or 'G', comes first in memory, and the highest, 0x20, is the blank at
    // the end.
    EXPECT_EQ(0, std::memcmp(bytes, "GFF ", 4));
    EXPECT_EQ(YDBase::FourCC("GFF "), 0x20464647u);
    EXPECT_EQ(YDBase::FourCC("V4.0"), 0x302E3456u);

    YDBase::StoreLE<float>(bytes, 1.0f);
    EXPECT_EQ(bytes[3], 0x3F);
    EXPECT_EQ(bytes[2], 0x80);
    YDBase::StoreBE<uint16_t>(bytes, 0x1234);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(YDBase::LoadBE<uint16_t>(bytes), 0x1234);
    YDBase::StoreLE<int64_t>(bytes, -2);
    EXPECT_EQ(YDBase::LoadLE<int64_t>(bytes), -2);
    EXPECT_EQ(YDBase::ByteSwap64(0x0102030405060708ull), 0x0807060504030201ull);
}

TEST(ByteReaderTest, SequentialReadsAdvanceAndStopAtTheEnd)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    ByteReader reader(bytes, sizeof(bytes));
    EXPECT_EQ(reader.Read<uint16_t>(), 0x0201);
    EXPECT_EQ(reader.Read<uint32_t>(), 0x06050403u);
    EXPECT_TRUE(reader.Ok());
    uint32_t value = 0xDEADBEEF;
    // Only one byte is left: the read fails, keeps the output and does not move.
    EXPECT_FALSE(reader.Read(value));
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_EQ(reader.Position(), 6u);
    EXPECT_FALSE(reader.Ok());
    // A failed read does not block later ones: the byte at position 6 is still there for a smaller
    // type.
    EXPECT_EQ(reader.Read<uint8_t>(), 0x07);
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(ByteReaderTest, AbsoluteReadsAreCheckedWithoutWrapping)
{
    const uint8_t bytes[16] = {0xAA, 0xBB, 0xCC, 0xDD};
    const ByteReader reader(bytes, sizeof(bytes));
    EXPECT_EQ(reader.ReadAt<uint32_t>(0, 7), 0xDDCCBBAAu);
    // 12 + 4 = 16 ends exactly at the end of the data. From 13 the read would need a byte too
    // many, so the fallback 7 comes back.
    EXPECT_EQ(reader.ReadAt<uint32_t>(12, 7), 0u);
    EXPECT_EQ(reader.ReadAt<uint32_t>(13, 7), 7u);
    // Offsets near the top of the 32- and 64-bit ranges must not wrap into the buffer.
    EXPECT_EQ(reader.ReadAt<uint32_t>(0xFFFFFFFFu, 7), 7u);
    EXPECT_EQ(reader.ReadAt<uint32_t>(std::numeric_limits<uint64_t>::max() - 1, 7), 7u);
    // In 64 bits this sum would wrap round to 7 and seem to fit.
    EXPECT_FALSE(reader.Contains(8, std::numeric_limits<uint64_t>::max()));
    EXPECT_TRUE(reader.Contains(16, 0));
    EXPECT_TRUE(reader.BytesAt(10, 7).empty());
    EXPECT_EQ(reader.BytesAt(2, 2).size(), 2u);
}

TEST(ByteReaderTest, NullDataIsEmpty)
{
    // Null data counts as no data, whatever size is passed with it.
    ByteReader reader(nullptr, 100);
    EXPECT_EQ(reader.Size(), 0u);
    EXPECT_FALSE(reader.Skip(1));
    EXPECT_EQ(reader.ReadAt<uint8_t>(0, 9), 9);
}

TEST(ByteWriterTest, AppendsAlignsAndPatchesInPlace)
{
    std::vector<uint8_t> bytes;
    ByteWriter writer(bytes);
    writer.Write<uint8_t>(1);
    EXPECT_EQ(writer.Align(4, 0xFF), 3u);
    writer.Write<uint32_t>(0x11223344);
    writer.Write<double>(0.5);
    // 1 byte, 3 of padding, 4 and 8 make 16.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[4], 0x44);

    EXPECT_TRUE(writer.WriteAt<uint16_t>(14, 0xBEEF));
    // 14 + 4 is past the 16 bytes; patching is refused and does not grow the vector.
    EXPECT_FALSE(writer.WriteAt<uint32_t>(14, 1));
    EXPECT_EQ(bytes.size(), 16u);

    const ByteReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.ReadAt<uint32_t>(4, 0), 0x11223344u);
    EXPECT_EQ(reader.ReadAt<uint16_t>(14, 0), 0xBEEF);

    // Seeking past the end is allowed: after the next write, bytes 16 to 19 are zeros and the 9 is
    // at 20.
    writer.Seek(20);
    writer.Write<uint8_t>(9);
    ASSERT_EQ(bytes.size(), 21u);
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(bytes[20], 9);
}
