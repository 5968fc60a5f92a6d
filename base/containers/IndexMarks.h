#pragma once
// IndexMarks: a set of small dense indices (0 .. size-1) that empties in constant time. Each index
// holds the number of the pass that marked it; starting a pass makes every older mark stale, so a
// graph walk repeated every frame neither clears nor allocates, and asks membership in one load.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace YDBase
{
class IndexMarks
{
public:
    // Empties the set and sizes it for indices below `size`.
    void Begin(size_t size)
    {
        if (m_marks.size() != size)
        {
            m_marks.assign(size, 0);
            m_pass = 0;
        }
        if (++m_pass == 0)
        {
            // After 2^32 passes the oldest marks would read as current again.
            std::fill(m_marks.begin(), m_marks.end(), 0u);
            m_pass = 1;
        }
    }
    // True when the index was not marked in this pass (it is now).
    bool Mark(size_t index)
    {
        if (m_marks[index] == m_pass)
            return false;
        m_marks[index] = m_pass;
        return true;
    }
    bool Has(size_t index) const { return m_marks[index] == m_pass; }
    size_t Size() const { return m_marks.size(); }

private:
    std::vector<uint32_t> m_marks;
    uint32_t m_pass = 0;
};
}
