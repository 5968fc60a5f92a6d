#pragma once
// RowPatternIndex: picks, in constant time, a random row of a rule table whose condition columns
// match the caller's current conditions. Built once: each row's condition columns are packed into
// one integer key, and for every possible query key the matching rows are listed in advance.
//
// Three groups of condition columns, each with its rule:
// - group 1, bit sets: a row matches when each of its bits is set in the query (0 matches all);
// - group 2, exact: a row matches when its value equals the query's;
// - group 3, per column: a row value matches when it shares a bit with the query value, equals
//   it, or is 0 while the query value is not.
// Packing puts group 1 highest, then group 2, then group 3; within a group the first column
// takes the highest bits. Row id 0 is never indexed, so a pick of 0 means "none".
//
// The work of a build grows with 2 to the power of the packed width, so a table whose conditions
// pack into more than MaxPackedWidth bits, or that holds a negative condition, is refused: the
// index stays empty and every pick gives 0. Built and used on the update thread only.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class C2DASource;

class RowPatternIndex
{
public:
    static constexpr int32_t MaxPackedWidth = 24;

    // From the table of that id of the rules object; false (nothing built) when the rules
    // object or the table is absent, or the table is refused.
    bool Build(int32_t tableId, std::span<const uint32_t> group1, std::span<const uint32_t> group2,
               std::span<const uint32_t> group3);
    bool Build(const C2DASource& table, std::span<const uint32_t> group1, std::span<const uint32_t> group2,
               std::span<const uint32_t> group3);

    // The packed key of a query, each span in its group's column order; -1 when no row can match
    // it (an exact value that does not fit its column, or a negative value, or nothing built).
    int32_t PackKey(std::span<const int32_t> group1, std::span<const int32_t> group2,
                    std::span<const int32_t> group3) const;

    // A matching row id chosen with the game's rand(), or 0 when none matches.
    int32_t PickRandom(std::span<const int32_t> group1, std::span<const int32_t> group2,
                       std::span<const int32_t> group3) const;
    // As PickRandom, but a context asking the same query again gets a row other than its last
    // pick whenever two or more rows match.
    int32_t PickRandomNoRepeat(std::span<const int32_t> group1, std::span<const int32_t> group2,
                               std::span<const int32_t> group3, uint32_t context);

    // The rows that match a packed key, in index order; empty when none.
    const std::vector<int32_t>& GetMatches(int32_t packedKey) const;
    bool IsBuilt() const { return m_built; }
    int32_t GetTotalWidth() const { return m_totalWidth[0] + m_totalWidth[1] + m_totalWidth[2]; }

private:
    struct LastPick
    {
        int32_t index = -1;
        int32_t key = -1;
    };

    void Reset();
    // Packs one group's values (already checked to fit) with the first column highest.
    uint32_t PackGroup(int32_t group, std::span<const int32_t> values) const;

    bool m_built = false;
    std::vector<int32_t> m_widths[3];
    int32_t m_totalWidth[3] = {0, 0, 0};
    std::unordered_map<int32_t, std::vector<int32_t>> m_matches;
    std::unordered_map<uint32_t, LastPick> m_lastPicks;
};
