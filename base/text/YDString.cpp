#include "base/text/YDString.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/text/StringBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace YDBase
{
constinit const YDString EmptyString;
constinit const YDString EmptyStringAlt;

namespace TextDetail
{
// ---------------------------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------------------------

template <class CharT, uint32_t InPlace>
uint32_t StringStorage<CharT, InPlace>::GrownCapacity(uint32_t oldCapacity, uint32_t n) noexcept
{
    constexpr uint32_t MaxLength = 0x7FFFFFFEu;
    uint32_t capacity = n | InPlaceCapacity;
    if (capacity > MaxLength)
        return MaxLength;
    // Grow by half at least, so that a text appended to piece by piece is copied a logarithmic
    // number of times; rounding up to the in-place mask keeps heap sizes on the pool's steps.
    if (oldCapacity / 2 > capacity / 3)
        capacity = oldCapacity <= MaxLength - oldCapacity / 2 ? oldCapacity + oldCapacity / 2 : MaxLength;
    return capacity;
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::Release() noexcept
{
    if (IsHeap())
        FreeTextBuffer(m_heap);
    m_inPlace[0] = CharT(0);
    m_length = 0;
    m_capacity = InPlaceCapacity;
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::Reallocate(uint32_t newCapacity)
{
    CharT* old = Data();
    const bool wasHeap = IsHeap();
    if (newCapacity <= InPlaceCapacity)
    {
        if (!wasHeap)
            return;
        CharT* heap = m_heap;
        std::memcpy(m_inPlace, heap, (size_t(m_length) + 1) * sizeof(CharT));
        FreeTextBuffer(heap);
        m_capacity = InPlaceCapacity;
        return;
    }
    CharT* buffer = AllocateTextBuffer<CharT>(newCapacity);
    std::memcpy(buffer, old, (size_t(m_length) + 1) * sizeof(CharT));
    if (wasHeap)
        FreeTextBuffer(old);
    m_heap = buffer;
    m_capacity = newCapacity;
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::Reserve(uint32_t n)
{
    CheckLength(n);
    if (n > m_capacity)
        Reallocate(GrownCapacity(m_capacity, n));
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::Assign(const CharT* text, uint32_t n)
{
    CheckLength(n);
    if (n <= m_capacity)
    {
        // memmove: the text may be a part of this very string.
        if (n > 0)
            std::memmove(Data(), text, size_t(n) * sizeof(CharT));
        SetLengthRaw(n);
        return;
    }
    const uint32_t capacity = GrownCapacity(m_capacity, n);
    CharT* buffer = AllocateTextBuffer<CharT>(capacity);
    std::memcpy(buffer, text, size_t(n) * sizeof(CharT));
    if (IsHeap())
        FreeTextBuffer(m_heap);
    m_heap = buffer;
    m_capacity = capacity;
    SetLengthRaw(n);
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::AppendGrowing(const CharT* text, uint32_t n)
{
    if (n > 0x7FFFFFFEu - m_length)
        LengthOverflow();
    const uint32_t total = m_length + n;
    // The old buffer is released only after the copy: `text` may lie inside it.
    const uint32_t capacity = GrownCapacity(m_capacity, total);
    CharT* buffer = AllocateTextBuffer<CharT>(capacity);
    std::memcpy(buffer, Data(), size_t(m_length) * sizeof(CharT));
    std::memcpy(buffer + m_length, text, size_t(n) * sizeof(CharT));
    if (IsHeap())
        FreeTextBuffer(m_heap);
    m_heap = buffer;
    m_capacity = capacity;
    SetLengthRaw(total);
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::Splice(uint32_t position, uint32_t count, const CharT* text, uint32_t n)
{
    const CharT* data = Data();
    if (n > 0 && text + n > data && text < data + m_capacity + 1)
    {
        // The replacement is a part of this string: work from a copy.
        StringStorage copy;
        copy.Assign(text, n);
        Splice(position, count, copy.Data(), n);
        return;
    }
    const uint32_t tail = m_length - position - count;
    if (n > count && n - count > 0x7FFFFFFEu - m_length)
        LengthOverflow();
    const uint32_t total = m_length - count + n;
    if (total <= m_capacity)
    {
        CharT* d = Data();
        std::memmove(d + position + n, d + position + count, size_t(tail) * sizeof(CharT));
        if (n > 0)
            std::memcpy(d + position, text, size_t(n) * sizeof(CharT));
        SetLengthRaw(total);
        return;
    }
    const uint32_t capacity = GrownCapacity(m_capacity, total);
    CharT* buffer = AllocateTextBuffer<CharT>(capacity);
    std::memcpy(buffer, data, size_t(position) * sizeof(CharT));
    if (n > 0)
        std::memcpy(buffer + position, text, size_t(n) * sizeof(CharT));
    std::memcpy(buffer + position + n, data + position + count, size_t(tail) * sizeof(CharT));
    if (IsHeap())
        FreeTextBuffer(m_heap);
    m_heap = buffer;
    m_capacity = capacity;
    SetLengthRaw(total);
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::ShrinkToFit()
{
    if (!IsHeap())
        return;
    const uint32_t wanted = m_length | InPlaceCapacity;
    if (wanted < m_capacity)
        Reallocate(wanted);
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::MoveFrom(StringStorage& other) noexcept
{
    if (&other == this)
        return;
    Release();
    if (other.IsHeap())
        m_heap = other.m_heap;
    else
        std::memcpy(m_inPlace, other.m_inPlace, sizeof(m_inPlace));
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    other.m_inPlace[0] = CharT(0);
    other.m_length = 0;
    other.m_capacity = InPlaceCapacity;
}

template <class CharT, uint32_t InPlace>
void StringStorage<CharT, InPlace>::Swap(StringStorage& other) noexcept
{
    StringStorage temp;
    temp.MoveFrom(*this);
    MoveFrom(other);
    other.MoveFrom(temp);
}

template class StringStorage<char16_t, 8>;
template class StringStorage<char, 16>;
}

// ---------------------------------------------------------------------------------------------
// YDString
// ---------------------------------------------------------------------------------------------

using TextDetail::CheckLength;
using TextDetail::TextLength;
using size_type = YDString::size_type;

namespace
{
inline char16_t FoldCase(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
}

bool EqualFolded(const char16_t* a, const char16_t* b, size_type n)
{
    for (size_type i = 0; i < n; ++i)
    {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

bool EqualExact(const char16_t* a, const char16_t* b, size_type n)
{
    // Most compared texts are short names, where a call to memcmp costs more than the loop.
    if (n <= 16)
    {
        for (size_type i = 0; i < n; ++i)
        {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
    return std::memcmp(a, b, size_t(n) * sizeof(char16_t)) == 0;
}

// The head and tail comparisons share one length rule: a text of n or more characters compares
// its first (last) n characters against an other text that must have n too; a shorter text must
// match the other whole.
bool EdgeEquals(const char16_t* a, size_type aLength, const char16_t* b, size_type bLength, size_type n,
                bool tail, bool (*equal)(const char16_t*, const char16_t*, size_type))
{
    if (aLength >= n)
    {
        if (bLength < n)
            return false;
        return tail ? equal(a + aLength - n, b + bLength - n, n) : equal(a, b, n);
    }
    return aLength == bLength && equal(a, b, aLength);
}

inline int ToPosition(size_t p)
{
    return p == std::u16string_view::npos ? -1 : static_cast<int>(p);
}

inline std::u16string_view View(const char16_t* text)
{
    return text ? std::u16string_view(text, TextLength(text)) : std::u16string_view();
}
}

YDString::YDString(const char16_t* text)
{
    m_storage.Assign(text, TextLength(text));
}

YDString::YDString(const char16_t* text, size_type count)
{
    m_storage.Assign(text, TextLength(text, count));
}

YDString::YDString(const YDString& other)
{
    m_storage.Assign(other.data(), other.size());
}

YDString::YDString(YDString&& other) noexcept
{
    m_storage.MoveFrom(other.m_storage);
}

YDString::YDString(const char* text)
{
    AssignNarrowBytes(text);
}

YDString::YDString(const char* text, size_type count)
{
    const size_type n = TextLength(text, count);
    m_storage.Reserve(n);
    char16_t* d = m_storage.Data();
    for (size_type i = 0; i < n; ++i)
        d[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(text[i])));
    m_storage.SetLengthRaw(n);
}

YDString& YDString::operator=(const YDString& other)
{
    if (&other != this)
        m_storage.Assign(other.data(), other.size());
    return *this;
}

YDString& YDString::operator=(YDString&& other) noexcept
{
    m_storage.MoveFrom(other.m_storage);
    return *this;
}

YDString& YDString::operator=(const char16_t* text)
{
    m_storage.Assign(text, TextLength(text));
    return *this;
}

YDString& YDString::assign(const char16_t* text)
{
    return *this = text;
}

YDString& YDString::assign(const char16_t* text, size_type count)
{
    m_storage.Assign(text, TextLength(text, count));
    return *this;
}

void YDString::AssignNarrowBytes(const char* bytes)
{
    *this = YDString(bytes, npos);
}

void YDString::SetLength(size_type n)
{
    const size_type old = size();
    if (n > old)
    {
        m_storage.Reserve(n);
        std::fill(data() + old, data() + n, char16_t(0));
    }
    m_storage.SetLengthRaw(n);
}

// --- Concatenation ---

namespace
{
YDString Concatenate(const char16_t* a, size_type aLength, const char16_t* b, size_type bLength)
{
    if (bLength > YDString::MaxLength - aLength)
        TextDetail::LengthOverflow();
    YDString result;
    result.reserve(aLength + bLength);
    result.append(a, aLength);
    result.append(b, bLength);
    return result;
}
}

YDString operator+(const YDString& a, const YDString& b)
{
    return Concatenate(a.data(), a.size(), b.data(), b.size());
}

YDString operator+(const YDString& a, const char16_t* b)
{
    return Concatenate(a.data(), a.size(), b, TextLength(b));
}

YDString operator+(const char16_t* a, const YDString& b)
{
    return Concatenate(a, TextLength(a), b.data(), b.size());
}

YDString YDString::ConcatInt(int value) const
{
    YDString result(*this);
    result.AppendInt(value);
    return result;
}

YDString YDString::ConcatInt(unsigned value) const
{
    YDString result(*this);
    result.AppendUnsigned(value);
    return result;
}

YDString YDString::ConcatChar(char16_t c) const
{
    return Concatenate(data(), size(), &c, 1);
}

YDString& YDString::operator+=(const YDString& other)
{
    m_storage.Append(other.data(), other.size());
    return *this;
}

YDString& YDString::operator+=(const char16_t* text)
{
    m_storage.Append(text, TextLength(text));
    return *this;
}

YDString& YDString::operator+=(char16_t c)
{
    m_storage.Append(&c, 1);
    return *this;
}

YDString& YDString::append(const char16_t* text, size_type count)
{
    m_storage.Append(text, text ? count : 0);
    return *this;
}

YDString& YDString::append(size_type count, char16_t c)
{
    const size_type old = size();
    if (count > MaxLength - old)
        TextDetail::LengthOverflow();
    m_storage.Reserve(old + count);
    std::fill(data() + old, data() + old + count, c);
    m_storage.SetLengthRaw(old + count);
    return *this;
}

void YDString::push_back(char16_t c)
{
    m_storage.Append(&c, 1);
}

void YDString::Insert(size_type position, const YDString& text)
{
    if (position <= size())
        m_storage.Splice(position, 0, text.data(), text.size());
}

void YDString::Insert(size_type position, const char16_t* text)
{
    if (position <= size())
        m_storage.Splice(position, 0, text, TextLength(text));
}

YDString& YDString::erase(size_type position, size_type count)
{
    if (position <= size())
        m_storage.Splice(position, std::min(count, size() - position), nullptr, 0);
    return *this;
}

// --- Comparison ---

bool YDString::operator==(const YDString& other) const noexcept
{
    return size() == other.size() && EqualExact(data(), other.data(), size());
}

bool YDString::operator==(const char16_t* text) const noexcept
{
    return View(text) == std::u16string_view(data(), size());
}

int YDString::compare(const YDString& other) const noexcept
{
    return std::u16string_view(data(), size()).compare(std::u16string_view(other.data(), other.size()));
}

int YDString::compare(const char16_t* text) const noexcept
{
    return std::u16string_view(data(), size()).compare(View(text));
}

bool YDString::EqualsNoCase(const YDString& other) const noexcept
{
    return size() == other.size() && EqualFolded(data(), other.data(), size());
}

bool YDString::EqualsNoCase(const char16_t* text) const noexcept
{
    const size_type n = TextLength(text);
    return size() == n && EqualFolded(data(), text, n);
}

bool YDString::HeadEqualsNoCase(const YDString& other, size_type n) const noexcept
{
    return EdgeEquals(data(), size(), other.data(), other.size(), n, false, EqualFolded);
}

bool YDString::HeadEqualsNoCase(const char16_t* text, size_type n) const noexcept
{
    return EdgeEquals(data(), size(), text, TextLength(text), n, false, EqualFolded);
}

bool YDString::HeadEquals(const YDString& other, size_type n) const noexcept
{
    return EdgeEquals(data(), size(), other.data(), other.size(), n, false, EqualExact);
}

bool YDString::HeadEquals(const char16_t* text, size_type n) const noexcept
{
    return EdgeEquals(data(), size(), text, TextLength(text), n, false, EqualExact);
}

bool YDString::TailEquals(const YDString& other, size_type n) const noexcept
{
    return EdgeEquals(data(), size(), other.data(), other.size(), n, true, EqualExact);
}

bool YDString::TailEquals(const char16_t* text, size_type n) const noexcept
{
    return EdgeEquals(data(), size(), text, TextLength(text), n, true, EqualExact);
}

bool YDString::TailEqualsNoCase(const YDString& other, size_type n) const noexcept
{
    return EdgeEquals(data(), size(), other.data(), other.size(), n, true, EqualFolded);
}

bool YDString::TailEqualsNoCase(const char16_t* text, size_type n) const noexcept
{
    return EdgeEquals(data(), size(), text, TextLength(text), n, true, EqualFolded);
}

// --- Search ---

int YDString::Find(const YDString& needle, size_type from) const noexcept
{
    if (from > size())
        return -1;
    return ToPosition(std::u16string_view(data(), size()).find(std::u16string_view(needle.data(), needle.size()), from));
}

int YDString::Find(const char16_t* needle, size_type from) const noexcept
{
    if (from > size())
        return -1;
    return ToPosition(std::u16string_view(data(), size()).find(View(needle), from));
}

int YDString::Find(char16_t c, size_type from) const noexcept
{
    if (from >= size())
        return -1;
    return ToPosition(std::u16string_view(data(), size()).find(c, from));
}

int YDString::ReverseFind(const char16_t* needle) const noexcept
{
    return ToPosition(std::u16string_view(data(), size()).rfind(View(needle)));
}

int YDString::ReverseFind(char16_t c) const noexcept
{
    return ToPosition(std::u16string_view(data(), size()).rfind(c));
}

int YDString::FindFirstOf(const char16_t* set, size_type from) const noexcept
{
    return ToPosition(std::u16string_view(data(), size()).find_first_of(View(set), from));
}

int YDString::FindFirstNotOf(const char16_t* set, size_type from) const noexcept
{
    return ToPosition(std::u16string_view(data(), size()).find_first_not_of(View(set), from));
}

int YDString::FindLastOf(const char16_t* set, size_type from) const noexcept
{
    return ToPosition(std::u16string_view(data(), size()).find_last_of(View(set), from));
}

int YDString::FindLastNotOf(const char16_t* set, size_type from) const noexcept
{
    return ToPosition(std::u16string_view(data(), size()).find_last_not_of(View(set), from));
}

// --- Substrings ---

bool YDString::Substring(YDString& out, size_type position, size_type count) const
{
    if (position > size())
    {
        QM_LOG(Error, u"YDString::Substring: position %u is past the end of a text of %u characters",
               position, size());
        out.clear();
        return false;
    }
    out.assign(data() + position, std::min(count, size() - position));
    return true;
}

YDString YDString::Left(size_type n) const
{
    return YDString(data(), std::min(n, size()));
}

YDString YDString::Right(size_type n) const
{
    const size_type k = std::min(n, size());
    return YDString(data() + size() - k, k);
}

YDString YDString::Mid(size_type position, size_type count) const
{
    if (position > size())
        return YDString();
    return YDString(data() + position, std::min(count, size() - position));
}

YDString YDString::Trim(const char16_t* set) const
{
    const int first = FindFirstNotOf(set, 0);
    if (first < 0)
        return YDString();
    const int last = FindLastNotOf(set, npos);
    return Mid(size_type(first), size_type(last - first + 1));
}

void YDString::Replace(size_type position, size_type count, const char16_t* replacement)
{
    if (position > size())
        return;
    m_storage.Splice(position, std::min(count, size() - position), replacement, TextLength(replacement));
}

int YDString::ReplaceFirst(const char16_t* find, const char16_t* replacement, size_type from)
{
    const int position = Find(find, from);
    if (position >= 0)
        m_storage.Splice(size_type(position), TextLength(find), replacement, TextLength(replacement));
    return position;
}

int YDString::ReplaceAll(const char16_t* find, const char16_t* replacement)
{
    // An empty search text is found again at every step: replacing it would never end.
    const size_type findLength = TextLength(find);
    if (findLength == 0)
        return 0;
    const size_type replacementLength = TextLength(replacement);
    int replaced = 0;
    size_type from = 0;
    for (;;)
    {
        const int position = ReplaceFirst(find, replacement, from);
        if (position < 0)
            break;
        ++replaced;
        from = size_type(position) + replacementLength;
    }
    return replaced;
}

void YDString::SplitParts(const char16_t* separators, PartSink sink, void* context) const
{
    const std::u16string_view set = View(separators);
    const char16_t* d = data();
    size_type start = 0;
    for (size_type i = 0; i < size(); ++i)
    {
        if (set.find(d[i]) == std::u16string_view::npos)
            continue;
        if (i > start)
            sink(context, d + start, i - start);
        start = i + 1;
    }
    if (start < size())
        sink(context, d + start, size() - start);
}

// --- Case and character filters ---

YDString YDString::ToUpper() const
{
    YDString result;
    ToUpper(result);
    return result;
}

void YDString::ToUpper(YDString& out) const
{
    out.assign(data(), size());
    for (char16_t& c : out)
    {
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 0x20);
    }
}

YDString YDString::ToLower() const
{
    YDString result;
    ToLower(result);
    return result;
}

void YDString::ToLower(YDString& out) const
{
    out.assign(data(), size());
    for (char16_t& c : out)
        c = FoldCase(c);
}

YDString YDString::ToIdentifier() const
{
    // Identifiers end up in fixed 64-character name fields.
    constexpr size_type MaxIdentifier = 63;
    YDString result;
    for (char16_t c : *this)
    {
        if (result.size() == MaxIdentifier)
            break;
        if (c == u'_' || TextDetail::IsLetterOrDigit(c))
            result.push_back(c);
    }
    return result;
}

bool YDString::FilterCharacters(bool lowerCase, bool allowMail, bool allowPunctuation)
{
    if (empty())
        return false;
    std::u16string_view base = lowerCase ? std::u16string_view(u"abcdefghijklmnopqrstuvwxyz0123456789'_-")
                                         : std::u16string_view(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    char16_t setBuffer[80];
    size_t setLength = base.copy(setBuffer, base.size());
    if (allowMail)
        setLength += std::u16string_view(u"@.").copy(setBuffer + setLength, 2);
    if (allowPunctuation)
        setLength += std::u16string_view(u".',_- ").copy(setBuffer + setLength, 6);
    const std::u16string_view allowed(setBuffer, setLength);

    char16_t* d = data();
    size_type kept = 0;
    for (size_type i = 0; i < size(); ++i)
    {
        char16_t c = d[i];
        if (lowerCase)
            c = FoldCase(c);
        if (allowed.find(c) != std::u16string_view::npos)
            d[kept++] = c;
    }
    const bool removed = kept != size();
    m_storage.SetLengthRaw(kept);
    return removed;
}

uint32_t YDString::GetHash() const noexcept
{
    return Crc32Wide(data(), size());
}

// --- Formatting ---

int YDString::FormatPacked(const char16_t* format, const FormatArg* args, size_t count)
{
    // Most results fit the stack buffer and are formatted once; a longer one is formatted again
    // straight into a buffer of its size. Formatting never writes into this string before it is
    // done, so an argument may be this string itself.
    constexpr size_t StackSize = 1024;
    char16_t stackBuffer[StackSize];
    const int n = FormatWide(stackBuffer, StackSize, format, args, count);
    if (n < 0)
        return n;
    if (size_t(n) < StackSize)
    {
        m_storage.Assign(stackBuffer, size_type(n));
        return n;
    }
    CheckLength(size_type(n));
    YDString result;
    result.reserve(size_type(n));
    FormatWide(result.data(), size_t(n) + 1, format, args, count);
    result.m_storage.SetLengthRaw(size_type(n));
    *this = std::move(result);
    return n;
}

// ---------------------------------------------------------------------------------------------
// YDStringNarrow
// ---------------------------------------------------------------------------------------------

namespace
{
inline size_type NarrowLength(const char* text, size_type limit = YDStringNarrow::npos)
{
    return TextLength(text, limit);
}
}

YDStringNarrow::YDStringNarrow(const char* text)
{
    m_storage.Assign(text, NarrowLength(text));
}

YDStringNarrow::YDStringNarrow(const char* text, size_type count)
{
    m_storage.Assign(text, NarrowLength(text, count));
}

YDStringNarrow::YDStringNarrow(const YDStringNarrow& other)
{
    m_storage.Assign(other.data(), other.size());
}

YDStringNarrow::YDStringNarrow(YDStringNarrow&& other) noexcept
{
    m_storage.MoveFrom(other.m_storage);
}

YDStringNarrow& YDStringNarrow::operator=(const YDStringNarrow& other)
{
    if (&other != this)
        m_storage.Assign(other.data(), other.size());
    return *this;
}

YDStringNarrow& YDStringNarrow::operator=(YDStringNarrow&& other) noexcept
{
    m_storage.MoveFrom(other.m_storage);
    return *this;
}

YDStringNarrow& YDStringNarrow::operator=(const char* text)
{
    m_storage.Assign(text, NarrowLength(text));
    return *this;
}

YDStringNarrow& YDStringNarrow::assign(const char* text, size_type count)
{
    m_storage.Assign(text, NarrowLength(text, count));
    return *this;
}

void YDStringNarrow::SetLength(size_type n)
{
    const size_type old = size();
    if (n > old)
    {
        m_storage.Reserve(n);
        std::memset(data() + old, 0, n - old);
    }
    m_storage.SetLengthRaw(n);
}

YDStringNarrow& YDStringNarrow::operator+=(const YDStringNarrow& other)
{
    m_storage.Append(other.data(), other.size());
    return *this;
}

YDStringNarrow& YDStringNarrow::operator+=(const char* text)
{
    m_storage.Append(text, NarrowLength(text));
    return *this;
}

YDStringNarrow& YDStringNarrow::operator+=(char c)
{
    m_storage.Append(&c, 1);
    return *this;
}

YDStringNarrow& YDStringNarrow::append(const char* text, size_type count)
{
    m_storage.Append(text, text ? count : 0);
    return *this;
}

bool YDStringNarrow::operator==(const YDStringNarrow& other) const noexcept
{
    return size() == other.size() && std::memcmp(data(), other.data(), size()) == 0;
}

bool YDStringNarrow::operator==(const char* text) const noexcept
{
    const size_t n = text ? std::strlen(text) : 0;
    return size() == n && std::memcmp(data(), text ? text : "", n) == 0;
}
}
