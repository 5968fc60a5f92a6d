/*
 * Fills interface textures from kit images, from engine texture names or from engine texture
 * handles, and tracks which device textures have to be destroyed here. An image is checked,
 * resized to power-of-two sides, converted row by row to the device's byte order and copied into
 * locked levels; smaller levels are averaged on the processor from a private copy. The renderer
 * supplies separate drivers: one creates textures, the calling thread's writes them and one
 * releases them. ReleaseData destroys a device texture only while m_ownsDriverTexture is set, so
 * that flag has to change together with the pointer. After Detach there is no renderer, and the
 * fills that need one return false.
 */
#include "graphics/renderer/ScaleformTexture.h"

#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/renderer/ScaleformRenderer.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Renderer
{
namespace
{
constexpr uint32_t kScaleformTextureUsage = 1;
constexpr uint32_t kScaleformTexturePool = 1;
constexpr uint32_t kScaleformFormatARGB = 3;
constexpr uint32_t kScaleformFormatA8 = 5;

// The device format of a kit image format; 0 when the kit format is not taken.
uint32_t ScaleformDeviceFormat(KitImageFormat format)
{
    // Three-byte RGB shares the four-byte device format because ScaleformDeviceRow widens its
    // pixels. The callers treat the 0 of the default case as a refusal.
    switch (format)
    {
    case KitImage_RGBA:
    case KitImage_RGB:
        return kScaleformFormatARGB;
    case KitImage_A8:
        return kScaleformFormatA8;
    default:
        return 0;
    }
}

// The smallest power of two not below the value: 100 gives 128, 128 stays 128, and 0 gives 1.
// Values above 2^31 have no 32-bit answer, so the side has to be bounded before the call, as
// InitFromImage does.
uint32_t ScaleformPowerOfTwo(uint32_t value)
{
    uint32_t p = 1;
    while (p < value)
        p <<= 1;
    return p;
}

// Counts the halvings down to 1, the full side included: 8 goes 8, 4, 2, 1 and gives 4.
uint32_t ScaleformLevelCount(uint32_t side)
{
    uint32_t levels = 1;
    while (side > 1)
    {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// Four-byte pixels with their first and third bytes swapped, eight pixels a step in two 16-byte
// vectors: in each little-endian pixel word the low byte (red) and the third (blue) swap places,
// green and alpha stay. Every x86-64 has these operations; the rest of the row is left to the
// caller. The number of pixels done.
uint32_t ScaleformSwapRedBlueWords(uint8_t* to, const uint8_t* from, uint32_t width)
{
    typedef uint32_t PixelWords __attribute__((vector_size(16)));
    uint32_t x = 0;
    // Runs only while eight whole pixels remain, so nothing past the row is touched: a width of 21
    // stops at 16 and leaves five pixels to the caller.
    for (; x + 8 <= width; x += 8)
    {
        // Going through memcpy lets both rows start at any address; a direct vector access would
        // demand 16-byte alignment.
        PixelWords a, b;
        std::memcpy(&a, from + size_t(x) * 4, 16);
        std::memcpy(&b, from + size_t(x) * 4 + 16, 16);
        // For the bytes 11 22 33 44 (hex) the word is 0x44332211; the three terms are 0x44002200,
        // 0x33 and 0x110000, together 0x44112233, which is stored as 33 22 11 44.
        a = (a & 0xFF00FF00u) | ((a >> 16) & 0xFFu) | ((a & 0xFFu) << 16);
        b = (b & 0xFF00FF00u) | ((b >> 16) & 0xFFu) | ((b & 0xFFu) << 16);
        std::memcpy(to + size_t(x) * 4, &a, 16);
        std::memcpy(to + size_t(x) * 4 + 16, &b, 16);
    }
    return x;
}

#if defined(__x86_64__) || defined(__i386__)
// The same swap as one byte shuffle per 32 bytes, on processors with AVX2: a whole image row then
// costs about what copying it does, where the shifts and masks above cost three times that.
__attribute__((target("avx2"))) uint32_t ScaleformSwapRedBlueShuffled(uint8_t* to, const uint8_t* from,
                                                                       uint32_t width)
{
    typedef uint8_t PixelBytes __attribute__((vector_size(32)));
    // Entry i names the source byte that lands in place i, so each group of four reads third,
    // second, first, fourth. No index crosses from one 16-byte half to the other, which lets a
    // single AVX2 byte shuffle do it.
    const PixelBytes order = {2,  1,  0,  3,  6,  5,  4,  7,  10, 9,  8,  11, 14, 13, 12, 15,
                              18, 17, 16, 19, 22, 21, 20, 23, 26, 25, 24, 27, 30, 29, 28, 31};
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16)
    {
        PixelBytes a, b;
        std::memcpy(&a, from + size_t(x) * 4, 32);
        std::memcpy(&b, from + size_t(x) * 4 + 32, 32);
        a = __builtin_shuffle(a, order);
        b = __builtin_shuffle(b, order);
        std::memcpy(to + size_t(x) * 4, &a, 32);
        std::memcpy(to + size_t(x) * 4 + 32, &b, 32);
    }
    return x;
}

// Has to be asked before ScaleformSwapRedBlueShuffled is called: that function is built with AVX2
// instructions, which fault on a processor without them. The answer is kept after the first call,
// so asking once per row stays cheap.
bool ScaleformHasByteShuffle()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// One row of the kit's image in the device's layout: its red, green, blue, alpha bytes become the
// device's blue, green, red, alpha (three-byte pixels gain an opaque alpha); one-byte rows are
// copied.
void ScaleformDeviceRow(uint8_t* to, const uint8_t* from, uint32_t width, uint32_t sourceBytes, uint32_t bytes)
{
    if (bytes == 1)
    {
        std::memcpy(to, from, width);
        return;
    }
    if (sourceBytes == 4)
    {
        uint32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (ScaleformHasByteShuffle())
            x = ScaleformSwapRedBlueShuffled(to, from, width);
#endif
        // Continues where the shuffle stopped and returns its own count, hence the shifted
        // pointers and the addition. With AVX2 a row of 29 pixels is done as 16, then 8, then 5 in
        // the loop below; without it as 24 and 5.
        x += ScaleformSwapRedBlueWords(to + size_t(x) * 4, from + size_t(x) * 4, width - x);
        for (; x < width; ++x)
        {
            // Source and destination must be different memory: in place, this write would destroy
            // the red byte before it is read two lines further down.
            to[x * 4] = from[x * 4 + 2];
            to[x * 4 + 1] = from[x * 4 + 1];
            to[x * 4 + 2] = from[x * 4];
            to[x * 4 + 3] = from[x * 4 + 3];
        }
        return;
    }
    // The source advances three bytes a pixel and the destination four, so the destination row
    // needs width * 4 bytes.
    for (uint32_t x = 0; x < width; ++x)
    {
        to[x * 4] = from[x * 3 + 2];
        to[x * 4 + 1] = from[x * 3 + 1];
        to[x * 4 + 2] = from[x * 3];
        to[x * 4 + 3] = 255;
    }
}

// Writes one level through the driver of the calling thread (which records the upload for the
// render thread when it is not the render thread).
void ScaleformUploadLevel(Graphics::GraphicsDriver& driver, Graphics::TextureInternal* texture, uint32_t level,
                          const uint8_t* bytes, uint32_t width, uint32_t height, uint32_t bytesPerPixel)
{
    Graphics::LockedRect locked;
    driver.LockTextureRect(texture, level, nullptr, locked, 0);
    // A lock that yields no memory skips the level without an unlock; the caller is not told.
    if (!locked.bits)
        return;
    const size_t row = size_t(width) * bytesPerPixel;
    // Rows are copied one at a time because the locked pitch may be larger than the packed row of
    // the source.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch), bytes + y * row, row);
    driver.UnlockTextureRect(texture, level, nullptr, locked, 0);
}
}

// Works in the caller's buffer and overwrites the larger level, so that level must have been used
// before the call. An odd side loses its last row or column: 5 becomes 2, read from columns 0 to
// 3.
void HalveTextureLevel(uint8_t* bytes, uint32_t& width, uint32_t& height, uint32_t bytesPerPixel)
{
    const uint32_t newWidth = std::max(width / 2, 1u);
    const uint32_t newHeight = std::max(height / 2, 1u);
    const size_t rowIn = size_t(width) * bytesPerPixel;
    uint8_t* out = bytes;
    // Rows are packed tightly as they are written: the writes never pass the reads.
    for (uint32_t y = 0; y < newHeight; ++y)
    {
        // With a height of 1 both row pointers name the same row, and with a width of 1 both
        // columns coincide, so no read leaves the level.
        const uint8_t* row0 = bytes + size_t(height > 1 ? 2 * y : y) * rowIn;
        const uint8_t* row1 = height > 1 ? row0 + rowIn : row0;
        for (uint32_t x = 0; x < newWidth; ++x)
        {
            const size_t at0 = size_t(width > 1 ? 2 * x : x) * bytesPerPixel;
            const size_t at1 = width > 1 ? at0 + bytesPerPixel : at0;
            for (uint32_t c = 0; c < bytesPerPixel; ++c)
            {
                // The sums are formed as int and cannot overflow a byte; the shift rounds down. A
                // block of 10, 20, 30, 41 adds up to 101 and gives 25. In the other branch one of
                // the two offsets is zero, so row0 at at0 and row1 at at1 are the neighbouring
                // pair.
                if (width > 1 && height > 1)
                    *out++ = uint8_t((row0[at0 + c] + row0[at1 + c] + row1[at0 + c] + row1[at1 + c]) >> 2);
                else
                    *out++ = uint8_t((row0[at0 + c] + row1[at1 + c]) >> 1);
            }
        }
    }
    // Written back only now, because the loops above still index with the old size.
    width = newWidth;
    height = newHeight;
}

// Without a renderer the node is given no list, and the fills that need a driver return false.
GTextureD3D9Impl::GTextureD3D9Impl(ScaleformRenderer* renderer)
    : GTextureImplNode(renderer ? &renderer->GetTextureList() : nullptr), m_renderer(renderer)
{
}

// The data goes first, while m_renderer can still supply the release driver. After Detach
// m_renderer is null, so the node is not unlinked a second time. The list is changed under the
// renderer's texture lock.
GTextureD3D9Impl::~GTextureD3D9Impl()
{
    ReleaseData();
    if (m_renderer)
    {
        Multithreading::ScopedLock guard(m_renderer->GetTextureLock());
        Unlink();
    }
}

GRenderer* GTextureD3D9Impl::GetRenderer() const { return m_renderer; }

// Can be called repeatedly: it ends with both pointers empty and the ownership flag cleared. The
// reported size is left alone, so the callers reset it themselves.
void GTextureD3D9Impl::ReleaseData()
{
    // An engine texture's device texture stays the texture manager's.
    if (m_ownsDriverTexture && m_driverTexture && m_renderer)
    {
        if (Graphics::GraphicsDriver* driver = m_renderer->GetReleaseDriver())
            driver->DestroyTexture(m_driverTexture);
    }
    m_engineTexture.Reset();
    m_driverTexture = nullptr;
    m_ownsDriverTexture = false;
}

// The order matters: ReleaseData needs m_renderer for its driver, and m_renderer is cleared before
// the handlers run, so a handler that tries to refill from an image or a name is refused.
void GTextureD3D9Impl::Detach()
{
    ReleaseData();
    m_width = m_height = 0;
    m_renderer = nullptr;
    NotifyChange(KitTexture_RendererReleased);
    Unlink();
}

// A texture made here is returned as stored. Otherwise the pointer is read again from the engine
// texture and may turn null, which also changes what IsDataValid reports.
Graphics::TextureInternal* GTextureD3D9Impl::GetDriverTexture()
{
    if (!m_ownsDriverTexture)
    {
        Graphics::Texture* engine = m_engineTexture.Get();
        m_driverTexture = engine ? engine->GetDeviceTexture() : nullptr;
    }
    return m_driverTexture;
}

bool GTextureD3D9Impl::Restore() { return RestoreData(m_renderer); }

// Makes a device texture without writing any pixels. The old content is dropped before the
// arguments are checked, so a refused call leaves the texture empty with size 0.
bool GTextureD3D9Impl::InitEmpty(int32_t width, int32_t height, KitImageFormat format, int32_t mipLevels,
                                 int32_t targetWidth, int32_t targetHeight)
{
    if (!m_renderer)
        return false;
    ReleaseData();
    m_width = m_height = 0;
    const uint32_t deviceFormat = ScaleformDeviceFormat(format);
    const int32_t largest = int32_t(ScaleformRenderer::kMaxTextureSize);
    if (deviceFormat == 0 || width <= 0 || height <= 0 || width > largest || height > largest || mipLevels < 0)
        return false;
    Graphics::GraphicsDriver* driver = m_renderer->GetCreationDriver();
    // mipLevels counts the levels below the top one: 0 gives a single level, 3 gives four.
    m_driverTexture = driver ? driver->CreateTexture2D(uint32_t(width), uint32_t(height), uint32_t(mipLevels) + 1,
                                                       kScaleformTextureUsage, deviceFormat, kScaleformTexturePool)
                             : nullptr;
    if (!m_driverTexture)
        return false;
    m_ownsDriverTexture = true;
    // The size reported to the kit may differ from the device texture's; a target that is not
    // positive falls back to the real side.
    m_width = uint32_t(targetWidth > 0 ? targetWidth : width);
    m_height = uint32_t(targetHeight > 0 ? targetHeight : height);
    return true;
}

bool GTextureD3D9Impl::InitFromImage(const KitImage* image, int32_t targetWidth, int32_t targetHeight)
{
    if (!m_renderer)
        return false;
    // A texture of our own may take the new image in place when it has the same size, format and
    // levels: an image set again and again (a movie's bitmap redrawn) then costs no new texture.
    Graphics::TextureInternal* kept = m_ownsDriverTexture ? m_driverTexture : nullptr;
    // Taking the pointer out of the members hides the texture from ReleaseData below, which would
    // destroy it. From here on, each way out has to put it back or call dropKept.
    if (kept)
    {
        m_driverTexture = nullptr;
        m_ownsDriverTexture = false;
    }
    ReleaseData();
    m_width = m_height = 0;
    const auto dropKept = [&] {
        if (kept)
            if (Graphics::GraphicsDriver* release = m_renderer->GetReleaseDriver())
                release->DestroyTexture(kept);
        kept = nullptr;
    };
    // No image is a valid request to empty the texture: it succeeds and the handlers are told.
    if (!image || !image->data)
    {
        dropKept();
        NotifyChange(KitTexture_DataChanged);
        return true;
    }
    const uint32_t deviceFormat = ScaleformDeviceFormat(image->format);
    if (deviceFormat == 0)
    {
        dropKept();
        return false;
    }
    if (image->width == 0 || image->height == 0 || image->width > ScaleformRenderer::kMaxTextureSize ||
        image->height > ScaleformRenderer::kMaxTextureSize)
    {
        dropKept();
        QM_LOG(Graphics, u"Interface texture: an image of %u x %u is refused (at most %u on a side)", image->width,
               image->height, ScaleformRenderer::kMaxTextureSize);
        return false;
    }
    // The two pixel sizes differ for RGB, which is read as three bytes and written as four.
    const uint32_t sourceBytes = KitImage::BytesPerPixel(image->format);
    const uint32_t bytes = deviceFormat == kScaleformFormatARGB ? 4 : 1;
    // An image of 100 x 60 becomes 128 x 64; the sides have 8 and 7 levels, and the longer one
    // decides.
    const uint32_t p = ScaleformPowerOfTwo(image->width), q = ScaleformPowerOfTwo(image->height);
    uint32_t levels = std::max(ScaleformLevelCount(p), ScaleformLevelCount(q));
    const bool resized = p != image->width || q != image->height;
    if ((resized || image->format == KitImage_RGB) && image->mipLevels > 1)
        levels = 1;

    // The last level of a full chain is left out: an unresized 256 x 256 RGBA image with mip
    // levels has 9 and uses 8, ending at 2 x 2. A8 images get a chain even when they bring a
    // single level, unless the line above cut it to 1. The inner max keeps a 1 x 1 image at one
    // level.
    const uint32_t used = (image->format == KitImage_A8 || image->mipLevels > 1) ? std::max(levels - 1, 1u) : 1u;
    Graphics::GraphicsDriver* driver = m_renderer->GetCreationDriver();
    Graphics::GraphicsDriver* writer = m_renderer->GetThreadDriver();
    KitImage* scaled = nullptr;
    const KitImage* source = image;
    if (resized)
    {
        scaled = KitImage::Create(image->format, p, q);
        if (!scaled || !KitResizeImage(*scaled, *image))
        {
            if (scaled)
                scaled->Release();
            dropKept();
            return false;
        }
        source = scaled;
    }
    // The swap moves the old texture back into the member, which is null here, and leaves kept
    // null, so the dropKept below does nothing. On any mismatch kept still holds the old texture
    // and is destroyed before a new one is made.
    if (kept && kept->GetType() == Graphics::TextureKind2D && kept->HasDeviceTexture() &&
        kept->GetWidth() == int32_t(p) && kept->GetHeight() == int32_t(q) && kept->GetFormat() == deviceFormat &&
        kept->GetChainLength() == used)
        std::swap(m_driverTexture, kept);
    dropKept();
    if (!m_driverTexture)
        m_driverTexture = driver ? driver->CreateTexture2D(p, q, used, kScaleformTextureUsage, deviceFormat,
                                                           kScaleformTexturePool)
                                 : nullptr;
    // Has to be set before the check below, so that ReleaseData destroys the texture when there is
    // no driver to write it with.
    m_ownsDriverTexture = m_driverTexture != nullptr;
    if (!m_driverTexture || !writer)
    {
        if (scaled)
            scaled->Release();
        ReleaseData();
        return false;
    }
    if (used == 1)
    {
        // One level: the rows go straight into it, swapped on the way.
        Graphics::LockedRect locked;
        writer->LockTextureRect(m_driverTexture, 0, nullptr, locked, 0);
        if (locked.bits)
        {
            for (uint32_t y = 0; y < q; ++y)
                ScaleformDeviceRow(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch), source->Row(y),
                                   p, sourceBytes, bytes);
            writer->UnlockTextureRect(m_driverTexture, 0, nullptr, locked, 0);
        }
    }
    else
    {
        // Our own copy, packed tightly, for the chain to be filtered from.
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(p) * q * bytes]);
        for (uint32_t y = 0; y < q; ++y)
            ScaleformDeviceRow(pixels.get() + size_t(y) * p * bytes, source->Row(y), p, sourceBytes, bytes);
        uint32_t width = p, height = q;
        for (uint32_t level = 0; level < used; ++level)
        {
            // Upload before halving: the next level replaces this one in the buffer. The last
            // level is not halved, as nothing would read the result.
            ScaleformUploadLevel(*writer, m_driverTexture, level, pixels.get(), width, height, bytes);
            if (level + 1 < used)
                HalveTextureLevel(pixels.get(), width, height, bytes);
        }
    }
    if (scaled)
        scaled->Release();
    // The kit sees the image's own size, not the rounded one: 100 x 60 is reported for a 128 x 64
    // device texture.
    m_width = uint32_t(targetWidth > 0 ? targetWidth : int32_t(image->width));
    m_height = uint32_t(targetHeight > 0 ? targetHeight : int32_t(image->height));
    NotifyChange(KitTexture_DataChanged);
    return true;
}

bool GTextureD3D9Impl::InitFromName(const char* name, int32_t width, int32_t height)
{
    if (!m_renderer)
        return false;
    ReleaseData();
    m_width = m_height = 0;
    // A null or empty name skips the lookup, leaves the texture empty and still counts as success.
    if (name && *name)
    {
        TexManager::TextureManager* manager = TexManager::TextureManager::GetInstance();
        m_engineTexture = manager ? manager->GetTexture(YDBase::YDString(name)) : EngineTexturePointer();
        Graphics::Texture* engine = m_engineTexture.Get();
        m_driverTexture = engine ? engine->GetDeviceTexture() : nullptr;
        if (!m_driverTexture)
        {
            // The engine texture is let go as well, so a failed lookup does not leave this object
            // holding a texture that it reports as absent.
            m_engineTexture.Reset();
            return false;
        }
        // One missing side replaces both, so a given width is ignored when the height is 0.
        if (width <= 0 || height <= 0)
        {
            width = std::max(m_driverTexture->GetWidth(), 0);
            height = std::max(m_driverTexture->GetHeight(), 0);
        }
        m_width = uint32_t(width);
        m_height = uint32_t(height);
    }
    NotifyChange(KitTexture_DataChanged);
    return true;
}

// Needs no renderer, as nothing is created or written. Negative sizes become 0. A handle without a
// texture empties this one.
bool GTextureD3D9Impl::BindEngineTexture(const EngineTexturePointer& texture, int32_t width, int32_t height)
{
    ReleaseData();
    m_width = m_height = 0;
    if (Graphics::Texture* engine = texture.Get())
    {
        m_width = uint32_t(std::max(width, 0));
        m_height = uint32_t(std::max(height, 0));
        m_engineTexture.Assign(engine);
        m_driverTexture = engine->GetDeviceTexture();
    }
    NotifyChange(KitTexture_DataChanged);
    return true;
}

void GTextureD3D9Impl::UpdateRects(int32_t level, int32_t count, const KitUpdateRect* rects, const KitImage* image)
{
    // An empty texture first gets a chance to be refilled by its handlers; the pointer is then
    // fetched again, because a refill replaces it.
    if (!GetDriverTexture() && !Restore())
        return;
    Graphics::TextureInternal* texture = GetDriverTexture();
    if (!texture || !m_renderer || !rects || count <= 0 || level < 0 || !image || !image->data)
        return;
    const uint32_t bytes = KitImage::BytesPerPixel(image->format);
    // Bytes go across as they are: only an image of the texture's own texel size fits.
    if (bytes == 0 || int32_t(bytes) != texture->GetBytesPerTexel())
        return;
    const int32_t levelWidth = std::max(texture->GetWidth() >> level, 1);
    const int32_t levelHeight = std::max(texture->GetHeight() >> level, 1);
    Graphics::GraphicsDriver* driver = m_renderer->GetThreadDriver();
    if (!driver)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        // A copy, since the clipping below changes it and the caller's rectangles are const.
        KitUpdateRect r = rects[i];
        // Clipped to the source image, then to the level.
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, int32_t(image->width));
        r.bottom = std::min(r.bottom, int32_t(image->height));
        // A negative target moves the source start by the same amount: left 10 with destX -3
        // becomes left 13 with destX 0. The right edge stays, so the copy is three pixels narrower
        // and the remaining pixels keep their places.
        if (r.destX < 0)
        {
            r.left -= r.destX;
            r.destX = 0;
        }
        if (r.destY < 0)
        {
            r.top -= r.destY;
            r.destY = 0;
        }
        r.right = std::min(r.right, r.left + (levelWidth - r.destX));
        r.bottom = std::min(r.bottom, r.top + (levelHeight - r.destY));
        // Clipping can push the edges past each other, so a rectangle wholly outside gives a
        // negative size; it is skipped and the others still go through.
        const int32_t width = r.right - r.left, height = r.bottom - r.top;
        if (width <= 0 || height <= 0)
            continue;
        const RECT area{r.destX, r.destY, r.destX + width, r.destY + height};
        Graphics::LockedRect locked;
        driver->LockTextureRect(texture, uint32_t(level), &area, locked, 0);
        if (!locked.bits)
            continue;
        // The locked memory begins at the corner of the area, so the destination offset counts
        // rows from 0 and does not add destX or destY again.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch),
                        image->Row(uint32_t(r.top + y)) + size_t(r.left) * bytes, size_t(width) * bytes);
        driver->UnlockTextureRect(texture, uint32_t(level), &area, locked, 0);
    }
}
}
