/*
 * Counts the pixels of simple shapes that pass the depth test, through Direct3D occlusion queries
 * kept in a map under the caller's indices, and draws coloured debug lines. BeginQueryDrawing
 * saves and replaces device state, DrawQueryShape draws between BeginQuery and EndQuery, and
 * EndQueryDrawing puts the state back. SetQueryCamera supplies the transforms those draws use,
 * since they run without shaders. GetQueryResult fetches the count after EndQuery. Around a device
 * reset ReleaseQueries has to run before RecreateQueries, because the latter overwrites the
 * declaration pointer.
 */
#include "graphics/driver/D3DUmbraRenderer.h"

#include "base/log/Log.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "platform/d3d9/D3DX9Math.h"

#include <algorithm>

namespace D3DDriver
{
namespace
{
// The states the query shapes change, in the order they are saved and restored.
constexpr D3DRENDERSTATETYPE kUmbraSavedStates[] = {
    D3DRS_ZWRITEENABLE, D3DRS_FILLMODE,         D3DRS_COLORWRITEENABLE, D3DRS_CULLMODE,
    D3DRS_ZENABLE,      D3DRS_ALPHABLENDENABLE, D3DRS_STENCILENABLE,    D3DRS_ALPHATESTENABLE,
};
// Matched by position with the list above, so both need the same order and kSavedStates entries.
// Depth testing stays on while depth and colour writes are off: the shape is counted but leaves no
// mark on the frame. No culling means that a camera inside a shape still sees its back faces.
constexpr DWORD kUmbraDrawingStates[] = {0, D3DFILL_SOLID, 0, D3DCULL_NONE, 1, 0, 0, 0};

// The debug lines' states in the engine's ids and values: depth test and writes on, all colour
// channels, solid, no blending or alpha test. They are left so.
struct UmbraLineState
{
    uint32_t id;
    uint32_t value;
};
// The values are positions in kStateValueTable except for raw states: {1, 5} is the fill mode with
// entry 5, which holds D3DFILL_SOLID, while {32, 15} passes the mask 15 as it is.
constexpr UmbraLineState kUmbraLineStates[] = {{0, 1}, {32, 15}, {1, 5}, {11, 0}, {3, 1}, {4, 0}};

D3DXVECTOR3 UmbraVector(const Math::Vector3f& v)
{
    return D3DXVECTOR3{v.x, v.y, v.z};
}

D3DMATRIX UmbraMatrix(const Math::Matrix4x4f& matrix)
{
    D3DMATRIX out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.m[row][column] = matrix(row, column);
    return out;
}
}

D3DUmbraRenderer::D3DUmbraRenderer(IDirect3DDevice9* device, D3DGraphicsDriver& driver)
    : D3DResetable(driver), m_device(device), m_driver(driver)
{
    CreateDeclaration();
}

D3DUmbraRenderer::~D3DUmbraRenderer()
{
    // Ending an open drawing phase restores the device and gives back the shader references taken
    // in BeginQueryDrawing.
    if (m_drawing)
        EndQueryDrawing();
    ReleaseQueries(m_device);
}

void D3DUmbraRenderer::CreateDeclaration()
{
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END(),
    };
    if (!m_device || FAILED(m_device->CreateVertexDeclaration(elements, &m_positionDeclaration)))
    {
        m_positionDeclaration = nullptr;
        QM_LOG(Graphics, u"Occlusion renderer: the position declaration could not be made");
    }
}

// Null means either an unknown index or one whose query was released for a reset. The pointer is
// borrowed: no reference is added.
IDirect3DQuery9* D3DUmbraRenderer::GetQuery(int32_t index) const
{
    const auto it = m_queries.find(index);
    return it == m_queries.end() ? nullptr : it->second;
}

bool D3DUmbraRenderer::CreateQuery(int32_t index)
{
    IDirect3DQuery9* query = nullptr;
    if (!m_device || FAILED(m_device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query)) || !query)
        return false;
    // The slot is touched only after the new query exists, so a failure leaves an earlier query
    // under this index in place.
    IDirect3DQuery9*& slot = m_queries[index];
    if (slot)
        slot->Release();
    slot = query;
    return true;
}

void D3DUmbraRenderer::DestroyQuery(int32_t index)
{
    const auto it = m_queries.find(index);
    if (it == m_queries.end())
        return;
    if (it->second)
        it->second->Release();
    // With the entry gone, RecreateQueries does not bring this index back.
    m_queries.erase(it);
}

void D3DUmbraRenderer::BeginQuery(int32_t index)
{
    if (IDirect3DQuery9* query = GetQuery(index))
        query->Issue(D3DISSUE_BEGIN);
}

void D3DUmbraRenderer::EndQuery(int32_t index)
{
    if (IDirect3DQuery9* query = GetQuery(index))
        query->Issue(D3DISSUE_END);
}

bool D3DUmbraRenderer::GetQueryResult(int32_t index, uint32_t& visiblePixels, int32_t wait)
{
    IDirect3DQuery9* query = GetQuery(index);
    if (!query)
        return false;
    DWORD pixels = 0;
    HRESULT answer = S_FALSE;
    // With wait 0 it asks once without flushing, with 1 it flushes and repeats until there is an
    // answer, and with another non-zero value it flushes but asks once. An error such as a lost
    // device differs from S_FALSE and ends the loop; visiblePixels is then left unchanged.
    do
        answer = query->GetData(&pixels, sizeof pixels, wait ? D3DGETDATA_FLUSH : 0);
    while (answer == S_FALSE && wait == 1);
    if (answer != S_OK)
        return false;
    visiblePixels = pixels;
    return true;
}

void D3DUmbraRenderer::BeginQueryDrawing()
{
    // A nested call must not save again, or the drawing values would replace the caller's saved
    // ones.
    if (!m_device || m_drawing)
        return;
    m_drawing = true;
    for (size_t i = 0; i < kSavedStates; ++i)
        m_device->GetRenderState(kUmbraSavedStates[i], &m_savedStates[i]);
    for (size_t i = 0; i < kSavedStates; ++i)
        m_device->SetRenderState(kUmbraSavedStates[i], kUmbraDrawingStates[i]);
    // These getters add a reference to each shader, which EndQueryDrawing releases.
    m_device->GetVertexShader(&m_savedVertexShader);
    m_device->GetPixelShader(&m_savedPixelShader);
    m_device->SetVertexShader(nullptr);
    m_device->SetPixelShader(nullptr);
    m_driver.GetStateCache().SetVertexDeclaration(m_positionDeclaration);
}

void D3DUmbraRenderer::EndQueryDrawing()
{
    if (!m_device || !m_drawing)
        return;
    m_drawing = false;
    for (size_t i = 0; i < kSavedStates; ++i)
        m_device->SetRenderState(kUmbraSavedStates[i], m_savedStates[i]);
    // The shaders are set before their saved references are released, so they stay alive until the
    // device holds them again.
    m_device->SetVertexShader(m_savedVertexShader);
    m_device->SetPixelShader(m_savedPixelShader);
    if (m_savedVertexShader)
        m_savedVertexShader->Release();
    if (m_savedPixelShader)
        m_savedPixelShader->Release();
    m_savedVertexShader = nullptr;
    m_savedPixelShader = nullptr;
}

void D3DUmbraRenderer::DrawQueryShape(const Umbra::Commander::OcclusionQuery& query)
{
    if (!m_device || query.getVertexCount() <= 0 || query.getTriangleCount() <= 0)
        return;
    // Each vertex is three floats (12 bytes) and each triangle three 32-bit indices, so two
    // triangles read six indices.
    m_driver.GetStateCache().DrawIndexedPrimitiveUP(
        D3DPT_TRIANGLELIST, 0, static_cast<UINT>(query.getVertexCount()), static_cast<UINT>(query.getTriangleCount()),
        query.getTriangles(), D3DFMT_INDEX32, query.getVertices(), 3 * sizeof(float));
}

void D3DUmbraRenderer::SetQueryCamera(const Math::Matrix4x4f&, const Math::Matrix4x4f& projection, Math::Vector3f& eye,
                                      Math::Vector3f& target, Math::Vector3f& up)
{
    // The caller's vectors come back with z negated, even when there is no device.
    eye.z = -eye.z;
    target.z = -target.z;
    up.z = -up.z;
    const D3DXVECTOR3 eyeVector = UmbraVector(eye), targetVector = UmbraVector(target), upVector = UmbraVector(up);
    D3DXMATRIX view{};
    D3DXMatrixLookAtLH(&view, &eyeVector, &targetVector, &upVector);
    // Negating the third row flips the z of incoming points, matching the flipped camera. With eye
    // z 5 looking at the origin, the eye becomes -5, and a point at z 0 lands at view depth 5, in
    // front of the left-handed camera.
    for (float& element : view.m[2])
        element = -element;
    if (!m_device)
        return;
    const D3DMATRIX projectionMatrix = UmbraMatrix(projection);
    m_device->SetTransform(D3DTS_PROJECTION, &projectionMatrix);
    m_device->SetTransform(D3DTS_VIEW, &view);
}

void D3DUmbraRenderer::AddDebugLine(const Math::Vector3f& from, const Math::Vector3f& to, const Math::Vector4f& colour)
{
    m_debugLines.push_back(
        DebugLine{{from.x, from.y, from.z}, {to.x, to.y, to.z}, {colour.x, colour.y, colour.z, colour.w}});
}

void D3DUmbraRenderer::DrawDebugLines()
{
    if (m_debugLines.empty() || !m_device)
        return;
    for (const UmbraLineState& state : kUmbraLineStates)
        m_driver.SetRenderState(state.id, state.value);
    // Shaders and declaration through the cache and flushed before the FVF, so that the cache
    // knows the device has none of them afterwards and sends the earlier ones again when asked.
    StateCache& cache = m_driver.GetStateCache();
    cache.SetVertexShader(nullptr);
    cache.SetPixelShader(nullptr);
    cache.SetVertexDeclaration(nullptr);
    cache.Flush();
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    m_device->SetTransform(D3DTS_WORLD, &identity);
    m_device->SetFVF(D3DFVF_XYZ);
    for (const DebugLine& line : m_debugLines)
    {
        D3DMATERIAL9 material{};
        // The vertices carry only positions, so the colour travels in the material's emissive
        // term, which needs no light. That is why each line is a draw of its own.
        material.Emissive = D3DCOLORVALUE{line.colour[0], line.colour[1], line.colour[2], 1.0f};
        m_device->SetMaterial(&material);
        const float points[6] = {line.from[0], line.from[1], line.from[2], line.to[0], line.to[1], line.to[2]};
        cache.DrawPrimitiveUP(D3DPT_LINELIST, 1, points, 3 * sizeof(float));
    }
    m_debugLines.clear();
}

void D3DUmbraRenderer::ReleaseQueries(IDirect3DDevice9*)
{
    // Entries stay in the map with a null query; their keys tell RecreateQueries what to make. A
    // second call finds nothing left to release.
    for (auto& [index, query] : m_queries)
        if (query)
        {
            query->Release();
            query = nullptr;
        }
    if (m_positionDeclaration)
    {
        // The cache must not keep the dying declaration as applied.
        m_driver.GetStateCache().Forget(m_positionDeclaration);
        m_positionDeclaration->Release();
        m_positionDeclaration = nullptr;
    }
}

void D3DUmbraRenderer::RecreateQueries(IDirect3DDevice9* device)
{
    if (device)
        m_device = device;
    // The indices are copied first because erasing a failed entry would invalidate an iterator
    // walking the map.
    std::vector<int32_t> indices;
    indices.reserve(m_queries.size());
    for (const auto& entry : m_queries)
        indices.push_back(entry.first);
    for (int32_t index : indices)
        if (!CreateQuery(index))
        {
            QM_LOG(Graphics, u"Occlusion renderer: query %d could not be made again after the device reset", index);
            m_queries.erase(index);
        }
    CreateDeclaration();
}
}
