#pragma once
// The fuzz bytes as a peer's text: readers of wire text stop at the first NUL as the kit's own
// string handling does, so only the bytes before it are the text; a body is that text with its
// terminator, as the transport hands it over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::string FuzzTextUpToNul(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

inline std::vector<char> FuzzTextBody(const std::string& text)
{
    std::vector<char> body(text.begin(), text.end());
    body.push_back(0);
    return body;
}
