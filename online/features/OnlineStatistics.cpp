// The player's statistics on the statistics service: a script uploads one value or asks for one
// (commands 639 and 640), only while the account's services are ready. Both go out on the one
// statistics transaction; what the service answers is not handed back to the game.

#include "online/features/OnlineFeatures.h"

#include <string>

namespace
{
// The narrow text of at most `limit` characters of the wide one.
std::string StatisticsCut(const YDBase::YDString& text, int32_t limit)
{
    const YDBase::YDString cut = static_cast<int32_t>(text.Length()) > limit ? text.Left(limit) : text;
    const YDBase::YDStringNarrow narrow = cut.ToNarrow();
    return std::string(narrow.c_str());
}
}

bool OnlineFeatures::UpdateStat(const YDBase::YDString& name, int32_t updateType, int32_t periodTypes, float value,
                                const YDBase::YDString& text)
{
    OnlineAwardOwner owner;
    if (!m_servicesReady.load() || !m_framework || !m_framework->GetCurrentUserId(owner.userId))
        return false;
    OnlineStatUpdate stat;
    stat.updateType = updateType;
    stat.periodTypes = periodTypes;
    stat.key = StatisticsCut(name, kStatKeyLimit);
    if (updateType != kStatUpdateWithoutValue)
    {
        stat.value = value;
        stat.hasText = !text.IsEmpty();
        if (stat.hasText)
            stat.text = StatisticsCut(text, kStatTextLimit);
    }
    return m_framework->UpdateStat(owner, stat);
}

bool OnlineFeatures::RequestStat(const YDBase::YDString& name, int32_t periodId)
{
    OnlineAwardOwner owner;
    if (!m_servicesReady.load() || !m_framework || !m_framework->GetCurrentUserId(owner.userId))
        return false;
    // The service's key field holds 127 bytes, one a character.
    const std::string key = StatisticsCut(name, kStatQueryKeyLimit);
    return m_framework->QueryStat(owner, key.c_str(), periodId);
}
