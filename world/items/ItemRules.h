#pragma once
// ItemRules: the rules-table cells that items and their owners read (base items, materials,
// equipment layouts, appearance types, ...). The default reads them from the game's rules object;
// tests install tables of their own. Every read leaves the output unchanged and answers false when
// the table, the row or the column is missing.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>

class ItemRules
{
public:
    // Rules tables used by the item code.
    static constexpr int32_t BaseItemTable = 6;
    static constexpr int32_t AbilityTable = 1;
    static constexpr int32_t AppearanceTable = 2;

    virtual ~ItemRules() = default;

    // The installed rules, else the game's.
    static ItemRules& Get();
    // Installs `rules` (null: back to the game's); returns the ones it replaces.
    static ItemRules* Install(ItemRules* rules);

    virtual bool HasTable(int32_t table) const;
    virtual bool GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const;
    virtual bool GetFloat(int32_t table, int32_t row, uint32_t column, float& out) const;
    virtual bool GetString(int32_t table, int32_t row, uint32_t column, YDBase::YDString& out) const;
    virtual bool GetBool(int32_t table, int32_t row, uint32_t column, bool& out) const;
    // The number of rows; 0 for a missing table.
    virtual int32_t GetRowCount(int32_t table) const;
    // The id of the row at an index, for reading a table row by row; the index itself when the
    // table does not say.
    virtual int32_t GetRowId(int32_t table, int32_t index) const;

    // Short forms with a default for a missing cell.
    int32_t IntOr(int32_t table, int32_t row, uint32_t column, int32_t fallback) const;
    float FloatOr(int32_t table, int32_t row, uint32_t column, float fallback) const;
    YDBase::YDString StringOr(int32_t table, int32_t row, uint32_t column) const;
};
