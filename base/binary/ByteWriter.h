#pragma once
// A little-endian writer that appends to, or overwrites inside, a byte vector it does not own.
// Writing at the position grows the vector as needed; writing at an absolute offset only ever
// touches bytes that exist, so that a patch of an offset written earlier cannot grow the file.

#include "base/binary/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace YDBase
{
class ByteWriter
{
public:
    explicit ByteWriter(std::vector<uint8_t>& bytes) : m_bytes(&bytes), m_position(bytes.size()) {}

    size_t Position() const { return m_position; }
    size_t Size() const { return m_bytes->size(); }

    // Moves the position; a position past the end grows the vector with zeros when next written.
    void Seek(size_t position) { m_position = position; }

    template <BinaryValue T>
    void Write(T value)
    {
        uint8_t* p = Reserve(sizeof(T));
        StoreLE<T>(p, value);
    }

    void WriteBytes(const void* data, size_t count)
    {
        if (count == 0)
            return;
        uint8_t* p = Reserve(count);
        std::memcpy(p, data, count);
    }

    // Writes `count` copies of `value`.
    void Fill(uint8_t value, size_t count)
    {
        if (count == 0)
            return;
        uint8_t* p = Reserve(count);
        std::memset(p, value, count);
    }

    // Pads with `fill` up to the next multiple of `alignment` (a power of two or any positive
    // number); returns the number of bytes written.
    size_t Align(size_t alignment, uint8_t fill)
    {
        if (alignment <= 1)
            return 0;
        const size_t pad = (alignment - m_position % alignment) % alignment;
        Fill(fill, pad);
        return pad;
    }

    // Overwrites a value at an absolute offset; false, and nothing written, when it does not lie
    // wholly inside the bytes written so far.
    template <BinaryValue T>
    bool WriteAt(uint64_t offset, T value)
    {
        if (offset > m_bytes->size() || sizeof(T) > m_bytes->size() - offset)
            return false;
        StoreLE<T>(m_bytes->data() + offset, value);
        return true;
    }

private:
    uint8_t* Reserve(size_t count)
    {
        if (m_position + count > m_bytes->size())
        {
            // A gap left by a Seek past the end reads as zeros.
            const size_t oldSize = m_bytes->size();
            m_bytes->resize(m_position + count);
            if (m_position > oldSize)
                std::memset(m_bytes->data() + oldSize, 0, m_position - oldSize);
        }
        uint8_t* p = m_bytes->data() + m_position;
        m_position += count;
        return p;
    }

    std::vector<uint8_t>* m_bytes;
    size_t m_position;
};
}
