#pragma once
// Small text helpers of the frame-buffer effect readers: numbers and words of effect data, which
// are ASCII. Characters outside ASCII never form part of a number or a keyword.

#include "base/text/YDString.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace Renderer::FBText
{
inline std::string Narrow(const char16_t* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        out.push_back(text[i] < 0x80 && text[i] != 0 ? static_cast<char>(text[i]) : '?');
    return out;
}

inline std::string Narrow(const YDBase::YDString& text)
{
    return Narrow(text.c_str(), text.size());
}

inline bool IsSeparator(char16_t c, const char16_t* separators)
{
    for (const char16_t* s = separators; *s; ++s)
        if (*s == c)
            return true;
    return false;
}

// The words of the text between runs of separator characters.
inline std::vector<YDBase::YDString> Split(const YDBase::YDString& text, const char16_t* separators = u" \t\r\n")
{
    std::vector<YDBase::YDString> words;
    size_t start = 0;
    const size_t n = text.size();
    while (start < n)
    {
        while (start < n && IsSeparator(text[start], separators))
            ++start;
        size_t end = start;
        while (end < n && !IsSeparator(text[end], separators))
            ++end;
        if (end > start)
            words.emplace_back(text.c_str() + start, static_cast<YDBase::YDString::size_type>(end - start));
        start = end;
    }
    return words;
}

// The leading decimal number of the word, as strtod reads it; 0 when there is none.
inline float ToFloat(const YDBase::YDString& word)
{
    const std::string narrow = Narrow(word);
    return static_cast<float>(std::strtod(narrow.c_str(), nullptr));
}

// The leading integer, clamped to 32 bits; 0 when there is none.
inline int32_t ToInt(const YDBase::YDString& word)
{
    const std::string narrow = Narrow(word);
    const long long value = std::strtoll(narrow.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

inline bool StartsWithDigit(const YDBase::YDString& word)
{
    return !word.empty() && word[0] >= u'0' && word[0] <= u'9';
}

// Up to `count` decimals separated by blanks; how many were read.
inline int ReadFloats(const YDBase::YDString& text, float* out, int count)
{
    const std::string narrow = Narrow(text);
    const char* cursor = narrow.c_str();
    int read = 0;
    while (read < count)
    {
        char* end = nullptr;
        const double value = std::strtod(cursor, &end);
        if (end == cursor)
            break;
        out[read++] = static_cast<float>(value);
        cursor = end;
    }
    return read;
}
}
