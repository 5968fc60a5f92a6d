#include "online/sdk/kit/KitTag.h"

#include "online/sdk/kit/KitBase.h"

#include <cstring>

namespace
{
bool TagIsBreak(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool TagIsControl(char c)
{
    return static_cast<unsigned char>(c) < ' ';
}

int TagHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr char TagHexDigits[] = "0123456789abcdef";

bool TagNeedsEscape(unsigned char c)
{
    return c < 32 || c == '"' || c == '%' || c == '=' || c == 127;
}

// The string value as written: quoted when it holds a blank or a comma, with its escapes. With a
// null output only the length is worked out.
int32_t TagEncodeString(const char* value, char* out)
{
    bool quoted = false;
    for (const char* p = value; *p; ++p)
        quoted = quoted || *p == ' ' || *p == ',';
    int32_t length = 0;
    auto put = [&](char c) {
        if (out)
            out[length] = c;
        ++length;
    };
    if (quoted)
        put('"');
    for (const char* p = value; *p; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (TagNeedsEscape(c))
        {
            put('%');
            put(TagHexDigits[c >> 4]);
            put(TagHexDigits[c & 15]);
        }
        else
            put(static_cast<char>(c));
    }
    if (quoted)
        put('"');
    return length;
}

// Ends the value written at `end` with the separator (when the tag has a name) and the zero.
int32_t TagFinish(char* text, const char* name, int32_t end)
{
    if (name)
        text[end++] = TagSeparator;
    text[end] = 0;
    return end;
}
}

const char* TagFind(const char* text, const char* name)
{
    if (!text || !name || !*name)
        return nullptr;
    const size_t length = std::strlen(name);
    // Equal for `length` characters means the text holds at least that many: the next one is there.
    if (KitCompareNoCaseN(text, name, static_cast<int32_t>(length)) == 0 && text[length] == '=')
        return text + length + 1;
    for (const char* p = std::strchr(text, '='); p; p = std::strchr(p + 1, '='))
    {
        if (p > text && TagIsBreak(p[-1]))
            return nullptr;
        if (static_cast<size_t>(p - text) < length)
            continue;
        const char* start = p - length;
        if ((start == text || TagIsBreak(start[-1])) && KitCompareNoCaseN(start, name, static_cast<int32_t>(length)) == 0)
            return p + 1;
    }
    return nullptr;
}

size_t TagNameHash(std::string_view name)
{
    // FNV-1a over the letters folded as the kit's case-blind compare folds them.
    uint64_t hash = 1469598103934665603ull;
    for (const char c : name)
    {
        const auto u = static_cast<unsigned char>(c);
        hash = (hash ^ ((u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u)) * 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

bool TagIsPlainName(std::string_view name)
{
    if (name.empty())
        return false;
    for (const char c : name)
        if (c == '=' || TagIsBreak(c))
            return false;
    return true;
}

size_t TagIndex::NoCaseHash::operator()(std::string_view name) const
{
    return TagNameHash(name);
}

bool TagIndex::NoCaseEqual::operator()(std::string_view a, std::string_view b) const
{
    return a.size() == b.size() && KitCompareNoCaseN(a.data(), b.data(), static_cast<int32_t>(a.size())) == 0;
}

void TagIndex::Add(const char* text)
{
    if (!text)
        return;
    m_texts.push_back(text);
    // The same walk as TagFind's: every '=' in turn until one straight after a blank or control
    // character, each naming the word that ends at it.
    for (const char* p = std::strchr(text, '='); p; p = std::strchr(p + 1, '='))
    {
        if (p > text && TagIsBreak(p[-1]))
            break;
        const char* start = p;
        while (start > text && !TagIsBreak(start[-1]))
            --start;
        if (start < p)
            m_first.try_emplace(std::string_view(start, static_cast<size_t>(p - start)), p + 1);
    }
}

const char* TagIndex::Find(const char* name) const
{
    if (!name || !*name)
        return nullptr;
    const std::string_view key(name);
    if (!TagIsPlainName(key))
    {
        for (const char* text : m_texts)
            if (const char* value = TagFind(text, name))
                return value;
        return nullptr;
    }
    const auto found = m_first.find(key);
    return found == m_first.end() ? nullptr : found->second;
}

int32_t TagGetNumber(const char* value, int32_t defaultValue)
{
    if (!value)
        return defaultValue;
    bool negative = false;
    uint32_t base = 10;
    if (*value == '-')
    {
        negative = true;
        ++value;
    }
    else if (*value == '$')
    {
        base = 16;
        ++value;
    }
    else if (*value == '+')
        ++value;
    uint32_t number = 0;
    for (;; ++value)
    {
        const int digit = TagHexValue(*value);
        if (digit < 0 || static_cast<uint32_t>(digit) >= base)
            break;
        number = number * base + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(negative ? 0u - number : number);
}

uint32_t TagGetAddress(const char* value, uint32_t defaultValue)
{
    if (!value)
        return defaultValue;
    uint32_t address = 0;
    for (;; ++value)
    {
        if (*value == '.')
            address <<= 8;
        else if (*value >= '0' && *value <= '9')
            address = (address & 0xFFFFFF00u) + (address & 0xFFu) * 10 + static_cast<uint32_t>(*value - '0');
        else
            break;
    }
    return address;
}

int32_t TagGetString(const char* value, char* buffer, int32_t size, const char* defaultValue)
{
    if (!value)
    {
        if (!defaultValue)
            return -1;
        if (!buffer)
            return static_cast<int32_t>(std::strlen(defaultValue));
        if (size < 1)
            return -1;
        return KitCopyPart(buffer, size, defaultValue, INT32_MAX);
    }
    if (buffer && size < 1)
        return -1;
    char terminator = ' ';
    if (*value == '"')
    {
        terminator = '"';
        ++value;
    }
    int32_t written = 0;
    const int32_t limit = buffer ? size - 1 : INT32_MAX;
    while (*value && *value != terminator && !TagIsControl(*value) && written < limit)
    {
        char c = *value;
        if (c == '%' && value[1] == '%')
        {
            value += 2;
        }
        else if (c == '%' && !TagIsBreak(value[1]) && !TagIsBreak(value[2]))
        {
            const int high = TagHexValue(value[1]);
            const int low = TagHexValue(value[2]);
            c = static_cast<char>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
            value += 3;
        }
        else
            ++value;
        if (buffer)
            buffer[written] = c;
        ++written;
    }
    if (buffer)
        buffer[written] = 0;
    return written;
}

int32_t TagGetRaw(const char* value, char* buffer, int32_t size, const char* defaultValue)
{
    if (!buffer || size < 1)
        return -1;
    if (!value)
        return defaultValue ? KitCopyPart(buffer, size, defaultValue, INT32_MAX) : -1;
    bool quoted = false;
    int32_t written = 0;
    for (; *value && written < size - 1; ++value)
    {
        if (*value == '"')
            quoted = !quoted;
        else if (TagIsControl(*value) || (!quoted && *value == ' '))
            break;
        buffer[written++] = *value;
    }
    buffer[written] = 0;
    return written;
}

const char* TagNextName(const char* position, char* buffer, int32_t size)
{
    if (!position)
        return nullptr;
    const char* p = position;
    if (*p == '"')
    {
        p = std::strchr(p + 1, '"');
        if (!p)
            return nullptr;
        ++p;
    }
    const char* equals = std::strchr(p, '=');
    if (!equals)
        return nullptr;
    const char* start = equals;
    while (start > p && !TagIsBreak(start[-1]))
        --start;
    if (buffer && size > 0)
        KitCopyPart(buffer, size, start, static_cast<int32_t>(equals - start));
    return equals + 1;
}

int32_t TagDelete(char* text, const char* name)
{
    char* value = const_cast<char*>(TagFind(text, name));
    if (!value)
        return -1;
    char* start = value - std::strlen(name) - 1;
    // The value ends at a control character, or at the last blank before another '=' on its line.
    char* end = value;
    char* lastBlank = nullptr;
    for (; *end && !TagIsControl(*end); ++end)
    {
        if (*end == ' ')
            lastBlank = end;
        else if (*end == '=' && lastBlank)
        {
            end = lastBlank;
            break;
        }
    }
    while (*end && TagIsBreak(*end))
        ++end;
    std::memmove(start, end, std::strlen(end) + 1);
    size_t length = std::strlen(text);
    while (length > 0 && TagIsBreak(text[length - 1]))
        text[--length] = 0;
    return 0;
}

int32_t TagPrepare(char* text, int32_t size, const char* name, int32_t valueLength, bool replace)
{
    if (!text || size < 1 || valueLength < 0 || text[0] == '=')
        return -1;
    if (!name)
    {
        if (valueLength + 1 > size)
            return -1;
        text[0] = 0;
        return 0;
    }
    if (replace)
        TagDelete(text, name);
    int32_t length = static_cast<int32_t>(std::strlen(text));
    const bool separator = length > 0 && !TagIsControl(text[length - 1]);
    const int64_t need = int64_t(length) + (separator ? 1 : 0) + int64_t(std::strlen(name)) + 1 + valueLength + 1 + 1;
    if (need > size)
        return -1;
    if (separator)
        text[length++] = TagSeparator;
    const size_t nameLength = std::strlen(name);
    std::memcpy(text + length, name, nameLength);
    length += static_cast<int32_t>(nameLength);
    text[length++] = '=';
    text[length] = 0;
    return length;
}

int32_t TagSetNumber(char* text, int32_t size, const char* name, int32_t number, bool replace)
{
    char digits[16];
    const int32_t digitCount = KitFormat(digits, sizeof digits, "%d", number);
    const int32_t length = TagPrepare(text, size, name, digitCount, replace);
    if (length < 0)
        return -1;
    std::memcpy(text + length, digits, static_cast<size_t>(digitCount));
    return TagFinish(text, name, length + digitCount);
}

int32_t TagSetBinary(char* text, int32_t size, const char* name, const void* data, int32_t length, bool replace)
{
    if (length < 0 || (length > 0 && !data) || length > (INT32_MAX - 1) / 2)
        return -1;
    const int32_t start = TagPrepare(text, size, name, 1 + 2 * length, replace);
    if (start < 0)
        return -1;
    char* out = text + start;
    *out++ = '$';
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < length; ++i)
    {
        *out++ = TagHexDigits[bytes[i] >> 4];
        *out++ = TagHexDigits[bytes[i] & 15];
    }
    return TagFinish(text, name, start + 1 + 2 * length);
}

int32_t TagSetString(char* text, int32_t size, const char* name, const char* value, bool replace)
{
    if (!value)
    {
        if (replace)
            TagDelete(text, name);
        return 0;
    }
    const int32_t encoded = TagEncodeString(value, nullptr);
    const int32_t start = TagPrepare(text, size, name, encoded, replace);
    if (start < 0)
        return -1;
    TagEncodeString(value, text + start);
    return TagFinish(text, name, start + encoded);
}
