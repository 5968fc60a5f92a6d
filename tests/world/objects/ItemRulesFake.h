#pragma once
// Rules tables for item and creature tests: cells keyed by (table, row, column), installed for the
// fake's lifetime.

#include "world/items/ItemRules.h"

#include <cstdint>
#include <map>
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
    bool GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const override
    {
        auto it = ints.find({table, row, column});
        if (it == ints.end())
            return false;
        out = it->second;
        return true;
    }
    bool GetFloat(int32_t table, int32_t row, uint32_t column, float& out) const override
    {
        auto it = floats.find({table, row, column});
        if (it == floats.end())
            return false;
        out = it->second;
        return true;
    }
    bool GetBool(int32_t table, int32_t row, uint32_t column, bool& out) const override
    {
        auto it = bools.find({table, row, column});
        if (it == bools.end())
            return false;
        out = it->second;
        return true;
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

    std::map<Cell, int32_t> ints;
    std::map<Cell, float> floats;
    std::map<Cell, std::u16string> strings;
    std::map<Cell, bool> bools;
    std::map<int32_t, int32_t> rows;
    ItemRules* previous = nullptr;
};

}
