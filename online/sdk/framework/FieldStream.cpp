/*
 * Encodes and decodes fields over a byte array the caller owns, using two cursors: puts advance
 * writeMark, gets advance readPosition and stop at writeMark. Writer and reader hold just a
 * reference to the FieldBuffer, so the cursors and the error code are shared by everything built
 * on it. Nothing in the bytes tells a field's type, so fields must be read in the order and widths
 * in which they were written.
 */
#include "online/sdk/framework/FieldStream.h"

#include <cstring>

namespace Vosk
{
namespace
{
constexpr uint32_t FieldLengthBias = 0x80000000u;
}

FieldBuffer::FieldBuffer(void* data, uint32_t size, uint32_t filled)
    : bytes(static_cast<uint8_t*>(data)), capacity(size), writeMark(filled <= size ? filled : size), limit(size)
{
}

void FieldBuffer::PutNumber(uint32_t value, uint32_t byteCount)
{
    if (error != 0)
        return;
    // The unsigned subtraction cannot wrap while writeMark stays within capacity, which the
    // constructor's clamp and this check in both puts maintain.
    if (byteCount > capacity - writeMark)
    {
        error = FieldErrorPastEnd;
        return;
    }
    // Highest byte first: 0x1234 in two bytes is shifted by 8 and then by 0, storing 0x12 and
    // 0x34.
    for (uint32_t i = 0; i < byteCount; ++i)
        bytes[writeMark + i] = static_cast<uint8_t>(value >> (8 * (byteCount - 1 - i)));
    writeMark += byteCount;
}

void FieldBuffer::PutBytes(const void* data, uint32_t length)
{
    if (error != 0)
        return;
    if (length > capacity - writeMark)
    {
        error = FieldErrorPastEnd;
        return;
    }
    if (length > 0)
        std::memcpy(bytes + writeMark, data, length);
    writeMark += length;
}

void FieldWriter::PutShort(uint32_t value)
{
    m_buffer.PutNumber(value & 0xFFFFu, 2);
}

void FieldWriter::PutLong(uint32_t value)
{
    m_buffer.PutNumber(value, 4);
}

void FieldWriter::PutText(const void* bytes, uint32_t length)
{
    // Taken before the prefix is written, so a body without room also takes back its four prefix
    // bytes. The error stays set, which turns later puts into no-ops.
    const uint32_t savedMark = m_buffer.writeMark;
    const uint32_t savedRead = m_buffer.readPosition;
    // A length of 2^31 or more has no biased form.
    if (length >= FieldLengthBias)
    {
        if (m_buffer.error == 0)
            m_buffer.error = FieldErrorPastEnd;
        return;
    }
    m_buffer.PutNumber(length + FieldLengthBias, 4);
    m_buffer.PutBytes(bytes, length);
    if (m_buffer.error == 0)
        return;
    // A text that did not fit leaves no half field behind.
    if (savedMark <= m_buffer.limit && savedRead <= m_buffer.limit)
    {
        m_buffer.writeMark = savedMark;
        m_buffer.readPosition = savedRead;
    }
    else
        m_buffer.error = FieldErrorMarks;
}

void FieldWriter::PutString(const char* text)
{
    PutText(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

uint32_t FieldReader::Remaining() const
{
    return m_buffer.writeMark > m_buffer.readPosition ? m_buffer.writeMark - m_buffer.readPosition : 0;
}

bool FieldReader::GetShort(uint16_t& value)
{
    value = 0;
    if (Remaining() < 2)
        m_buffer.error = FieldErrorPastEnd;
    if (m_buffer.error != 0)
        return false;
    const uint8_t* p = m_buffer.bytes + m_buffer.readPosition;
    value = static_cast<uint16_t>((p[0] << 8) | p[1]);
    m_buffer.readPosition += 2;
    return true;
}

bool FieldReader::GetLong(uint32_t& value)
{
    value = 0;
    if (Remaining() < 4)
        m_buffer.error = FieldErrorPastEnd;
    if (m_buffer.error != 0)
        return false;
    const uint8_t* p = m_buffer.bytes + m_buffer.readPosition;
    value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    m_buffer.readPosition += 4;
    return true;
}

bool FieldReader::GetBiasedLong(int32_t& value)
{
    uint32_t raw = 0;
    const bool read = GetLong(raw);
    // 0x80000003 yields 3, while a raw value below the bias, such as 5, comes out negative;
    // GetText relies on that sign.
    value = static_cast<int32_t>(raw - FieldLengthBias);
    return read;
}

bool FieldReader::GetBytes(void* destination, uint32_t count)
{
    if (Remaining() < count)
    {
        m_buffer.error = FieldErrorPastEnd;
        return false;
    }
    if (count > 0)
        std::memcpy(destination, m_buffer.bytes + m_buffer.readPosition, count);
    m_buffer.readPosition += count;
    return true;
}

bool FieldReader::GetText(char* destination, uint32_t capacity)
{
    if (destination)
        destination[0] = 0;
    int32_t length = 0;
    if (!GetBiasedLong(length))
        return false;
    // A prefix below the bias is no length at all: it must not be read as a huge one.
    if (length < 0 || static_cast<uint32_t>(length) > Remaining())
    {
        m_buffer.error = FieldErrorPastEnd;
        return false;
    }
    // With capacity 4 and a text of 10 bytes, 4 are copied, the terminator goes to index 4 and the
    // cursor still moves by 10, so the next field starts in the right place. A null destination
    // skips the text.
    const uint32_t kept = static_cast<uint32_t>(length) < capacity ? static_cast<uint32_t>(length) : capacity;
    if (destination)
    {
        if (kept > 0)
            std::memcpy(destination, m_buffer.bytes + m_buffer.readPosition, kept);
        destination[kept] = 0;
    }
    m_buffer.readPosition += static_cast<uint32_t>(length);
    return true;
}
}
