#pragma once
// The constant data of the draws of a frame. Graphics::ShaderConstantBuffer is one growing memory
// area per process from which each draw takes room for the constant block of its pass;
// Graphics::ShaderConstantBlock is that room for one pass of one material instance: the values its
// parameters write, and the pass's upload ranges (one driver call per run of consecutive registers).
//
// The recording driver records an upload with its data pointer, so nothing written in a frame may
// move or be freed before the render thread has run it: a full area is retired, not freed, and a
// larger one takes over with offsets still counting up; ResetFrame, which the front end calls only
// right after waiting for the render thread, frees the retired areas and starts the count again.
// Used by the thread that submits the frame only, without locks.

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class MaterialParam;
class MaterialPass;

// A run of consecutive constant registers of one stage, fed from a contiguous part of a block.
struct ShaderConstantRange
{
    uint32_t blockOffset = 0;
    uint32_t firstRegister = 0;
    uint32_t registerCount = 0;
    bool isFloat = true;

    bool operator==(const ShaderConstantRange&) const = default;
};

class ShaderConstantBuffer
{
public:
    static constexpr uint32_t kInitialCapacity = 2 * 1024 * 1024;

    // The process's buffer, which the front end resets every frame.
    static ShaderConstantBuffer& GetInstance();

    ShaderConstantBuffer() = default;
    ShaderConstantBuffer(const ShaderConstantBuffer&) = delete;
    ShaderConstantBuffer& operator=(const ShaderConstantBuffer&) = delete;

    // The byte offset of `bytes` new bytes in the current area. A request that does not fit
    // retires the area and makes a new one larger by the request or by half the capacity,
    // whichever is larger.
    uint32_t Allocate(uint32_t bytes);
    void ResetFrame();

    uint8_t* GetArea() const { return m_area.get(); }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetUsed() const { return m_used; }
    size_t GetRetiredCount() const { return m_retired.size(); }

private:
    std::unique_ptr<uint8_t[]> m_area;
    uint32_t m_used = 0;
    uint32_t m_capacity = kInitialCapacity;
    std::vector<std::unique_ptr<uint8_t[]>> m_retired;
};

class ShaderConstantBlock
{
public:
    static constexpr uint32_t kNoData = 0xFFFFFFFF;
    static constexpr uint8_t kVertexStage = 1;
    static constexpr uint8_t kPixelStage = 0;

    struct Range
    {
        uint8_t stage = kVertexStage;
        ShaderConstantRange range;
    };

    // Takes its room from the given buffer (the process's when null).
    explicit ShaderConstantBlock(ShaderConstantBuffer* buffer = nullptr);

    // Room for the pass's registers and its ranges (vertex, then pixel). Again for the same pass,
    // only the room is taken anew.
    void Prepare(const MaterialPass& pass);
    // For each stage that reads the parameter: min(byteSize, its register count x 16) bytes at its
    // place in the block. Nothing outside the block's room is ever written.
    void Write(const MaterialParam& parameter, const void* value, uint32_t byteSize);
    // One driver call per range, vertex ranges first.
    void Upload(GraphicsDriver& driver) const;

    const std::vector<Range>& GetRanges() const { return m_ranges; }
    uint32_t GetDataOffset() const { return m_dataOffset; }
    uint32_t GetByteSize() const { return m_byteSize; }
    // The block's bytes in the buffer's current area; null before Prepare.
    uint8_t* GetData() const;
    const MaterialPass* GetPass() const { return m_pass; }

private:
    ShaderConstantBuffer* m_buffer;
    std::vector<Range> m_ranges;
    uint32_t m_dataOffset = kNoData;
    uint32_t m_byteSize = 0;
    const MaterialPass* m_pass = nullptr;
};
}
