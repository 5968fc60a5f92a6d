#include "tests/platform/d3d9/D3D9Fixture.h"

#include "platform/win32/Trace.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using D3D9StandIn::Control;
using D3D9StandIn::FaultPoint;
using D3D9StandIn::ObjectKind;

namespace
{
// Every state a caller can read back, for comparing a device with its defaults.
struct StateSnapshot
{
    // Render, sampler and texture stage states, stream frequencies and the vertex format, in the
    // order Snapshot reads them. The entries carry no names, so two snapshots compare only because
    // that order is fixed.
    std::vector<DWORD> values;
    // Vertex constants, pixel constants and then four transforms.
    std::vector<float> floats;
    // Integer constants of both shader kinds, followed by the vertex shader's boolean ones.
    std::vector<int> ints;
    D3DVIEWPORT9 viewport{};
    RECT scissor{};

    bool operator==(const StateSnapshot& other) const
    {
        // The viewport and the rectangle are plain structures without padding, so comparing their
        // bytes compares their fields.
        return values == other.values && floats == other.floats && ints == other.ints &&
               std::memcmp(&viewport, &other.viewport, sizeof viewport) == 0 &&
               std::memcmp(&scissor, &other.scissor, sizeof scissor) == 0;
    }
};

// Reads the state through the device's getters only. Numbers the device does not accept are left
// out, so a state that becomes readable or unreadable between two snapshots also makes them
// differ.
StateSnapshot Snapshot(IDirect3DDevice9* device)
{
    StateSnapshot s;
    DWORD value = 0;
    // Tries the whole number range instead of a list of names, and keeps what the device answers.
    for (DWORD state = 0; state < 256; ++state)
        if (device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value) == D3D_OK)
            s.values.push_back(value);
    // A sample of the samplers: the first, a middle and the last pixel sampler, and the first
    // vertex one. A change to another sampler would go unseen.
    for (DWORD sampler : {0u, 7u, 15u, D3DVERTEXTEXTURESAMPLER0})
        for (DWORD type = D3DSAMP_ADDRESSU; type <= D3DSAMP_DMAPOFFSET; ++type)
            if (device->GetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), &value) == D3D_OK)
                s.values.push_back(value);
    for (DWORD stage = 0; stage < 8; ++stage)
        for (DWORD type = 0; type <= 32; ++type)
            if (device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value) == D3D_OK)
                s.values.push_back(value);
    for (UINT stream = 0; stream < 16; ++stream)
    {
        UINT setting = 0;
        device->GetStreamSourceFreq(stream, &setting);
        s.values.push_back(setting);
    }
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    s.values.push_back(fvf);
    // 256 registers of four floats for the vertex shader; the pixel shader below has 224.
    std::vector<float> floats(256 * 4);
    device->GetVertexShaderConstantF(0, floats.data(), 256);
    s.floats = floats;
    // Clears the buffer as well as resizing it, so that no vertex constants remain in it.
    floats.assign(224 * 4, 0.0f);
    device->GetPixelShaderConstantF(0, floats.data(), 224);
    s.floats.insert(s.floats.end(), floats.begin(), floats.end());
    D3DMATRIX m{};
    for (DWORD t : {2u, 3u, 16u, 256u})
    {
        device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(t), &m);
        // The sixteen floats of a matrix lie in one block, starting at its first element.
        s.floats.insert(s.floats.end(), &m.m[0][0], &m.m[0][0] + 16);
    }
    std::vector<int> ints(16 * 4);
    device->GetVertexShaderConstantI(0, ints.data(), 16);
    s.ints = ints;
    device->GetPixelShaderConstantI(0, ints.data(), 16);
    s.ints.insert(s.ints.end(), ints.begin(), ints.end());
    std::vector<BOOL> bools(16);
    device->GetVertexShaderConstantB(0, bools.data(), 16);
    // BOOL is an integer type, so these values can join the integer constants.
    s.ints.insert(s.ints.end(), bools.begin(), bools.end());
    device->GetViewport(&s.viewport);
    device->GetScissorRect(&s.scissor);
    return s;
}

// Bindings a reset must drop: true when nothing is bound.
bool NothingBound(IDirect3DDevice9* device)
{
    // Everything starts as null or zero, so a getter that writes nothing counts as nothing bound.
    IDirect3DBaseTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    UINT offset = 0, stride = 0;
    // Looks at the first texture stage and the first stream only, which are the ones the reset
    // test binds.
    device->GetTexture(0, &texture);
    device->GetStreamSource(0, &buffer, &offset, &stride);
    device->GetIndices(&indices);
    device->GetVertexShader(&vs);
    device->GetPixelShader(&ps);
    device->GetVertexDeclaration(&declaration);
    return !texture && !buffer && !indices && !vs && !ps && !declaration && offset == 0 && stride == 0;
}

// Adds nothing to the fixture, not even a device, because several tests need the Direct3D object
// before or without one.
class D3D9Device : public D3D9Test::DeviceFixture
{
};
}

TEST_F(D3D9Device, DefaultMachineProfile)
{
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "StandIn Adapter");
    EXPECT_NE(id.VendorId, 0u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(mode.Height, 1080u);
    EXPECT_EQ(mode.RefreshRate, 60u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    ASSERT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 5u);
    // Modes are counted from zero: of the five, index 3 is the 1280 wide one and index 5 is
    // already past the end.
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 3, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 5, &mode), D3DERR_INVALIDCALL);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_GE(caps.PS20Caps.NumInstructionSlots, 512);
    // A known device type the machine lacks is not available, while an adapter that does not exist
    // makes the call itself invalid.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32})
        EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, depth), D3D_OK);
    // D24FS8 is the one depth format tried here that the default machine does not offer.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24FS8),
              D3DERR_NOTAVAILABLE);
    DWORD quality = 0;
    for (D3DMULTISAMPLE_TYPE t : {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES,
                                  D3DMULTISAMPLE_8_SAMPLES})
    {
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, t, &quality), D3D_OK);
        EXPECT_EQ(quality, 1u);
    }
    // Eight samples is the highest count accepted here; sixteen is refused as not available.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_16_SAMPLES,
                                              &quality),
              D3DERR_NOTAVAILABLE);
    // The back buffer may add an alpha channel to the display format, but a 16-bit display mode is
    // not available.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_A16B16G16R16F),
              D3D_OK);
    // A block-compressed texture cannot be a render target, unlike the floating-point one before.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
}

TEST_F(D3D9Device, ProfileIsReadWhenTheDirect3DObjectIsCreated)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    // The second adapter starts as a copy of the first and then gets its own name and pixel shader
    // version.
    profile.adapters.push_back(profile.adapters[0]);
    std::strcpy(profile.adapters[1].identifier.Description, "Second");
    profile.adapters[1].caps[0].PixelShaderVersion = D3DPS_VERSION(1, 4);
    Control::SetProfile(profile);
    // The fixture's object was created before the profile changed and keeps reporting one adapter;
    // only the object made below sees two.
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    IDirect3D9* second = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER9 id{};
    second->GetAdapterIdentifier(1, 0, &id);
    EXPECT_STREQ(id.Description, "Second");
    D3DCAPS9 caps{};
    second->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));
    // The test does not set the ordinal: the copied adapter is expected to report its own place in
    // the list.
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
}

TEST_F(D3D9Device, CreationFailsUnderTheFailureSwitchAndTracesCreateAndReset)
{
    // A version number other than the SDK's own gives no object.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    ::setenv("QM_PLATFORM_FAIL", "physics, Graphics", 1);
    // The switch holds a list, and the entry matches in spite of the blank before it and its
    // capital letter.
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    ::unsetenv("QM_PLATFORM_FAIL");

    QmTest::ScratchFolder folder;
    const std::string trace = folder.Path() + "/trace.txt";
    ::setenv("QM_PLATFORM_TRACE", trace.c_str(), 1);
    // The trace is reset after the variable is set, and again after it is removed, before the file
    // is read.
    Win32::ResetTrace();
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // Zero sizes and, below, an unknown format leave the choice to the device.
    D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window, 0, 0);
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    // Reset writes the values it chose back into the structure, which is how the checks below can
    // see them.
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    // Zero sizes and an unknown format take the window's client area and the desktop's format.
    EXPECT_EQ(p.BackBufferWidth, 800u);
    EXPECT_EQ(p.BackBufferHeight, 600u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    ::unsetenv("QM_PLATFORM_TRACE");
    Win32::ResetTrace();
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    // The second line shows the size the device chose, not the zeros that were passed. The
    // comparison is exact, so an additional trace line would fail it.
    EXPECT_EQ(text.str(), "graphics device created: 640 x 480, windowed\ngraphics device reset: 800 x 600, windowed\n");
}

TEST_F(D3D9Device, CreationChecksItsArguments)
{
    D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window);
    // Starts as a non-null pointer that is never followed, so that finding null afterwards proves
    // the failed call cleared it.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(this);
    const DWORD hw = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, hw, nullptr, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, hw, &p, nullptr), D3DERR_INVALIDCALL);
    // Without a vertex processing flag the creation is refused.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &p, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_SW, window, hw, &p, &device), D3DERR_NOTAVAILABLE);
    // A number that is no device type is an invalid call, where the known but missing software
    // type above is only unavailable.
    EXPECT_EQ(d3d->CreateDevice(0, static_cast<D3DDEVTYPE>(9), window, hw, &p, &device), D3DERR_INVALIDCALL);
    // Each entry spoils one aspect of parameters that are otherwise accepted. The last one asks
    // for a full-screen mode of 700 x 480, which no display mode matches, and the one before it
    // gives a refresh rate to a windowed device, which must leave it at zero.
    const std::vector<std::function<void(D3DPRESENT_PARAMETERS&)>> bad = {
        [](D3DPRESENT_PARAMETERS& q) { q.BackBufferCount = 4; },
        [](D3DPRESENT_PARAMETERS& q) { q.SwapEffect = static_cast<D3DSWAPEFFECT>(0); },
        [](D3DPRESENT_PARAMETERS& q) { q.hDeviceWindow = nullptr; },
        [](D3DPRESENT_PARAMETERS& q) { q.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; },
        [](D3DPRESENT_PARAMETERS& q) { q.BackBufferFormat = D3DFMT_R5G6B5; },
        [](D3DPRESENT_PARAMETERS& q) { q.MultiSampleType = D3DMULTISAMPLE_16_SAMPLES; },
        [](D3DPRESENT_PARAMETERS& q) { q.PresentationInterval = D3DPRESENT_INTERVAL_TWO; },
        [](D3DPRESENT_PARAMETERS& q) { q.FullScreen_RefreshRateInHz = 60; },
        [](D3DPRESENT_PARAMETERS& q) { q.Windowed = FALSE, q.BackBufferWidth = 700; },
    };
    for (size_t i = 0; i < bad.size(); ++i)
    {
        D3DPRESENT_PARAMETERS q = D3D9Test::WindowedParameters(window);
        bad[i](q);
        // The focus window is null on purpose: the case that clears hDeviceWindow then has no
        // window left to fall back on, and the others still carry theirs in the parameters.
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, hw, &q, &device), D3DERR_INVALIDCALL) << "case " << i;
        EXPECT_EQ(device, nullptr);
    }
    p.Windowed = FALSE;
    p.BackBufferWidth = 1280;
    p.BackBufferHeight = 720;
    // A back-buffer count of zero is taken as one, and the number is written back.
    p.BackBufferCount = 0;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, hw | D3DCREATE_PUREDEVICE, &p, &device), D3D_OK);
    EXPECT_EQ(p.BackBufferCount, 1u);
    D3DDISPLAYMODE mode{};
    device->GetDisplayMode(0, &mode);
    // A full-screen device changes the display mode, from the desktop's 1920 to the requested
    // 1280.
    EXPECT_EQ(mode.Width, 1280u);
    // A count of zero shows that nothing else still holds the device.
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(D3D9Device, LiveDefaultPoolBufferBlocksResetAndResetRestoresEveryDefault)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // Taken before anything is changed, as the reference for the state after the reset.
    const StateSnapshot defaults = Snapshot(device);
    ASSERT_TRUE(NothingBound(device));

    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // One row of four texels at four bytes each; the last of these bytes is read again after the
    // reset.
    std::memset(locked.pBits, 0x5A, 16);
    managed->UnlockRect(0);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);

    // Change every kind of state.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetSamplerState(7, D3DSAMP_MAXANISOTROPY, 8);
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTexture(0, managed);
    device->SetStreamSource(0, buffer, 0, 16);
    device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
    const float four[4] = {1, 2, 3, 4};
    // Register 255 is the last of the vertex constants, and 15 below the last of the pixel
    // shader's integer ones, so the ends of the ranges are covered.
    device->SetVertexShaderConstantF(255, four, 1);
    device->SetPixelShaderConstantF(3, four, 1);
    const int ints[4] = {1, 2, 3, 4};
    device->SetPixelShaderConstantI(15, ints, 1);
    D3DMATRIX m{};
    device->SetTransform(D3DTS_VIEW, &m);
    device->SetFVF(D3DFVF_XYZ);
    device->SetRenderTarget(0, target);
    RECT scissor{1, 2, 3, 4};
    device->SetScissorRect(&scissor);
    // Makes sure the snapshot notices the changes. Without this the equality after the reset could
    // hold for the wrong reason.
    ASSERT_FALSE(Snapshot(device) == defaults);

    D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window);
    // The target stays bound to the device, but a binding alone does not block a reset. The
    // buffer, still held by the test, does.
    target->Release();
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    // A refused reset leaves the device waiting for a successful one, although it was never lost.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(Control::LiveObjects(ObjectKind::VertexBuffer, D3DPOOL_DEFAULT).size(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    EXPECT_TRUE(Snapshot(device) == defaults);
    EXPECT_TRUE(NothingBound(device));
    DWORD value = 0;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    // The depth test starts switched on because the parameters ask for an automatic depth surface.
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    // Only the first texture stage is active by default. Stage 1 was set to modulate above and
    // must be disabled again.
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    device->GetTextureStageState(5, D3DTSS_TEXCOORDINDEX, &value);
    // By default a stage uses the texture coordinates with its own number.
    EXPECT_EQ(value, 5u);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    // The viewport covers the whole new back buffer.
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(viewport.Height, 480u);
    IDirect3DSurface9* bound = nullptr;
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &bound);
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // The off-screen target has been replaced by the back buffer. Both getters add a reference, so
    // both pointers are released.
    EXPECT_EQ(bound, back);
    bound->Release();
    back->Release();

    // Managed contents survive.
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[15], 0x5A);
    managed->UnlockRect(0);
    managed->Release();
    // The texture is released first, since a live resource keeps a reference to its device.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(D3D9Device, EveryObjectThatOutlivesAResetBlocksIt)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // Pairs a name for the failure message with a function that makes one object or takes one
    // reference. The functions return null when that fails, which the loop checks.
    const std::vector<std::pair<const char*, std::function<IUnknown*()>>> blockers = {
        {"default-pool texture",
         [&]() -> IUnknown* {
             IDirect3DTexture9* t = nullptr;
             device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr);
             return t;
         }},
        {"swap chain",
         [&]() -> IUnknown* {
             D3DPRESENT_PARAMETERS q = D3D9Test::WindowedParameters(window, 100, 100);
             IDirect3DSwapChain9* chain = nullptr;
             device->CreateAdditionalSwapChain(&q, &chain);
             return chain;
         }},
        {"render target",
         [&]() -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             device->CreateRenderTarget(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr);
             return s;
         }},
        {"depth surface",
         [&]() -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             device->CreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr);
             return s;
         }},
        {"back buffer reference",
         [&]() -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             // The surface belongs to the device itself; what blocks the reset is the additional
             // reference, and the same goes for the depth surface below.
             device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s);
             return s;
         }},
        {"depth reference",
         [&]() -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             device->GetDepthStencilSurface(&s);
             return s;
         }},
    };
    for (const auto& [name, make] : blockers)
    {
        IUnknown* object = make();
        ASSERT_NE(object, nullptr) << name;
        D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window);
        // The reset is refused while the object is held and succeeds with the same parameters once
        // it is released. That success also brings the device back to a working state for the next
        // entry.
        EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL) << name;
        object->Release();
        EXPECT_EQ(device->Reset(&p), D3D_OK) << name;
    }
    // Objects outside the default pool do not.
    IDirect3DIndexBuffer9* indices = nullptr;
    // A system-memory buffer stays alive across the reset without blocking it.
    device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &indices, nullptr);
    D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    indices->Release();
    device->Release();
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(D3D9Device, DeviceLossRunsFromLostThroughNotResetBackToOk)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    query->Issue(D3DISSUE_BEGIN);
    query->Issue(D3DISSUE_END);

    // The second Present from here reports the loss. After that two polls answer lost, and the
    // third says the device may be reset.
    Control::LoseAtPresent(device, 2);
    Control::NotResetAfterPolls(device, 2);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    DWORD count = 0;
    // The query was ended before the loss, yet its result cannot be fetched any more, even with a
    // flush.
    EXPECT_EQ(query->GetData(&count, sizeof count, D3DGETDATA_FLUSH), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window);
    // A reset is refused while the device is still lost, and does not use up one of the two polls.
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Being ready for a reset does not make the device usable: Present keeps failing until the
    // reset succeeds.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // The query is still held here, and the reset succeeds all the same.
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    IDirect3DSwapChain9* chain = nullptr;
    device->GetSwapChain(0, &chain);
    // Counts the first Present and the one after the reset; the three that failed are left out.
    EXPECT_EQ(Control::PresentCount(chain), 2u);
    chain->Release();

    // On command, with the injected driver error and a failing reset.
    Control::LoseDevice(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // The error is reported by one poll and then gone.
    Control::FailCooperativeLevel(device, 1);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DRIVERINTERNALERROR);
    // Moves the device on to the state in which a reset is allowed, without waiting for polls.
    Control::MakeNotReset(device);
    Control::FailReset(device, 1);
    // The injected failure uses up one reset. The device stays in the same state, so the next
    // attempt can succeed.
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    query->Release();
    device->Release();
}

TEST_F(D3D9Device, InjectedFailuresGiveTheRealResultAndNoObject)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    struct Case
    {
        FaultPoint point;
        HRESULT expected;
        // Runs one creation and stores the object through an untyped pointer, so that one loop can
        // serve the different interfaces.
        std::function<HRESULT(void**)> call;
    };
    // The expected result follows the place the object would take: default-pool resources, targets
    // and swap chains run out of video memory, managed and system-memory ones and the vertex
    // declaration out of ordinary memory. A device or a query is reported as not available.
    const std::vector<Case> cases = {
        {FaultPoint::CreateDevice, D3DERR_NOTAVAILABLE,
         [&](void** o) {
             D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window);
             return d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                      reinterpret_cast<IDirect3DDevice9**>(o));
         }},
        {FaultPoint::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY,
         [&](void** o) {
             return device->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, reinterpret_cast<IDirect3DVertexBuffer9**>(o),
                                               nullptr);
         }},
        {FaultPoint::CreateIndexBuffer, E_OUTOFMEMORY,
         [&](void** o) {
             return device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                              reinterpret_cast<IDirect3DIndexBuffer9**>(o), nullptr);
         }},
        {FaultPoint::CreateTexture, D3DERR_OUTOFVIDEOMEMORY,
         [&](void** o) {
             return device->CreateTexture(16, 16, 0, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                          reinterpret_cast<IDirect3DTexture9**>(o), nullptr);
         }},
        {FaultPoint::CreateCubeTexture, E_OUTOFMEMORY,
         [&](void** o) {
             return device->CreateCubeTexture(16, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED,
                                              reinterpret_cast<IDirect3DCubeTexture9**>(o), nullptr);
         }},
        {FaultPoint::CreateVolumeTexture, E_OUTOFMEMORY,
         [&](void** o) {
             return device->CreateVolumeTexture(8, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                reinterpret_cast<IDirect3DVolumeTexture9**>(o), nullptr);
         }},
        {FaultPoint::CreateRenderTarget, D3DERR_OUTOFVIDEOMEMORY,
         [&](void** o) {
             return device->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                               reinterpret_cast<IDirect3DSurface9**>(o), nullptr);
         }},
        {FaultPoint::CreateDepthStencilSurface, D3DERR_OUTOFVIDEOMEMORY,
         [&](void** o) {
             return device->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                      reinterpret_cast<IDirect3DSurface9**>(o), nullptr);
         }},
        {FaultPoint::CreateOffscreenPlainSurface, E_OUTOFMEMORY,
         [&](void** o) {
             return device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                        reinterpret_cast<IDirect3DSurface9**>(o), nullptr);
         }},
        {FaultPoint::CreateQuery, D3DERR_NOTAVAILABLE,
         [&](void** o) { return device->CreateQuery(D3DQUERYTYPE_OCCLUSION, reinterpret_cast<IDirect3DQuery9**>(o)); }},
        {FaultPoint::CreateVertexDeclaration, E_OUTOFMEMORY,
         [&](void** o) {
             const D3DVERTEXELEMENT9 elements[] = {
                 {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
             return device->CreateVertexDeclaration(elements, reinterpret_cast<IDirect3DVertexDeclaration9**>(o));
         }},
        {FaultPoint::CreateAdditionalSwapChain, D3DERR_OUTOFVIDEOMEMORY,
         [&](void** o) {
             D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(window, 64, 64);
             return device->CreateAdditionalSwapChain(&p, reinterpret_cast<IDirect3DSwapChain9**>(o));
         }},
    };
    for (const Case& c : cases)
    {
        // Only the next call at this point fails. The same call is then repeated and must succeed,
        // which shows that the arguments were not the cause.
        Control::FailNext(c.point, 1);
        // Not null beforehand, so the null check proves that the failed call cleared the pointer.
        void* object = this;
        EXPECT_EQ(c.call(&object), c.expected) << static_cast<int>(c.point);
        EXPECT_EQ(object, nullptr) << static_cast<int>(c.point);
        ASSERT_EQ(c.call(&object), D3D_OK) << static_cast<int>(c.point);
        ASSERT_NE(object, nullptr);
    }
    // A chosen result instead of the real one.
    Control::FailNext(FaultPoint::CreateQuery, 1, E_FAIL);
    IDirect3DQuery9* query = nullptr;
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), E_FAIL);

    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    void* data = this;
    // Two locks in a row fail, and the flags decide how: with DONOTWAIT the buffer reports that it
    // is still in use, otherwise the call is invalid.
    Control::FailNext(FaultPoint::Lock, 2);
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DONOTWAIT), D3DERR_WASSTILLDRAWING);
    EXPECT_EQ(data, nullptr);
    // Set again to a non-null value, because the first failure has cleared it.
    data = this;
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    Control::FailNext(FaultPoint::Lock, 1);
    // Starts with a pitch and a pointer that the failed lock must not leave standing.
    D3DLOCKED_RECT locked{4, this};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(locked.pBits, nullptr);
    // The failed lock did not leave the level locked, so the next one goes through without an
    // unlock in between.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_NE(locked.pBits, nullptr);
}
