#pragma once
// Money: an inventory's purse, an amount in copper (a signed 32-bit count) with its gold, silver and
// copper coins published for the interface. 100 copper make a silver, 100 silver a gold; a negative
// amount gives non-positive coins. Every change through Add and Subtract marks the purse dirty.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "world/items/DirtyFlaggable.h"

#include <cstdint>

class GFF4Struct;
class GFF4StructDefinition;

class Money final : public SmartData::SmartObject, public DirtyFlaggable
{
public:
    // The save field of the amount.
    static constexpr uint32_t SaveField = 16212;

    Money();

    int32_t GetTotal() const { return m_total.Value(); }
    int32_t GetGold() const { return m_gold.Value(); }
    int32_t GetSilver() const { return m_silver.Value(); }
    int32_t GetCopper() const { return m_copper.Value(); }
    // Change the amount, saturating at the ends of the 32-bit range.
    void Add(int32_t amount);
    void Subtract(int32_t amount);
    // Sets the amount without marking the purse dirty.
    void Set(int32_t total);

    static void DeclareSaveFields(GFF4StructDefinition& definition);
    // Nothing for an empty struct.
    void Save(GFF4Struct& data) const;
    void SaveEmpty(GFF4Struct& data) const;
    // The amount of the struct; the current one when the field is missing.
    void Load(const GFF4Struct& data);

private:
    void UpdateCoinAttributes();

    SmartData::IntAttribute m_gold{0};
    SmartData::IntAttribute m_silver{0};
    SmartData::IntAttribute m_copper{0};
    SmartData::IntAttribute m_total{0};
};
