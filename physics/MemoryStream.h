#pragma once
// Cooked mesh bytes kept in memory: Physics::MemoryStream owns a growable buffer that cooking
// writes into and model readers fill from files; a Physics::MemoryReadStream feeds the bytes back
// to the SDK when a mesh is created.
//
// The bytes come from outside (model files), so reads are checked: a read past the end gives 0,
// copies nothing and sets a flag that stays set; the SDK's mesh creation refuses a stream whose
// flag is set. A store that would take the buffer past 2^31 bytes, or whose allocation fails,
// stores nothing and sets the same kind of flag on the write stream.
//
// Growth: the first buffer is 4096 bytes (or exactly n for a first store of n >= 4096); a later
// growth takes capacity + size + n, at least twice what is in use.

#include "graphics/driver/MemoryFootprint.h"
#include "platform/physx/PhysX.h"

#include <cstdint>
#include <cstring>

namespace Physics
{
class MemoryWriteStream final : public NxStream, public Graphics::IMemoryFootprint
{
public:
    static constexpr uint32_t kFirstCapacity = 4096;
    static constexpr uint64_t kMaxSize = uint64_t(1) << 31;

    MemoryWriteStream() = default;
    ~MemoryWriteStream() override;
    MemoryWriteStream(const MemoryWriteStream&) = delete;
    MemoryWriteStream& operator=(const MemoryWriteStream&) = delete;

    // A write stream reads nothing.
    NxU8 readByte() const override { return 0; }
    NxU16 readWord() const override { return 0; }
    NxU32 readDword() const override { return 0; }
    NxF32 readFloat() const override { return 0.0f; }
    NxF64 readDouble() const override { return 0.0; }
    void readBuffer(void*, NxU32) const override {}

    NxStream& storeByte(NxU8 b) override { return storeBuffer(&b, sizeof b); }
    NxStream& storeWord(NxU16 w) override { return storeBuffer(&w, sizeof w); }
    NxStream& storeDword(NxU32 d) override { return storeBuffer(&d, sizeof d); }
    NxStream& storeFloat(NxF32 f) override { return storeBuffer(&f, sizeof f); }
    NxStream& storeDouble(NxF64 f) override { return storeBuffer(&f, sizeof f); }
    // Inline while the bytes fit: cooking stores one value at a time.
    NxStream& storeBuffer(const void* buffer, NxU32 size) override
    {
        if (size <= m_capacity - m_size && !m_failed)
        {
            if (size)
                std::memcpy(m_buffer + m_size, buffer, size);
            m_size += size;
            return *this;
        }
        return StoreGrowing(buffer, size);
    }
    bool hasFailed() const override { return m_failed; }

    // Null when the copy's buffer cannot be allocated.
    MemoryWriteStream* Clone() const;
    // Takes the other stream's capacity, bytes and growth count; false (nothing changed) when the
    // buffer cannot be allocated.
    bool CopyFrom(const MemoryWriteStream& other);
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;

    // Drops the bytes and the failure flag; the buffer stays for reuse.
    void Clear();

    const uint8_t* GetBuffer() const { return m_buffer; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetGrowthCount() const { return m_growthCount; }

private:
    NxStream& StoreGrowing(const void* buffer, NxU32 size);

    uint8_t* m_buffer = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint32_t m_growthCount = 0;
    bool m_failed = false;
};

class MemoryReadStream final : public NxStream
{
public:
    MemoryReadStream() = default;
    MemoryReadStream(const uint8_t* bytes, uint32_t size) { Reset(bytes, size); }
    void Reset(const uint8_t* bytes, uint32_t size);

    NxU8 readByte() const override;
    NxU16 readWord() const override;
    NxU32 readDword() const override;
    NxF32 readFloat() const override;
    NxF64 readDouble() const override;
    void readBuffer(void* buffer, NxU32 size) const override;

    // A read stream stores nothing.
    NxStream& storeByte(NxU8) override { return *this; }
    NxStream& storeWord(NxU16) override { return *this; }
    NxStream& storeDword(NxU32) override { return *this; }
    NxStream& storeFloat(NxF32) override { return *this; }
    NxStream& storeDouble(NxF64) override { return *this; }
    NxStream& storeBuffer(const void*, NxU32) override { return *this; }
    bool hasFailed() const override { return m_failed; }

    const uint8_t* GetStart() const { return m_start; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetPosition() const { return static_cast<uint32_t>(m_cursor - m_start); }

private:
    // Copies `size` bytes at the cursor and advances, or fails without moving.
    bool Take(void* out, uint32_t size) const;
    // The next value, or 0 when the bytes ran out.
    template <class T>
    T Read() const
    {
        T value{};
        return Take(&value, sizeof value) ? value : T{};
    }

    const uint8_t* m_start = nullptr;
    mutable const uint8_t* m_cursor = nullptr;
    uint32_t m_size = 0;
    mutable bool m_failed = false;
};

class MemoryStream final : public Graphics::IMemoryFootprint
{
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override;

    MemoryStream& StoreByte(uint8_t b) { m_write.storeByte(b); return *this; }
    MemoryStream& StoreWord(uint16_t w) { m_write.storeWord(w); return *this; }
    MemoryStream& StoreDword(uint32_t d) { m_write.storeDword(d); return *this; }
    MemoryStream& StoreFloat(float f) { m_write.storeFloat(f); return *this; }
    MemoryStream& StoreDouble(double f) { m_write.storeDouble(f); return *this; }
    MemoryStream& StoreBuffer(const void* buffer, uint32_t size) { m_write.storeBuffer(buffer, size); return *this; }

    // Reads the bytes written so far; valid while this stream lives and is not written to.
    void CreateReadStream(MemoryReadStream& out) const { out.Reset(m_write.GetBuffer(), m_write.GetSize()); }
    // What cooking writes into.
    MemoryWriteStream& GetWriteStream() { return m_write; }
    const MemoryWriteStream& GetWriteStream() const { return m_write; }

    // Null when memory runs out.
    MemoryStream* Clone() const;

private:
    MemoryWriteStream m_write;
};
}
