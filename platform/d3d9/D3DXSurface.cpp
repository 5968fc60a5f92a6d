// D3DXCreateTexture, D3DXLoadSurfaceFromSurface with its DXT1 encoder, and the image-file writers
// of D3DXSaveSurfaceToFileW and D3DXSaveTextureToFileW (D3DX9Tex.h). They work on the layer's own
// texels, under the device's lock, as the real library works on the driver's memory.

#include "platform/d3d9/Arguments.h"
#include "platform/d3d9/D3DX9Tex.h"
#include "platform/d3d9/D3DXJpeg.h"
#include "platform/d3d9/Objects.h"
#include "platform/win32/Files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace D3D9StandIn
{
namespace
{
// An image as 32-bit A8R8G8B8 words, rows top to bottom.
struct D3DXArgbImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> texels;
    // Taken from the source's format, not from the texels' values. It decides whether the TGA and
    // PNG writers store a fourth channel.
    bool alpha = false;
};

// Null for an object that is not the layer's own surface, or whose device is absent or gone.
// Callers can therefore use impl->device as soon as the answer is not null.
SurfaceImpl* D3DXSurfaceImpl(IDirect3DSurface9* surface)
{
    auto* impl = dynamic_cast<SurfaceImpl*>(BaseOf(surface));
    return impl && impl->device && !impl->device->gone ? impl : nullptr;
}

// DXT1 counts as having alpha because its three-colour blocks hold a transparent entry, so a DXT1
// surface saved as PNG or TGA gets an alpha channel even if all its texels are opaque.
bool D3DXHasAlpha(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A8B8G8R8 || format == D3DFMT_DXT1;
}

// The gate for everything that reaches D3DXTexelAt. A format added here needs a case there too, or
// its texels read as 0.
bool D3DXReadable(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_DXT1:
        return true;
    default:
        return false;
    }
}

// Repeats the top bits in the freed low ones so that the full range is reached: 31 becomes 255,
// and 16 becomes 128 | 4 = 132. Alpha is always 0xFF.
uint32_t D3DXExpand565(uint16_t colour)
{
    const uint32_t r = (colour >> 11) & 0x1F, g = (colour >> 5) & 0x3F, b = colour & 0x1F;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Drops the low bits without rounding, which makes it the exact inverse of D3DXExpand565: 132 >> 3
// is 16 again.
uint16_t D3DXPack565(uint32_t argb)
{
    return static_cast<uint16_t>((((argb >> 16) & 0xFF) >> 3) << 11 | (((argb >> 8) & 0xFF) >> 2) << 5 |
                                 ((argb & 0xFF) >> 3));
}

// (2a + b) / 3 per channel, as the four-colour palette of a DXT1 block mixes its end points.
uint32_t D3DXMixThirds(uint32_t a, uint32_t b)
{
    // The loop covers the three colour channels and alpha stays 0xFF. For 255 and 0 the result is
    // 170, and with the arguments exchanged 85, which is how the two middle palette entries are
    // made.
    uint32_t mixed = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        mixed |= (((2 * ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 3) & 0xFF) << shift;
    return mixed;
}

void D3DXDecodeDxt1Block(const uint8_t* block, uint32_t (&out)[16])
{
    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    // A block is two 565 end points and then 32 bits of indices, eight bytes in all. memcpy reads
    // them without asking for any alignment.
    std::memcpy(&c0, block, 2);
    std::memcpy(&c1, block + 2, 2);
    std::memcpy(&indices, block + 4, 4);
    uint32_t palette[4] = {D3DXExpand565(c0), D3DXExpand565(c1), 0, 0};
    // The order of the end points selects the mode: c0 > c1 means four opaque colours, anything
    // else three colours and a transparent black.
    if (c0 > c1)
    {
        palette[2] = D3DXMixThirds(palette[0], palette[1]);
        palette[3] = D3DXMixThirds(palette[1], palette[0]);
    }
    else
    {
        // In three-colour mode entry 2 is the plain average of the end points and stays opaque.
        palette[2] = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            palette[2] |= ((((palette[0] >> shift) & 0xFF) + ((palette[1] >> shift) & 0xFF)) / 2) << shift;
        palette[3] = 0;
    }
    // Two bits per texel, row by row from the lowest bits: the texel in column 1 of row 1 is
    // number 5 and uses bits 10 and 11.
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

// The squared distance over red, green and blue. Alpha does not take part, so the encoder chooses
// entries by colour alone.
uint32_t D3DXDistance(uint32_t a, uint32_t b)
{
    uint32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        sum += static_cast<uint32_t>(d * d);
    }
    return sum;
}

// One block from 16 colours: the smallest and largest value of each channel are the end points,
// ordered so that the block decodes in four-colour mode; each texel takes the nearest palette entry.
void D3DXEncodeDxt1Block(const uint32_t (&texels)[16], uint8_t* block)
{
    // Each channel starts at the opposite extreme, 255 for the smallest and 0 for the largest, so
    // the first texel replaces both.
    uint32_t low = 0x00FFFFFFu, high = 0;
    for (uint32_t texel : texels)
        for (int shift = 0; shift < 24; shift += 8)
        {
            const uint32_t value = (texel >> shift) & 0xFF;
            // Clears one channel and puts the new extreme in its place. Channels are tracked
            // apart, so an end point need not be a colour of the block: pure red and pure blue
            // texels give black and magenta.
            low = (low & ~(0xFFu << shift)) | (std::min(value, (low >> shift) & 0xFF) << shift);
            high = (high & ~(0xFFu << shift)) | (std::max(value, (high >> shift) & 0xFF) << shift);
        }
    uint16_t c0 = D3DXPack565(high), c1 = D3DXPack565(low);
    uint32_t indices = 0;
    if (c0 < c1)
        std::swap(c0, c1);
    // With equal end points the block would decode in three-colour mode, where index 3 is
    // transparent. All indices then stay 0, which is c0 in either mode.
    if (c0 != c1)
    {
        // Distances are measured to the expanded 565 colours, the ones a decoder will show, not to
        // the exact extremes.
        const uint32_t e0 = D3DXExpand565(c0), e1 = D3DXExpand565(c1);
        const uint32_t palette[4] = {e0, e1, D3DXMixThirds(e0, e1), D3DXMixThirds(e1, e0)};
        for (int i = 0; i < 16; ++i)
        {
            uint32_t best = 0;
            // Only a strictly smaller distance wins, so a tie keeps the lower index.
            for (uint32_t p = 1; p < 4; ++p)
                if (D3DXDistance(texels[i], palette[p]) < D3DXDistance(texels[i], palette[best]))
                    best = p;
            indices |= best << (2 * i);
        }
    }
    std::memcpy(block, &c0, 2);
    std::memcpy(block + 2, &c1, 2);
    std::memcpy(block + 4, &indices, 4);
}

// The texel (x, y) of readable texels as A8R8G8B8.
uint32_t D3DXTexelAt(const Texels& texels, uint32_t x, uint32_t y)
{
    if (texels.format == D3DFMT_DXT1)
    {
        // For DXT1 the rows are rows of 8-byte blocks. Texel (6, 5) lies in block (1, 1) at index
        // 1 * 4 + 2 = 6. The block is decoded anew for each texel asked for.
        uint32_t block[16];
        D3DXDecodeDxt1Block(texels.Row(y / 4) + size_t(x / 4) * 8, block);
        return block[(y % 4) * 4 + x % 4];
    }
    const uint8_t* at = texels.Row(y) + size_t(x) * DescribeFormat(texels.format).bytes;
    uint32_t word = 0;
    switch (texels.format)
    {
    case D3DFMT_A8R8G8B8:
        std::memcpy(&word, at, 4);
        return word;
    case D3DFMT_X8R8G8B8:
        std::memcpy(&word, at, 4);
        // The unused top byte may hold anything, so it is forced to opaque.
        return word | 0xFF000000u;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        std::memcpy(&word, at, 4);
        // Exchanges the lowest and the third byte, red and blue, and leaves alpha and green where
        // they are.
        word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFF) | ((word & 0xFF) << 16);
        return texels.format == D3DFMT_X8B8G8R8 ? word | 0xFF000000u : word;
    case D3DFMT_R8G8B8:
        // The three bytes lie in memory as blue, green, red.
        return 0xFF000000u | (uint32_t(at[2]) << 16) | (uint32_t(at[1]) << 8) | at[0];
    case D3DFMT_R5G6B5: {
        uint16_t value = 0;
        std::memcpy(&value, at, 2);
        return D3DXExpand565(value);
    }
    default:
        return 0;
    }
}

RECT D3DXWhole(const SurfaceImpl& surface)
{
    return RECT{0, 0, static_cast<LONG>(surface.desc.Width), static_cast<LONG>(surface.desc.Height)};
}

// Right and bottom are exclusive. An empty or reversed rectangle is refused, so callers may divide
// by its width and height. The casts are sound because right and bottom are known to be above 0 by
// then.
bool D3DXRectInside(const RECT& rect, const SurfaceImpl& surface)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= surface.desc.Width && static_cast<UINT>(rect.bottom) <= surface.desc.Height;
}

// Expects a rectangle that passed D3DXRectInside, a format that passed D3DXReadable and texels
// already brought up to date by ReadTexels; none of this is checked here.
void D3DXReadRect(const SurfaceImpl& surface, const RECT& rect, D3DXArgbImage& image)
{
    image.width = static_cast<uint32_t>(rect.right - rect.left);
    image.height = static_cast<uint32_t>(rect.bottom - rect.top);
    image.alpha = D3DXHasAlpha(surface.desc.Format);
    image.texels.resize(size_t(image.width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            image.texels[size_t(y) * image.width + x] =
                D3DXTexelAt(surface.texels, static_cast<uint32_t>(rect.left) + x, static_cast<uint32_t>(rect.top) + y);
}

// Writes an image, point-sampled to the rectangle's size, into the surface's texels.
void D3DXWriteRect(SurfaceImpl& surface, const RECT& rect, const D3DXArgbImage& image)
{
    const uint32_t w = static_cast<uint32_t>(rect.right - rect.left), h = static_cast<uint32_t>(rect.bottom - rect.top);
    // Coordinates are clamped first, which lets the block loop below ask for texels past the edge.
    const auto sample = [&](uint32_t x, uint32_t y) {
        x = std::min(x, w - 1);
        y = std::min(y, h - 1);
        // Rounds down to a source texel: 8 columns shrunk to 4 read columns 0, 2, 4 and 6, while 2
        // stretched to 4 read 0, 0, 1 and 1. At equal size this is a plain copy. The products are
        // 64-bit so that large sides cannot wrap.
        return image.texels[size_t(uint64_t(y) * image.height / h) * image.width + size_t(uint64_t(x) * image.width / w)];
    };
    if (surface.desc.Format != D3DFMT_DXT1)
    {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                WriteColour(surface.texels, static_cast<uint32_t>(rect.left) + x, static_cast<uint32_t>(rect.top) + y,
                            sample(x, y));
        return;
    }
    // Whole blocks: a block that reaches past the rectangle repeats its last row and column.
    for (uint32_t by = 0; by < (h + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx)
        {
            // A rectangle 6 rows high takes (6 + 3) / 4 = 2 block rows; rows 6 and 7 of the second
            // one are clamped to row 5.
            uint32_t texels[16];
            for (uint32_t i = 0; i < 16; ++i)
                texels[i] = sample(bx * 4 + i % 4, by * 4 + i / 4);
            // Dividing by 4 finds the right block only because D3DXLoadSurfaceFromSurface refuses
            // a DXT1 rectangle that does not start on one.
            D3DXEncodeDxt1Block(texels, surface.texels.Row(static_cast<uint32_t>(rect.top) / 4 + by) +
                                            size_t(static_cast<uint32_t>(rect.left) / 4 + bx) * 8);
        }
}

// Low byte first. A size of 3 writes an A8R8G8B8 word as blue, green, red and drops alpha, which
// is the order that TGA and BMP store.
void D3DXPutWord(std::vector<uint8_t>& bytes, uint32_t value, size_t size = 4)
{
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// High byte first, as PNG wants its lengths, sizes and checksums.
void D3DXPutBigWord(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> D3DXEncodeTga(const D3DXArgbImage& image)
{
    // Image type 2 is uncompressed true colour. These 12 bytes plus the sizes, the depth and the
    // descriptor make the 18-byte header.
    std::vector<uint8_t> file{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    D3DXPutWord(file, image.width, 2);
    D3DXPutWord(file, image.height, 2);
    file.push_back(image.alpha ? 32 : 24);
    // Top-left origin; with alpha, eight attribute bits.
    file.push_back(static_cast<uint8_t>(0x20 | (image.alpha ? 8 : 0)));
    for (uint32_t texel : image.texels)
        D3DXPutWord(file, texel, image.alpha ? 4 : 3);
    return file;
}

std::vector<uint8_t> D3DXEncodeBmp(const D3DXArgbImage& image)
{
    // BMP rows are padded to a multiple of four bytes: 5 texels take 15 bytes and are stored in
    // 16.
    const uint32_t rowBytes = (image.width * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * image.height;
    std::vector<uint8_t> file{'B', 'M'};
    // The texels start at byte 54, behind a 14-byte file header and a 40-byte information header.
    D3DXPutWord(file, 54 + dataBytes);
    D3DXPutWord(file, 0);
    D3DXPutWord(file, 54);
    D3DXPutWord(file, 40);
    D3DXPutWord(file, image.width);
    D3DXPutWord(file, image.height);
    D3DXPutWord(file, 1, 2);
    D3DXPutWord(file, 24, 2);
    for (int i = 0; i < 6; ++i)
        D3DXPutWord(file, 0);
    // A positive height means that the bottom row comes first. The test runs before the decrement,
    // so the unsigned counter visits row 0 and then stops.
    for (uint32_t y = image.height; y-- > 0;)
    {
        for (uint32_t x = 0; x < image.width; ++x)
            D3DXPutWord(file, image.texels[size_t(y) * image.width + x], 3);
        file.resize(file.size() + (rowBytes - image.width * 3), 0);
    }
    return file;
}

void D3DXPngChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, whereas the checksum also covers the four type bytes,
    // which is why `start` is taken after the length is written.
    D3DXPutBigWord(file, static_cast<uint32_t>(data.size()));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    D3DXPutBigWord(file, static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
}

std::vector<uint8_t> D3DXEncodePng(const D3DXArgbImage& image)
{
    const uint32_t channels = image.alpha ? 4 : 3;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(image.width * channels + 1) * image.height);
    for (uint32_t y = 0; y < image.height; ++y)
    {
        // Filter type 0: the row's bytes follow unfiltered.
        raw.push_back(0);
        for (uint32_t x = 0; x < image.width; ++x)
        {
            const uint32_t texel = image.texels[size_t(y) * image.width + x];
            raw.push_back(static_cast<uint8_t>(texel >> 16));
            raw.push_back(static_cast<uint8_t>(texel >> 8));
            raw.push_back(static_cast<uint8_t>(texel));
            if (image.alpha)
                raw.push_back(static_cast<uint8_t>(texel >> 24));
        }
    }
    // The worst-case size, so compress2 has room enough. It then sets packedSize to the bytes
    // really used, and the buffer is cut to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    // An empty file stands for failure; D3DXWriteFile turns it into D3DERR_INVALIDCALL.
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);
    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    D3DXPutBigWord(header, image.width);
    D3DXPutBigWord(header, image.height);
    // Eight bits per channel, colour type 6 (RGBA) or 2 (RGB), then compression, filter method and
    // interlacing, all 0.
    header.insert(header.end(), {8, static_cast<uint8_t>(image.alpha ? 6 : 2), 0, 0, 0});
    D3DXPngChunk(file, "IHDR", header);
    D3DXPngChunk(file, "IDAT", packed);
    D3DXPngChunk(file, "IEND", {});
    return file;
}

// Everything that lives across libjpeg's jump is plain data set before it.
bool D3DXJpegCompress(jpeg_compress_struct& info, D3DXJpegError& error, const D3DXArgbImage& image,
                      std::vector<uint8_t>& row, unsigned char*& memory, unsigned long& size)
{
    // An error raised by a libjpeg call below returns here through D3DXJpegFail, and the save is
    // given up.
    if (setjmp(error.back))
        return false;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set before this call. The quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    row.resize(size_t(image.width) * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height)
    {
        const uint32_t* source = image.texels.data() + size_t(info.next_scanline) * image.width;
        for (uint32_t x = 0; x < image.width; ++x)
        {
            row[x * 3] = static_cast<uint8_t>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(source[x]);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

std::vector<uint8_t> D3DXEncodeJpeg(const D3DXArgbImage& image)
{
    jpeg_compress_struct info{};
    D3DXJpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = D3DXJpegFail;
    error.manager.output_message = D3DXJpegNoMessage;
    jpeg_create_compress(&info);
    // The row and the output pointer live here, outside the function that is jumped back into, so
    // they can still be released after an error.
    std::vector<uint8_t> row;
    // Null with size 0 makes jpeg_mem_dest allocate the buffer itself, with malloc, hence the free
    // at the end.
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    const bool done = D3DXJpegCompress(info, error, image, row, memory, size);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file;
    if (done && memory)
        file.assign(memory, memory + size);
    std::free(memory);
    return file;
}

// The 128-byte DDS header of a 2D image: DXT1 or 32-bit A8R8G8B8 / X8R8G8B8 texels.
std::vector<uint8_t> D3DXDdsHeader(uint32_t width, uint32_t height, uint32_t levels, bool dxt1, bool alpha)
{
    std::vector<uint8_t> file;
    D3DXPutWord(file, 0x20534444);
    // The header's own size, without the four bytes of the "DDS " tag before it.
    D3DXPutWord(file, 124);
    // The flags have to agree with the fields below: DXT1 declares the byte size of the whole top
    // level, other formats the bytes of one row, and the level count is declared only when there
    // is more than one.
    const uint32_t flags = 0x1007 | (dxt1 ? 0x80000 : 0x8) | (levels > 1 ? 0x20000 : 0);
    D3DXPutWord(file, flags);
    D3DXPutWord(file, height);
    D3DXPutWord(file, width);
    // A 10 x 6 image gives 3 * 2 * 8 = 48 bytes as DXT1 and 10 * 4 = 40 bytes per row as 32-bit
    // texels.
    D3DXPutWord(file, dxt1 ? std::max(1u, (width + 3) / 4) * std::max(1u, (height + 3) / 4) * 8 : width * 4);
    D3DXPutWord(file, 0);
    D3DXPutWord(file, levels);
    for (int i = 0; i < 11; ++i)
        D3DXPutWord(file, 0);
    D3DXPutWord(file, 32);
    // Both branches write seven words, so the fields behind the pixel format land at the same
    // offsets.
    if (dxt1)
    {
        D3DXPutWord(file, 0x4);
        D3DXPutWord(file, static_cast<uint32_t>(D3DFMT_DXT1));
        for (int i = 0; i < 5; ++i)
            D3DXPutWord(file, 0);
    }
    else
    {
        D3DXPutWord(file, 0x40 | (alpha ? 0x1 : 0));
        D3DXPutWord(file, 0);
        D3DXPutWord(file, 32);
        D3DXPutWord(file, 0xFF0000);
        D3DXPutWord(file, 0xFF00);
        D3DXPutWord(file, 0xFF);
        D3DXPutWord(file, alpha ? 0xFF000000u : 0);
    }
    D3DXPutWord(file, 0x1000 | (levels > 1 ? 0x400008 : 0));
    for (int i = 0; i < 4; ++i)
        D3DXPutWord(file, 0);
    return file;
}

// The DDS texels of one level: DXT1 blocks as they are, anything else as 32-bit words.
void D3DXAppendDdsLevel(std::vector<uint8_t>& file, const SurfaceImpl& level, const RECT& rect, bool dxt1)
{
    if (dxt1)
    {
        // Partial blocks count as whole: 10 x 6 texels from the corner give 24 bytes a row and two
        // block rows, the 48 bytes announced in the header.
        const size_t bytes = size_t((rect.right - rect.left + 3) / 4) * 8;
        for (LONG row = rect.top / 4; row < (rect.bottom + 3) / 4; ++row)
        {
            const uint8_t* at = level.texels.Row(static_cast<uint32_t>(row)) + size_t(rect.left / 4) * 8;
            file.insert(file.end(), at, at + bytes);
        }
        return;
    }
    // Every other format goes through A8R8G8B8 words, which matches the 32-bit masks that
    // D3DXDdsHeader writes.
    D3DXArgbImage image;
    D3DXReadRect(level, rect, image);
    for (uint32_t texel : image.texels)
        D3DXPutWord(file, texel);
}

// The file of one image in a format other than DDS; empty for a format not written.
std::vector<uint8_t> D3DXEncode(D3DXIMAGE_FILEFORMAT format, const D3DXArgbImage& image)
{
    switch (format)
    {
    case D3DXIFF_TGA: return D3DXEncodeTga(image);
    case D3DXIFF_BMP: return D3DXEncodeBmp(image);
    case D3DXIFF_PNG: return D3DXEncodePng(image);
    case D3DXIFF_JPG: return D3DXEncodeJpeg(image);
    default: return {};
    }
}

// Lets the save functions refuse a format before they touch the device. It must name the formats
// of D3DXEncode plus DDS, which D3DXSaveLevels builds itself.
bool D3DXWritesFormat(D3DXIMAGE_FILEFORMAT format)
{
    return format == D3DXIFF_TGA || format == D3DXIFF_BMP || format == D3DXIFF_PNG || format == D3DXIFF_JPG ||
           format == D3DXIFF_DDS;
}

// An encoder that failed and a file that cannot be replaced give the same answer. Nothing is
// written for an empty encoding, so an existing file stays as it was.
HRESULT D3DXWriteFile(const char16_t* fileName, const std::vector<uint8_t>& file)
{
    if (file.empty() || !Win32::ReplaceFile(fileName, file.data(), file.size()))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Encodes levels [0, levels) of a texture's surfaces (DDS) or its level 0 (other formats).
HRESULT D3DXSaveLevels(const char16_t* fileName, D3DXIMAGE_FILEFORMAT format, const std::vector<SurfaceImpl*>& levels,
                       const RECT& rect)
{
    // `levels` must not be empty. Its first entry decides the format for the whole file.
    const SurfaceImpl& top = *levels.front();
    if (format != D3DXIFF_DDS)
    {
        D3DXArgbImage image;
        D3DXReadRect(top, rect, image);
        return D3DXWriteFile(fileName, D3DXEncode(format, image));
    }
    const bool dxt1 = top.desc.Format == D3DFMT_DXT1;
    // A rectangle of a DXT1 surface is saved in whole blocks.
    std::vector<uint8_t> file = D3DXDdsHeader(static_cast<uint32_t>(rect.right - rect.left),
                                              static_cast<uint32_t>(rect.bottom - rect.top),
                                              static_cast<uint32_t>(levels.size()), dxt1, D3DXHasAlpha(top.desc.Format));
    // The rectangle applies to the first level; the smaller ones are appended whole, in order,
    // straight after one another.
    for (size_t i = 0; i < levels.size(); ++i)
        D3DXAppendDdsLevel(file, *levels[i], i == 0 ? rect : D3DXWhole(*levels[i]), dxt1);
    return D3DXWriteFile(fileName, file);
}

// Raises first and caps last: 300 becomes 512 when powers of two are needed, and 5 becomes 8 for
// block formats. A maximum of 0 means that the device states no limit.
UINT D3DXSide(UINT asked, bool powerOfTwo, bool blocks, UINT maximum)
{
    UINT side = asked == 0 || asked == D3DX_DEFAULT ? 256 : asked;
    if (powerOfTwo)
    {
        UINT raised = 1;
        // The second condition stops at the top bit, since one more shift would give 0 and the
        // loop would never end.
        while (raised < side && raised < 0x80000000u)
            raised <<= 1;
        side = raised;
    }
    if (blocks)
        side = (side + 3) & ~3u;
    return maximum ? std::min(side, maximum) : side;
}
}
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture)
{
    using namespace D3D9StandIn;
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The caller's pointer is already null by now, so each refusal from here on leaves no stale
    // texture in it.
    if (!device)
        return D3DERR_INVALIDCALL;
    D3DCAPS9 caps{};
    if (FAILED(device->GetDeviceCaps(&caps)))
        return D3DERR_INVALIDCALL;
    if (format == D3DFMT_UNKNOWN)
        format = D3DFMT_A8R8G8B8;
    // A device that reports the conditional flag as well takes other sizes, so only the bare
    // power-of-two flag forces the sides up.
    const bool powerOfTwo = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    const bool blocks = DescribeFormat(format).block;
    const UINT w = D3DXSide(width, powerOfTwo, blocks, caps.MaxTextureWidth);
    const UINT h = D3DXSide(height, powerOfTwo, blocks, caps.MaxTextureHeight);
    // The chain is halved down to 1 along the longer side: 256 x 64 goes 256, 128, ... 1, which is
    // 9 levels.
    UINT chain = 1;
    for (UINT side = std::max(w, h); side > 1; side /= 2)
        ++chain;
    const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? chain : std::min(mipLevels, chain);
    return device->CreateTexture(w, h, levels, usage, format, pool, texture, nullptr);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destSurface, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface9* sourceSurface, const PALETTEENTRY*, const RECT* sourceRect, DWORD,
                                   D3DCOLOR)
{
    using namespace D3D9StandIn;
    SurfaceImpl* to = D3DXSurfaceImpl(destSurface);
    SurfaceImpl* from = D3DXSurfaceImpl(sourceSurface);
    // Comes before the device calls below, which go through both surfaces' device pointers.
    if (!to || !from)
        return D3DERR_INVALIDCALL;
    DeviceCall toCall(to->device);
    DeviceCall fromCall(from->device);
    to->device->Note("D3DXLoadSurfaceFromSurface", [&] { return Arguments(ObjectArg(destSurface), ObjectArg(sourceSurface)); });
    const RECT s = sourceRect ? *sourceRect : D3DXWhole(*from);
    const RECT d = destRect ? *destRect : D3DXWhole(*to);
    // All refusals come before the first texel is written, so a refused call leaves the
    // destination as it was.
    if (!D3DXReadable(from->desc.Format) || !D3DXReadable(to->desc.Format) || !D3DXRectInside(s, *from) || !D3DXRectInside(d, *to) ||
        from->texels.locked || to->texels.locked)
        return D3DERR_INVALIDCALL;
    // A DXT1 destination is written in whole blocks: the rectangle starts on a block and ends on
    // one or at the surface's edge.
    if (to->desc.Format == D3DFMT_DXT1 &&
        (d.left % 4 || d.top % 4 || (d.right % 4 && UINT(d.right) != to->desc.Width) ||
         (d.bottom % 4 && UINT(d.bottom) != to->desc.Height)))
        return D3DERR_INVALIDCALL;
    // Brings the layer's copy of the source up to date before it is read.
    from->device->ReadTexels(*from);
    D3DXArgbImage image;
    // The source is copied out in full before anything is written, so source and destination may
    // be the same surface with overlapping rectangles.
    D3DXReadRect(*from, s, image);
    // A rectangle of the destination is written here: GL's newer texels around it come first.
    to->device->ReadTexels(*to);
    D3DXWriteRect(*to, d, image);
    // Reports the changed rectangle to the device, which must come after the write it describes.
    to->device->WroteTexels(*to, d);
    return D3D_OK;
}

HRESULT D3DXSaveSurfaceToFileW(const char16_t* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DSurface9* sourceSurface, const PALETTEENTRY*, const RECT* sourceRect)
{
    using namespace D3D9StandIn;
    SurfaceImpl* surface = D3DXSurfaceImpl(sourceSurface);
    if (!destFile || !surface || !D3DXWritesFormat(destFormat))
        return D3DERR_INVALIDCALL;
    DeviceCall call(surface->device);
    surface->device->Note("D3DXSaveSurfaceToFileW", [&] {
        const RECT r = sourceRect ? *sourceRect : D3DXWhole(*surface);
        return Arguments(destFormat, ObjectArg(sourceSurface), r.left, r.top, r.right, r.bottom);
    });
    const RECT rect = sourceRect ? *sourceRect : D3DXWhole(*surface);
    // The lock state is looked at inside the device call, and a locked surface is refused because
    // its owner may still be changing the texels.
    if (!D3DXReadable(surface->desc.Format) || !D3DXRectInside(rect, *surface) || surface->texels.locked)
        return D3DERR_INVALIDCALL;
    surface->device->ReadTexels(*surface);
    // The list holds just this surface, so a DDS file written here has a single level.
    return D3DXSaveLevels(destFile, destFormat, {surface}, rect);
}

HRESULT D3DXSaveTextureToFileW(const char16_t* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DBaseTexture9* sourceTexture, const PALETTEENTRY*)
{
    using namespace D3D9StandIn;
    auto* texture = dynamic_cast<TextureImpl*>(BaseOf(sourceTexture));
    // Without surfaces there is no level 0, which both the rectangle and D3DXSaveLevels take from
    // the front of the list.
    if (!destFile || !texture || !texture->device || texture->device->gone || !D3DXWritesFormat(destFormat) ||
        texture->surfaces.empty())
        return D3DERR_INVALIDCALL;
    DeviceCall call(texture->device);
    texture->device->Note("D3DXSaveTextureToFileW", [&] { return Arguments(destFormat, ObjectArg(sourceTexture)); });
    // A lock on any level refuses the save, even for a format that stores level 0 alone.
    for (const SurfaceImpl* level : texture->surfaces)
        if (level->texels.locked)
            return D3DERR_INVALIDCALL;
    if (!D3DXReadable(texture->common.format))
        return D3DERR_INVALIDCALL;
    // Every level is brought up to date first, as a DDS file takes its texels from all of them.
    for (SurfaceImpl* level : texture->surfaces)
        texture->device->ReadTexels(*level);
    return D3DXSaveLevels(destFile, destFormat, texture->surfaces, D3DXWhole(*texture->surfaces.front()));
}
