#pragma once
// Rules tables for item and creature tests: cells keyed by (table, row, column), installed for the
// fake's lifetime.

#include "base/hash/Crc32.h"
#include "world/items/ItemRules.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace ObjectFakes
{
using Cell = std::tuple<int32_t, int32_t, uint32_t>;

// Rules tables as cells: (table, row, column).
struct TableRules final : ItemRules
{
    TableRules() { previous = Install(this); }
    ~TableRules() override { Install(previous); }

    bool HasTable(int32_t table) const override { return rows.count(table) != 0; }
    // A row exists when any cell of it is set, or when it is listed.
    bool HasRow(int32_t table, int32_t row) const override
    {
        const auto inRow = [&](const auto& cells) {
            const auto it = cells.lower_bound(Cell{table, row, 0u});
            return it != cells.end() && std::get<0>(it->first) == table && std::get<1>(it->first) == row;
        };
        return rowIds.count({table, row}) != 0 || inRow(ints) || inRow(floats) || inRow(strings) || inRow(bools);
    }
    bool GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const override
    {
        return Look(ints, {table, row, column}, out);
    }
    bool GetFloat(int32_t table, int32_t row, uint32_t column, float& out) const override
    {
        return Look(floats, {table, row, column}, out);
    }
    bool GetBool(int32_t table, int32_t row, uint32_t column, bool& out) const override
    {
        return Look(bools, {table, row, column}, out);
    }
    bool GetString(int32_t table, int32_t row, uint32_t column, YDBase::YDString& out) const override
    {
        auto it = strings.find({table, row, column});
        if (it == strings.end())
            return false;
        out = YDBase::YDString(it->second.c_str());
        return true;
    }
    int32_t GetRowCount(int32_t table) const override
    {
        auto it = rows.find(table);
        return it == rows.end() ? 0 : it->second;
    }

    template <class T>
    static bool Look(const std::map<Cell, T>& cells, const Cell& cell, T& out)
    {
        const auto it = cells.find(cell);
        if (it == cells.end())
            return false;
        out = it->second;
        return true;
    }

    std::map<Cell, int32_t> ints;
    std::map<Cell, float> floats;
    std::map<Cell, std::u16string> strings;
    std::map<Cell, bool> bools;
    std::map<int32_t, int32_t> rows;
    std::set<std::pair<int32_t, int32_t>> rowIds;
    ItemRules* previous = nullptr;
};

// A row of the abilities table (1) with every column an ability's record reads, so that the
// record, and with it the ability's instances, can be made.
inline void AddAbilityRow(TableRules& rules, int32_t id, int32_t type, int32_t guiType = 0, int32_t conditions = 0,
                          float cost = 0.0f)
{
    constexpr int32_t table = 1;
    for (const char16_t* column : {u"showinchargen", u"prereqability", u"prereqlevel", u"prereqattribute",
                                   u"condition_mode", u"namestrref", u"descstrref", u"tooltipstrref"})
        rules.ints[{table, id, Crc32Wide(column)}] = 0;
    // The prerequisite's value and a column the record reads without keeping, known by hash.
    rules.ints[{table, id, 0x7CFE85D1u}] = 0;
    rules.ints[{table, id, 0x0F642429u}] = 0;
    rules.ints[{table, id, Crc32Wide(u"abilitytype")}] = type;
    rules.ints[{table, id, Crc32Wide(u"usetype")}] = 1;
    rules.ints[{table, id, Crc32Wide(u"guitype")}] = guiType;
    rules.ints[{table, id, Crc32Wide(u"conditions")}] = conditions;
    rules.floats[{table, id, Crc32Wide(u"cooldown")}] = 0.0f;
    rules.floats[{table, id, Crc32Wide(u"cost")}] = cost;
    rules.floats[{table, id, Crc32Wide(u"costupkeep")}] = 0.0f;
    rules.strings[{table, id, Crc32Wide(u"label")}] = u"ability";
    rules.strings[{table, id, Crc32Wide(u"icon")}] = u"icon";
    rules.rows[table] = rules.rows[table] + 1;
}

}
