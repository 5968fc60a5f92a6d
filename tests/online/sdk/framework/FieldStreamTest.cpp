// The field stream: big-endian numbers and biased text lengths, the sticky error and texts cut to
// their destination.
#include "online/sdk/framework/FieldStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Vosk::FieldBuffer;
using Vosk::FieldReader;
using Vosk::FieldWriter;

TEST(FieldStream, NumbersAndTextsRoundTrip)
{
    uint8_t bytes[64];
    FieldBuffer buffer(bytes, sizeof bytes);
    FieldWriter writer(buffer);
    // The value is wider than a short, so only its low 16 bits are stored: 0x12345 goes out as 23
    // 45 and reads back as 0x2345.
    writer.PutShort(0x12345);
    writer.PutLong(0xDEADBEEFu);
    writer.PutString("");
    // A length is stored with 0x80000000 added, so the empty text before is 80 00 00 00 with no
    // bytes after it, and these 11 characters start with 80 00 00 0B.
    writer.PutString("hello world");
    writer.PutString(nullptr);
    writer.PutShort(7);
    ASSERT_EQ(buffer.error, 0);
    const uint8_t head[] = {0x23, 0x45, 0xDE, 0xAD, 0xBE, 0xEF, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x0B};
    EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);

    FieldReader reader(buffer);
    uint16_t s = 0;
    uint32_t l = 0;
    // The capacity passed to GetText leaves out the terminator, so a capacity of 5 needs 6 bytes
    // here.
    char text[6];
    EXPECT_TRUE(reader.GetShort(s));
    EXPECT_EQ(s, 0x2345);
    EXPECT_TRUE(reader.GetLong(l));
    EXPECT_EQ(l, 0xDEADBEEFu);
    EXPECT_TRUE(reader.GetText(text, 5));
    EXPECT_STREQ(text, "");
    // Cut to the capacity; the next field still reads.
    EXPECT_TRUE(reader.GetText(text, 5));
    EXPECT_STREQ(text, "hello");
    EXPECT_TRUE(reader.GetText(text, 5));
    EXPECT_TRUE(reader.GetShort(s));
    EXPECT_EQ(s, 7);
    EXPECT_EQ(buffer.error, 0);
}

TEST(FieldStream, TheErrorSticks)
{
    uint8_t bytes[3] = {0xAB, 0xCD, 0xEF};
    FieldBuffer buffer(bytes, sizeof bytes, sizeof bytes);
    FieldReader reader(buffer);
    uint16_t s = 1;
    EXPECT_TRUE(reader.GetShort(s));
    // One byte is left, so the short fails, sets s to 0 and leaves that byte unread for GetBytes
    // below.
    EXPECT_FALSE(reader.GetShort(s));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(buffer.error, Vosk::FieldErrorPastEnd);
    EXPECT_FALSE(reader.GetShort(s));
    EXPECT_EQ(s, 0);
    int32_t biased = 0;
    EXPECT_FALSE(reader.GetBiasedLong(biased));
    // A failed read yields a raw 0, and taking off the bias of 0x80000000 turns it into INT32_MIN.
    EXPECT_EQ(biased, INT32_MIN);
    // Bytes that are there are still copied.
    uint8_t last = 0;
    EXPECT_TRUE(reader.GetBytes(&last, 1));
    EXPECT_EQ(last, 0xEF);
}

TEST(FieldStream, BadTextLengthsFailWithoutReading)
{
    const uint8_t cases[][8] = {
        {0x00, 0x00, 0x00, 0x02, 'a', 'b', 0, 0}, // no bias: a negative length
        {0x80, 0x00, 0x00, 0x09, 'a', 'b', 0, 0}, // runs past the end
        {0x80, 0x00, 0x00, 0x00, 0, 0, 0, 0},     // cut inside the prefix (3 bytes given)
    };
    const uint32_t sizes[] = {6, 6, 3};
    for (size_t i = 0; i < 3; ++i)
    {
        FieldBuffer buffer(const_cast<uint8_t*>(cases[i]), sizes[i], sizes[i]);
        FieldReader reader(buffer);
        // The filler shows that a failed GetText itself empties the destination.
        char text[8] = "xxxxxxx";
        EXPECT_FALSE(reader.GetText(text, 7)) << i;
        EXPECT_STREQ(text, "") << i;
        EXPECT_EQ(buffer.error, Vosk::FieldErrorPastEnd) << i;
    }
}

TEST(FieldStream, ATextThatDoesNotFitLeavesNoHalfField)
{
    uint8_t bytes[10];
    FieldBuffer buffer(bytes, sizeof bytes);
    FieldWriter writer(buffer);
    writer.PutShort(1);
    // The short leaves 8 bytes and this field needs 4 + 13 = 17. The prefix alone would fit, so a
    // mark still at 2 proves that it was not left behind.
    writer.PutString("too long here");
    EXPECT_EQ(buffer.error, Vosk::FieldErrorPastEnd);
    EXPECT_EQ(buffer.writeMark, 2u);
}
}
