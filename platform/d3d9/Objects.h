#pragma once
// Inside the headless Direct3D 9: the process-wide registry (objects, journal, errors, faults,
// scripts) and the classes behind the interfaces of D3D9.h. Only the layer's own sources and
// tests include this.
//
// An object's shell and record are deleted some releases after its final release: the last
// kReleasedKept objects that went stay as records that are no longer alive, so that a Release too
// many shortly after the last one is reported instead of touching freed memory, while a long game
// keeps memory only for the objects it holds. Devices and the Direct3D object stay until
// Control::ResetAll, since the objects a caller leaked still point at their device.
//
// Locks: a device call takes the device's lock first and the registry's lock inside it, never
// the other way round.

#include "platform/d3d9/Renderer.h"
#include "platform/d3d9/StandIn.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace D3D9StandIn
{
class DeviceImpl;

// What every object of the layer has besides its interface.
class ObjectBase
{
public:
    virtual ~ObjectBase() = default;
    // Called once when the count reaches zero (under the device lock when there is a device).
    virtual void OnFinalRelease() {}
    virtual IUnknown* Interface() = 0;

    uint32_t id = 0;
    DeviceImpl* device = nullptr;
    // Non-null for texture levels: their count is the texture's.
    ObjectBase* container = nullptr;
};

// Formats of contents: bytes per texel, or per 4 x 4 block for the block formats.
struct FormatInfo
{
    bool known = false;
    bool block = false;
    uint32_t bytes = 0;
    bool depth = false;
    bool stencil = false;
};
FormatInfo DescribeFormat(D3DFORMAT format);

// The storage of one level's texels, zeroed as it is made. It comes from calloc, which takes a
// large block straight from the system's zero pages: a new texture costs nothing until its texels
// are written, where filling it would touch every page of every level.
class TexelBytes
{
public:
    TexelBytes() = default;
    // `size` zero bytes.
    explicit TexelBytes(size_t size);
    TexelBytes(const TexelBytes& other);
    TexelBytes(TexelBytes&& other) noexcept;
    TexelBytes& operator=(const TexelBytes& other);
    TexelBytes& operator=(TexelBytes&& other) noexcept;
    ~TexelBytes();

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    uint8_t* begin() { return m_data; }
    uint8_t* end() { return m_data + m_size; }
    const uint8_t* begin() const { return m_data; }
    const uint8_t* end() const { return m_data + m_size; }
    uint8_t& operator[](size_t index) { return m_data[index]; }
    const uint8_t& operator[](size_t index) const { return m_data[index]; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// The texels of one surface or volume level.
struct Texels
{
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    // Bytes of one row (of texels, or of blocks), the padded pitch, rows (of blocks) per slice.
    uint32_t rowBytes = 0;
    uint32_t pitch = 0;
    uint32_t rows = 0;
    TexelBytes bytes;
    bool locked = false;
    // The box of the lock being held (in texels), and whether it may write: what its unlock
    // hands to the renderer.
    uint32_t lockLeft = 0, lockTop = 0, lockRight = 0, lockBottom = 0, lockFront = 0, lockBack = 0;
    bool lockWrites = false;

    void Allocate(D3DFORMAT fmt, uint32_t w, uint32_t h, uint32_t d, uint32_t alignment);
    uint8_t* Row(uint32_t row, uint32_t slice = 0) { return bytes.data() + (size_t(slice) * rows + row) * pitch; }
    const uint8_t* Row(uint32_t row, uint32_t slice = 0) const
    {
        return bytes.data() + (size_t(slice) * rows + row) * pitch;
    }
};
// Writes a colour at texel (x, y) in the texels' format (block formats are left alone).
void WriteColour(Texels& texels, uint32_t x, uint32_t y, D3DCOLOR colour);
void WriteDepth(Texels& texels, uint32_t x, uint32_t y, bool depth, float z, bool stencil, DWORD stencilValue);

// The registry and everything else the control steers.
class World
{
public:
    static World& Get();
    World();

    std::mutex lock;
    MachineProfile profile;
    struct Entry
    {
        std::unique_ptr<ObjectBase> object;
        ObjectRecord record;
    };
    // Live objects and the recently released ones, by id (ids are never given twice).
    std::map<uint32_t, Entry> entries;
    uint32_t lastId = 0;
    // Ids of released objects whose shells are kept, oldest first.
    std::deque<uint32_t> released;
    static constexpr size_t kReleasedKept = 1024;
    std::vector<std::string> errors;
    std::condition_variable errorsChanged;
    // Off in a program that never reset the layer, so that a long game keeps no record of its
    // calls; ResetAll, which every test starts with, turns it on.
    bool journalEnabled = false;
    uint64_t journalSequence = 0;
    std::vector<JournalEntry> journal;
    std::function<void(std::string_view)> callHook;
    // Whether the journal is on or a hook is set: without either a device call notes nothing and
    // takes no lock of the registry for it.
    std::atomic<bool> callsWatched{false};
    void UpdateCallsWatched() { callsWatched.store(journalEnabled || callHook != nullptr, std::memory_order_relaxed); }
    struct Fault
    {
        uint32_t count = 0;
        std::optional<HRESULT> result;
    };
    std::array<Fault, static_cast<size_t>(FaultPoint::Count)> faults{};
    uint32_t pitchAlignment = 0;
    MeshFault meshFault = MeshFault::None;
    struct QueryScript
    {
        uint32_t pendingPolls = 0;
        std::optional<DWORD> count;
    };
    std::deque<QueryScript> queryScripts;
    // Whether devices created from now on draw: unset in a program (which draws unless
    // QM_D3D9_DRAW=0), off after ResetAll until a test asks for drawing.
    std::optional<bool> drawing;

    // Registers an object (taking ownership) with its record; returns its id.
    uint32_t Register(std::unique_ptr<ObjectBase> object, ObjectRecord record);
    ObjectRecord* RecordOf(uint32_t id)
    {
        const auto found = entries.find(id);
        return found != entries.end() ? &found->second.record : nullptr;
    }
    // Marks an object as gone (its owner went) and lets its shell go in time.
    void Kill(uint32_t id);
    // After an object's final release: keeps its shell among the recently released ones and
    // deletes the oldest beyond that (devices and the Direct3D object excepted).
    void Retire(uint32_t id);
    uint32_t PitchAlignment();
    void ReportError(std::string message);
    // Consumes one injected failure at the point: the result to give, or nullopt to go on.
    std::optional<HRESULT> TakeFault(FaultPoint point, HRESULT realResult);
};

// Journals a call of the Direct3D object (device id 0) and runs the call hook.
void NoteDirect3DCall(const char* name, std::string arguments);

// Reference counting shared by every interface class; the count lives in the registry record.
ULONG AddRefObject(ObjectBase& object);
ULONG ReleaseObject(ObjectBase& object);
std::string ObjectArg(const IUnknown* object);
ObjectBase* BaseOf(const IUnknown* object);

template <class ComInterface>
class StandInObject : public ComInterface, public ObjectBase
{
public:
    ULONG AddRef() override { return AddRefObject(*this); }
    ULONG Release() override { return ReleaseObject(*this); }
    IUnknown* Interface() override { return this; }
};

class SurfaceImpl;
class SwapChainImpl;
class BaseTextureCore;
class VertexBufferImpl;
class IndexBufferImpl;
class DeclarationImpl;
class VertexShaderImpl;
class PixelShaderImpl;
class QueryImpl;

// The device's state block.
inline constexpr uint32_t kRenderStateCount = 210;
inline constexpr uint32_t kSamplerStateCount = 14;
inline constexpr uint32_t kStageStateCount = 33;
inline constexpr uint32_t kStageCount = 8;
// Samplers 0-15, then the displacement-map sampler and the four vertex-texture samplers.
inline constexpr uint32_t kSamplerSlots = 21;
inline constexpr uint32_t kStreamCount = 16;
inline constexpr uint32_t kRenderTargetCount = 4;
inline constexpr uint32_t kVertexFloatConstants = 256;
inline constexpr uint32_t kPixelFloatConstants = 224;
inline constexpr uint32_t kIntConstants = 16;
inline constexpr uint32_t kBoolConstants = 16;
inline constexpr uint32_t kClipPlaneCount = 6;

struct StateBlock
{
    std::array<DWORD, kRenderStateCount> renderStates{};
    std::array<std::array<DWORD, kSamplerStateCount>, kSamplerSlots> samplerStates{};
    std::array<std::array<DWORD, kStageStateCount>, kStageCount> stageStates{};
    std::array<IDirect3DBaseTexture9*, kSamplerSlots> textures{};
    VertexShaderImpl* vertexShader = nullptr;
    PixelShaderImpl* pixelShader = nullptr;
    DeclarationImpl* declaration = nullptr;
    DWORD fvf = 0;
    struct Stream
    {
        VertexBufferImpl* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
        UINT frequency = 1;
    };
    std::array<Stream, kStreamCount> streams{};
    IndexBufferImpl* indices = nullptr;
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    std::array<SurfaceImpl*, kRenderTargetCount> renderTargets{};
    SurfaceImpl* depthStencil = nullptr;
    std::vector<std::pair<DWORD, D3DMATRIX>> transforms;
    D3DMATERIAL9 material{};
    std::array<float, kVertexFloatConstants * 4> vertexFloats{};
    std::array<int, kIntConstants * 4> vertexInts{};
    std::array<BOOL, kBoolConstants> vertexBools{};
    std::array<float, kPixelFloatConstants * 4> pixelFloats{};
    std::array<int, kIntConstants * 4> pixelInts{};
    std::array<BOOL, kBoolConstants> pixelBools{};
    std::array<std::array<float, 4>, kClipPlaneCount> clipPlanes{};
};
// The published default of a render state (0 for numbers that are no render state).
DWORD DefaultRenderState(DWORD state, bool autoDepth);
bool IsRenderState(DWORD state);
// The slot of a sampler number, or -1.
int SamplerSlot(DWORD sampler);
// The vertices a draw of that many primitives reads (0 for an unknown type).
UINT PrimitiveVertices(D3DPRIMITIVETYPE type, UINT primitives);
D3DMATRIX IdentityMatrix();

class SurfaceImpl final : public StandInObject<IDirect3DSurface9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    D3DSURFACE_DESC desc{};
    bool lockable = false;
    Texels texels;
    // Drawing devices: the GL level the surface stands for (its own image for a surface that is
    // no texture level), and whether GL holds newer texels than `texels`.
    SurfaceView gl;
    bool gpuNewer = false;
};

// Locks a rectangle of texels with the published rules (block alignment, bounds, one lock).
HRESULT LockTexels(Texels& texels, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags, bool lockable);
HRESULT UnlockTexels(Texels& texels);

class DeviceImpl;
class Direct3DImpl;

class SwapChainImpl final : public StandInObject<IDirect3DSwapChain9>
{
public:
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty, DWORD flags) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;
    void OnFinalRelease() override;

    D3DPRESENT_PARAMETERS parameters{};
    std::vector<SurfaceImpl*> backBuffers;
    D3DGAMMARAMP gamma{};
    uint32_t presents = 0;
};

// What the three texture kinds share.
struct TextureCommon
{
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    UINT levels = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter = D3DTEXF_LINEAR;
    GLImage* gl = nullptr;
};

class TextureImpl final : public StandInObject<IDirect3DTexture9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return common.levels; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return common.autoGenFilter; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** out) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

    TextureCommon common;
    std::vector<SurfaceImpl*> surfaces;
};

class CubeTextureImpl final : public StandInObject<IDirect3DCubeTexture9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return common.levels; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return common.autoGenFilter; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** out) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    SurfaceImpl* Face(DWORD face, UINT level) const;
    TextureCommon common;
    std::vector<SurfaceImpl*> surfaces; // face * levels + level
};

class VolumeTextureImpl final : public StandInObject<IDirect3DVolumeTexture9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    DWORD GetLevelCount() override { return common.levels; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return common.autoGenFilter; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
    HRESULT UnlockBox(UINT level) override;

    TextureCommon common;
    std::vector<Texels> volumes;
};

// The shared part of a texture of any kind, or null.
TextureCommon* CommonOf(ObjectBase* texture);

// The bytes the locks of a buffer may have written since its last unlock, and how.
struct BufferLock
{
    uint32_t begin = 0;
    uint32_t end = 0;
    bool writes = false;
    bool discard = false;
    bool noOverwrite = true;
};

class VertexBufferImpl final : public StandInObject<IDirect3DVertexBuffer9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    D3DVERTEXBUFFER_DESC desc{};
    std::vector<uint8_t> bytes;
    uint32_t locks = 0;
    BufferLock lock;
    GLBuffer* gl = nullptr;
};

class IndexBufferImpl final : public StandInObject<IDirect3DIndexBuffer9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    D3DINDEXBUFFER_DESC desc{};
    std::vector<uint8_t> bytes;
    uint32_t locks = 0;
    BufferLock lock;
    GLBuffer* gl = nullptr;
};

class DeclarationImpl final : public StandInObject<IDirect3DVertexDeclaration9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

    std::vector<D3DVERTEXELEMENT9> elements; // with the end element
    GLDeclaration* gl = nullptr;
};

class VertexShaderImpl final : public StandInObject<IDirect3DVertexShader9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    HRESULT GetFunction(void* data, UINT* size) override;

    std::vector<DWORD> function;
    GLShader* gl = nullptr;
};

class PixelShaderImpl final : public StandInObject<IDirect3DPixelShader9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    HRESULT GetFunction(void* data, UINT* size) override;

    std::vector<DWORD> function;
    GLShader* gl = nullptr;
};

class QueryImpl final : public StandInObject<IDirect3DQuery9>
{
public:
    void OnFinalRelease() override;
    HRESULT GetDevice(IDirect3DDevice9** out) override;
    D3DQUERYTYPE GetType() override { return type; }
    DWORD GetDataSize() override;
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;

    D3DQUERYTYPE type = D3DQUERYTYPE_OCCLUSION;
    enum class Phase
    {
        Created,
        Building,
        Issued,
    };
    Phase phase = Phase::Created;
    uint64_t drawsAtBegin = 0;
    uint32_t pendingPolls = 0;
    DWORD result = 0;
    GLQuery* gl = nullptr;
    // The answer comes from GL (no script took this end).
    bool fromRenderer = false;
};

// Checks shader byte code: the version token of the kind (0xFFFE vertex, 0xFFFF pixel) with a
// major version 1 to `maxMajor`, then instructions up to the end token. The words up to and
// including the end token, or empty when the code is not acceptable.
std::vector<DWORD> CheckShaderCode(const DWORD* function, DWORD kindWord, DWORD maxMajor);

class Direct3DImpl final : public StandInObject<IDirect3D9>
{
public:
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

    // The adapter's profile, or null for an ordinal out of range.
    const AdapterProfile* Adapter(UINT adapter) const;
    const D3DCAPS9* Caps(UINT adapter, D3DDEVTYPE type) const;
    // Fills in the defaults of presentation parameters (back-buffer count, format and size) and
    // checks them: D3D_OK or D3DERR_INVALIDCALL.
    HRESULT CompleteParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                               D3DPRESENT_PARAMETERS& parameters) const;

    MachineProfile profile;
};

class DeviceImpl final : public StandInObject<IDirect3DDevice9>
{
public:
    // ---- IDirect3DDevice9
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(IDirect3D9** out) override;
    HRESULT GetDeviceCaps(D3DCAPS9* out) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** out) override;
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** out) override;
    UINT GetNumberOfSwapChains() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
    HRESULT GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override;
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, void** sharedHandle) override;
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** out, void** sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** out, void** sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                               void** sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out,
                              void** sharedHandle) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** out, void** sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** out,
                                      void** sharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                          const POINT* destPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** out, void** sharedHandle) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** out) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** out) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** out) override;
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                   UINT vertexStride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** out) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** out) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride) override;
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override;
    HRESULT GetStreamSourceFreq(UINT stream, UINT* setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** out) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** out) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** out) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;

    void OnFinalRelease() override;

    // ---- Inside the layer
    // Sets up the implicit swap chain, its back buffers and the automatic depth surface, and
    // the default states; false when memory for them is lacking.
    void Start(Direct3DImpl* direct3D, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
               const D3DPRESENT_PARAMETERS& parameters);
    // Drops every binding of an object that has gone.
    void Unbind(ObjectBase* object);
    // Journals a call (names the arguments only when the journal is on) and runs the call hook.
    template <class Arguments>
    void Note(const char* name, Arguments&& arguments)
    {
        NoteCall(name, journalOn() ? std::string(arguments()) : std::string());
    }
    void NoteCall(const char* name, std::string arguments);
    bool journalOn() const;
    bool Presented(SwapChainImpl& swapChain); // counts a present; false when the device is lost
    // Ends the chain's frame in GL and shows it in its window (`window` overrides the chain's)
    // when that window is on a real display.
    void ShowFrame(const SwapChainImpl& swapChain, HWND window);
    SurfaceImpl* NewSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool, bool lockable,
                            D3DMULTISAMPLE_TYPE multiSample, bool implicit, ObjectBase* container);
    void SetDefaultStates();
    D3DDISPLAYMODE DisplayModeFor(const D3DPRESENT_PARAMETERS& parameters) const;
    SwapChainImpl* NewSwapChain(const D3DPRESENT_PARAMETERS& parameters, bool implicit);
    void ResizeSwapChain(SwapChainImpl& swapChain, const D3DPRESENT_PARAMETERS& parameters);
    bool IsInside(const ObjectBase* object) const { return object && object->device == this; }

    // ---- Drawing (RendererLink.cpp); each does nothing on a device that does not draw.
    // Starts the renderer when devices draw (World::drawing); without a GL context the device
    // counts as it always did, and the process is told once that frames are not drawn.
    void StartDrawing();
    // Sends every state to the renderer, after the device's start and after a reset.
    void SendAllStates();
    // The GL image of a new surface that is no texture level, and of a new texture.
    void MirrorSurface(SurfaceImpl& surface);
    GLImage* MirrorTexture(ImageKind kind, const TextureCommon& common, UINT width, UINT height, UINT depth);
    // Before the texels of a surface are read or written on this side: GL's newer texels come
    // back first.
    void ReadTexels(SurfaceImpl& surface);
    // After texels were written on this side: the box goes to GL.
    void WroteTexels(SurfaceImpl& surface, const RECT& rect);
    void WroteVolume(VolumeTextureImpl& texture, UINT level, const D3DBOX& box);
    // GL wrote the surface (a draw, clear or copy): its texels are read back before use.
    void GpuWrote(SurfaceImpl* surface);
    void TargetsWritten(bool colour, bool depth);
    void ForgetSurface(SurfaceImpl& surface);
    GLDeclaration* DeclarationOfFvf(DWORD fvf);
    void SendStream(UINT index);
    // The test picture after each clear of the back buffer, when QM_D3D9_TEST_SCENE is 1.
    void DrawTestSceneAfterClear(DWORD flags);
    static SurfaceView ViewOf(const SurfaceImpl* surface) { return surface ? surface->gl : SurfaceView{}; }
    std::unique_ptr<Renderer> renderer;
    std::map<DWORD, GLDeclaration*> fvfDeclarations;
    bool testScene = false;

    std::recursive_mutex mutex;
    Direct3DImpl* direct3D = nullptr;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    D3DCAPS9 caps{};
    D3DDISPLAYMODE displayMode{};
    std::vector<SwapChainImpl*> swapChains; // [0] the implicit one
    SurfaceImpl* autoDepth = nullptr;
    StateBlock state;
    bool inScene = false;
    uint64_t draws = 0;
    uint64_t presents = 0;
    // What was drawn into the texture level bound as target 0 since it was bound, for the trace.
    uint64_t drawsAtTargetBind = 0;
    uint64_t targetClears = 0;
    // One trace line for the texture level leaving target 0, when something was drawn into it.
    void TraceTextureTarget();
    std::atomic<bool> gone{false};

    enum class Cooperative
    {
        Ok,
        Lost,
        NotReset,
    };
    Cooperative cooperative = Cooperative::Ok;
    uint32_t loseAtPresent = 0;     // 0: never
    uint32_t notResetAfterPolls = 0; // 0: only on command
    uint32_t lostPolls = 0;
    uint32_t failCooperative = 0;
    uint32_t failReset = 0;
    HRESULT failResetResult = D3DERR_INVALIDCALL;
};

// Serialises a call into a device; reports a second thread inside a device that was created
// without D3DCREATE_MULTITHREADED.
class DeviceCall
{
public:
    explicit DeviceCall(DeviceImpl* device);
    ~DeviceCall();
    DeviceCall(const DeviceCall&) = delete;
    DeviceCall& operator=(const DeviceCall&) = delete;

private:
    DeviceImpl* device_;
};

DeviceImpl* DeviceOf(IDirect3DDevice9* device);
// Hands an object out: AddRef and store, or D3DERR_INVALIDCALL for a null out pointer.
template <class Out>
HRESULT HandOut(Out* object, Out** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    if (object)
        object->AddRef();
    *out = object;
    return D3D_OK;
}
}
