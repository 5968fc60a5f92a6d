#pragma once
// D3DDriver::StateCache: the Direct3D driver's deferred cache of the pipeline state that is set
// often (shaders, render, texture-stage and sampler states, textures, the vertex declaration,
// stream sources and frequencies, the index buffer). A set is filtered against what was last
// requested and what the device already has; what survives is appended to the request list, and
// Flush applies the list just before each draw and at the end of a scene. So a state set several
// times between two draws reaches the device at most once, and one set back to what the device
// has does not reach it at all. Shader constants pass straight to the device.
//
// Indices are checked against the arrays: a sampler or stage above 15, a render state above 209
// and the like are ignored and logged (kind Graphics). A resource that is destroyed must be
// Forgotten, or a new object at its address would be filtered as already applied.
//
// Used by one thread at a time (the driver's render thread or its lock holder).

#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
}

namespace D3DDriver
{
class StateCache
{
public:
    static constexpr uint32_t kRenderStates = 210;
    static constexpr uint32_t kMaxTextures = 16;
    static constexpr uint32_t kMaxStages = 16;
    static constexpr uint32_t kStageStates = 33;
    static constexpr uint32_t kSamplerStates = 14;
    static constexpr uint32_t kMaxStreams = 16;
    static constexpr uint32_t kReservedRequests = 1024;

    enum RequestKind : uint32_t
    {
        KindVertexShader = 0,
        KindPixelShader = 4,
        KindRenderState = 8,
        KindTexture = 9,
        KindStageState = 10,
        KindSamplerState = 11,
        KindVertexDeclaration = 12,
        KindStreamSource = 13,
        KindStreamFrequency = 14,
        KindIndices = 15,
    };

    // 16 bytes: the value itself is taken from the requested block when the list is flushed.
    struct Request
    {
        uint32_t kind;
        uint32_t number;
        uint32_t first;
        uint32_t second;
    };

    struct Stream
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
        bool operator==(const Stream&) const = default;
    };

    // What the device has (applied) or what was last asked for (requested).
    struct Block
    {
        IDirect3DVertexShader9* vertexShader = nullptr;
        IDirect3DPixelShader9* pixelShader = nullptr;
        DWORD renderStates[kRenderStates] = {};
        IDirect3DBaseTexture9* textures[kMaxTextures] = {};
        DWORD stageStates[kMaxStages * kStageStates] = {};
        DWORD samplerStates[kMaxTextures * kSamplerStates] = {};
        IDirect3DVertexDeclaration9* declaration = nullptr;
        Stream streams[kMaxStreams] = {};
        UINT frequencies[kMaxStreams] = {};
        IDirect3DIndexBuffer9* indices = nullptr;
    };

    // Per entry, the number of the request to apply at the next flush, or 0.
    struct Markers
    {
        uint32_t vertexShader = 0;
        uint32_t pixelShader = 0;
        uint32_t renderStates[kRenderStates] = {};
        uint32_t textures[kMaxTextures] = {};
        uint32_t stageStates[kMaxStages * kStageStates] = {};
        uint32_t samplerStates[kMaxTextures * kSamplerStates] = {};
        uint32_t declaration = 0;
        uint32_t streams[kMaxStreams] = {};
        uint32_t frequencies[kMaxStreams] = {};
        uint32_t indices = 0;
    };

    StateCache();
    StateCache(const StateCache&) = delete;
    StateCache& operator=(const StateCache&) = delete;

    // Keeps the device (not owned) and its counts: 8 texture stages, 16 samplers from pixel
    // shader 2.0 on (else 4), MaxStreams streams but at most 16.
    void Attach(IDirect3DDevice9* device, const D3DCAPS9& caps);

    // ---- Requests (Direct3D numbers); force appends even what is already requested or applied.
    void SetVertexShader(IDirect3DVertexShader9* shader, bool force = false);
    void SetPixelShader(IDirect3DPixelShader9* shader, bool force = false);
    void SetRenderState(DWORD state, DWORD value, bool force = false);
    void SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture, bool force = false);
    void SetTextureStageState(DWORD stage, DWORD state, DWORD value, bool force = false);
    void SetSamplerState(DWORD sampler, DWORD state, DWORD value, bool force = false);
    void SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration, bool force = false);
    // Ignored for a stream not below the stream count.
    void SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride, bool force = false);
    void SetStreamSourceFreq(UINT stream, UINT frequency, bool force = false);
    void SetIndices(IDirect3DIndexBuffer9* indices, bool force = false);

    // ---- Requests in the engine's numbers (DriverTables.h), as the driver's SetRenderState and
    // SetSamplerState take them: translated, then requested without force. An id or value outside
    // the tables requests nothing (one log line).
    void SetEngineRenderState(uint32_t id, uint32_t value);
    void SetEngineSamplerState(uint32_t sampler, uint32_t id, uint32_t value);

    // Applies the latest request of every entry, in request order, then empties the list (its
    // storage is kept for the next frame).
    void Flush();
    // Requests no texture on all 16 samplers, whatever the device's sampler count.
    void UnbindTextures();

    // The object is being destroyed: every requested or applied entry that holds it becomes null,
    // and where the device has it bound, the binding is cleared at once, so that a new object at
    // the same address is sent to the device again.
    void Forget(const IUnknown* object);

    // ---- Draws: Flush, then the device's draw.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minimumIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride);
    // Stream 0 is requested again afterwards (with force), so that the next flush restores it.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minimumIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indexData, D3DFORMAT indexFormat, const void* vertexData, UINT stride);

    // ---- Shader constants, straight to the device.
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count);
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count);
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count);
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count);
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count);
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count);

    // Forces the device's default pipeline state (with the driver's maximum anisotropy) and
    // flushes, so that the device and the applied block agree again after a device change.
    void ApplyDefaults(Graphics::GraphicsDriver& driver);

    IDirect3DDevice9* GetDevice() const { return m_device; }
    const Block& GetApplied() const { return m_applied; }
    const Block& GetRequested() const { return m_requested; }
    size_t GetPendingRequests() const { return m_requests.size(); }
    size_t GetRequestCapacity() const { return m_requests.capacity(); }
    uint32_t GetStageCount() const { return m_stageCount; }
    uint32_t GetSamplerCount() const { return m_samplerCount; }
    uint32_t GetStreamCount() const { return m_streamCount; }

private:
    template <class Value>
    void Ask(Value& requested, const Value& applied, uint32_t& marker, const Value& value, bool force,
                 RequestKind kind, uint32_t first, uint32_t second);
    void Apply(const Request& request);

    IDirect3DDevice9* m_device = nullptr;
    Block m_applied;
    Block m_requested;
    Markers m_markers;
    std::vector<Request> m_requests;
    uint32_t m_counter = 0;
    uint32_t m_stageCount = 8;
    uint32_t m_samplerCount = 0;
    uint32_t m_streamCount = 0;
};
}
