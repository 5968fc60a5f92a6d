#pragma once
// A bounds-checked little-endian reader over bytes it does not own. Every reader of outside data
// goes through it, so that an offset or count taken from a file can never reach past the bytes:
// positions and extents are checked in 64 bits, a read that does not fit fails and leaves the
// output alone, and nothing is ever cast onto the bytes.

#include "base/binary/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace YDBase
{
class ByteReader
{
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0)
    {
    }
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_size - m_position; }
    // False once any read, skip or seek has failed; a failed step never moves the position.
    bool Ok() const { return m_ok; }

    // Whether `count` bytes at `offset` lie inside. Both are taken in 64 bits so that a 32-bit
    // offset plus a 32-bit size from a file cannot wrap around.
    bool Contains(uint64_t offset, uint64_t count) const
    {
        return offset <= m_size && count <= m_size - offset;
    }

    bool Seek(uint64_t position)
    {
        if (position > m_size)
            return Fail();
        m_position = static_cast<size_t>(position);
        return true;
    }

    bool Skip(uint64_t count)
    {
        if (!Contains(m_position, count))
            return Fail();
        m_position += static_cast<size_t>(count);
        return true;
    }

    // Reads a value at the position and moves past it.
    template <BinaryValue T>
    bool Read(T& out)
    {
        if (!TryReadAt(m_position, out))
            return Fail();
        m_position += sizeof(T);
        return true;
    }

    template <BinaryValue T>
    T Read()
    {
        T value{};
        Read(value);
        return value;
    }

    bool ReadBytes(void* out, uint64_t count)
    {
        if (!Contains(m_position, count))
            return Fail();
        if (count != 0)
            std::memcpy(out, m_data + m_position, static_cast<size_t>(count));
        m_position += static_cast<size_t>(count);
        return true;
    }

    // Reads a value at an absolute offset without moving the position or touching Ok(); false, and
    // the output untouched, when it does not lie inside.
    template <BinaryValue T>
    bool TryReadAt(uint64_t offset, T& out) const
    {
        if (!Contains(offset, sizeof(T)))
            return false;
        out = LoadLE<T>(m_data + offset);
        return true;
    }

    // The value at an absolute offset, or the fallback.
    template <BinaryValue T>
    T ReadAt(uint64_t offset, T fallback) const
    {
        TryReadAt(offset, fallback);
        return fallback;
    }

    // The bytes at offset, or an empty span when they do not all lie inside.
    std::span<const uint8_t> BytesAt(uint64_t offset, uint64_t count) const
    {
        if (!Contains(offset, count))
            return {};
        return {m_data + offset, static_cast<size_t>(count)};
    }

private:
    bool Fail()
    {
        m_ok = false;
        return false;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
    bool m_ok = true;
};
}
