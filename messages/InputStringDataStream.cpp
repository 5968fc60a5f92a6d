#include "messages/InputStringDataStream.h"

#include "base/text/NumberScanner.h"

namespace Messages
{
namespace
{
bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
}

void InputStringDataStream::SetText(const YDBase::YDString& text)
{
    m_text = text;
    m_position = 0;
    m_state = State::Good;
}

bool InputStringDataStream::BeginRead()
{
    if (m_state != State::Good)
    {
        m_state = State::Failed;
        return false;
    }
    while (m_position < m_text.Length() && IsWhiteSpace(m_text[m_position]))
        ++m_position;
    if (m_position == m_text.Length())
    {
        m_state = State::Failed;
        return false;
    }
    return true;
}

void InputStringDataStream::Advance(size_t count)
{
    m_position += count;
    if (m_position >= m_text.Length())
        m_state = State::EndReached;
}

template <class T>
void InputStringDataStream::ReadNumber(T& value)
{
    if (!BeginRead())
        return;
    T scanned{};
    const YDBase::NumberScan scan =
        YDBase::ScanDecimal(m_text.c_str() + m_position, m_text.Length() - m_position, scanned);
    if (scan.result != YDBase::NumberScanResult::Ok)
    {
        m_state = State::Failed;
        return;
    }
    value = scanned;
    Advance(scan.length);
}

void InputStringDataStream::ReadFloat4(float (&values)[4])
{
    for (float& value : values)
        ReadFloat(value);
}

void InputStringDataStream::ReadInt4(int32_t (&values)[4])
{
    for (int32_t& value : values)
        ReadInt(value);
}

void InputStringDataStream::ReadInt2(int32_t (&values)[2])
{
    for (int32_t& value : values)
        ReadInt(value);
}

bool InputStringDataStream::ReadDelimited(char16_t delimiter, YDBase::YDString& value)
{
    const size_t begin = m_position;
    size_t count = 0;
    for (;;)
    {
        if (m_position + count == m_text.Length())
        {
            value.assign(m_text.c_str() + begin, static_cast<uint32_t>(count));
            Advance(count);
            return true;
        }
        if (m_text[m_position + count] == delimiter)
        {
            value.assign(m_text.c_str() + begin, static_cast<uint32_t>(count));
            Advance(count + 1);
            return true;
        }
        if (count == MaxTextRead)
        {
            value.assign(m_text.c_str() + begin, static_cast<uint32_t>(count));
            m_position += count;
            m_state = State::Failed;
            return false;
        }
        ++count;
    }
}

void InputStringDataStream::ReadString(YDBase::YDString& value)
{
    if (!BeginRead())
    {
        value.clear();
        return;
    }
    if (m_text[m_position] == u'"')
    {
        Advance(1);
        if (m_state == State::EndReached)
            value.clear();
        else
            ReadDelimited(u'"', value);
        return;
    }
    size_t count = 0;
    while (m_position + count < m_text.Length() && !IsWhiteSpace(m_text[m_position + count]))
        ++count;
    value.assign(m_text.c_str() + m_position, static_cast<uint32_t>(count));
    Advance(count);
}

void InputStringDataStream::ReadChar(char16_t& value)
{
    if (!BeginRead())
        return;
    value = m_text[m_position];
    Advance(1);
}

void InputStringDataStream::ReadFloat(float& value)
{
    ReadNumber(value);
}

void InputStringDataStream::ReadUnsignedInt(uint32_t& value)
{
    ReadNumber(value);
}

void InputStringDataStream::ReadInt(int32_t& value)
{
    ReadNumber(value);
}

void InputStringDataStream::ReadUnsignedShort(uint16_t& value)
{
    ReadNumber(value);
}

void InputStringDataStream::ReadShort(int16_t& value)
{
    ReadNumber(value);
}

void InputStringDataStream::ReadUnsignedChar(uint8_t& value)
{
    uint32_t wide = 0;
    ReadNumber(wide);
    value = static_cast<uint8_t>(wide);
}

void InputStringDataStream::ReadBool(bool& value)
{
    int32_t number = 0;
    ReadNumber(number);
    if (m_state == State::Failed)
        return;
    if (number == 0 || number == 1)
        value = number == 1;
    else
        m_state = State::Failed;
}

void InputStringDataStream::ReadLine(YDBase::YDString& value)
{
    if (m_state != State::Good || m_position == m_text.Length())
    {
        m_state = State::Failed;
        value.clear();
        return;
    }
    ReadDelimited(u'\n', value);
}
}
