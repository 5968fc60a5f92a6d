/*
 * Implements the parts of the in-memory PhysX streams that are not inline. A store that fits is
 * copied in the header; one that does not lands in StoreGrowing, which moves the bytes to a larger
 * block from the physics allocator. Typed reads all pass through Take, which delivers the full
 * size or fails for good. A read stream borrows its bytes and frees nothing.
 */
#include "physics/MemoryStream.h"

#include "physics/PhysicsAllocator.h"

#include <cstring>
#include <new>

namespace Physics
{
MemoryWriteStream::~MemoryWriteStream()
{
    if (m_buffer)
        GetPhysicsAllocator().free(m_buffer);
}

NxStream& MemoryWriteStream::StoreGrowing(const void* buffer, NxU32 size)
{
    if (size == 0 || m_failed)
        return *this;
    // Summed in 64 bits, because a full stream of 0x80000000 bytes plus a store of 0x80000000
    // would wrap to 0 in 32 bits and pass the limit.
    const uint64_t needed = uint64_t(m_size) + size;
    if (needed > kMaxSize)
    {
        m_failed = true;
        return *this;
    }
    if (needed > m_capacity)
    {
        // With 4096 of 4096 bytes used, storing 4 more gives 4096 + 4096 + 4 = 8196. Capping at
        // kMaxSize still leaves room, since needed was checked against it above.
        uint64_t grown = m_capacity == 0 ? (size < kFirstCapacity ? kFirstCapacity : size)
                                         : uint64_t(m_capacity) + m_size + size;
        if (grown > kMaxSize)
            grown = kMaxSize;
        auto* fresh = static_cast<uint8_t*>(GetPhysicsAllocator().malloc(grown));
        if (!fresh)
        {
            m_failed = true;
            return *this;
        }
        // The old block is released only after the copy, so a failed allocation above leaves the
        // stored bytes intact.
        if (m_buffer)
        {
            std::memcpy(fresh, m_buffer, m_size);
            GetPhysicsAllocator().free(m_buffer);
        }
        m_buffer = fresh;
        m_capacity = static_cast<uint32_t>(grown);
        ++m_growthCount;
    }
    std::memcpy(m_buffer + m_size, buffer, size);
    m_size += size;
    return *this;
}

void MemoryWriteStream::Clear()
{
    m_size = 0;
    m_failed = false;
}

bool MemoryWriteStream::CopyFrom(const MemoryWriteStream& other)
{
    // Working on a local block until the old one is freed also makes copying a stream onto itself
    // work. An empty source leaves this stream without a buffer.
    uint8_t* buffer = nullptr;
    if (other.m_capacity)
    {
        buffer = static_cast<uint8_t*>(GetPhysicsAllocator().malloc(other.m_capacity));
        if (!buffer)
            return false;
        std::memcpy(buffer, other.m_buffer, other.m_size);
    }
    if (m_buffer)
        GetPhysicsAllocator().free(m_buffer);
    m_buffer = buffer;
    m_capacity = other.m_capacity;
    m_size = other.m_size;
    m_growthCount = other.m_growthCount;
    m_failed = other.m_failed;
    return true;
}

MemoryWriteStream* MemoryWriteStream::Clone() const
{
    auto* copy = new (std::nothrow) MemoryWriteStream;
    if (copy && !copy->CopyFrom(*this))
    {
        delete copy;
        return nullptr;
    }
    return copy;
}

void MemoryWriteStream::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    bytes = static_cast<uint32_t>(sizeof(*this)) + m_capacity;
    extraBytes = 0;
}

void MemoryReadStream::Reset(const uint8_t* bytes, uint32_t size)
{
    m_start = bytes;
    m_cursor = bytes;
    m_size = bytes ? size : 0;
    m_failed = false;
}

bool MemoryReadStream::Take(void* out, uint32_t size) const
{
    // The cursor never passes m_size, so the subtraction cannot wrap, as position + size could.
    // With 10 bytes and the cursor at 8, a 4-byte read finds 2 left and fails; after that even a
    // 1-byte read fails.
    if (m_failed || size > m_size - GetPosition())
    {
        m_failed = true;
        return false;
    }
    if (size)
        std::memcpy(out, m_cursor, size);
    m_cursor += size;
    return true;
}

NxU8 MemoryReadStream::readByte() const
{
    return Read<NxU8>();
}

NxU16 MemoryReadStream::readWord() const
{
    return Read<NxU16>();
}

NxU32 MemoryReadStream::readDword() const
{
    return Read<NxU32>();
}

NxF32 MemoryReadStream::readFloat() const
{
    return Read<NxF32>();
}

NxF64 MemoryReadStream::readDouble() const
{
    return Read<NxF64>();
}

void MemoryReadStream::readBuffer(void* buffer, NxU32 size) const
{
    Take(buffer, size);
}

void MemoryStream::GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes)
{
    // The write stream lives inside this object: only its buffer adds.
    bytes = static_cast<uint32_t>(sizeof(*this)) + m_write.GetCapacity();
    extraBytes = 0;
}

MemoryStream* MemoryStream::Clone() const
{
    auto* copy = new (std::nothrow) MemoryStream;
    if (copy && !copy->m_write.CopyFrom(m_write))
    {
        delete copy;
        return nullptr;
    }
    return copy;
}
}
