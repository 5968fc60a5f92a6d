/*
 * Carries out the calls of a Direct3D 9 device on top of an optional renderer. The state setters
 * check their arguments, record the value in the shared `state` and pass it on if a renderer
 * exists; the getters answer from that record. Surfaces and swap chains are registered with World,
 * whose records Reset later searches for objects that block it. Start must run first, since it
 * creates the implicit swap chain and depth surface that the default states bind. Draws are
 * checked against the recorded state and counted even without a renderer, while Clear then writes
 * the texels itself. A cooperative level, moved by presenting, polling and resetting, decides
 * whether Present succeeds.
 */
#include "platform/d3d9/Objects.h"

#include "platform/d3d9/Arguments.h"
#include "platform/win32/Desktop.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <cstring>

namespace D3D9StandIn
{
namespace
{
DWORD D3D9FloatBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The range 256 to 511 is that of the 256 world matrices, where D3DTS_WORLD is 256.
bool D3D9IsTransform(DWORD state)
{
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= 256 && state <= 511);
}

// The enumeration has gaps, hence the separate ranges. The stage state calls use the type as an
// array index, so this test also keeps that index in bounds.
bool D3D9IsStageState(DWORD type)
{
    return (type >= D3DTSS_COLOROP && type <= D3DTSS_TEXCOORDINDEX) ||
           (type >= D3DTSS_BUMPENVLSCALE && type <= D3DTSS_TEXTURETRANSFORMFLAGS) ||
           (type >= D3DTSS_COLORARG0 && type <= D3DTSS_RESULTARG) || type == D3DTSS_CONSTANT;
}

// Shader constants: a range of registers inside the bank, data present.
template <class T>
HRESULT D3D9SetConstants(T* bank, UINT registers, UINT width, UINT start, const T* data, UINT count)
{
    // Comparing count with registers - start avoids a sum that could wrap: start 1 and count
    // 0xFFFFFFFF would add up to 0. The subtraction cannot go below zero because start was
    // compared first. A count of 0 passes, even with start equal to registers.
    if (!data || start > registers || count > registers - start)
        return D3DERR_INVALIDCALL;
    // width is the number of values in a register, 4 for float and integer constants and 1 for
    // booleans, so register 3 of a float bank begins at value 12.
    std::copy(data, data + size_t(count) * width, bank + size_t(start) * width);
    return D3D_OK;
}

// The reverse copy of D3D9SetConstants under the same range rule; on failure the caller's buffer
// is left untouched.
template <class T>
HRESULT D3D9GetConstants(const T* bank, UINT registers, UINT width, UINT start, T* data, UINT count)
{
    if (!data || start > registers || count > registers - start)
        return D3DERR_INVALIDCALL;
    std::copy(bank + size_t(start) * width, bank + size_t(start + count) * width, data);
    return D3D_OK;
}
}

// Gives the number of vertices, or of indices in an indexed draw, that a primitive count consumes:
// 5 triangles take 15 in a list and 7 in a strip or fan. An unknown type gives 0, which
// D3D9CheckDrawBasics uses to recognise it.
UINT PrimitiveVertices(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    }
    return 0;
}

// The value GetTransform reports for a matrix that has not been set.
D3DMATRIX IdentityMatrix()
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Decides which numbers SetRenderState and GetRenderState accept. The number then serves as an
// index into state.renderStates, so a state added here must also lie below kRenderStateCount.
bool IsRenderState(DWORD state)
{
    switch (state)
    {
    case D3DRS_ZENABLE: case D3DRS_FILLMODE: case D3DRS_SHADEMODE: case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_SRCBLEND: case D3DRS_DESTBLEND:
    case D3DRS_CULLMODE: case D3DRS_ZFUNC: case D3DRS_ALPHAREF: case D3DRS_ALPHAFUNC: case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE: case D3DRS_FOGENABLE: case D3DRS_SPECULARENABLE: case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE: case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
    case D3DRS_RANGEFOGENABLE: case D3DRS_STENCILENABLE: case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS: case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK: case D3DRS_TEXTUREFACTOR: case D3DRS_CLIPPING: case D3DRS_LIGHTING:
    case D3DRS_AMBIENT: case D3DRS_FOGVERTEXMODE: case D3DRS_COLORVERTEX: case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS: case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE: case D3DRS_EMISSIVEMATERIALSOURCE: case D3DRS_VERTEXBLEND:
    case D3DRS_CLIPPLANEENABLE: case D3DRS_POINTSIZE: case D3DRS_POINTSIZE_MIN: case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE: case D3DRS_POINTSCALE_A: case D3DRS_POINTSCALE_B: case D3DRS_POINTSCALE_C:
    case D3DRS_MULTISAMPLEANTIALIAS: case D3DRS_MULTISAMPLEMASK: case D3DRS_PATCHEDGESTYLE:
    case D3DRS_DEBUGMONITORTOKEN: case D3DRS_POINTSIZE_MAX: case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_COLORWRITEENABLE: case D3DRS_TWEENFACTOR: case D3DRS_BLENDOP: case D3DRS_POSITIONDEGREE:
    case D3DRS_NORMALDEGREE: case D3DRS_SCISSORTESTENABLE: case D3DRS_SLOPESCALEDEPTHBIAS:
    case D3DRS_ANTIALIASEDLINEENABLE: case D3DRS_MINTESSELLATIONLEVEL: case D3DRS_MAXTESSELLATIONLEVEL:
    case D3DRS_ADAPTIVETESS_X: case D3DRS_ADAPTIVETESS_Y: case D3DRS_ADAPTIVETESS_Z: case D3DRS_ADAPTIVETESS_W:
    case D3DRS_ENABLEADAPTIVETESSELLATION: case D3DRS_TWOSIDEDSTENCILMODE: case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL: case D3DRS_CCW_STENCILPASS: case D3DRS_CCW_STENCILFUNC:
    case D3DRS_COLORWRITEENABLE1: case D3DRS_COLORWRITEENABLE2: case D3DRS_COLORWRITEENABLE3:
    case D3DRS_BLENDFACTOR: case D3DRS_SRGBWRITEENABLE: case D3DRS_DEPTHBIAS: case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA: case D3DRS_DESTBLENDALPHA: case D3DRS_BLENDOPALPHA:
        return true;
    default:
        // The sixteen wrap states lie in two separate runs of the enumeration, so they are tested
        // as two ranges.
        return (state >= D3DRS_WRAP0 && state <= D3DRS_WRAP7) || (state >= D3DRS_WRAP8 && state <= D3DRS_WRAP15);
    }
}

// Gives the value of a render state on a fresh or just reset device. It is called for every number
// below kRenderStateCount, including those that name no state; these, and the states whose default
// is zero, fall to the last case.
DWORD DefaultRenderState(DWORD state, bool autoDepth)
{
    switch (state)
    {
    // Depth testing starts enabled only when the device made its own depth surface.
    case D3DRS_ZENABLE: return autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
    case D3DRS_FILLMODE: return D3DFILL_SOLID;
    case D3DRS_SHADEMODE: return D3DSHADE_GOURAUD;
    case D3DRS_ZWRITEENABLE: return TRUE;
    case D3DRS_LASTPIXEL: return TRUE;
    case D3DRS_SRCBLEND: return D3DBLEND_ONE;
    case D3DRS_DESTBLEND: return D3DBLEND_ZERO;
    case D3DRS_CULLMODE: return D3DCULL_CCW;
    case D3DRS_ZFUNC: return D3DCMP_LESSEQUAL;
    case D3DRS_ALPHAFUNC: return D3DCMP_ALWAYS;
    // Fog distances and density are float states, so the default must be the bits of 1.0f and not
    // the integer 1.
    case D3DRS_FOGEND: return D3D9FloatBits(1.0f);
    case D3DRS_FOGDENSITY: return D3D9FloatBits(1.0f);
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS: return D3DSTENCILOP_KEEP;
    case D3DRS_STENCILFUNC:
    case D3DRS_CCW_STENCILFUNC: return D3DCMP_ALWAYS;
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_MULTISAMPLEMASK:
    case D3DRS_BLENDFACTOR: return 0xFFFFFFFFu;
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_MULTISAMPLEANTIALIAS: return TRUE;
    case D3DRS_DIFFUSEMATERIALSOURCE: return D3DMCS_COLOR1;
    case D3DRS_SPECULARMATERIALSOURCE: return D3DMCS_COLOR2;
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSCALE_A:
    case D3DRS_MINTESSELLATIONLEVEL:
    case D3DRS_MAXTESSELLATIONLEVEL:
    case D3DRS_ADAPTIVETESS_Z: return D3D9FloatBits(1.0f);
    // The largest point size matches no other float default here: 64.0f, again stored as bits.
    case D3DRS_POINTSIZE_MAX: return D3D9FloatBits(64.0f);
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    // One bit for each of red, green, blue and alpha, so writing starts enabled for the four
    // channels of the four targets.
    case D3DRS_COLORWRITEENABLE3: return 0x0F;
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA: return D3DBLENDOP_ADD;
    case D3DRS_POSITIONDEGREE: return D3DDEGREE_CUBIC;
    case D3DRS_NORMALDEGREE: return D3DDEGREE_LINEAR;
    case D3DRS_SRCBLENDALPHA: return D3DBLEND_ONE;
    case D3DRS_DESTBLENDALPHA: return D3DBLEND_ZERO;
    default: return 0;
    }
}

// Packs the sparse sampler numbers into consecutive slots: 0 to 15 stay as they are, the
// displacement map sampler (256) becomes 16, and the vertex samplers 257 to 260 become 17 to 20.
// Callers must test for -1 before they index the texture or sampler arrays with the result.
int SamplerSlot(DWORD sampler)
{
    if (sampler < 16)
        return static_cast<int>(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(16 + sampler - D3DDMAPSAMPLER);
    return -1;
}

// ---- Set-up, bindings, teardown ------------------------------------------------------------------

SurfaceImpl* DeviceImpl::NewSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                    bool lockable, D3DMULTISAMPLE_TYPE multiSample, bool implicit,
                                    ObjectBase* container)
{
    // The unique_ptr owns the surface until Register takes it over at the end. If allocating the
    // texels throws before that, the surface is freed and World has no record of it. The plain
    // pointer stays valid for the return value after the move.
    auto owned = std::make_unique<SurfaceImpl>();
    SurfaceImpl* surface = owned.get();
    surface->device = this;
    surface->container = container;
    surface->lockable = lockable;
    surface->desc = D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, usage, pool, multiSample, 0, width, height};
    surface->texels.Allocate(format, width, height, 1, World::Get().PitchAlignment());
    MirrorSurface(*surface);
    ObjectRecord record;
    record.kind = ObjectKind::Surface;
    record.width = width;
    record.height = height;
    record.depth = 1;
    record.levels = 1;
    record.format = format;
    record.usage = usage;
    record.pool = pool;
    // An implicit surface belongs to the device and starts with no caller references, so a count
    // above 0 later means that a caller holds it. Reset depends on this difference. A surface made
    // for a caller starts with that caller's one reference.
    record.refCount = implicit ? 0 : 1;
    // Reset finds the objects of this device in World by this id.
    record.deviceId = id;
    record.implicit = implicit;
    World::Get().Register(std::move(owned), record);
    return surface;
}

// Replaces the chain's back buffers with new ones that fit the parameters. It serves both a new
// chain, whose list is still empty, and the implicit chain during Reset. The old buffers go first,
// so their contents are not carried over.
void DeviceImpl::ResizeSwapChain(SwapChainImpl& chain, const D3DPRESENT_PARAMETERS& parameters)
{
    World& world = World::Get();
    for (SurfaceImpl* old : chain.backBuffers)
    {
        ForgetSurface(*old);
        world.Kill(old->id);
    }
    // The list is emptied before new surfaces are made, because NewSurface can throw: the chain
    // then holds just the buffers finished so far and none of the killed ones.
    chain.backBuffers.clear();
    chain.parameters = parameters;
    const bool lockable = (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    // The buffers are created as implicit, with a reference count of 0, and without a container.
    // TraceTextureTarget uses the missing container to tell them from the surfaces of a texture.
    for (UINT i = 0; i < parameters.BackBufferCount; ++i)
        chain.backBuffers.push_back(NewSurface(parameters.BackBufferWidth, parameters.BackBufferHeight,
                                               parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                               lockable, parameters.MultiSampleType, true, nullptr));
}

// A window shows on the desktop, so its mode is the adapter's desktop mode. Full screen takes the
// mode from the back buffer: a refresh rate of 0 is reported as 60, and A8R8G8B8 becomes X8R8G8B8
// because a display mode has no alpha channel. It reads direct3D and creation, which Start must
// have set.
D3DDISPLAYMODE DeviceImpl::DisplayModeFor(const D3DPRESENT_PARAMETERS& parameters) const
{
    if (parameters.Windowed)
        return direct3D->Adapter(creation.AdapterOrdinal)->desktopMode;
    return D3DDISPLAYMODE{parameters.BackBufferWidth, parameters.BackBufferHeight,
                          parameters.FullScreen_RefreshRateInHz ? parameters.FullScreen_RefreshRateInHz : 60,
                          parameters.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8
                                                                         : parameters.BackBufferFormat};
}

// Creates and registers a chain, then lets ResizeSwapChain fill it and store the parameters. A
// chain made for a caller begins with a reference count of 1, which is the reference that caller
// receives.
SwapChainImpl* DeviceImpl::NewSwapChain(const D3DPRESENT_PARAMETERS& parameters, bool implicit)
{
    auto owned = std::make_unique<SwapChainImpl>();
    SwapChainImpl* chain = owned.get();
    chain->device = this;
    // Starts with a linear gamma ramp. Multiplying by 257 spreads a byte over the full 16 bits: 0
    // stays 0, 128 becomes 32896 and 255 becomes 65535.
    for (UINT i = 0; i < 256; ++i)
        chain->gamma.red[i] = chain->gamma.green[i] = chain->gamma.blue[i] = static_cast<WORD>(i * 257);
    ObjectRecord record;
    record.kind = ObjectKind::SwapChain;
    record.width = parameters.BackBufferWidth;
    record.height = parameters.BackBufferHeight;
    record.format = parameters.BackBufferFormat;
    record.refCount = implicit ? 0 : 1;
    record.deviceId = id;
    record.implicit = implicit;
    World::Get().Register(std::move(owned), record);
    swapChains.push_back(chain);
    ResizeSwapChain(*chain, parameters);
    return chain;
}

// Builds the device in an order the later steps rely on. direct3D and creation come before
// DisplayModeFor, which reads both. The swap chain and depth surface come before SetDefaultStates,
// which binds them, and SendAllStates comes last because it passes on what was recorded.
void DeviceImpl::Start(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                       const D3DPRESENT_PARAMETERS& parameters)
{
    DeviceCall call(this);
    direct3D = d3d;
    creation = D3DDEVICE_CREATION_PARAMETERS{adapter, type, focusWindow, flags};
    StartDrawing();
    d3d->GetDeviceCaps(adapter, type, &caps);
    displayMode = DisplayModeFor(parameters);
    // Being the first chain made, it gets index 0; Present, Reset and SetDefaultStates reach the
    // implicit chain as swapChains[0].
    NewSwapChain(parameters, true);
    // Without this request autoDepth stays null, and the default states then leave the depth test
    // off and no depth surface bound.
    if (parameters.EnableAutoDepthStencil)
        autoDepth = NewSurface(parameters.BackBufferWidth, parameters.BackBufferHeight,
                               parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false,
                               parameters.MultiSampleType, true, nullptr);
    SetDefaultStates();
    SendAllStates();
}

// Rebuilds the recorded state from scratch, which also drops every earlier binding and constant.
// It sends nothing itself, so Start and Reset both follow it with SendAllStates; without that the
// renderer would keep the old values.
void DeviceImpl::SetDefaultStates()
{
    state = StateBlock{};
    for (DWORD s = 0; s < kRenderStateCount; ++s)
        state.renderStates[s] = DefaultRenderState(s, autoDepth != nullptr);
    for (auto& sampler : state.samplerStates)
    {
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // Stage 0 multiplies texture and current colour while the later stages are disabled, so an
    // untouched device applies one texture. For each stage the coordinate set defaults to the
    // stage's own number.
    for (DWORD stage = 0; stage < kStageCount; ++stage)
    {
        auto& s = state.stageStates[stage];
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_COLORARG0] = s[D3DTSS_ALPHAARG0] = s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    }
    // A chain can have no back buffers, in which case target 0 is unbound and the viewport and
    // scissor rectangle are 0 x 0.
    SurfaceImpl* back = swapChains.empty() || swapChains[0]->backBuffers.empty() ? nullptr
                                                                                  : swapChains[0]->backBuffers[0];
    state.renderTargets[0] = back;
    state.depthStencil = autoDepth;
    const UINT width = back ? back->desc.Width : 0, height = back ? back->desc.Height : 0;
    state.viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    state.scissor = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

// Removes every binding of an object from the recorded state, whatever role it plays. An object
// may be bound in several places, such as one texture on two samplers, so the search does not stop
// at the first match.
void DeviceImpl::Unbind(ObjectBase* object)
{
    // Textures are recorded through their interface pointer, so they are turned into the common
    // base before the comparison.
    for (auto& texture : state.textures)
        if (BaseOf(texture) == object)
            texture = nullptr;
    if (state.vertexShader == object)
        state.vertexShader = nullptr;
    if (state.pixelShader == object)
        state.pixelShader = nullptr;
    if (state.declaration == object)
        state.declaration = nullptr;
    // The whole stream entry is reset, frequency included, and not just the buffer pointer.
    for (auto& stream : state.streams)
        if (stream.buffer == object)
            stream = StateBlock::Stream{};
    if (state.indices == object)
        state.indices = nullptr;
    // A bound target may be a level of a texture. When the texture itself is the object, its
    // surface is found through the container and must be unbound too.
    for (auto& target : state.renderTargets)
        if (target == object || (target && target->container == object))
            target = nullptr;
    if (state.depthStencil == object || (state.depthStencil && state.depthStencil->container == object))
        state.depthStencil = nullptr;
}

// Takes the device apart when its last reference goes. The state is emptied first, so that it
// refers to none of the objects killed below.
void DeviceImpl::OnFinalRelease()
{
    gone = true;
    state = StateBlock{};
    World& world = World::Get();
    // An additional swap chain a caller still holds keeps its back buffers until it goes itself.
    if (!swapChains.empty())
    {
        // The front entry is the implicit chain made by Start.
        SwapChainImpl* chain = swapChains.front();
        for (SurfaceImpl* back : chain->backBuffers)
        {
            world.Kill(back->id);
            // The surface is still reached after Kill, so Kill must leave the object itself in
            // memory; the texels, which are the bulk of it, are freed here.
            back->texels.bytes = {};
        }
        world.Kill(chain->id);
    }
    if (autoDepth)
    {
        world.Kill(autoDepth->id);
        autoDepth->texels.bytes = {};
    }
    // The GL objects of every object of the device go with its context.
    renderer.reset();
    fvfDeclarations.clear();
    // The parent object is released last, after everything the device owned has been given up.
    if (direct3D)
        direct3D->Release();
}

// ---- Cooperative level, presentation, reset -------------------------------------------------------

HRESULT DeviceImpl::TestCooperativeLevel()
{
    // Reports the cooperative level and also advances it, since a lost device becomes ready for a
    // reset by being polled.
    DeviceCall call(this);
    Note("TestCooperativeLevel", [] { return std::string(); });
    // While this counter is above 0, a call uses up one failure and returns before it looks at the
    // real level, so it does not count as a poll of a lost device.
    if (failCooperative > 0)
    {
        --failCooperative;
        return D3DERR_DRIVERINTERNALERROR;
    }
    switch (cooperative)
    {
    case Cooperative::Ok: return D3D_OK;
    case Cooperative::NotReset: return D3DERR_DEVICENOTRESET;
    case Cooperative::Lost:
        ++lostPolls;
        // With notResetAfterPolls at 2, the first two polls answer lost and the third answers not
        // reset. At 0 the device stays lost however often it is polled.
        if (notResetAfterPolls != 0 && lostPolls > notResetAfterPolls)
        {
            cooperative = Cooperative::NotReset;
            return D3DERR_DEVICENOTRESET;
        }
        return D3DERR_DEVICELOST;
    }
    return D3D_OK;
}

// Does the bookkeeping of one present and tells whether a frame may be shown. False means the
// caller must report a lost device. A present on a device that is not Ok changes no counter.
bool DeviceImpl::Presented(SwapChainImpl& chain)
{
    if (cooperative != Cooperative::Ok)
        return false;
    ++presents;
    // A countdown: set to 3, the third present from then on loses the device. The test for 0 comes
    // first, so a countdown that is off is not decremented. The losing present counts for the
    // device but not for the chain.
    if (loseAtPresent != 0 && --loseAtPresent == 0)
    {
        cooperative = Cooperative::Lost;
        lostPolls = 0;
        return false;
    }
    ++chain.presents;
    return true;
}

HRESULT DeviceImpl::Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty)
{
    DeviceCall call(this);
    Note("Present", [&] { return Arguments(source ? "rect" : "null", dest ? "rect" : "null", window ? "window" : "null",
                                           dirty ? "region" : "null"); });
    // The rectangles and the dirty region are noted for the trace and otherwise unused: a
    // successful present shows the first back buffer of the implicit chain whole.
    if (!Presented(*swapChains[0]))
        return D3DERR_DEVICELOST;
    ShowFrame(*swapChains[0], window);
    return D3D_OK;
}

// Picks the window in order of preference: the one passed in, the chain's own device window, then
// the focus window given at creation. Without a renderer or a back buffer there is nothing to
// show.
void DeviceImpl::ShowFrame(const SwapChainImpl& chain, HWND window)
{
    if (!renderer || chain.backBuffers.empty())
        return;
    if (!window)
        window = chain.parameters.hDeviceWindow ? chain.parameters.hDeviceWindow : creation.hFocusWindow;
    // Reading the frame back costs a copy of the back buffer: only a window someone can see
    // takes it.
    if (window && !Win32::IsWindowOnScreen(window))
        window = nullptr;
    // The renderer is told of the frame even when the window was dropped above.
    renderer->Present(ViewOf(chain.backBuffers[0]), window);
}

HRESULT DeviceImpl::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    // Checks everything that can refuse the reset before it destroys a surface, then rebuilds the
    // implicit chain and depth surface and returns to the default states. A refusal after the lost
    // test leaves the device in the NotReset level, from which another Reset may be tried.
    DeviceCall call(this);
    Note("Reset", [&] {
        return parameters ? Arguments(parameters->BackBufferWidth, parameters->BackBufferHeight,
                                      parameters->BackBufferFormat, parameters->Windowed)
                          : std::string("null");
    });
    if (!parameters)
        return D3DERR_INVALIDCALL;
    // A lost device must first reach NotReset through TestCooperativeLevel.
    if (cooperative == Cooperative::Lost)
        return D3DERR_DEVICELOST;
    // Lets a set number of resets fail with a chosen result before one is attempted for real.
    if (failReset > 0)
    {
        --failReset;
        cooperative = Cooperative::NotReset;
        return failResetResult;
    }
    // What must be gone before a reset: default-pool resources, additional swap chains, and
    // references the callers still hold on the back buffers and the automatic depth surface.
    bool blocked = false;
    {
        World& world = World::Get();
        // World's entries are shared, so the lock is held for the walk. The scope ends before
        // surfaces are killed and registered further down.
        std::lock_guard<std::mutex> guard(world.lock);
        for (const auto& [recordId, entry] : world.entries)
        {
            const ObjectRecord& record = entry.record;
            if (!record.alive || record.deviceId != id)
                continue;
            switch (record.kind)
            {
            case ObjectKind::Texture:
            case ObjectKind::CubeTexture:
            case ObjectKind::VolumeTexture:
            case ObjectKind::Surface:
            case ObjectKind::VertexBuffer:
            case ObjectKind::IndexBuffer:
                // Implicit surfaces block when a caller still holds a reference, others when they
                // live in the default pool. A managed texture therefore blocks nothing, while a
                // default-pool vertex buffer does, even if nobody has bound it.
                if (record.implicit ? record.refCount > 0 : record.pool == D3DPOOL_DEFAULT)
                    blocked = true;
                break;
            case ObjectKind::SwapChain:
                // Additional chains block by merely being alive, whatever their reference count.
                if (!record.implicit)
                    blocked = true;
                break;
            default:
                break;
            }
        }
    }
    // Works on a copy, so the caller's structure changes only if the reset succeeds.
    D3DPRESENT_PARAMETERS completed = *parameters;
    // If something blocks, the parameters are not completed at all.
    if (blocked || direct3D->CompleteParameters(creation.AdapterOrdinal, creation.DeviceType, creation.hFocusWindow,
                                                completed) != D3D_OK)
    {
        cooperative = Cooperative::NotReset;
        return D3DERR_INVALIDCALL;
    }
    // The new surfaces need memory and may throw. By then the old back buffers are gone, so the
    // device has to stay in NotReset.
    try
    {
        ResizeSwapChain(*swapChains[0], completed);
        // The old depth surface goes first, whether or not the new parameters ask for another one.
        if (autoDepth)
        {
            ForgetSurface(*autoDepth);
            World::Get().Kill(autoDepth->id);
        }
        autoDepth = completed.EnableAutoDepthStencil
                        ? NewSurface(completed.BackBufferWidth, completed.BackBufferHeight,
                                     completed.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false,
                                     completed.MultiSampleType, true, nullptr)
                        : nullptr;
    }
    catch (const std::bad_alloc&)
    {
        cooperative = Cooperative::NotReset;
        return E_OUTOFMEMORY;
    }
    displayMode = DisplayModeFor(completed);
    {
        World& world = World::Get();
        std::lock_guard<std::mutex> guard(world.lock);
        // This is the device's own entry in World, kept in step with the new back buffer size and
        // format.
        ObjectRecord* record = world.RecordOf(id);
        record->width = completed.BackBufferWidth;
        record->height = completed.BackBufferHeight;
        record->format = completed.BackBufferFormat;
    }
    // From here on the reset has succeeded. An open scene is closed, so the caller must call
    // BeginScene again before drawing.
    cooperative = Cooperative::Ok;
    lostPolls = 0;
    inScene = false;
    // Runs after the surfaces are replaced, because it binds the new back buffer and depth surface
    // and takes the viewport from their size. Whatever states the caller had set are lost.
    SetDefaultStates();
    SendAllStates();
    *parameters = completed;
    Win32::TraceEvent("graphics device reset",
                      std::to_string(completed.BackBufferWidth) + " x " + std::to_string(completed.BackBufferHeight) +
                          (completed.Windowed ? ", windowed" : ", full screen"));
    return D3D_OK;
}

// ---- Device information -----------------------------------------------------------------------------

UINT DeviceImpl::GetAvailableTextureMem()
{
    DeviceCall call(this);
    Note("GetAvailableTextureMem", [] { return std::string(); });
    const AdapterProfile* profile = direct3D->Adapter(creation.AdapterOrdinal);
    // The adapter's memory is a 64-bit number, capped so that it fits in a UINT: 8 GiB cast
    // directly would come out as 0.
    return static_cast<UINT>(std::min<uint64_t>(profile->textureMemoryBytes, 0xFFF00000u));
}

HRESULT DeviceImpl::EvictManagedResources()
{
    // Notes the call and reports success; no resource is touched.
    DeviceCall call(this);
    Note("EvictManagedResources", [] { return std::string(); });
    return D3D_OK;
}

HRESULT DeviceImpl::GetDirect3D(IDirect3D9** out)
{
    DeviceCall call(this);
    Note("GetDirect3D", [] { return std::string(); });
    return HandOut<IDirect3D9>(direct3D, out);
}

HRESULT DeviceImpl::GetDeviceCaps(D3DCAPS9* out)
{
    DeviceCall call(this);
    Note("GetDeviceCaps", [] { return std::string(); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = caps;
    return D3D_OK;
}

HRESULT DeviceImpl::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    DeviceCall call(this);
    Note("GetDisplayMode", [&] { return Arguments(swapChain); });
    // The index is checked, but the mode reported is the device's and so the same for every chain.
    if (!mode || swapChain >= swapChains.size())
        return D3DERR_INVALIDCALL;
    *mode = displayMode;
    return D3D_OK;
}

HRESULT DeviceImpl::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    DeviceCall call(this);
    Note("GetCreationParameters", [] { return std::string(); });
    if (!parameters)
        return D3DERR_INVALIDCALL;
    *parameters = creation;
    return D3D_OK;
}

HRESULT DeviceImpl::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status)
{
    DeviceCall call(this);
    Note("GetRasterStatus", [&] { return Arguments(swapChain); });
    if (!status || swapChain >= swapChains.size())
        return D3DERR_INVALIDCALL;
    *status = D3DRASTER_STATUS{FALSE, 0};
    return D3D_OK;
}

// ---- Swap chains ------------------------------------------------------------------------------------

HRESULT DeviceImpl::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** out)
{
    DeviceCall call(this);
    Note("CreateAdditionalSwapChain", [&] {
        return parameters ? Arguments(parameters->BackBufferWidth, parameters->BackBufferHeight,
                                      parameters->BackBufferFormat, parameters->Windowed)
                          : std::string("null");
    });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // An additional chain must be windowed.
    if (!parameters || !parameters->Windowed)
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS completed = *parameters;
    // No depth surface is made for an additional chain, so the request is switched off while the
    // parameters are completed. The caller's own value is put back before the structure is
    // returned.
    completed.EnableAutoDepthStencil = FALSE;
    if (direct3D->CompleteParameters(creation.AdapterOrdinal, creation.DeviceType, creation.hFocusWindow,
                                     completed) != D3D_OK)
        return D3DERR_INVALIDCALL;
    // Asked after the arguments have passed, so a call refused as invalid does not reach the fault
    // point.
    if (std::optional<HRESULT> fault =
            World::Get().TakeFault(FaultPoint::CreateAdditionalSwapChain, D3DERR_OUTOFVIDEOMEMORY))
        return *fault;
    try
    {
        // The chain is born with one reference, the caller's, which is why it is stored in the
        // output directly and not passed through HandOut.
        SwapChainImpl* chain = NewSwapChain(completed, false);
        completed.EnableAutoDepthStencil = parameters->EnableAutoDepthStencil;
        *parameters = completed;
        *out = chain;
        return D3D_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT DeviceImpl::GetSwapChain(UINT index, IDirect3DSwapChain9** out)
{
    DeviceCall call(this);
    Note("GetSwapChain", [&] { return Arguments(index); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The output was already cleared, so a caller with a bad index gets a null pointer as well as
    // the error.
    if (index >= swapChains.size())
        return D3DERR_INVALIDCALL;
    return HandOut<IDirect3DSwapChain9>(swapChains[index], out);
}

UINT DeviceImpl::GetNumberOfSwapChains()
{
    DeviceCall call(this);
    Note("GetNumberOfSwapChains", [] { return std::string(); });
    return static_cast<UINT>(swapChains.size());
}

HRESULT DeviceImpl::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out)
{
    DeviceCall call(this);
    Note("GetBackBuffer", [&] { return Arguments(swapChain, index, type); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (swapChain >= swapChains.size())
        return D3DERR_INVALIDCALL;
    return swapChains[swapChain]->GetBackBuffer(index, type, out);
}

void DeviceImpl::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp)
{
    DeviceCall call(this);
    Note("SetGammaRamp", [&] { return Arguments(swapChain, flags); });
    // The call has no return value, so a null ramp or an unknown chain is ignored. The ramp is
    // recorded on the chain for GetGammaRamp to return.
    if (ramp && swapChain < swapChains.size())
        swapChains[swapChain]->gamma = *ramp;
}

void DeviceImpl::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp)
{
    DeviceCall call(this);
    Note("GetGammaRamp", [&] { return Arguments(swapChain); });
    if (ramp && swapChain < swapChains.size())
        *ramp = swapChains[swapChain]->gamma;
}

// ---- Targets, scene, clear -------------------------------------------------------------------------

HRESULT DeviceImpl::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    DeviceCall call(this);
    Note("SetRenderTarget", [&] { return Arguments(index, ObjectArg(surface)); });
    // The cast gives null for an object of another kind, which the next test refuses.
    auto* impl = dynamic_cast<SurfaceImpl*>(BaseOf(surface));
    // Target 0 must have a surface, while a null surface unbinds one of the others. The index
    // limit is the smaller of what the caps announce and what the state array holds, so neither
    // can be exceeded.
    if (index >= std::min<DWORD>(caps.NumSimultaneousRTs, kRenderTargetCount) || (index == 0 && !impl) ||
        (surface && (!IsInside(impl) || !(impl->desc.Usage & D3DUSAGE_RENDERTARGET))))
        return D3DERR_INVALIDCALL;
    // The trace must come before the counters restart and before the new target is recorded, since
    // it describes the old target from those values. Binding the same surface again keeps the
    // counts running.
    if (index == 0 && impl != state.renderTargets[0])
    {
        TraceTextureTarget();
        drawsAtTargetBind = draws;
        targetClears = 0;
    }
    state.renderTargets[index] = impl;
    if (index == 0)
    {
        // Binding target 0 resets the viewport and scissor rectangle to the whole surface, even if
        // it is the same surface. A caller that wants a smaller viewport must set it afterwards.
        // impl cannot be null here, because that was refused above.
        state.viewport = D3DVIEWPORT9{0, 0, impl->desc.Width, impl->desc.Height, 0.0f, 1.0f};
        state.scissor = RECT{0, 0, static_cast<LONG>(impl->desc.Width), static_cast<LONG>(impl->desc.Height)};
    }
    if (renderer)
    {
        // Passes on the target first and then the rectangles that were derived from it.
        renderer->RenderTarget(index, ViewOf(impl));
        if (index == 0)
        {
            renderer->Viewport(state.viewport);
            renderer->Scissor(state.scissor);
        }
    }
    return D3D_OK;
}

void DeviceImpl::TraceTextureTarget()
{
    // A surface with a container belongs to a texture; back buffers have none and are left out.
    // The draws are a difference: 120 at the bind and 150 now are reported as 30.
    const SurfaceImpl* target = state.renderTargets[0];
    // Targets only cleared (shadow maps of an empty scene, every frame) would flood the trace.
    if (!target || !target->container || draws == drawsAtTargetBind)
        return;
    Win32::TraceEvent("graphics texture target", std::to_string(target->desc.Width) + " x " +
                                                     std::to_string(target->desc.Height) + ": cleared " +
                                                     std::to_string(targetClears) + ", drew " +
                                                     std::to_string(draws - drawsAtTargetBind));
}

HRESULT DeviceImpl::GetRenderTarget(DWORD index, IDirect3DSurface9** out)
{
    DeviceCall call(this);
    Note("GetRenderTarget", [&] { return Arguments(index); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= kRenderTargetCount)
        return D3DERR_INVALIDCALL;
    // An empty slot is a different answer from a bad index: not found instead of an invalid call.
    if (!state.renderTargets[index])
        return D3DERR_NOTFOUND;
    return HandOut<IDirect3DSurface9>(state.renderTargets[index], out);
}

HRESULT DeviceImpl::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    DeviceCall call(this);
    Note("SetDepthStencilSurface", [&] { return Arguments(ObjectArg(surface)); });
    auto* impl = dynamic_cast<SurfaceImpl*>(BaseOf(surface));
    // A null surface is allowed and unbinds the depth buffer. Depth clears then fail in Clear
    // until another one is set.
    if (surface && (!IsInside(impl) || !(impl->desc.Usage & D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    state.depthStencil = impl;
    if (renderer)
        renderer->DepthStencil(ViewOf(impl));
    return D3D_OK;
}

HRESULT DeviceImpl::GetDepthStencilSurface(IDirect3DSurface9** out)
{
    DeviceCall call(this);
    Note("GetDepthStencilSurface", [] { return std::string(); });
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // With no depth surface bound, the output stays null and the result is not found.
    if (!state.depthStencil)
        return D3DERR_NOTFOUND;
    return HandOut<IDirect3DSurface9>(state.depthStencil, out);
}

HRESULT DeviceImpl::BeginScene()
{
    DeviceCall call(this);
    Note("BeginScene", [] { return std::string(); });
    // Scenes do not nest. The draw calls test this flag, while Clear does not.
    if (inScene)
        return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

HRESULT DeviceImpl::EndScene()
{
    DeviceCall call(this);
    Note("EndScene", [] { return std::string(); });
    // An EndScene without a matching BeginScene is refused; this includes a scene that a reset has
    // closed.
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

namespace
{
// Each texel of the row keeps the bits of `kept` and takes those of `written` (patterns of one
// texel of `bytes` bytes). A texel size that divides 8 repeats within a 64-bit word, so the row
// goes by words (which the compiler widens further) rather than byte by byte.
void D3D9MaskRow(uint8_t* row, size_t span, uint32_t bytes, const uint8_t* kept, const uint8_t* written)
{
    size_t done = 0;
    // Sizes 1, 2, 4 and 8 take the fast path, while a 3-byte texel would change its phase from
    // word to word and goes by bytes.
    if (8 % bytes == 0)
    {
        uint8_t keptWord[8], writtenWord[8];
        // Repeats the texel pattern across the word: for 2-byte texels the bytes are 0, 1, 0, 1
        // and so on.
        for (uint32_t i = 0; i < 8; ++i)
        {
            keptWord[i] = kept[i % bytes];
            writtenWord[i] = written[i % bytes];
        }
        uint64_t keep = 0, put = 0;
        std::memcpy(&keep, keptWord, 8);
        std::memcpy(&put, writtenWord, 8);
        for (; done + 8 <= span; done += 8)
        {
            uint64_t word = 0;
            std::memcpy(&word, row + done, 8);
            // The patterns were built in memory order and the operation is bitwise, so the byte
            // order of the machine does not matter.
            word = (word & keep) | put;
            std::memcpy(row + done, &word, 8);
        }
    }
    // Finishes what the words left over: a span of 20 bytes takes two words and then 4 single
    // bytes. For other texel sizes it does the whole row.
    for (; done < span; ++done)
        row[done] = static_cast<uint8_t>((row[done] & kept[done % bytes]) | written[done % bytes]);
}
}

HRESULT DeviceImpl::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // Checks the request, then clears either through the renderer or, without one, directly in the
    // texels of the bound surfaces.
    DeviceCall call(this);
    Note("Clear", [&] { return Arguments(count, rects ? "rects" : "null", flags, color, z, stencil); });
    // Flags outside the three known ones, or none at all, are refused, as is a rectangle count
    // without rectangles.
    if ((count > 0 && !rects) || flags == 0 ||
        (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0)
        return D3DERR_INVALIDCALL;
    // With no depth surface an empty description is used, so the stencil test below covers a
    // missing surface as well as a format without stencil.
    const FormatInfo depthInfo = state.depthStencil ? DescribeFormat(state.depthStencil->desc.Format) : FormatInfo{};
    if ((flags & D3DCLEAR_ZBUFFER) && (!state.depthStencil || z < 0.0f || z > 1.0f))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !depthInfo.stencil)
        return D3DERR_INVALIDCALL;
    if (renderer)
    {
        renderer->Clear(count, rects, flags, color, z, stencil);
        // Tells which surfaces the renderer has just changed; depth and stencil share one surface
        // and so one answer.
        TargetsWritten((flags & D3DCLEAR_TARGET) != 0, (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0);
        DrawTestSceneAfterClear(flags);
        if (flags & D3DCLEAR_TARGET)
            ++targetClears;
        return D3D_OK;
    }
    // The area: the viewport, the scissor rectangle when the test is on, and the rectangles.
    LONG left = static_cast<LONG>(state.viewport.X), top = static_cast<LONG>(state.viewport.Y);
    // The edges are signed because scissor and caller rectangles can have negative coordinates.
    LONG right = left + static_cast<LONG>(state.viewport.Width), bottom = top + static_cast<LONG>(state.viewport.Height);
    if (state.renderStates[D3DRS_SCISSORTESTENABLE])
    {
        // Narrows the area to the overlap. If the two do not meet, left ends up at or beyond
        // right, and the fill below skips the empty area.
        left = std::max(left, state.scissor.left);
        top = std::max(top, state.scissor.top);
        right = std::min(right, state.scissor.right);
        bottom = std::min(bottom, state.scissor.bottom);
    }
    // Every texel of a cleared area gets the same value: the first texel of each area is written
    // through the format's writer and copied across, which keeps clearing large targets cheap.
    // A depth clear that keeps the stencil (or the reverse) keeps per-texel values and writes
    // each texel.
    auto replicate = [](Texels& texels, uint32_t bytes, LONG l, LONG t, LONG r, LONG b) {
        const size_t span = size_t(r - l) * bytes;
        uint8_t* first = texels.Row(static_cast<uint32_t>(t)) + size_t(l) * bytes;
        // Doubles the filled part at each step: 10 texels of 4 bytes grow from 4 to 8, 16, 32 and
        // then 40 bytes. The step is at most what is already filled, so source and destination do
        // not overlap.
        for (size_t done = bytes; done < span;)
        {
            const size_t step = std::min(done, span - done);
            std::memcpy(first + done, first, step);
            done += step;
        }
        // The finished first row is the pattern for the rows below it. The caller must pass a
        // non-empty area whose first texel is already written.
        for (LONG y = t + 1; y < b; ++y)
            std::memcpy(texels.Row(static_cast<uint32_t>(y)) + size_t(l) * bytes, first, span);
    };
    auto fill = [&](LONG l, LONG t, LONG r, LONG b) {
        for (SurfaceImpl* target : state.renderTargets)
        {
            if (!target || !(flags & D3DCLEAR_TARGET))
                continue;
            const LONG w = static_cast<LONG>(target->texels.width), h = static_cast<LONG>(target->texels.height);
            // Clips to each target's own size, since the viewport was measured against target 0
            // and other targets may be smaller.
            const LONG x0 = std::max(l, LONG{0}), x1 = std::min(r, w), y0 = std::max(t, LONG{0}), y1 = std::min(b, h);
            if (x0 >= x1 || y0 >= y1)
                continue;
            const FormatInfo info = DescribeFormat(target->texels.format);
            // Block and depth formats cannot take a single colour texel, so such a target is
            // skipped.
            if (!info.known || info.block || info.depth)
                continue;
            // Must come before replicate, which copies this texel.
            WriteColour(target->texels, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), color);
            replicate(target->texels, info.bytes, x0, y0, x1, y1);
        }
        if (state.depthStencil && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        {
            Texels& depth = state.depthStencil->texels;
            const LONG w = static_cast<LONG>(depth.width), h = static_cast<LONG>(depth.height);
            const LONG x0 = std::max(l, LONG{0}), x1 = std::min(r, w), y0 = std::max(t, LONG{0}), y1 = std::min(b, h);
            // True when no bits of a texel have to survive: depth and stencil are both cleared, or
            // the format has no stencil. Clearing just the depth of a format with stencil takes
            // the slower branch.
            const bool whole = (flags & D3DCLEAR_ZBUFFER) && ((flags & D3DCLEAR_STENCIL) || !depthInfo.stencil);
            if (whole && x0 < x1 && y0 < y1)
            {
                WriteDepth(depth, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), true, z,
                           (flags & D3DCLEAR_STENCIL) != 0, stencil);
                replicate(depth, depthInfo.bytes, x0, y0, x1, y1);
            }
            else if (x0 < x1 && y0 < y1 && depthInfo.bytes > 0 && depthInfo.bytes <= 8)
            {
                // The writer keeps some bits of each texel: writing over all-zero and all-one
                // texels tells which, and every texel keeps those bits and takes the rest.
                Texels zeros, ones;
                zeros.Allocate(depth.format, 1, 1, 1, 1);
                ones.Allocate(depth.format, 1, 1, 1, 1);
                std::fill(ones.bytes.begin(), ones.bytes.end(), uint8_t{0xFF});
                const bool writeZ = (flags & D3DCLEAR_ZBUFFER) != 0, writeS = (flags & D3DCLEAR_STENCIL) != 0;
                WriteDepth(zeros, 0, 0, writeZ, z, writeS, stencil);
                WriteDepth(ones, 0, 0, writeZ, z, writeS, stencil);
                uint8_t kept[8], written[8];
                for (uint32_t i = 0; i < depthInfo.bytes; ++i)
                {
                    // A bit that differs between the two results was left alone by the writer. A
                    // stencil byte that is not cleared reads 00 and FF, giving kept FF; a depth
                    // byte written as 3F in both gives kept 00 and written 3F.
                    kept[i] = static_cast<uint8_t>(zeros.bytes[i] ^ ones.bytes[i]);
                    written[i] = static_cast<uint8_t>(zeros.bytes[i] & ~kept[i]);
                }
                const size_t span = size_t(x1 - x0) * depthInfo.bytes;
                for (LONG y = y0; y < y1; ++y)
                    D3D9MaskRow(depth.Row(static_cast<uint32_t>(y)) + size_t(x0) * depthInfo.bytes, span,
                                depthInfo.bytes, kept, written);
            }
        }
    };
    // No rectangles means the whole area. Otherwise the rectangles are cut to the area one by one,
    // and overlapping ones are simply filled twice.
    if (count == 0)
        fill(left, top, right, bottom);
    for (DWORD i = 0; i < count; ++i)
        fill(std::max(left, rects[i].x1), std::max(top, rects[i].y1), std::min(right, rects[i].x2),
             std::min(bottom, rects[i].y2));
    if (flags & D3DCLEAR_TARGET)
        ++targetClears;
    return D3D_OK;
}

// ---- Fixed states -----------------------------------------------------------------------------------

HRESULT DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix)
{
    DeviceCall call(this);
    Note("SetTransform", [&] { return Arguments(which); });
    // The range test comes first, so an unknown transform reaches neither the renderer nor the
    // list.
    if (!matrix || !D3D9IsTransform(which))
        return D3DERR_INVALIDCALL;
    if (renderer)
        renderer->Transform(which, *matrix);
    // The list holds just the matrices that have been set. An existing entry is overwritten in
    // place, which keeps it to one entry per transform.
    for (auto& [key, value] : state.transforms)
        if (key == which)
        {
            value = *matrix;
            return D3D_OK;
        }
    state.transforms.emplace_back(which, *matrix);
    return D3D_OK;
}

HRESULT DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix)
{
    DeviceCall call(this);
    Note("GetTransform", [&] { return Arguments(which); });
    if (!matrix || !D3D9IsTransform(which))
        return D3DERR_INVALIDCALL;
    *matrix = IdentityMatrix();
    // A transform that was not set keeps the identity written above. The loop needs no early exit,
    // as a key occurs at most once.
    for (const auto& [key, value] : state.transforms)
        if (key == which)
            *matrix = value;
    return D3D_OK;
}

HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT9* viewport)
{
    DeviceCall call(this);
    Note("SetViewport", [&] {
        return viewport ? Arguments(viewport->X, viewport->Y, viewport->Width, viewport->Height, viewport->MinZ,
                                    viewport->MaxZ)
                        : std::string("null");
    });
    // The viewport must fit inside target 0, so the target has to be set first. The sums are
    // 64-bit: X at 0xFFFFFFFF with width 2 would wrap to 1 and seem to fit. The negated depth
    // comparisons also refuse a NaN, which would pass a plain test for values below 0 or above 1.
    const SurfaceImpl* target = state.renderTargets[0];
    if (!viewport || !target || viewport->Width == 0 || viewport->Height == 0 ||
        uint64_t(viewport->X) + viewport->Width > target->desc.Width ||
        uint64_t(viewport->Y) + viewport->Height > target->desc.Height || !(viewport->MinZ >= 0.0f) ||
        !(viewport->MaxZ <= 1.0f) || viewport->MinZ > viewport->MaxZ)
        return D3DERR_INVALIDCALL;
    state.viewport = *viewport;
    if (renderer)
        renderer->Viewport(*viewport);
    return D3D_OK;
}

HRESULT DeviceImpl::GetViewport(D3DVIEWPORT9* viewport)
{
    DeviceCall call(this);
    Note("GetViewport", [] { return std::string(); });
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = state.viewport;
    return D3D_OK;
}

HRESULT DeviceImpl::SetMaterial(const D3DMATERIAL9* material)
{
    DeviceCall call(this);
    Note("SetMaterial", [] { return std::string(); });
    if (!material)
        return D3DERR_INVALIDCALL;
    // The whole structure is copied, so the caller may reuse its own afterwards.
    state.material = *material;
    if (renderer)
        renderer->Material(*material);
    return D3D_OK;
}

HRESULT DeviceImpl::GetMaterial(D3DMATERIAL9* material)
{
    DeviceCall call(this);
    Note("GetMaterial", [] { return std::string(); });
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = state.material;
    return D3D_OK;
}

HRESULT DeviceImpl::SetRenderState(D3DRENDERSTATETYPE which, DWORD value)
{
    DeviceCall call(this);
    Note("SetRenderState", [&] { return Arguments(which, value); });
    // The check protects the array index. The value itself is not checked and reads back exactly
    // as given.
    if (!IsRenderState(which))
        return D3DERR_INVALIDCALL;
    state.renderStates[which] = value;
    if (renderer)
        renderer->RenderState(which, value);
    return D3D_OK;
}

HRESULT DeviceImpl::GetRenderState(D3DRENDERSTATETYPE which, DWORD* value)
{
    DeviceCall call(this);
    Note("GetRenderState", [&] { return Arguments(which); });
    // Answers from the record, so a state the caller has not touched gives its value from
    // DefaultRenderState.
    if (!value || !IsRenderState(which))
        return D3DERR_INVALIDCALL;
    *value = state.renderStates[which];
    return D3D_OK;
}

HRESULT DeviceImpl::GetTexture(DWORD sampler, IDirect3DBaseTexture9** out)
{
    DeviceCall call(this);
    Note("GetTexture", [&] { return Arguments(sampler); });
    const int slot = SamplerSlot(sampler);
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The slot is tested after the output has been cleared, so a bad sampler number still leaves a
    // null pointer.
    if (slot < 0)
        return D3DERR_INVALIDCALL;
    return HandOut<IDirect3DBaseTexture9>(state.textures[slot], out);
}

HRESULT DeviceImpl::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture)
{
    DeviceCall call(this);
    Note("SetTexture", [&] { return Arguments(sampler, ObjectArg(texture)); });
    // Vertex and displacement samplers share the array with the pixel samplers through their slot,
    // and the renderer receives the slot too, not the Direct3D sampler number.
    const int slot = SamplerSlot(sampler);
    ObjectBase* base = BaseOf(texture);
    const TextureCommon* common = CommonOf(base);
    // A null texture unbinds the slot. System memory and scratch textures are refused because the
    // device cannot sample from those pools, and so is an object without the common texture part.
    if (slot < 0 || (texture && (!IsInside(base) || !common || common->pool == D3DPOOL_SYSTEMMEM ||
                                 common->pool == D3DPOOL_SCRATCH)))
        return D3DERR_INVALIDCALL;
    state.textures[slot] = texture;
    if (renderer)
        renderer->Texture(static_cast<uint32_t>(slot), common ? common->gl : nullptr);
    return D3D_OK;
}

HRESULT DeviceImpl::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    DeviceCall call(this);
    Note("GetTextureStageState", [&] { return Arguments(stage, type); });
    // Both numbers become array indices below, so stage and type are each checked first.
    if (!value || stage >= kStageCount || !D3D9IsStageState(type))
        return D3DERR_INVALIDCALL;
    *value = state.stageStates[stage][type];
    return D3D_OK;
}

HRESULT DeviceImpl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    DeviceCall call(this);
    Note("SetTextureStageState", [&] { return Arguments(stage, type, value); });
    if (stage >= kStageCount || !D3D9IsStageState(type))
        return D3DERR_INVALIDCALL;
    // Recorded before it is sent, so GetTextureStageState gives the same answer with or without a
    // renderer.
    state.stageStates[stage][type] = value;
    if (renderer)
        renderer->StageState(stage, type, value);
    return D3D_OK;
}

HRESULT DeviceImpl::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    DeviceCall call(this);
    Note("GetSamplerState", [&] { return Arguments(sampler, type); });
    const int slot = SamplerSlot(sampler);
    // The sampler state types form one unbroken run, so a single range test covers the second
    // array index.
    if (!value || slot < 0 || type < D3DSAMP_ADDRESSU || type > D3DSAMP_DMAPOFFSET)
        return D3DERR_INVALIDCALL;
    *value = state.samplerStates[slot][type];
    return D3D_OK;
}

HRESULT DeviceImpl::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    DeviceCall call(this);
    Note("SetSamplerState", [&] { return Arguments(sampler, type, value); });
    const int slot = SamplerSlot(sampler);
    // The slot must be tested as well as the type: -1 for an unknown sampler would index before
    // the start of the array.
    if (slot < 0 || type < D3DSAMP_ADDRESSU || type > D3DSAMP_DMAPOFFSET)
        return D3DERR_INVALIDCALL;
    state.samplerStates[slot][type] = value;
    if (renderer)
        renderer->SamplerState(static_cast<uint32_t>(slot), type, value);
    return D3D_OK;
}

HRESULT DeviceImpl::SetClipPlane(DWORD index, const float* plane)
{
    DeviceCall call(this);
    Note("SetClipPlane", [&] { return Arguments(index); });
    // Bounded by both the announced number of planes and the size of the array, whichever is
    // smaller.
    if (!plane || index >= std::min<DWORD>(caps.MaxUserClipPlanes, kClipPlaneCount))
        return D3DERR_INVALIDCALL;
    // A plane is four floats, the coefficients of its equation, so the caller's pointer must lead
    // to at least four.
    std::copy(plane, plane + 4, state.clipPlanes[index].begin());
    if (renderer)
        renderer->ClipPlane(index, plane);
    return D3D_OK;
}

HRESULT DeviceImpl::GetClipPlane(DWORD index, float* plane)
{
    DeviceCall call(this);
    Note("GetClipPlane", [&] { return Arguments(index); });
    if (!plane || index >= std::min<DWORD>(caps.MaxUserClipPlanes, kClipPlaneCount))
        return D3DERR_INVALIDCALL;
    // Uses the same limit as SetClipPlane, so the planes that can be set are exactly those that
    // can be read.
    std::copy(state.clipPlanes[index].begin(), state.clipPlanes[index].end(), plane);
    return D3D_OK;
}

HRESULT DeviceImpl::SetScissorRect(const RECT* rect)
{
    DeviceCall call(this);
    Note("SetScissorRect", [&] {
        return rect ? Arguments(rect->left, rect->top, rect->right, rect->bottom) : std::string("null");
    });
    // The edges must be in order, but an empty rectangle is accepted. It is not compared with the
    // target, unlike a viewport; Clear cuts it to the surface when it uses it.
    if (!rect || rect->left > rect->right || rect->top > rect->bottom)
        return D3DERR_INVALIDCALL;
    state.scissor = *rect;
    if (renderer)
        renderer->Scissor(*rect);
    return D3D_OK;
}

HRESULT DeviceImpl::GetScissorRect(RECT* rect)
{
    DeviceCall call(this);
    Note("GetScissorRect", [] { return std::string(); });
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = state.scissor;
    return D3D_OK;
}

// ---- Draws --------------------------------------------------------------------------------------------

namespace
{
// What every draw needs: a scene, a known primitive type, primitives, a vertex layout.
HRESULT D3D9CheckDrawBasics(const DeviceImpl& device, D3DPRIMITIVETYPE type, UINT primitives)
{
    // Asking for the vertices of a single primitive is the test for a known type, since the known
    // ones give at least 1.
    if (!device.inScene || PrimitiveVertices(type, 1) == 0 || primitives == 0 ||
        primitives > device.caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    // The layout comes from a declaration or from an FVF code. The two setters replace each
    // other's value, so at most one is in force.
    if (!device.state.declaration && device.state.fvf == 0)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The streams a draw reads hold `vertices` vertices from `first` (instance streams excepted).
bool D3D9StreamsHold(const DeviceImpl& device, int64_t first, UINT vertices)
{
    // Finds which streams matter. A declaration names them through its elements, while an FVF
    // layout reads stream 0 alone. Streams that are bound but not named are not checked.
    std::array<bool, kStreamCount> used{};
    if (device.state.declaration)
    {
        for (const D3DVERTEXELEMENT9& element : device.state.declaration->elements)
            if (element.Stream < kStreamCount)
                used[element.Stream] = true;
    }
    else
    {
        used[0] = true;
    }
    for (UINT s = 0; s < kStreamCount; ++s)
    {
        if (!used[s])
            continue;
        const StateBlock::Stream& stream = device.state.streams[s];
        // This applies to instance streams too: they need a buffer and a stride, and only the
        // range check below is waived, because they advance by instance and not by vertex.
        if (!stream.buffer || stream.stride == 0)
            return false;
        if (stream.frequency & D3DSTREAMSOURCE_INSTANCEDATA)
            continue;
        // Works in 64 bits: offset 16, first vertex 10, 3 vertices and a stride of 32 end at 16 +
        // 13 x 32 = 432 bytes. A negative first is refused before the end is compared.
        const uint64_t end = uint64_t(stream.offset) + uint64_t(first + vertices) * stream.stride;
        if (first < 0 || end > stream.buffer->bytes.size())
            return false;
    }
    return true;
}
}

HRESULT DeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    DeviceCall call(this);
    Note("DrawPrimitive", [&] { return Arguments(type, startVertex, primitiveCount); });
    // The basics are checked first, so the primitive type is known to be valid when its vertices
    // are counted.
    if (D3D9CheckDrawBasics(*this, type, primitiveCount) != D3D_OK ||
        !D3D9StreamsHold(*this, startVertex, PrimitiveVertices(type, primitiveCount)))
        return D3DERR_INVALIDCALL;
    // Counted without a renderer as well, since TraceTextureTarget works from this number.
    ++draws;
    if (renderer)
    {
        renderer->Draw(type, startVertex, primitiveCount);
        // A draw is taken to have changed both colour and depth, whatever the write states say.
        TargetsWritten(true, true);
    }
    return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                         UINT numVertices, UINT startIndex, UINT primitiveCount)
{
    DeviceCall call(this);
    Note("DrawIndexedPrimitive", [&] {
        return Arguments(type, baseVertexIndex, minVertexIndex, numVertices, startIndex, primitiveCount);
    });
    if (D3D9CheckDrawBasics(*this, type, primitiveCount) != D3D_OK || !state.indices || numVertices == 0)
        return D3DERR_INVALIDCALL;
    // One index is 4 bytes in the 32-bit format and 2 otherwise. Start index 6 with two listed
    // triangles of 16-bit indices needs (6 + 6) x 2 = 24 bytes.
    const uint64_t indexSize = state.indices->desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    const uint64_t indexEnd = (uint64_t(startIndex) + PrimitiveVertices(type, primitiveCount)) * indexSize;
    // The vertex range comes from the arguments, not from the index data. The base is signed, so
    // -4 with a lowest index of 10 starts at vertex 6; the sum is widened to keep the sign.
    if (indexEnd > state.indices->bytes.size() ||
        !D3D9StreamsHold(*this, int64_t(baseVertexIndex) + minVertexIndex, numVertices))
        return D3DERR_INVALIDCALL;
    ++draws;
    if (renderer)
    {
        renderer->DrawIndexed(type, baseVertexIndex, startIndex, primitiveCount);
        TargetsWritten(true, true);
    }
    return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                    UINT vertexStride)
{
    DeviceCall call(this);
    Note("DrawPrimitiveUP", [&] { return Arguments(type, primitiveCount, vertexStride); });
    // No stream check is made, because the vertices come from the caller's memory. A scene and a
    // vertex layout are still required.
    if (D3D9CheckDrawBasics(*this, type, primitiveCount) != D3D_OK || !vertexData || vertexStride == 0)
        return D3DERR_INVALIDCALL;
    if (renderer)
    {
        // The data size follows from the primitives: 2 listed triangles with a stride of 24 are 6
        // x 24 = 144 bytes, which the caller must supply. There are no indices, so their format is
        // a filler.
        renderer->DrawUser(type, primitiveCount, vertexData, PrimitiveVertices(type, primitiveCount) * vertexStride,
                           vertexStride, nullptr, 0, D3DFMT_INDEX16);
        TargetsWritten(true, true);
    }
    // The caller's memory stood in for stream 0, which is left unbound afterwards.
    state.streams[0].buffer = nullptr;
    // The fields are cleared one by one, which leaves the stream's frequency as it was.
    state.streams[0].offset = 0;
    state.streams[0].stride = 0;
    // Sends the now empty stream, after the draw, so that the renderer does not keep the user data
    // bound. Callers must bind stream 0 again before the next ordinary draw.
    SendStream(0);
    ++draws;
    return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT vertexStride)
{
    DeviceCall call(this);
    Note("DrawIndexedPrimitiveUP", [&] {
        return Arguments(type, minVertexIndex, numVertices, primitiveCount, indexFormat, vertexStride);
    });
    // The two formats are compared by name because any other value would otherwise be taken for
    // 16-bit indices further down.
    if (D3D9CheckDrawBasics(*this, type, primitiveCount) != D3D_OK || !indexData || !vertexData ||
        vertexStride == 0 || numVertices == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (renderer)
    {
        // The vertices from 0 to the last one the indices may name.
        const uint32_t indexBytes = PrimitiveVertices(type, primitiveCount) * (indexFormat == D3DFMT_INDEX32 ? 4 : 2);
        // vertexData points at vertex 0 and not at the lowest index, so the size covers the
        // skipped vertices too: lowest index 2, 4 vertices and a stride of 20 give 120 bytes.
        renderer->DrawUser(type, primitiveCount, vertexData, (minVertexIndex + numVertices) * vertexStride,
                           vertexStride, indexData, indexBytes, indexFormat);
        TargetsWritten(true, true);
    }
    // Stream 0 and the indices were the caller's memory; both are left unbound.
    state.streams[0].buffer = nullptr;
    state.streams[0].offset = 0;
    state.streams[0].stride = 0;
    // An ordinary indexed draw is refused after this until SetIndices is called again.
    state.indices = nullptr;
    if (renderer)
    {
        SendStream(0);
        // With no buffer the format carries no meaning; SetIndices passes the same one for null.
        renderer->Indices(nullptr, D3DFMT_INDEX16);
    }
    ++draws;
    return D3D_OK;
}

// ---- Vertex layout, shaders, constants, streams -------------------------------------------------

HRESULT DeviceImpl::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    DeviceCall call(this);
    Note("SetVertexDeclaration", [&] { return Arguments(ObjectArg(declaration)); });
    auto* impl = dynamic_cast<DeclarationImpl*>(BaseOf(declaration));
    // Null is allowed and leaves the device without a declaration; an object that is not a
    // declaration of this device is refused.
    if (declaration && !IsInside(impl))
        return D3DERR_INVALIDCALL;
    state.declaration = impl;
    // A declaration replaces an FVF layout. Even a null one clears the code, after which draws are
    // refused until a layout is set.
    state.fvf = 0;
    if (renderer)
        renderer->Declaration(impl ? impl->gl : nullptr);
    return D3D_OK;
}

HRESULT DeviceImpl::GetVertexDeclaration(IDirect3DVertexDeclaration9** out)
{
    DeviceCall call(this);
    Note("GetVertexDeclaration", [] { return std::string(); });
    // While an FVF code is in force the recorded declaration is null, since SetFVF does not store
    // the one it sends to the renderer.
    return HandOut<IDirect3DVertexDeclaration9>(state.declaration, out);
}

HRESULT DeviceImpl::SetFVF(DWORD fvf)
{
    DeviceCall call(this);
    Note("SetFVF", [&] { return Arguments(fvf); });
    if (fvf & D3DFVF_RESERVED0)
        return D3DERR_INVALIDCALL;
    state.fvf = fvf;
    // A code of 0 is recorded but leaves a declaration in place. Any other code takes over the
    // layout, and the renderer gets a declaration built for it, so it deals with one kind of
    // layout.
    if (fvf != 0)
    {
        state.declaration = nullptr;
        if (renderer)
            renderer->Declaration(DeclarationOfFvf(fvf));
    }
    return D3D_OK;
}

HRESULT DeviceImpl::GetFVF(DWORD* fvf)
{
    DeviceCall call(this);
    Note("GetFVF", [] { return std::string(); });
    // Reads 0 after SetVertexDeclaration, which clears the code.
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = state.fvf;
    return D3D_OK;
}

HRESULT DeviceImpl::SetVertexShader(IDirect3DVertexShader9* shader)
{
    DeviceCall call(this);
    Note("SetVertexShader", [&] { return Arguments(ObjectArg(shader)); });
    auto* impl = dynamic_cast<VertexShaderImpl*>(BaseOf(shader));
    // Tells a null shader, which unbinds, from one that fails the cast or the ownership test,
    // which is refused with the old shader still bound.
    if (shader && !IsInside(impl))
        return D3DERR_INVALIDCALL;
    state.vertexShader = impl;
    // The renderer receives its own object for the shader, or null when the programmable stage is
    // switched off.
    if (renderer)
        renderer->VertexShader(impl ? impl->gl : nullptr);
    return D3D_OK;
}

HRESULT DeviceImpl::GetVertexShader(IDirect3DVertexShader9** out)
{
    DeviceCall call(this);
    Note("GetVertexShader", [] { return std::string(); });
    return HandOut<IDirect3DVertexShader9>(state.vertexShader, out);
}

HRESULT DeviceImpl::SetPixelShader(IDirect3DPixelShader9* shader)
{
    DeviceCall call(this);
    Note("SetPixelShader", [&] { return Arguments(ObjectArg(shader)); });
    auto* impl = dynamic_cast<PixelShaderImpl*>(BaseOf(shader));
    // The same rule as for vertex shaders, but with its own cast, so a vertex shader passed here
    // is refused.
    if (shader && !IsInside(impl))
        return D3DERR_INVALIDCALL;
    state.pixelShader = impl;
    if (renderer)
        renderer->PixelShader(impl ? impl->gl : nullptr);
    return D3D_OK;
}

HRESULT DeviceImpl::GetPixelShader(IDirect3DPixelShader9** out)
{
    DeviceCall call(this);
    Note("GetPixelShader", [] { return std::string(); });
    return HandOut<IDirect3DPixelShader9>(state.pixelShader, out);
}

HRESULT DeviceImpl::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    DeviceCall call(this);
    Note("SetVertexShaderConstantF", [&] { return Arguments(start, count); });
    // Counts are in registers of four floats, so the caller supplies 4 x count values.
    const HRESULT result = D3D9SetConstants(state.vertexFloats.data(), kVertexFloatConstants, 4, start, data, count);
    // The renderer is told only after the range has passed. The first argument names the bank: 0,
    // 1 and 2 are the vertex floats, integers and booleans, 3, 4 and 5 the same for pixels. These
    // numbers must agree with the renderer.
    if (renderer && result == D3D_OK)
        renderer->Constants(0, start, data, count);
    return result;
}

HRESULT DeviceImpl::GetVertexShaderConstantF(UINT start, float* data, UINT count)
{
    DeviceCall call(this);
    Note("GetVertexShaderConstantF", [&] { return Arguments(start, count); });
    // Reads the recorded copy, so it needs no answer from the renderer.
    return D3D9GetConstants(state.vertexFloats.data(), kVertexFloatConstants, 4, start, data, count);
}

HRESULT DeviceImpl::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
{
    DeviceCall call(this);
    Note("SetVertexShaderConstantI", [&] { return Arguments(start, count); });
    // Integer registers also hold four values, but the vertex and pixel banks share the size
    // kIntConstants.
    const HRESULT result = D3D9SetConstants(state.vertexInts.data(), kIntConstants, 4, start, data, count);
    if (renderer && result == D3D_OK)
        renderer->Constants(1, start, data, count);
    return result;
}

HRESULT DeviceImpl::GetVertexShaderConstantI(UINT start, int* data, UINT count)
{
    DeviceCall call(this);
    Note("GetVertexShaderConstantI", [&] { return Arguments(start, count); });
    return D3D9GetConstants(state.vertexInts.data(), kIntConstants, 4, start, data, count);
}

HRESULT DeviceImpl::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    DeviceCall call(this);
    Note("SetVertexShaderConstantB", [&] { return Arguments(start, count); });
    // A boolean register is a single value, hence the width of 1: start 3 and count 2 touch values
    // 3 and 4.
    const HRESULT result = D3D9SetConstants(state.vertexBools.data(), kBoolConstants, 1, start, data, count);
    if (renderer && result == D3D_OK)
        renderer->Constants(2, start, data, count);
    return result;
}

HRESULT DeviceImpl::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count)
{
    DeviceCall call(this);
    Note("GetVertexShaderConstantB", [&] { return Arguments(start, count); });
    return D3D9GetConstants(state.vertexBools.data(), kBoolConstants, 1, start, data, count);
}

HRESULT DeviceImpl::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    DeviceCall call(this);
    Note("SetPixelShaderConstantF", [&] { return Arguments(start, count); });
    // The pixel float bank has its own size, so a range that is valid for vertex constants may be
    // refused here.
    const HRESULT result = D3D9SetConstants(state.pixelFloats.data(), kPixelFloatConstants, 4, start, data, count);
    if (renderer && result == D3D_OK)
        renderer->Constants(3, start, data, count);
    return result;
}

HRESULT DeviceImpl::GetPixelShaderConstantF(UINT start, float* data, UINT count)
{
    DeviceCall call(this);
    Note("GetPixelShaderConstantF", [&] { return Arguments(start, count); });
    return D3D9GetConstants(state.pixelFloats.data(), kPixelFloatConstants, 4, start, data, count);
}

HRESULT DeviceImpl::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
{
    DeviceCall call(this);
    Note("SetPixelShaderConstantI", [&] { return Arguments(start, count); });
    // Kept apart from the vertex integers; setting one bank does not change the other.
    const HRESULT result = D3D9SetConstants(state.pixelInts.data(), kIntConstants, 4, start, data, count);
    if (renderer && result == D3D_OK)
        renderer->Constants(4, start, data, count);
    return result;
}

HRESULT DeviceImpl::GetPixelShaderConstantI(UINT start, int* data, UINT count)
{
    DeviceCall call(this);
    Note("GetPixelShaderConstantI", [&] { return Arguments(start, count); });
    return D3D9GetConstants(state.pixelInts.data(), kIntConstants, 4, start, data, count);
}

HRESULT DeviceImpl::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    DeviceCall call(this);
    Note("SetPixelShaderConstantB", [&] { return Arguments(start, count); });
    // The same width of 1 as for the vertex booleans; a wider one would reach past the registers
    // that were checked.
    const HRESULT result = D3D9SetConstants(state.pixelBools.data(), kBoolConstants, 1, start, data, count);
    if (renderer && result == D3D_OK)
        renderer->Constants(5, start, data, count);
    return result;
}

HRESULT DeviceImpl::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count)
{
    DeviceCall call(this);
    Note("GetPixelShaderConstantB", [&] { return Arguments(start, count); });
    // Must use the same bank size and width as the matching setter, or a value would read back
    // from another register.
    return D3D9GetConstants(state.pixelBools.data(), kBoolConstants, 1, start, data, count);
}

HRESULT DeviceImpl::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    DeviceCall call(this);
    Note("SetStreamSource", [&] { return Arguments(stream, ObjectArg(buffer), offset, stride); });
    auto* impl = dynamic_cast<VertexBufferImpl*>(BaseOf(buffer));
    // A null buffer unbinds the stream. Offsets go in steps of 4 bytes, and one other than 0 needs
    // the device capability for it. Whether the buffer is long enough is left to the draw calls,
    // which know how many vertices they read.
    if (stream >= std::min<DWORD>(caps.MaxStreams, kStreamCount) || (buffer && !IsInside(impl)) || offset % 4 != 0 ||
        (offset != 0 && !(caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET)) || stride > caps.MaxStreamStride)
        return D3DERR_INVALIDCALL;
    StateBlock::Stream& s = state.streams[stream];
    // The frequency is not touched, so instancing set up for a stream survives a change of buffer.
    s.buffer = impl;
    s.offset = offset;
    s.stride = stride;
    SendStream(stream);
    return D3D_OK;
}

HRESULT DeviceImpl::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** out, UINT* offset, UINT* stride)
{
    DeviceCall call(this);
    Note("GetStreamSource", [&] { return Arguments(stream); });
    // The three outputs are required, and none is written if one is missing or the stream number
    // is too high.
    if (!out || !offset || !stride || stream >= kStreamCount)
        return D3DERR_INVALIDCALL;
    *offset = state.streams[stream].offset;
    *stride = state.streams[stream].stride;
    return HandOut<IDirect3DVertexBuffer9>(state.streams[stream].buffer, out);
}

HRESULT DeviceImpl::SetStreamSourceFreq(UINT stream, UINT setting)
{
    DeviceCall call(this);
    Note("SetStreamSourceFreq", [&] { return Arguments(stream, setting); });
    // The two flag bits say how the rest of the setting is read: 0x40000064 is the indexed-data
    // flag with a count of 100.
    const UINT flags = setting & (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    // Refuses both flags together, instance data on stream 0, and a count of 0. A plain 1 is the
    // ordinary setting, so a caller ends instancing with 1 and not with 0.
    if (stream >= std::min<DWORD>(caps.MaxStreams, kStreamCount) ||
        flags == (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA) ||
        (stream == 0 && flags == D3DSTREAMSOURCE_INSTANCEDATA) || (setting & ~flags) == 0)
        return D3DERR_INVALIDCALL;
    // D3D9StreamsHold reads the instance flag from this value when it decides whether to check a
    // stream's length.
    state.streams[stream].frequency = setting;
    if (renderer)
        renderer->StreamFrequency(stream, setting);
    return D3D_OK;
}

HRESULT DeviceImpl::GetStreamSourceFreq(UINT stream, UINT* setting)
{
    DeviceCall call(this);
    Note("GetStreamSourceFreq", [&] { return Arguments(stream); });
    if (!setting || stream >= kStreamCount)
        return D3DERR_INVALIDCALL;
    *setting = state.streams[stream].frequency;
    return D3D_OK;
}

HRESULT DeviceImpl::SetIndices(IDirect3DIndexBuffer9* indices)
{
    DeviceCall call(this);
    Note("SetIndices", [&] { return Arguments(ObjectArg(indices)); });
    auto* impl = dynamic_cast<IndexBufferImpl*>(BaseOf(indices));
    // Null is allowed and unbinds the index buffer, which makes indexed draws fail until another
    // one is set.
    if (indices && !IsInside(impl))
        return D3DERR_INVALIDCALL;
    state.indices = impl;
    // The format travels with the buffer, because it decides whether an index is 2 or 4 bytes.
    if (renderer)
        renderer->Indices(impl ? impl->gl : nullptr, impl ? impl->desc.Format : D3DFMT_INDEX16);
    return D3D_OK;
}

HRESULT DeviceImpl::GetIndices(IDirect3DIndexBuffer9** out)
{
    DeviceCall call(this);
    Note("GetIndices", [] { return std::string(); });
    // Null is recorded here after DrawIndexedPrimitiveUP, even if a buffer was bound before that
    // draw.
    return HandOut<IDirect3DIndexBuffer9>(state.indices, out);
}
}
