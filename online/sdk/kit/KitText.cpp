#include "online/sdk/kit/KitBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
int KitFoldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
}

int32_t KitFormat(char* buffer, int32_t size, const char* format, ...)
{
    if (!buffer || size < 1)
        return 0;
    buffer[0] = 0;
    if (!format)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, static_cast<size_t>(size), format, arguments);
    va_end(arguments);
    // A text that does not fit is dropped whole: callers add results, so a cut line never shows.
    if (written < 0 || written >= size)
    {
        buffer[0] = 0;
        return 0;
    }
    return written;
}

const char* KitFindNoCase(const char* text, const char* pattern)
{
    if (!text || !pattern || !*text || !*pattern)
        return nullptr;
    for (; *text; ++text)
    {
        size_t i = 0;
        while (pattern[i] && text[i] && KitFoldCase(static_cast<unsigned char>(text[i])) ==
                                            KitFoldCase(static_cast<unsigned char>(pattern[i])))
            ++i;
        if (!pattern[i])
            return text;
        if (!text[i])
            return nullptr;
    }
    return nullptr;
}

int32_t KitCompareNoCaseN(const char* a, const char* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
    {
        const int ca = KitFoldCase(static_cast<unsigned char>(a[i]));
        const int cb = KitFoldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (!ca)
            break;
    }
    return 0;
}

int32_t KitCompareNoCase(const char* a, const char* b)
{
    return KitCompareNoCaseN(a, b, INT32_MAX);
}

void KitCopy(char* destination, const char* source, int32_t size)
{
    if (!destination || size < 1)
        return;
    int32_t i = 0;
    for (; source && i < size && source[i]; ++i)
        destination[i] = source[i];
    if (i < size)
        destination[i] = 0;
    destination[size - 1] = 0;
}

int32_t KitCopyPart(char* destination, int32_t size, const char* source, int32_t count)
{
    if (!destination || size < 1)
        return 0;
    int32_t i = 0;
    for (; source && i < count && i < size - 1 && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
    return i;
}

int32_t KitAppend(char* destination, const char* source, int32_t size)
{
    if (!destination || size < 1)
        return 0;
    int32_t length = 0;
    while (length < size - 1 && destination[length])
        ++length;
    for (; source && *source && length < size - 1; ++source)
        destination[length++] = *source;
    destination[length] = 0;
    return length;
}
