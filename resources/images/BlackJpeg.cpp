/*
 * Builds a complete one-channel baseline JPEG in memory, without an image library. EncodeBlackJpeg
 * appends the marker segments to a vector, then codes the blocks through PutDc and JpegBitWriter,
 * which append to that same vector. The code tables at the top must agree with the Huffman
 * segments written into the file, because a decoder knows just those segments.
 */
#include "resources/images/BlackJpeg.h"

namespace YDFileAccess
{
namespace
{
// The standard luminance DC table: code lengths per length 1..16, then the categories 0..11.
constexpr uint8_t kDcLengthCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// Its codes by category, as (code, length).
constexpr uint16_t kDcCodes[12] = {0x0, 0x2, 0x3, 0x4, 0x5, 0x6, 0xE, 0x1E, 0x3E, 0x7E, 0xFE, 0x1FE};
constexpr uint8_t kDcCodeLengths[12] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9};
// Every coefficient is quantised by 8: a black block's DC of -1024 becomes -128.
constexpr uint8_t kQuantiser = 8;
constexpr int32_t kBlackDc = -1024 / kQuantiser;

class JpegBitWriter
{
public:
    explicit JpegBitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void Put(uint32_t bits, int32_t count)
    {
        for (int32_t i = count - 1; i >= 0; --i)
        {
            m_byte = static_cast<uint8_t>((m_byte << 1) | ((bits >> i) & 1u));
            if (++m_filled == 8)
                Emit();
        }
    }
    // Pads the last byte with one-bits.
    void Finish()
    {
        // Emit resets m_filled, so the loop stops at the byte boundary and adds nothing when the
        // data already ends on one.
        while (m_filled != 0)
            Put(1, 1);
    }

private:
    void Emit()
    {
        m_out.push_back(m_byte);
        // Inside the coded data a 0xFF would read as the start of a marker; the zero byte after it
        // marks it as data.
        if (m_byte == 0xFF)
            m_out.push_back(0x00);
        m_byte = 0;
        m_filled = 0;
    }
    std::vector<uint8_t>& m_out;
    uint8_t m_byte = 0;
    int32_t m_filled = 0;
};

void PutSegmentHeader(std::vector<uint8_t>& out, uint8_t marker, uint16_t length)
{
    out.push_back(0xFF);
    out.push_back(marker);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length & 0xFF));
}

// The tables end at category 11, so the magnitude of the difference must not exceed 2047.
void PutDc(JpegBitWriter& bits, int32_t difference)
{
    int32_t category = 0;
    for (int32_t magnitude = difference < 0 ? -difference : difference; magnitude != 0; magnitude >>= 1)
        ++category;
    bits.Put(kDcCodes[category], kDcCodeLengths[category]);
    if (category > 0)
    {
        // Negative values are shifted so that their top bit is 0, which tells a decoder the sign.
        // For -128 the category is 8: code 0x3E in 6 bits, then -128 + 256 - 1 = 127 in 8 bits.
        const int32_t extra = difference < 0 ? difference + (1 << category) - 1 : difference;
        bits.Put(static_cast<uint32_t>(extra), category);
    }
}
}

std::vector<uint8_t> EncodeBlackJpeg(int32_t width, int32_t height)
{
    std::vector<uint8_t> out;
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        return out;
    out = {0xFF, 0xD8};

    // A segment's length counts its own two bytes: 2 + 1 + 64 = 67.
    PutSegmentHeader(out, 0xDB, 67);
    out.push_back(0x00);
    out.insert(out.end(), 64, kQuantiser);

    PutSegmentHeader(out, 0xC0, 11);
    out.push_back(8);
    out.push_back(static_cast<uint8_t>(height >> 8));
    out.push_back(static_cast<uint8_t>(height & 0xFF));
    out.push_back(static_cast<uint8_t>(width >> 8));
    out.push_back(static_cast<uint8_t>(width & 0xFF));
    out.push_back(1);
    out.push_back(1);
    out.push_back(0x11);
    out.push_back(0);

    PutSegmentHeader(out, 0xC4, 2 + 1 + 16 + 12);
    out.push_back(0x00);
    out.insert(out.end(), kDcLengthCounts, kDcLengthCounts + 16);
    for (uint8_t category = 0; category < 12; ++category)
        out.push_back(category);
    // The AC table needs one symbol only: end of block, with the one-bit code 0.
    PutSegmentHeader(out, 0xC4, 2 + 1 + 16 + 1);
    out.push_back(0x10);
    out.push_back(1);
    out.insert(out.end(), 15, 0);
    out.push_back(0x00);

    PutSegmentHeader(out, 0xDA, 8);
    out.push_back(1);
    out.push_back(1);
    out.push_back(0x00);
    out.push_back(0);
    out.push_back(63);
    out.push_back(0);

    JpegBitWriter bits(out);
    // Sides round up to whole blocks: 9 x 8 pixels need 2 * 1 blocks.
    const int64_t blocks = static_cast<int64_t>((width + 7) / 8) * ((height + 7) / 8);
    for (int64_t block = 0; block < blocks; ++block)
    {
        // DC values are coded as the difference from the previous block, so every block after the
        // first takes three bits: code 00 and the end-of-block 0.
        PutDc(bits, block == 0 ? kBlackDc : 0);
        bits.Put(0, 1);
    }
    bits.Finish();
    // Written past the bit writer, which would put a zero after the 0xFF; Finish must have flushed
    // the last bits before.
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}
}
