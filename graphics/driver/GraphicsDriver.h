#pragma once
// Graphics::GraphicsDriver: the abstract graphics device through which the whole engine draws.
// Two classes implement it: the Direct3D driver, which talks to the device, and the recording
// driver, which wraps a Direct3D driver and records most calls for the render thread. Callers
// never pick one: they ask the graphics front end for the driver of their thread, and reach the
// device-owning driver of any driver through GetWrappedDriver.
//
// A frame is BeginScene, any number of state, target, clear and draw operations, EndScene, then
// Present (or a swap chain's present). Render-state, sampler-state and filter values are the
// engine's numbers of DriverTables.h; clear flags are Graphics::ClearFlags.
//
// The operations that work on one resource (font renderers, swap chains, render targets,
// viewports, shaders, textures, streams) call the resource's own operation; their bodies come
// with those resources (GraphicsDriverResources.cpp). Destroying a null resource does nothing.

#include <cstdint>

struct IDirect3DDevice9;
struct RECT;
namespace Win32
{
struct WindowObject;
}
namespace YDBase
{
class YDString;
}
namespace Renderer
{
class IUmbraRenderer;
}

namespace Graphics
{
class Batch;
class FontRenderer;
class GraphicsCapabilitiesDriver;
class IndexRenderStream;
class IViewport;
class PixelShader;
class RenderFX;
class RenderStream;
class RenderTarget;
class Shader;
class SwapChain;
class TextureInternal;
class VertexRenderStream;
class VertexShader;

// One vertex stream of a batch: the stream and the stride and offset it is bound with.
struct StreamEntry;
// One element of a vertex declaration (Direct3D's layout).
struct VertexElement;
// A rectangle locked in a texture's CPU copy: its pitch and first byte.
struct LockedRect;
// The lists a ".x" mesh is read into (XMeshLists.h).
struct XMeshLists;
// A shader parameter handle.
using ShaderParameter = const void*;

class GraphicsDriver
{
public:
    GraphicsDriver() = default;
    GraphicsDriver(const GraphicsDriver&) = delete;
    GraphicsDriver& operator=(const GraphicsDriver&) = delete;
    virtual ~GraphicsDriver() = default;

    // ---- Device and window
    virtual bool ToggleFullScreen() { return false; }
    // Chooses new device settings for the size; the chosen size is written back.
    virtual bool SetDisplayMode(int32_t& /*width*/, int32_t& /*height*/, bool /*windowed*/) { return false; }
    virtual SwapChain* CreateSwapChain(Win32::WindowObject* window, int32_t width, int32_t height, bool depthSurface,
                                       uint32_t unused, bool copySwap) = 0;
    virtual SwapChain* CreateDefaultSwapChain(bool copySwap) = 0;
    virtual void DestroySwapChain(SwapChain* swapChain) = 0;
    virtual void GetDisplaySize(int32_t& width, int32_t& height, bool& windowed) = 0;
    virtual Win32::WindowObject* GetWindow() = 0;
    // Called right after the graphics front end is initialised and at shutdown.
    virtual void ShutdownHook() {}
    virtual void SpareHook() {}
    // False when the device is lost.
    virtual bool Present() = 0;

    // ---- Clearing: the colour is stored from channels 0..1 and read back as 0..255.
    virtual void Clear(uint32_t clearFlags) = 0;
    virtual void SetClearColour(float red, float green, float blue, float alpha) = 0;
    virtual void SetClearDepth(float depth) = 0;
    virtual void SetClearStencil(uint32_t stencil) = 0;

    virtual IViewport* CreateViewport() = 0;
    virtual void DestroyViewport(IViewport* viewport) = 0;
    virtual void SetScissorRect(const RECT& rect) = 0;

    // ---- Scenes
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual bool IsBusy() = 0;

    // ---- Streams and batches
    virtual VertexRenderStream* CreateVertexStream(const void* data, uint32_t size, uint32_t usage,
                                                   uint32_t frequencyDivider, bool perInstanceData,
                                                   bool indexedGeometry) = 0;
    virtual IndexRenderStream* CreateIndexStream(const void* data, uint32_t size, uint32_t usage,
                                                 uint32_t indexFormat) = 0;
    virtual void DestroyStream(RenderStream* stream) = 0;
    virtual Batch* CreateIndexedBatch(IndexRenderStream* indices, const StreamEntry* streams, uint32_t elementCount,
                                      uint32_t primitiveKind, int32_t baseVertex, uint32_t startIndex,
                                      uint32_t minimumIndex, const VertexElement* elements, uint32_t vertexCount,
                                      uint32_t unused, bool driverDrawn) = 0;
    virtual Batch* CreateBatch(const StreamEntry* streams, uint32_t elementCount, uint32_t primitiveKind,
                               uint32_t startVertex, const VertexElement* elements, uint32_t unused) = 0;
    virtual Batch* CreateDriverBatch(const StreamEntry* streams, uint32_t elementCount, uint32_t primitiveKind,
                                     uint32_t unused, uint32_t startVertex, const VertexElement* elements,
                                     uint32_t unused2) = 0;
    virtual void DestroyBatch(Batch* batch) = 0;
    virtual void DrawBatch(Batch* batch, uint32_t instanceCount, uint32_t offsetOverride,
                           const StreamEntry* singleStreamOverride, IndexRenderStream* indexStreamOverride) = 0;
    virtual void DrawBatchPrimitives(Batch* batch, uint32_t startVertex, uint32_t primitiveCount,
                                     uint32_t instanceCount, uint32_t offsetOverride,
                                     const StreamEntry* singleStreamOverride, IndexRenderStream* indexStreamOverride) = 0;
    virtual void DrawBatchIndexedPrimitives(Batch* batch, int32_t baseVertex, uint32_t minimumIndex,
                                            uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount,
                                            uint32_t instanceCount, uint32_t offsetOverride,
                                            const StreamEntry* singleStreamOverride,
                                            IndexRenderStream* indexStreamOverride) = 0;

    // ---- Shaders and effects
    virtual RenderFX* CreateRenderFX(const void* source, uint32_t size) = 0;
    // The entry point and profile names are the engine's wide strings.
    virtual PixelShader* CreatePixelShaderFromFile(const char16_t* fileName, const char16_t* entryPoint,
                                                   const char16_t* profile) = 0;
    virtual PixelShader* CreatePixelShader(const void* code) = 0;
    virtual VertexShader* CreateVertexShaderFromFile(const char16_t* fileName, const char16_t* entryPoint,
                                                     const char16_t* profile) = 0;
    virtual VertexShader* CreateVertexShader(const void* code) = 0;
    virtual void DestroyShader(Shader* shader) = 0;
    virtual void SetPixelShader(PixelShader* shader) = 0;
    virtual void SetVertexShader(VertexShader* shader) = 0;

    // ---- States (engine ids and values)
    virtual void SetRenderState(uint32_t id, uint32_t value) = 0;
    virtual void SetSamplerStateUnchecked(int32_t sampler, uint32_t id, uint32_t value) = 0;
    // A sampler of -1 does nothing.
    virtual void SetSamplerState(int32_t sampler, uint32_t id, uint32_t value) = 0;
    virtual GraphicsCapabilitiesDriver* GetCapabilitiesDriver() = 0;

    // ---- Textures and render targets
    virtual TextureInternal* CreateTexture2D(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                             uint32_t format, uint32_t pool) = 0;
    virtual TextureInternal* CreateTextureCubeMap(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                                  uint32_t pool) = 0;
    virtual TextureInternal* CreateTextureVolume(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                                 uint32_t usage, uint32_t format) = 0;
    virtual TextureInternal* CreateTextureVolumeFromMemory(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                                           uint32_t usage, uint32_t format, const void* data,
                                                           uint32_t size) = 0;
    // Negative: the file's own size.
    virtual void SetTextureLoadSize(int32_t width, int32_t height) = 0;
    virtual TextureInternal* CreateTextureFromMemory(const void* data, uint32_t size) = 0;
    virtual void DestroyTexture(TextureInternal* texture) = 0;
    virtual void UpdateTexture(TextureInternal* source, TextureInternal* destination) = 0;
    virtual void CopyBackBuffer(RenderTarget* target, uint32_t backBufferIndex) = 0;
    virtual RenderTarget* CreateBackBufferTarget(uint32_t backBufferIndex, uint32_t unused) = 0;
    virtual RenderTarget* CreateRenderTarget(TextureInternal* texture, uint32_t depthKind, uint32_t depthFormat) = 0;
    virtual void DestroyRenderTarget(RenderTarget* target) = 0;
    virtual void ResetRenderTarget(uint32_t index) = 0;
    // The filter is a sampler value (5 none, 6 point, 7 linear, ...).
    virtual void StretchRenderTarget(RenderTarget* source, RenderTarget* destination, const RECT* sourceRect,
                                     const RECT* destinationRect, uint32_t filter) = 0;

    // ---- Fonts and colours
    virtual FontRenderer* CreateFontRenderer(const char16_t* fontName, uint32_t first, uint32_t second,
                                             uint32_t third);
    virtual void DestroyFontRenderer(FontRenderer* renderer);
    // Four channels 0..255 (r, g, b, a), truncated, as an ARGB word.
    virtual uint32_t PackColour(const float* channels) = 0;
    // The stored clear colour as r, g, b, a 0..255.
    virtual void GetClearColour(float& /*red*/, float& /*green*/, float& /*blue*/, float& /*alpha*/) {}
    // Reads a ".x" mesh file and appends its vertex elements and indices to the lists; false (the
    // lists untouched) when the file cannot be read or its layout does not hold together.
    virtual bool LoadXMesh(const char* /*fileName*/, XMeshLists& /*lists*/) { return false; }
    virtual IDirect3DDevice9* GetDevice() { return nullptr; }
    virtual GraphicsDriver* GetWrappedDriver() { return this; }

    // ---- Operations on one resource
    virtual void SetSwapChainTarget(SwapChain* swapChain);
    virtual void PresentSwapChainRect(SwapChain* swapChain, uint32_t first, uint32_t second, uint32_t third,
                                      uint32_t fourth, uint32_t fifth);
    virtual void PresentSwapChain(SwapChain* swapChain);
    // Binds the target and marks it bound (the mark is the caller's bookkeeping of its slots).
    virtual void SetRenderTarget(RenderTarget* target, uint32_t index, bool colour, bool depth);
    // Binds the target on the device without touching its bound mark: the replay of a recorded
    // bind, whose mark the recording side already set and may have cleared again since.
    virtual void BindRenderTarget(RenderTarget* target, uint32_t index, bool colour, bool depth);
    virtual void SetViewport(IViewport* viewport);
    virtual int32_t GetShaderSamplerIndex(Shader* shader, const char* parameterName);
    virtual ShaderParameter GetShaderParameter(Shader* shader, const char* parameterName);
    virtual void SetTexture(TextureInternal* texture, uint32_t stage);
    virtual void SetTextureIfValidStage(TextureInternal* texture, int32_t stage);
    virtual void SetShaderConstants(uint32_t start, const void* data, uint32_t count, bool vertex, bool isFloat) = 0;
    virtual void SetShaderBool(Shader* shader, ShaderParameter parameter, bool value);
    virtual void SetShaderMatrix(Shader* shader, ShaderParameter parameter, const void* matrix);
    virtual void SetShaderVector(Shader* shader, ShaderParameter parameter, const void* vector);
    virtual void SetShaderFloat4(Shader* shader, ShaderParameter parameter, float x, float y, float z, float w);
    virtual void SetShaderFloat(Shader* shader, ShaderParameter parameter, float value);
    virtual void SetShaderValue(Shader* shader, ShaderParameter parameter, const void* data, uint32_t size);

    // ---- Shader constants, straight to the device
    virtual void SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual void SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual void SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual void SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;

    // ---- Images, locks
    virtual void SaveSwapChainImage(SwapChain* swapChain, const YDBase::YDString& fileName, const uint32_t (&words)[8]);
    virtual void SaveRenderTargetImage(RenderTarget* target, const YDBase::YDString& fileName,
                                       const uint32_t (&words)[6]);
    virtual void* LockStream(RenderStream* stream, uint32_t offset, uint32_t size, uint32_t flags);
    virtual void UnlockStream(RenderStream* stream);
    // The unlock of a lock whose writer wrote only the first `writtenBytes` of the locked range (a
    // pool mapped whole, filled from its start): a driver that uploads the range on unlock uploads
    // only those bytes, none at all for 0. The rest of the stream is left as the device holds it.
    virtual void UnlockStreamWritten(RenderStream* stream, uint32_t writtenBytes);

    // ---- Device loss and occlusion
    virtual bool RecoverLostDevice() { return true; }
    virtual Renderer::IUmbraRenderer* GetOcclusionRenderer() { return nullptr; }
    virtual void ReleaseOcclusionRenderer(uint32_t /*unused*/) {}
    virtual void LockTextureRect(TextureInternal* texture, uint32_t level, const RECT* rect, LockedRect& locked,
                                 uint32_t unused);
    virtual void UnlockTextureRect(TextureInternal* texture, uint32_t level, const RECT* rect, const LockedRect& locked,
                                   uint32_t flags);

    // ---- Gamma, anisotropy, aspect
    // Three 256-entry ramps.
    virtual void SetGammaRamp(const uint16_t* /*red*/, const uint16_t* /*green*/, const uint16_t* /*blue*/) {}
    virtual void SetMaxAnisotropy(uint32_t /*value*/) {}
    virtual uint32_t GetMaxAnisotropy() { return 1; }
    virtual void FlushOcclusionRenderer() {}
    virtual float GetPixelAspectRatio() { return 1.0f; }

    // Builds the ramp of brightness, contrast and gamma (BuildGammaRamp) and sets it as red,
    // green and blue. The options call it with brightness and contrast 0 whenever the gamma
    // option changes.
    void SetGamma(float brightness, float contrast, float gamma);

protected:
    // Hands a swap chain's present result to the graphics front end, whose device-loss check
    // reads it every frame.
    static void ReportPresentResult(bool presented);
};
}
