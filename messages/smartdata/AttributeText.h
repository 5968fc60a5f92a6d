#pragma once
// The text forms of attribute values, the numbers they read as, and the test by which SetValue
// decides that a value has changed.
//
// Text never depends on the user's locale: numbers are written with std::to_chars (floats in the
// general form with six significant digits, as the interface has always shown them) and read by the
// engine's locale-free scanner with the rules of a text stream: leading blanks are skipped, reading
// stops at the first character that cannot continue the number, and text that does not start with a
// number leaves the value as it was.
//
// Read* returns whether FromString should go on to SetValue: false when the text did not parse, and
// for the values that text cannot set (pointers, attribute tables, arrays of object pointers).

#include "base/containers/YDDynArray.h"
#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "resources/tlk/TlkString.h"

#include <cstdint>
#include <type_traits>

namespace SmartData
{
class IAttribute;

void WriteText(int16_t value, YDBase::YDString& out);
void WriteText(uint16_t value, YDBase::YDString& out);
void WriteText(int32_t value, YDBase::YDString& out);
void WriteText(uint32_t value, YDBase::YDString& out);
void WriteText(uint8_t value, YDBase::YDString& out);
void WriteText(bool value, YDBase::YDString& out);
void WriteText(float value, YDBase::YDString& out);
void WriteText(const YDBase::YDString& value, YDBase::YDString& out);
void WriteText(const TlkString& value, YDBase::YDString& out);
void WritePointerText(const void* value, YDBase::YDString& out);

template <class P>
void WriteText(P* value, YDBase::YDString& out)
{
    WritePointerText(value, out);
}

// Containers have no text of their own.
template <class E>
void WriteText(const YDBase::YDDynArray<E>&, YDBase::YDString& out)
{
    out.clear();
}

template <class K, class V, class P>
void WriteText(const YDBase::YDHashMap<K, V, P>&, YDBase::YDString& out)
{
    out.clear();
}

bool ReadText(const YDBase::YDString& text, int16_t& value);
bool ReadText(const YDBase::YDString& text, uint16_t& value);
bool ReadText(const YDBase::YDString& text, int32_t& value);
bool ReadText(const YDBase::YDString& text, uint32_t& value);
bool ReadText(const YDBase::YDString& text, uint8_t& value);
bool ReadText(const YDBase::YDString& text, bool& value);
bool ReadText(const YDBase::YDString& text, float& value);
bool ReadText(const YDBase::YDString& text, YDBase::YDString& value);
// The text becomes the value's own: the talk table is no longer asked for it.
bool ReadText(const YDBase::YDString& text, TlkString& value);

template <class P>
bool ReadText(const YDBase::YDString&, P*&)
{
    return false;
}

// Any text empties a value array; the option screens clear their display lists that way. Arrays of
// object pointers may own what they point to, so text leaves them alone.
template <class E>
bool ReadText(const YDBase::YDString&, YDBase::YDDynArray<E>& value)
{
    if constexpr (std::is_pointer_v<E>)
        return false;
    else
    {
        value.Clear();
        return true;
    }
}

// Text through an object's path must not unpublish the object.
template <class K, class V, class P>
bool ReadText(const YDBase::YDString&, YDBase::YDHashMap<K, V, P>&)
{
    return false;
}

inline float ValueAsFloat(int16_t v) { return static_cast<float>(v); }
inline float ValueAsFloat(uint16_t v) { return static_cast<float>(v); }
inline float ValueAsFloat(int32_t v) { return static_cast<float>(v); }
inline float ValueAsFloat(uint32_t v) { return static_cast<float>(v); }
inline float ValueAsFloat(uint8_t v) { return static_cast<float>(v); }
inline float ValueAsFloat(bool v) { return v ? 1.0f : 0.0f; }
inline float ValueAsFloat(float v) { return v; }
template <class T>
float ValueAsFloat(const T&)
{
    return 0.0f;
}

// Whether `next` differs from `current`. Floats compare by ==, so a NaN always differs.
template <class T>
bool Differs(const T& current, const T& next)
{
    return !(current == next);
}

// Elements that are attributes compare by their values.
template <class E>
bool Differs(const YDBase::YDDynArray<E>& current, const YDBase::YDDynArray<E>& next)
{
    if (current.Size() != next.Size())
        return true;
    for (int32_t i = 0; i < current.Size(); ++i)
    {
        if constexpr (std::is_base_of_v<IAttribute, E>)
        {
            if (Differs(current.Data()[i].Value(), next.Data()[i].Value()))
                return true;
        }
        else if (Differs(current.Data()[i], next.Data()[i]))
            return true;
    }
    return false;
}

// A member id written in a path: an integer literal in decimal, hexadecimal after "0x" or octal
// after a leading "0", with optional blanks and sign before it, read up to the first character
// that does not belong to it. No number gives 0; a value beyond 32 bits saturates.
uint32_t ParseMemberIndex(const YDBase::YDString& text);

// The decimal text of an index or id, into `out`.
void FormatMemberIndex(uint32_t id, YDBase::YDString& out);
}
