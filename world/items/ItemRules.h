#pragma once
// ItemRules: the rules-table cells that items and their owners read (base items, materials,
// equipment layouts, appearance types, ...). The default reads them from the game's rules object;
// tests install tables of their own. Every read leaves the output unchanged and answers false when
// the table, the row or the column is missing.
//
// Update thread only.

#include "base/hash/Crc32.h"
#include "base/text/YDString.h"

#include <cstdint>

// Columns of the base-item table (6), by the hash of their lower-case names.
namespace BaseItemColumn
{
inline constexpr uint32_t StackSize = Crc32Wide(u"stacksize");
inline constexpr uint32_t EquippableSlots = Crc32Wide(u"equippableslots");
inline constexpr uint32_t RuneSlots = Crc32Wide(u"runeslots");
inline constexpr uint32_t RuneCount = Crc32Wide(u"runecount");
inline constexpr uint32_t Type = Crc32Wide(u"type");
inline constexpr uint32_t ShowMaterial = Crc32Wide(u"showmaterial");
inline constexpr uint32_t InvSlotWidth = Crc32Wide(u"invslotwidth");
inline constexpr uint32_t InvSlotHeight = Crc32Wide(u"invslotheight");
inline constexpr uint32_t DefaultIcon = Crc32Wide(u"defaulticon");
inline constexpr uint32_t DefaultModel = Crc32Wide(u"defaultmodel");
inline constexpr uint32_t SoundVariation = Crc32Wide(u"soundvariation");
inline constexpr uint32_t IsHeavy = Crc32Wide(u"isheavy");
// Four columns are known by their hash alone: no name that the data shows hashes to these.
inline constexpr uint32_t VariationTable = 0x43B54707u;
inline constexpr uint32_t SuppressOnHitVisual = 0x6E6F65B3u;
inline constexpr uint32_t CommandValue = 0x97F088C1u;
// The creature kinds that may equip the base item, a mask; 0 or missing for every kind.
inline constexpr uint32_t UsableBy = 0xD5B0AE22u;
}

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
    virtual bool HasRow(int32_t table, int32_t row) const;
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
