#include "world/items/Money.h"

#include <algorithm>
#include <limits>

Money::Money()
{
    DeclareAttribute(u"Gold", m_gold);
    DeclareAttribute(u"Silver", m_silver);
    DeclareAttribute(u"Total", m_total);
}

void Money::Add(int32_t amount)
{
    const int64_t sum = static_cast<int64_t>(GetTotal()) + amount;
    Set(static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max())));
}

void Money::Subtract(int32_t amount)
{
    const int64_t difference = static_cast<int64_t>(GetTotal()) - amount;
    Set(static_cast<int32_t>(std::clamp<int64_t>(difference, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max())));
}

void Money::Set(int32_t total)
{
    m_total.SetValue(total);
    m_gold.SetValue(total / 10000);
    m_silver.SetValue((total / 100) % 100);
}
