// PNG through zlib and JPEG through libjpeg into A8R8G8B8 texels (D3DXImageDecode.h).

#include "platform/d3d9/D3DXImageDecode.h"
#include "platform/d3d9/D3DXJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <zlib.h>

namespace
{
// The eight bytes that open a PNG file. D3DXIsPNG compares against them, and D3DXDecodePNG starts
// its chunk walk right behind them.
constexpr uint8_t kD3DXPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its numbers high byte first, so the word is put together by shifts whatever the
// host's byte order: 00 00 01 00 gives 256.
uint32_t D3DXPngWord(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// Picks whichever of left (a), above (b) and above-left (c) lies nearest to a + b - c. For a = 10,
// b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and the answer is 20. Ties must
// go to a, then b, then c, or the decoded rows drift from what the encoder wrote.
uint8_t D3DXPaeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the per-row filters in place; `rows` holds each row's filter byte before its bytes.
bool D3DXPngUnfilter(std::vector<uint8_t>& rows, uint32_t height, size_t stride, uint32_t channels)
{
    const size_t line = stride + 1;
    for (uint32_t y = 0; y < height; ++y)
    {
        // Points behind the filter byte, so row[-1] is the filter and row[x] a data byte.
        uint8_t* row = rows.data() + size_t(y) * line + 1;
        const uint8_t* above = y > 0 ? row - line : nullptr;
        const uint8_t filter = row[-1];
        for (size_t x = 0; x < stride; ++x)
        {
            // The neighbour to the left is the same channel of the previous texel, hence the
            // distance of `channels` bytes. Neighbours outside the image count as 0. Since rows
            // are undone from the top and from the left, a, b and c are already final values here.
            const int a = x >= channels ? row[x - channels] : 0;
            const int b = above ? above[x] : 0;
            const int c = above && x >= channels ? above[x - channels] : 0;
            switch (filter)
            {
            case 0:
                break;
            case 1:
                row[x] = static_cast<uint8_t>(row[x] + a);
                break;
            case 2:
                row[x] = static_cast<uint8_t>(row[x] + b);
                break;
            case 3:
                // The average is taken on ints, so a + b keeps its ninth bit: 200 and 100 give
                // 150. Only the sum with the row byte wraps to eight bits.
                row[x] = static_cast<uint8_t>(row[x] + ((a + b) >> 1));
                break;
            case 4:
                row[x] = static_cast<uint8_t>(row[x] + D3DXPaeth(a, b, c));
                break;
            default:
                return false;
            }
        }
    }
    return true;
}

uint32_t D3DXArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// libjpeg only warns when the data ends early and pads the rest of the image; a cut file is
// refused like a cut PNG instead of showing grey rows.
void D3DXJpegWarning(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<D3DXJpegError*>(info->err)->cut = true;
}

// Everything that lives across the jump is plain data set before it, so longjmp skips no destructor.
bool D3DXJpegRun(jpeg_decompress_struct& info, D3DXJpegError& error, const uint8_t* data, size_t size,
                 D3DXDecodedImage& out, std::vector<uint8_t>& row)
{
    // Answers 0 on the first pass. A libjpeg error in the calls below comes back here through
    // D3DXJpegFail with 1 and ends as a refusal.
    if (setjmp(error.back))
        return false;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Checked between the header and the start of decompression, so an image over the limit is
    // refused before its texels are allocated. The product is taken in 64 bits because two 32-bit
    // sides could wrap.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK || info.image_width == 0 ||
        info.image_height == 0 || uint64_t(info.image_width) * info.image_height > kD3DXDecodeMaxTexels)
        return false;
    // Grey files are expanded to three equal channels by this, so the loop below needs only one
    // layout.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
        return false;
    out.width = info.output_width;
    out.height = info.output_height;
    out.texels.resize(size_t(out.width) * out.height);
    row.resize(size_t(out.width) * 3);
    while (info.output_scanline < info.output_height)
    {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on by the row
        // it delivers.
        const uint32_t y = info.output_scanline;
        JSAMPROW line = row.data();
        if (jpeg_read_scanlines(&info, &line, 1) != 1)
            return false;
        uint32_t* target = out.texels.data() + size_t(y) * out.width;
        for (uint32_t x = 0; x < out.width; ++x)
            target[x] = D3DXArgb(0xFF, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    // A file that ended early still gets here with padded rows; the flag set by D3DXJpegWarning
    // turns that into a refusal.
    return !error.cut;
}
}

bool D3DXIsPNG(const uint8_t* data, size_t size)
{
    return data && size >= sizeof kD3DXPngSignature && std::memcmp(data, kD3DXPngSignature, sizeof kD3DXPngSignature) == 0;
}

bool D3DXIsJPEG(const uint8_t* data, size_t size)
{
    // The start-of-image marker FF D8, followed by the FF that opens the next marker.
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool D3DXIsDDS(const uint8_t* data, size_t size)
{
    return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

bool D3DXDecodePNG(const uint8_t* data, size_t size, D3DXDecodedImage& out)
{
    out = {};
    if (!D3DXIsPNG(data, size))
        return false;
    size_t at = sizeof kD3DXPngSignature;
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> packed;
    bool header = false, ended = false;
    while (!ended)
    {
        // A chunk takes at least 12 bytes: length, type and checksum, four each. `at` never passes
        // `size`, so the subtraction cannot wrap.
        if (size - at < 12)
            return false;
        // The length counts the body alone. It is compared with what is left after the 12 fixed
        // bytes, not added to `at`, so a huge value cannot overflow the test.
        const uint32_t length = D3DXPngWord(data + at);
        if (length > size - at - 12)
            return false;
        const uint8_t* type = data + at + 4;
        const uint8_t* body = type + 4;
        // The checksum covers the type and the body but not the length, hence length + 4 bytes
        // starting at the type.
        const uLong crc = crc32(crc32(0, nullptr, 0), type, length + 4);
        // A damaged ancillary chunk is dropped, as readers commonly do; a damaged critical one
        // damages the image.
        const bool ancillary = (type[0] & 0x20) != 0;
        if (crc != D3DXPngWord(body + length))
        {
            if (!ancillary || !header)
                return false;
            at += size_t(length) + 12;
            continue;
        }
        if (std::memcmp(type, "IHDR", 4) == 0)
        {
            // The header must come first and only once, as the sizes of the buffers below depend
            // on it.
            if (header || length != 13)
                return false;
            width = D3DXPngWord(body);
            height = D3DXPngWord(body + 4);
            const uint8_t depth = body[8], colour = body[9];
            // Colour type 0 is grey, 2 RGB and 6 RGBA. The others, palette and grey with alpha,
            // give 0 channels and are refused below.
            channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
            if (width == 0 || height == 0 || uint64_t(width) * height > kD3DXDecodeMaxTexels || depth != 8 ||
                channels == 0 || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            header = true;
        }
        else if (!header)
            return false;
        else if (std::memcmp(type, "IDAT", 4) == 0)
            packed.insert(packed.end(), body, body + length);
        else if (std::memcmp(type, "IEND", 4) == 0)
            ended = true;
        else if (!ancillary)
            return false; // a critical chunk this reader does not know, e.g. a palette
        at += size_t(length) + 12;
    }
    const size_t stride = size_t(width) * channels;
    // Each row carries one filter byte before its data: 10 x 4 RGB texels need (30 + 1) * 4 = 124
    // bytes.
    const size_t expected = (stride + 1) * height;
    std::vector<uint8_t> rows(expected);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = packed.data();
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = rows.data();
    stream.avail_out = static_cast<uInt>(rows.size());
    const int inflated = inflate(&stream, Z_FINISH);
    // What counts is that every expected byte was produced. Output that fills up before the
    // stream's end is accepted; a stream that runs dry leaves avail_out above 0 and is refused.
    const bool complete = stream.avail_out == 0 && (inflated == Z_STREAM_END || inflated == Z_BUF_ERROR ||
                                                    inflated == Z_OK);
    inflateEnd(&stream);
    if (!complete || !D3DXPngUnfilter(rows, height, stride, channels))
        return false;
    out.width = width;
    out.height = height;
    out.texels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* source = rows.data() + size_t(y) * (stride + 1) + 1;
        uint32_t* target = out.texels.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x, source += channels)
            target[x] = channels == 1 ? D3DXArgb(0xFF, source[0], source[0], source[0])
                        : channels == 3 ? D3DXArgb(0xFF, source[0], source[1], source[2])
                                        : D3DXArgb(source[3], source[0], source[1], source[2]);
    }
    return true;
}

bool D3DXDecodeJPEG(const uint8_t* data, size_t size, D3DXDecodedImage& out)
{
    out = {};
    if (!D3DXIsJPEG(data, size))
        return false;
    jpeg_decompress_struct info{};
    D3DXJpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // The callbacks are replaced after jpeg_std_error, which fills in the defaults. They find the
    // D3DXJpegError again by casting the manager's address, so `manager` must stay its first
    // member.
    error.manager.error_exit = D3DXJpegFail;
    error.manager.emit_message = D3DXJpegWarning;
    error.manager.output_message = D3DXJpegNoMessage;
    jpeg_create_decompress(&info);
    // Owned here and not in D3DXJpegRun, so the jump back cannot skip its destructor.
    std::vector<uint8_t> row;
    const bool decoded = D3DXJpegRun(info, error, data, size, out, row);
    jpeg_destroy_decompress(&info);
    // A failure part of the way may leave sizes and some rows behind; the caller gets an empty
    // image instead.
    if (!decoded)
        out = {};
    return decoded;
}
