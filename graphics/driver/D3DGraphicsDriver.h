#pragma once
// D3DDriver::D3DGraphicsDriver: the graphics driver over one Direct3D 9 device. The driver manager
// creates it with the chosen device settings before a device exists and hands it the device
// (SetDevice); from then on it presents, clears, runs scenes, passes render and sampler states
// through the state cache (shader constants straight to the device), sets the gamma ramp, keeps
// the window's style, computes the pixel aspect ratio of full-screen modes, reads ".x" meshes,
// and recovers a lost device: every registered D3DResetable is released before and re-created
// after the reset, all under the resetables lock.
//
// Swap chains are D3DSwapChain.h's, the occlusion renderer D3DUmbraRenderer.h's. Textures and render targets are D3DTexture.h's and
// D3DRenderTarget.h's; the staging textures of default-pool writes are released with the driver.
// Switching between windowed and full screen and changing the display mode go through the driver
// manager, which chooses the settings and resets or re-creates the device.
//
// Without a device every device operation does nothing and answers false or null. Threads: state
// and draw operations from one thread at a time; resetables register from any thread.

#include "base/threads/Mutex.h"
#include "graphics/driver/DeviceSettings.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/StateCache.h"
#include "platform/win32/Window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace D3DDriver
{
class D3DGraphicsCapabilitiesDriver;
class D3DGraphicsDriverManager;
class D3DResetable;
class D3DUmbraRenderer;

class D3DGraphicsDriver : public Graphics::GraphicsDriver
{
public:
    // The wait between two cooperative-level polls of a recovery.
    static constexpr uint32_t kRecoveryPollMilliseconds = 100;
    using SleepFunction = void (*)(uint32_t milliseconds);

    D3DGraphicsDriver(const DeviceSettings& settings, bool windowed, D3DGraphicsDriverManager* manager,
                      Win32::WindowObject* window);
    ~D3DGraphicsDriver() override;

    // ---- Device and window
    Graphics::SwapChain* CreateSwapChain(Win32::WindowObject* window, int32_t width, int32_t height, bool depthSurface,
                                         uint32_t unused, bool copySwap) override;
    Graphics::SwapChain* CreateDefaultSwapChain(bool copySwap) override;
    void DestroySwapChain(Graphics::SwapChain* swapChain) override;
    void GetDisplaySize(int32_t& width, int32_t& height, bool& windowed) override;
    Win32::WindowObject* GetWindow() override { return m_window; }
    // Windowed <-> full screen: the window gets back its last windowed client size, full screen
    // its last full-screen size; without one the manager chooses. False when no device results.
    bool ToggleFullScreen() override;
    // The nearest size the adapter offers is chosen and written back; the window is centred on the
    // desktop. False when no device results or its reset for the new size failed.
    bool SetDisplayMode(int32_t& width, int32_t& height, bool windowed) override;
    // False exactly when the device reports D3DERR_DEVICELOST.
    bool Present() override;

    // ---- Clearing
    // A viewport that does not start at X 0 is widened to the whole back buffer for the clear.
    void Clear(uint32_t clearFlags) override;
    void SetClearColour(float red, float green, float blue, float alpha) override;
    void SetClearDepth(float depth) override { m_clearDepth = depth; }
    void SetClearStencil(uint32_t stencil) override { m_clearStencil = stencil; }
    void GetClearColour(float& red, float& green, float& blue, float& alpha) override;

    Graphics::IViewport* CreateViewport() override;
    void DestroyViewport(Graphics::IViewport* viewport) override;
    void SetScissorRect(const RECT& rect) override;

    // ---- Scenes
    void BeginScene() override;
    void EndScene() override;
    bool IsBusy() override { return m_inScene; }

    // ---- Streams and batches (built with those resources)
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
    void DrawBatch(Graphics::Batch* batch, uint32_t instanceCount, uint32_t offsetOverride,
                   const Graphics::StreamEntry* singleStreamOverride,
                   Graphics::IndexRenderStream* indexStreamOverride) override;
    void DrawBatchPrimitives(Graphics::Batch* batch, uint32_t startVertex, uint32_t primitiveCount,
                             uint32_t instanceCount, uint32_t offsetOverride,
                             const Graphics::StreamEntry* singleStreamOverride,
                             Graphics::IndexRenderStream* indexStreamOverride) override;
    void DrawBatchIndexedPrimitives(Graphics::Batch* batch, int32_t baseVertex, uint32_t minimumIndex,
                                    uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount,
                                    uint32_t instanceCount, uint32_t offsetOverride,
                                    const Graphics::StreamEntry* singleStreamOverride,
                                    Graphics::IndexRenderStream* indexStreamOverride) override;

    // ---- Shaders and effects (built with those resources)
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

    // ---- States: engine ids and values through the tables into the state cache
    void SetRenderState(uint32_t id, uint32_t value) override;
    void SetSamplerStateUnchecked(int32_t sampler, uint32_t id, uint32_t value) override;
    void SetSamplerState(int32_t sampler, uint32_t id, uint32_t value) override;
    Graphics::GraphicsCapabilitiesDriver* GetCapabilitiesDriver() override;

    // ---- Textures and render targets (D3DGraphicsDriverTextures.cpp). Creation refuses (null,
    // logged) an unknown format or pool, a size of 0 and more levels than the chain has. A 2D
    // render target lives in the default pool without D3DUSAGE_DYNAMIC; any other default-pool 2D
    // texture gets it, a managed one never. Volumes are managed.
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
    void UpdateTexture(Graphics::TextureInternal* source, Graphics::TextureInternal* destination) override;
    void CopyBackBuffer(Graphics::RenderTarget* target, uint32_t backBufferIndex) override;
    Graphics::RenderTarget* CreateBackBufferTarget(uint32_t backBufferIndex, uint32_t unused) override;
    Graphics::RenderTarget* CreateRenderTarget(Graphics::TextureInternal* texture, uint32_t depthKind,
                                               uint32_t depthFormat) override;
    void DestroyRenderTarget(Graphics::RenderTarget* target) override;
    void ResetRenderTarget(uint32_t index) override;
    void StretchRenderTarget(Graphics::RenderTarget* source, Graphics::RenderTarget* destination,
                             const RECT* sourceRect, const RECT* destinationRect, uint32_t filter) override;
    // Null unbinds the stage.
    void SetTexture(Graphics::TextureInternal* texture, uint32_t stage) override;

    uint32_t PackColour(const float* channels) override;
    bool LoadXMesh(const char* fileName, Graphics::XMeshLists& lists) override;
    IDirect3DDevice9* GetDevice() override { return m_device; }

    // ---- Shader constants, straight to the device
    void SetShaderConstants(uint32_t start, const void* data, uint32_t count, bool vertex, bool isFloat) override;
    void SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    void SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    void SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    void SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;

    // ---- Device loss
    // Releases every resetable, waits until the device can be reset (polling every 100 ms through
    // the recovery sleep), resets it with the stored presentation parameters and re-creates every
    // resetable. False, with the device still marked lost and the resetables released, when there
    // is no device, the device answers anything but lost, not-reset or OK, the thread manager is
    // stopping, or the reset fails; the front end tries again on a later frame.
    bool RecoverLostDevice() override;

    // ---- Occlusion: the renderer is made on first use (none without a device) and lives until
    // ReleaseOcclusionRenderer or the driver's end; the flush draws its gathered debug lines.
    Renderer::IUmbraRenderer* GetOcclusionRenderer() override;
    void ReleaseOcclusionRenderer(uint32_t unused) override;
    void FlushOcclusionRenderer() override;

    // ---- Gamma, anisotropy, aspect
    // Three 256-entry ramps, set on swap chain 0 without calibration.
    void SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    void SetMaxAnisotropy(uint32_t value) override { m_maxAnisotropy = value; }
    uint32_t GetMaxAnisotropy() override { return m_maxAnisotropy; }
    float GetPixelAspectRatio() override { return m_pixelAspectRatio; }

    // ---- The driver manager's operations
    // Takes over the caller's reference; the previous device is released. The caps go to the
    // capabilities driver, the device to the state cache.
    virtual void SetDevice(IDirect3DDevice9* device);
    virtual void SetDeviceLost(bool lost) { m_deviceLost = lost; }
    virtual bool IsDeviceLost() { return m_deviceLost; }
    // Adapter, device type or behaviour flags differ from the current settings.
    virtual bool NeedsNewDevice(const DeviceSettings& settings);
    virtual bool SetDeviceSettings(const DeviceSettings& settings);
    // Around a reset for a display change: every resetable not yet released releases its device
    // objects (then the window is restyled); with a device, those released make them again and the
    // default states are applied. A resetable made in between keeps what it made.
    virtual void ReleaseResetables();
    virtual void RestoreResetables();
    // Windowed: the style the window had at construction; full screen: WS_POPUP | WS_VISIBLE |
    // WS_SYSMENU. The window is shown when the graphics front end has rendering enabled.
    virtual void SetWindowStyle();
    virtual void* AfterDeviceReset(IDirect3DDevice9* device);
    virtual void RegisterResetable(D3DResetable* resetable);
    virtual void UnregisterResetable(D3DResetable* resetable);

    // The texture filter masks from the device caps (after device creation).
    void ReadFilterCaps();
    // From the registry display mode and the back buffer in full screen; 1.0 when windowed, when
    // the option "DisableAspectRatioCorrection" is set, when any size is 0, or within 5 % of 1.
    void UpdatePixelAspectRatio();

    const DeviceSettings& GetDeviceSettings() const { return *m_settings; }
    // The window's style at construction, which windowed mode keeps.
    uint32_t GetSavedWindowStyle() const { return m_windowStyle; }
    // The manager's sizing: the windowed client and window rectangles, the full-screen rectangle.
    void SetWindowedRects(const Win32::Rect& client, const Win32::Rect& window);
    void SetFullScreenRect(const Win32::Rect& rect) { m_fullScreenRect = rect; }
    const Win32::Rect& GetWindowedClientRect() const { return m_clientRect; }
    const Win32::Rect& GetWindowedWindowRect() const { return m_windowRect; }
    const Win32::Rect& GetFullScreenRect() const { return m_fullScreenRect; }
    bool IsWindowed() const { return m_windowed; }
    uint32_t GetFirstFilterMask() const { return m_filterMasks[0]; }
    uint32_t GetSecondFilterMask() const { return m_filterMasks[1]; }
    StateCache& GetStateCache() { return m_stateCache; }
    size_t GetResetableCount();
    // Production sleeps for real; tests pass their own so that no time passes.
    void SetRecoverySleep(SleepFunction sleep) { m_sleep = sleep; }

private:
    // After a display switch the manager could not make: the windowed flag follows the device's
    // settings again.
    void KeepWindowedWithDevice();
    // The three batch creations: null (logged) for an unknown primitive kind or a declaration the
    // device refuses. The stream list ends with the first entry without a stream.
    Graphics::Batch* MakeBatch(int32_t kind, bool indexed, const Graphics::StreamEntry* streams, uint32_t elementCount,
                               uint32_t primitiveKind, int32_t startVertex, const Graphics::VertexElement* elements,
                               Graphics::IndexRenderStream* indices, uint32_t startIndex, uint32_t minimumIndex,
                               uint32_t vertexCount);
    // Waits until the device can be reset; false (logged) when it cannot be.
    bool WaitForResettableDevice();

    std::array<DWORD, 62> m_stateValues{};
    std::unique_ptr<D3DGraphicsCapabilitiesDriver> m_capabilities;
    IDirect3DDevice9* m_device = nullptr;
    D3DCOLOR m_clearColour = 0;
    uint32_t m_clearStencil = 0;
    uint32_t m_maxAnisotropy = 1;
    float m_clearDepth = 1.0f;
    std::unique_ptr<DeviceSettings> m_settings;
    bool m_windowed;
    Win32::Rect m_clientRect;
    Win32::Rect m_fullScreenRect;
    Win32::Rect m_windowRect;
    D3DGraphicsDriverManager* m_manager;
    Win32::WindowObject* m_window;
    bool m_deviceLost = false;
    uint32_t m_windowStyle = 0;
    std::vector<D3DResetable*> m_resetables;
    Multithreading::Mutex m_resetablesLock{true};
    uint32_t m_filterMasks[2] = {0, 0};
    StateCache m_stateCache;
    bool m_inScene = false;
    int32_t m_textureLoadWidth = -1;
    int32_t m_textureLoadHeight = -1;
    float m_pixelAspectRatio = 1.0f;
    SleepFunction m_sleep;
    std::unique_ptr<D3DUmbraRenderer> m_occlusion;
    Multithreading::Mutex m_occlusionLock;
};
}
