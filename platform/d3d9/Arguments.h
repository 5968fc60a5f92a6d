#pragma once
// The journal's argument text: values joined by ", ", numbers in decimal, texts as they are.

#include <string>
#include <string_view>
#include <type_traits>

namespace D3D9StandIn
{
template <class T>
std::string ArgumentText(const T& value)
{
    if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return std::string(std::string_view(value));
    else if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    else
        return std::to_string(value);
}

template <class... T>
std::string Arguments(const T&... values)
{
    std::string text;
    bool first = true;
    ((text += first ? "" : ", ", text += ArgumentText(values), first = false), ...);
    return text;
}
}
