#pragma once
// Renderer::ScaleformRenderer: the one renderer through which the interface kit draws every
// movie. The kit turns a movie's frame into triangle lists, line strips, bitmap quads, masks,
// blend modes and colour transforms; this class carries them out with the engine's driver: eleven
// shaders of its own loaded through the shader library, render and sampler states, and a pair of
// dynamic ring buffers (vertices and 16-bit indices) that every movie shares.
//
// The graphics front end makes it at start-up through the installed factory, reloads its shaders
// after it made device resources again (Reset), tells it whether the next movies go to the
// screen or into their textures, keeps it to the letterbox band, and starts each frame. Every
// display takes the driver of the calling thread, so that a display on the update thread is
// recorded for the render thread; resources are made through the driver it was made with and
// released through the submission driver.
//
// A draw whose buffer space cannot be had, or whose texture cannot be restored, is skipped
// without a word; once a frame's vertex or index budget (the size of the buffer) is spent, every
// later draw of that frame is skipped as well. Without its shaders it draws nothing.
//
// A Gouraud fill (vertex colours and factors) draws with the textured pixel shader and the fill's
// first texture when it has one, else with the solid pixel shader; its colour transform goes to
// either.
//
// Counted like every kit object: the front end holds one reference, each render configuration of
// the kit another. Shutdown gives the device resources back and detaches its textures, so that a
// reference the kit keeps past the device is harmless.

#include "base/threads/SynchSafePointer.h"
#include "graphics/renderer/AspectLetterbox.h"
#include "platform/flash/GRenderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Graphics
{
class Batch;
class GraphicsDriver;
class IndexRenderStream;
class IViewport;
class RenderStream;
class MaterialPixelShader;
class MaterialVertexShader;
class Shader;
class TextureInternal;
class VertexRenderStream;
using ShaderParameter = const void*;
}
namespace Multithreading
{
class Mutex;
}

namespace Renderer
{
class GTextureD3D9Impl;

class ScaleformRenderer : public GRenderer
{
public:
    static constexpr uint32_t kVertexBufferBytes = 0xC0000;
    static constexpr uint32_t kIndexBufferBytes = 0x30000;
    // Triangle lists of fewer vertices are copied out vertex by vertex; larger ones drawn indexed.
    static constexpr int32_t kIndexedDrawMinimum = 32;
    static constexpr uint32_t kBitmapChunkVertices = 1152;
    // New top-level masks before the stencil buffer is cleared.
    static constexpr int32_t kMaskReferenceLimit = 200;
    static constexpr uint32_t kMaxTextureSize = 4096;
    static constexpr int32_t kVertexShaderCount = 5;
    static constexpr int32_t kPixelShaderCount = 7;

    // The shader file names, vertex shaders by table index, then pixel shaders 1 to 6.
    static const char16_t* const kVertexShaderNames[kVertexShaderCount];
    static const char16_t* const kPixelShaderNames[kPixelShaderCount];

    // Without a driver nothing is made and nothing drawn (the front end's own tests).
    explicit ScaleformRenderer(Graphics::GraphicsDriver* driver = nullptr);

    // --- the front end's side
    // The device was reset, recovered or changed mode: the shaders are loaded again.
    virtual void Reset();
    // Device resources go back and every texture is detached; the object lives on while the kit
    // holds it.
    virtual void Shutdown();
    // Mask references and the frame's buffer budgets start again.
    void BeginFrame() override;
    // Movies drawn into their own textures keep their alpha: separate alpha blending is on for
    // them (separate alpha per mode off); movies drawn to the screen take the alpha of each mode.
    virtual void SetDrawingToScreen(bool toScreen);
    // The letterbox band: the driver viewport of every display while it is on.
    virtual void SetLetterbox(bool on, const ScreenRect& viewport);
    // The size of the target the next displays draw into; displays clip their viewport to it.
    void SetRenderTargetSize(int32_t width, int32_t height);
    // True when all eleven shaders loaded; on any failure every shader is released again.
    bool LoadShaders();
    bool HasShaders() const { return m_shadersLoaded; }
    // Textures that show an engine texture take its current device texture again (the texture
    // manager read its textures again).
    void RefreshTextures();
    bool IsSeparateAlphaPerMode() const { return m_separateAlphaPerMode; }
    bool IsLetterboxOn() const { return m_fixedViewport; }
    const ScreenRect& GetLetterbox() const { return m_fixedRect; }
    // The absolute size of the last display's rectangle.
    float GetDisplayWidth() const { return m_displayWidth; }
    float GetDisplayHeight() const { return m_displayHeight; }
    int32_t GetBlendMode() const { return m_blendMode; }
    // What one frame of the interface reached the driver with. BeginFrame ends the frame before:
    // when what it drew differs from the frame before it, one "interface drawn" line goes to the
    // platform trace, so that a run of the program shows each change of the interface on the
    // screen without a line per frame.
    struct FrameDrawing
    {
        static constexpr size_t kTextureSizesKept = 16;
        uint32_t displays = 0;
        // Draw calls handed to the driver.
        uint32_t draws = 0;
        uint32_t triangles = 0;
        uint32_t lines = 0;
        uint32_t bitmaps = 0;
        // The sizes the kit sees of the textures bound, each once, ascending; at most
        // kTextureSizesKept.
        std::vector<std::pair<uint32_t, uint32_t>> textureSizes;
        bool operator==(const FrameDrawing&) const = default;
    };
    // The frame that the last BeginFrame ended.
    const FrameDrawing& GetLastFrameDrawing() const { return m_lastFrame; }
    // "3 displays, 5 draws, 8 triangles, 0 lines, 2 bitmaps; textures 27x46 64x64".
    static std::string DescribeFrameDrawing(const FrameDrawing& frame);
    // The outline of a rectangle in screen pixels as one display of its own (the world view's
    // drag selection), over whatever the frame drew.
    void DrawOutline(const ScreenRect& rect, uint32_t colour, int32_t screenWidth, int32_t screenHeight);

    // --- the kit's side
    bool GetRenderCaps(KitRenderCaps* caps) override;
    GTexture* CreateTexture() override;
    void BeginDisplay(uint32_t backgroundColour, const KitViewport& viewport, float x0, float x1, float y0,
                      float y1) override;
    void EndDisplay() override;
    void SetMatrix(const KitMatrix& matrix) override { m_shapeMatrix = matrix; }
    void SetUserMatrix(const KitMatrix& matrix) override { m_userMatrix = matrix; }
    void SetCxform(const KitCxform& cxform) override { m_cxform = cxform; }
    void PushBlendMode(int32_t mode) override;
    void PopBlendMode() override;
    void SetVertexData(const void* vertices, int32_t count, KitVertexFormat format, KitCacheRecord* cache) override;
    void SetIndexData(const void* indices, int32_t count, KitIndexFormat format, KitCacheRecord* cache) override;
    void ReleaseCachedData(KitCacheRecord* cache, int32_t kind) override;
    void DrawIndexedTriList(int32_t baseVertex, int32_t minIndex, int32_t vertexCount, int32_t startIndex,
                            int32_t triangleCount) override;
    void DrawLineStrip(int32_t baseVertex, int32_t lineCount) override;
    void LineStyleDisable() override;
    void LineStyleColor(uint32_t colour) override;
    void FillStyleDisable() override;
    void FillStyleColor(uint32_t colour) override;
    void FillStyleBitmap(const KitFillTexture* fill) override;
    void FillStyleGouraud(KitGouraudType type, const KitFillTexture* texture0, const KitFillTexture* texture1,
                          const KitFillTexture* texture2) override;
    void DrawBitmaps(const KitBitmapDesc* list, int32_t listSize, int32_t startIndex, int32_t count,
                     const GTexture* texture, const KitMatrix& matrix, KitCacheRecord* cache) override;
    void BeginSubmitMask(KitMaskMode mode) override;
    void EndSubmitMask() override;
    void DisableMask() override;
    void GetRenderStats(KitRenderStatsRecord* stats, bool reset) override;

    // --- what its textures use
    // The driver textures are made through.
    Graphics::GraphicsDriver* GetCreationDriver() const { return m_driver; }
    // The driver of the calling thread (the creation driver where the front end has none).
    Graphics::GraphicsDriver* GetThreadDriver() const;
    // Releases go through it, after whatever was recorded before them.
    Graphics::GraphicsDriver* GetReleaseDriver() const;
    Multithreading::Mutex& GetTextureLock() const { return *m_textureLock; }
    KitTextureList& GetTextureList() { return m_textures; }

protected:
    ~ScaleformRenderer() override;

private:
    enum Layout : int32_t
    {
        LayoutXY16i = 0,
        LayoutXY16iC32 = 1,
        LayoutXY16iCF32 = 2,
        LayoutQuad = 3,
        LayoutCount = 4,
    };
    struct VertexShaderEntry
    {
        Multithreading::TypedSynchSafePointer<Graphics::MaterialVertexShader> handle;
        Graphics::Shader* shader = nullptr;
        // "mvp", "texgenx0", "texgenx1", "texgeny0", "texgeny1".
        Graphics::ShaderParameter constants[5] = {};
    };
    struct PixelShaderEntry
    {
        Multithreading::TypedSynchSafePointer<Graphics::MaterialPixelShader> handle;
        Graphics::Shader* shader = nullptr;
        // "cmul", "cadd", "cAtlasOffsetScale0", "cAtlasOffsetScale1".
        Graphics::ShaderParameter constants[4] = {};
    };
    enum StyleMode : int32_t
    {
        StyleOff = 0,
        StyleColour = 1,
        StyleBitmap = 2,
        StyleGouraud = 3,
    };
    struct FillStyle
    {
        StyleMode mode = StyleOff;
        KitGouraudType gouraudType = KitGouraud_Colour;
        uint32_t colour = 0;
        KitCxform cxform;
        KitFillTexture fill[2];
    };
    // The batches of a layout: indexed and plain triangle lists, and for XY16i the line strip.
    struct LayoutBatches
    {
        uint32_t stride = 0;
        Graphics::Batch* indexed = nullptr;
        Graphics::Batch* plain = nullptr;
        Graphics::Batch* strip = nullptr;
    };

    void ReleaseShaders();
    void CreateBuffers();
    void ReleaseBuffers();
    void DetachTextures();
    bool CanDraw() const { return m_shadersLoaded && m_vertexBuffer && m_indexBuffer; }
    Graphics::GraphicsDriver* Driver() const { return m_frameDriver ? m_frameDriver : m_driver; }

    void SetState(uint32_t id, uint32_t value);
    void SetSampler(int32_t sampler, uint32_t id, uint32_t value);
    void ApplyBlendMode(int32_t mode);
    void BindVertexShader(int32_t index);
    void BindPixelShader(int32_t index);
    void SetVertexConstant(int32_t constant, const float* values, uint32_t floats);
    void SetPixelConstant(int32_t constant, const float* values);
    void SetColourConstant(uint32_t colour);
    void SetCxformConstants(const KitCxform& cxform);
    void SetSmoothing(int32_t sampler, bool on);
    void ApplyStyle(const FillStyle& style);
    // False when the texture has no device texture and its handlers cannot give it one.
    bool ApplyTexture(const KitFillTexture& fill, int32_t stage);
    void ApplyMatrix(const KitMatrix& matrix);
    void StoreFillTexture(KitFillTexture& to, const KitFillTexture* from);
    void NoteTextureBound(const GTextureD3D9Impl& texture);

    // Ring-buffer space of the frame; null (nothing drawn) when it cannot be had.
    void* AllocateVertices(uint32_t count, uint32_t stride, uint32_t& offset);
    void* AllocateIndices(uint32_t count, uint32_t& offset);
    // One ring buffer's write position and the bytes the frame has asked of it.
    struct Ring
    {
        uint32_t size = 0;
        uint32_t writeOffset = 0;
        uint32_t frameBytes = 0;
    };
    // `slack`: what must stay free past an append (a vertex's stride).
    void* Allocate(Graphics::RenderStream* stream, Ring& ring, uint64_t bytes, uint32_t slack, uint32_t& offset);
    void DrawTriangles(Layout layout, int32_t baseVertex, int32_t minIndex, int32_t vertexCount, int32_t startIndex,
                       int32_t triangles);
    // Copies each triangle's vertices out in chunks; triangles naming a vertex past the data are
    // left out. The number of triangles drawn.
    uint32_t DrawExpanded(Layout layout, int32_t baseVertex, int32_t startIndex, int32_t triangles);
    // Whether every vertex the drawn indices name, from the base vertex on, lies within the data:
    // the device is handed no index past it.
    bool IndicesNameGivenVertices(int32_t baseVertex, int32_t startIndex, int32_t triangles);
    uint32_t DrawChunkedIndices(Layout layout, int32_t baseVertex, int32_t minIndex, int32_t vertexCount,
                                int32_t startIndex, int32_t triangles);
    void DrawBatchAt(Graphics::Batch* batch, uint32_t vertexOffset, uint32_t elements, int32_t baseVertex,
                     uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex);

    Graphics::GraphicsDriver* m_driver;
    // The driver of the thread of the display under way.
    Graphics::GraphicsDriver* m_frameDriver = nullptr;
    std::unique_ptr<Multithreading::Mutex> m_textureLock;
    KitTextureList m_textures;
    Graphics::IViewport* m_viewport = nullptr;

    VertexShaderEntry m_vertexShaders[kVertexShaderCount];
    PixelShaderEntry m_pixelShaders[kPixelShaderCount];
    bool m_shadersLoaded = false;
    int32_t m_currentVertexShader = -1;
    int32_t m_currentPixelShader = 0;

    KitMatrix m_userMatrix;
    KitMatrix m_viewMatrix;
    KitMatrix m_shapeMatrix;
    KitCxform m_cxform;
    KitRenderStatsRecord m_stats;

    Graphics::VertexRenderStream* m_vertexBuffer = nullptr;
    Graphics::IndexRenderStream* m_indexBuffer = nullptr;
    LayoutBatches m_batches[LayoutCount];
    Ring m_vertexRing{kVertexBufferBytes};
    Ring m_indexRing{kIndexBufferBytes};

    // What the kit set last.
    const uint8_t* m_vertices = nullptr;
    int32_t m_vertexCount = 0;
    uint32_t m_vertexStride = 0;
    KitVertexFormat m_vertexFormat = KitVertex_None;
    bool m_verticesUploaded = false;
    uint32_t m_uploadedVertexOffset = 0;
    const uint16_t* m_indices = nullptr;
    int32_t m_indexCount = 0;
    bool m_indicesUploaded = false;
    uint32_t m_uploadedIndexOffset = 0;
    // The lowest and highest index of the data, found on first need after set index data.
    bool m_indexRangeKnown = false;
    uint16_t m_lowestIndex = 0;
    uint16_t m_highestIndex = 0;

    std::vector<int32_t> m_blendStack;
    int32_t m_blendMode = 0;
    FillStyle m_fill;
    FillStyle m_line;
    bool m_smoothing[2] = {false, false};
    int32_t m_maskReference = 0;
    int32_t m_highestMaskReference = 0;

    bool m_fixedViewport = false;
    ScreenRect m_fixedRect{0, 0, 1024, 768};
    int32_t m_targetWidth = 0;
    int32_t m_targetHeight = 0;
    float m_displayWidth = 0.0f;
    float m_displayHeight = 0.0f;
    bool m_separateAlphaPerMode = true;

    FrameDrawing m_frame;
    FrameDrawing m_lastFrame;
};

// The program's factory: the renderer with its shaders, or null (logged) when a shader is missing,
// so that the front end runs without interface drawing.
ScaleformRenderer* CreateScaleformRenderer(Graphics::GraphicsDriver* driver);
}
