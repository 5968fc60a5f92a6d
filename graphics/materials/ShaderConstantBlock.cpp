/*
 * Gives each draw room for its shader constants and hands them to the driver. A block is used in
 * the order Prepare, Write, Upload: Prepare takes an offset from the shared buffer, Write copies
 * parameter values there and Upload sends the pass's ranges. Blocks keep offsets, not pointers,
 * and these hold only until ResetFrame starts the count again, so each frame needs a new Prepare.
 */
#include "graphics/materials/ShaderConstantBlock.h"

#include "graphics/driver/GraphicsDriver.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
ShaderConstantBuffer& ShaderConstantBuffer::GetInstance()
{
    static ShaderConstantBuffer buffer;
    return buffer;
}

uint32_t ShaderConstantBuffer::Allocate(uint32_t bytes)
{
    // A new area is cleared once: a block uploads whole registers of which a value may fill only
    // part (a float its first four bytes), and the rest must not carry whatever the heap held.
    if (!m_area)
        m_area = std::make_unique<uint8_t[]>(m_capacity);
    // Adding in 64 bits keeps a huge request from wrapping round. With 2,000,000 bytes used of
    // 2,097,152, a request for 100,000 makes an area of 3,145,728 and still returns offset
    // 2,000,000. Nothing is copied over, so a block must be written and uploaded before the next
    // Allocate.
    if (uint64_t(m_used) + bytes >= m_capacity)
    {
        const uint32_t half = m_capacity / 2;
        m_retired.push_back(std::move(m_area));
        m_capacity += half > bytes ? half : bytes;
        m_area = std::make_unique<uint8_t[]>(m_capacity);
    }
    const uint32_t offset = m_used;
    m_used += bytes;
    return offset;
}

void ShaderConstantBuffer::ResetFrame()
{
    // The current area and its grown capacity stay, so later frames of the same size need no new
    // area.
    m_used = 0;
    m_retired.clear();
}

ShaderConstantBlock::ShaderConstantBlock(ShaderConstantBuffer* buffer)
    : m_buffer(buffer ? buffer : &ShaderConstantBuffer::GetInstance())
{
}

void ShaderConstantBlock::Prepare(const MaterialPass& pass)
{
    m_byteSize = pass.GetConstantRegisterCount() * 16;
    // The pass is recognised by its address, and its ranges are then kept as first copied.
    if (m_pass == &pass)
    {
        m_dataOffset = m_buffer->Allocate(m_byteSize);
        return;
    }
    m_ranges.clear();
    m_dataOffset = kNoData;
    m_dataOffset = m_buffer->Allocate(m_byteSize);
    m_pass = &pass;
    for (const ShaderConstantRange& range : pass.GetVertexRanges())
        m_ranges.push_back({kVertexStage, range});
    for (const ShaderConstantRange& range : pass.GetPixelRanges())
        m_ranges.push_back({kPixelStage, range});
}

uint8_t* ShaderConstantBlock::GetData() const
{
    return m_dataOffset == kNoData ? nullptr : m_buffer->GetArea() + m_dataOffset;
}

void ShaderConstantBlock::Write(const MaterialParam& parameter, const void* value, uint32_t byteSize)
{
    uint8_t* data = GetData();
    if (!data || !value)
        return;
    for (const MaterialParamStage& stage : parameter.stages)
    {
        if (!stage.handle || stage.blockOffset == MaterialParamStage::kNone)
            continue;
        const uint32_t at = uint32_t(stage.blockOffset) * 16;
        if (at >= m_byteSize)
            continue;
        // A 64-byte value for a parameter with 3 registers at block offset 2 of a 96-byte block
        // writes min(64, 48, 64) = 48 bytes from byte 32.
        const uint32_t bytes = std::min({byteSize, uint32_t(stage.registerCount) * 16, m_byteSize - at});
        std::memcpy(data + at, value, bytes);
    }
}

void ShaderConstantBlock::Upload(GraphicsDriver& driver) const
{
    const uint8_t* data = GetData();
    if (!data)
        return;
    for (const Range& entry : m_ranges)
    {
        const ShaderConstantRange& range = entry.range;
        // A block prepared for a pass that was rebuilt since cannot reach past its room.
        if ((uint64_t(range.blockOffset) + range.registerCount) * 16 > m_byteSize)
            continue;
        driver.SetShaderConstants(range.firstRegister, data + range.blockOffset * 16, range.registerCount,
                                  entry.stage == kVertexStage, range.isFloat);
    }
}
}
