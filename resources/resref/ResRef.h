#pragma once
// ResRef: the fixed-size name of a resource as the game layer stores it (templates and other V3.2
// files, template and script names of game objects, the calls that open resources by name).
//
// A name is at most 32 one-byte characters padded with zero bytes; a name of exactly 32
// characters has no terminator, which is why CStr copies it into a scratch text first. Names made
// from text are lower-cased (A-Z only, whatever the user's language, so that names compare the
// same on every machine); a name set from stored bytes keeps them exactly as stored.
//
// The object is 65 bytes and copied by value, as the stored structures that embed it expect.

#include <cstddef>
#include <cstdint>

namespace YDBase
{
class YDString;
}

class ResRef
{
public:
    static constexpr uint32_t MaxLength = 32;

    ResRef() noexcept;
    // The first min(32, length) characters, each cut to the low byte of its UTF-16 unit, then
    // lower-cased; null gives the empty name.
    explicit ResRef(const char16_t* text) noexcept;
    explicit ResRef(const YDBase::YDString& text) noexcept;

    // Up to 32 characters of narrow text, lower-cased; null gives the empty name.
    static ResRef ResRefFromNarrow(const char* text) noexcept;

    void SetFromNarrow(const char* text) noexcept;
    void SetFromWide(const char16_t* text) noexcept;
    void SetFromString(const YDBase::YDString& text) noexcept;
    // The first min(length, 32) bytes as they are. Stored names carry a one-byte length, so the
    // length is a byte here too.
    void SetFromBytes(const void* bytes, uint8_t length) noexcept;
    // This name becomes the source's 32 bytes, lower-cased.
    void ToLower(const ResRef& source) noexcept;
    void Clear() noexcept;

    // The 32 name bytes; not terminated when the name is 32 characters long.
    const char* GetData() const noexcept { return m_name; }
    // A terminated copy of the name, valid until the next call of CStr on this object.
    const char* CStr() noexcept;
    YDBase::YDString ToString() const;
    bool IsSet() const noexcept { return m_name[0] != 0; }
    uint32_t GetLength() const noexcept;

    // All 32 bytes, case included.
    bool operator==(const ResRef& other) const noexcept;
    bool operator!=(const ResRef& other) const noexcept { return !(*this == other); }
    // The text cut to bytes agrees with the name on its characters and on the terminator after
    // them (so "door" does not equal "door_01"), over at most 32 bytes; case included.
    bool EqualsText(const YDBase::YDString& text) const;
    bool NotEqualsText(const YDBase::YDString& text) const { return !EqualsText(text); }
    // 0 when the text and the name agree without regard to A-Z case, over up to 32 characters or
    // up to a terminator that both reach at the same position; 1 otherwise.
    int CompareNoCase(const char* text) const noexcept;

private:
    char m_scratch[MaxLength + 1];
    char m_name[MaxLength];
};
