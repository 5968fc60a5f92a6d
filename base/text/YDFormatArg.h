#pragma once
// One argument of the engine's printf-style formatting. Every Format, log line and dump packs its
// arguments into these, so that the formatter can check each conversion against the real type of
// its argument instead of trusting a va_list.

#include <cstddef>
#include <cstdint>
#include <concepts>
#include <type_traits>

namespace YDBase
{
struct FormatArg
{
    enum class Kind : uint8_t { Int32, UInt32, Int64, UInt64, Double, WideText, NarrowText, Pointer };

    Kind kind;
    union
    {
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        uint64_t u64;
        double f64;
        const char16_t* wide;
        const char* narrow;
        const void* pointer;
    };

    template <class T>
        requires(std::is_integral_v<T> || std::is_enum_v<T>)
    FormatArg(T v)
    {
        using U = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
        const U u = static_cast<U>(v);
        if constexpr (sizeof(U) <= 4 && std::is_signed_v<U>) { kind = Kind::Int32; i32 = u; }
        else if constexpr (sizeof(U) <= 4) { kind = Kind::UInt32; u32 = u; }
        else if constexpr (std::is_signed_v<U>) { kind = Kind::Int64; i64 = u; }
        else { kind = Kind::UInt64; u64 = u; }
    }
    FormatArg(float v) : kind(Kind::Double), f64(v) {}
    FormatArg(double v) : kind(Kind::Double), f64(v) {}
    FormatArg(const char16_t* v) : kind(Kind::WideText), wide(v) {}
    FormatArg(const char* v) : kind(Kind::NarrowText), narrow(v) {}
    FormatArg(const void* v) : kind(Kind::Pointer), pointer(v) {}
    FormatArg(std::nullptr_t) : kind(Kind::Pointer), pointer(nullptr) {}
    // Anything with a wide c_str() (the engine string) formats as wide text.
    template <class S>
        requires requires(const S& s) { { s.c_str() } -> std::convertible_to<const char16_t*>; }
    FormatArg(const S& s) : kind(Kind::WideText), wide(s.c_str()) {}
    // Anything with a narrow c_str() (the engine's narrow string, std::string) as narrow text.
    template <class S>
        requires requires(const S& s) { { s.c_str() } -> std::convertible_to<const char*>; }
    FormatArg(const S& s) : kind(Kind::NarrowText), narrow(s.c_str()) {}
};

// Formats `format` with the original platform's wide printf rules into `out` (at most cap - 1
// characters and a terminating zero when cap > 0). Returns the number of characters the whole
// result needs, not counting the terminator, or a negative code for a malformed format. A
// conversion whose argument is missing or of the wrong type prints a marker, never reads memory.
int FormatWide(char16_t* out, size_t cap, const char16_t* format, const FormatArg* args, size_t count);

// The same formatter with the narrow printf rules (%s and %c narrow, %S, %ls, %C and %lc wide) over
// a UTF-8 format, giving UTF-8 text; the answer counts bytes. The same checks as FormatWide.
int FormatNarrow(char* out, size_t cap, const char* format, const FormatArg* args, size_t count);

// FormatNarrow with the arguments packed from the call.
template <class... Args>
int FormatNarrowText(char* out, size_t cap, const char* format, const Args&... args)
{
    const FormatArg packed[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg(0)};
    return FormatNarrow(out, cap, format, packed, sizeof...(Args));
}
}
