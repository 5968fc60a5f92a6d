// The party's survival skill (the best rank among its living active members), the tracking it
// allows (range, bonus and the details shown, from the survival table), and the list of creatures
// the map shows as tracked.
#include "world/areas/CCParty.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/M2DA.h"
#include "resources/rules/CRules.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/PartyServices.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <array>

namespace
{
// Columns of the survival table: the tracking bonus, and the details shown, one bit each.
constexpr uint32_t SurvivalBonusColumn = 0xAFE43727u;
constexpr uint32_t SurvivalNameDetailColumn = 0x0E855E11u;
// The range percentage in the tracking row of table 134.
constexpr uint32_t RangePercentColumn = 0x45BD822Cu;
// Ranks run from 1 to 4, and 0 means no survival skill. A rank above 0 also serves as the row in
// the survival table.
constexpr int32_t SurvivalRanks = 4;
// The five low bits, one for each entry of the details array in UpdateSurvival; a sixth detail
// would need a wider mask.
constexpr uint8_t DetailBits = 0x1F;

// Gives null while the rules or their manager do not exist, so each caller tests the result before
// reading.
const C2DASource* SurvivalRulesTable(int32_t id)
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->GetManager() ? rules->GetManager()->GetTable(id) : nullptr;
}

int32_t SurvivalRankOf(CCCreatureStats& stats)
{
    // The ranks are consecutive ability ids, searched from the best downwards, so the first hit is
    // the highest. Knowing only BestSurvivalAbility - 2 is found at j = 2 and gives rank 4 - 2 =
    // 2.
    for (int32_t j = 0; j < SurvivalRanks; ++j)
        if (stats.KnowsAbility(CCParty::BestSurvivalAbility - j, AbilitySet::Skill))
            return SurvivalRanks - j;
    return 0;
}

bool ListsTracked(const std::vector<ObjectId>& list, ObjectId id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}
}

void CCParty::OnMemberChanged(ObjectId creature)
{
    // A creature outside both the pool and the active party cannot affect the result, so its
    // changes cost no recalculation.
    if (IsInPool(creature) || IsActiveMember(creature))
        UpdateSurvival();
}

void CCParty::UpdateSurvival()
{
    // Rank, level and tracking are each the best of the party and may come from different members:
    // one with rank 3 at level 5 and another with rank 0 at level 12 give rank 3 and level 12.
    int32_t rank = 0;
    int32_t level = 0;
    bool tracking = false;
    for (const ObjectId id : m_followers.GetActiveParty())
    {
        CCCreature* member = CCCreature::Find(id);
        if (!member || member->IsDead())
            continue;
        if (CCCreatureStats* stats = member->GetStats())
        {
            rank = std::max(rank, SurvivalRankOf(*stats));
            tracking = tracking || stats->KnowsAbility(TrackingAbility, AbilitySet::Skill);
        }
        level = std::max(level, member->GetLevel());
    }
    m_survivalRank = rank;
    m_survivalSkill.SetValue(rank);
    // Only the tracking bit changes here; the detail bits keep their old state until one of the
    // branches below rewrites them.
    m_trackingFlags = static_cast<uint8_t>(tracking ? (m_trackingFlags | TrackingAbilityFlag)
                                                    : (m_trackingFlags & ~TrackingAbilityFlag));
    // Without the skill everything derived from it is reset, including the tracked set. If a
    // member still has the tracking ability, the function goes on, but only to work out a range.
    if (rank <= 0)
    {
        m_trackingRange = 0.0f;
        m_trackingBonus = -1;
        m_trackedSet.clear();
        m_trackingFlags &= static_cast<uint8_t>(~DetailBits);
        if (!tracking)
            return;
    }
    // Without the percentage table this stays 0, and the range at the end becomes 0 too.
    float percent = 0.0f;
    if (const C2DASource* percents = SurvivalRulesTable(RangePercentTable))
        percents->GetFloat(RangePercentRow, RangePercentColumn, percent);
    const C2DASource* survival = SurvivalRulesTable(SurvivalTable);
    if (!survival)
        return;
    int32_t range = 0;
    if (rank <= 0)
    {
        // Tracking without survival: the first rank's range, no details.
        survival->GetInt(1, C2DASource::HashColumnName(u"range"), range);
    }
    else
    {
        survival->GetInt(rank, C2DASource::HashColumnName(u"range"), range);
        int32_t bonus = 0;
        survival->GetInt(rank, SurvivalBonusColumn, bonus);
        m_trackingBonus = level + bonus;
        // The position in this array is the bit number in m_trackingFlags: the name column is bit
        // 0 and stealth bit 4. Reordering the entries changes what each bit means.
        const std::array<uint32_t, 5> details = {SurvivalNameDetailColumn, C2DASource::HashColumnName(u"race"),
                                                 C2DASource::HashColumnName(u"subtype"),
                                                 C2DASource::HashColumnName(u"level"),
                                                 C2DASource::HashColumnName(u"stealth")};
        uint8_t shown = 0;
        for (size_t bit = 0; bit < details.size(); ++bit)
        {
            int32_t value = 0;
            // Only the lowest bit of the cell counts. If the name and subtype cells are odd and
            // the others even, shown becomes 1 + 4 = 0x05.
            if (survival->GetInt(rank, details[bit], value) && (value & 1))
                shown = static_cast<uint8_t>(shown | (1u << bit));
        }
        m_trackingFlags = static_cast<uint8_t>((m_trackingFlags & TrackingAbilityFlag) | shown);
    }
    // A table range of 50 at 120 percent gives 50 * 120 / 100 = 60.
    m_trackingRange = static_cast<float>(range) * percent / 100.0f;
}

std::vector<ObjectId> CCParty::GetTrackedCreatures() const
{
    std::vector<ObjectId> out;
    for (int32_t i = 0; i < m_trackedCreatures.Value().Size(); ++i)
        out.push_back(static_cast<ObjectId>(m_trackedCreatures.Value()[i]));
    return out;
}

// Builds the list from three sources in turn: active members, what they perceive, and
// m_trackedSet. Dead members are not left out here, unlike in UpdateSurvival.
void CCParty::UpdateTrackedCreatures(float seconds)
{
    const ObjectId player = GetPlayerCreature();
    std::vector<ObjectId> tracked;
    for (const ObjectId id : m_followers.GetActiveParty())
    {
        CCCreature* member = CCCreature::Find(id);
        if (!member)
            continue;
        if (id != player)
            tracked.push_back(id);
        for (const ObjectId seen : member->GetPerceivedCreatures())
        {
            // The player's creature goes only to the interface's copy, at its end.
            if (seen == player || ListsTracked(tracked, seen))
                continue;
            const CCCreature* other = CCCreature::Find(seen);
            // A perceived id that finds no creature can still be listed as hostile; the ally mark
            // needs the object itself.
            if (member->IsHostileTo(seen) || (other && other->GetShowAsAllyOnMap()))
                tracked.push_back(seen);
        }
    }
    for (const uint32_t id : m_trackedSet)
        if (static_cast<ObjectId>(id) != player && !ListsTracked(tracked, static_cast<ObjectId>(id)))
            tracked.push_back(static_cast<ObjectId>(id));
    YDBase::YDDynArray<uint32_t> ids;
    ids.Reserve(static_cast<int32_t>(tracked.size()));
    for (const ObjectId id : tracked)
        ids.Add(static_cast<uint32_t>(id));
    // The value is set before the player's id is appended below, which keeps that id out of
    // m_trackedCreatures.
    m_trackedCreatures.SetValue(ids);

    const CCCreature* playerCreature = CCCreature::Find(player);
    // The interface is told only while the player's creature exists and its area is found;
    // m_trackedCreatures has been updated either way.
    if (playerCreature && AreaDirectory::FindAreaObject(playerCreature->GetAreaId()))
    {
        tracked.push_back(player);
        PartyServices::Get().ShowTrackedCreatures(tracked, TrackedDisplayKind, seconds);
    }
}
