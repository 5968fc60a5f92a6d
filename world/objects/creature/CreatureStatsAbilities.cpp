// The stats' abilities: the lists by type with their animation sets and cooldown entries,
// learning and forgetting, the prerequisite, condition and activation checks with their reasons,
// modal abilities and their conflicts, queued uses, item-ability events and the cooldown clock.

#include "world/objects/creature/CreatureComponents.h"

#include "base/hash/Crc32.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandNode.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityCooldowns.h"
#include "world/objects/creature/CreatureServices.h"
#include "world/objects/AbilityInstance.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <new>

namespace
{
// These column names are hashed while compiling, so a misspelled one still builds. Nothing here
// checks that a hash matches a real column.
constexpr uint32_t StatsAbilityTypeColumn = Crc32Wide(u"abilitytype");
constexpr uint32_t AbilityConditionsColumn = Crc32Wide(u"conditions");
constexpr uint32_t AbilityConditionModeColumn = Crc32Wide(u"condition_mode");
constexpr uint32_t AbilityGuiTypeColumn = Crc32Wide(u"guitype");
constexpr uint32_t AbilityCostColumn = Crc32Wide(u"cost");
constexpr uint32_t AbilityGroupColumn = Crc32Wide(u"condition_group");
constexpr uint32_t AbilityAutoCancelColumn = Crc32Wide(u"autocancel");
constexpr uint32_t AbilityBlendTreeColumn = Crc32Wide(u"blendtree");
constexpr uint32_t GuiTypeCombatTrainingColumn = Crc32Wide(u"combattraining");
// Model types an ability allows: the abilities table knows this column only by its hash.
constexpr uint32_t AbilityModelTypesColumn = 0xC7E5BB24u;
// Whether a wielded base item lets a modal ability be announced: known only by its hash.
constexpr uint32_t BaseItemAnnouncesColumn = 0x074DC804u;

// Condition bits of an ability.
constexpr int32_t NeedsMeleeBit = 0x01;
constexpr int32_t NeedsShieldBit = 0x02;
constexpr int32_t NeedsLauncherBit = 0x04;
constexpr int32_t NeedsAbilityBit = 0x10;
constexpr int32_t NeedsTwoWeaponsBit = 0x40;
constexpr int32_t NeedsMainHandWeaponBit = 0x80;
// These bits need a look at the equipped items. CheckConditions skips the whole hand test when
// none of them survives the mask. NeedsAbilityBit stays out because it is tested separately.
constexpr int32_t WeaponBits = NeedsMeleeBit | NeedsShieldBit | NeedsLauncherBit | NeedsTwoWeaponsBit |
                               NeedsMainHandWeaponBit;
constexpr int32_t ModelTypeBit = 0x100;
constexpr int32_t ClassTwoBit = 0x200;
constexpr int32_t ClassThreeBit = 0x400;
constexpr int32_t ClassOneBit = 0x800;
// Taken together, these bits form a list of permitted classes: once one is set, classes 1 to 3
// pass only if their own bit is set too.
constexpr int32_t ClassBits = ClassOneBit | ClassTwoBit | ClassThreeBit;
// Every condition but the sign bit.
constexpr int32_t AllConditions = 2147483647;

// Item types of the hands the conditions look at.
constexpr int32_t MeleeWeaponKind = 2;
constexpr int32_t ShieldKind = 3;
constexpr int32_t CrossbowKind = 6;

// Effect flags that block every ability.
constexpr uint32_t BlocksAllAbilities = 0x80u;
// The property that raises ability costs by a percentage, and the ability that waives them.
constexpr int32_t CostModifierProperty = 41;
// This ability waives costs only while it is active; knowing it is not enough.
constexpr int32_t FreeCostAbility = 10700;
// Use-ability commands, and the first sub-actions during which the same ability cannot start.
constexpr uint8_t StatsUseAbilityCommand = 25;
constexpr int32_t UseAbilitySubAction = 37;
constexpr int32_t CastSubAction = 7;
// The effect whose ability is kept when effect-bound abilities are switched off.
constexpr int32_t BoundAbilityEffect = 1004;
// The combat-training abilities, from the highest level (4) down.
constexpr int32_t CombatTrainingAbility = 100103;
// Script event for an item ability gained or lost, queued as game event 10.
constexpr int32_t ItemAbilityScriptEvent = 73;
constexpr int32_t ScriptEventGameEvent = 10;
// Modal switches: the animation request and its options.
constexpr int32_t ModalOnAnimation = 136;
constexpr int32_t ModalOffAnimation = 137;
constexpr int32_t ModalOffOption = 2;
// The level shown in the creature's attribute views.
constexpr int32_t LevelView = 15;

// An empty hand gives 0, the same value as an item whose type column yields 0. The melee condition
// relies on this to accept a bare main hand.
int32_t HandKind(const CCItem* item)
{
    return item ? item->GetBaseItemColumn(BaseItemColumn::Type, 0) : 0;
}

// Hands without an item, or with one whose base item allows it, let a modal switch be seen.
bool HandAllowsAnnouncement(const CCItem* item)
{
    return !item || ItemRules::Get().IntOr(ItemRules::BaseItemTable, item->GetBaseItem(), BaseItemAnnouncesColumn, 0) == 1;
}

// Type 0 is missing on purpose of the loops that use this table: to callers it means "unknown" or
// "every list", and it has no list of its own.
constexpr int32_t AbilityTypes[] = {AbilitySet::Talent, AbilitySet::Spell, AbilitySet::Skill, AbilitySet::ItemAbility};
}

// --- the lists ------------------------------------------------------------------------------------

std::vector<int32_t>& CCCreatureStats::GetAbilityList(int32_t type)
{
    // Spells, skills and item abilities use the index type - 1. Talents, and also 0 or an unknown
    // type, fall back to list 0, so an odd type cannot form a stray index. Callers that must not
    // mistake "no type" for a talent have to reject 0 first, as KnowsAbility and AddAbility do.
    const bool own = type == AbilitySet::Spell || type == AbilitySet::Skill || type == AbilitySet::ItemAbility;
    return m_abilityLists[static_cast<size_t>(own ? type - 1 : 0)];
}

const std::vector<int32_t>& CCCreatureStats::GetAbilityList(int32_t type) const
{
    // Casting const away is harmless here because the other overload only picks a reference and
    // changes nothing.
    return const_cast<CCCreatureStats*>(this)->GetAbilityList(type);
}

int32_t CCCreatureStats::GetAbilityType(int32_t abilityId, int32_t type)
{
    // A type given by the caller wins without a look at the rules. Only 0 asks the abilities
    // table, and a result of 0 means the ability has no usable type.
    if (type != 0)
        return type;
    return ItemRules::Get().IntOr(AbilitySet::AbilityTable, abilityId, StatsAbilityTypeColumn, 0);
}

bool CCCreatureStats::HasAbility(int32_t abilityId) const
{
    // Searches the lists themselves and never asks the rules for the type, so an id is found
    // whichever list holds it. KnowsAbility looks only in the list of one type.
    for (const int32_t type : AbilityTypes)
    {
        const std::vector<int32_t>& list = GetAbilityList(type);
        if (std::find(list.begin(), list.end(), abilityId) != list.end())
            return true;
    }
    return false;
}

bool CCCreatureStats::KnowsAbility(int32_t abilityId, int32_t type) const
{
    type = GetAbilityType(abilityId, type);
    if (type == 0)
        return false;
    const std::vector<int32_t>& list = GetAbilityList(type);
    return std::find(list.begin(), list.end(), abilityId) != list.end();
}

bool CCCreatureStats::HasAbility(int32_t abilityId, const YDBase::YDString& tag, ObjectId item)
{
    // With an ability set, the answer comes from its instances and depends on the tag and item.
    // Without one, both are ignored and the plain lists decide.
    if (m_hasAbilitySet)
        return m_abilities.HasItemAbility(static_cast<uint32_t>(abilityId), tag, item);
    return KnowsAbility(abilityId, 0);
}

int32_t CCCreatureStats::CountAbilities(int32_t type, int32_t guiType)
{
    // Type 0 is allowed and counts over all the lists; a negative or too large type counts
    // nothing.
    if (type < 0 || type > AbilitySet::ItemAbility)
        return 0;
    int32_t count = 0;
    for (const int32_t listType : AbilityTypes)
    {
        if (type != 0 && listType != type)
            continue;
        for (const int32_t id : GetAbilityList(listType))
        {
            // The record is fetched only when a GUI type is asked for. An id without a record then
            // does not count, though it does count when guiType is 0.
            const Ability* record = guiType != 0 ? GetAbilityRecord(static_cast<uint32_t>(id)) : nullptr;
            if (guiType == 0 || (record && record->guiType.Value() == guiType))
                ++count;
        }
    }
    return count;
}

YDBase::YDString CCCreatureStats::GetAbilityAnimationSet(int32_t abilityId)
{
    const ItemRules& rules = ItemRules::Get();
    // The set is found in two steps: the ability's row names a GUI type, and that type's row names
    // the blend tree. SetAbilityActive instead reads the blend tree from the ability's own row, so
    // the two names may differ.
    const int32_t guiType = rules.IntOr(AbilitySet::AbilityTable, abilityId, AbilityGuiTypeColumn, 0);
    return rules.StringOr(AbilitySet::GuiTypeTable, guiType, AbilityBlendTreeColumn);
}

// Keeps a use count per set name, so abilities can share a set. With two abilities on one set, the
// first add applies it (count 1), the second only counts (2), the first removal leaves it in place
// (1) and the second takes it off (0).
void CCCreatureStats::CountAnimationSet(int32_t abilityId, int32_t delta)
{
    const YDBase::YDString name = GetAbilityAnimationSet(abilityId);
    // An ability without a set of its own plays with the creature's.
    if (name.IsEmpty())
        return;
    auto found = std::find_if(m_animationSetCounts.begin(), m_animationSetCounts.end(),
                              [&](const auto& entry) { return entry.first == name; });
    if (delta > 0)
    {
        if (found == m_animationSetCounts.end())
        {
            m_creature.ApplyAnimationSet(CCCreature::AddAnimationSetKind, name);
            // The entry starts at 0 because the shared increment below brings it to 1.
            m_animationSetCounts.emplace_back(name, 0);
            // Adding to the vector may move its storage, so the iterator has to be taken again
            // before it is used.
            found = m_animationSetCounts.end() - 1;
        }
        ++found->second;
        return;
    }
    // Removing a set that was never counted does nothing, so no count can fall below zero.
    if (found == m_animationSetCounts.end())
        return;
    if (--found->second <= 0)
    {
        m_creature.ApplyAnimationSet(CCCreature::RemoveAnimationSetKind, name);
        m_animationSetCounts.erase(found);
    }
}

// The second parameter is unnamed and ignored: the type always comes from the rules table, and an
// ability whose type there is 0 is refused. Returns true also when a known item ability merely
// gains another instance.
bool CCCreatureStats::AddAbility(int32_t abilityId, int32_t, ObjectId sourceItem)
{
    const int32_t type = GetAbilityType(abilityId, 0);
    if (type == 0)
        return false;
    const bool known = KnowsAbility(abilityId, type);
    // Every item that grants an ability gives it an instance of its own.
    if (known && !(type == AbilitySet::ItemAbility && sourceItem != InvalidObjectId))
        return false;
    // The list entry, the animation count and the party notice belong to the ability, not to its
    // source. A second item granting the same ability must not repeat them, or removal would no
    // longer balance.
    if (!known)
    {
        GetAbilityList(type).push_back(abilityId);
        CountAnimationSet(abilityId, 1);
        CreatureServices::Get().NotifyPartyMemberChanged(m_creature.GetId());
    }
    const CCItem* item = CCItem::Find(sourceItem);
    const YDBase::YDString tag = item ? item->GetTag() : YDBase::YDString();
    // Cooldown entries are keyed by ability and item tag, with an empty tag when no item is found.
    // The entry is fetched before the instance is added, since the instance is handed a pointer to
    // it.
    AbilityCooldown* cooldown = GetCooldowns().GetOrCreate(abilityId, tag);
    if (m_hasAbilitySet)
        m_abilities.AddAbility(static_cast<uint32_t>(abilityId), type, sourceItem, cooldown);
    // Passive modifiers go on once per ability, so a further item does not stack them. While a
    // template loads, neither the modifiers nor the event are triggered here.
    if (!known && !m_loadingTemplate)
    {
        ApplyPassiveModifiers(abilityId, m_weaponStyle, true);
        SignalItemAbilityEvent(abilityId, 1, sourceItem);
    }
    NotifyChanged();
    return true;
}

// The mode decides how much goes. RefreshOnly leaves the list, modifiers, cooldown and animation
// count alone and drops just the instance and queued uses; other modes forget the ability, and
// FullRemoval also clears the quickbar for abilities that do not come from items.
void CCCreatureStats::RemoveAbility(int32_t abilityId, int32_t type, const YDBase::YDString& tag, int32_t mode)
{
    type = GetAbilityType(abilityId, type);
    const auto id = static_cast<uint32_t>(abilityId);
    if (!KnowsAbility(abilityId, type))
    {
        // The list holds an item ability once, however many items grant it: the instance of a
        // further item still goes with its item.
        if (type == AbilitySet::ItemAbility && m_hasAbilitySet)
            m_abilities.RemoveAbility(id, type, tag);
        return;
    }
    if (mode != RefreshOnly)
    {
        // The event carries -1 as its change and no source item, the counterpart of the 1 sent by
        // AddAbility.
        SignalItemAbilityEvent(abilityId, -1, InvalidObjectId);
        ApplyPassiveModifiers(abilityId, m_weaponStyle, false);
        // The instances let go of the cooldown entry before it may be deleted.
        if (m_hasAbilitySet)
        {
            if (mode == FullRemoval && type != AbilitySet::ItemAbility)
            {
                // The ability may sit on the quickbar more than once, so removal repeats until
                // none is left.
                while (m_abilities.IsOnQuickbar(id, tag))
                    m_abilities.RemoveFromQuickbar(id, tag);
                m_abilities.ReleaseCooldown(id, type, tag);
            }
            else if (type == AbilitySet::ItemAbility && m_abilities.IsOnQuickbar(id, tag))
                m_abilities.ReleaseCooldown(id, type, tag);
        }
        GetCooldowns().Remove(abilityId, tag);
        std::erase(GetAbilityList(type), abilityId);
        CountAnimationSet(abilityId, -1);
        CreatureServices::Get().NotifyPartyMemberChanged(m_creature.GetId());
    }
    // A fully removed ability goes from the set's lists too: an instance left there would show
    // an ability the creature no longer knows.
    if (m_hasAbilitySet)
        m_abilities.RemoveAbility(id, type, tag);
    // Uses still waiting in the command queue are dropped in every mode, so none later starts for
    // an instance that has just been removed.
    RemoveQueuedAbilityUses(abilityId);
    NotifyChanged();
}

void CCCreatureStats::RemoveAllAbilities(int32_t type)
{
    // Type 0 clears talents, spells and skills. Item abilities are refused here, and they are also
    // left untouched by type 0.
    if (type < 0 || type > AbilitySet::Skill)
        return;
    for (const int32_t listType : {AbilitySet::Talent, AbilitySet::Spell, AbilitySet::Skill})
    {
        if (type != 0 && listType != type)
            continue;
        std::vector<int32_t>& list = GetAbilityList(listType);
        // RemoveAbility shortens this very list, so each pass takes the front afresh instead of
        // holding an iterator across the call.
        while (!list.empty())
        {
            // Comparing sizes guarantees progress: every pass shortens the list by at least one
            // entry, so the loop must end.
            const size_t before = list.size();
            RemoveAbility(list.front(), listType, YDBase::YDString(), FullRemoval);
            // An id whose rules row names another type cannot be removed through this list.
            if (list.size() == before)
                list.erase(list.begin());
        }
    }
}

void CCCreatureStats::LoadTemplateAbilities(const CResGFF& gff, CResStruct data)
{
    struct TemplateList
    {
        const char* list;
        const char* field;
        int32_t type;
    };
    static constexpr TemplateList lists[] = {
        {"SpellList", "SpellNumber", AbilitySet::Spell},
        {"TalentList", "TalentNumber", AbilitySet::Talent},
        {"SkillList", "SkillID", AbilitySet::Skill},
    };
    // AddAbility reads this flag to hold back passive modifiers and item events. It must be reset
    // after the loops; none of the skips below leaves the function early.
    m_loadingTemplate = true;
    for (const TemplateList& each : lists)
    {
        CResList list;
        // A template without one of the lists is normal, and the remaining lists are still read.
        if (!gff.GetList(&list, data, each.list))
            continue;
        const uint32_t count = gff.GetListCount(list);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct element;
            if (!gff.GetListElement(&element, list, i))
                continue;
            bool found = false;
            // The default of -1 stands for a missing field, and such an element is skipped.
            const int32_t id = gff.ReadFieldINT(element, each.field, found, -1);
            if (id != -1)
                AddAbility(id, each.type, InvalidObjectId);
        }
    }
    m_loadingTemplate = false;
}

// --- checks ---------------------------------------------------------------------------------------

bool CCCreatureStats::MeetsPrerequisites(int32_t abilityId) const
{
    // Every test must pass: level, prerequisite ability, attribute and, for some talents, combat
    // training. An ability without a record fails outright.
    const Ability* record = GetAbilityRecord(static_cast<uint32_t>(abilityId));
    if (!record)
        return false;
    const YDBase::YDDynArray<CCreatureAttribute*>& views = m_creature.GetAttributeViews();
    CCreatureAttribute* levelView = LevelView < views.Size() ? views[LevelView] : nullptr;
    // A missing level view counts as level 0, so only abilities that ask for no level get past the
    // next test.
    const int32_t level = levelView ? static_cast<int32_t>(levelView->Total().Value()) : 0;
    if (level < record->prereqLevel.Value())
        return false;
    const int32_t prerequisite = record->prereqAbilityId.Value();
    if (prerequisite != 0 && !KnowsAbility(prerequisite, 0))
        return false;
    const int32_t attribute = record->prereqAttributeId.Value();
    if (attribute != 0)
    {
        CCreatureAttribute* view = attribute >= 0 && attribute < views.Size() ? views[attribute] : nullptr;
        // The attribute is judged by its base, whereas the level above uses the total. If 20 is
        // needed, a base of 18 fails even with a total of 22. A missing view counts as 0.
        const float base = view ? view->Base().Value() : 0.0f;
        if (static_cast<float>(record->prereqAttributeValue.Value()) > base)
            return false;
    }
    if (record->abilityType.Value() == AbilitySet::Talent && record->requiresCombatTraining.Value())
    {
        int32_t training = 0;
        // The ids run downwards with the level: 100103 is level 4, 100102 is 3, 100101 is 2 and
        // 100100 is 1. The search starts at the top, so the first hit is the highest level known,
        // and 0 remains if none is.
        for (int32_t k = 0; k < 4; ++k)
        {
            if (KnowsAbility(CombatTrainingAbility - k, 0))
            {
                training = 4 - k;
                break;
            }
        }
        // The talent's rank is the training level it needs: level 2 training allows ranks up to 2
        // and refuses rank 3.
        if (training < record->rank.Value())
            return false;
    }
    return true;
}

// Returns 1 when the conditions selected by the mask hold and 0 otherwise. Callers can use the
// mask to test just some conditions; an ability with none left passes at once.
int32_t CCCreatureStats::CheckConditions(int32_t abilityId, int32_t mask, int32_t* error) const
{
    const ItemRules& rules = ItemRules::Get();
    const int32_t flags = rules.IntOr(AbilitySet::AbilityTable, abilityId, AbilityConditionsColumn, 0) & mask;
    if (flags == 0)
        return 1;
    // Records the reason if the caller wants one and yields 0, so a test can either return it
    // directly or note the reason and carry on.
    const auto fail = [&](int32_t reason) {
        if (error)
            *error = reason;
        return 0;
    };
    const Equipment* equipment = m_creature.GetEquipment();
    // A creature without equipment skips the hand tests altogether, so weapon conditions do not
    // stop it.
    if ((flags & WeaponBits) != 0 && equipment)
    {
        const CCItem* mainItem = equipment->GetItemInSlot(Equipment::MainHand);
        const int32_t main = HandKind(mainItem);
        const int32_t off = HandKind(equipment->GetItemInSlot(Equipment::OffHand));
        // The launcher bit stands alone: when it is set, only the main hand is checked and the
        // other weapon bits are not looked at.
        if ((flags & NeedsLauncherBit) != 0)
        {
            if (main != CrossbowKind)
                return fail(NeedsLauncherError);
        }
        else
        {
            // Each later test decides over the earlier ones; only the last one fails at once.
            bool met = true;
            if ((flags & NeedsMeleeBit) != 0)
            {
                // A melee weapon in either hand will do, and so will an empty main hand.
                met = main == MeleeWeaponKind || off == MeleeWeaponKind || main == 0;
                if (!met)
                    fail(NeedsMeleeWeaponError);
            }
            // Take flags 0x03 with a crossbow in the main hand and a shield in the other. The
            // melee test fails and notes its reason, then the shield test sets met to true and the
            // check passes. The error value therefore means something only when the result is 0.
            if ((flags & NeedsShieldBit) != 0)
            {
                met = off == ShieldKind;
                if (!met)
                    fail(NeedsShieldError);
            }
            if ((flags & NeedsTwoWeaponsBit) != 0)
            {
                met = main == MeleeWeaponKind && off == MeleeWeaponKind;
                if (!met)
                    fail(NeedsTwoWeaponsError);
            }
            if ((flags & NeedsMainHandWeaponBit) != 0)
            {
                // mainItem cannot be null when it is used: a null item has kind 0, so the first
                // half of the test already fails.
                if (main != MeleeWeaponKind || !mainItem->IsSlotZeroOnly())
                    return fail(NeedsMainHandWeaponError);
                met = true;
            }
            if (!met)
                return 0;
        }
    }
    if ((flags & ModelTypeBit) != 0)
    {
        const CAppearance* appearance = m_creature.GetAppearance();
        // Both values are bit masks, and one shared bit is enough. An ability with no model types
        // listed gets 0 and fits no creature.
        const int32_t allowed = rules.IntOr(AbilitySet::AbilityTable, abilityId, AbilityModelTypesColumn, 0);
        if (!appearance || (allowed & appearance->GetModelTypeMask()) == 0)
            return fail(WrongModelTypeError);
    }
    if ((flags & ClassBits) != 0)
    {
        // With only ClassOneBit set, class 1 passes while classes 2 and 3 fail, each with its own
        // reason. A class id outside 1 to 3 is not restricted.
        const int32_t classId = GetProperty27Base();
        if (classId == 1 && (flags & ClassOneBit) == 0)
            return fail(ClassOneError);
        if (classId == 2 && (flags & ClassTwoBit) == 0)
            return fail(ClassTwoError);
        if (classId == 3 && (flags & ClassThreeBit) == 0)
            return fail(ClassThreeError);
    }
    if ((flags & NeedsAbilityBit) != 0)
    {
        int32_t required = 0;
        // The required ability's id is read from the condition mode column. A missing value or 0
        // requires nothing.
        if (rules.GetInt(AbilitySet::AbilityTable, abilityId, AbilityConditionModeColumn, required) && required != 0 &&
            !KnowsAbility(required, 0))
            return fail(NeedsAbilityError);
    }
    return 1;
}

// Tests run from item ownership through effects, cost, conditions and cooldown to the current
// command, and the first failure ends the check. Not every failure writes a reason, so callers
// should set error beforehand if they mean to read it.
int32_t CCCreatureStats::CanActivateAbility(int32_t abilityId, int32_t* error, const YDBase::YDString& tag)
{
    if (abilityId == 0)
        return 0;
    const auto fail = [&](int32_t reason) {
        if (error)
            *error = reason;
        return 0;
    };
    const int32_t type = GetAbilityType(abilityId, 0);
    if (type == AbilitySet::ItemAbility)
    {
        if (!HasAbility(abilityId, tag, InvalidObjectId))
            return fail(ItemAbilityNotHeldError);
        if (m_hasAbilitySet && !m_abilities.CanUseItemAbility(static_cast<uint32_t>(abilityId), m_creature, tag))
            return fail(NoReason);
    }
    // An ability already active passes before the effect, cost, condition and cooldown tests, so a
    // lack of mana does not hold it up. The item checks above still apply.
    if (IsAbilityActive(abilityId))
        return 1;
    // Each type has its own blocking bit, 4 shifted left by the type: type 1 gives 0x08 and type 3
    // gives 0x20. The common bit 0x80 blocks them all.
    const uint32_t blocked = (4u << type) | BlocksAllAbilities;
    if ((m_creature.CollectEffectFlags() & blocked) != 0)
        return fail(BlockedByEffectsError);
    // The modifier is a percentage added to the base cost: 40 with a modifier of 25 becomes 40 *
    // 1.25 = 50, and with -50 it becomes 20.
    const float cost = ItemRules::Get().FloatOr(AbilitySet::AbilityTable, abilityId, AbilityCostColumn, 0.0f) *
                       (1.0f + 0.01f * m_properties.GetPropertyModifier(CostModifierProperty));
    // Having exactly the cost is enough. Mana and stamina are read from one property, and the
    // class only decides which reason is reported.
    if (cost > m_properties.GetPropertyCurrent(ManaOrStaminaProperty) && !IsAbilityActive(FreeCostAbility))
        return fail(ClassHasMana() ? NoManaError : NoStaminaError);
    // CheckConditions writes its own reason. A cooldown still running also gives 0 but leaves
    // error as it was.
    if (!CheckConditions(abilityId, AllConditions, error) || GetCooldownRemaining(abilityId, tag) > 0.0f)
        return 0;
    // The same ability cannot start again while its use is getting under way.
    const CommandNode* current = m_creature.GetCurrentCommand();
    if (current && current->GetCommandType() == StatsUseAbilityCommand && current->GetParameters() &&
        current->GetParameters()->GetInt(0) == abilityId)
    {
        // Only these two leading sub-actions refuse the ability. Once the command has moved on to
        // another, the same ability may be requested again.
        const int32_t first = m_creature.GetFirstSubActionId();
        if (first == UseAbilitySubAction || first == CastSubAction)
            return fail(AlreadyInUseError);
    }
    return 1;
}

// --- modal abilities ------------------------------------------------------------------------------

bool CCCreatureStats::IsAbilityActive(int32_t abilityId) const
{
    return std::find(m_activeAbilities.begin(), m_activeAbilities.end(), abilityId) != m_activeAbilities.end();
}

void CCCreatureStats::SetAbilityActive(int32_t abilityId, bool on, bool silent)
{
    const YDBase::YDString set = ItemRules::Get().StringOr(AbilitySet::AbilityTable, abilityId, AbilityBlendTreeColumn);
    const Equipment* equipment = m_creature.GetEquipment();
    const CCItem* mainItem = equipment ? equipment->GetItemInSlot(Equipment::MainHand) : nullptr;
    const CCItem* offItem = equipment ? equipment->GetItemInSlot(Equipment::OffHand) : nullptr;
    // One permitting hand is enough, and an empty hand permits. This affects the animation alone;
    // the ability is switched on or off either way.
    const bool animated = !set.IsEmpty() && (HandAllowsAnnouncement(mainItem) || HandAllowsAnnouncement(offItem));
    const bool active = IsAbilityActive(abilityId);
    int32_t status = UnchangedStatus;
    if (on && !active)
    {
        m_activeAbilities.push_back(abilityId);
        // A silent switch still queues the animation and only changes its option from 1 to 0.
        // Switching off ignores silent.
        if (animated)
            m_creature.AddPlayAnimationCommand(ModalOnAnimation, 1, silent ? 0 : 1, 1.0f, set, 0, 0, -1);
        status = 1;
    }
    else if (!on && active)
    {
        std::erase(m_activeAbilities, abilityId);
        if (animated)
            m_creature.AddPlayAnimationCommand(ModalOffAnimation, 1, ModalOffOption, 1.0f, set, 0, 0, -1);
        status = 0;
    }
    // Runs even when nothing changed, for example on switching on an ability that is already
    // active; the mark then receives UnchangedStatus.
    SetAbilityActiveMark(abilityId, status);
}

bool CCCreatureStats::HasActiveBlendTreeAbility() const
{
    const ItemRules& rules = ItemRules::Get();
    return std::any_of(m_activeAbilities.begin(), m_activeAbilities.end(), [&](int32_t ability) {
        return !rules.StringOr(AbilitySet::AbilityTable, ability, AbilityBlendTreeColumn).IsEmpty();
    });
}

// Appends to out without clearing it and switches nothing off, so the active list stays steady
// during the loop.
void CCCreatureStats::CollectFailingActiveAbilities(std::vector<int32_t>& out, int32_t mask) const
{
    for (const int32_t ability : m_activeAbilities)
    {
        if (CheckConditions(ability, mask, nullptr) != 1)
            out.push_back(ability);
    }
}

void CCCreatureStats::DeactivateConflictingAbilities(bool autoCancelOnly, int32_t abilityId, bool effectBound)
{
    const ItemRules& rules = ItemRules::Get();
    // Group 0 means no group, so abilities without one never conflict this way. The ability passed
    // in is not exempt: if it is already active, it shares its own group and is signalled too.
    const int32_t group = abilityId != 0 ? rules.IntOr(AbilitySet::AbilityTable, abilityId, AbilityGroupColumn, 0) : 0;
    int32_t kept = 0;
    bool keptFound = false;
    if (effectBound)
    {
        std::vector<CGameEffect*> bound;
        m_creature.GetEffectsByParameters(bound, BoundAbilityEffect, InvalidObjectId, 0, -1, 0);
        if (!bound.empty())
        {
            // Only the first matching effect decides which ability is kept. If there is no such
            // effect, effectBound cancels nothing.
            kept = bound.front()->GetAbilityId();
            keptFound = true;
        }
    }
    // The signal switches the ability off, which changes the list being read.
    const std::vector<int32_t> active = m_activeAbilities;
    for (const int32_t ability : active)
    {
        // Any one of the three reasons suffices, so the ability kept for its effect can still go
        // through auto-cancel or a shared group.
        const bool cancelled =
            (autoCancelOnly && (rules.IntOr(AbilitySet::AbilityTable, ability, AbilityAutoCancelColumn, 0) & 1) != 0) ||
            (group != 0 && rules.IntOr(AbilitySet::AbilityTable, ability, AbilityGroupColumn, 0) == group) ||
            (effectBound && keptFound && ability != kept);
        if (cancelled)
            m_creature.SignalAbilityScriptEvent(ability);
    }
}

// --- queued uses and events -----------------------------------------------------------------------

void CCCreatureStats::RemoveQueuedAbilityUses(int32_t abilityId)
{
    // Ids are gathered first and removed afterwards, because taking a command out during the walk
    // would shift the positions still to be read.
    std::vector<uint16_t> ids;
    for (uint16_t i = 0;; ++i)
    {
        const CommandNode* node = m_creature.GetQueuedCommand(i);
        if (!node)
            break;
        if (node->GetCommandType() == StatsUseAbilityCommand && node->GetParameters() &&
            node->GetParameters()->GetInt(0) == abilityId)
            ids.push_back(node->GetId());
    }
    for (const uint16_t id : ids)
        m_creature.RemoveCommand(id);
}

void CCCreatureStats::UpdateQueuedAbilityMarks()
{
    if (!m_hasAbilitySet)
        return;
    // Each pending use adds its own pair, so an ability queued twice appears twice.
    std::vector<std::pair<uint32_t, int32_t>> pending;
    const auto mark = [&](const CommandNode* node) {
        if (node && node->GetCommandType() == StatsUseAbilityCommand && node->GetParameters())
            pending.emplace_back(static_cast<uint32_t>(node->GetParameters()->GetInt(0)), 1);
    };
    // The command being carried out is asked for separately from the queue, and it counts as
    // pending too.
    mark(m_creature.GetCurrentCommand());
    for (uint16_t i = 0;; ++i)
    {
        const CommandNode* node = m_creature.GetQueuedCommand(i);
        if (!node)
            break;
        mark(node);
    }
    // The set is told even when nothing is pending, so that it also learns when the last use has
    // gone.
    m_abilities.UpdatePendingActivations(pending);
}

void CCCreatureStats::SignalItemAbilityEvent(int32_t abilityId, int32_t change, ObjectId source)
{
    // Callers need not check the type themselves: for talents, spells and skills this does
    // nothing.
    if (GetAbilityType(abilityId, 0) != AbilitySet::ItemAbility)
        return;
    auto* event = new (std::nothrow) CScriptEvent();
    if (!event)
        return;
    event->SetEventType(ItemAbilityScriptEvent);
    event->SetCreator(m_creature.GetId());
    m_creature.AddAbilityDataToEvent(*event, abilityId);
    // Object 1 is filled only when a source item is known, which is never the case for the
    // removals signalled by RemoveAbility.
    if (source != InvalidObjectId)
        event->SetObjectId(1, source);
    event->SetInt(0, change);
    // Object 0 carries the ability's number in an object id's place, so a reader must not look it
    // up as an object.
    event->SetObjectId(0, static_cast<ObjectId>(abilityId));
    // A result of 0 means the event was not taken over, so it is still owned here and must be
    // deleted. Otherwise it must not be touched again.
    if (CreatureServices::Get().AddEventDelayed(0, 0, m_creature.GetId(), m_creature.GetId(), ScriptEventGameEvent,
                                                event) == 0)
        delete event;
}

bool CCCreatureStats::CollectAbilities(std::vector<int32_t>& out, int32_t list, bool onlyCoolingDown)
{
    if (list < 0 || list > AbilitySet::Skill)
        return false;
    // Remembers where the caller's own entries end, so the cooldown filter leaves them alone.
    const size_t first = out.size();
    for (const int32_t type : {AbilitySet::Talent, AbilitySet::Spell, AbilitySet::Skill})
    {
        if (list != 0 && type != list)
            continue;
        const std::vector<int32_t>& ids = GetAbilityList(type);
        out.insert(out.end(), ids.begin(), ids.end());
    }
    if (onlyCoolingDown)
    {
        // Walking backwards makes the swap with the last entry work, since that entry has already
        // been checked. With A, B, C and only B ready, C is kept, B is overwritten by C and the
        // end dropped, leaving A, C. The order of the ids may change.
        for (size_t i = out.size(); i > first; --i)
        {
            if (GetCooldownRemaining(out[i - 1], YDBase::YDString()) <= 0.0f)
            {
                out[i - 1] = out.back();
                out.pop_back();
            }
        }
    }
    return true;
}

// --- cooldowns ------------------------------------------------------------------------------------

AbilityCooldowns& CCCreatureStats::GetCooldowns()
{
    // The table is created on first need. Reading and ticking test the pointer instead, so a
    // creature that never had a cooldown entry does not get a table from them.
    if (!m_cooldowns)
        m_cooldowns = std::make_unique<AbilityCooldowns>();
    return *m_cooldowns;
}

void CCCreatureStats::StartCooldown(int32_t abilityId, float seconds, const YDBase::YDString& source)
{
    GetCooldowns().Start(abilityId, seconds, source);
}

float CCCreatureStats::GetCooldownRemaining(int32_t abilityId, const YDBase::YDString& source)
{
    // No table or no entry for this ability and source both mean that nothing is left to wait for.
    AbilityCooldown* entry = m_cooldowns ? m_cooldowns->Find(abilityId, source) : nullptr;
    return entry ? entry->RemainingTime().Value() : 0.0f;
}

void CCCreatureStats::TickCooldowns(float seconds)
{
    if (m_cooldowns)
        m_cooldowns->Tick(seconds);
}
