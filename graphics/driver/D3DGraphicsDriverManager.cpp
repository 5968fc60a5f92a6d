#include "graphics/driver/D3DGraphicsDriverManager.h"

#include "base/app/services/AppServices.h"
#include "graphics/driver/D3DGraphicsCapabilitiesDriver.h"
#include "platform/ddraw/DDraw.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace D3DDriver
{
namespace
{
std::atomic<uint32_t> g_requestedMultisampleType{0};
std::atomic<uint32_t> g_maxMultisampleType{0};
std::atomic<bool> g_verticalSync{false};

// The score's constants as single-precision values.
constexpr float kScoreTenth = 0.1f;
constexpr float kScoreNineTenths = 0.9f;
constexpr float kScoreFifth = 0.2f;

bool ManagerHasDisplayMode(const AdapterInfo& adapter, D3DFORMAT format, UINT width, UINT height)
{
    return std::any_of(adapter.displayModes.begin(), adapter.displayModes.end(), [&](const D3DDISPLAYMODE& m) {
        return m.Format == format && m.Width == width && m.Height == height;
    });
}

bool ManagerHasRefreshRate(const AdapterInfo& adapter, D3DFORMAT format, UINT refreshRate)
{
    return std::any_of(adapter.displayModes.begin(), adapter.displayModes.end(), [&](const D3DDISPLAYMODE& m) {
        return m.Format == format && m.RefreshRate == refreshRate;
    });
}

// 1 for the same format, else what is left of 0.9 after 0.2 per bit of channel difference.
float ManagerFormatScore(D3DFORMAT format, D3DFORMAT preferred)
{
    if (format == preferred)
        return 1.0f;
    const int32_t d = std::abs(static_cast<int32_t>(GetColorChannelBits(format)) -
                               static_cast<int32_t>(GetColorChannelBits(preferred)));
    return std::max(kScoreNineTenths - kScoreFifth * static_cast<float>(d), 0.0f);
}

uint32_t ManagerDistance(uint32_t a, uint32_t b)
{
    return a > b ? a - b : b - a;
}

// The display mode of the combination's adapter format at the smallest distance: the first on
// ties, an exact match ends the search; null when no mode of the format qualifies.
template <class Qualifies, class Distance>
const D3DDISPLAYMODE* ManagerNearestMode(const DeviceCombo& combo, Qualifies qualifies, Distance distance)
{
    const D3DDISPLAYMODE* best = nullptr;
    uint32_t bestDistance = 0;
    for (const D3DDISPLAYMODE& mode : combo.adapterInfo->displayModes)
    {
        if (mode.Format != combo.adapterFormat || !qualifies(mode))
            continue;
        const uint32_t d = distance(mode);
        if (!best || d < bestDistance)
        {
            best = &mode;
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

// The size of a request that gives none: 640 x 480 for a window, else the desktop's.
void ManagerDefaultSize(bool windowed, const D3DDISPLAYMODE& desktop, UINT& width, UINT& height)
{
    width = windowed ? 640 : desktop.Width;
    height = windowed ? 480 : desktop.Height;
}

// Rounded up to 8 MB up to 16 MB, to 32 MB up to 64 MB, else to 64 MB; in MB.
uint32_t ManagerRoundVideoMemory(uint64_t bytes)
{
    constexpr uint64_t kMB = 1ull << 20;
    const uint64_t step = bytes <= 16 * kMB ? 8 * kMB : bytes <= 64 * kMB ? 32 * kMB : 64 * kMB;
    return static_cast<uint32_t>((bytes + step - 1) / step * step / kMB);
}
}

// ---- Format tables and the device tests

uint32_t GetColorChannelBits(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 10;
    case D3DFMT_A16B16G16R16: return 16;
    default: return 0;
    }
}

uint32_t GetDepthBits(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16: return 16;
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE: return 32;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8: return 24;
    default: return 0;
    }
}

uint32_t GetStencilBits(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8:
    case D3DFMT_D24FS8: return 8;
    case D3DFMT_D24X4S4: return 4;
    default: return 0;
    }
}

bool IsDeviceAcceptable(IDirect3D9*, const D3DCAPS9& caps, D3DFORMAT, D3DFORMAT, bool)
{
    return caps.VertexShaderVersion >= D3DVS_VERSION(2, 0) && caps.PixelShaderVersion >= D3DPS_VERSION(2, 0) &&
           caps.PS20Caps.NumInstructionSlots >= 128;
}

void ChooseVertexProcessing(DeviceSettings& settings, const D3DCAPS9& caps)
{
    settings.behaviorFlags = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
                                     caps.VertexShaderVersion >= D3DVS_VERSION(1, 1)
                                 ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                 : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

uint32_t GetRequestedMultisampleType()
{
    return g_requestedMultisampleType.load();
}

void SetRequestedMultisampleType(uint32_t type)
{
    if (g_requestedMultisampleType.load() != type)
        g_requestedMultisampleType.store(type);
}

uint32_t GetMaxMultisampleType()
{
    return g_maxMultisampleType.load();
}

bool IsVerticalSyncOn()
{
    return g_verticalSync.load();
}

void SetVerticalSyncOn(bool on)
{
    g_verticalSync.store(on);
}

// ---- The manager

D3DGraphicsDriverManager* D3DGraphicsDriverManager::GetInstance()
{
    static D3DGraphicsDriverManager instance;
    // Also after a Shutdown: a program that opens graphics again gets a Direct3D object again.
    if (!instance.m_direct3D && !instance.CreateDirect3D())
        return nullptr;
    return &instance;
}

D3DGraphicsDriverManager::D3DGraphicsDriverManager()
{
    // Made while the manager is constructed, so that the platform layer behind Direct3D is set up
    // before the manager exists and outlives it at process exit.
    CreateDirect3D();
}

D3DGraphicsDriverManager::~D3DGraphicsDriverManager()
{
    Shutdown();
}

bool D3DGraphicsDriverManager::CreateDirect3D()
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d)
        return false;
    m_direct3D = d3d;
    delete m_capabilitiesManager;
    m_capabilitiesManager = new (std::nothrow) D3DGraphicsCapabilitiesDriverManager(d3d);
    m_direct3DCreated = true;
    return true;
}

void D3DGraphicsDriverManager::Shutdown()
{
    delete m_capabilitiesManager;
    m_capabilitiesManager = nullptr;
    DestroyDriver();
    if (m_direct3D)
        while (m_direct3D->Release() > 0)
        {
        }
    m_direct3D = nullptr;
}

Graphics::GraphicsCapabilitiesDriverManager* D3DGraphicsDriverManager::GetCapabilitiesDriverManager()
{
    return m_capabilitiesManager;
}

void D3DGraphicsDriverManager::ReleaseDriver()
{
    --m_driverRefCount;
}

void D3DGraphicsDriverManager::DestroyDriver()
{
    delete m_driver;
    m_driver = nullptr;
    m_driverRefCount = 0;
}

Graphics::GraphicsDriver* D3DGraphicsDriverManager::GetGraphicsDriver()
{
    return Ydrin::GetGraphics().GetDriverForCurrentThread();
}

void D3DGraphicsDriverManager::FlushThreadedDriver()
{
    ++m_flushes;
    Ydrin::GetGraphics().WaitForRenderCommands();
}

bool D3DGraphicsDriverManager::IsRenderThreadBusy() const
{
    // Only the recording driver's busy is a count of waiting commands; the Direct3D driver's is
    // being inside a scene.
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver();
    return driver && driver != m_driver && driver->IsBusy();
}

void D3DGraphicsDriverManager::SetGammaRamp(float brightness, float contrast, float gamma)
{
    m_ramp = Graphics::BuildGammaRamp(brightness, contrast, gamma);
    m_gamma[0] = brightness;
    m_gamma[1] = contrast;
    m_gamma[2] = gamma;
    m_rampSet = true;
    if (m_driver)
        m_driver->SetGamma(brightness, contrast, gamma);
}

const DeviceCombo* D3DGraphicsDriverManager::GetChosenCombo() const
{
    if (!m_chosen || !m_enumeration || m_chosenAdapterIndex >= m_enumeration->adapters.size())
        return nullptr;
    const AdapterInfo& adapter = *m_enumeration->adapters[m_chosenAdapterIndex];
    if (m_chosenDeviceIndex >= adapter.devices.size())
        return nullptr;
    const DeviceInfo& device = *adapter.devices[m_chosenDeviceIndex];
    return m_chosenComboIndex < device.combos.size() ? device.combos[m_chosenComboIndex].get() : nullptr;
}

Graphics::ExternalDeviceCaps& D3DGraphicsDriverManager::GetExternalDeviceCaps()
{
    caps.displayModes.clear();
    caps.multisampleTypes.clear();
    // A capabilities driver that has seen no device caps answers 0.
    caps.maxAnisotropy = m_driver ? m_driver->GetCapabilitiesDriver()->GetMaxAnisotropy() : 0;
    if (!m_driver || !m_enumeration)
        return caps;
    const UINT ordinal = m_driver->GetDeviceSettings().adapterOrdinal;
    for (const auto& adapter : m_enumeration->adapters)
    {
        if (adapter->adapterOrdinal != ordinal)
            continue;
        for (const D3DDISPLAYMODE& mode : adapter->displayModes)
            caps.displayModes.push_back(DisplayModeInfo{mode.Width, mode.Height, mode.RefreshRate});
    }
    if (const DeviceCombo* combo = GetChosenCombo())
        for (D3DMULTISAMPLE_TYPE type : combo->multisampleTypes)
            if (type != D3DMULTISAMPLE_NONMASKABLE && type <= D3DMULTISAMPLE_16_SAMPLES)
                caps.multisampleTypes.push_back(static_cast<uint32_t>(type));
    return caps;
}

AdapterEnumeration* D3DGraphicsDriverManager::GetEnumeration(bool force)
{
    if (!m_enumeration)
    {
        m_enumeration = &AdapterEnumeration::GetInstance();
        force = true;
    }
    if (force)
    {
        m_enumeration->Enumerate(m_direct3D, &IsDeviceAcceptable);
        m_chosen = false;
    }
    return m_enumeration;
}

// ---- Creating the driver

D3DGraphicsDriver* D3DGraphicsDriverManager::CreateDriver(Win32::WindowObject* window, const uint32_t* width,
                                                          const uint32_t* height, uint32_t, bool windowed,
                                                          bool depthBuffer, bool stencil, bool hardwareDevice,
                                                          uint32_t, uint32_t)
{
    if (m_driver)
    {
        ++m_driverRefCount;
        return m_driver;
    }
    if (!m_direct3D)
        return nullptr;
    GetEnumeration(true);

    DeviceSettings request;
    request.adapterOrdinal = 0;
    request.deviceType = hardwareDevice ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF;
    D3DPRESENT_PARAMETERS& p = request.presentParameters;
    p.BackBufferWidth = width ? *width : 0;
    p.BackBufferHeight = height ? *height : 0;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = windowed ? TRUE : FALSE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (depthBuffer)
    {
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = stencil ? D3DFMT_D24S8 : D3DFMT_D32;
    }

    SelectionRules rules;
    rules.adapterOrdinal = RuleNearest;
    rules.deviceType = RuleNearest;
    rules.windowed = RuleNearest;
    rules.resolution = windowed ? RuleKeep : RuleNearest;
    rules.backBufferFormat = RuleNearest;
    rules.multisample = RuleNearest;
    rules.swapEffect = RuleNearest;
    rules.depthFormat = depthBuffer || stencil ? RuleNearest : RuleIgnore;
    rules.stencilFormat = RuleNearest;
    rules.presentInterval = RuleNearest;

    if (!SelectDeviceSettings(request, request, rules, window, nullptr, false))
        return nullptr;
    D3DCAPS9 deviceCaps{};
    m_direct3D->GetDeviceCaps(request.adapterOrdinal, request.deviceType, &deviceCaps);
    ChooseVertexProcessing(request, deviceCaps);
    // Loader threads create resources beside the render thread.
    request.behaviorFlags |= D3DCREATE_MULTITHREADED;

    // The driver's mode is the chosen one: a full-screen request that no display mode can serve
    // runs in a window.
    auto* driver = new D3DGraphicsDriver(request, request.presentParameters.Windowed != FALSE, this, window);
    if (!CreateDevice(window, request, driver, false))
    {
        delete driver;
        return nullptr;
    }
    driver->ReadFilterCaps();
    m_driver = driver;
    m_driverRefCount = 1;
    driver->SetWindowStyle();
    driver->UpdatePixelAspectRatio();
    if (m_rampSet)
        driver->SetGamma(m_gamma[0], m_gamma[1], m_gamma[2]);
    return driver;
}

// ---- Selecting settings

bool D3DGraphicsDriverManager::SelectDeviceSettings(DeviceSettings& out, const DeviceSettings& requested,
                                                    const SelectionRules& rules, Win32::WindowObject* window,
                                                    D3DGraphicsDriver* driver, bool createDevice)
{
    if (!m_direct3D)
        return false;
    // The request may be the output record.
    const DeviceSettings request = requested;
    AdapterEnumeration* enumeration = GetEnumeration(false);
    DeviceSettings preferred;
    BuildPreferredSettings(preferred, request, rules);

    float bestScore = -1.0f;
    const DeviceCombo* best = nullptr;
    uint32_t bestIndices[3] = {0, 0, 0};
    for (uint32_t a = 0; a < enumeration->adapters.size(); ++a)
    {
        const AdapterInfo& adapter = *enumeration->adapters[a];
        D3DDISPLAYMODE desktop{};
        m_direct3D->GetAdapterDisplayMode(adapter.adapterOrdinal, &desktop);
        for (uint32_t d = 0; d < adapter.devices.size(); ++d)
        {
            const DeviceInfo& device = *adapter.devices[d];
            for (uint32_t c = 0; c < device.combos.size(); ++c)
            {
                const DeviceCombo& combo = *device.combos[c];
                if (combo.windowed && combo.adapterFormat != desktop.Format)
                    continue;
                D3DCAPS9 deviceCaps{};
                m_direct3D->GetDeviceCaps(adapter.adapterOrdinal, combo.deviceType, &deviceCaps);
                if (!IsDeviceAcceptable(m_direct3D, deviceCaps, combo.adapterFormat, combo.backBufferFormat,
                                        combo.windowed != FALSE))
                    continue;
                if (!KeepsRequiredSettings(combo, request, rules))
                    continue;
                const float score = ScoreCombo(combo, preferred, desktop);
                if (score > bestScore)
                {
                    bestScore = score;
                    best = &combo;
                    bestIndices[0] = a;
                    bestIndices[1] = d;
                    bestIndices[2] = c;
                }
            }
        }
    }
    if (!best || best->deviceType != D3DDEVTYPE_HAL)
        return false;
    m_chosenAdapterIndex = bestIndices[0];
    m_chosenDeviceIndex = bestIndices[1];
    m_chosenComboIndex = bestIndices[2];
    m_chosen = true;
    DeviceSettings built;
    BuildPresentParameters(built, *best, request, rules, window);
    out = built;
    if (driver && createDevice)
        return CreateDevice(window, out, driver, false) != nullptr;
    return true;
}

bool D3DGraphicsDriverManager::BuildPreferredSettings(DeviceSettings& out, const DeviceSettings& request,
                                                      const SelectionRules& rules)
{
    out = DeviceSettings{};
    const D3DPRESENT_PARAMETERS& r = request.presentParameters;
    D3DPRESENT_PARAMETERS& p = out.presentParameters;
    out.adapterOrdinal = rules.adapterOrdinal == RuleIgnore ? 0 : request.adapterOrdinal;
    out.deviceType = rules.deviceType == RuleIgnore ? D3DDEVTYPE_HAL : request.deviceType;
    p.Windowed = rules.windowed == RuleIgnore ? TRUE : r.Windowed;
    out.adapterFormat = rules.adapterFormat == RuleIgnore ? D3DFMT_A8R8G8B8 : request.adapterFormat;
    out.behaviorFlags =
        rules.vertexProcessing == RuleIgnore ? D3DCREATE_HARDWARE_VERTEXPROCESSING : request.behaviorFlags;
    if (rules.resolution != RuleIgnore)
    {
        p.BackBufferWidth = r.BackBufferWidth;
        p.BackBufferHeight = r.BackBufferHeight;
    }
    else
    {
        D3DDISPLAYMODE desktop{};
        if (!p.Windowed)
            m_direct3D->GetAdapterDisplayMode(out.adapterOrdinal, &desktop);
        ManagerDefaultSize(p.Windowed != FALSE, desktop, p.BackBufferWidth, p.BackBufferHeight);
    }
    p.BackBufferFormat = rules.backBufferFormat == RuleIgnore ? out.adapterFormat : r.BackBufferFormat;
    p.BackBufferCount = rules.backBufferCount == RuleIgnore ? 1 : r.BackBufferCount;
    if (rules.multisample != RuleIgnore)
    {
        p.MultiSampleType = r.MultiSampleType;
        p.MultiSampleQuality = r.MultiSampleQuality;
    }
    p.SwapEffect = rules.swapEffect == RuleIgnore ? D3DSWAPEFFECT_DISCARD : r.SwapEffect;
    if (rules.depthFormat == RuleIgnore && rules.stencilFormat == RuleIgnore)
    {
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = GetColorChannelBits(p.BackBufferFormat) >= 8 ? D3DFMT_D24S8 : D3DFMT_D16;
    }
    else
    {
        p.EnableAutoDepthStencil = r.EnableAutoDepthStencil;
        p.AutoDepthStencilFormat = r.AutoDepthStencilFormat;
    }
    p.Flags = rules.presentFlags == RuleIgnore ? 0 : r.Flags;
    p.FullScreen_RefreshRateInHz = rules.refreshRate == RuleIgnore ? 0 : r.FullScreen_RefreshRateInHz;
    p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return true;
}

bool D3DGraphicsDriverManager::KeepsRequiredSettings(const DeviceCombo& combo, const DeviceSettings& request,
                                                     const SelectionRules& rules)
{
    const D3DPRESENT_PARAMETERS& r = request.presentParameters;
    const AdapterInfo& adapter = *combo.adapterInfo;
    if (rules.adapterOrdinal == RuleKeep && combo.adapterOrdinal != request.adapterOrdinal)
        return false;
    if (rules.deviceType == RuleKeep && combo.deviceType != request.deviceType)
        return false;
    if (rules.windowed == RuleKeep && (combo.windowed != FALSE) != (r.Windowed != FALSE))
        return false;
    if (rules.adapterFormat == RuleKeep && combo.adapterFormat != request.adapterFormat)
        return false;
    if (rules.vertexProcessing == RuleKeep && (request.behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) &&
        !(combo.deviceInfo->deviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return false;
    if (rules.resolution == RuleKeep && !r.Windowed &&
        !ManagerHasDisplayMode(adapter, combo.adapterFormat, r.BackBufferWidth, r.BackBufferHeight))
        return false;
    if (rules.backBufferFormat == RuleKeep && combo.backBufferFormat != r.BackBufferFormat)
        return false;
    if (rules.multisample == RuleKeep)
    {
        bool found = false;
        for (size_t i = 0; i < combo.multisampleTypes.size(); ++i)
            if (combo.multisampleTypes[i] == r.MultiSampleType && combo.multisampleQualities[i] >= r.MultiSampleQuality)
                found = true;
        if (!found)
            return false;
    }
    const std::vector<D3DFORMAT>& depths = combo.depthStencilFormats;
    if (rules.depthFormat == RuleKeep && rules.stencilFormat == RuleKeep && r.AutoDepthStencilFormat != D3DFMT_UNKNOWN &&
        std::find(depths.begin(), depths.end(), r.AutoDepthStencilFormat) == depths.end())
        return false;
    if (rules.depthFormat == RuleKeep && r.AutoDepthStencilFormat != D3DFMT_UNKNOWN &&
        std::none_of(depths.begin(), depths.end(),
                     [&](D3DFORMAT f) { return GetDepthBits(f) == GetDepthBits(r.AutoDepthStencilFormat); }))
        return false;
    if (rules.stencilFormat == RuleKeep && r.AutoDepthStencilFormat != D3DFMT_UNKNOWN &&
        std::none_of(depths.begin(), depths.end(),
                     [&](D3DFORMAT f) { return GetStencilBits(f) == GetStencilBits(r.AutoDepthStencilFormat); }))
        return false;
    if (rules.refreshRate == RuleKeep &&
        !ManagerHasRefreshRate(adapter, combo.adapterFormat, r.FullScreen_RefreshRateInHz))
        return false;
    return true;
}

float D3DGraphicsDriverManager::ScoreCombo(const DeviceCombo& combo, const DeviceSettings& preferred,
                                           const D3DDISPLAYMODE& desktop)
{
    const D3DPRESENT_PARAMETERS& p = preferred.presentParameters;
    const AdapterInfo& adapter = *combo.adapterInfo;
    const bool hardwareTnL = (combo.deviceInfo->deviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    float score = 0.0f;
    if (combo.adapterOrdinal == preferred.adapterOrdinal)
        score += 1000.0f;
    if (combo.deviceType == preferred.deviceType)
        score += 100.0f;
    if (combo.deviceType == D3DDEVTYPE_HAL)
        score += kScoreTenth;
    if ((combo.windowed != FALSE) == (p.Windowed != FALSE))
        score += 10.0f;
    score += ManagerFormatScore(combo.adapterFormat, preferred.adapterFormat);
    if (!combo.windowed)
    {
        const bool matchesDesktop = GetColorChannelBits(desktop.Format) >= 8 ? combo.adapterFormat == desktop.Format
                                                                              : combo.adapterFormat == D3DFMT_A8R8G8B8;
        if (matchesDesktop)
            score += kScoreTenth;
    }
    if ((preferred.behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) &&
        hardwareTnL)
        score += 1.0f;
    if (hardwareTnL)
        score += kScoreTenth;
    if (ManagerHasDisplayMode(adapter, combo.adapterFormat, p.BackBufferWidth, p.BackBufferHeight))
        score += 1.0f;
    score += ManagerFormatScore(combo.backBufferFormat, p.BackBufferFormat);
    if (combo.backBufferFormat == combo.adapterFormat)
        score += kScoreTenth;
    for (size_t i = 0; i < combo.multisampleTypes.size(); ++i)
        if (combo.multisampleTypes[i] == p.MultiSampleType && combo.multisampleQualities[i] >= p.MultiSampleQuality)
        {
            score += 1.0f;
            break;
        }
    if (std::find(combo.depthStencilFormats.begin(), combo.depthStencilFormats.end(), p.AutoDepthStencilFormat) !=
        combo.depthStencilFormats.end())
        score += 1.0f;
    if (ManagerHasRefreshRate(adapter, combo.adapterFormat, p.FullScreen_RefreshRateInHz))
        score += 1.0f;
    return score;
}

bool D3DGraphicsDriverManager::FindNearestDisplayMode(const DeviceCombo& combo, D3DDISPLAYMODE wanted,
                                                      D3DDISPLAYMODE& out)
{
    const D3DDISPLAYMODE* best = ManagerNearestMode(
        combo, [](const D3DDISPLAYMODE&) { return true; },
        [&](const D3DDISPLAYMODE& m) {
            return ManagerDistance(m.Width, wanted.Width) + ManagerDistance(m.Height, wanted.Height);
        });
    out = best ? *best : wanted;
    return best != nullptr;
}

bool D3DGraphicsDriverManager::BuildPresentParameters(DeviceSettings& out, const DeviceCombo& combo,
                                                      const DeviceSettings& request, const SelectionRules& rules,
                                                      Win32::WindowObject* window)
{
    D3DDISPLAYMODE desktop{};
    m_direct3D->GetAdapterDisplayMode(combo.adapterOrdinal, &desktop);
    const D3DPRESENT_PARAMETERS& r = request.presentParameters;
    const bool hardwareTnL = (combo.deviceInfo->deviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    const DWORD defaultProcessing =
        hardwareTnL ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    constexpr DWORD kProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                  D3DCREATE_MIXED_VERTEXPROCESSING;

    DeviceSettings built;
    D3DPRESENT_PARAMETERS& p = built.presentParameters;
    built.adapterOrdinal = combo.adapterOrdinal;
    built.deviceType = combo.deviceType;
    built.adapterFormat = combo.adapterFormat;
    p.Windowed = combo.windowed;
    p.hDeviceWindow = window;

    if (rules.vertexProcessing == RuleKeep)
        built.behaviorFlags = request.behaviorFlags;
    else if (rules.vertexProcessing == RuleIgnore)
        built.behaviorFlags = defaultProcessing;
    else
    {
        built.behaviorFlags = request.behaviorFlags;
        if (!hardwareTnL &&
            (built.behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)))
            built.behaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        if (!(built.behaviorFlags & kProcessing))
            built.behaviorFlags |= defaultProcessing;
    }

    if (rules.resolution == RuleKeep)
    {
        p.BackBufferWidth = r.BackBufferWidth;
        p.BackBufferHeight = r.BackBufferHeight;
    }
    else
    {
        D3DDISPLAYMODE wanted{};
        if (rules.resolution == RuleNearest && r.BackBufferWidth != 0)
        {
            wanted.Width = r.BackBufferWidth;
            wanted.Height = r.BackBufferHeight;
        }
        else
            ManagerDefaultSize(combo.windowed != FALSE, desktop, wanted.Width, wanted.Height);
        D3DDISPLAYMODE nearest{};
        FindNearestDisplayMode(combo, wanted, nearest);
        p.BackBufferWidth = nearest.Width;
        p.BackBufferHeight = nearest.Height;
    }

    p.BackBufferFormat = combo.backBufferFormat;
    if (rules.backBufferCount == RuleKeep)
        p.BackBufferCount = r.BackBufferCount;
    else if (rules.backBufferCount == RuleNearest)
        p.BackBufferCount = std::clamp<UINT>(r.BackBufferCount, 1, 3);
    else
        p.BackBufferCount = 1;

    if (combo.multisampleTypes.empty())
    {
        g_maxMultisampleType.store(0);
        p.MultiSampleType = D3DMULTISAMPLE_NONE;
        p.MultiSampleQuality = 0;
    }
    else
    {
        const D3DMULTISAMPLE_TYPE highest = combo.multisampleTypes.back();
        g_maxMultisampleType.store(static_cast<uint32_t>(highest));
        if (r.MultiSampleType > highest)
        {
            p.MultiSampleType = highest;
            p.MultiSampleQuality = 0;
        }
        else
        {
            p.MultiSampleType = r.MultiSampleType;
            DWORD listed = 0;
            for (size_t i = 0; i < combo.multisampleTypes.size(); ++i)
                if (combo.multisampleTypes[i] == r.MultiSampleType)
                    listed = combo.multisampleQualities[i];
            p.MultiSampleQuality = std::min<DWORD>(r.MultiSampleQuality, listed);
        }
    }

    if (rules.swapEffect == RuleKeep)
        p.SwapEffect = r.SwapEffect;
    else if (rules.swapEffect == RuleNearest &&
             (r.SwapEffect == D3DSWAPEFFECT_DISCARD || r.SwapEffect == D3DSWAPEFFECT_FLIP ||
              r.SwapEffect == D3DSWAPEFFECT_COPY))
        p.SwapEffect = r.SwapEffect;
    else
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;

    p.EnableAutoDepthStencil = FALSE;
    p.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    if (r.EnableAutoDepthStencil == TRUE && !combo.depthStencilFormats.empty())
    {
        const uint32_t wantedDepth = GetDepthBits(r.AutoDepthStencilFormat);
        const uint32_t wantedStencil = GetStencilBits(r.AutoDepthStencilFormat);
        const uint32_t ignoredDepth = 4 * GetColorChannelBits(p.BackBufferFormat);
        uint32_t bestPenalty = 0;
        bool found = false;
        for (D3DFORMAT format : combo.depthStencilFormats)
        {
            const uint32_t depth = GetDepthBits(format);
            const uint32_t stencilBits = GetStencilBits(format);
            uint32_t penalty = 0;
            if (rules.depthFormat == RuleKeep)
                penalty = depth == wantedDepth ? 0 : 10000;
            else if (rules.depthFormat == RuleIgnore)
                penalty = ManagerDistance(depth, ignoredDepth);
            else
                penalty = ManagerDistance(depth, wantedDepth);
            if (rules.stencilFormat == RuleKeep)
                penalty += stencilBits == wantedStencil ? 0 : 10000;
            else if (rules.stencilFormat == RuleNearest)
                penalty += ManagerDistance(stencilBits, wantedStencil);
            if (!found || penalty < bestPenalty)
            {
                found = true;
                bestPenalty = penalty;
                p.AutoDepthStencilFormat = format;
            }
        }
        p.EnableAutoDepthStencil = TRUE;
    }

    p.Flags = rules.presentFlags == RuleIgnore ? 0 : r.Flags;

    if (combo.windowed)
        p.FullScreen_RefreshRateInHz = 0;
    else if (rules.refreshRate == RuleKeep)
        p.FullScreen_RefreshRateInHz = r.FullScreen_RefreshRateInHz;
    else
    {
        const UINT target = rules.refreshRate == RuleNearest ? r.FullScreen_RefreshRateInHz : desktop.RefreshRate;
        const D3DDISPLAYMODE* nearest =
            target == 0 ? nullptr
                        : ManagerNearestMode(
                              combo,
                              [&](const D3DDISPLAYMODE& m) {
                                  return m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight;
                              },
                              [&](const D3DDISPLAYMODE& m) { return ManagerDistance(m.RefreshRate, target); });
        p.FullScreen_RefreshRateInHz = nearest ? nearest->RefreshRate : 0;
    }
    p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    out = built;
    return true;
}

// ---- Creating or resetting the device

IDirect3DDevice9* D3DGraphicsDriverManager::CreateDevice(Win32::WindowObject* window, const DeviceSettings& settings,
                                                         D3DGraphicsDriver* driver, bool forceNewDevice)
{
    if (!m_direct3D || !driver)
        return nullptr;
    DeviceSettings copy = settings;
    D3DPRESENT_PARAMETERS& p = copy.presentParameters;

    DWORD type = std::min(GetMaxMultisampleType(), GetRequestedMultisampleType());
    // The options may ask for a type the chosen combination does not list (a hand-edited file,
    // another machine's setting): the highest listed type below it serves instead of no device.
    if (const DeviceCombo* combo = GetChosenCombo(); combo && !combo->multisampleTypes.empty())
    {
        DWORD served = 0;
        DWORD qualities = 1;
        for (size_t i = 0; i < combo->multisampleTypes.size(); ++i)
            if (static_cast<DWORD>(combo->multisampleTypes[i]) <= type)
            {
                served = combo->multisampleTypes[i];
                qualities = combo->multisampleQualities[i];
            }
        type = served;
        p.MultiSampleQuality = std::min<DWORD>(p.MultiSampleQuality, qualities > 0 ? qualities - 1 : 0);
    }
    p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(type);
    if (type > 0)
        p.Flags &= ~D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    else
        p.MultiSampleQuality = 0;
    p.PresentationInterval = IsVerticalSyncOn() ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;

    Win32::Rect windowRect;
    if (p.Windowed)
    {
        p.BackBufferWidth = std::max<UINT>(p.BackBufferWidth, 200);
        p.BackBufferHeight = std::max<UINT>(p.BackBufferHeight, 200);
        const Win32::Rect client{0, 0, static_cast<int32_t>(p.BackBufferWidth), static_cast<int32_t>(p.BackBufferHeight)};
        windowRect = client;
        Win32::AdjustWindowRectEx(windowRect, driver->GetSavedWindowStyle(), false, Win32::kWsExAppWindow);
        driver->SetWindowedRects(client, windowRect);
    }

    IDirect3DDevice9* device = driver->GetDevice();
    bool createNew = forceNewDevice || !device;
    if (device && !forceNewDevice && !driver->NeedsNewDevice(copy))
    {
        driver->SetDeviceSettings(copy);
        if (!driver->RecoverLostDevice())
            driver->SetDeviceLost(true);
    }
    else
    {
        createNew = true;
        if (device)
            driver->ReleaseResetables();
    }
    if (createNew)
    {
        device = nullptr;
        m_direct3D->CreateDevice(copy.adapterOrdinal, copy.deviceType, window, copy.behaviorFlags, &p, &device);
        if (!device)
            return nullptr;
        QueryVideoMemory();
        m_presentParameters = p;
        m_deviceWindow = window;
        driver->SetDevice(device);
        driver->SetDeviceSettings(copy);
        driver->RestoreResetables();
    }

    if (p.Windowed)
    {
        Win32::WindowInfo info;
        Win32::GetWindowInfo(window, info);
        Win32::SetWindowPos(window, Win32::kHwndNoTopmost, info.window.left, info.window.top,
                            windowRect.right - windowRect.left, windowRect.bottom - windowRect.top,
                            Win32::kSwpAsyncWindowPos);
    }
    else
        driver->SetFullScreenRect(
            Win32::Rect{0, 0, static_cast<int32_t>(p.BackBufferWidth), static_cast<int32_t>(p.BackBufferHeight)});
    return device;
}

// ---- Video memory

void D3DGraphicsDriverManager::QueryVideoMemory()
{
    m_videoMemoryMB = 0;
    DDraw::LibraryHandle library = DDraw::LoadLibrary("ddraw.dll");
    if (!library)
        return;
    auto create = reinterpret_cast<DirectDrawCreateExFunction>(DDraw::GetProcAddress(library, "DirectDrawCreateEx"));
    if (!create || !DDraw::GetProcAddress(library, "DirectDrawEnumerateExA"))
        return;
    void* object = nullptr;
    if (FAILED(create(nullptr, &object, IID_IDirectDraw7, nullptr)) || !object)
        return;
    auto* directDraw = static_cast<IDirectDraw7*>(object);
    directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    constexpr DWORD kSurfaceKinds[] = {
        DDSCAPS_VIDEOMEMORY | DDSCAPS_PRIMARYSURFACE,
        DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE | DDSCAPS_TEXTURE,
        DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY | DDSCAPS_TEXTURE,
        DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY | DDSCAPS_OFFSCREENPLAIN,
    };
    DWORD smallest = 0;
    for (DWORD kind : kSurfaceKinds)
    {
        DDSCAPS2 surfaceCaps{kind, 0, 0, 0};
        DWORD total = 0;
        DWORD free = 0;
        if (FAILED(directDraw->GetAvailableVidMem(&surfaceCaps, &total, &free)))
            continue;
        if (total > 0 && total < 0xFFFFFFFFu && (smallest == 0 || total < smallest))
            smallest = total;
    }
    directDraw->Release();
    if (smallest > 0)
        m_videoMemoryMB = ManagerRoundVideoMemory(smallest);
}
}
