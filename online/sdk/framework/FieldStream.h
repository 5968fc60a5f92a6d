#pragma once
// The framework's field stream: a writer and a reader over one byte buffer, with which the
// serialisable objects of a transaction record put and take their fields. Numbers are big-endian;
// a text is its length n as the 32-bit number n + 2^31 and then its bytes. The first error sticks
// in the buffer and every later number read yields 0, so a caller checks one code after a whole
// object: -1004 a field runs past the end of the buffer, -1002 the writer could not restore its
// marks after a failed text.

#include <cstdint>

namespace Vosk
{
constexpr int32_t FieldErrorPastEnd = -1004;
constexpr int32_t FieldErrorMarks = -1002;

struct FieldBuffer
{
    // A buffer to write into (filled 0) or to read from (filled = the bytes there).
    FieldBuffer(void* bytes, uint32_t capacity, uint32_t filled = 0);

    uint8_t* bytes = nullptr;
    uint32_t capacity = 0;
    uint32_t writeMark = 0;
    uint32_t readPosition = 0;
    // The writer's marks never go beyond it (the capacity).
    uint32_t limit = 0;
    int32_t error = 0;

    // The put operations: big-endian numbers of 2 or 4 bytes, and bytes; -1004 without room.
    void PutNumber(uint32_t value, uint32_t byteCount);
    void PutBytes(const void* data, uint32_t length);
};

class FieldWriter
{
public:
    explicit FieldWriter(FieldBuffer& buffer) : m_buffer(buffer) {}
    void PutShort(uint32_t value);
    void PutLong(uint32_t value);
    void PutText(const void* bytes, uint32_t length);
    // A null text is the empty one.
    void PutString(const char* text);

private:
    FieldBuffer& m_buffer;
};

class FieldReader
{
public:
    explicit FieldReader(FieldBuffer& buffer) : m_buffer(buffer) {}
    // False (and 0) when the field is not there or an error came before.
    bool GetShort(uint16_t& value);
    bool GetLong(uint32_t& value);
    // GetLong less 2^31 (a failed read yields -2^31).
    bool GetBiasedLong(int32_t& value);
    bool GetBytes(void* destination, uint32_t count);
    // The first `capacity` bytes of a text into `destination`, which holds capacity + 1 bytes and
    // is always terminated; the rest of a longer text is passed over. Emptied on failure.
    bool GetText(char* destination, uint32_t capacity);
    uint32_t Remaining() const;

private:
    FieldBuffer& m_buffer;
};
}
