/*
 * Collects state requests and sends them to a Direct3D 9 device just before a draw, leaving out
 * those that would change nothing. A state entry lives in three parallel blocks: the value last
 * requested, the value last given to the device, and a marker with the number of the request that
 * still counts. The setters go through Ask, which queues numbered requests; Flush runs the queue
 * through Apply, which sends an entry when number and marker agree. The queue holds entry indexes
 * and no values, so Forget can void an object by editing the blocks alone. Shader constants bypass
 * the queue. Attach has to come before ApplyDefaults, which works by the counts it sets.
 */
#include "graphics/driver/StateCache.h"

#include "base/log/Log.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsDriver.h"

#include <algorithm>
#include <bit>

namespace D3DDriver
{
namespace
{
DWORD StateCacheFloat(float value)
{
    return std::bit_cast<DWORD>(value);
}

// One pointer entry of a block: true when it held the object, which it then no longer does.
template <class Object>
bool StateCacheDrop(Object*& entry, const IUnknown* object)
{
    // An empty entry is ruled out first, so it does not count as holding anything. The comparison
    // goes through IUnknown, the one type shared by shaders, textures, declarations and buffers.
    if (entry == nullptr || static_cast<const IUnknown*>(entry) != object)
        return false;
    entry = nullptr;
    return true;
}

// The device's render states as the driver starts every device, in the order they are applied.
struct StateCacheDefault
{
    DWORD state;
    DWORD value;
};
// The pairs go through SetRenderState, so a state number has to be below kRenderStates or it is
// logged and dropped. ApplyDefaults leaves states that are not listed here as they are.
const StateCacheDefault kStateCacheRenderDefaults[] = {
    {7, 1}, {8, 3}, {9, 2}, {14, 1}, {15, 0}, {16, 1}, {19, 2}, {20, 1}, {22, 3}, {23, 4}, {24, 0}, {25, 8},
    {26, 0}, {27, 0}, {28, 0}, {29, 0}, {34, 0}, {35, 0}, {36, StateCacheFloat(0.0f)}, {37, StateCacheFloat(1.0f)},
    {38, StateCacheFloat(0.0f)}, {48, 0}, {52, 0}, {53, 1}, {54, 1}, {55, 1}, {56, 8}, {57, 0}, {58, 0xFFFFFFFF},
    {59, 0xFFFFFFFF}, {60, 0xFFFFFFFF}, {128, 0}, {129, 0}, {130, 0}, {131, 0}, {132, 0}, {133, 0}, {134, 0},
    {135, 0}, {136, 1}, {137, 1}, {139, 0}, {140, 0}, {141, 1}, {142, 1}, {143, 0}, {145, 1}, {146, 2}, {147, 0},
    {148, 0}, {151, 0}, {152, 0}, {154, StateCacheFloat(64.0f)}, {155, StateCacheFloat(1.0f)}, {156, 0}, {157, 0},
    {158, StateCacheFloat(0.0f)}, {159, StateCacheFloat(0.0f)}, {160, StateCacheFloat(0.0f)}, {161, 1},
    {162, 0xFFFFFFFF}, {163, 0}, {165, 0}, {166, StateCacheFloat(64.0f)}, {167, 0}, {168, 15},
    {170, StateCacheFloat(0.0f)}, {171, 1}, {172, 3}, {173, 1}, {174, 0}, {175, 0}, {176, 0},
    {178, StateCacheFloat(1.0f)}, {179, StateCacheFloat(1.0f)}, {180, StateCacheFloat(0.0f)},
    {181, StateCacheFloat(0.0f)}, {182, StateCacheFloat(1.0f)}, {183, StateCacheFloat(0.0f)}, {184, 0}, {185, 0},
    {186, 1}, {187, 1}, {188, 1}, {189, 8}, {190, 15}, {191, 15}, {192, 15}, {193, 0xFFFFFFFF}, {194, 0}, {195, 0},
    {198, 0}, {199, 0}, {200, 0}, {201, 0}, {202, 0}, {203, 0}, {204, 0}, {205, 0}, {206, 0}, {207, 2}, {208, 1},
    {209, 1},
};
}

StateCache::StateCache()
{
    // Flush clears the vector, which keeps its capacity, so a batch that fits this reserve
    // allocates nothing.
    m_requests.reserve(kReservedRequests);
}

// Stores the device and its limits; nothing is sent and the blocks stay as they are. Pixel shader
// version 2.0 or higher gives 16 samplers, 1.4 gives 4. The stream count is cut to kMaxStreams
// because the blocks have no entries beyond it.
void StateCache::Attach(IDirect3DDevice9* device, const D3DCAPS9& caps)
{
    m_device = device;
    m_stageCount = 8;
    m_samplerCount = D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion) >= 2 ? 16 : 4;
    m_streamCount = std::min<uint32_t>(caps.MaxStreams, kMaxStreams);
}

// Records the wanted value and queues a request unless the device already has it. With A applied,
// asking for B and then C queues numbers 1 and 2 and leaves the marker at 2, so the flush sends C
// alone. Asking for B and then A sets the marker to 0, and nothing is sent. With force the request
// is queued whatever the blocks say, for cases where the device may differ from them.
template <class Value>
void StateCache::Ask(Value& requested, const Value& applied, uint32_t& marker, const Value& value, bool force,
                     RequestKind kind, uint32_t first, uint32_t second)
{
    // This also covers a value that is still queued: the pending request will send it, so a second
    // one would be wasted.
    if (!force && requested == value)
        return;
    requested = value;
    if (!force && applied == value)
    {
        // An earlier request for this entry, if any, is void now.
        marker = 0;
        return;
    }
    // Numbers start at 1, so a marker of 0 matches no request. Overwriting the marker is what
    // voids an older request for this entry; it stays in the queue and is skipped.
    marker = ++m_counter;
    m_requests.push_back({kind, marker, first, second});
}

// The blocks keep the plain pointer and take no reference, here and in the other setters for
// device objects. Forget therefore has to be called before such an object goes away.
void StateCache::SetVertexShader(IDirect3DVertexShader9* shader, bool force)
{
    Ask(m_requested.vertexShader, m_applied.vertexShader, m_markers.vertexShader, shader, force, KindVertexShader, 0, 0);
}

void StateCache::SetPixelShader(IDirect3DPixelShader9* shader, bool force)
{
    Ask(m_requested.pixelShader, m_applied.pixelShader, m_markers.pixelShader, shader, force, KindPixelShader, 0, 0);
}

void StateCache::SetRenderState(DWORD state, DWORD value, bool force)
{
    // The number indexes three arrays, so it has to be checked before Ask is given references into
    // them.
    if (state >= kRenderStates)
    {
        QM_LOG(Graphics, u"State cache: render state %u is out of range; the request is ignored", state);
        return;
    }
    Ask(m_requested.renderStates[state], m_applied.renderStates[state], m_markers.renderStates[state], value, force,
        KindRenderState, state, 0);
}

void StateCache::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture, bool force)
{
    // The limit is the size of the blocks, not the sampler count of the attached device.
    if (sampler >= kMaxTextures)
    {
        QM_LOG(Graphics, u"State cache: sampler %u is out of range; the texture request is ignored", sampler);
        return;
    }
    Ask(m_requested.textures[sampler], m_applied.textures[sampler], m_markers.textures[sampler], texture, force,
        KindTexture, sampler, 0);
}

void StateCache::SetTextureStageState(DWORD stage, DWORD state, DWORD value, bool force)
{
    if (stage >= kMaxStages || state >= kStageStates)
    {
        QM_LOG(Graphics, u"State cache: stage %u state %u is out of range; the request is ignored", stage, state);
        return;
    }
    // One row of kStageStates entries per stage. The state is checked as well as the stage,
    // because a larger state would land in the next stage's row.
    const uint32_t entry = stage * kStageStates + state;
    Ask(m_requested.stageStates[entry], m_applied.stageStates[entry], m_markers.stageStates[entry], value, force,
        KindStageState, stage, state);
}

void StateCache::SetSamplerState(DWORD sampler, DWORD state, DWORD value, bool force)
{
    if (sampler >= kMaxTextures || state >= kSamplerStates)
    {
        QM_LOG(Graphics, u"State cache: sampler %u state %u is out of range; the request is ignored", sampler, state);
        return;
    }
    // Apply works out the same index from the request's first and second; the two formulas have to
    // agree, or a flush would read another entry.
    const uint32_t entry = sampler * kSamplerStates + state;
    Ask(m_requested.samplerStates[entry], m_applied.samplerStates[entry], m_markers.samplerStates[entry], value, force,
        KindSamplerState, sampler, state);
}

void StateCache::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration, bool force)
{
    Ask(m_requested.declaration, m_applied.declaration, m_markers.declaration, declaration, force,
        KindVertexDeclaration, 0, 0);
}

void StateCache::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride, bool force)
{
    // The device has no such stream; callers probe streams up to 16 without asking for the count.
    if (stream >= m_streamCount)
        return;
    // Buffer, offset and stride are compared as one value, so a new offset into the same buffer is
    // sent too.
    Ask(m_requested.streams[stream], m_applied.streams[stream], m_markers.streams[stream], Stream{buffer, offset, stride},
        force, KindStreamSource, stream, 0);
}

void StateCache::SetStreamSourceFreq(UINT stream, UINT frequency, bool force)
{
    if (stream >= kMaxStreams)
    {
        QM_LOG(Graphics, u"State cache: stream %u is out of range; the frequency request is ignored", stream);
        return;
    }
    Ask(m_requested.frequencies[stream], m_applied.frequencies[stream], m_markers.frequencies[stream], frequency, force,
        KindStreamFrequency, stream, 0);
}

void StateCache::SetIndices(IDirect3DIndexBuffer9* indices, bool force)
{
    Ask(m_requested.indices, m_applied.indices, m_markers.indices, indices, force, KindIndices, 0, 0);
}

void StateCache::SetEngineRenderState(uint32_t id, uint32_t value)
{
    // The translation can come back empty; the entry then keeps its value and nothing is queued.
    if (const auto d3d = Graphics::TranslateRenderState(id, value))
        SetRenderState(d3d->state, d3d->value);
}

void StateCache::SetEngineSamplerState(uint32_t sampler, uint32_t id, uint32_t value)
{
    if (const auto d3d = Graphics::TranslateSamplerState(id, value))
        SetSamplerState(sampler, d3d->state, d3d->value);
}

void StateCache::Apply(const Request& request)
{
    // The latest request of the entry sends the requested value, which the device then has.
    const auto apply = [&request](uint32_t marker, const auto& requested, auto& applied, auto&& send) {
        // An older request for the same entry, or one voided with marker 0, ends here without a
        // device call.
        if (request.number != marker)
            return;
        // The value is read from the block now, not at the time of the request, so a null that
        // Forget has put there is what the device gets.
        send(requested);
        applied = requested;
    };
    IDirect3DDevice9* device = m_device;
    const uint32_t first = request.first;
    const uint32_t second = request.second;
    switch (request.kind)
    {
    case KindVertexShader:
        apply(m_markers.vertexShader, m_requested.vertexShader, m_applied.vertexShader,
              [&](IDirect3DVertexShader9* shader) { device->SetVertexShader(shader); });
        break;
    case KindPixelShader:
        apply(m_markers.pixelShader, m_requested.pixelShader, m_applied.pixelShader,
              [&](IDirect3DPixelShader9* shader) { device->SetPixelShader(shader); });
        break;
    case KindRenderState:
        apply(m_markers.renderStates[first], m_requested.renderStates[first], m_applied.renderStates[first],
              [&](DWORD value) { device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(first), value); });
        break;
    case KindTexture:
        apply(m_markers.textures[first], m_requested.textures[first], m_applied.textures[first],
              [&](IDirect3DBaseTexture9* texture) { device->SetTexture(first, texture); });
        break;
    case KindStageState:
    {
        const uint32_t entry = first * kStageStates + second;
        apply(m_markers.stageStates[entry], m_requested.stageStates[entry], m_applied.stageStates[entry], [&](DWORD value) {
            device->SetTextureStageState(first, static_cast<D3DTEXTURESTAGESTATETYPE>(second), value);
        });
        break;
    }
    case KindSamplerState:
    {
        const uint32_t entry = first * kSamplerStates + second;
        apply(m_markers.samplerStates[entry], m_requested.samplerStates[entry], m_applied.samplerStates[entry],
              [&](DWORD value) { device->SetSamplerState(first, static_cast<D3DSAMPLERSTATETYPE>(second), value); });
        break;
    }
    case KindVertexDeclaration:
        apply(m_markers.declaration, m_requested.declaration, m_applied.declaration,
              [&](IDirect3DVertexDeclaration9* declaration) { device->SetVertexDeclaration(declaration); });
        break;
    case KindStreamSource:
        apply(m_markers.streams[first], m_requested.streams[first], m_applied.streams[first],
              [&](const Stream& s) { device->SetStreamSource(first, s.buffer, s.offset, s.stride); });
        break;
    case KindStreamFrequency:
        apply(m_markers.frequencies[first], m_requested.frequencies[first], m_applied.frequencies[first],
              [&](UINT frequency) { device->SetStreamSourceFreq(first, frequency); });
        break;
    case KindIndices:
        apply(m_markers.indices, m_requested.indices, m_applied.indices,
              [&](IDirect3DIndexBuffer9* indices) { device->SetIndices(indices); });
        break;
    default:
        break;
    }
}

void StateCache::Flush()
{
    // Without a device nothing can be applied; the requests wait for one.
    if (!m_device)
        return;
    // Superseded requests are skipped, so an entry is sent at the place of its latest request, not
    // of its first.
    for (const Request& request : m_requests)
        Apply(request);
    // Queue and counter are reset together: numbering starts again at 1, and an old request left
    // behind could match a new marker. The markers may keep their old numbers, because an entry
    // gets a new one whenever a request for it is queued.
    m_requests.clear();
    m_counter = 0;
}

// Queues the change only; the textures stay bound on the device until the next flush. Samplers
// whose requested texture is already null drop out in Ask.
void StateCache::UnbindTextures()
{
    for (DWORD sampler = 0; sampler < kMaxTextures; ++sampler)
        SetTexture(sampler, nullptr);
}

// Removes an object from both blocks and from the device. Without this, a new object created at
// the same address would compare equal to the old entry, and its binding would be skipped. The
// requested side goes first, because settle compares it with what the device still has at that
// point.
void StateCache::Forget(const IUnknown* object)
{
    if (!object)
        return;
    // The requested side: a pending request then applies null, or is void when null is applied.
    const auto settle = [](auto& requested, const auto& applied, uint32_t& marker) {
        // With texture A applied and the dying B pending, the request stays and sends null. With
        // null applied and B pending, both sides are now null and the request is void.
        if (requested == applied)
            marker = 0;
    };
    if (StateCacheDrop(m_requested.vertexShader, object))
        settle(m_requested.vertexShader, m_applied.vertexShader, m_markers.vertexShader);
    if (StateCacheDrop(m_requested.pixelShader, object))
        settle(m_requested.pixelShader, m_applied.pixelShader, m_markers.pixelShader);
    for (uint32_t i = 0; i < kMaxTextures; ++i)
        if (StateCacheDrop(m_requested.textures[i], object))
            settle(m_requested.textures[i], m_applied.textures[i], m_markers.textures[i]);
    if (StateCacheDrop(m_requested.declaration, object))
        settle(m_requested.declaration, m_applied.declaration, m_markers.declaration);
    for (uint32_t i = 0; i < kMaxStreams; ++i)
        if (StateCacheDrop(m_requested.streams[i].buffer, object))
        {
            // The drop cleared the buffer alone. Offset and stride have to go too, or the entry
            // would not compare equal to an unbound stream.
            m_requested.streams[i] = Stream{};
            settle(m_requested.streams[i], m_applied.streams[i], m_markers.streams[i]);
        }
    if (StateCacheDrop(m_requested.indices, object))
        settle(m_requested.indices, m_applied.indices, m_markers.indices);

    // The applied side: the device must not keep the dying object bound.
    if (StateCacheDrop(m_applied.vertexShader, object) && m_device)
        m_device->SetVertexShader(nullptr);
    // The drop stands to the left of the device test, so the block is corrected even when no
    // device is attached.
    if (StateCacheDrop(m_applied.pixelShader, object) && m_device)
        m_device->SetPixelShader(nullptr);
    // The device is called at once and not through a request, because the object may be gone
    // before the next flush. A pending request for another texture is untouched and still goes out
    // then.
    for (uint32_t i = 0; i < kMaxTextures; ++i)
        if (StateCacheDrop(m_applied.textures[i], object) && m_device)
            m_device->SetTexture(i, nullptr);
    if (StateCacheDrop(m_applied.declaration, object) && m_device)
        m_device->SetVertexDeclaration(nullptr);
    for (uint32_t i = 0; i < kMaxStreams; ++i)
        if (StateCacheDrop(m_applied.streams[i].buffer, object))
        {
            m_applied.streams[i] = Stream{};
            if (m_device)
                m_device->SetStreamSource(i, nullptr, 0, 0);
        }
    if (StateCacheDrop(m_applied.indices, object) && m_device)
        m_device->SetIndices(nullptr);
}

// The queued states have to reach the device before the draw that depends on them. Without a
// device the call fails early and the queue is kept.
HRESULT StateCache::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    Flush();
    return m_device->DrawPrimitive(type, startVertex, primitiveCount);
}

HRESULT StateCache::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minimumIndex, UINT vertexCount,
                                         UINT startIndex, UINT primitiveCount)
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    Flush();
    return m_device->DrawIndexedPrimitive(type, baseVertex, minimumIndex, vertexCount, startIndex, primitiveCount);
}

HRESULT StateCache::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride)
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    Flush();
    // The result decides what follows: after a failed draw the blocks keep stream 0 as the flush
    // left it.
    const HRESULT result = m_device->DrawPrimitiveUP(type, primitiveCount, vertexData, stride);
    // The device leaves stream 0 unbound after drawing from the caller's memory; the blocks say
    // so (nothing is pending after the flush), so that the next request for the old stream
    // reaches the device.
    if (result == D3D_OK)
        m_requested.streams[0] = m_applied.streams[0] = Stream{};
    return result;
}

HRESULT StateCache::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minimumIndex, UINT vertexCount,
                                           UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT stride)
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    Flush();
    const HRESULT result = m_device->DrawIndexedPrimitiveUP(type, minimumIndex, vertexCount, primitiveCount, indexData,
                                                            indexFormat, vertexData, stride);
    // The device unbinds stream 0 and the indices after drawing from the caller's memory; stream 0
    // is put back at the next flush, the indices when next asked for.
    const Stream stream0 = m_applied.streams[0];
    if (result == D3D_OK)
    {
        // Nothing is pending after the flush, so both blocks can be set without touching a marker.
        // The old stream had to be copied before this line, which wipes it.
        m_requested.streams[0] = m_applied.streams[0] = Stream{};
        // A later SetIndices, even for the same buffer, now differs from null and is queued. An
        // indexed draw made without it finds no indices bound.
        m_requested.indices = m_applied.indices = nullptr;
    }
    // Forced, so the request is queued after a failed draw too, when the blocks still hold the old
    // stream and Ask would otherwise return early.
    SetStreamSource(0, stream0.buffer, stream0.offset, stream0.stride, true);
    return result;
}

// Constants go straight to the device, here and in the five methods below: no comparison, no
// queue, and equal values are sent again. They may be set before or after pending states, since
// both are in place by the time of the draw. A boolean register is one BOOL, so a count of 3 reads
// 3 values.
HRESULT StateCache::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    return m_device ? m_device->SetVertexShaderConstantB(start, data, count) : D3DERR_INVALIDCALL;
}

// The count is in registers of four floats: a count of 2 reads 8 values from data.
HRESULT StateCache::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    return m_device ? m_device->SetVertexShaderConstantF(start, data, count) : D3DERR_INVALIDCALL;
}

// Integer registers also hold four values each, so data needs 4 * count ints.
HRESULT StateCache::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
{
    return m_device ? m_device->SetVertexShaderConstantI(start, data, count) : D3DERR_INVALIDCALL;
}

HRESULT StateCache::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    return m_device ? m_device->SetPixelShaderConstantF(start, data, count) : D3DERR_INVALIDCALL;
}

HRESULT StateCache::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
{
    return m_device ? m_device->SetPixelShaderConstantI(start, data, count) : D3DERR_INVALIDCALL;
}

HRESULT StateCache::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    return m_device ? m_device->SetPixelShaderConstantB(start, data, count) : D3DERR_INVALIDCALL;
}

// Brings device and blocks to one known state. The requests are forced because the blocks may
// already hold these values while the device does not. The loops run to the counts from Attach, so
// samplers and streams the device is not taken to have are left out.
void StateCache::ApplyDefaults(Graphics::GraphicsDriver& driver)
{
    SetVertexShader(nullptr, true);
    SetPixelShader(nullptr, true);
    for (const StateCacheDefault& entry : kStateCacheRenderDefaults)
        SetRenderState(entry.state, entry.value, true);
    for (DWORD sampler = 0; sampler < m_samplerCount; ++sampler)
        SetTexture(sampler, nullptr, true);
    for (DWORD stage = 0; stage < m_stageCount; ++stage)
    {
        // Built anew for each stage because state 11 takes the stage's own index: stage 3 gets the
        // value 3.
        const StateCacheDefault stageDefaults[] = {
            {1, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 2}, {6, 1}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, stage},
            {22, 0}, {23, 0}, {24, 0}, {26, 1}, {27, 1}, {28, 1}, {32, 0},
        };
        for (const StateCacheDefault& entry : stageDefaults)
            SetTextureStageState(stage, entry.state, entry.value, true);
    }
    const DWORD maxAnisotropy = driver.GetMaxAnisotropy();
    for (DWORD sampler = 0; sampler < m_samplerCount; ++sampler)
    {
        // State 10 takes the limit read from the driver above, so this table cannot be a constant
        // like the one for render states.
        const StateCacheDefault samplerDefaults[] = {
            {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 1}, {6, 1}, {7, 0}, {8, 0}, {9, 0}, {10, maxAnisotropy},
            {11, 0}, {12, 0}, {13, 0},
        };
        for (const StateCacheDefault& entry : samplerDefaults)
            SetSamplerState(sampler, entry.state, entry.value, true);
    }
    SetVertexDeclaration(nullptr, true);
    for (UINT stream = 0; stream < m_streamCount; ++stream)
    {
        SetStreamSource(stream, nullptr, 0, 0, true);
        SetStreamSourceFreq(stream, 1, true);
    }
    SetIndices(nullptr, true);
    // Sends the defaults together with whatever was still waiting. Earlier requests for the
    // entries set here are void through their new markers. Without a device the requests stay
    // queued.
    Flush();
}
}
