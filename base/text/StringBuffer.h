#pragma once
// Internal to base/text: the one place where the engine strings get and release heap buffers,
// and the small helpers that the string sources share.

#include <cstddef>
#include <cstdint>

namespace YDBase::TextDetail
{
// A buffer for `capacity` characters and the terminator. Never null: exhaustion ends the process
// with a log line, as plain operator new does.
void* AllocateTextBytes(size_t bytes);
void FreeTextBuffer(void* buffer) noexcept;

template <class CharT>
inline CharT* AllocateTextBuffer(uint32_t capacity)
{
    return static_cast<CharT*>(AllocateTextBytes((size_t(capacity) + 1) * sizeof(CharT)));
}

// A text longer than the longest a string may hold is a programming error that no caller can
// recover from (it would be gigabytes); the process ends with a log line.
[[noreturn]] void LengthOverflow();

inline void CheckLength(uint32_t n)
{
    if (n > 0x7FFFFFFEu)
        LengthOverflow();
}

// Length of a zero-terminated wide text, null counting as empty.
inline uint32_t TextLength(const char16_t* text)
{
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    if (n > 0x7FFFFFFEu)
        LengthOverflow();
    return static_cast<uint32_t>(n);
}

// Length of at most `limit` characters, stopping early at a terminator.
template <class CharT>
inline uint32_t TextLength(const CharT* text, uint32_t limit)
{
    if (!text)
        return 0;
    uint32_t n = 0;
    while (n < limit && text[n])
        ++n;
    CheckLength(n);
    return n;
}

// A letter or a digit of the common scripts, from a fixed table (no locale is consulted).
bool IsLetterOrDigit(char16_t c);
}
