// The movie container reader: header, frame rectangle, tags, bitmaps and the behaviour script.
// Every size is checked against what is there before anything is read.
#include "platform/flash/KitInternal.h"

#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace
{
// A reading position over borrowed bytes. The readers do no checking themselves, so each caller
// asks Has for the whole run it is about to read, and only then calls U8, U16 or U32. Numbers are
// little-endian.
struct ContainerCursor
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    // Subtracting on the right keeps the test free of wrap-around: pos + n could overflow for a
    // huge n, while size - pos cannot as long as pos stays at or below size.
    bool Has(size_t n) const { return n <= size - pos; }
    uint8_t U8() { return data[pos++]; }
    uint16_t U16()
    {
        const uint16_t v = uint16_t(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
    uint32_t U32()
    {
        // Each byte is widened to uint32_t before its shift, because a top byte of 0x80 or more
        // shifted left by 24 would not fit a signed int.
        const uint32_t v = uint32_t(data[pos]) | (uint32_t(data[pos + 1]) << 8) | (uint32_t(data[pos + 2]) << 16) |
                           (uint32_t(data[pos + 3]) << 24);
        pos += 4;
        return v;
    }
};

voidpf ContainerZlibAlloc(voidpf, uInt items, uInt size)
{
    // zlib passes two 32-bit counts. The division catches a product too large for size_t, which
    // can happen where size_t is itself 32 bits wide; null is how zlib is told that memory ran
    // out.
    if (size && items > SIZE_MAX / size)
        return nullptr;
    // Widening items first makes the multiplication run in size_t and not in uInt, where it could
    // wrap.
    return KitMemory::Alloc(size_t(items) * size);
}
void ContainerZlibFree(voidpf, voidpf block) { KitMemory::Free(block); }

// Inflates exactly `expected` bytes; more or fewer is an error. Sizes are bounded by the
// container limit, so they fit zlib's counters.
bool ContainerInflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t expected)
{
    if (inSize > kKitMaxContainerBytes || expected > kKitMaxContainerBytes)
        return false;
    z_stream stream{};
    // The allocator hooks must be in place before inflateInit, which already allocates through
    // them.
    stream.zalloc = &ContainerZlibAlloc;
    stream.zfree = &ContainerZlibFree;
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = uInt(inSize);
    stream.next_out = out;
    stream.avail_out = uInt(expected);
    // All input and the full output room are present, so a single call with Z_FINISH does the
    // whole job. A stream holding more than expected runs out of room and does not report
    // Z_STREAM_END; one holding less ends early and fails the total_out test. Input left over
    // after the end of the stream is not an error.
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == expected;
    // Runs for good and bad streams alike, to give back zlib's state, and after total_out has been
    // read.
    inflateEnd(&stream);
    return whole;
}

// A byte block from the block allocator, given back at scope end.
struct ContainerBlock
{
    uint8_t* bytes = nullptr;
    // A size of zero still asks for one byte. The pointer can be null when memory runs out, so
    // each user tests it before use.
    explicit ContainerBlock(size_t n) : bytes(static_cast<uint8_t*>(KitMemory::AllocBlock(n ? n : 1))) {}
    ~ContainerBlock() { KitMemory::FreeBlock(bytes); }
    // Copying is barred because two owners would free the same block twice.
    ContainerBlock(const ContainerBlock&) = delete;
    ContainerBlock& operator=(const ContainerBlock&) = delete;
};

// Returns false so that a caller can record the reason and leave in one statement.
bool ContainerFail(KitString& error, const char* text)
{
    error = text;
    return false;
}

// ---- Lossless bitmaps.
bool ContainerLossless(ContainerCursor& tag, bool withAlpha, KitContainerImage& out, KitString& error)
{
    // Seven bytes cover the id, the format byte, the width and the height, which are then read
    // without further checks.
    if (!tag.Has(7))
        return ContainerFail(error, "lossless bitmap header cut short");
    out.id = tag.U16();
    const uint8_t format = tag.U8();
    const uint32_t width = tag.U16();
    const uint32_t height = tag.U16();
    // These limits also hold down the products below, which decide how much is allocated.
    if (width == 0 || height == 0 || width > kKitMaxImageSide || height > kKitMaxImageSide)
        return ContainerFail(error, "lossless bitmap size out of range");
    uint32_t paletteSize = 0;
    size_t expected = 0;
    // Palette entries are three bytes of colour, with a fourth for alpha only in the alpha
    // variant.
    const uint32_t paletteBytes = withAlpha ? 4 : 3;
    if (format == 3)
    {
        if (!tag.Has(1))
            return ContainerFail(error, "lossless bitmap palette size missing");
        // The stored byte is the entry count less one, so 0 means 1 entry and 255 means 256.
        paletteSize = uint32_t(tag.U8()) + 1;
        // The inflated data is the palette followed by one index byte per pixel, each row padded
        // to a multiple of four. With 16 entries of 3 bytes, width 5 and height 2 that is 48 + 8 *
        // 2 = 64 bytes.
        expected = size_t(paletteSize) * paletteBytes + size_t((width + 3) & ~3u) * height;
    }
    else if (format == 4 && !withAlpha)
        expected = size_t((width * 2 + 3) & ~3u) * height;
    else if (format == 5)
        expected = size_t(width) * height * 4;
    else
        return ContainerFail(error, "lossless bitmap format unknown");

    ContainerBlock pixels(expected);
    if (!pixels.bytes)
        return ContainerFail(error, "out of memory");
    if (!ContainerInflate(tag.data + tag.pos, tag.size - tag.pos, pixels.bytes, expected))
        return ContainerFail(error, "lossless bitmap data does not inflate to its size");

    // Created only after the data has inflated, and nothing below can fail, so no error path here
    // has an image to release.
    KitImage* image = KitImage::Create(withAlpha ? KitImage_RGBA : KitImage_RGB, width, height);
    if (!image)
        return ContainerFail(error, "out of memory");
    const uint32_t bpp = withAlpha ? 4 : 3;
    for (uint32_t y = 0; y < height; ++y)
    {
        uint8_t* row = image->Row(y);
        for (uint32_t x = 0; x < width; ++x)
        {
            // Opaque black is the starting value; a format that carries no alpha leaves the last
            // byte at 255.
            uint8_t rgba[4] = {0, 0, 0, 255};
            if (format == 3)
            {
                // The index rows start right after the palette, and the padded row length used
                // here must match the one in expected, or the rows would drift sideways.
                const uint8_t index = pixels.bytes[size_t(paletteSize) * paletteBytes + size_t((width + 3) & ~3u) * y + x];
                // A palette may have fewer than 256 entries, so an index can point past it. Such a
                // pixel becomes transparent black with alpha and black without, instead of reading
                // index bytes as colour.
                if (index < paletteSize)
                    std::memcpy(rgba, pixels.bytes + size_t(index) * paletteBytes, paletteBytes);
                else
                    rgba[3] = withAlpha ? 0 : 255;
            }
            else if (format == 4)
            {
                const uint8_t* p = pixels.bytes + size_t((width * 2 + 3) & ~3u) * y + x * 2;
                // Unlike the cursor's numbers, this pixel has its high byte first. Below the
                // unused top bit it holds five bits each of red, green and blue.
                const uint32_t v = (uint32_t(p[0]) << 8) | p[1];
                // Stretches 0 to 31 over 0 to 255 and rounds down: 31 becomes 255 and 16 becomes
                // 4080 / 31 = 131.
                rgba[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
                rgba[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
                rgba[2] = uint8_t((v & 31) * 255 / 31);
            }
            else
            {
                // Four bytes per pixel need no row padding. Alpha, or an ignored byte, comes
                // first, then red, green and blue, so the order is turned round into RGBA.
                const uint8_t* p = pixels.bytes + (size_t(width) * y + x) * 4;
                rgba[0] = p[1];
                rgba[1] = p[2];
                rgba[2] = p[3];
                rgba[3] = withAlpha ? p[0] : 255;
            }
            // In the RGB case bpp is 3, so the alpha byte is simply not copied.
            std::memcpy(row + size_t(x) * bpp, rgba, bpp);
        }
    }
    // The reference passes to out; whoever holds that entry has to release it.
    out.image = image;
    return true;
}

// ---- JPEG bitmaps through libjpeg; its errors jump back here instead of ending the process.
struct ContainerJpegError
{
    // Must stay the first member: libjpeg hands back only a pointer to the manager, and
    // ContainerJpegExit casts it to the enclosing struct to find the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return to it, which the jump guarantees.
void ContainerJpegExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ContainerJpegError*>(info->err)->jump, 1); }
// Replaces the default output, which would print messages to stderr.
void ContainerJpegQuiet(j_common_ptr) {}

// Decodes into an image of the format (RGB, or RGBA with alpha 255); null on any fault.
KitImage* ContainerDecodeJpegBody(const uint8_t* const data, const size_t size, const bool withAlpha)
{
    jpeg_decompress_struct info{};
    ContainerJpegError error{};
    // Fills in the default handlers, so the two replacements have to be assigned after it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &ContainerJpegExit;
    error.manager.output_message = &ContainerJpegQuiet;
    // Both pointers are assigned after setjmp and read after a jump back. Without volatile their
    // values would then be indeterminate, and the cleanup could free the wrong thing or leak.
    KitImage* volatile image = nullptr;
    uint8_t* volatile row = nullptr;
    // The one failure exit: libjpeg's own errors and the explicit checks below all jump here. It
    // has to be armed before the first libjpeg call that can fail.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        KitMemory::FreeBlock(row);
        if (image)
            image->Release();
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        std::longjmp(error.jump, 1);
    // Checked straight after the header, before decompression allocates for the picture. Four
    // components mean CMYK or a relative of it, which libjpeg does not convert to RGB.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kKitMaxImageSide ||
        info.image_height > kKitMaxImageSide || info.num_components == 4)
        std::longjmp(error.jump, 1);
    // jpeg_read_header chooses a default output colour space and jpeg_start_decompress acts on it,
    // so the override belongs between the two.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The row buffer and the copy below count on exactly three bytes per pixel.
    if (info.output_components != 3)
        std::longjmp(error.jump, 1);
    image = KitImage::Create(withAlpha ? KitImage_RGBA : KitImage_RGB, info.output_width, info.output_height);
    row = static_cast<uint8_t*>(KitMemory::AllocBlock(size_t(info.output_width) * 3));
    if (!image || !row)
        std::longjmp(error.jump, 1);
    while (info.output_scanline < info.output_height)
    {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            std::longjmp(error.jump, 1);
        uint8_t* target = image->Row(y);
        for (uint32_t x = 0; x < info.output_width; ++x)
        {
            // The source steps by three bytes and the target by three or four. With alpha the
            // fourth byte is set to 255 here, and ContainerJpeg later overwrites it.
            std::memcpy(target + size_t(x) * (withAlpha ? 4 : 3), row + size_t(x) * 3, 3);
            if (withAlpha)
                target[size_t(x) * 4 + 3] = 255;
        }
    }
    // A file cut short only warns in libjpeg; refuse it.
    if (error.manager.num_warnings > 0)
        std::longjmp(error.jump, 1);
    // This can still raise an error and jump to the cleanup, which is why row and image are given
    // up only after it.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    KitMemory::FreeBlock(row);
    return image;
}

KitImage* ContainerDecodeJpeg(const uint8_t* data, size_t size, bool withAlpha)
{
    // Some writers put an end marker before the start marker.
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD9 && data[2] == 0xFF && data[3] == 0xD8)
    {
        data += 2;
        size -= 2;
    }
    // Tested after the skip, so a block of 5 bytes that began with both markers is down to 3 and
    // is refused. The upper limit keeps the size within unsigned long.
    if (size < 4 || size > (1u << 30))
        return nullptr;
    return ContainerDecodeJpegBody(data, size, withAlpha);
}

// Without alpha the tag is an id and then JPEG data to its end. With alpha a 32-bit JPEG size
// follows the id, and after the JPEG comes a zlib stream of alpha. A false return may leave a
// decoded image in out, which the caller must release.
bool ContainerJpeg(ContainerCursor& tag, bool withAlpha, KitContainerImage& out, KitString& error)
{
    if (!tag.Has(withAlpha ? 6 : 2))
        return ContainerFail(error, "JPEG bitmap header cut short");
    out.id = tag.U16();
    size_t jpegSize = tag.size - tag.pos;
    if (withAlpha)
    {
        jpegSize = tag.U32();
        if (!tag.Has(jpegSize))
            return ContainerFail(error, "JPEG bitmap size beyond its tag");
    }
    KitImage* image = ContainerDecodeJpeg(tag.data + tag.pos, jpegSize, withAlpha);
    if (!image)
        return ContainerFail(error, "JPEG bitmap does not decode");
    // Stored before the alpha is read, so that the caller can reach the image if that step fails.
    out.image = image;
    if (withAlpha)
    {
        // Steps over the JPEG, leaving the rest of the tag as the alpha stream.
        tag.pos += jpegSize;
        // One alpha byte per pixel, without row padding, counted from the decoded picture and not
        // from anything the tag states.
        const size_t count = size_t(image->width) * image->height;
        ContainerBlock alpha(count);
        if (!alpha.bytes || !ContainerInflate(tag.data + tag.pos, tag.size - tag.pos, alpha.bytes, count))
            return ContainerFail(error, "JPEG bitmap alpha does not inflate to its size");
        for (uint32_t y = 0; y < image->height; ++y)
            for (uint32_t x = 0; x < image->width; ++x)
                image->Row(y)[size_t(x) * 4 + 3] = alpha.bytes[size_t(y) * image->width + x];
    }
    return true;
}

// Reads a zero-terminated name. The search stops at the tag's end, so a missing terminator fails
// instead of running into the next tag. An empty name succeeds; a caller that needs text tests for
// that.
bool ContainerName(ContainerCursor& tag, KitString& out)
{
    const void* end = std::memchr(tag.data + tag.pos, 0, tag.size - tag.pos);
    if (!end)
        return false;
    const size_t n = static_cast<const uint8_t*>(end) - (tag.data + tag.pos);
    out.assign(reinterpret_cast<const char*>(tag.data + tag.pos), n);
    // Skips the terminator too: for "ab" n is 2 and pos moves by 3.
    tag.pos += n + 1;
    return true;
}

bool ContainerHasImage(const KitContainer& out, uint32_t id)
{
    for (const KitContainerImage& image : out.images)
        if (image.id == id)
            return true;
    return false;
}

// Reads everything after the 8-byte file header, already inflated if need be. On failure out keeps
// what was read so far, and its destructor releases those images.
bool ContainerBody(const uint8_t* body, size_t size, bool zlib, bool jpeg, KitContainer& out, KitString& error)
{
    ContainerCursor c{body, size};
    // Frame rectangle: 5 bits of field size, four signed fields, padded to a byte.
    if (!c.Has(1))
        return ContainerFail(error, "frame rectangle missing");
    const uint32_t bits = body[0] >> 3;
    // Rounds the bit count up to whole bytes: with 15-bit fields, 5 + 60 = 65 bits take 9 bytes.
    const size_t rectBytes = (5 + 4 * size_t(bits) + 7) / 8;
    // The four extra bytes are the frame rate and the frame count, read below without another
    // check.
    if (!c.Has(rectBytes + 4))
        return ContainerFail(error, "header cut short");
    int32_t fields[4] = {};
    size_t bit = 5;
    for (int32_t& field : fields)
    {
        uint32_t v = 0;
        // Bits are taken from the highest of each byte downwards, and a field may straddle bytes.
        for (uint32_t k = 0; k < bits; ++k, ++bit)
            v = (v << 1) | ((body[bit / 8] >> (7 - bit % 8)) & 1);
        // Extends the sign by filling the bits above the field: with 5 bits, 10000 reads as 16 and
        // becomes -16. A width of zero is left out because bits - 1 would wrap and make the shift
        // invalid.
        if (bits > 0 && bits < 32 && (v & (1u << (bits - 1))))
            v |= ~((1u << bits) - 1);
        field = int32_t(v);
    }
    c.pos = rectBytes;
    // The fields are stored as left, right, top, bottom, while KitRect takes left, top, right,
    // bottom; hence the swapped middle indices.
    out.frameRect = KitRect{float(fields[0]), float(fields[2]), float(fields[1]), float(fields[3])};
    if (fields[1] < fields[0] || fields[3] < fields[2])
        return ContainerFail(error, "frame rectangle inverted");
    const uint16_t rate = c.U16();
    // The rate is fixed point with eight fraction bits, so 0x1E00 gives 30.0.
    out.frameRate = float(rate) / 256.0f;
    out.frameCount = c.U16();

    // Ends at a tag with code 0 or at the end of the data; a body without an end tag is accepted.
    while (c.pos < c.size)
    {
        if (!c.Has(2))
            return ContainerFail(error, "tag header cut short");
        const uint16_t head = c.U16();
        // The upper ten bits are the code and the lower six the length: 0x0E05 is code 56 with 5
        // bytes. A length of 63 is a mark that the real one follows as 32 bits.
        const uint32_t code = head >> 6;
        size_t length = head & 0x3F;
        if (length == 0x3F)
        {
            if (!c.Has(4))
                return ContainerFail(error, "tag length cut short");
            length = c.U32();
        }
        if (!c.Has(length))
            return ContainerFail(error, "tag length beyond the container");
        // Each tag gets a cursor of its own, bounded by its length, and the outer one moves on at
        // once. A handler can therefore leave bytes unread, or skip the tag with continue, without
        // upsetting the next tag.
        ContainerCursor tag{c.data + c.pos, length};
        c.pos += length;
        if (code == 0)
            break;
        // Cases that define a character fill this in and break, reaching the duplicate test and
        // the push below. The others use continue, which goes on with the outer loop.
        KitContainerImage image;
        switch (code)
        {
        case 56: // export names
        {
            if (!tag.Has(2))
                return ContainerFail(error, "export count missing");
            const uint32_t count = tag.U16();
            for (uint32_t i = 0; i < count; ++i)
            {
                KitString name;
                if (!tag.Has(2))
                    return ContainerFail(error, "export entry cut short");
                const uint32_t id = tag.U16();
                if (!ContainerName(tag, name))
                    return ContainerFail(error, "export name not ended");
                out.exports.emplace_back(id, std::move(name));
            }
            continue;
        }
        case 20:
        case 36:
            if (!zlib)
                return ContainerFail(error, "lossless bitmap without zlib support");
            if (!ContainerLossless(tag, code == 36, image, error))
                return false;
            break;
        case 21:
        case 35:
            if (!jpeg)
                return ContainerFail(error, "JPEG bitmap without JPEG support");
            if (code == 35 && !zlib)
                return ContainerFail(error, "JPEG alpha without zlib support");
            if (!ContainerJpeg(tag, code == 35, image, error))
            {
                // The JPEG reader can fail with an image already set. The lossless reader sets one
                // only on success, so its case has nothing to release.
                if (image.image)
                    image.image->Release();
                return false;
            }
            break;
        case 1000: // image file
            if (!tag.Has(6))
                return ContainerFail(error, "image file entry cut short");
            image.id = tag.U16();
            image.width = tag.U16();
            image.height = tag.U16();
            // This entry carries only a size and a file name; no pixels are decoded for it.
            image.type = KitResource_ImageFile;
            if (!ContainerName(tag, image.fileName) || image.fileName.empty())
                return ContainerFail(error, "image file name not ended");
            break;
        case 1001: // behaviour script
            // Rules, regions and drawing steps are appended, so a container with several script
            // tags gathers them in tag order.
            if (!KitParseScript(std::string_view(reinterpret_cast<const char*>(tag.data), tag.size), out.rules,
                                out.regions, out.drawing, error))
                return false;
            continue;
        default:
            continue;
        }
        // Bitmaps and image files share one set of ids. The refused image is not yet in
        // out.images, so the container's destructor would not reach it and it is released here.
        if (ContainerHasImage(out, image.id))
        {
            if (image.image)
                image.image->Release();
            return ContainerFail(error, "character id defined twice");
        }
        out.images.push_back(std::move(image));
    }
    return true;
}
}

// Releases the reference each entry took over when it was pushed; entries without a decoded image
// are skipped.
KitContainer::~KitContainer()
{
    for (KitContainerImage& image : images)
        if (image.image)
            image.image->Release();
}

// Checks the signature and the declared length, inflates the body if it is packed, and hands it to
// ContainerBody. Each false return comes with a text in error, while out may already be partly
// filled.
bool KitReadContainer(const uint8_t* bytes, size_t size, bool zlib, bool jpeg, KitContainer& out, KitString& error)
{
    if (!bytes || size < 8)
        return ContainerFail(error, "shorter than its header");
    if (size > kKitMaxContainerBytes)
        return ContainerFail(error, "larger than a container may be");
    const bool stored = (bytes[0] == 'F' && bytes[1] == 'W' && bytes[2] == 'S') ||
                        (bytes[0] == 'G' && bytes[1] == 'F' && bytes[2] == 'X');
    const bool packed = (bytes[0] == 'C' && bytes[1] == 'W' && bytes[2] == 'S') ||
                        (bytes[0] == 'C' && bytes[1] == 'F' && bytes[2] == 'X');
    if (!stored && !packed)
        return ContainerFail(error, "unknown signature");
    out.version = bytes[3];
    out.compressed = packed;
    // Starts at 4, past the signature and the version byte. The size test above already covers the
    // four bytes of the length.
    ContainerCursor head{bytes, size, 4};
    const uint32_t length = head.U32();
    // The declared length counts the 8 header bytes, so a smaller value would make length - 8 wrap
    // to a huge number.
    if (length < 8 || length > kKitMaxContainerBytes)
        return ContainerFail(error, "declared length out of range");
    if (stored)
    {
        if (length != size)
            return ContainerFail(error, "declared length differs from the file");
        return ContainerBody(bytes + 8, size - 8, zlib, jpeg, out, error);
    }
    if (!zlib)
        return ContainerFail(error, "compressed container without zlib support");
    ContainerBlock body(length - 8);
    if (!body.bytes)
        return ContainerFail(error, "out of memory");
    if (!ContainerInflate(bytes + 8, size - 8, body.bytes, length - 8))
        return ContainerFail(error, "body does not inflate to the declared length");
    return ContainerBody(body.bytes, length - 8, zlib, jpeg, out, error);
}

// ---- The behaviour script.
namespace
{
// Takes the next word off the front of rest, or gives an empty one at the end of the text. The
// result is a view into the caller's text, not a copy.
std::string_view ScriptWord(std::string_view& rest)
{
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    size_t n = 0;
    while (n < rest.size() && rest[n] != ' ' && rest[n] != '\t')
        ++n;
    std::string_view word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
}

std::string_view ScriptTrim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is dropped at the end only, which lets lines ending in CR LF parse like
    // those ending in LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool ScriptNumber(std::string_view word, double& out)
{
    // strtod needs a terminated string and a view has none, so the word is copied; the limit of 40
    // leaves room for the zero in the buffer.
    if (word.empty() || word.size() > 40)
        return false;
    char buffer[48];
    std::memcpy(buffer, word.data(), word.size());
    buffer[word.size()] = 0;
    char* end = nullptr;
    out = std::strtod(buffer, &end);
    // The whole word must be consumed: "12px" stops at the p and is refused.
    return end == buffer + word.size();
}

// Reads one value, quoted or bare, and moves rest past it. On failure out and rest may be half
// changed, so the caller gives up the line.
bool ScriptValue(std::string_view& rest, KitStoredValue& out)
{
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (rest.empty())
        return false;
    if (rest.front() == '"')
    {
        out.type = KitValue_String;
        size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i)
        {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // string, and backslash n gives a plain n. A backslash at the very end is kept as it
            // is, and the missing quote then fails below.
            if (rest[i] == '\\' && i + 1 < rest.size())
                ++i;
            out.text.push_back(rest[i]);
        }
        if (i >= rest.size())
            return false;
        rest.remove_prefix(i + 1);
        // The closing quote must be followed by a blank or the end, so "a"b is refused and not
        // split in two.
        return rest.empty() || rest.front() == ' ' || rest.front() == '\t';
    }
    const std::string_view word = ScriptWord(rest);
    if (word == "true" || word == "false")
    {
        out.type = KitValue_Boolean;
        out.boolean = word == "true";
    }
    else if (word == "null")
        out.type = KitValue_Null;
    else if (word == "undefined")
        out.type = KitValue_Undefined;
    else
    {
        out.type = KitValue_Number;
        return ScriptNumber(word, out.number);
    }
    return true;
}

// Whether the next word of the text is `word`, the text left as it was.
bool ScriptWordIs(std::string_view rest, std::string_view word)
{
    return ScriptWord(rest) == word;
}

// Parses what follows the trigger of a rule. The line is refused if the kind is unknown, a
// required name is absent or the values do not fit the kind.
bool ScriptAction(std::string_view rest, KitScriptAction& action)
{
    const std::string_view kind = ScriptWord(rest);
    if (kind == "command")
    {
        action.kind = KitScriptAction::Command;
        action.name = ScriptWord(rest);
        // The rest of the line is taken as it stands, quotes included, and may be empty.
        action.text = ScriptTrim(rest);
        return !action.name.empty();
    }
    if (kind == "call" || kind == "set" || kind == "answer")
    {
        action.kind = kind == "call" ? KitScriptAction::Call : kind == "set" ? KitScriptAction::Set : KitScriptAction::Answer;
        // The test looks at the bare word only; the quoted string "var" keeps its quotes in the
        // comparison and so is read as an ordinary value.
        if (action.kind == KitScriptAction::Answer && ScriptWordIs(rest, "var"))
        {
            ScriptWord(rest);
            action.fromVariable = true;
            action.name = ScriptWord(rest);
            return !action.name.empty() && ScriptTrim(rest).empty();
        }
        if (action.kind != KitScriptAction::Answer)
        {
            action.name = ScriptWord(rest);
            if (action.name.empty())
                return false;
        }
        while (!ScriptTrim(rest).empty())
        {
            KitStoredValue value;
            if (!ScriptValue(rest, value))
                return false;
            action.values.push_back(std::move(value));
        }
        // A call takes any number of values, even none; set and answer need exactly one, so
        // "answer 1 2" is refused.
        return action.kind == KitScriptAction::Call || action.values.size() == 1;
    }
    if (kind == "image")
    {
        action.kind = KitScriptAction::Image;
        // Uses the remaining text and not one word, so the name may contain blanks.
        action.name = ScriptTrim(rest);
        return !action.name.empty();
    }
    return false;
}

// The stage pixels of a drawn rectangle: whole numbers, so that its corners are the vertices the
// renderer is handed, inside the range of a vertex.
bool ScriptRectangle(std::string_view& rest, KitRect& out)
{
    double v[4];
    // The words are read in the order x, y, width, height. Comparing with floor also turns away a
    // NaN, which strtod accepts, since it is unequal even to itself.
    for (double& x : v)
        if (!ScriptNumber(ScriptWord(rest), x) || x != std::floor(x) || x < -16384 || x > 16384)
            return false;
    if (v[2] < 0 || v[3] < 0)
        return false;
    out = KitRect{float(v[0]), float(v[1]), float(v[0] + v[2]), float(v[1] + v[3])};
    return true;
}

// A colour as 0xAARRGGBB.
bool ScriptColour(std::string_view word, uint32_t& out)
{
    double n = 0;
    // strtod reads hexadecimal too, so 0xFF0000FF arrives as 4278190335. A double holds each
    // 32-bit whole number exactly, and the range is tested before the conversion.
    if (!ScriptNumber(word, n) || n < 0 || n > 4294967295.0 || n != std::floor(n))
        return false;
    out = uint32_t(n);
    return true;
}

// The two triangles of a rectangle.
FlashStandIn::DisplayOp ScriptQuad(const KitRect& r)
{
    FlashStandIn::DisplayOp op;
    op.kind = FlashStandIn::DisplayOp::Triangles;
    const int16_t l = int16_t(r.left), t = int16_t(r.top), rr = int16_t(r.right), b = int16_t(r.bottom);
    // Four x, y pairs: top left, top right, bottom left, bottom right. The triangles 0, 1, 2 and
    // 2, 1, 3 share the diagonal between corners 1 and 2.
    op.vertices = {l, t, rr, t, l, b, rr, b};
    op.indices = {0, 1, 2, 2, 1, 3};
    return op;
}

// "draw rect <colour> <x> <y> <width> <height>", "draw fill <export> <x> <y> <width> <height>",
// "draw bitmap <export> <x> <y> <width> <height>" and "draw tint <colour>".
bool ScriptDraw(std::string_view rest, std::vector<FlashStandIn::DisplayOp>& drawing)
{
    using Op = FlashStandIn::DisplayOp;
    // Nothing is added to drawing until the whole line has been accepted, so a malformed line
    // leaves no half-finished fill behind.
    const std::string_view kind = ScriptWord(rest);
    Op first;
    KitRect rect;
    if (kind == "tint")
    {
        first.kind = Op::Tint;
        if (!ScriptColour(ScriptWord(rest), first.colour) || !ScriptTrim(rest).empty())
            return false;
        drawing.push_back(std::move(first));
        return true;
    }
    if (kind == "rect")
    {
        first.kind = Op::FillColour;
        if (!ScriptColour(ScriptWord(rest), first.colour))
            return false;
    }
    else if (kind == "fill" || kind == "bitmap")
    {
        first.kind = kind == "fill" ? Op::FillBitmap : Op::Bitmap;
        first.image = ScriptWord(rest);
        if (first.image.empty())
            return false;
    }
    else
        return false;
    if (!ScriptRectangle(rest, rect) || !ScriptTrim(rest).empty())
        return false;
    first.rect = rect;
    // Noted now because first is moved from on the next line.
    const bool bitmap = first.kind == Op::Bitmap;
    drawing.push_back(std::move(first));
    if (bitmap)
        return true;
    // A fill becomes three steps in a fixed order: start the fill, draw the two triangles, switch
    // the fill off. A bitmap needs only its own step, with the rectangle in it.
    drawing.push_back(ScriptQuad(rect));
    Op off;
    off.kind = Op::FillOff;
    drawing.push_back(std::move(off));
    return true;
}

// The first word picks the kind of line, and each kind appends its result only once its line has
// parsed to the end.
bool ScriptLine(std::string_view line, KitVector<KitScriptRule>& rules, KitVector<KitRegionData>& regions,
                std::vector<FlashStandIn::DisplayOp>& drawing)
{
    std::string_view rest = line;
    const std::string_view head = ScriptWord(rest);
    if (head == "frame")
    {
        double n = 0;
        KitScriptRule rule;
        // Frames count from 1. A number above 1e9 is refused before it is converted, and comparing
        // with the converted value refuses fractions: 2.5 becomes 2 and differs.
        if (!ScriptNumber(ScriptWord(rest), n) || n < 1 || n > 1e9 || n != double(uint32_t(n)))
            return false;
        rule.frame = uint32_t(n);
        if (!ScriptAction(rest, rule.action))
            return false;
        rules.push_back(std::move(rule));
        return true;
    }
    if (head == "on")
    {
        KitScriptRule rule;
        rule.onInvoke = true;
        rule.path = KitNormalPath(ScriptWord(rest));
        if (rule.path.empty() || !ScriptAction(rest, rule.action))
            return false;
        rules.push_back(std::move(rule));
        return true;
    }
    if (head == "region")
    {
        KitRegionData region;
        region.name = ScriptWord(rest);
        double v[4];
        for (double& x : v)
            if (!ScriptNumber(ScriptWord(rest), x))
                return false;
        region.x = float(v[0]);
        region.y = float(v[1]);
        region.width = float(v[2]);
        region.height = float(v[3]);
        // The flag is optional: an empty word means the line ended after the four numbers, and any
        // word but "hidden" is an error.
        const std::string_view flag = ScriptWord(rest);
        if (flag == "hidden")
            region.visible = false;
        else if (!flag.empty())
            return false;
        if (region.name.empty() || region.width < 0 || region.height < 0 || !ScriptTrim(rest).empty())
            return false;
        regions.push_back(std::move(region));
        return true;
    }
    if (head == "draw")
        return ScriptDraw(rest, drawing);
    return false;
}
}

// Parses line by line and stops at the first bad one; what earlier lines appended stays in the
// vectors.
bool KitParseScript(std::string_view text, KitVector<KitScriptRule>& rules, KitVector<KitRegionData>& regions,
                    std::vector<FlashStandIn::DisplayOp>& drawing, KitString& error)
{
    uint32_t number = 0;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        const std::string_view line = ScriptTrim(text.substr(0, end));
        // The last line may lack a newline; the text is then emptied, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so the number in the error matches
        // the line in the script text.
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        if (!ScriptLine(line, rules, regions, drawing))
        {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "behaviour script line %u malformed", number);
            error = buffer;
            return false;
        }
    }
    return true;
}
