#include "graphics/scene/SplatObjectVertexPool.h"

#include <cstddef>

namespace GraphicsStructures
{
SplatObjectVertexPool::SplatObjectVertexPool(int32_t samplesW, int32_t samplesH, int32_t splats)
{
    if (samplesW < 2 || samplesH < 2 || splats <= 0)
        return;
    m_verticesPerBlock = samplesW * samplesH;
    m_vertices.resize(static_cast<size_t>(m_verticesPerBlock) * static_cast<size_t>(splats), SplatVertex{});
    m_used.assign(static_cast<size_t>(splats), false);
}

int32_t SplatObjectVertexPool::AcquireBlock()
{
    for (size_t i = 0; i < m_used.size(); ++i)
        if (!m_used[i])
        {
            m_used[i] = true;
            return static_cast<int32_t>(i);
        }
    return -1;
}

bool SplatObjectVertexPool::IsHandedOut(int32_t block) const
{
    return block >= 0 && static_cast<size_t>(block) < m_used.size() && m_used[static_cast<size_t>(block)];
}

void SplatObjectVertexPool::ReleaseBlock(int32_t block)
{
    if (IsHandedOut(block))
        m_used[static_cast<size_t>(block)] = false;
}

SplatVertex* SplatObjectVertexPool::GetBlockVertices(int32_t block)
{
    if (!IsHandedOut(block))
        return nullptr;
    return m_vertices.data() + static_cast<size_t>(block) * static_cast<size_t>(m_verticesPerBlock);
}

const SplatVertex* SplatObjectVertexPool::GetBlockVertices(int32_t block) const
{
    return const_cast<SplatObjectVertexPool*>(this)->GetBlockVertices(block);
}

void SplatObjectVertexPool::WriteColourAndPhase(int32_t block, uint32_t colour, float phase)
{
    SplatVertex* vertices = GetBlockVertices(block);
    if (!vertices)
        return;
    for (int32_t i = 0; i < m_verticesPerBlock; ++i)
    {
        vertices[i].colour = colour;
        vertices[i].texture[2] = phase;
    }
}
}
