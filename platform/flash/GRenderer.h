#pragma once
// The interface kit's drawing side: the renderer interface the host implements (`GRenderer`), the
// textures it hands out (`GTexture`, with the host's base `GTextureImplNode`), the kit's images and
// the image resizer. The kit calls a renderer only from `GFxMovieView::Display` (GFx.h); every
// operation of the interface has an empty default, so a host overrides what it draws.
//
// Coordinates given to a renderer are twips (1/20 pixel) unless a matrix says otherwise; colours
// are 32-bit ARGB; kit images hold their pixels in red, green, blue (, alpha) byte order.

#include "platform/flash/KitMemory.h"

#include <cstdint>

class GRenderer;
class GTexture;

// Kit image formats.
enum KitImageFormat : int32_t
{
    KitImage_None = 0,
    KitImage_RGBA = 1, // 32-bit with alpha
    KitImage_RGB = 2,  // 24-bit
    KitImage_A8 = 9,   // 8-bit alpha
};

// One bitmap's pixels, counted. Rows are top to bottom, each `pitch` bytes.
class KitImage : public KitRefCountBase
{
public:
    // Pixels of the format and size, zero-filled; null when the size is 0, beyond 16384 on a side
    // or the memory is not there.
    static KitImage* Create(KitImageFormat format, uint32_t width, uint32_t height);
    static uint32_t BytesPerPixel(KitImageFormat format);

    KitImageFormat format = KitImage_None;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    // Mip levels the image carries after level 0 (none here).
    uint32_t mipLevels = 1;
    uint8_t* data = nullptr;

    uint8_t* Row(uint32_t y) const { return data + size_t(y) * pitch; }
    size_t DataSize() const { return size_t(pitch) * height; }

protected:
    ~KitImage() override;
};

// Resizes `source` into `target` (both of one format, 32, 24 or 8 bits per pixel) by bilinear
// filtering in fixed point: the same bytes on every machine. False for other or differing formats.
bool KitResizeImage(KitImage& target, const KitImage& source);

struct KitMatrix
{
    // Row-major 2x3: x' = m[0][0] x + m[0][1] y + m[0][2]; y' = m[1][0] x + m[1][1] y + m[1][2].
    float m[2][3] = {{1, 0, 0}, {0, 1, 0}};
    static KitMatrix Scale(float sx, float sy)
    {
        KitMatrix r;
        r.m[0][0] = sx;
        r.m[1][1] = sy;
        return r;
    }
};

// Colour transform: multiplier and adder per channel red, green, blue, alpha.
struct KitCxform
{
    float mul[4] = {1, 1, 1, 1};
    float add[4] = {0, 0, 0, 0};
};

struct KitRect
{
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Viewport flags.
inline constexpr uint32_t KitViewport_UseScissorRect = 4;

struct KitViewport
{
    int32_t bufferWidth = 0, bufferHeight = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t scissorLeft = 0, scissorTop = 0, scissorWidth = 0, scissorHeight = 0;
    float scale = 1.0f;
    float aspectRatio = 1.0f;
    uint32_t flags = 0;
};

// Vertex and index formats of SetVertexData and SetIndexData.
enum KitVertexFormat : int32_t
{
    KitVertex_None = 0,
    KitVertex_XY16i = 1,     // two int16
    KitVertex_XY32f = 2,     // two floats
    KitVertex_XY16iC32 = 3,  // two int16, ARGB
    KitVertex_XY16iCF32 = 4, // two int16, ARGB, factors
};
enum KitIndexFormat : int32_t
{
    KitIndex_None = 0,
    KitIndex_16 = 1,
    KitIndex_32 = 2,
};

// A renderer may keep data across frames in these; the kit leaves them zeroed.
struct KitCacheRecord
{
    void* data[2] = {nullptr, nullptr};
};

// Fill texture: texture, texture matrix, wrap mode (1 clamp, 0 wrap), sample mode (1 linear).
struct KitFillTexture
{
    GTexture* texture = nullptr;
    KitMatrix matrix;
    int32_t wrapMode = 1;
    int32_t sampleMode = 1;
};

// Gouraud fill kinds.
enum KitGouraudType : int32_t
{
    KitGouraud_Colour = 0,
    KitGouraud_1Texture = 1,
    KitGouraud_2Texture = 2,
    KitGouraud_2TextureColour = 3,
};

// Mask modes of BeginSubmitMask.
enum KitMaskMode : int32_t
{
    KitMask_New = 0,
    KitMask_Nested = 1,
    KitMask_Remove = 2,
};

struct KitBitmapDesc
{
    KitRect coords;
    KitRect textureCoords;
    uint32_t colour = 0xFFFFFFFF;
};

struct KitRenderCaps
{
    uint32_t capBits = 0;
    uint32_t vertexFormats = 0;
    uint32_t blendModes = 0;
    uint32_t maxTextureSize = 0;
};

struct KitRenderStatsRecord
{
    uint32_t triangles = 0;
    uint32_t lines = 0;
    uint32_t primitives = 0;
    uint32_t masks = 0;
};

// Texture change events.
enum KitTextureEvent : int32_t
{
    KitTexture_DataChanged = 0,
    KitTexture_DataLost = 1,
    KitTexture_RendererReleased = 2,
};

// Told of a texture's changes; asked to put its data back when the texture lost it.
class KitTextureChangeHandler
{
public:
    virtual ~KitTextureChangeHandler() = default;
    virtual void OnTextureChange(GTexture* texture, int32_t event) = 0;
    virtual bool RecreateTexture(GTexture* texture, GRenderer* renderer) = 0;
};

// One rectangle of UpdateRects: destination x, y; source left, top, right, bottom.
struct KitUpdateRect
{
    int32_t destX = 0, destY = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A texture of a renderer. Counted (one reference at creation).
class GTexture : public KitRefCountBase
{
public:
    virtual bool InitEmpty(int32_t width, int32_t height, KitImageFormat format, int32_t mipLevels,
                           int32_t targetWidth, int32_t targetHeight);
    virtual bool InitFromImage(const KitImage* image, int32_t targetWidth, int32_t targetHeight);
    virtual bool InitFromName(const char* name, int32_t width, int32_t height);
    virtual void UpdateRects(int32_t level, int32_t count, const KitUpdateRect* rects, const KitImage* image);
    virtual GRenderer* GetRenderer() const;
    virtual bool IsDataValid() const;
    virtual void* GetUserData() const;
    virtual void SetUserData(void* data);
    virtual void AddChangeHandler(KitTextureChangeHandler* handler);
    virtual void RemoveChangeHandler(KitTextureChangeHandler* handler);
};

struct KitTextureList;

// The host's texture base: links the texture into its renderer's list, keeps one user-data
// pointer and the change handlers in the order they were added.
class GTextureImplNode : public GTexture
{
public:
    GTextureImplNode() = default;
    // Links itself at the end of the list (null: none).
    explicit GTextureImplNode(KitTextureList* list);

    void* GetUserData() const override { return userData_; }
    void SetUserData(void* data) override { userData_ = data; }
    void AddChangeHandler(KitTextureChangeHandler* handler) override;
    void RemoveChangeHandler(KitTextureChangeHandler* handler) override;

    // Tells every handler of an event, in order.
    void NotifyChange(int32_t event);
    // Asks the handlers in turn to put the data back; true at the first that does.
    bool RestoreData(GRenderer* renderer);
    size_t ChangeHandlerCount() const { return handlers_.size(); }

    void Unlink();
    GTextureImplNode* NextInList() const { return next_; }

protected:
    ~GTextureImplNode() override;

private:
    friend struct KitTextureList;
    KitTextureList* list_ = nullptr;
    GTextureImplNode* prev_ = nullptr;
    GTextureImplNode* next_ = nullptr;
    void* userData_ = nullptr;
    KitVector<KitTextureChangeHandler*> handlers_;
};

// A renderer's list of its textures, in creation order. Not locked: the renderer guards it.
struct KitTextureList
{
    GTextureImplNode* first = nullptr;
    GTextureImplNode* last = nullptr;
    void Append(GTextureImplNode* node);
    void Remove(GTextureImplNode* node);
};

// The renderer interface. The kit calls, per display, BeginDisplay, the drawing operations and
// EndDisplay; the host calls BeginFrame and EndFrame around the frame's displays.
class GRenderer : public KitRefCountBase
{
public:
    virtual bool GetRenderCaps(KitRenderCaps* caps);
    // A new texture of this renderer (one reference for the caller), or null.
    virtual GTexture* CreateTexture();
    virtual void BeginFrame();
    virtual void EndFrame();
    virtual void BeginDisplay(uint32_t backgroundColour, const KitViewport& viewport, float x0, float x1, float y0,
                              float y1);
    virtual void EndDisplay();
    virtual void SetMatrix(const KitMatrix& matrix);
    virtual void SetUserMatrix(const KitMatrix& matrix);
    virtual void SetCxform(const KitCxform& cxform);
    virtual void PushBlendMode(int32_t mode);
    virtual void PopBlendMode();
    virtual void SetVertexData(const void* vertices, int32_t count, KitVertexFormat format, KitCacheRecord* cache);
    virtual void SetIndexData(const void* indices, int32_t count, KitIndexFormat format, KitCacheRecord* cache);
    virtual void ReleaseCachedData(KitCacheRecord* cache, int32_t kind);
    virtual void DrawIndexedTriList(int32_t baseVertex, int32_t minIndex, int32_t vertexCount, int32_t startIndex,
                                    int32_t triangleCount);
    virtual void DrawLineStrip(int32_t baseVertex, int32_t lineCount);
    virtual void LineStyleDisable();
    virtual void LineStyleColor(uint32_t colour);
    virtual void FillStyleDisable();
    virtual void FillStyleColor(uint32_t colour);
    virtual void FillStyleBitmap(const KitFillTexture* fill);
    virtual void FillStyleGouraud(KitGouraudType type, const KitFillTexture* texture0, const KitFillTexture* texture1,
                                  const KitFillTexture* texture2);
    virtual void DrawBitmaps(const KitBitmapDesc* list, int32_t listSize, int32_t startIndex, int32_t count,
                             const GTexture* texture, const KitMatrix& matrix, KitCacheRecord* cache);
    virtual void BeginSubmitMask(KitMaskMode mode);
    virtual void EndSubmitMask();
    virtual void DisableMask();
    virtual void GetRenderStats(KitRenderStatsRecord* stats, bool reset);
};
