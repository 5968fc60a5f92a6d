// The device's side of drawing: what its calls hand to the renderer, and how the texels kept on
// this side stay in step with GL's (uploaded when written here, read back when GL wrote them).

#include "platform/d3d9/Objects.h"

#include "platform/d3d9/ShaderTranslator.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace D3D9StandIn
{
namespace
{
// Default and managed resources get a GL counterpart. System memory and scratch resources live on
// this side alone, and the upload, read-back and marking methods below skip them by testing for a
// null image.
bool LinkMirrored(D3DPOOL pool)
{
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
}
}

// An unset World::drawing counts as yes through value_or(true), so only an explicit false keeps
// the renderer off. When none starts, `renderer` stays null and the methods here skip their
// renderer calls, while the texels on this side go on working.
void DeviceImpl::StartDrawing()
{
    World& world = World::Get();
    std::optional<bool> wanted;
    {
        // The lock covers just the copy of the setting, so it is not held while the renderer
        // starts or a failure is reported.
        std::lock_guard<std::mutex> guard(world.lock);
        wanted = world.drawing;
    }
    if (!wanted.value_or(true))
        return;
    renderer = Renderer::Start();
    if (!renderer)
    {
        // The flag is one for the whole process, so a program that creates several devices gets
        // this report once.
        static std::once_flag reported;
        std::call_once(reported, [] {
            const DrawingSupport& support = ProbeDrawing();
            ReportDrawing("frames are not drawn (" + (support.reason.empty() ? std::string("no GL context") : support.reason) + ")");
        });
        return;
    }
    Win32::TraceEvent("graphics drawing", renderer->RendererName());
    const char* scene = std::getenv("QM_D3D9_TEST_SCENE");
    testScene = scene && std::strcmp(scene, "1") == 0;
}

// Sends the whole of `state`, empty slots included: a slot without texture, shader or buffer goes
// over as null, so an earlier binding cannot linger in the renderer. A kind of state added to the
// block must be added here too, or a full resend leaves its old value in force.
void DeviceImpl::SendAllStates()
{
    if (!renderer)
        return;
    Renderer& r = *renderer;
    for (DWORD s = 0; s < kRenderStateCount; ++s)
        if (IsRenderState(s))
            r.RenderState(s, state.renderStates[s]);
    for (uint32_t slot = 0; slot < kSamplerSlots; ++slot)
        for (DWORD type = D3DSAMP_ADDRESSU; type < kSamplerStateCount; ++type)
            r.SamplerState(slot, type, state.samplerStates[slot][type]);
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
        for (DWORD type = 1; type < kStageStateCount; ++type)
            r.StageState(stage, type, state.stageStates[stage][type]);
    for (uint32_t slot = 0; slot < kSamplerSlots; ++slot)
    {
        const TextureCommon* common = CommonOf(BaseOf(state.textures[slot]));
        r.Texture(slot, common ? common->gl : nullptr);
    }
    r.VertexShader(state.vertexShader ? state.vertexShader->gl : nullptr);
    r.PixelShader(state.pixelShader ? state.pixelShader->gl : nullptr);
    // An explicit declaration wins. Without one the FVF code is turned into a declaration, which
    // is null when that code is 0.
    r.Declaration(state.declaration ? state.declaration->gl : DeclarationOfFvf(state.fvf));
    for (UINT s = 0; s < kStreamCount; ++s)
    {
        SendStream(s);
        r.StreamFrequency(s, state.streams[s].frequency);
    }
    r.Indices(state.indices ? state.indices->gl : nullptr,
              state.indices ? state.indices->desc.Format : D3DFMT_INDEX16);
    for (uint32_t i = 0; i < kRenderTargetCount; ++i)
        r.RenderTarget(i, ViewOf(state.renderTargets[i]));
    r.DepthStencil(ViewOf(state.depthStencil));
    r.Viewport(state.viewport);
    r.Scissor(state.scissor);
    // Just these three transforms are sent, 256 being the first world matrix. A key missing from
    // state.transforms goes over as identity.
    for (DWORD which : {DWORD(D3DTS_VIEW), DWORD(D3DTS_PROJECTION), DWORD(256)})
    {
        D3DMATRIX m = IdentityMatrix();
        for (const auto& [key, value] : state.transforms)
            if (key == which)
                m = value;
        r.Transform(which, m);
    }
    r.Material(state.material);
    for (uint32_t i = 0; i < kClipPlaneCount; ++i)
        r.ClipPlane(i, state.clipPlanes[i].data());
    r.Constants(0, 0, state.vertexFloats.data(), kVertexFloatConstants);
    r.Constants(1, 0, state.vertexInts.data(), kIntConstants);
    r.Constants(2, 0, state.vertexBools.data(), kBoolConstants);
    r.Constants(3, 0, state.pixelFloats.data(), kPixelFloatConstants);
    r.Constants(4, 0, state.pixelInts.data(), kIntConstants);
    r.Constants(5, 0, state.pixelBools.data(), kBoolConstants);
}

// Gives a stand-alone surface an image of its own with one level. A surface inside a texture is
// left out because it views the texture's image, which the creating call sets as its level and
// face.
void DeviceImpl::MirrorSurface(SurfaceImpl& surface)
{
    if (!renderer || surface.container || !LinkMirrored(surface.desc.Pool))
        return;
    surface.gl = SurfaceView{renderer->CreateImage(ImageKind::Flat, surface.desc.Format, surface.desc.Width,
                                                   surface.desc.Height, 1, 1, false),
                             0, 0};
}

// `common` must already hold pool, format, usage and the final level count, since the image is
// built from them. A null result is a normal outcome, for a device that does not draw or a pool
// kept on this side.
GLImage* DeviceImpl::MirrorTexture(ImageKind kind, const TextureCommon& common, UINT width, UINT height, UINT depth)
{
    if (!renderer || !LinkMirrored(common.pool))
        return nullptr;
    return renderer->CreateImage(kind, common.format, width, height, depth, common.levels,
                                 (common.usage & D3DUSAGE_AUTOGENMIPMAP) != 0);
}

// Fetches GL's pixels only when they are newer, so repeated locks of an unchanged surface cost no
// read-back. Clearing the flag afterwards records that both sides agree; call this before the
// texels are read.
void DeviceImpl::ReadTexels(SurfaceImpl& surface)
{
    if (!renderer || !surface.gpuNewer || !surface.gl.image || surface.texels.bytes.empty())
        return;
    renderer->ReadBack(surface.gl, surface.texels);
    surface.gpuNewer = false;
}

// Uploads the given rectangle from the texels, with right and bottom exclusive: 16,8,80,40 sends
// 64 by 32 at 16,8. It leaves gpuNewer alone, because a partial upload says nothing about the rest
// of the surface.
void DeviceImpl::WroteTexels(SurfaceImpl& surface, const RECT& rect)
{
    if (!renderer || !surface.gl.image || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    renderer->Upload(surface.gl, surface.texels, static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top), 0,
                     static_cast<uint32_t>(rect.right - rect.left), static_cast<uint32_t>(rect.bottom - rect.top), 1);
}

void DeviceImpl::WroteVolume(VolumeTextureImpl& texture, UINT level, const D3DBOX& box)
{
    if (!renderer || !texture.common.gl || level >= texture.volumes.size() || box.Right <= box.Left ||
        box.Bottom <= box.Top || box.Back <= box.Front)
        return;
    renderer->Upload(SurfaceView{texture.common.gl, level, 0}, texture.volumes[level], box.Left, box.Top, box.Front,
                     box.Right - box.Left, box.Bottom - box.Top, box.Back - box.Front);
}

// Marks the texels as stale instead of copying at once; ReadTexels does the copy when something
// needs them. Every path that lets GL write to a surface has to come through here, or a later lock
// would show old pixels.
void DeviceImpl::GpuWrote(SurfaceImpl* surface)
{
    if (renderer && surface && surface->gl.image)
        surface->gpuNewer = true;
}

void DeviceImpl::TargetsWritten(bool colour, bool depth)
{
    if (!renderer)
        return;
    if (colour)
        for (SurfaceImpl* target : state.renderTargets)
            GpuWrote(target);
    if (depth)
        GpuWrote(state.depthStencil);
}

// Destroys the image only for a stand-alone surface. A texture's levels share one image that the
// texture itself destroys, so doing it here would pull it from under the other levels.
void DeviceImpl::ForgetSurface(SurfaceImpl& surface)
{
    if (renderer && !surface.container && surface.gl.image)
        renderer->DestroyImage(surface.gl.image);
    surface.gl = SurfaceView{};
    surface.gpuNewer = false;
}

// Builds each FVF code's declaration once and keeps it in fvfDeclarations, so later calls with the
// same code return the same pointer.
GLDeclaration* DeviceImpl::DeclarationOfFvf(DWORD fvf)
{
    if (!renderer || fvf == 0)
        return nullptr;
    if (auto found = fvfDeclarations.find(fvf); found != fvfDeclarations.end())
        return found->second;
    // The published layout of a flexible vertex format: position, blend weights, normal, point
    // size, diffuse, specular, then the texture coordinate sets.
    std::vector<D3DVERTEXELEMENT9> elements;
    WORD offset = 0;
    // Each element starts where the one before ended, so the order of the calls below is the
    // memory layout. Position, normal and diffuse, for example, land at offsets 0, 12 and 24.
    auto add = [&](BYTE type, BYTE usage, BYTE index, WORD bytes) {
        elements.push_back(D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = static_cast<WORD>(offset + bytes);
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16);
    else if (position == D3DFVF_XYZW)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16);
    else if (position != 0)
    {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
        const DWORD weights = position >= D3DFVF_XYZB1 ? (position - D3DFVF_XYZ) / 2 : 0;
        if (weights > 0)
            add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + std::min<DWORD>(weights, 4) - 1), D3DDECLUSAGE_BLENDWEIGHT, 0,
                static_cast<WORD>(4 * weights));
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    const DWORD sets = std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (DWORD t = 0; t < sets; ++t)
    {
        // Two bits per set above bit 16: 0 two floats, 1 three, 2 four, 3 one.
        const DWORD size = (fvf >> (16 + 2 * t)) & 3;
        const BYTE type = size == 0 ? D3DDECLTYPE_FLOAT2 : (size == 1 ? D3DDECLTYPE_FLOAT3 : (size == 2 ? D3DDECLTYPE_FLOAT4 : D3DDECLTYPE_FLOAT1));
        const WORD bytes = size == 0 ? 8 : (size == 1 ? 12 : (size == 2 ? 16 : 4));
        add(type, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(t), bytes);
    }
    elements.push_back(D3DDECL_END_ELEMENT);
    GLDeclaration* made = renderer->CreateDeclaration(elements);
    fvfDeclarations.emplace(fvf, made);
    return made;
}

void DeviceImpl::SendStream(UINT index)
{
    if (!renderer || index >= kStreamCount)
        return;
    const StateBlock::Stream& s = state.streams[index];
    renderer->Stream(index, s.buffer ? s.buffer->gl : nullptr, s.offset, s.stride);
}

void DeviceImpl::DrawTestSceneAfterClear(DWORD flags)
{
    if (!renderer || !testScene || !(flags & D3DCLEAR_TARGET) || swapChains.empty() ||
        swapChains[0]->backBuffers.empty())
        return;
    SurfaceImpl* back = swapChains[0]->backBuffers[0];
    // The scene is drawn only when the clear hit the first back buffer; a clear of some other
    // target leaves it out.
    if (state.renderTargets[0] != back)
        return;
    renderer->DrawTestScene(back->gl, back->desc.Width, back->desc.Height);
    GpuWrote(back);
}
}
