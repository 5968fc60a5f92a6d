/*
 * Keeps an amount in copper and derives the three coin attributes from it. Add, Subtract and Load
 * all end in Set, which stores the total and then splits it, so the coins agree with the total
 * after each change.
 */
#include "world/items/Money.h"

#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

#include <algorithm>
#include <limits>

namespace
{
int32_t SaturatedAmount(int64_t amount)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(amount, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}

Money::Money()
{
    DeclareAttribute(u"Gold", m_gold);
    DeclareAttribute(u"Silver", m_silver);
    DeclareAttribute(u"Copper", m_copper);
    DeclareAttribute(u"Total", m_total);
}

void Money::Add(int32_t amount)
{
    // The sum is formed in 64 bits and then clamped: 2147483647 plus 1 stays 2147483647 instead of
    // overflowing.
    Set(SaturatedAmount(static_cast<int64_t>(GetTotal()) + amount));
    SetDirty(true);
}

void Money::Subtract(int32_t amount)
{
    Set(SaturatedAmount(static_cast<int64_t>(GetTotal()) - amount));
    SetDirty(true);
}

void Money::Set(int32_t total)
{
    m_total.SetValue(total);
    UpdateCoinAttributes();
}

void Money::UpdateCoinAttributes()
{
    const int32_t total = GetTotal();
    // A total of 123456 gives 12 gold, 34 silver and 56 copper. Division truncates toward zero, so
    // -250 gives 0, -2 and -50.
    m_gold.SetValue(total / 10000);
    m_silver.SetValue(total % 10000 / 100);
    m_copper.SetValue(total % 100);
}

void Money::DeclareSaveFields(GFF4StructDefinition& definition)
{
    definition.AddField(SaveField, GFF4::Int32);
}

void Money::Save(GFF4Struct& data) const
{
    if (!data.IsEmpty())
        data.SetInt32Field(SaveField, GetTotal());
}

void Money::SaveEmpty(GFF4Struct& data) const
{
    if (!data.IsEmpty())
        data.SetInt32Field(SaveField, 0);
}

void Money::Load(const GFF4Struct& data)
{
    // An empty struct or an unset field leaves the purse as it is; a loaded amount does not mark
    // it dirty.
    if (!data.IsEmpty() && !data.IsFieldUnset(SaveField))
        Set(data.GetInt32Field(SaveField, GetTotal()));
}
