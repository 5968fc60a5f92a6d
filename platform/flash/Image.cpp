// Kit images, the resizer, the texture bases, the renderer's defaults and image information.
#include "platform/flash/GFx.h"

#include <algorithm>
#include <cstring>

// Supplies kit images and their bilinear resizer, the textures' change-handler and list
// bookkeeping, and renderer and texture defaults that do nothing. `KitImageInfo` ties these
// together: it holds counted pixels or a counted texture, and on request has a renderer build a
// texture from the pixels. It also registers itself as that texture's change handler, so
// `RestoreData` on the texture can come back to it for the pixels. Handlers are plain pointers, so
// each must be removed before it is destroyed, while images, textures and infos are kept by
// reference counts.
uint32_t KitImage::BytesPerPixel(KitImageFormat format)
{
    switch (format)
    {
    case KitImage_RGBA:
        return 4;
    case KitImage_RGB:
        return 3;
    case KitImage_A8:
        return 1;
    default:
        return 0;
    }
}

KitImage* KitImage::Create(KitImageFormat format, uint32_t width, uint32_t height)
{
    const uint32_t bpp = BytesPerPixel(format);
    if (bpp == 0 || width == 0 || height == 0 || width > 16384 || height > 16384)
        return nullptr;
    // Rows are padded to a multiple of 4 bytes: 5 RGB pixels take 15 bytes, so the pitch is 16.
    // Step between rows with `pitch`, not width times bytes per pixel. The side limit keeps this
    // product within 32 bits.
    const uint32_t pitch = (width * bpp + 3) & ~3u;
    auto* data = static_cast<uint8_t*>(KitMemory::AllocBlock(size_t(pitch) * height));
    if (!data)
        return nullptr;
    std::memset(data, 0, size_t(pitch) * height);
    auto* image = new KitImage;
    image->format = format;
    image->width = width;
    image->height = height;
    image->pitch = pitch;
    image->data = data;
    return image;
}

KitImage::~KitImage() { KitMemory::FreeBlock(data); }

bool KitResizeImage(KitImage& target, const KitImage& source)
{
    const uint32_t bpp = KitImage::BytesPerPixel(source.format);
    if (bpp == 0 || target.format != source.format || !target.data || !source.data)
        return false;
    // 16.16 steps from target pixel centres into the source; edges clamp.
    const uint64_t stepX = (uint64_t(source.width) << 16) / target.width;
    const uint64_t stepY = (uint64_t(source.height) << 16) / target.height;
    for (uint32_t y = 0; y < target.height; ++y)
    {
        // Half a step reaches the target pixel's centre, and taking off 0x8000 (half a source
        // pixel) makes whole numbers fall on source centres. Going from 4 rows to 2, the step is
        // 0x20000, so row 0 gives 0x8000, an even mix of rows 0 and 1, and row 1 gives 0x28000, an
        // even mix of rows 2 and 3.
        const int64_t sy = int64_t(stepY * y + stepY / 2) - 0x8000;
        const uint32_t y0 = uint32_t(std::clamp<int64_t>(sy >> 16, 0, source.height - 1));
        const uint32_t y1 = std::min(y0 + 1, source.height - 1);
        // Enlarging puts the first centres before row 0. From 2 rows to 4, row 0 gives -0x4000,
        // whose low bits are 0xC000; without the test for negatives, three quarters of row 1 would
        // leak into the edge.
        const uint32_t fy = sy < 0 ? 0 : uint32_t(sy & 0xFFFF);
        uint8_t* out = target.Row(y);
        const uint8_t* r0 = source.Row(y0);
        const uint8_t* r1 = source.Row(y1);
        for (uint32_t x = 0; x < target.width; ++x)
        {
            const int64_t sx = int64_t(stepX * x + stepX / 2) - 0x8000;
            const uint32_t x0 = uint32_t(std::clamp<int64_t>(sx >> 16, 0, source.width - 1));
            const uint32_t x1 = std::min(x0 + 1, source.width - 1);
            const uint32_t fx = sx < 0 ? 0 : uint32_t(sx & 0xFFFF);
            for (uint32_t c = 0; c < bpp; ++c)
            {
                const uint64_t top = uint64_t(r0[x0 * bpp + c]) * (0x10000 - fx) + uint64_t(r0[x1 * bpp + c]) * fx;
                const uint64_t bottom = uint64_t(r1[x0 * bpp + c]) * (0x10000 - fx) + uint64_t(r1[x1 * bpp + c]) * fx;
                // The weights of each axis add up to 0x10000, so the sum is scaled by 2^32, and
                // adding 2^31 first rounds to nearest: halfway between 10 and 11 gives 11.
                const uint64_t v = (top * (0x10000 - fy) + bottom * fy + (uint64_t(1) << 31)) >> 32;
                out[x * bpp + c] = uint8_t(std::min<uint64_t>(v, 255));
            }
        }
    }
    return true;
}

// ---- Texture interface defaults: a texture that holds nothing.
bool GTexture::InitEmpty(int32_t, int32_t, KitImageFormat, int32_t, int32_t, int32_t) { return false; }
bool GTexture::InitFromImage(const KitImage*, int32_t, int32_t) { return false; }
bool GTexture::InitFromName(const char*, int32_t, int32_t) { return false; }
void GTexture::UpdateRects(int32_t, int32_t, const KitUpdateRect*, const KitImage*) {}
// A host texture has to override this to be reused by `KitImageInfo::GetTexture`: null never
// equals the renderer asked for, so an info with pixels would create a new texture on each such
// call.
GRenderer* GTexture::GetRenderer() const { return nullptr; }
bool GTexture::IsDataValid() const { return false; }
void* GTexture::GetUserData() const { return nullptr; }
void GTexture::SetUserData(void*) {}
void GTexture::AddChangeHandler(KitTextureChangeHandler*) {}
void GTexture::RemoveChangeHandler(KitTextureChangeHandler*) {}

GTextureImplNode::GTextureImplNode(KitTextureList* list)
{
    if (list)
        list->Append(this);
}

GTextureImplNode::~GTextureImplNode() { Unlink(); }

void GTextureImplNode::AddChangeHandler(KitTextureChangeHandler* handler)
{
    // Duplicates are kept: a handler added twice is told twice and needs two removals, since each
    // removal erases one entry.
    if (handler)
        handlers_.push_back(handler);
}

void GTextureImplNode::RemoveChangeHandler(KitTextureChangeHandler* handler)
{
    auto it = std::find(handlers_.begin(), handlers_.end(), handler);
    if (it != handlers_.end())
        handlers_.erase(it);
}

void GTextureImplNode::NotifyChange(int32_t event)
{
    // A handler may remove itself while told.
    KitVector<KitTextureChangeHandler*> handlers = handlers_;
    // The copy keeps the loop valid while the live list changes. Checking the live list skips a
    // handler that an earlier one removed, and handlers added meanwhile wait for the next event.
    for (KitTextureChangeHandler* handler : handlers)
        if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end())
            handler->OnTextureChange(this, event);
}

// A handler that answers false, such as a `KitImageInfo` without pixels, passes the request on to
// the next. With no handlers the result is false.
bool GTextureImplNode::RestoreData(GRenderer* renderer)
{
    KitVector<KitTextureChangeHandler*> handlers = handlers_;
    for (KitTextureChangeHandler* handler : handlers)
        if (handler->RecreateTexture(this, renderer))
            return true;
    return false;
}

void GTextureImplNode::Unlink()
{
    if (list_)
        list_->Remove(this);
}

void KitTextureList::Append(GTextureImplNode* node)
{
    // A node is in one list at a time, so appending it again moves it to the end. This must come
    // before `last` is read, or a node already last here would become its own predecessor.
    if (node->list_)
        node->list_->Remove(node);
    node->list_ = this;
    node->prev_ = last;
    node->next_ = nullptr;
    if (last)
        last->next_ = node;
    else
        first = node;
    last = node;
}

void KitTextureList::Remove(GTextureImplNode* node)
{
    // Without this test, a node that is in no list has null neighbours and would reset both
    // `first` and `last`, losing the whole list.
    if (node->list_ != this)
        return;
    if (node->prev_)
        node->prev_->next_ = node->next_;
    else
        first = node->next_;
    if (node->next_)
        node->next_->prev_ = node->prev_;
    else
        last = node->prev_;
    // `NextInList` is null from here on, so a loop that removes nodes must read the next one
    // beforehand.
    node->prev_ = node->next_ = nullptr;
    node->list_ = nullptr;
}

// ---- Renderer defaults: nothing is drawn.
bool GRenderer::GetRenderCaps(KitRenderCaps* caps)
{
    if (caps)
        *caps = KitRenderCaps{};
    return false;
}
GTexture* GRenderer::CreateTexture() { return nullptr; }
void GRenderer::BeginFrame() {}
void GRenderer::EndFrame() {}
void GRenderer::BeginDisplay(uint32_t, const KitViewport&, float, float, float, float) {}
void GRenderer::EndDisplay() {}
void GRenderer::SetMatrix(const KitMatrix&) {}
void GRenderer::SetUserMatrix(const KitMatrix&) {}
void GRenderer::SetCxform(const KitCxform&) {}
void GRenderer::PushBlendMode(int32_t) {}
void GRenderer::PopBlendMode() {}
void GRenderer::SetVertexData(const void*, int32_t, KitVertexFormat, KitCacheRecord*) {}
void GRenderer::SetIndexData(const void*, int32_t, KitIndexFormat, KitCacheRecord*) {}
void GRenderer::ReleaseCachedData(KitCacheRecord*, int32_t) {}
void GRenderer::DrawIndexedTriList(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void GRenderer::DrawLineStrip(int32_t, int32_t) {}
void GRenderer::LineStyleDisable() {}
void GRenderer::LineStyleColor(uint32_t) {}
void GRenderer::FillStyleDisable() {}
void GRenderer::FillStyleColor(uint32_t) {}
void GRenderer::FillStyleBitmap(const KitFillTexture*) {}
void GRenderer::FillStyleGouraud(KitGouraudType, const KitFillTexture*, const KitFillTexture*, const KitFillTexture*) {}
void GRenderer::DrawBitmaps(const KitBitmapDesc*, int32_t, int32_t, int32_t, const GTexture*, const KitMatrix&,
                            KitCacheRecord*)
{
}
void GRenderer::BeginSubmitMask(KitMaskMode) {}
void GRenderer::EndSubmitMask() {}
void GRenderer::DisableMask() {}
void GRenderer::GetRenderStats(KitRenderStatsRecord* stats, bool)
{
    if (stats)
        *stats = KitRenderStatsRecord{};
}

// ---- Image information.
KitImageInfo::KitImageInfo(KitImage* image, uint32_t targetWidth, uint32_t targetHeight) : image_(image)
{
    if (image_)
        image_->AddRef();
    // A zero target falls back to the image's side, each axis by itself: a 64x32 image with target
    // 128x0 becomes 128x32.
    width_ = targetWidth ? targetWidth : (image ? image->width : 0);
    height_ = targetHeight ? targetHeight : (image ? image->height : 0);
}

KitImageInfo::KitImageInfo(GTexture* texture, uint32_t width, uint32_t height) : width_(width), height_(height)
{
    SetTexture(texture, width, height);
}

KitImageInfo::~KitImageInfo()
{
    DropTexture();
    if (image_)
        image_->Release();
}

void KitImageInfo::DropTexture()
{
    if (!texture_)
        return;
    // Others may hold the texture beyond this release, so the handler goes first; otherwise the
    // texture could later call an info that no longer exists.
    texture_->RemoveChangeHandler(this);
    texture_->Release();
    texture_ = nullptr;
}

GTexture* KitImageInfo::GetTexture(GRenderer* renderer)
{
    // Without pixels no other texture can be made, so the held one is returned even for a
    // different renderer. The caller gets no reference of its own.
    if (texture_ && (!renderer || texture_->GetRenderer() == renderer || !image_))
        return texture_;
    if (!renderer || !image_)
        return texture_;
    GTexture* texture = renderer->CreateTexture();
    if (!texture)
        return nullptr;
    // The new texture is filled before the old one is dropped, so a failure returns null but
    // leaves the held texture in place.
    if (!texture->InitFromImage(image_, int32_t(width_), int32_t(height_)))
    {
        texture->Release();
        return nullptr;
    }
    DropTexture();
    // The reference from `CreateTexture` is taken over here, hence no `AddRef`.
    texture_ = texture;
    texture_->AddChangeHandler(this);
    return texture_;
}

void KitImageInfo::SetTexture(GTexture* texture, uint32_t width, uint32_t height)
{
    // Counting the new texture first keeps it alive when it is the one already held, which
    // `DropTexture` is about to release.
    if (texture)
        texture->AddRef();
    DropTexture();
    // The pixels would no longer match the texture set. Without them, `GetTexture` returns this
    // texture for every renderer and `RecreateTexture` answers false.
    if (image_)
    {
        image_->Release();
        image_ = nullptr;
    }
    texture_ = texture;
    width_ = width;
    height_ = height;
    if (texture_)
        texture_->AddChangeHandler(this);
}

void KitImageInfo::OnTextureChange(GTexture*, int32_t)
{
    // A texture whose renderer went away stays held: GetTexture for another renderer makes a new
    // one from the pixels, and dropping it here could end it in the middle of its renderer's
    // teardown.
}

bool KitImageInfo::RecreateTexture(GTexture* texture, GRenderer*)
{
    // Refills the same texture object at the info's size, so pointers to it stay good.
    return image_ && texture && texture->InitFromImage(image_, int32_t(width_), int32_t(height_));
}

KitImageResource::KitImageResource(uint32_t type, KitImageInfo* info) : type_(type), info_(info)
{
    if (info_)
        info_->AddRef();
}

KitImageResource::~KitImageResource()
{
    if (info_)
        info_->Release();
}

void KitImageResource::SetImageInfo(KitImageInfo* info)
{
    // Counted before the old one is released, so setting the same info again cannot destroy it.
    // Null just clears it.
    if (info)
        info->AddRef();
    if (info_)
        info_->Release();
    info_ = info;
}
