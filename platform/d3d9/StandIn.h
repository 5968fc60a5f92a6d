#pragma once
// The test control of the headless Direct3D 9 (D3D9.h): the machine it pretends to be, the
// registry of its objects, the call journal, device loss, injected failures, query answers and
// the texel layout. Tests steer and inspect the layer through it; engine code never uses it.
// Everything here is process-wide and safe to call from any thread.

#include "platform/d3d9/D3D9.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace D3D9StandIn
{
// One adapter of the machine. The caps are per device type: [0] HAL, [1] REF, [2] SW; a device
// type that is not available answers D3DERR_NOTAVAILABLE to GetDeviceCaps and CreateDevice.
struct AdapterProfile
{
    D3DADAPTER_IDENTIFIER9 identifier{};
    D3DDISPLAYMODE desktopMode{};
    // Full-screen modes, each with its format; EnumAdapterModes lists those of the asked format.
    std::vector<D3DDISPLAYMODE> modes;
    std::array<D3DCAPS9, 3> caps{};
    std::array<bool, 3> deviceTypeAvailable{};

    // CheckDeviceType: the (adapter format, back-buffer format, windowed) triples that pass.
    struct DeviceTypeAnswer
    {
        D3DFORMAT adapterFormat;
        D3DFORMAT backBufferFormat;
        bool windowed;
    };
    std::vector<DeviceTypeAnswer> deviceTypes;

    // CheckDeviceFormat: a format passes for a resource type when every asked usage bit is in
    // `usage`; D3DUSAGE_AUTOGENMIPMAP asked without being listed answers D3DOK_NOAUTOGEN.
    struct FormatAnswer
    {
        D3DRESOURCETYPE resourceType;
        D3DFORMAT format;
        DWORD usage;
    };
    std::vector<FormatAnswer> formats;

    // CheckDepthStencilMatch: the (render-target format, depth format) pairs that match.
    struct DepthMatch
    {
        D3DFORMAT renderTargetFormat;
        D3DFORMAT depthFormat;
    };
    std::vector<DepthMatch> depthMatches;

    // CheckDeviceMultiSampleType: the types a surface format supports, with their quality counts.
    struct MultiSampleAnswer
    {
        D3DFORMAT format;
        D3DMULTISAMPLE_TYPE type;
        DWORD qualityLevels;
    };
    std::vector<MultiSampleAnswer> multiSample;

    // GetAvailableTextureMem.
    uint64_t textureMemoryBytes = 512ull * 1024 * 1024;
};

struct MachineProfile
{
    std::vector<AdapterProfile> adapters;
};

enum class ObjectKind
{
    Direct3D,
    Device,
    SwapChain,
    Texture,
    CubeTexture,
    VolumeTexture,
    Surface,
    VertexBuffer,
    IndexBuffer,
    VertexDeclaration,
    VertexShader,
    PixelShader,
    Query,
    // D3DX effects (D3DX9Shader.h).
    Effect,
};
std::string_view KindName(ObjectKind kind);

// What the registry knows of one object.
struct ObjectRecord
{
    uint32_t id = 0;
    ObjectKind kind = ObjectKind::Surface;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    // The count the callers hold. Surfaces of a texture share their texture's count.
    uint32_t refCount = 0;
    uint32_t deviceId = 0;
    // Owned by the device or a texture (back buffers, the automatic depth surface, the implicit
    // swap chain, texture levels): alive while the owner lives, whatever the count.
    bool implicit = false;
    bool alive = true;
};

// Device calls carry their device's id; the Direct3D object's CreateDevice carries 0, with the
// adapter, device type, behaviour flags and the presentation parameters as asked (record order).
struct JournalEntry
{
    uint64_t sequence = 0;
    uint32_t threadId = 0;
    uint32_t deviceId = 0;
    std::string name;
    // The arguments, comma-separated; objects as "#<registry id>", null as "null".
    std::string arguments;
};

// The creations and the lock whose next calls can be made to fail.
enum class FaultPoint
{
    CreateDevice,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateTexture,
    CreateCubeTexture,
    CreateVolumeTexture,
    CreateRenderTarget,
    CreateDepthStencilSurface,
    CreateOffscreenPlainSurface,
    CreateQuery,
    CreateVertexDeclaration,
    CreateAdditionalSwapChain,
    Lock,
    Count,
};

// A mesh whose reported layout does not match its buffers, as a broken loader could hand out.
enum class MeshFault
{
    None,
    // The last declaration element lies past the end of the vertex.
    ElementPastVertex,
    // The face count is one more than the index buffer holds.
    FacesPastIndices,
};

class Control
{
public:
    // Forgets every object, the journal, the errors, the faults, the scripts and the hooks, and
    // restores the default machine; the journal is on afterwards (it is off in a program that never
    // called this) and devices only count (they draw in such a program). Objects handed out before
    // are invalid afterwards.
    static void ResetAll();

    // The machine: one HAL adapter "StandIn Adapter", desktop X8R8G8B8 1920 x 1080 at 60 Hz,
    // modes 640 x 480 to 1920 x 1080, shader model 3.0, depth formats D16, D24X8, D24S8 and D32,
    // multisample types 0, 2, 4 and 8. Read by Direct3DCreate9 at that moment.
    static MachineProfile DefaultProfile();
    static void SetProfile(const MachineProfile& profile);

    // ---- Registry
    // In id order. A released object's record goes some releases after it (Objects.h).
    static std::vector<ObjectRecord> Objects();
    static std::optional<ObjectRecord> Record(uint32_t id);
    // The registry id of an object handed out by the layer, 0 for null or an unknown pointer.
    static uint32_t IdOf(const IUnknown* object);
    // Live objects of a kind (and pool), not counting implicit ones.
    static std::vector<ObjectRecord> LiveObjects(ObjectKind kind);
    static std::vector<ObjectRecord> LiveObjects(ObjectKind kind, D3DPOOL pool);
    // Records the registry keeps: the live objects and the last few released ones.
    static size_t RecordCount();
    // Objects still held by callers whose device is gone.
    static std::vector<ObjectRecord> Leaks();

    // Errors of the callers: a count driven below zero, two threads inside a device created
    // without D3DCREATE_MULTITHREADED. Each is one readable line.
    static std::vector<std::string> Errors();
    static void ClearErrors();
    // Waits until at least `count` errors have been reported.
    static void WaitForErrors(size_t count);

    // ---- Journal
    static void SetJournalEnabled(bool enabled);
    static std::vector<JournalEntry> Journal();
    static std::vector<JournalEntry> Journal(std::string_view name);
    static void ClearJournal();
    // Runs inside the device's lock on every journaled call (also with the journal off), on the
    // calling thread. Tests use it to hold a thread inside the device.
    static void SetCallHook(std::function<void(std::string_view name)> hook);

    // ---- Device loss (device: a device of this layer)
    static void LoseDevice(IDirect3DDevice9* device);
    // Lost at the nth Present from now (1: the next).
    static void LoseAtPresent(IDirect3DDevice9* device, uint32_t nth);
    // A lost device becomes not-reset after k TestCooperativeLevel polls (0: only on command).
    static void NotResetAfterPolls(IDirect3DDevice9* device, uint32_t polls);
    static void MakeNotReset(IDirect3DDevice9* device);
    // The next n TestCooperativeLevel calls answer D3DERR_DRIVERINTERNALERROR.
    static void FailCooperativeLevel(IDirect3DDevice9* device, uint32_t count);
    // The next n Reset calls fail with the result (the device is then not-reset).
    static void FailReset(IDirect3DDevice9* device, uint32_t count, HRESULT result = D3DERR_INVALIDCALL);

    // ---- Failures: the next n calls at the point fail with the result real Direct3D 9 gives
    // (creation: D3DERR_NOTAVAILABLE for devices and queries, D3DERR_OUTOFVIDEOMEMORY for
    // default-pool resources and swap chains, E_OUTOFMEMORY otherwise; Lock: D3DERR_WASSTILLDRAWING
    // with D3DLOCK_DONOTWAIT, else D3DERR_INVALIDCALL) or with the one given.
    static void FailNext(FaultPoint point, uint32_t count, std::optional<HRESULT> result = std::nullopt);

    // ---- Contents
    // Row pitches of lockable levels and surfaces rounded up to this many bytes (0 or 1: the
    // natural pitch). Applies to objects created afterwards.
    static void SetPitchAlignment(uint32_t bytes);
    // Writes a pattern into back buffer `index` of the swap chain: one 32-bit colour per texel,
    // converted to the back-buffer format as Clear converts it.
    static bool FillBackBuffer(IDirect3DSwapChain9* swapChain, uint32_t index,
                               const std::function<D3DCOLOR(uint32_t x, uint32_t y)>& pattern);
    // The bytes of a surface's texels, row by row without the padding (empty when unknown); on a
    // drawing device what GL drew there.
    static std::vector<uint8_t> SurfaceBytes(IDirect3DSurface9* surface);

    // ---- Queries: the next occlusion queries to end answer S_FALSE `pendingPolls` times, then
    // S_OK with `count` (default: the draws between begin and end times 100). One script per end,
    // in order.
    static void ScriptQuery(uint32_t pendingPolls, std::optional<DWORD> count = std::nullopt);

    // ---- Meshes: the next mesh D3DXLoadMeshFromXW makes carries the fault (once).
    static void SetNextMeshFault(MeshFault fault);

    // ---- Drawing: devices created from now on draw through OpenGL (when this machine can make
    // a context) or, as after ResetAll, only count. A program that never called ResetAll draws
    // unless QM_D3D9_DRAW=0.
    static void SetDrawing(bool on);
    // Whether an OpenGL 4.5 context can be made here (asked once per process), and the GL
    // renderer's name (empty without one).
    static bool DrawingAvailable();
    static std::string DrawingRenderer();
    static bool Draws(IDirect3DDevice9* device);
    // Waits until the device's GL thread has done everything asked of it so far.
    static void FinishDrawing(IDirect3DDevice9* device);

    // ---- Counters
    static uint32_t PresentCount(IDirect3DSwapChain9* swapChain);
    static uint64_t DrawCount(IDirect3DDevice9* device);
};
}
