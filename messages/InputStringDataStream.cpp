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

void InputStringDataStream::SetText(std::u16string_view text)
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
    while (m_position < m_text.size() && IsWhiteSpace(m_text[m_position]))
        ++m_position;
    if (m_position == m_text.size())
    {
        m_state = State::Failed;
        return false;
    }
    return true;
}

void InputStringDataStream::Advance(size_t count)
{
    m_position += count;
    if (m_position >= m_text.size())
        m_state = State::EndReached;
}

template <class T>
void InputStringDataStream::ReadNumber(T& value)
{
    if (!BeginRead())
        return;
    T scanned{};
    const YDBase::NumberScan scan =
        YDBase::ScanDecimal(m_text.data() + m_position, m_text.size() - m_position, scanned);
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

std::u16string_view InputStringDataStream::ReadDelimited(char16_t delimiter)
{
    const size_t begin = m_position;
    size_t count = 0;
    for (;;)
    {
        if (m_position + count == m_text.size())
        {
            Advance(count);
            return m_text.substr(begin, count);
        }
        if (m_text[m_position + count] == delimiter)
        {
            Advance(count + 1);
            return m_text.substr(begin, count);
        }
        if (count == MaxTextRead)
        {
            m_position += count;
            m_state = State::Failed;
            return m_text.substr(begin, count);
        }
        ++count;
    }
}

std::u16string_view InputStringDataStream::ReadStringView()
{
    if (!BeginRead())
        return {};
    if (m_text[m_position] == u'"')
    {
        Advance(1);
        if (m_state == State::EndReached)
            return {};
        return ReadDelimited(u'"');
    }
    size_t count = 0;
    while (m_position + count < m_text.size() && !IsWhiteSpace(m_text[m_position + count]))
        ++count;
    const std::u16string_view word = m_text.substr(m_position, count);
    Advance(count);
    return word;
}

void InputStringDataStream::ReadString(YDBase::YDString& value)
{
    const std::u16string_view text = ReadStringView();
    value.assign(text.data(), static_cast<uint32_t>(text.size()));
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
    if (m_state != State::Good || m_position == m_text.size())
    {
        m_state = State::Failed;
        value.clear();
        return;
    }
    const std::u16string_view line = ReadDelimited(u'\n');
    value.assign(line.data(), static_cast<uint32_t>(line.size()));
}
}
