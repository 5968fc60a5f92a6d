#pragma once
// A list of wide strings in the order they came, each held once.

#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

namespace YDBase
{
class WStringList
{
public:
    // The string's index, adding it at the end when it is not there yet.
    int32_t FindOrAdd(const YDString& text)
    {
        for (size_t at = 0; at < m_items.size(); ++at)
            if (m_items[at] == text)
                return int32_t(at);
        m_items.push_back(text);
        return int32_t(m_items.size() - 1);
    }
    // -1 when the string is not in the list.
    int32_t Find(const YDString& text) const
    {
        for (size_t at = 0; at < m_items.size(); ++at)
            if (m_items[at] == text)
                return int32_t(at);
        return -1;
    }
    size_t GetCount() const { return m_items.size(); }
    const YDString& operator[](size_t at) const { return m_items[at]; }
    const std::vector<YDString>& Items() const { return m_items; }
    void Clear() { m_items.clear(); }

private:
    std::vector<YDString> m_items;
};
}
