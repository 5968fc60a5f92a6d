// Memory streams of cooked bytes: how the buffer grows, reads that stop at the end and stay
// failed, stores that would pass 2^31 bytes, and clones that outlive their source.

#include "physics/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace MemoryStreamTestLocal
{
using Physics::MemoryReadStream;
using Physics::MemoryStream;
using Physics::MemoryWriteStream;

TEST(MemoryStream, GrowsToFourKilobytesThenByCapacityPlusSizePlusStore)
{
    struct Case
    {
        std::vector<uint32_t> stores;
        uint32_t capacity;
        uint32_t growths;
    };
    // A first store gets at least 4096 bytes, or its own size when larger, as with 10000. In the
    // last row 4000 + 200 = 4200 passes 4096, so the new capacity is 4096 + 4000 + 200 = 8296.
    const Case cases[] = {
        {{1}, 4096, 1},
        {{10000}, 10000, 1},
        {{4000, 96}, 4096, 1},          // exactly full: no growth
        {{4000, 200}, 4096 + 4000 + 200, 2},
    };
    const std::vector<uint8_t> bytes(10000, 0xAB);
    for (const Case& c : cases)
    {
        MemoryStream stream;
        uint32_t total = 0;
        for (uint32_t n : c.stores)
        {
            // No case may store more than the 10000 bytes the source vector holds.
            stream.StoreBuffer(bytes.data(), n);
            total += n;
        }
        const MemoryWriteStream& write = stream.GetWriteStream();
        EXPECT_EQ(write.GetCapacity(), c.capacity);
        EXPECT_EQ(write.GetGrowthCount(), c.growths);
        EXPECT_EQ(write.GetSize(), total);
        EXPECT_FALSE(write.hasFailed());
    }
}

TEST(MemoryStream, ReadsBackInOrderAndAReadPastTheEndGivesZeroAndStaysFailed)
{
    MemoryStream stream;
    stream.StoreByte(7).StoreWord(0x1234).StoreDword(0xDEADBEEFu).StoreFloat(1.5f).StoreDouble(-2.25);
    MemoryReadStream read;
    stream.CreateReadStream(read);
    EXPECT_EQ(read.GetSize(), 1u + 2 + 4 + 4 + 8);
    EXPECT_EQ(read.readByte(), 7);
    EXPECT_EQ(read.readWord(), 0x1234);
    EXPECT_EQ(read.readDword(), 0xDEADBEEFu);
    EXPECT_EQ(read.readFloat(), 1.5f);
    EXPECT_FALSE(read.hasFailed());
    // Four bytes are not a double: nothing is read and the cursor stays.
    MemoryReadStream shortRead(stream.GetWriteStream().GetBuffer(), 11);
    // Byte, word and dword take 1 + 2 + 4 = 7 of the 11 bytes, which leaves four for the double.
    shortRead.readByte();
    shortRead.readWord();
    shortRead.readDword();
    EXPECT_EQ(shortRead.readDouble(), 0.0);
    EXPECT_TRUE(shortRead.hasFailed());
    EXPECT_EQ(shortRead.GetPosition(), 7u);
    EXPECT_EQ(shortRead.readByte(), 0);  // sticky, though a byte remains
    // Each reader keeps its own cursor and failure state, so this one still reads the double at
    // offset 11 after the other has failed.
    EXPECT_EQ(read.readDouble(), -2.25);
    EXPECT_FALSE(read.hasFailed());

    MemoryStream empty;
    MemoryReadStream none;
    // With nothing stored there is no buffer: the reader starts on null with size 0, and a read
    // has to fail without touching the pointer.
    empty.CreateReadStream(none);
    EXPECT_EQ(none.GetStart(), nullptr);
    EXPECT_EQ(none.GetSize(), 0u);
    EXPECT_EQ(none.readDword(), 0u);
    EXPECT_TRUE(none.hasFailed());
}

TEST(MemoryStream, AStorePastTwoGigabytesFailsWithoutWriting)
{
    MemoryStream stream;
    stream.StoreDword(1);
    uint8_t byte = 0;
    // The count alone decides; nothing is read from the source.
    stream.StoreBuffer(&byte, 0x80000000u);
    EXPECT_TRUE(stream.GetWriteStream().hasFailed());
    EXPECT_EQ(stream.GetWriteStream().GetSize(), 4u);
    // The failure sticks for stores as well: four bytes that would fit are refused until Clear
    // resets both the failure and the size.
    stream.StoreDword(2);
    EXPECT_EQ(stream.GetWriteStream().GetSize(), 4u);
    stream.GetWriteStream().Clear();
    EXPECT_FALSE(stream.GetWriteStream().hasFailed());
    EXPECT_EQ(stream.GetWriteStream().GetSize(), 0u);
}

TEST(MemoryStream, ACloneKeepsItsBytesAfterTheSourceIsGone)
{
    auto source = std::make_unique<MemoryStream>();
    source->StoreDword(0x01020304u).StoreDword(0x05060708u);
    // Clone returns a raw pointer that the caller owns.
    std::unique_ptr<MemoryStream> clone(source->Clone());
    ASSERT_NE(clone, nullptr);
    // The source goes before the first read, so a clone that shared its buffer would be reading
    // freed memory here.
    source.reset();
    // The clone holds eight bytes but reports the source's full capacity and growth count, not a
    // buffer trimmed to its contents.
    EXPECT_EQ(clone->GetWriteStream().GetCapacity(), 4096u);
    EXPECT_EQ(clone->GetWriteStream().GetGrowthCount(), 1u);
    MemoryReadStream read;
    clone->CreateReadStream(read);
    EXPECT_EQ(read.readDword(), 0x01020304u);
    EXPECT_EQ(read.readDword(), 0x05060708u);

    // extra starts at 1 so that the zero must come from the call. The footprint counts the
    // capacity of 4096, not the eight bytes stored.
    uint32_t bytes = 0, extra = 1;
    clone->GetMemoryFootprint(bytes, extra);
    EXPECT_EQ(bytes, sizeof(MemoryStream) + 4096);
    EXPECT_EQ(extra, 0u);
}
}
