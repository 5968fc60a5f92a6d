/*
 * Lists in advance, for every possible packed query, the rows whose condition columns match it, so
 * a pick is one hash lookup and at most one random number. Build first measures the bits each
 * column needs, then packs every complete row, then tests each query key against each distinct row
 * key. Queries are packed by the same PackKey, so m_widths and m_totalWidth must stay as the build
 * left them. PickRandomNoRepeat also keeps the last position per context, which refers to the
 * current match lists and is dropped by Reset.
 */
#include "resources/rules/RowPatternIndex.h"

#include "base/log/Log.h"
#include "base/math/CrtRandom.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"

#include <bit>
#include <map>

namespace
{
const std::vector<int32_t> NoMatches;

uint32_t Mask(int32_t width)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. Mask(3) is 7, and
    // Mask(0) is 0, which suits a column holding only zeros.
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}
}

void RowPatternIndex::Reset()
{
    m_built = false;
    for (int32_t g = 0; g < 3; ++g)
    {
        m_widths[g].clear();
        m_totalWidth[g] = 0;
    }
    m_matches.clear();
    m_lastPicks.clear();
}

bool RowPatternIndex::Build(int32_t tableId, std::span<const uint32_t> group1, std::span<const uint32_t> group2,
                            std::span<const uint32_t> group3)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    const M2DA* table = manager ? manager->GetTable(tableId) : nullptr;
    if (!table)
    {
        Reset();
        return false;
    }
    return Build(*table, group1, group2, group3);
}

bool RowPatternIndex::Build(const C2DASource& table, std::span<const uint32_t> group1,
                            std::span<const uint32_t> group2, std::span<const uint32_t> group3)
{
    Reset();
    const std::span<const uint32_t> groups[3] = {group1, group2, group3};
    const int32_t rowCount = table.GetRowCount();

    // Widths: the bit length of the OR of each column over the rows with ids 0 to count - 1.
    for (int32_t g = 0; g < 3; ++g)
    {
        for (const uint32_t column : groups[g])
        {
            // The OR collects each bit that some row uses: values 1 and 4 give 5, so the column
            // needs 3 bits.
            uint32_t bits = 0;
            for (int32_t id = 0; id < rowCount; ++id)
            {
                int32_t value = 0;
                if (!table.GetInt(id, column, value))
                    continue;
                if (value < 0)
                {
                    QM_LOG(TwoDASystem, u"2DA: row pattern index refused: row %d holds the negative condition %d", id, value);
                    Reset();
                    return false;
                }
                bits |= static_cast<uint32_t>(value);
            }
            const int32_t width = static_cast<int32_t>(std::bit_width(bits));
            m_widths[g].push_back(width);
            m_totalWidth[g] += width;
        }
    }
    // Tested before any key is packed: within 24 bits every key is a non-negative int32_t, which
    // leaves -1 free to mean "no match", and the query loops below stay bounded.
    if (GetTotalWidth() > MaxPackedWidth)
    {
        QM_LOG(TwoDASystem, u"2DA: row pattern index refused: conditions need %d bits, more than %d", GetTotalWidth(),
               MaxPackedWidth);
        Reset();
        return false;
    }

    // The rows by packed key, keys ascending, ids in row order.
    std::map<uint32_t, std::vector<int32_t>> rowsByKey;
    std::vector<int32_t> values[3];
    // Row 0 counted towards the widths above but gets no key, because a pick returns 0 for "none".
    for (int32_t id = 1; id < rowCount; ++id)
    {
        bool complete = true;
        for (int32_t g = 0; g < 3 && complete; ++g)
        {
            values[g].clear();
            for (const uint32_t column : groups[g])
            {
                int32_t value = 0;
                // One unreadable cell leaves the whole row out of the index, whereas the width
                // pass skipped only that cell.
                if (!table.GetInt(id, column, value))
                {
                    complete = false;
                    break;
                }
                values[g].push_back(value);
            }
        }
        if (complete)
            rowsByKey[static_cast<uint32_t>(PackKey(values[0], values[1], values[2]))].push_back(id);
    }

    const int32_t w1 = m_totalWidth[0], w2 = m_totalWidth[1], w3 = m_totalWidth[2];
    // The group 3 columns of a packed group 3 value, lowest column last: (shift, mask) per column.
    std::vector<std::pair<int32_t, uint32_t>> columns3;
    // Group 3 widths of 2 and 3 bits give w3 = 5 and the (shift, mask) pairs (3, 3) and (0, 7).
    int32_t shift = w3;
    for (const int32_t width : m_widths[2])
    {
        shift -= width;
        columns3.emplace_back(shift, Mask(width));
    }

    for (uint32_t i = 0; i < (1u << w3); ++i)
    {
        for (uint32_t j = 0; j < (1u << w2); ++j)
        {
            for (uint32_t w = 0; w < (1u << w1); ++w)
            {
                // This layout must equal the one PackKey builds, or lookups would miss. With w1 =
                // 2, w2 = 1, w3 = 3, the values w = 2, j = 1, i = 5 give 32 + 8 + 5 = 45.
                const int32_t queryKey = static_cast<int32_t>((w << (w2 + w3)) | (j << w3) | i);
                for (const auto& [rowKey, ids] : rowsByKey)
                {
                    const uint32_t p = rowKey >> (w2 + w3);
                    const uint32_t q = (rowKey >> w3) & Mask(w2);
                    const uint32_t r = rowKey & Mask(w3);
                    // Row bits 101 match query bits 111 but not 100, where a required bit is
                    // missing. Group 2 has to be equal.
                    if ((p & w) != p || q != j)
                        continue;
                    bool match = true;
                    for (const auto& [columnShift, columnMask] : columns3)
                    {
                        const uint32_t qv = (i >> columnShift) & columnMask;
                        const uint32_t rv = (r >> columnShift) & columnMask;
                        // A row value of 4 fails against query 2, which shares no bit with it, and
                        // against query 0. A row value of 6 passes query 2, and a row value of 0
                        // passes every query.
                        if ((qv & rv) == 0 && qv != rv && !(qv != 0 && rv == 0))
                        {
                            match = false;
                            break;
                        }
                    }
                    if (match)
                    {
                        std::vector<int32_t>& list = m_matches[queryKey];
                        // The map yields row keys in ascending order, so the lists do not depend
                        // on hashing; their order decides which row a given random number selects.
                        list.insert(list.end(), ids.begin(), ids.end());
                    }
                }
            }
        }
    }
    m_built = true;
    return true;
}

uint32_t RowPatternIndex::PackGroup(int32_t group, std::span<const int32_t> values) const
{
    const std::vector<int32_t>& widths = m_widths[group];
    uint32_t packed = 0;
    for (size_t c = 0; c < widths.size(); ++c)
    {
        const uint32_t value = c < values.size() ? static_cast<uint32_t>(values[c]) : 0;
        // Bits beyond the column's width are cut and missing values count as 0. Widths 2 and 3
        // with values 1 and 5 give (1 << 3) | 5 = 13.
        packed = (packed << widths[c]) | (value & Mask(widths[c]));
    }
    return packed;
}

int32_t RowPatternIndex::PackKey(std::span<const int32_t> group1, std::span<const int32_t> group2,
                                 std::span<const int32_t> group3) const
{
    const std::span<const int32_t> groups[3] = {group1, group2, group3};
    for (int32_t g = 0; g < 3; ++g)
    {
        for (size_t c = 0; c < groups[g].size() && c < m_widths[g].size(); ++c)
        {
            const int32_t value = groups[g][c];
            if (value < 0)
                return -1;
            // Bits above a column's width are in no row: for bit sets and per-column matches they
            // change nothing, but an exact value that does not fit matches no row at all.
            if (g == 1 && (static_cast<uint32_t>(value) & ~Mask(m_widths[g][c])) != 0)
                return -1;
        }
    }
    const uint32_t w2 = static_cast<uint32_t>(m_totalWidth[1]);
    const uint32_t w3 = static_cast<uint32_t>(m_totalWidth[2]);
    return static_cast<int32_t>((PackGroup(0, group1) << (w2 + w3)) | (PackGroup(1, group2) << w3) | PackGroup(2, group3));
}

const std::vector<int32_t>& RowPatternIndex::GetMatches(int32_t packedKey) const
{
    const auto it = m_matches.find(packedKey);
    // The -1 of PackKey is never stored as a key, so it ends here as an empty list.
    return it != m_matches.end() ? it->second : NoMatches;
}

int32_t RowPatternIndex::PickRandom(std::span<const int32_t> group1, std::span<const int32_t> group2,
                                    std::span<const int32_t> group3) const
{
    if (!m_built)
        return 0;
    const std::vector<int32_t>& rows = GetMatches(PackKey(group1, group2, group3));
    if (rows.empty())
        return 0;
    if (rows.size() == 1)
        return rows.front();
    return rows[static_cast<size_t>(YDBase::CrtRandom::Next()) % rows.size()];
}

int32_t RowPatternIndex::PickRandomNoRepeat(std::span<const int32_t> group1, std::span<const int32_t> group2,
                                            std::span<const int32_t> group3, uint32_t context)
{
    if (!m_built)
        return 0;
    const int32_t key = PackKey(group1, group2, group3);
    const std::vector<int32_t>& rows = GetMatches(key);
    if (rows.empty())
        return 0;
    // A single match leaves the context's record untouched, so the last pick of an earlier query
    // is still remembered.
    if (rows.size() == 1)
        return rows.front();

    const int32_t count = static_cast<int32_t>(rows.size());
    // A context that has never asked starts with no last pick, so its first pick is free.
    LastPick& last = m_lastPicks[context];
    int32_t index = 0;
    if (last.key == key && last.index >= 0 && last.index < count)
    {
        // The step is at least 1 and below count, so the new index differs from the last one. Two
        // rows need their own case, since count - 2 would make a modulo by zero. With 5 rows, last
        // index 3 and step 2, the pick is index (3 + 2) % 5 = 0.
        const int32_t step = count == 2 ? 1 : YDBase::CrtRandom::Next() % (count - 2) + 1;
        index = (last.index + step) % count;
    }
    else
        index = YDBase::CrtRandom::Next() % count;
    last = {index, key};
    return rows[static_cast<size_t>(index)];
}
