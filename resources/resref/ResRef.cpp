/*
 * Holds a name as a block of 32 bytes that is filled, folded and compared as a whole. The text
 * setters clear the block first and then write at most 32 characters, so whatever lies past the
 * copied part is zero. The comparisons and the conversions back to text rely on that padding,
 * since a full name has no terminator of its own.
 */
#include "resources/resref/ResRef.h"

#include "base/text/YDString.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(ResRef) == 65, "stored structures embed the 65-byte name");

namespace
{
constexpr char FoldAscii(char c)
{
    // 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'; digits, underscores and bytes above 127 pass
    // unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}

ResRef::ResRef() noexcept
{
    std::memset(m_scratch, 0, sizeof(m_scratch));
    std::memset(m_name, 0, sizeof(m_name));
}

ResRef::ResRef(const char16_t* text) noexcept : ResRef()
{
    SetFromWide(text);
}

ResRef::ResRef(const YDBase::YDString& text) noexcept : ResRef()
{
    SetFromString(text);
}

ResRef ResRef::ResRefFromNarrow(const char* text) noexcept
{
    ResRef name;
    name.SetFromNarrow(text);
    return name;
}

void ResRef::SetFromNarrow(const char* text) noexcept
{
    Clear();
    if (!text)
        return;
    for (uint32_t i = 0; i < MaxLength && text[i] != 0; ++i)
        m_name[i] = FoldAscii(text[i]);
}

void ResRef::SetFromWide(const char16_t* text) noexcept
{
    Clear();
    if (!text)
        return;
    // The cut to a byte comes before the fold: U+0141 becomes 0x41, 'A', and is stored as 'a'.
    for (uint32_t i = 0; i < MaxLength && text[i] != 0; ++i)
        m_name[i] = FoldAscii(static_cast<char>(text[i] & 0xFF));
}

void ResRef::SetFromString(const YDBase::YDString& text) noexcept
{
    Clear();
    // The length, not a terminator, bounds the copy: an engine string may hold zero characters.
    const uint32_t n = std::min(MaxLength, text.Length());
    const char16_t* chars = text.c_str();
    for (uint32_t i = 0; i < n; ++i)
        m_name[i] = FoldAscii(static_cast<char>(chars[i] & 0xFF));
}

void ResRef::SetFromBytes(const void* bytes, uint8_t length) noexcept
{
    Clear();
    if (!bytes)
        return;
    // A length of 40 copies 32 bytes; a length of 5 copies 5 and leaves the other 27 zero.
    std::memcpy(m_name, bytes, std::min<uint32_t>(length, MaxLength));
}

void ResRef::ToLower(const ResRef& source) noexcept
{
    // Rewrites all 32 bytes without clearing first, so the source may be this same object.
    for (uint32_t i = 0; i < MaxLength; ++i)
        m_name[i] = FoldAscii(source.m_name[i]);
}

void ResRef::Clear() noexcept
{
    std::memset(m_name, 0, sizeof(m_name));
}

const char* ResRef::CStr() noexcept
{
    std::memcpy(m_scratch, m_name, MaxLength);
    m_scratch[MaxLength] = 0;
    return m_scratch;
}

YDBase::YDString ResRef::ToString() const
{
    // A local buffer keeps this const and leaves a pointer obtained from CStr intact.
    char text[MaxLength + 1];
    std::memcpy(text, m_name, MaxLength);
    text[MaxLength] = 0;
    YDBase::YDString result;
    result.AssignNarrowBytes(text);
    return result;
}

uint32_t ResRef::GetLength() const noexcept
{
    uint32_t n = 0;
    while (n < MaxLength && m_name[n] != 0)
        ++n;
    return n;
}

bool ResRef::operator==(const ResRef& other) const noexcept
{
    // Bytes after the first zero count too, so names set from stored bytes can differ here
    // although CStr shows the same text.
    return std::memcmp(m_name, other.m_name, MaxLength) == 0;
}

bool ResRef::EqualsText(const YDBase::YDString& text) const
{
    const YDBase::YDStringNarrow bytes = text.ToNarrow();
    // The terminator of the narrow text takes part, so a text that is a prefix of the name fails.
    const uint32_t n = std::min<uint32_t>(bytes.Length() + 1, MaxLength);
    return std::memcmp(bytes.c_str(), m_name, n) == 0;
}

int ResRef::CompareNoCase(const char* text) const noexcept
{
    if (!text)
        text = "";
    // Neither side is read past its end: where one stops first the characters differ, where both
    // stop the loop returns. The result tells equality only and cannot order names.
    for (uint32_t i = 0; i < MaxLength; ++i)
    {
        const char a = FoldAscii(m_name[i]);
        const char b = FoldAscii(text[i]);
        if (a != b)
            return 1;
        if (a == 0)
            return 0;
    }
    return 0;
}
