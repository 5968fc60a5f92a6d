#pragma once
// Money: an amount in copper (a signed 32-bit count) with its gold and silver coins published for
// the interface. 100 copper make a silver, 100 silver a gold.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>

class Money final : public SmartData::SmartObject
{
public:
    Money();

    int32_t GetTotal() const { return m_total.Value(); }
    int32_t GetGold() const { return m_gold.Value(); }
    int32_t GetSilver() const { return m_silver.Value(); }
    // Change the amount, saturating at the ends of the 32-bit range.
    void Add(int32_t amount);
    void Subtract(int32_t amount);
    void Set(int32_t total);

private:
    SmartData::IntAttribute m_gold{0};
    SmartData::IntAttribute m_silver{0};
    SmartData::IntAttribute m_total{0};
};
