/*
 * Fills and hands out decoded rows of the appearance table. A lookup by type goes through the
 * inherited `Get`, which works on entries made by `CreateEntry`; an entry's `Load` takes its key
 * as the row number and copies the row's cells from `ItemRules` into its record. Callers receive a
 * reference to that record, or to a shared blank one when there is no entry.
 */
#include "world/objects/creature/AppearanceCache.h"

#include "base/hash/Crc32.h"
#include "world/items/ItemRules.h"

namespace
{
// Columns addressed directly by hash; the others are hashed from their names in `Load`.
constexpr uint32_t CachedAnimationSetColumn = 0xDE80B418u;
constexpr uint32_t RowFlagColumn = 0xB0EAC96Bu;
constexpr uint32_t ModelTypeMaskColumn = 0x9274062Du;
constexpr uint32_t SecondValueColumn = 0x88D2A3E7u;
constexpr uint32_t FirstFloatColumn = 0xD11FCE15u;
constexpr uint32_t SecondFloatColumn = 0x9B8A2CBEu;
constexpr uint32_t LastValueColumn = 0xB6D228CDu;
}

AppearanceCache& AppearanceCache::Instance()
{
    static AppearanceCache cache;
    return cache;
}

// The reference points into a cache entry, so copy what must outlast later lookups, which may
// recycle that entry.
const AppearanceTypeRecord& AppearanceCache::GetRecord(int32_t type)
{
    static const AppearanceTypeRecord none;
    const auto* entry = static_cast<const AppearanceEntry*>(Get(type));
    return entry ? entry->GetRecord() : none;
}

std::unique_ptr<TwoDimArrayCache::Entry> AppearanceCache::CreateEntry()
{
    return std::make_unique<AppearanceEntry>();
}

void AppearanceCache::AppearanceEntry::Load()
{
    const ItemRules& rules = ItemRules::Get();
    const int32_t row = GetKey();
    constexpr int32_t table = CAppearance::AppearanceTable;
    // Starts from initial values, so a reused entry keeps nothing of its former row.
    m_record = AppearanceTypeRecord();
    rules.GetString(table, row, Crc32Wide(u"modeltree"), m_record.modelTree);
    rules.GetString(table, row, CachedAnimationSetColumn, m_record.animationSet);
    rules.GetString(table, row, Crc32Wide(u"overlaytree"), m_record.overlayTree);
    rules.GetString(table, row, Crc32Wide(u"overridetree"), m_record.overrideTree);
    rules.GetString(table, row, Crc32Wide(u"ambientoverride"), m_record.ambientOverride);
    rules.GetBool(table, row, RowFlagColumn, m_record.rowFlag);
    rules.GetInt(table, row, ModelTypeMaskColumn, m_record.modelTypeMask);
    rules.GetInt(table, row, SecondValueColumn, m_record.secondValue);
    rules.GetInt(table, row, Crc32Wide(u"bumplevel"), m_record.bumpLevel);
    rules.GetFloat(table, row, FirstFloatColumn, m_record.firstFloat);
    rules.GetFloat(table, row, SecondFloatColumn, m_record.secondFloat);
    rules.GetInt(table, row, LastValueColumn, m_record.lastValue);
    // What the creature names its whole model by.
    rules.GetString(table, row, Crc32Wide(u"modelname"), m_record.modelName);
}
