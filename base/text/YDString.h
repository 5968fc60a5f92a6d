#pragma once
// The engine's text types.
//
// YDString holds UTF-16 code units in char16_t. Paths, resource names, message and attribute
// names, log lines, settings and script variable names all pass through it, so it is tuned for
// short texts: up to 7 characters live inside the object, longer texts take a buffer of the
// Strings pool (tag "YDSTRINGALLOC"). YDStringNarrow is the 8-bit counterpart (15 characters in
// place) that receives the results of the UTF-8 and byte conversions.
//
// Positions and lengths are 32-bit. Search results are int, -1 meaning "not found". A null
// `const char16_t*` argument reads as the empty text everywhere. Case-blind operations fold the
// letters A-Z only: accented and non-Latin letters always compare exactly, so resource names and
// keys hash and compare the same whatever the user's language.
//
// Nothing here throws. Failures that a caller can meet (a position past the end, unconvertible
// UTF-8, a malformed format) give an empty or unchanged result; the only fatal conditions are a
// text longer than MaxLength and memory exhaustion, which end the process with a log line as
// plain operator new does.

#include "base/text/YDFormatArg.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <utility>

namespace YDBase
{
class YDStringNarrow;

namespace TextDetail
{
// The storage shared by both string types: `InPlace` characters (terminator included) inside the
// object, else a heap buffer whose pointer overlays the first word of that room. The growth
// rule and the buffer traffic live in YDString.cpp, instantiated for the two character types.
template <class CharT, uint32_t InPlace>
class StringStorage
{
public:
    static constexpr uint32_t InPlaceCapacity = InPlace - 1;

    constexpr StringStorage() noexcept : m_inPlace{} {}
    ~StringStorage() { Release(); }

    StringStorage(const StringStorage&) = delete;
    StringStorage& operator=(const StringStorage&) = delete;

    CharT* Data() noexcept { return IsHeap() ? m_heap : m_inPlace; }
    const CharT* Data() const noexcept { return IsHeap() ? m_heap : m_inPlace; }
    uint32_t Length() const noexcept { return m_length; }
    uint32_t Capacity() const noexcept { return m_capacity; }
    bool IsHeap() const noexcept { return m_capacity > InPlaceCapacity; }

    // Makes room for n characters (plus the terminator), keeping the text.
    void Reserve(uint32_t n);
    // Sets the length, writing the terminator; n must not exceed the capacity.
    void SetLengthRaw(uint32_t n) noexcept
    {
        m_length = n;
        Data()[n] = CharT(0);
    }
    void Assign(const CharT* text, uint32_t n);
    // Inline while the text fits: appending short pieces is the commonest string operation.
    void Append(const CharT* text, uint32_t n)
    {
        if (n <= m_capacity - m_length)
        {
            CharT* d = Data() + m_length;
            for (uint32_t i = 0; i < n; ++i)
                d[i] = text[i];
            SetLengthRaw(m_length + n);
        }
        else
            AppendGrowing(text, n);
    }
    // Replaces `count` characters at `position` (both already clamped) with n characters.
    void Splice(uint32_t position, uint32_t count, const CharT* text, uint32_t n);
    // Moves the text back in place when it fits, else into a buffer of the exact size.
    void ShrinkToFit();
    void Clear() noexcept { SetLengthRaw(0); }
    // Takes over another storage's text and leaves it empty.
    void MoveFrom(StringStorage& other) noexcept;
    void Swap(StringStorage& other) noexcept;

    // The capacity that the growth rule gives when n characters must fit.
    static uint32_t GrownCapacity(uint32_t oldCapacity, uint32_t n) noexcept;

private:
    void AppendGrowing(const CharT* text, uint32_t n);
    void Release() noexcept;
    void Reallocate(uint32_t newCapacity);

    union
    {
        CharT m_inPlace[InPlace];
        CharT* m_heap;
    };
    uint32_t m_length = 0;
    uint32_t m_capacity = InPlaceCapacity;
};

extern template class StringStorage<char16_t, 8>;
extern template class StringStorage<char, 16>;
}

class YDString
{
public:
    using value_type = char16_t;
    using size_type = uint32_t;

    static constexpr size_type npos = 0xFFFFFFFFu;
    static constexpr size_type MaxLength = 0x7FFFFFFEu;
    static constexpr size_type InPlaceCapacity = 7;

    // --- Construction and assignment ---
    constexpr YDString() noexcept = default;
    YDString(const char16_t* text);
    // At most `count` characters, stopping early at a terminator.
    YDString(const char16_t* text, size_type count);
    YDString(const YDString& other);
    YDString(YDString&& other) noexcept;
    // Narrow text widened byte by byte with sign extension (see AssignNarrowBytes). Explicit so
    // that a narrow literal never turns into wide text unnoticed.
    explicit YDString(const char* text);
    YDString(const char* text, size_type count);
    // A number formatted with `format` (the text is at most 31 characters).
    explicit YDString(int value, const char16_t* format = u"%ld");
    explicit YDString(unsigned value, const char16_t* format = u"%lu");
    explicit YDString(float value, const char16_t* format = u"%f");
    explicit YDString(double value, const char16_t* format = u"%f");
    ~YDString() = default;

    YDString& operator=(const YDString& other);
    YDString& operator=(YDString&& other) noexcept;
    YDString& operator=(const char16_t* text);

    void AssignInt(int value);
    void AssignFloat(float value);
    // Decodes UTF-8; invalid sequences become U+FFFD, as the system conversion does.
    void AssignNarrow(const char* utf8);
    // Widens every byte with sign extension: 0x00-0x7F keep their value, 0x80-0xFF become
    // 0xFF80-0xFFFF, so ToNarrow gives the same bytes back. Null or empty empties the string.
    void AssignNarrowBytes(const char* bytes);
    // Pads with zero characters or cuts to n characters.
    void SetLength(size_type n);

    YDString& assign(const char16_t* text);
    YDString& assign(const char16_t* text, size_type count);
    YDString& assign(const YDString& other) { return *this = other; }

    // --- Access ---
    const char16_t* c_str() const noexcept { return m_storage.Data(); }
    const char16_t* data() const noexcept { return m_storage.Data(); }
    char16_t* data() noexcept { return m_storage.Data(); }
    size_type Length() const noexcept { return m_storage.Length(); }
    size_type length() const noexcept { return m_storage.Length(); }
    size_type size() const noexcept { return m_storage.Length(); }
    size_type capacity() const noexcept { return m_storage.Capacity(); }
    bool IsEmpty() const noexcept { return m_storage.Length() == 0; }
    bool empty() const noexcept { return m_storage.Length() == 0; }
    // Unchecked, as the standard string's operator[]; index == Length() reads the terminator.
    char16_t& operator[](size_type i) noexcept { return data()[i]; }
    const char16_t& operator[](size_type i) const noexcept { return data()[i]; }
    const char16_t* begin() const noexcept { return data(); }
    const char16_t* end() const noexcept { return data() + size(); }
    char16_t* begin() noexcept { return data(); }
    char16_t* end() noexcept { return data() + size(); }

    void reserve(size_type n) { m_storage.Reserve(n); }
    // Moves a text of up to 7 characters back in place, else trims the buffer to the text.
    void ShrinkToFit() { m_storage.ShrinkToFit(); }
    void clear() noexcept { m_storage.Clear(); }
    void swap(YDString& other) noexcept { m_storage.Swap(other.m_storage); }

    // --- Concatenation and editing ---
    friend YDString operator+(const YDString& a, const YDString& b);
    friend YDString operator+(const YDString& a, const char16_t* b);
    friend YDString operator+(const char16_t* a, const YDString& b);

    YDString ConcatInt(int value) const;
    YDString ConcatInt(unsigned value) const;
    YDString ConcatChar(char16_t c) const;

    YDString& operator+=(const YDString& other);
    YDString& operator+=(const char16_t* text);
    YDString& operator+=(char16_t c);
    YDString& append(const char16_t* text, size_type count);
    YDString& append(size_type count, char16_t c);
    void push_back(char16_t c);
    void AppendInt(int value);
    void AppendUnsigned(unsigned value);

    // Nothing happens when position is past the end.
    void Insert(size_type position, const YDString& text);
    void Insert(size_type position, const char16_t* text);
    // Removes up to `count` characters from `position`; nothing when position is past the end.
    YDString& erase(size_type position = 0, size_type count = npos);

    // --- Comparison ---
    bool operator==(const YDString& other) const noexcept;
    bool operator==(const char16_t* text) const noexcept;
    bool operator!=(const YDString& other) const noexcept { return !(*this == other); }
    bool operator!=(const char16_t* text) const noexcept { return !(*this == text); }
    // Code-unit order, for ordered containers.
    int compare(const YDString& other) const noexcept;
    int compare(const char16_t* text) const noexcept;
    bool operator<(const YDString& other) const noexcept { return compare(other) < 0; }

    bool EqualsNoCase(const YDString& other) const noexcept;
    bool EqualsNoCase(const char16_t* text) const noexcept;
    // The first n characters of both texts match; when this text is shorter than n, both texts
    // must be of the same length and match whole.
    bool HeadEqualsNoCase(const YDString& other, size_type n) const noexcept;
    bool HeadEqualsNoCase(const char16_t* text, size_type n) const noexcept;
    bool HeadEquals(const YDString& other, size_type n) const noexcept;
    bool HeadEquals(const char16_t* text, size_type n) const noexcept;
    // The same rule applied to the last n characters.
    bool TailEquals(const YDString& other, size_type n) const noexcept;
    bool TailEquals(const char16_t* text, size_type n) const noexcept;
    bool TailEqualsNoCase(const YDString& other, size_type n) const noexcept;
    bool TailEqualsNoCase(const char16_t* text, size_type n) const noexcept;

    // --- Search (-1: not found) ---
    int Find(const YDString& needle, size_type from = 0) const noexcept;
    int Find(const char16_t* needle, size_type from = 0) const noexcept;
    int Find(char16_t c, size_type from = 0) const noexcept;
    int ReverseFind(const char16_t* needle) const noexcept;
    int ReverseFind(char16_t c) const noexcept;
    int FindFirstOf(const char16_t* set, size_type from = 0) const noexcept;
    int FindFirstNotOf(const char16_t* set, size_type from = 0) const noexcept;
    // Search backwards from min(from, Length() - 1).
    int FindLastOf(const char16_t* set, size_type from = npos) const noexcept;
    int FindLastNotOf(const char16_t* set, size_type from = npos) const noexcept;

    // --- Substrings ---
    // The standard substring into `out`. A position past the end empties `out` and returns false.
    bool Substring(YDString& out, size_type position, size_type count = npos) const;
    YDString Left(size_type n) const;
    YDString Right(size_type n) const;
    // Empty when position is past the end.
    YDString Mid(size_type position, size_type count = npos) const;
    // Copy without the leading and trailing characters that occur in `set`.
    YDString Trim(const char16_t* set = u" \t\r\n") const;

    // Replaces the range (clamped to the text) by `replacement` up to its first zero unit.
    void Replace(size_type position, size_type count, const char16_t* replacement);
    // Replaces the first occurrence at or after `from`; its position, or -1 (nothing changed).
    int ReplaceFirst(const char16_t* find, const char16_t* replacement, size_type from = 0);
    // Replaces every occurrence, left to right, never inside a replacement already made. An empty
    // search text replaces nothing. Returns the number of replacements.
    int ReplaceAll(const char16_t* find, const char16_t* replacement);

    // Appends to `out` the non-empty parts between any of the separator characters: leading,
    // trailing and doubled separators add nothing. `out` takes Add (YDDynArray) or push_back.
    template <class List>
    void Split(const char16_t* separators, List& out) const
    {
        SplitParts(separators, [](void* context, const char16_t* part, size_type n) {
            List& list = *static_cast<List*>(context);
            if constexpr (requires { list.Add(YDString(part, n)); })
                list.Add(YDString(part, n));
            else
                list.push_back(YDString(part, n));
        }, &out);
    }

    // --- Case and character filters ---
    YDString ToUpper() const;
    void ToUpper(YDString& out) const;
    YDString ToLower() const;
    void ToLower(YDString& out) const;
    // Letters and digits of any script and '_', at most 63 characters.
    YDString ToIdentifier() const;
    // Edits in place for names that become file names; true when a character was removed.
    bool FilterCharacters(bool lowerCase, bool allowMail, bool allowPunctuation);

    // --- Conversions ---
    // C parsing rules with base taken from the prefix (0x hexadecimal, leading 0 octal), leading
    // white space skipped, trailing text ignored, no number gives 0. ToInt saturates at the
    // 32-bit limits; ToUnsigned and ToUInt64 give their maximum on overflow and negate a leading
    // minus in their own width.
    int32_t ToInt() const noexcept;
    uint32_t ToUnsigned() const noexcept;
    uint64_t ToUInt64() const noexcept;
    float ToFloat() const noexcept;
    // UTF-8; an unpaired surrogate becomes U+FFFD.
    YDStringNarrow ToMultiByte() const;
    // The low byte of every character.
    YDStringNarrow ToNarrow() const;
    // Crc32Wide of the characters.
    uint32_t GetHash() const noexcept;

    // --- Formatting ---
    // Replaces the text with the printf-style result (the Windows wide printf rules, every
    // conversion checked against its argument's type). Returns the new length, or a negative
    // code for a malformed format, in which case the text is unchanged.
    template <class... Args>
    int Format(const char16_t* format, const Args&... args)
    {
        const FormatArg packed[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg(0)};
        return FormatPacked(format, packed, sizeof...(Args));
    }
    int FormatPacked(const char16_t* format, const FormatArg* args, size_t count);

    // A new string holding the formatted text (empty for a malformed format).
    template <class... Args>
    static YDString Formatted(const char16_t* format, const Args&... args)
    {
        YDString s;
        s.Format(format, args...);
        return s;
    }

private:
    using PartSink = void (*)(void* context, const char16_t* part, size_type n);
    void SplitParts(const char16_t* separators, PartSink sink, void* context) const;

    TextDetail::StringStorage<char16_t, 8> m_storage;
};

class YDStringNarrow
{
public:
    using value_type = char;
    using size_type = uint32_t;

    static constexpr size_type npos = 0xFFFFFFFFu;
    static constexpr size_type MaxLength = 0x7FFFFFFEu;
    static constexpr size_type InPlaceCapacity = 15;

    constexpr YDStringNarrow() noexcept = default;
    YDStringNarrow(const char* text);
    YDStringNarrow(const char* text, size_type count);
    YDStringNarrow(const YDStringNarrow& other);
    YDStringNarrow(YDStringNarrow&& other) noexcept;
    ~YDStringNarrow() = default;

    YDStringNarrow& operator=(const YDStringNarrow& other);
    YDStringNarrow& operator=(YDStringNarrow&& other) noexcept;
    YDStringNarrow& operator=(const char* text);
    YDStringNarrow& assign(const char* text, size_type count);

    const char* c_str() const noexcept { return m_storage.Data(); }
    const char* data() const noexcept { return m_storage.Data(); }
    char* data() noexcept { return m_storage.Data(); }
    size_type Length() const noexcept { return m_storage.Length(); }
    size_type length() const noexcept { return m_storage.Length(); }
    size_type size() const noexcept { return m_storage.Length(); }
    size_type capacity() const noexcept { return m_storage.Capacity(); }
    bool IsEmpty() const noexcept { return m_storage.Length() == 0; }
    bool empty() const noexcept { return m_storage.Length() == 0; }
    char& operator[](size_type i) noexcept { return data()[i]; }
    const char& operator[](size_type i) const noexcept { return data()[i]; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }

    void reserve(size_type n) { m_storage.Reserve(n); }
    void ShrinkToFit() { m_storage.ShrinkToFit(); }
    void clear() noexcept { m_storage.Clear(); }
    void SetLength(size_type n);

    YDStringNarrow& operator+=(const YDStringNarrow& other);
    YDStringNarrow& operator+=(const char* text);
    YDStringNarrow& operator+=(char c);
    YDStringNarrow& append(const char* text, size_type count);

    bool operator==(const YDStringNarrow& other) const noexcept;
    bool operator==(const char* text) const noexcept;
    bool operator!=(const YDStringNarrow& other) const noexcept { return !(*this == other); }
    bool operator!=(const char* text) const noexcept { return !(*this == text); }

private:
    TextDetail::StringStorage<char, 16> m_storage;
};

// The shared empty strings handed out by accessors that have no string to give (an index out of
// range, an unset name). Constant-initialised, so they are valid before any other global.
extern const YDString EmptyString;
extern const YDString EmptyStringAlt;

// Wide streams carry wchar_t, which is UTF-32 here: the text is converted at the stream.
std::wostream& operator<<(std::wostream& stream, const YDString& text);
// Reads one white-space delimited word; a failed read leaves the string empty.
std::wistream& operator>>(std::wistream& stream, YDString& text);
// The text collected so far by a wide string stream.
YDString CopyStreamText(const std::wostringstream& stream);
YDString CopyStreamText(const std::wstringstream& stream);
}
