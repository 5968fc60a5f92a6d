#pragma once
// Renderer::ThreadedGraphicsDriver: the recording driver. With the multi-threaded renderer the
// frame is built on the update thread while the render thread owns the drawing: this driver wraps
// the Direct3D driver and, for every operation that changes device state or draws, writes a
// command into its command buffer (CommandBuffer.h) instead of calling the device; the render
// command processor replays the commands on the render thread in order. Operations that create
// resources or answer values the caller needs at once go to the wrapped driver on the calling
// thread (the device is multi-threaded). Destroys, and the clear colour, depth and stencil, run
// at once on the wrapped driver when the caller is the render thread, else they are recorded so
// that they happen in order after the commands that use the resource.
//
// One producer: the first thread that records a command owns the buffer; a recording call from
// any other thread is a caller's fault (logged, asserted in debug builds) and is dropped. A
// command that does not fit waits through the graphics front end's WaitForRenderCommands until the
// buffer is drained and rewound; after the wait the space is checked again and a command that
// still does not fit (the threads are stopping) is dropped and logged. A command larger than the
// whole command space is refused and logged. Nothing a caller passes makes the driver write
// outside the command space.
//
// The recording driver reports no device errors: Present is true once the command is written.

#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/threaded/CommandBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

namespace Renderer
{
class ThreadedGraphicsDriver final : public Graphics::GraphicsDriver
{
public:
    // Where the driver learns the render thread's id and whether the threads are stopping. The
    // program's are the thread manager's; tests pass their own threads.
    struct ThreadQueries
    {
        std::function<int32_t()> renderThreadId;
        std::function<bool()> isStopping;
    };
    static ThreadQueries ProgramThreadQueries();

    // The command space comes from the engine allocator; without it every recording call is
    // dropped (logged once) and the forwarded operations still work.
    explicit ThreadedGraphicsDriver(Graphics::GraphicsDriver* wrapped,
                                    ThreadQueries queries = ProgramThreadQueries());
    ~ThreadedGraphicsDriver() override;

    Graphics::GraphicsDriver* GetWrappedDriver() override { return m_wrapped; }
    CommandBuffer* GetCommandBuffer() { return m_buffer.space ? &m_buffer : nullptr; }
    bool IsRenderThread() const;
    bool IsStopping() const;
    // Commands refused or dropped so far (too large, no space after the wait, wrong thread, bad
    // arguments).
    uint32_t GetDroppedCommandCount() const { return m_dropped; }
    // The wrapped driver's viewport that a replayed SetViewport is given the recorded values in;
    // render thread only. Callers set one viewport object again and again within a frame, so the
    // replay cannot read the caller's object, which may already hold a later frame's values.
    Graphics::IViewport* GetReplayViewport() const { return m_replayViewport; }

    // ---- Device and window
    bool ToggleFullScreen() override { return false; }
    bool SetDisplayMode(int32_t&, int32_t&, bool) override { return false; }
    Graphics::SwapChain* CreateSwapChain(Win32::WindowObject* window, int32_t width, int32_t height, bool depthSurface,
                                         uint32_t unused, bool copySwap) override;
    Graphics::SwapChain* CreateDefaultSwapChain(bool copySwap) override;
    void DestroySwapChain(Graphics::SwapChain* swapChain) override;
    void GetDisplaySize(int32_t& width, int32_t& height, bool& windowed) override;
    Win32::WindowObject* GetWindow() override;
    void ShutdownHook() override;
    void SpareHook() override;
    bool Present() override;

    void Clear(uint32_t clearFlags) override;
    void SetClearColour(float red, float green, float blue, float alpha) override;
    void SetClearDepth(float depth) override;
    void SetClearStencil(uint32_t stencil) override;
    Graphics::IViewport* CreateViewport() override;
    void DestroyViewport(Graphics::IViewport* viewport) override;
    void SetScissorRect(const RECT& rect) override;

    void BeginScene() override;
    void EndScene() override;
    // True while commands wait for the render thread.
    bool IsBusy() override;

    // ---- Streams and batches
    Graphics::VertexRenderStream* CreateVertexStream(const void* data, uint32_t size, uint32_t usage,
                                                     uint32_t frequencyDivider, bool perInstanceData,
                                                     bool indexedGeometry) override;
    Graphics::IndexRenderStream* CreateIndexStream(const void* data, uint32_t size, uint32_t usage,
                                                   uint32_t indexFormat) override;
    void DestroyStream(Graphics::RenderStream* stream) override;
    Graphics::Batch* CreateIndexedBatch(Graphics::IndexRenderStream* indices, const Graphics::StreamEntry* streams,
                                        uint32_t elementCount, uint32_t primitiveKind, int32_t baseVertex,
                                        uint32_t startIndex, uint32_t minimumIndex,
                                        const Graphics::VertexElement* elements, uint32_t vertexCount, uint32_t unused,
                                        bool driverDrawn) override;
    Graphics::Batch* CreateBatch(const Graphics::StreamEntry* streams, uint32_t elementCount, uint32_t primitiveKind,
                                 uint32_t startVertex, const Graphics::VertexElement* elements,
                                 uint32_t unused) override;
    Graphics::Batch* CreateDriverBatch(const Graphics::StreamEntry* streams, uint32_t elementCount,
                                       uint32_t primitiveKind, uint32_t unused, uint32_t startVertex,
                                       const Graphics::VertexElement* elements, uint32_t unused2) override;
    void DestroyBatch(Graphics::Batch* batch) override;
    // Records 17 for a self-drawn batch, 18 or 35 (with the batch's draw numbers read now) for a
    // driver-drawn one.
    void DrawBatch(Graphics::Batch* batch, uint32_t instanceCount, uint32_t offsetOverride,
                   const Graphics::StreamEntry* singleStreamOverride,
                   Graphics::IndexRenderStream* indexStreamOverride) override;
    // Only the replay of DrawBatch draws primitives: called here they do nothing.
    void DrawBatchPrimitives(Graphics::Batch*, uint32_t, uint32_t, uint32_t, uint32_t, const Graphics::StreamEntry*,
                             Graphics::IndexRenderStream*) override
    {
    }
    void DrawBatchIndexedPrimitives(Graphics::Batch*, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, const Graphics::StreamEntry*, Graphics::IndexRenderStream*) override
    {
    }

    // ---- Shaders and effects
    Graphics::RenderFX* CreateRenderFX(const void* source, uint32_t size) override;
    Graphics::PixelShader* CreatePixelShaderFromFile(const char16_t* fileName, const char16_t* entryPoint,
                                                     const char16_t* profile) override;
    Graphics::PixelShader* CreatePixelShader(const void* code) override;
    Graphics::VertexShader* CreateVertexShaderFromFile(const char16_t* fileName, const char16_t* entryPoint,
                                                       const char16_t* profile) override;
    Graphics::VertexShader* CreateVertexShader(const void* code) override;
    void DestroyShader(Graphics::Shader* shader) override;
    void SetPixelShader(Graphics::PixelShader* shader) override;
    void SetVertexShader(Graphics::VertexShader* shader) override;

    // ---- States: ids and values below 256 as one packed word (13), larger ones whole (41)
    void SetRenderState(uint32_t id, uint32_t value) override;
    // Sampler 0 records nothing here; any other goes through SetSamplerState.
    void SetSamplerStateUnchecked(int32_t sampler, uint32_t id, uint32_t value) override;
    // A sampler of -1 does nothing; samplers and ids outside 0..255 are refused and logged.
    void SetSamplerState(int32_t sampler, uint32_t id, uint32_t value) override;
    Graphics::GraphicsCapabilitiesDriver* GetCapabilitiesDriver() override;

    // ---- Textures and render targets
    Graphics::TextureInternal* CreateTexture2D(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                               uint32_t format, uint32_t pool) override;
    Graphics::TextureInternal* CreateTextureCubeMap(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                                    uint32_t pool) override;
    Graphics::TextureInternal* CreateTextureVolume(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                                   uint32_t usage, uint32_t format) override;
    Graphics::TextureInternal* CreateTextureVolumeFromMemory(uint32_t width, uint32_t height, uint32_t depth,
                                                             uint32_t levels, uint32_t usage, uint32_t format,
                                                             const void* data, uint32_t size) override;
    void SetTextureLoadSize(int32_t width, int32_t height) override;
    Graphics::TextureInternal* CreateTextureFromMemory(const void* data, uint32_t size) override;
    void DestroyTexture(Graphics::TextureInternal* texture) override;
    void UpdateTexture(Graphics::TextureInternal*, Graphics::TextureInternal*) override {}
    void CopyBackBuffer(Graphics::RenderTarget* target, uint32_t backBufferIndex) override;
    Graphics::RenderTarget* CreateBackBufferTarget(uint32_t backBufferIndex, uint32_t unused) override;
    Graphics::RenderTarget* CreateRenderTarget(Graphics::TextureInternal* texture, uint32_t depthKind,
                                               uint32_t depthFormat) override;
    void DestroyRenderTarget(Graphics::RenderTarget* target) override;
    void ResetRenderTarget(uint32_t index) override;
    // The rectangles are copied into the command.
    void StretchRenderTarget(Graphics::RenderTarget* source, Graphics::RenderTarget* destination,
                             const RECT* sourceRect, const RECT* destinationRect, uint32_t filter) override;

    Graphics::FontRenderer* CreateFontRenderer(const char16_t* fontName, uint32_t first, uint32_t second,
                                               uint32_t third) override;
    void DestroyFontRenderer(Graphics::FontRenderer* renderer) override;
    uint32_t PackColour(const float* channels) override;
    void GetClearColour(float& red, float& green, float& blue, float& alpha) override;
    bool LoadXMesh(const char*, Graphics::XMeshLists&) override { return false; }
    IDirect3DDevice9* GetDevice() override;

    // ---- Operations on one resource
    void SetSwapChainTarget(Graphics::SwapChain* swapChain) override;
    void PresentSwapChainRect(Graphics::SwapChain* swapChain, uint32_t first, uint32_t second, uint32_t third,
                              uint32_t fourth, uint32_t fifth) override;
    void PresentSwapChain(Graphics::SwapChain* swapChain) override;
    void SetRenderTarget(Graphics::RenderTarget* target, uint32_t index, bool colour, bool depth) override;
    void BindRenderTarget(Graphics::RenderTarget* target, uint32_t index, bool colour, bool depth) override;
    void SetViewport(Graphics::IViewport* viewport) override;
    int32_t GetShaderSamplerIndex(Graphics::Shader* shader, const char* parameterName) override;
    Graphics::ShaderParameter GetShaderParameter(Graphics::Shader* shader, const char* parameterName) override;
    void SetTexture(Graphics::TextureInternal* texture, uint32_t stage) override;
    // A negative stage does nothing.
    void SetTextureIfValidStage(Graphics::TextureInternal* texture, int32_t stage) override;
    // The count x 16 bytes of constants are copied into the command.
    void SetShaderConstants(uint32_t start, const void* data, uint32_t count, bool vertex, bool isFloat) override;
    void SetShaderBool(Graphics::Shader* shader, Graphics::ShaderParameter parameter, bool value) override;
    void SetShaderMatrix(Graphics::Shader* shader, Graphics::ShaderParameter parameter, const void* matrix) override;
    void SetShaderVector(Graphics::Shader* shader, Graphics::ShaderParameter parameter, const void* vector) override;
    void SetShaderFloat4(Graphics::Shader* shader, Graphics::ShaderParameter parameter, float x, float y, float z,
                         float w) override;
    void SetShaderFloat(Graphics::Shader* shader, Graphics::ShaderParameter parameter, float value) override;
    void SetShaderValue(Graphics::Shader* shader, Graphics::ShaderParameter parameter, const void* data,
                        uint32_t size) override;
    void SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    void SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    void SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    void SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;

    // ---- Images, locks
    // A name of more than 511 UTF-16 units is refused and logged.
    void SaveSwapChainImage(Graphics::SwapChain* swapChain, const YDBase::YDString& fileName,
                            const uint32_t (&words)[8]) override;
    void SaveRenderTargetImage(Graphics::RenderTarget* target, const YDBase::YDString& fileName,
                               const uint32_t (&words)[6]) override;
    // Serves the lock from the stream's CPU copy, holding the stream's copy lock until UnlockStream.
    void* LockStream(Graphics::RenderStream* stream, uint32_t offset, uint32_t size, uint32_t flags) override;
    // A read-only lock records nothing; any other records the upload of the locked range.
    void UnlockStream(Graphics::RenderStream* stream) override;
    void UnlockStreamWritten(Graphics::RenderStream* stream, uint32_t writtenBytes) override;

    bool RecoverLostDevice() override { return true; }
    Renderer::IUmbraRenderer* GetOcclusionRenderer() override;
    void ReleaseOcclusionRenderer(uint32_t unused) override;
    // Takes the texture's copy lock and locks its CPU copy; UnlockTextureRect releases it and
    // records the upload of the span.
    void LockTextureRect(Graphics::TextureInternal* texture, uint32_t level, const RECT* rect, Graphics::LockedRect& locked,
                         uint32_t unused) override;
    void UnlockTextureRect(Graphics::TextureInternal* texture, uint32_t level, const RECT* rect,
                           const Graphics::LockedRect& locked, uint32_t flags) override;

    // The three ramps are copied into a 1536-byte block that the replay frees.
    void SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    void SetMaxAnisotropy(uint32_t value) override;
    uint32_t GetMaxAnisotropy() override;
    void FlushOcclusionRenderer() override {}
    float GetPixelAspectRatio() override { return 1.0f; }

private:
    class Writer;

    // Reserves a command of `bytes` bytes (waiting for the drain when it does not fit); null when
    // the command is dropped. `name` names the operation in the log.
    uint8_t* Reserve(uint64_t bytes, std::string_view name);
    bool IsProducerThread(std::string_view name);
    void Drop(std::string_view name, const char16_t* reason);

    Graphics::GraphicsDriver* m_wrapped;
    CommandBuffer m_buffer;
    ThreadQueries m_queries;
    std::atomic<uint32_t> m_producer{0};
    uint32_t m_dropped = 0;
    // Made on the recording thread before the first viewport command is published.
    Graphics::IViewport* m_replayViewport = nullptr;
};
}
