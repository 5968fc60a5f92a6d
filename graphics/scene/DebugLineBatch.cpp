/*
 * Gathers line segments in a CPU array of vertices and copies them into a dynamic vertex buffer
 * when they are drawn. AddLines writes two vertices per line into the array and calls Grow first
 * when the new total would reach the capacity; Draw uploads the used part and renders the batch
 * made over that buffer. Array and buffer share one byte size, so Grow replaces both together.
 * Drawing does not empty the batch: lines stay, and are drawn again, until Clear.
 */
#include "graphics/scene/DebugLineBatch.h"

#include "base/globals/GraphicsNames.h"
#include "base/log/Log.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialDrivers.h"
#include "graphics/materials/MaterialObjectInstance.h"

#include <cstring>
#include <limits>

namespace GraphicsStructures
{
namespace
{
// Position fills bytes 0 to 11 and the colour bytes 12 to 15, which makes the 16 bytes of
// kVertexStride. AddLines writes to these offsets by hand, so layout, stride and that loop must
// change together.
constexpr Graphics::VertexElement kLineLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};
constexpr uint32_t kPrimitiveLineList = 3;
constexpr uint32_t kDynamicWriteOnly = 3;
constexpr double kGrowth = 1.414;
}

DebugLineBatch::DebugLineBatch(Graphics::GraphicsDriver* driver) : m_driver(driver)
{
    // 5000 vertices of 16 bytes make 80000 bytes. The size must be set before MakeBuffers, which
    // reads m_capacityBytes for the vertex stream.
    m_capacityBytes = kInitialVertices * m_stride;
    m_vertices = std::make_unique<uint8_t[]>(m_capacityBytes);
    MakeBuffers(kInitialVertices);
}

DebugLineBatch::~DebugLineBatch()
{
    ReleaseBuffers();
}

void DebugLineBatch::MakeBuffers(uint32_t vertexCapacity)
{
    if (!m_driver)
        return;
    m_vertexBuffer = m_driver->CreateVertexStream(nullptr, m_capacityBytes, kDynamicWriteOnly, 1, false, false);
    // The driver reads stream entries up to the first without a stream.
    const Graphics::StreamEntry streams[2] = {{m_vertexBuffer, 0, 0, m_stride}, {nullptr, 0, 0, 0}};
    m_batch = m_driver->CreateBatch(streams, vertexCapacity, kPrimitiveLineList, 0, kLineLayout, 1);
}

void DebugLineBatch::ReleaseBuffers()
{
    if (!m_driver)
        return;
    // The batch was created over the vertex stream, so it goes first.
    m_driver->DestroyBatch(m_batch);
    m_driver->DestroyStream(m_vertexBuffer);
    m_batch = nullptr;
    m_vertexBuffer = nullptr;
}

// Sizes the storage for the new total of lines, not for the old capacity. For 3000 lines that is
// 6000 vertices or 96000 bytes, grown to about 8484 vertices and 135744 bytes.
bool DebugLineBatch::Grow(uint64_t lines)
{
    // Every size is reckoned in 64 bits and must fit the 32-bit sizes of the driver's buffers.
    const double bytes = static_cast<double>(lines * 2 * m_stride) * kGrowth;
    const double vertices = static_cast<double>(lines * 2) * kGrowth;
    // Refuses before anything is replaced, so the lines already held survive. The limit lies near
    // 94.9 million lines.
    if (bytes >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
    {
        QM_LOG(Graphics, u"The debug line batch cannot hold %llu lines",
               static_cast<unsigned long long>(lines));
        return false;
    }
    const auto newCapacity = static_cast<uint32_t>(bytes);
    auto grown = std::make_unique<uint8_t[]>(newCapacity);
    // m_lineCount still counts only the lines stored so far; AddLines raises it after Grow has
    // returned.
    std::memcpy(grown.get(), m_vertices.get(), static_cast<size_t>(m_lineCount) * 2 * m_stride);
    m_vertices = std::move(grown);
    m_capacityBytes = newCapacity;
    ReleaseBuffers();
    MakeBuffers(static_cast<uint32_t>(vertices));
    ++m_growCount;
    return true;
}

bool DebugLineBatch::AddLines(uint32_t count, const Math::Vector4f* points, const uint32_t* colours)
{
    if (count == 0)
        return true;
    if (!points || !colours)
        return false;
    const uint64_t lines = static_cast<uint64_t>(m_lineCount) + count;
    // Reaching the capacity exactly also grows: 2499 lines take 79968 bytes and fit the first
    // buffer, 2500 take 80000 and do not.
    if (lines * 2 * m_stride >= m_capacityBytes && !Grow(lines))
        return false;
    uint8_t* out = m_vertices.get() + static_cast<size_t>(m_lineCount) * 2 * m_stride;
    for (uint32_t line = 0; line < count; ++line)
        for (uint32_t end = 0; end < 2; ++end)
        {
            const Math::Vector4f& point = points[2 * line + end];
            const float position[3] = {point.x, point.y, point.z};
            std::memcpy(out, position, sizeof position);
            std::memcpy(out + 12, &colours[line], sizeof(uint32_t));
            out += m_stride;
        }
    m_lineCount = static_cast<uint32_t>(lines);
    return true;
}

bool DebugLineBatch::Draw(Graphics::MaterialObjectInstance* instance, Renderer::RenderContext& context)
{
    if (m_lineCount == 0 || !instance || !m_driver || !m_batch)
        return false;
    // Cannot overflow, because AddLines keeps the total below the 32-bit capacity.
    const uint32_t bytes = m_lineCount * 2 * m_stride;
    // Discarding the old contents is fine here, as all the lines are copied again on each draw.
    void* target = m_driver->LockStream(m_vertexBuffer, 0, bytes, Graphics::LockDiscard);
    if (!target)
        return false;
    std::memcpy(target, m_vertices.get(), bytes);
    m_driver->UnlockStream(m_vertexBuffer);
    instance->SetSemantic(YDBase::YDString(Globals::DefaultMaterialName));
    // The batch counts vertices, two to a line.
    m_batch->SetElementCount(m_lineCount * 2);
    return instance->Render(m_batch, context, 1);
}

DebugLineBatch& GetDebugLineBatch()
{
    // Never destroyed: at process exit the driver it would release its buffers through is gone.
    static DebugLineBatch* batch = new DebugLineBatch(Graphics::GetMaterialDriverForCurrentThread());
    return *batch;
}
}
