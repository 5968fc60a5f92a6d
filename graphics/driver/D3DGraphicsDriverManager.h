#pragma once
// D3DDriver::D3DGraphicsDriverManager: the graphics driver manager over Direct3D 9, one per process
// (GetInstance). It creates the Direct3D object, has the adapter enumeration list what the machine
// offers, scores every acceptable combination against the request and chooses complete device
// settings, creates the Direct3D driver and its device for the game window (or resets the device
// in place when only the presentation parameters change), sizes the window, measures the video
// memory through DirectDraw and publishes the device facts of the video options. The application
// frame reaches it as Ydrin::IGraphicsDriver: the threaded driver's flush, the gamma ramp (kept,
// and set on the driver once there is one) and the render thread's busy state.
//
// Process-wide values shared with the graphics front end: the requested multisample type and the
// vertical-sync flag (set from the video options, read at every creation or reset) and the maximum
// multisample type of the chosen combination.
//
// Threads: creation, selection, reset and shutdown run on the thread that opens graphics (or
// where the driver switches the display mode); GetGraphicsDriver from any thread. No lock.
// Nothing is logged here: the front end logs a failed creation.

#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/AdapterEnumeration.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DeviceSettings.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsDriverManager.h"

#include <cstdint>

namespace D3DDriver
{
// Vertex and pixel shader 2.0 with at least 128 pixel-shader instruction slots.
bool IsDeviceAcceptable(IDirect3D9* direct3D, const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                        D3DFORMAT backBufferFormat, bool windowed);
// Hardware vertex processing with hardware transform and lighting and vertex shader 1.1, else
// software; the previous flags are replaced. The pure-device flag is never set.
void ChooseVertexProcessing(DeviceSettings& settings, const D3DCAPS9& caps);

uint32_t GetRequestedMultisampleType();
// Stored when it differs.
void SetRequestedMultisampleType(uint32_t type);
uint32_t GetMaxMultisampleType();
bool IsVerticalSyncOn();
void SetVerticalSyncOn(bool on);

class D3DGraphicsCapabilitiesDriverManager final : public Graphics::GraphicsCapabilitiesDriverManager
{
public:
    explicit D3DGraphicsCapabilitiesDriverManager(IDirect3D9* direct3D) : m_direct3D(direct3D) {}
    bool IsSupported() override { return true; }
    IDirect3D9* GetDirect3D() const { return m_direct3D; }

private:
    IDirect3D9* m_direct3D;
};

class D3DGraphicsDriverManager final : public Graphics::GraphicsDriverManager, public Ydrin::IGraphicsDriver
{
public:
    // The manager, or null when Direct3D cannot be created (the platform's failure switch
    // "graphics" makes it so). After Shutdown the next call creates Direct3D again.
    static D3DGraphicsDriverManager* GetInstance();

    ~D3DGraphicsDriverManager() override;

    // ---- Graphics::GraphicsDriverManager
    // A second call only counts one more user of the existing driver.
    D3DGraphicsDriver* CreateDriver(Win32::WindowObject* window, const uint32_t* width, const uint32_t* height,
                                    uint32_t unused, bool windowed, bool depthBuffer, bool stencil,
                                    bool hardwareDevice, uint32_t unused2, uint32_t unused3) override;
    void ReleaseDriver() override;
    bool CreateDirect3D() override;
    // Deletes the capabilities manager and the driver, then releases Direct3D until it is gone.
    void Shutdown() override;
    Graphics::GraphicsCapabilitiesDriverManager* GetCapabilitiesDriverManager() override;
    void DestroyDriver() override;
    // The graphics front end's driver for the calling thread.
    Graphics::GraphicsDriver* GetGraphicsDriver() override;
    // The display modes of the driver's adapter and the multisample types of the chosen
    // combination (without the non-maskable type and types above 16), and the maximum
    // anisotropy. Without a driver: empty lists and anisotropy 0, as a capabilities driver
    // without device caps answers.
    Graphics::ExternalDeviceCaps& GetExternalDeviceCaps() override;
    uint32_t GetVideoMemoryMB() override { return m_videoMemoryMB; }

    // ---- Selection and creation
    // The first call, and every forced one, enumerates again.
    virtual AdapterEnumeration* GetEnumeration(bool force);
    virtual bool BuildPreferredSettings(DeviceSettings& out, const DeviceSettings& request,
                                        const SelectionRules& rules);
    virtual bool KeepsRequiredSettings(const DeviceCombo& combo, const DeviceSettings& request,
                                       const SelectionRules& rules);
    // Single-precision constants and total, so that equal combinations score exactly equal.
    virtual float ScoreCombo(const DeviceCombo& combo, const DeviceSettings& preferred, const D3DDISPLAYMODE& desktop);
    virtual bool BuildPresentParameters(DeviceSettings& out, const DeviceCombo& combo, const DeviceSettings& request,
                                        const SelectionRules& rules, Win32::WindowObject* window);
    // Creates the device for the settings, or resets the driver's device in place when adapter,
    // device type and behaviour flags are unchanged and no new device is forced; sizes the window.
    // The device, or null when none could be created.
    virtual IDirect3DDevice9* CreateDevice(Win32::WindowObject* window, const DeviceSettings& settings,
                                           D3DGraphicsDriver* driver, bool forceNewDevice);
    virtual bool FindNearestDisplayMode(const DeviceCombo& combo, D3DDISPLAYMODE wanted, D3DDISPLAYMODE& out);
    // The best acceptable combination (equal scores keep the first) turned into settings; false
    // when there is none or it is not a hardware device. With a driver and the flag the device is
    // created or reset as well, and the result says whether there is one.
    virtual bool SelectDeviceSettings(DeviceSettings& out, const DeviceSettings& request, const SelectionRules& rules,
                                      Win32::WindowObject* window, D3DGraphicsDriver* driver, bool createDevice);
    // DirectDraw's smallest total of four surface kinds, rounded up; 0 when it cannot be asked.
    void QueryVideoMemory();

    // ---- Ydrin::IGraphicsDriver
    // Waits until the render thread has replayed every recorded command.
    void FlushThreadedDriver() override;
    // Kept, and set through the driver's SetGamma once a driver exists.
    void SetGammaRamp(float brightness, float contrast, float gamma) override;
    // True while recorded commands wait for the render thread.
    bool IsRenderThreadBusy() const override;

    D3DGraphicsDriver* GetDriver() const { return m_driver; }
    int32_t GetDriverRefCount() const { return m_driverRefCount; }
    IDirect3D9* GetDirect3D() const { return m_direct3D; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_presentParameters; }
    Win32::WindowObject* GetDeviceWindow() const { return m_deviceWindow; }
    // The chosen combination of the last selection, or null.
    const DeviceCombo* GetChosenCombo() const;
    const Graphics::GammaRamp& GetGammaRamp() const { return m_ramp; }
    uint32_t GetFlushCount() const { return m_flushes; }

private:
    D3DGraphicsDriverManager();

    IDirect3D9* m_direct3D = nullptr;
    D3DGraphicsCapabilitiesDriverManager* m_capabilitiesManager = nullptr;
    bool m_direct3DCreated = false;
    AdapterEnumeration* m_enumeration = nullptr;
    D3DGraphicsDriver* m_driver = nullptr;
    int32_t m_driverRefCount = 0;
    uint32_t m_chosenAdapterIndex = 0;
    uint32_t m_chosenDeviceIndex = 0;
    uint32_t m_chosenComboIndex = 0;
    bool m_chosen = false;
    D3DPRESENT_PARAMETERS m_presentParameters{};
    Win32::WindowObject* m_deviceWindow = nullptr;
    uint32_t m_videoMemoryMB = 0;

    Graphics::GammaRamp m_ramp{};
    float m_gamma[3] = {0.0f, 0.0f, 1.0f};
    bool m_rampSet = false;
    uint32_t m_flushes = 0;
};
}
