#include "online/sdk/kit/KitXml.h"

#include "online/sdk/kit/KitBase.h"

#include <cstring>

namespace
{
bool XmlIsBlank(char c)
{
    return c != 0 && static_cast<unsigned char>(c) <= ' ';
}

const char* XmlSkipBlanks(const char* p)
{
    while (XmlIsBlank(*p))
        ++p;
    return p;
}

bool XmlStartsWith(const char* p, const char* prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

// After the end of `marker` from p, or null when the text ends first.
const char* XmlAfter(const char* p, const char* marker)
{
    const char* found = std::strstr(p, marker);
    return found ? found + std::strlen(marker) : nullptr;
}

// Steps over one "<?", "<!--", "<![CDATA[" or "<!" item at p; null when it does not end.
const char* XmlSkipSpecial(const char* p)
{
    if (XmlStartsWith(p, "<?"))
        return XmlAfter(p + 2, "?>");
    if (XmlStartsWith(p, "<!--"))
        return XmlAfter(p + 4, "-->");
    if (XmlStartsWith(p, "<![CDATA["))
        return XmlAfter(p + 9, "]]>");
    // A declaration: up to the matching '>', nested '<' and '>' counted.
    int depth = 0;
    for (; *p; ++p)
    {
        if (*p == '<')
            ++depth;
        else if (*p == '>' && --depth == 0)
            return p + 1;
    }
    return nullptr;
}

bool XmlIsSpecial(const char* p)
{
    return p[0] == '<' && (p[1] == '?' || p[1] == '!');
}

// The end of the start or end tag at p (after its '>'), quoted attribute values stepped over;
// `selfClosed` tells "/>". Null when the text ends first.
const char* XmlTagEnd(const char* p, bool* selfClosed)
{
    char quote = 0;
    for (++p; *p; ++p)
    {
        if (quote)
        {
            if (*p == quote)
                quote = 0;
        }
        else if (*p == '"' || *p == '\'')
            quote = *p;
        else if (*p == '>')
        {
            if (selfClosed)
                *selfClosed = p[-1] == '/';
            return p + 1;
        }
    }
    return nullptr;
}

size_t XmlNameLength(const char* name)
{
    size_t n = 0;
    while (name[n] && !XmlIsBlank(name[n]) && name[n] != '/' && name[n] != '>')
        ++n;
    return n;
}

// One path component (up to '.' or its end) against an element name, with "%*" wildcards.
bool XmlNameMatches(const char* pattern, size_t patternLength, const char* name, size_t nameLength)
{
    size_t pi = 0;
    size_t ni = 0;
    while (pi < patternLength)
    {
        if (pattern[pi] == '%' && pi + 1 < patternLength && pattern[pi + 1] == '*')
        {
            pi += 2;
            if (pi == patternLength)
                return true;
            while (ni < nameLength && name[ni] != pattern[pi])
                ++ni;
            continue;
        }
        if (ni >= nameLength || name[ni] != pattern[pi])
            return false;
        ++pi;
        ++ni;
    }
    return ni == nameLength;
}

// Decodes the reference after '&' at p into `out`; answers the place after it.
const char* XmlDecodeEntity(const char* p, char& out)
{
    const char* q = p + 1;
    static const struct
    {
        const char* name;
        char value;
    } named[] = {{"amp", '&'}, {"apos", '\''}, {"quot", '"'}, {"lt", '<'}, {"gt", '>'}};
    for (const auto& entity : named)
    {
        if (XmlStartsWith(q, entity.name))
        {
            q += std::strlen(entity.name);
            out = entity.value;
            return *q == ';' ? q + 1 : q;
        }
    }
    if (*q == '#')
    {
        ++q;
        const bool hex = *q == 'x' || *q == 'X';
        if (hex)
            ++q;
        uint32_t code = 0;
        const char* digits = q;
        for (;; ++q)
        {
            const char c = *q;
            if (c >= '0' && c <= '9')
                code = code * (hex ? 16 : 10) + uint32_t(c - '0');
            else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
                code = code * 16 + uint32_t((c | 0x20) - 'a' + 10);
            else
                break;
        }
        if (q > digits)
        {
            out = static_cast<char>(code & 0xFF);
            return *q == ';' ? q + 1 : q;
        }
    }
    // Anything else: a mark in its place, and the text after '&' is read as it stands.
    out = '~';
    return p + 1;
}

// Copies text from p up to `stop` (or a '<' when stop is 0), entities decoded, at most size-1
// characters; answers the count.
int32_t XmlCopyDecoded(const char* p, char* buffer, int32_t size, char stop)
{
    int32_t written = 0;
    while (*p && written < size - 1 && (stop ? *p != stop : *p != '<'))
    {
        char c = *p;
        if (c == '&')
            p = XmlDecodeEntity(p, c);
        else
            ++p;
        buffer[written++] = c;
    }
    buffer[written] = 0;
    return written;
}

int32_t XmlCopyDefault(char* buffer, int32_t size, const char* defaultValue)
{
    if (!defaultValue)
        return -1;
    return KitCopyPart(buffer, size, defaultValue, INT32_MAX);
}

// The content of the element at position (after its start tag), or null when it has none.
const char* XmlContent(const char* position)
{
    if (!position || *position != '<' || XmlIsSpecial(position) || position[1] == '/')
        return nullptr;
    bool selfClosed = false;
    const char* content = XmlTagEnd(position, &selfClosed);
    return (!content || selfClosed) ? nullptr : content;
}

int32_t XmlReadNumber(const char* p, int32_t defaultValue)
{
    p = XmlSkipBlanks(p);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    uint32_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        number = number * 10 + uint32_t(*p - '0');
    (void)defaultValue;
    return static_cast<int32_t>(negative ? 0u - number : number);
}

// The value of the named attribute in the start tag at position (after '=' and any opening
// quote), with its quote character (0 when unquoted); null when absent.
const char* XmlFindAttribute(const char* position, const char* name, char& quote)
{
    if (!position || !name || *position != '<' || XmlIsSpecial(position))
        return nullptr;
    const size_t wanted = std::strlen(name);
    const char* p = position + 1;
    p += XmlNameLength(p);
    for (;;)
    {
        p = XmlSkipBlanks(p);
        if (!*p || *p == '>' || *p == '/')
            return nullptr;
        const char* attribute = p;
        while (*p && !XmlIsBlank(*p) && *p != '=' && *p != '>' && *p != '/')
            ++p;
        const size_t length = static_cast<size_t>(p - attribute);
        if (length == 0)
            return nullptr;
        p = XmlSkipBlanks(p);
        if (*p != '=')
        {
            if (length == wanted && std::strncmp(attribute, name, wanted) == 0)
            {
                quote = 0;
                return p;
            }
            continue;
        }
        p = XmlSkipBlanks(p + 1);
        const char q = (*p == '"' || *p == '\'') ? *p : 0;
        const char* value = q ? p + 1 : p;
        if (length == wanted && std::strncmp(attribute, name, wanted) == 0)
        {
            quote = q;
            return value;
        }
        if (q)
        {
            const char* end = std::strchr(value, q);
            if (!end)
                return nullptr;
            p = end + 1;
        }
        else
        {
            while (*p && !XmlIsBlank(*p) && *p != '>')
                ++p;
        }
    }
}
}

const char* XmlNext(const char* position)
{
    if (!position || !*position)
        return nullptr;
    const char* p = position;
    if (*p != '<')
    {
        p = std::strchr(p, '<');
    }
    else if (XmlIsSpecial(p))
    {
        p = XmlSkipSpecial(p);
    }
    else if (p[1] == '/')
    {
        p = XmlTagEnd(p, nullptr);
    }
    else
    {
        bool selfClosed = false;
        p = XmlTagEnd(p, &selfClosed);
        int depth = selfClosed ? 0 : 1;
        while (p && depth > 0)
        {
            p = std::strchr(p, '<');
            if (!p)
                break;
            if (XmlIsSpecial(p))
                p = XmlSkipSpecial(p);
            else if (p[1] == '/')
            {
                p = XmlTagEnd(p, nullptr);
                --depth;
            }
            else
            {
                p = XmlTagEnd(p, &selfClosed);
                if (!selfClosed)
                    ++depth;
            }
        }
    }
    if (!p)
        return nullptr;
    p = XmlSkipBlanks(p);
    return *p ? p : nullptr;
}

const char* XmlLocate(const char* position, const char* path)
{
    if (!position || !path)
        return nullptr;
    const char* p = position;
    if (*path == '.')
    {
        p = XmlContent(position);
        ++path;
    }
    while (p && *path)
    {
        const char* dot = std::strchr(path, '.');
        const size_t componentLength = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
        // Among the elements at this level, in order.
        for (;;)
        {
            p = std::strchr(p, '<');
            if (!p || p[1] == '/')
                return nullptr;
            if (XmlIsSpecial(p))
            {
                p = XmlSkipSpecial(p);
                if (!p)
                    return nullptr;
                continue;
            }
            const size_t nameLength = XmlNameLength(p + 1);
            if (XmlNameMatches(path, componentLength, p + 1, nameLength))
            {
                if (!dot)
                    return p;
                // A self-closed element has no children to search.
                if (const char* content = XmlContent(p))
                {
                    p = content;
                    break;
                }
            }
            p = XmlNext(p);
            if (!p)
                return nullptr;
        }
        path = dot + 1;
    }
    return nullptr;
}

const char* XmlNextSame(const char* position)
{
    if (!position || *position != '<' || XmlIsSpecial(position) || position[1] == '/')
        return nullptr;
    const char* name = position + 1;
    const size_t nameLength = XmlNameLength(name);
    for (const char* p = XmlNext(position); p; p = XmlNext(p))
    {
        if (*p != '<' || XmlIsSpecial(p))
            continue;
        if (p[1] == '/')
            return nullptr;
        if (XmlNameLength(p + 1) == nameLength && std::strncmp(p + 1, name, nameLength) == 0)
            return p;
    }
    return nullptr;
}

int32_t XmlText(const char* position, char* buffer, int32_t size, const char* defaultValue)
{
    if (!buffer || size < 1)
        return -1;
    const char* content = XmlContent(position);
    if (!content)
        return XmlCopyDefault(buffer, size, defaultValue);
    content = XmlSkipBlanks(content);
    int32_t written = 0;
    if (XmlStartsWith(content, "<![CDATA["))
    {
        const char* p = content + 9;
        const char* end = std::strstr(p, "]]>");
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        written = static_cast<int32_t>(length < size_t(size - 1) ? length : size_t(size - 1));
        std::memcpy(buffer, p, static_cast<size_t>(written));
        buffer[written] = 0;
    }
    else
        written = XmlCopyDecoded(content, buffer, size, 0);
    while (written > 0 && static_cast<unsigned char>(buffer[written - 1]) <= ' ')
        buffer[--written] = 0;
    return written;
}

int32_t XmlNumber(const char* position, int32_t defaultValue)
{
    const char* content = XmlContent(position);
    return content ? XmlReadNumber(content, defaultValue) : defaultValue;
}

uint32_t XmlAddress(const char* position, uint32_t defaultValue)
{
    const char* content = XmlContent(position);
    if (!content)
        return defaultValue;
    const char* p = XmlSkipBlanks(content);
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part)
    {
        if (*p < '0' || *p > '9')
            return defaultValue;
        uint32_t number = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            number = number * 10 + uint32_t(*p - '0');
            if (number > 255)
                return defaultValue;
        }
        address = (address << 8) | number;
        if (part < 3 && *p++ != '.')
            return defaultValue;
    }
    return address;
}

int32_t XmlAttribute(const char* position, const char* name, char* buffer, int32_t size, const char* defaultValue)
{
    if (!buffer || size < 1)
        return -1;
    char quote = 0;
    const char* value = XmlFindAttribute(position, name, quote);
    if (!value)
        return XmlCopyDefault(buffer, size, defaultValue);
    if (quote)
        return XmlCopyDecoded(value, buffer, size, quote);
    // Unquoted: up to the end of the start tag.
    int32_t written = 0;
    while (*value && *value != '>' && !XmlIsBlank(*value) && written < size - 1)
    {
        char c = *value;
        if (c == '&')
            value = XmlDecodeEntity(value, c);
        else
            ++value;
        buffer[written++] = c;
    }
    buffer[written] = 0;
    return written;
}

int32_t XmlAttributeNumber(const char* position, const char* name, int32_t defaultValue)
{
    char quote = 0;
    const char* value = XmlFindAttribute(position, name, quote);
    if (!value)
        return defaultValue;
    if (KitCompareNoCaseN(value, "true", 4) == 0)
        return 1;
    if (KitCompareNoCaseN(value, "false", 5) == 0)
        return 0;
    return XmlReadNumber(value, defaultValue);
}
