// The engine's one printf-style formatter, with the Windows wide printf rules that the engine's
// format texts and data were written for:
//
//   %s %ls %ws   wide text          %S %hs       narrow text (UTF-8; other bytes as Latin-1)
//   %c %lc %wc   wide character     %C %hc       narrow character
//   %d %i %u %o %x %X               32-bit; h 16-bit, hh 8-bit, l 32-bit (long was 32-bit),
//                                   ll I64 j 64-bit, I z t the argument's own size
//   %e %E %f %F %g %G %a %A         double, printed by the C library
//   %p                              pointer, as zero-padded upper-case hex
//   %%                              a percent sign
//
// with the flags - + space # 0, a width and a precision, either of which may be * (taken from an
// int argument). Every conversion is checked against the real type of its argument: an argument
// that is missing prints "<missing>", one of the wrong kind (text for a number, a 64-bit value for
// a 32-bit conversion, a number for text) prints "<bad type>". Widening a narrower integer is
// allowed, as the C rules promote it. %n is refused: a format never writes to memory.
//
// The narrow front end (FormatNarrow) takes UTF-8 formats and gives UTF-8 text with the narrow
// printf rules: there %s %hs %c are narrow and %S %ls %C %lc wide; the rest is the same.

#include "base/text/YDFormatArg.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace YDBase
{
namespace
{
constexpr char16_t MissingMarker[] = u"<missing>";
constexpr char16_t BadTypeMarker[] = u"<bad type>";
constexpr char16_t NullText[] = u"(null)";

// Writes what fits into the caller's buffer and counts everything.
class Sink
{
public:
    Sink(char16_t* out, size_t capacity) : m_out(capacity > 0 ? out : nullptr), m_limit(m_out ? capacity - 1 : 0) {}

    void Put(char16_t c)
    {
        if (m_count < m_limit)
            m_out[m_count] = c;
        ++m_count;
    }
    void Put(const char16_t* text, size_t n)
    {
        if (m_count < m_limit)
        {
            const size_t k = n < m_limit - m_count ? n : m_limit - m_count;
            std::memcpy(m_out + m_count, text, k * sizeof(char16_t));
        }
        m_count += n;
    }
    void PutAscii(const char* text, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Put(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }
    void Fill(char16_t c, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Put(c);
    }
    void Terminate()
    {
        if (m_out)
            m_out[m_count < m_limit ? m_count : m_limit] = 0;
    }
    size_t Count() const { return m_count; }

private:
    char16_t* m_out;
    size_t m_limit;
    size_t m_count = 0;
};

enum class Size : uint8_t { Default, Char, Short, Long32, Long64, Native, LongDouble, Wide };

struct Spec
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    Size size = Size::Default;
    char conversion = 0;
};

const char16_t* ParseNumber(const char16_t* p, int& value, bool& overflow)
{
    long long v = 0;
    while (*p >= u'0' && *p <= u'9')
    {
        v = v * 10 + (*p - u'0');
        if (v > INT_MAX)
        {
            overflow = true;
            v = INT_MAX;
        }
        ++p;
    }
    value = static_cast<int>(v);
    return p;
}

// Pads `n` characters of body to the width: spaces on the left or right, or zeros on the left
// when the 0 flag is set without -.
template <class Body>
void Padded(Sink& sink, const Spec& spec, size_t n, Body&& body)
{
    const size_t width = spec.width > 0 ? size_t(spec.width) : 0;
    const size_t pad = width > n ? width - n : 0;
    if (!spec.left)
        sink.Fill(spec.zero ? u'0' : u' ', pad);
    body();
    if (spec.left)
        sink.Fill(u' ', pad);
}

void PutMarker(Sink& sink, const char16_t* marker)
{
    sink.Put(marker, std::char_traits<char16_t>::length(marker));
}

void PutWideText(Sink& sink, const Spec& spec, const char16_t* text)
{
    if (!text)
        text = NullText;
    size_t n = 0;
    while (text[n] && (spec.precision < 0 || n < size_t(spec.precision)))
        ++n;
    Padded(sink, spec, n, [&] { sink.Put(text, n); });
}

// Narrow text is UTF-8 on this platform; a byte that is not part of a valid sequence stands for
// itself (Latin-1), so that no narrow text is ever lost in a log line. Decodes the character at
// `p` into `c` and returns the number of bytes it took.
size_t DecodeNarrow(const unsigned char* p, uint32_t& c)
{
    const unsigned char b = p[0];
    c = b;
    if (b < 0xC2 || b > 0xF4)
        return 1;
    const unsigned want = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t v = b & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
    unsigned j = 1;
    while (j < want && (p[j] & 0xC0) == 0x80)
    {
        v = (v << 6) | (p[j] & 0x3F);
        ++j;
    }
    const uint32_t minimum = want == 2 ? 0x80 : want == 3 ? 0x800 : 0x10000;
    if (j < want || v < minimum || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 1;
    c = v;
    return want;
}

void PutNarrowText(Sink& sink, const Spec& spec, const char* text)
{
    if (!text)
    {
        PutWideText(sink, spec, nullptr);
        return;
    }
    // The precision counts wide units of the result; a surrogate pair is never split.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t limit = spec.precision < 0 ? SIZE_MAX : size_t(spec.precision);
    size_t units = 0;
    size_t end = 0;
    while (bytes[end])
    {
        uint32_t c;
        const size_t used = DecodeNarrow(bytes + end, c);
        const size_t k = c >= 0x10000 ? 2 : 1;
        if (units + k > limit)
            break;
        units += k;
        end += used;
    }
    Padded(sink, spec, units, [&] {
        for (size_t i = 0; i < end;)
        {
            uint32_t c;
            i += DecodeNarrow(bytes + i, c);
            if (c >= 0x10000)
            {
                sink.Put(char16_t(0xD800 + ((c - 0x10000) >> 10)));
                sink.Put(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
            else
                sink.Put(char16_t(c));
        }
    });
}

// A numeric conversion handed to the C library: the spec is rebuilt as a narrow format of its
// own and printed into a narrow buffer, then widened (the result is ASCII).
template <class T>
void PutThroughCLibrary(Sink& sink, const Spec& spec, const char* lengthModifier, T value)
{
    char format[32];
    size_t f = 0;
    format[f++] = '%';
    if (spec.left) format[f++] = '-';
    if (spec.plus) format[f++] = '+';
    if (spec.space) format[f++] = ' ';
    if (spec.alternate) format[f++] = '#';
    if (spec.zero) format[f++] = '0';
    if (spec.width > 0)
        f += size_t(std::snprintf(format + f, sizeof(format) - f, "%d", spec.width));
    if (spec.precision >= 0)
        f += size_t(std::snprintf(format + f, sizeof(format) - f, ".%d", spec.precision));
    for (const char* m = lengthModifier; *m; ++m)
        format[f++] = *m;
    format[f++] = spec.conversion;
    format[f] = 0;

    char local[128];
    const int n = std::snprintf(local, sizeof(local), format, value);
    if (n < 0)
        return;
    if (size_t(n) < sizeof(local))
    {
        sink.PutAscii(local, size_t(n));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, value);
    sink.PutAscii(big.data(), size_t(n));
}

bool IsInteger(FormatArg::Kind kind)
{
    return kind == FormatArg::Kind::Int32 || kind == FormatArg::Kind::UInt32 || kind == FormatArg::Kind::Int64 ||
           kind == FormatArg::Kind::UInt64;
}

bool Is64(FormatArg::Kind kind)
{
    return kind == FormatArg::Kind::Int64 || kind == FormatArg::Kind::UInt64;
}

// The argument's bits as the conversion reads them: a narrower argument is extended by its own
// signedness, then the conversion's width decides. False when the argument is wider than the
// conversion (a va_list reader would take half of it and shift every later argument).
bool IntegerBits(const FormatArg& arg, Size size, bool isSigned, uint64_t& bits)
{
    unsigned width;
    switch (size)
    {
    case Size::Char: width = 8; break;
    case Size::Short: width = 16; break;
    case Size::Long64: width = 64; break;
    case Size::Native: width = Is64(arg.kind) ? 64 : 32; break;
    default: width = 32; break;
    }
    if (width < 64 && Is64(arg.kind))
        return false;
    uint64_t v;
    switch (arg.kind)
    {
    case FormatArg::Kind::Int32: v = static_cast<uint64_t>(static_cast<int64_t>(arg.i32)); break;
    case FormatArg::Kind::UInt32: v = arg.u32; break;
    case FormatArg::Kind::Int64: v = static_cast<uint64_t>(arg.i64); break;
    default: v = arg.u64; break;
    }
    if (width < 64)
    {
        const uint64_t mask = (uint64_t(1) << width) - 1;
        v &= mask;
        if (isSigned && (v >> (width - 1)) != 0)
            v |= ~mask;
    }
    bits = v;
    return true;
}

void PutDecimalFast(Sink& sink, uint64_t magnitude, bool negative)
{
    char16_t buffer[24];
    char16_t* end = buffer + 24;
    char16_t* p = end;
    do
    {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--p = u'-';
    sink.Put(p, size_t(end - p));
}

void PutInteger(Sink& sink, const Spec& spec, const FormatArg& arg)
{
    const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    uint64_t bits;
    if (!IsInteger(arg.kind) || !IntegerBits(arg, spec.size, isSigned, bits))
    {
        PutMarker(sink, BadTypeMarker);
        return;
    }
    const bool plain = !spec.left && !spec.plus && !spec.space && !spec.alternate && !spec.zero &&
                       spec.width == 0 && spec.precision < 0;
    if (plain && (isSigned || spec.conversion == 'u'))
    {
        const bool negative = isSigned && static_cast<int64_t>(bits) < 0;
        PutDecimalFast(sink, negative ? 0 - bits : bits, negative);
        return;
    }
    if (isSigned)
        PutThroughCLibrary(sink, spec, "ll", static_cast<long long>(static_cast<int64_t>(bits)));
    else
        PutThroughCLibrary(sink, spec, "ll", static_cast<unsigned long long>(bits));
}

void PutCharacter(Sink& sink, const Spec& spec, const FormatArg& arg, bool narrow)
{
    if (!IsInteger(arg.kind) || Is64(arg.kind))
    {
        PutMarker(sink, BadTypeMarker);
        return;
    }
    // A narrow character is a byte of the C locale, where every byte maps to the same code point.
    const char16_t c = narrow ? char16_t(arg.u32 & 0xFF) : char16_t(arg.u32 & 0xFFFF);
    Padded(sink, spec, 1, [&] { sink.Put(c); });
}

void PutPointer(Sink& sink, const Spec& spec, const FormatArg& arg)
{
    uintptr_t value;
    switch (arg.kind)
    {
    case FormatArg::Kind::Pointer: value = reinterpret_cast<uintptr_t>(arg.pointer); break;
    case FormatArg::Kind::WideText: value = reinterpret_cast<uintptr_t>(arg.wide); break;
    case FormatArg::Kind::NarrowText: value = reinterpret_cast<uintptr_t>(arg.narrow); break;
    default: PutMarker(sink, BadTypeMarker); return;
    }
    char16_t digits[2 * sizeof(uintptr_t)];
    for (size_t i = 0; i < 2 * sizeof(uintptr_t); ++i)
        digits[i] = u"0123456789ABCDEF"[(value >> (4 * (2 * sizeof(uintptr_t) - 1 - i))) & 0xF];
    Spec padding = spec;
    padding.zero = false;
    Padded(sink, padding, 2 * sizeof(uintptr_t), [&] { sink.Put(digits, 2 * sizeof(uintptr_t)); });
}

void PutText(Sink& sink, const Spec& spec, const FormatArg& arg, bool narrow)
{
    if (arg.kind == FormatArg::Kind::Pointer && arg.pointer == nullptr)
        PutWideText(sink, spec, nullptr);
    else if (!narrow && arg.kind == FormatArg::Kind::WideText)
        PutWideText(sink, spec, arg.wide);
    else if (narrow && arg.kind == FormatArg::Kind::NarrowText)
        PutNarrowText(sink, spec, arg.narrow);
    else
        PutMarker(sink, BadTypeMarker);
}
}

namespace
{
// The narrow front end differs only in which text and character conversions mean narrow: there
// %s and %c are narrow and %S and %C wide, the reverse of the wide rules.
int FormatCore(char16_t* out, size_t cap, const char16_t* format, const FormatArg* args, size_t count,
               bool narrowRules)
{
    if (!format)
    {
        if (out && cap > 0)
            out[0] = 0;
        return -1;
    }
    Sink sink(out, cap);
    size_t next = 0;
    auto takeArgument = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };

    for (const char16_t* p = format; *p;)
    {
        if (*p != u'%')
        {
            const char16_t* run = p;
            while (*p && *p != u'%')
                ++p;
            sink.Put(run, size_t(p - run));
            continue;
        }
        ++p;
        Spec spec;
        for (;; ++p)
        {
            if (*p == u'-') spec.left = true;
            else if (*p == u'+') spec.plus = true;
            else if (*p == u' ') spec.space = true;
            else if (*p == u'#') spec.alternate = true;
            else if (*p == u'0') spec.zero = true;
            else break;
        }
        // A * width or precision that is missing or not an int spoils the whole conversion.
        const char16_t* marker = nullptr;
        auto takeInt = [&](int& value) {
            const FormatArg* a = takeArgument();
            if (!a)
                marker = marker ? marker : MissingMarker;
            else if (a->kind != FormatArg::Kind::Int32 && a->kind != FormatArg::Kind::UInt32)
                marker = marker ? marker : BadTypeMarker;
            else
                value = a->i32;
        };
        bool overflow = false;
        if (*p == u'*')
        {
            ++p;
            takeInt(spec.width);
            if (spec.width < 0)
            {
                spec.left = true;
                spec.width = spec.width == INT_MIN ? INT_MAX : -spec.width;
            }
        }
        else
            p = ParseNumber(p, spec.width, overflow);
        if (*p == u'.')
        {
            ++p;
            spec.precision = 0;
            if (*p == u'*')
            {
                ++p;
                takeInt(spec.precision);
                if (spec.precision < 0)
                    spec.precision = -1;
            }
            else
                p = ParseNumber(p, spec.precision, overflow);
        }
        if (overflow)
            return -1;

        if (p[0] == u'h' && p[1] == u'h') { spec.size = Size::Char; p += 2; }
        else if (p[0] == u'h') { spec.size = Size::Short; ++p; }
        else if (p[0] == u'l' && p[1] == u'l') { spec.size = Size::Long64; p += 2; }
        else if (p[0] == u'l') { spec.size = Size::Long32; ++p; }
        else if (p[0] == u'w') { spec.size = Size::Wide; ++p; }
        else if (p[0] == u'L') { spec.size = Size::LongDouble; ++p; }
        else if (p[0] == u'j') { spec.size = Size::Long64; ++p; }
        else if (p[0] == u'z' || p[0] == u't') { spec.size = Size::Native; ++p; }
        else if (p[0] == u'I')
        {
            if (p[1] == u'6' && p[2] == u'4') { spec.size = Size::Long64; p += 3; }
            else if (p[1] == u'3' && p[2] == u'2') { spec.size = Size::Long32; p += 3; }
            else { spec.size = Size::Native; ++p; }
        }

        const char16_t conversion = *p;
        if (conversion == 0 || conversion > 0x7F)
            return -1;
        spec.conversion = static_cast<char>(conversion);
        ++p;
        if (conversion == u'%')
        {
            sink.Put(u'%');
            continue;
        }
        if (conversion == u'n')
            return -1;
        if (std::strchr("diuoxXcCsSeEfFgGaAp", spec.conversion) == nullptr)
            return -1;

        const FormatArg* arg = takeArgument();
        if (marker)
        {
            PutMarker(sink, marker);
            continue;
        }
        if (!arg)
        {
            PutMarker(sink, MissingMarker);
            continue;
        }
        if (narrowRules)
        {
            if (spec.conversion == 's' || spec.conversion == 'S')
                spec.conversion = spec.conversion == 's' ? 'S' : 's';
            else if (spec.conversion == 'c' || spec.conversion == 'C')
                spec.conversion = spec.conversion == 'c' ? 'C' : 'c';
        }
        switch (spec.conversion)
        {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            PutInteger(sink, spec, *arg);
            break;
        case 'c':
            PutCharacter(sink, spec, *arg, spec.size == Size::Short || spec.size == Size::Char);
            break;
        case 'C':
            PutCharacter(sink, spec, *arg, !(spec.size == Size::Long32 || spec.size == Size::Wide));
            break;
        case 's':
            PutText(sink, spec, *arg, spec.size == Size::Short || spec.size == Size::Char);
            break;
        case 'S':
            PutText(sink, spec, *arg, !(spec.size == Size::Long32 || spec.size == Size::Wide));
            break;
        case 'p':
            PutPointer(sink, spec, *arg);
            break;
        default:
            if (arg->kind != FormatArg::Kind::Double)
                PutMarker(sink, BadTypeMarker);
            else
                PutThroughCLibrary(sink, spec, "", arg->f64);
            break;
        }
    }
    sink.Terminate();
    if (sink.Count() > size_t(INT_MAX))
        return -1;
    return static_cast<int>(sink.Count());
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}

int FormatWide(char16_t* out, size_t cap, const char16_t* format, const FormatArg* args, size_t count)
{
    return FormatCore(out, cap, format, args, count, false);
}

int FormatNarrow(char* out, size_t cap, const char* format, const FormatArg* args, size_t count)
{
    if (out && cap > 0)
        out[0] = 0;
    if (!format)
        return -1;
    std::u16string wideFormat;
    const auto* bytes = reinterpret_cast<const unsigned char*>(format);
    for (size_t i = 0; bytes[i];)
    {
        uint32_t c;
        i += DecodeNarrow(bytes + i, c);
        if (c >= 0x10000)
        {
            wideFormat += char16_t(0xD800 + ((c - 0x10000) >> 10));
            wideFormat += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            wideFormat += char16_t(c);
    }
    const int units = FormatCore(nullptr, 0, wideFormat.c_str(), args, count, true);
    if (units < 0)
        return units;
    std::u16string wide(size_t(units) + 1, u'\0');
    FormatCore(wide.data(), wide.size(), wideFormat.c_str(), args, count, true);
    std::string narrow;
    narrow.reserve(size_t(units));
    for (size_t i = 0; i < size_t(units); ++i)
    {
        uint32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size_t(units) && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        AppendUtf8(narrow, c);
    }
    if (narrow.size() > size_t(INT_MAX))
        return -1;
    if (out && cap > 0)
    {
        const size_t n = narrow.size() < cap - 1 ? narrow.size() : cap - 1;
        std::memcpy(out, narrow.data(), n);
        out[n] = 0;
    }
    return static_cast<int>(narrow.size());
}
}
