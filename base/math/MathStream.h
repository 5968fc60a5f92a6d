#pragma once
// Text forms of the math types: "[x y z]" for output, and the component-by-component reads that
// the message argument stream uses on wide text. Kept apart from the type headers so that only the
// code that formats or parses pays for the stream headers.

#include "base/math/Vector4f.h"

#include <cstdint>
#include <istream>
#include <ostream>

namespace Math
{
template <class CharT, class Traits>
std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& out, const Vector3f& v)
{
    const CharT open = out.widen('[');
    const CharT space = out.widen(' ');
    const CharT close = out.widen(']');
    return out << open << v.x << space << v.y << space << v.z << close;
}

// Reads `count` numbers of one type in order, each as the stream reads that type; the stream's
// state tells whether all of them were there.
template <class CharT, class Traits, class Number>
std::basic_istream<CharT, Traits>& ReadComponents(std::basic_istream<CharT, Traits>& in, Number* out, int count)
{
    for (int i = 0; i < count && in; ++i)
        in >> out[i];
    return in;
}

// Four floats in component order (vectors, quaternions and colours).
template <class CharT, class Traits>
std::basic_istream<CharT, Traits>& operator>>(std::basic_istream<CharT, Traits>& in, Vector4f& v)
{
    float c[4];
    if (ReadComponents(in, c, 4))
        v = Vector4f(c[0], c[1], c[2], c[3]);
    return in;
}
}
