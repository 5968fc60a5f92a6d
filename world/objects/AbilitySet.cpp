/*
 * Keeps a creature's abilities in four instance lists, its quickbar in slot sets and the grids of
 * the ability screens, and saves and loads the quickbar. Ability records come from the rules
 * tables and sit in a cache shared by all sets. Quickbar entries hold an ability id, a tag and a
 * template name; SetEntry and loading raise m_rebuild, and RebuildQuickSlots then turns the
 * current set into instance pointers. The lists own the instances and the published slots merely
 * point to them, so a slot has to be cleared before its instance is deleted.
 */
#include "world/objects/AbilitySet.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "messages/smartdata/MemberNames.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "world/objects/Ability.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/ItemRules.h"
#include "world/objects/AbilityCooldown.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"

#include <algorithm>
#include <array>
#include <new>

namespace
{
using Records = std::map<uint32_t, std::unique_ptr<Ability>>;

// The cache owns the records. Each is allocated on its own, so a pointer handed out stays valid
// while others are added, until ClearAbilityCaches empties the map.
Records& RecordCache()
{
    static Records records;
    return records;
}

// Table columns are addressed by the hash of their name. The name is hashed as given, so callers
// pass it in lower case already.
uint32_t Column(const char16_t* lowerName)
{
    return Crc32Wide(lowerName);
}

template <class List>
void DeleteAll(List& list)
{
    for (auto* element : list.Value())
        delete element;
    // The pointers are dead by now, so the list is emptied at once. The change is not announced
    // here; Reset and RebuildChains do that after the call.
    list.MutableValue().Clear();
}

// GUI type of abilities that only group their children: never drawn, and no column of its own.
constexpr int32_t GroupGuiType = 12;
// Column of the GUI type table: its abilities are drawn only for a creature that knows them.
constexpr uint32_t KnownOnlyColumn = 0x6CCFCDDCu;

// One ability in a chain tree. A node holds its children by value, so copying it copies the whole
// branch below it.
struct ChainNode
{
    uint32_t abilityId = 0;
    int32_t guiType = 0;
    uint32_t flags = 0;
    std::vector<ChainNode> children;
};

struct ChainTrees
{
    // Set after a finished build, so a call made while the ability table is absent leaves it false
    // and the next call tries again.
    bool built = false;
    // Roots of the talent, spell and skill trees; a root stands for no ability.
    std::array<ChainNode, 3> roots;
};

ChainTrees& Trees()
{
    static ChainTrees trees;
    return trees;
}

struct ChainCandidate
{
    ChainNode node;
    int32_t prereq = 0;
    bool placed = false;
};

// Each candidate is placed at most once, so a damaged table whose prerequisites loop or repeat an
// id cannot make the tree endless.
void AttachChildren(ChainNode& parent, std::vector<ChainCandidate>& candidates, int32_t parentId)
{
    for (ChainCandidate& candidate : candidates)
    {
        // The root is passed as 0 and takes the abilities without a prerequisite. With rows 10
        // (prereq 0), 11 and 12 (both prereq 10), the root gets 10, and the call for 10 then gets
        // 11 and 12.
        const bool child = parentId == 0 ? candidate.prereq <= 0 : candidate.prereq == parentId;
        if (!child || candidate.placed)
            continue;
        candidate.placed = true;
        parent.children.push_back(candidate.node);
    }
    // The recursion waits until the children are complete, because a push_back could move the
    // nodes that deeper calls hold by reference. Abilities whose prerequisites form a loop, or
    // lead to an ability outside the candidates, are not reached from the root and stay out of the
    // tree.
    for (ChainNode& node : parent.children)
        AttachChildren(node, candidates, static_cast<int32_t>(node.abilityId));
}

bool Matches(const AbilityInstance& instance, uint32_t abilityId, const YDBase::YDString& tag)
{
    if (instance.GetAbilityId() != static_cast<int32_t>(abilityId))
        return false;
    // An empty tag leaves the source open. A given tag keeps instances of the same ability from
    // differently tagged items apart.
    return tag.IsEmpty() || instance.sourceItemTag.Value().EqualsNoCase(tag);
}

// Items are resolved from their id at each use, since the object may have gone after the id was
// stored. An invalid id, an unavailable registry or a failed lookup gives null.
CCItem* FindItem(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || !ObjectRegistry::IsAvailable() || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsItem();
}
}

// A non-zero preset is returned without reading the table. Otherwise the ability's row decides,
// and 0 also stands for a value that cannot be read.
int32_t GetAbilityType(uint32_t abilityId, int32_t presetType)
{
    if (presetType != 0)
        return presetType;
    int32_t type = 0;
    if (!ItemRules::Get().GetInt(AbilitySet::AbilityTable, static_cast<int32_t>(abilityId), Column(u"abilitytype"), type))
        return 0;
    return type;
}

// Climbs at most the given number of prerequisites and stops early at an ability that has none or
// has no record. With 30 requiring 20 and 20 requiring 10, one step from 30 gives 20 and five
// steps give 10. The step limit also ends the walk when prerequisites form a loop.
uint32_t GetPrereqAncestor(uint32_t abilityId, int32_t steps)
{
    for (int32_t step = 0; step < steps; ++step)
    {
        const Ability* record = GetAbilityRecord(abilityId);
        if (!record || record->prereqAbilityId.Value() <= 0)
            break;
        abilityId = static_cast<uint32_t>(record->prereqAbilityId.Value());
    }
    return abilityId;
}

// Returns the shared record, which the cache owns, and reads it on first use. A failure is not
// cached, so an ability whose row could not be read is tried again at the next call.
Ability* GetAbilityRecord(uint32_t abilityId)
{
    Records& cache = RecordCache();
    if (auto found = cache.find(abilityId); found != cache.end())
        return found->second.get();
    // Read through the item rules, which are the game's own unless a test installed others.
    const ItemRules* rules = &ItemRules::Get();

    const int32_t row = static_cast<int32_t>(abilityId);
    const int32_t table = AbilitySet::AbilityTable;
    int32_t type = 0, useType = 0, showInChargen = 0, prereq = 0, prereqLevel = 0, prereqAttribute = 0;
    int32_t prereqValue = 0, guiType = 0, conditions = 0, conditionMode = 0, nameRef = 0, descRef = 0;
    int32_t tooltipRef = 0, unstored = 0;
    float cooldown = 0.0f, cost = 0.0f, upkeep = 0.0f;
    YDBase::YDString label, icon;
    // All or nothing: the chain stops at the first value that cannot be read. Reading into locals
    // first keeps a half-filled record out of the cache.
    const bool complete =
        rules->GetInt(table, row, Column(u"abilitytype"), type) &&
        rules->GetInt(table, row, Column(u"usetype"), useType) &&
        rules->GetInt(table, row, Column(u"showinchargen"), showInChargen) &&
        rules->GetString(table, row, Column(u"label"), label) &&
        rules->GetString(table, row, Column(u"icon"), icon) &&
        rules->GetInt(table, row, Column(u"prereqability"), prereq) &&
        rules->GetInt(table, row, Column(u"prereqlevel"), prereqLevel) &&
        rules->GetInt(table, row, Column(u"prereqattribute"), prereqAttribute) &&
        rules->GetInt(table, row, 0x7CFE85D1u, prereqValue) &&
        rules->GetInt(table, row, Column(u"guitype"), guiType) &&
        rules->GetInt(table, row, Column(u"conditions"), conditions) &&
        rules->GetInt(table, row, Column(u"condition_mode"), conditionMode) &&
        rules->GetFloat(table, row, Column(u"cooldown"), cooldown) &&
        rules->GetFloat(table, row, Column(u"cost"), cost) &&
        rules->GetFloat(table, row, Column(u"costupkeep"), upkeep) &&
        rules->GetInt(table, row, Column(u"namestrref"), nameRef) &&
        rules->GetInt(table, row, Column(u"descstrref"), descRef) &&
        rules->GetInt(table, row, Column(u"tooltipstrref"), tooltipRef) &&
        rules->GetInt(table, row, 0x0F642429u, unstored);
    if (!complete)
        return nullptr;

    std::unique_ptr<Ability> record(new (std::nothrow) Ability());
    if (!record)
        return nullptr;
    record->id.SetValue(abilityId);
    record->abilityType.SetValue(static_cast<uint32_t>(type));
    // Use types outside 1 to 4 are stored as 1, so a table value of 0 or 7 gives 1.
    record->useType.SetValue(useType >= 1 && useType <= 4 ? static_cast<uint32_t>(useType) : 1u);
    record->showInChargen.SetValue(static_cast<uint32_t>(showInChargen));
    record->name.SetValue(label);
    record->icon.SetValue(icon);
    record->prereqAbilityId.SetValue(prereq);
    record->prereqLevel.SetValue(prereqLevel);
    record->prereqAttributeId.SetValue(prereqAttribute);
    record->prereqAttributeValue.SetValue(prereqValue);
    record->guiType.SetValue(guiType);
    record->conditions.SetValue(static_cast<uint32_t>(conditions));
    record->conditionMode.SetValue(static_cast<uint32_t>(conditionMode));
    record->cooldown.SetValue(cooldown);
    record->cost.SetValue(cost);
    record->costUpkeep.SetValue(upkeep);
    record->nameStrRef.SetValue(nameRef);
    record->descStrRef.SetValue(descRef);
    record->tooltipStrRef.SetValue(tooltipRef);
    // The GUI type's row may be absent: the ability then needs no combat training.
    bool training = false;
    if (rules->GetBool(AbilitySet::GuiTypeTable, guiType, Column(u"combattraining"), training))
        record->requiresCombatTraining.SetValue(training);
    Ability* result = record.get();
    cache[abilityId] = std::move(record);
    return result;
}

// The trees are built once and shared by all creatures. What differs from creature to creature is
// decided later, when ChainWalk goes over them.
void BuildChainTrees()
{
    ChainTrees& trees = Trees();
    if (trees.built)
        return;
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    const M2DA* table = manager ? manager->GetTable(AbilitySet::AbilityTable) : nullptr;
    if (!table)
    {
        QM_LOG(Error, u"Ability set: no ability table, the ability chains stay empty");
        return;
    }
    std::array<std::vector<ChainCandidate>, 3> candidates;
    for (int32_t row = 0; row < table->GetRowCount(); ++row)
    {
        int32_t id = 0, guiType = 0, useType = 0;
        if (!table->GetIntAtRow(row, C2DASource::IdColumnHash, id) ||
            !table->GetIntAtRow(row, Column(u"guitype"), guiType) ||
            !table->GetIntAtRow(row, Column(u"usetype"), useType))
            break;
        // Id 0 stands for the root in AttachChildren, so a node needs a positive id.
        if (id <= 0 || guiType == 0)
            continue;
        const Ability* record = GetAbilityRecord(static_cast<uint32_t>(id));
        if (!record)
            continue;
        const uint32_t type = record->abilityType.Value();
        // Three types have a tree. The check also keeps type - 1 within 0 to 2, where it indexes
        // the candidate lists below.
        if (type < AbilitySet::Talent || type > AbilitySet::Skill)
            continue;
        ChainCandidate candidate;
        candidate.node.abilityId = static_cast<uint32_t>(id);
        candidate.node.guiType = guiType;
        // The flags are optional. Without them the node keeps 0, and ChainWalk then shows it only
        // when no flags are asked for.
        int32_t flags = 0;
        if (table->GetIntAtRow(row, Column(u"flags"), flags))
            candidate.node.flags = static_cast<uint32_t>(flags);
        candidate.prereq = record->prereqAbilityId.Value();
        candidates[type - 1].push_back(std::move(candidate));
    }
    for (size_t t = 0; t < candidates.size(); ++t)
        AttachChildren(trees.roots[t], candidates[t], 0);
    trees.built = true;
}

// Pointers got from GetAbilityRecord are dead after this, so no live instance may go on using its
// abilityTemplate. The trees are dropped too, as they were built from the same table data.
void ClearAbilityCaches()
{
    RecordCache().clear();
    Trees() = ChainTrees();
}

AbilitySet::AbilitySet()
{
    // The set is itself the attribute published as "QuickbarLocked", so this starts the quickbar
    // unlocked.
    Store(false);
    // Sized here because ClearSlot and RebuildQuickSlots index the list by any slot below
    // QuickSlotCount without checking its size.
    m_quickSlots.MutableValue().Resize(QuickSlotCount);
    m_quickSlots.NotifyChanged();
}

AbilitySet::~AbilitySet()
{
    // Deleted at once, not at the end of the frame as in Reset. m_quickSlots is left out because
    // its pointers refer to instances that these lists own.
    DeleteAll(m_spells);
    DeleteAll(m_talents);
    DeleteAll(m_skills);
    DeleteAll(m_itemAbilities);
    DeleteAll(m_talentChains);
    DeleteAll(m_spellChains);
    DeleteAll(m_skillChains);
}

void AbilitySet::PublishMembers(SmartData::SmartObject& owner)
{
    owner.DeclareAttribute(u"QuickbarLocked", *this);
    owner.DeclareAttribute(u"QuickSlots", m_quickSlots);
    owner.DeclareAttribute(u"AutoLevelUp", m_autoLevelUp);
    owner.DeclareAttribute(u"Spells", m_spells);
    owner.DeclareAttribute(u"Talents", m_talents);
    owner.DeclareAttribute(u"Skills", m_skills);
    owner.DeclareAttribute(u"ItemAbilities", m_itemAbilities);
    owner.DeclareAttribute(u"TalentChains", m_talentChains);
    owner.DeclareAttribute(u"SpellChains", m_spellChains);
    owner.DeclareAttribute(u"SkillChains", m_skillChains);
}

void AbilitySet::WithdrawMembers(SmartData::SmartObject& owner)
{
    for (const char16_t* name : {u"QuickSlots", u"QuickbarExpandValue", u"QuickbarLocked", u"AutoLevelUp",
                                 u"PromptAutoLevelUp", u"Spells", u"Talents", u"Skills", u"ItemAbilities",
                                 u"TalentChains", u"SpellChains", u"SkillChains"})
    {
        const uint32_t member = SmartData::MemberIdOf(name);
        // The list holds names that PublishMembers does not declare, so each one is looked up
        // before it is removed. This also makes a second call harmless.
        if (owner.HasMember(member))
            owner.RemoveMember(member);
    }
}

void AbilitySet::Reset()
{
    for (InstanceList* list : {&m_spells, &m_talents, &m_skills, &m_itemAbilities})
    {
        // Other code of this frame may still read an instance.
        for (AbilityInstance* instance : list->Value())
            DeleteAbilityInstanceAtEndOfFrame(instance);
        list->MutableValue().Clear();
        list->NotifyChanged();
    }
    for (ChainList* chains : {&m_talentChains, &m_spellChains, &m_skillChains})
    {
        DeleteAll(*chains);
        chains->NotifyChanged();
    }
    // The published slots may still point to instances that now wait for deletion, so they are
    // cleared right away.
    for (int32_t slot = 0; slot < QuickSlotCount; ++slot)
        ClearSlot(slot);
    for (SlotSet& set : m_slotSets)
        set.clear();
    m_currentSet = 0;
    // With the sets empty and the slots null there is nothing left to resolve, so an earlier
    // request is dropped.
    m_rebuild = 0;
    m_pending.clear();
    m_autoLevelUp.SetValue(0);
    SetValue(false);
    m_moduleNames = YDBase::YDString();
    m_moduleCodes = YDBase::YDString();
}

// Looks in the current set only. The entry belongs to the set, and the pointer is good until that
// slot's entry is replaced or erased.
AbilitySet::Entry* AbilitySet::FindEntry(int32_t slot)
{
    SlotSet& set = m_slotSets[static_cast<size_t>(m_currentSet)];
    const auto found = set.find(slot);
    return found != set.end() ? found->second.get() : nullptr;
}

AbilitySet::InstanceList& AbilitySet::GetList(int32_t type)
{
    switch (type)
    {
    case Spell:
        return m_spells;
    case Skill:
        return m_skills;
    case ItemAbility:
        return m_itemAbilities;
    // Talents also take any type not listed above, 0 included, so a list is returned for every
    // value.
    default:
        return m_talents;
    }
}

AbilityInstance* AbilitySet::FindInstance(uint32_t abilityId, InstanceList& list, const YDBase::YDString& tag)
{
    for (AbilityInstance* instance : list.Value())
    {
        if (instance && Matches(*instance, abilityId, tag))
            return instance;
    }
    return nullptr;
}

// The type from the table picks the one list that is searched; an instance kept under another type
// is not found.
AbilityInstance* AbilitySet::FindInstanceById(uint32_t abilityId, const YDBase::YDString& tag)
{
    const int32_t type = GetAbilityType(abilityId, 0);
    return type != 0 ? FindInstance(abilityId, GetList(type), tag) : nullptr;
}

void AbilitySet::SetInstanceError(uint32_t abilityId, int32_t errorCode, const YDBase::YDString& tag)
{
    AbilityInstance* instance = FindInstanceById(abilityId, tag);
    if (!instance)
        return;
    // Code -1 means no error: as an unsigned value it becomes 0xFFFFFFFF, which is NoMessage. Any
    // other code, 0 included, counts as an error.
    instance->isError.SetValue(errorCode != -1 ? 1 : 0);
    instance->error.SetValue(static_cast<uint32_t>(errorCode));
}

// Adding an ability again refreshes the instance found instead of making a second one. This also
// revives an item ability that ClearSource left on the quickbar: its tag was kept, so an item with
// that tag finds it and sets sourceItem again. Null when the ability has no record or memory runs
// out.
AbilityInstance* AbilitySet::AddAbility(uint32_t abilityId, int32_t type, ObjectId itemId, AbilityCooldown* cooldown)
{
    Ability* record = GetAbilityRecord(abilityId);
    if (!record)
        return nullptr;
    const CCItem* item = FindItem(itemId);
    // Without an item the tag is empty, and FindInstance then accepts the first instance of the
    // ability whatever its source.
    const YDBase::YDString tag = item ? item->GetTag() : YDBase::YDString();
    InstanceList& list = GetList(type);
    AbilityInstance* instance = FindInstance(abilityId, list, tag);
    if (!instance)
    {
        instance = new (std::nothrow) AbilityInstance();
        if (!instance)
            return nullptr;
        list.MutableValue().Add(instance);
        list.NotifyChanged();
    }
    instance->abilityTemplate.SetValue(record);
    instance->itemIcon.SetValue(record->icon.Value());
    if (item)
    {
        instance->sourceItem.SetValue(itemId);
        instance->sourceItemTag.SetValue(tag);
        instance->refTemplate.SetValue(item->GetTemplateName());
        instance->itemIcon.SetValue(item->GetIconName());
        instance->sourceItemName.SetValue(item->GetName().GetText());
    }
    // Done for an instance that already existed too, so a null cooldown unbinds the one it had.
    instance->BindCooldown(cooldown);
    return instance;
}

// Makes an instance for a quickbar entry from the item's template alone; no source item and no
// cooldown are set. It does not look for an existing instance, so the caller has to search first,
// as RebuildQuickSlots does.
AbilityInstance* AbilitySet::AddAbilityFromEntry(uint32_t abilityId, int32_t type, const YDBase::YDString& tag,
                                                 const YDBase::YDString& templateName)
{
    Ability* record = GetAbilityRecord(abilityId);
    if (!record)
        return nullptr;
    // A type set in the record wins over the caller's, so the instance lands in the list that
    // FindInstanceById searches for this ability.
    if (record->abilityType.Value() != 0)
        type = static_cast<int32_t>(record->abilityType.Value());
    auto* instance = new (std::nothrow) AbilityInstance();
    if (!instance)
        return nullptr;
    instance->abilityTemplate.SetValue(record);
    instance->sourceItemTag.SetValue(tag);
    instance->refTemplate.SetValue(templateName);
    YDBase::YDString name, description, icon;
    int32_t grantedAbility = 0;
    // When the template cannot be read, the instance is still added, without an item name or icon.
    if (CCItem::ReadTemplateDisplayInfo(ResRef(templateName), name, description, icon, grantedAbility))
    {
        instance->sourceItemName.SetValue(name);
        instance->itemIcon.SetValue(icon);
    }
    InstanceList& list = GetList(type);
    list.MutableValue().Add(instance);
    list.NotifyChanged();
    return instance;
}

void AbilitySet::ReleaseCooldown(uint32_t abilityId, int32_t type, const YDBase::YDString& tag)
{
    if (AbilityInstance* instance = FindInstance(abilityId, GetList(type), tag))
        instance->BindCooldown(nullptr);
}

// Goes on past the first match, since one instance may have lost its item while another still has
// its own. An invalid itemId accepts any source item; otherwise it must be exactly that one.
bool AbilitySet::HasItemAbility(uint32_t abilityId, const YDBase::YDString& tag, ObjectId itemId)
{
    for (const AbilityInstance* instance : m_itemAbilities.Value())
    {
        if (!instance || !Matches(*instance, abilityId, tag))
            continue;
        const ObjectId source = instance->sourceItem.Value();
        if (source != InvalidObjectId && (itemId == InvalidObjectId || source == itemId))
            return true;
    }
    return false;
}

// One matching instance whose item still exists and passes the creature's check is enough. A
// failing item does not end the search, because another may grant the same ability.
bool AbilitySet::CanUseItemAbility(uint32_t abilityId, CCCreature& creature, const YDBase::YDString& tag)
{
    for (const AbilityInstance* instance : m_itemAbilities.Value())
    {
        if (!instance || !Matches(*instance, abilityId, tag))
            continue;
        const CCItem* item = FindItem(instance->sourceItem.Value());
        if (item && creature.CheckItemPropertyScripts(item))
            return true;
    }
    return false;
}

void AbilitySet::ForEachAbility(int32_t type, CCCreatureStats& stats, Tell tell)
{
    struct Told
    {
        int32_t abilityId;
        ObjectId sourceItem;
    };
    // The abilities are copied before stats is told about them, so the walk does not depend on the
    // list staying unchanged while abilities are added or removed. Values are kept, not instance
    // pointers, for the same reason.
    std::vector<Told> told;
    for (const AbilityInstance* instance : GetList(type).Value())
    {
        if (!instance || instance->GetAbilityId() < 0)
            continue;
        // An item ability is handed on only with the item that grants it.
        if (tell == Tell::Add && type == ItemAbility && instance->sourceItem.Value() == InvalidObjectId)
            continue;
        told.push_back({instance->GetAbilityId(), instance->sourceItem.Value()});
    }
    for (const Told& ability : told)
    {
        if (tell == Tell::Add)
            stats.AddAbility(ability.abilityId, type, type == ItemAbility ? ability.sourceItem : InvalidObjectId);
        else
            stats.RemoveAbility(ability.abilityId, type, YDBase::YDString(), CCCreatureStats::KeepQuickSlots);
    }
}

// An item ability on the current quickbar is not deleted: it loses its source item and keeps its
// slot, ready for the item's return. Otherwise the quickbar entry goes first, then the place in
// the list, and the instance itself at the end of the frame.
void AbilitySet::RemoveAbility(uint32_t abilityId, int32_t type, const YDBase::YDString& tag)
{
    InstanceList& list = GetList(type);
    AbilityInstance* instance = FindInstance(abilityId, list, tag);
    if (!instance)
        return;
    if (type == ItemAbility && IsOnQuickbar(abilityId, tag))
    {
        instance->ClearSource();
        return;
    }
    RemoveFromQuickbar(abilityId, tag);
    list.MutableValue().Remove(instance);
    list.NotifyChanged();
    DeleteAbilityInstanceAtEndOfFrame(instance);
}

// Checks the current set only, so an entry in another set does not make RemoveAbility keep an item
// ability.
bool AbilitySet::IsOnQuickbar(uint32_t abilityId, const YDBase::YDString& tag) const
{
    for (const auto& [slot, entry] : m_slotSets[static_cast<size_t>(m_currentSet)])
    {
        if (entry->abilityId == abilityId && (tag.IsEmpty() || entry->tag == tag))
            return true;
    }
    return false;
}

void AbilitySet::RemoveFromQuickbar(uint32_t abilityId, const YDBase::YDString& tag)
{
    SlotSet& set = m_slotSets[static_cast<size_t>(m_currentSet)];
    for (auto it = set.begin(); it != set.end(); ++it)
    {
        if (it->second->abilityId == abilityId && (tag.IsEmpty() || it->second->tag == tag))
        {
            // The erase frees the entry and invalidates the iterator, so the slot number is used
            // before it and the loop is left straight after.
            ClearSlot(it->first);
            set.erase(it);
            return;
        }
    }
}

// Touches only the published pointer. The entry in the slot set stays until the caller erases it.
void AbilitySet::ClearSlot(int32_t slot)
{
    if (slot >= 0 && slot < QuickSlotCount)
        m_quickSlots.MutableValue()[slot].SetValue(nullptr);
}

void AbilitySet::ClearQuickSlot(int32_t slot)
{
    if (slot < 0 || slot >= QuickSlotCount)
        return;
    ClearSlot(slot);
    // Without this the next rebuild would fill the slot again from its entry.
    m_slotSets[static_cast<size_t>(m_currentSet)].erase(slot);
}

// Finds the lowest slot from the given one upwards that has no entry in the current set. With 1, 2
// and 5 taken, 1 gives 3, 4 gives 4 and 5 gives 6. The result is not limited to QuickSlotCount, so
// the caller has to check it.
int32_t AbilitySet::FindFreeSlot(int32_t from) const
{
    const SlotSet& set = m_slotSets[static_cast<size_t>(m_currentSet)];
    // In an empty set the search begins at 1, so asking from 0 gives 1.
    if (set.empty())
        return std::max(from, 1);
    auto it = set.begin();
    if (from < it->first)
        return from;
    int32_t lower = it->first;
    for (++it; it != set.end(); ++it)
    {
        const int32_t upper = it->first;
        // Neighbours must differ by at least 2 to leave a gap: 2 and 5 leave 3 and 4, while 2 and
        // 3 leave nothing. The second test passes over gaps that lie wholly below the starting
        // slot.
        if (upper - lower >= 2 && from < upper)
            return std::max(from, lower + 1);
        lower = upper;
    }
    return std::max(from, lower + 1);
}

// Replaces whatever entry the slot held. The published slot follows at the next RebuildQuickSlots,
// not here.
void AbilitySet::SetEntry(int32_t slot, uint32_t abilityId, const YDBase::YDString& tag,
                          const YDBase::YDString& templateName)
{
    auto entry = std::make_unique<Entry>();
    entry->abilityId = abilityId;
    entry->tag = tag;
    entry->templateName = templateName;
    m_slotSets[static_cast<size_t>(m_currentSet)][slot] = std::move(entry);
    m_rebuild = 1;
}

// Resolves each slot of the current set afresh, so a slot without an entry becomes null. It
// returns at once unless m_rebuild was raised, which makes it cheap to call often.
void AbilitySet::RebuildQuickSlots()
{
    if (!m_rebuild)
        return;
    const SlotSet& set = m_slotSets[static_cast<size_t>(m_currentSet)];
    for (int32_t slot = 0; slot < QuickSlotCount; ++slot)
    {
        AbilityInstance* instance = nullptr;
        if (auto found = set.find(slot); found != set.end())
        {
            const Entry& entry = *found->second;
            Ability* record = GetAbilityRecord(entry.abilityId);
            // Without a record, Talent merely picks a list to search. No instance is made from the
            // template either, as AddAbilityFromEntry needs the record.
            const int32_t type = record ? static_cast<int32_t>(record->abilityType.Value()) : Talent;
            instance = FindInstance(entry.abilityId, GetList(type), entry.tag);
            // The item that granted an item ability may be elsewhere (a follower's pack): the slot
            // still shows it from its template.
            if (!instance && !entry.templateName.IsEmpty())
                instance = AddAbilityFromEntry(entry.abilityId, type, entry.tag, entry.templateName);
        }
        m_quickSlots.MutableValue()[slot].SetValue(instance);
    }
    m_rebuild = 0;
}

void AbilitySet::SetCurrentSlotSet(int32_t set)
{
    // m_currentSet is used as an index into m_slotSets without a further check, so a number out of
    // range is ignored here.
    if (set < 0 || set >= SlotSetCount || set == m_currentSet)
        return;
    m_currentSet = set;
    m_rebuild = 1;
}

namespace
{
// Lays out one tree as grid cells for one creature: columns grow with depth, rows with each
// further branch. If A has the children B and C, and D stands beside A, the cells as column and
// row are A 0,0, then B 1,0, C 1,1 and D 0,2.
class ChainWalk
{
public:
    ChainWalk(AbilitySet::ChainList& out, uint32_t flags, const AbilityChainSubject& creature)
        : m_out(out), m_flags(flags), m_creature(creature), m_rules(CRules::GetInstance())
    {
    }

    // The first drawn branch below a node continues the node's row; every further one opens a
    // new row below everything drawn so far.
    void Walk(const ChainNode& node, int32_t column, int32_t row)
    {
        bool drewBranch = false;
        for (const ChainNode& child : node.children)
        {
            // A hidden node hides everything below it too, because the walk does not enter it.
            if (!IsShown(child))
                continue;
            const int32_t before = m_out.Value().Size();
            const int32_t branchRow = drewBranch ? m_lastRow + 1 : row;
            int32_t childColumn = column;
            // A group gets no cell, so its children start in the column the group itself would
            // have taken.
            if (child.guiType != GroupGuiType)
            {
                Emit(child, column, branchRow);
                ++childColumn;
            }
            Walk(child, childColumn, branchRow);
            // Judged by the growth of the list: a group with nothing drawn below it uses up no
            // row, and the next branch still continues the current one.
            drewBranch = drewBranch || m_out.Value().Size() != before;
        }
    }

private:
    bool IsShown(const ChainNode& child) const
    {
        // The node must carry all the requested flags: with 6 asked for, 7 passes and 4 does not.
        // Asking for 0 lets every node pass this test.
        if ((child.flags & m_flags) != m_flags)
            return false;
        const bool known = m_creature.KnowsAbility(child.abilityId);
        if (child.guiType == GroupGuiType && !known)
            return false;
        if (!m_rules)
            return true;
        const int32_t table = AbilitySet::GuiTypeTable;
        int32_t typeFlags = 0, ability = 0, knownOnly = 0;
        // This and the next two conditions count only when their table value can be read; a
        // missing one hides nothing.
        if (m_rules->Get2DAInt(table, child.guiType, Column(u"flags"), typeFlags) && (typeFlags & 1) != 0 &&
            !m_creature.HasRequiredState())
            return false;
        if (m_rules->Get2DAInt(table, child.guiType, Column(u"ability"), ability) && ability > 0 &&
            !m_creature.KnowsAbility(static_cast<uint32_t>(ability)))
            return false;
        if (m_rules->Get2DAInt(table, child.guiType, KnownOnlyColumn, knownOnly) && knownOnly != 0 && !known)
            return false;
        return true;
    }

    void Emit(const ChainNode& node, int32_t column, int32_t row)
    {
        Ability* record = GetAbilityRecord(node.abilityId);
        auto* info = new (std::nothrow) AbilityGUIInfo();
        if (!info)
            return;
        info->abilityTemplate.SetValue(record);
        info->row.SetValue(row);
        info->column.SetValue(column);
        info->displayState.SetValue(m_creature.KnowsAbility(node.abilityId)      ? 1
                                    : m_creature.CanLearnAbility(node.abilityId) ? 2
                                                                                 : 3);
        m_out.MutableValue().Add(info);
        m_lastRow = std::max(m_lastRow, row);
    }

    AbilitySet::ChainList& m_out;
    const uint32_t m_flags;
    const AbilityChainSubject& m_creature;
    const CRules* m_rules;
    // Largest row drawn so far, -1 before the first cell. Walk opens a new row directly below it.
    int32_t m_lastRow = -1;
};
}

void AbilitySet::RebuildChains(int32_t type, uint32_t flags, const AbilityChainSubject& creature)
{
    ChainList* chains = type == Talent ? &m_talentChains
                        : type == Spell ? &m_spellChains
                        : type == Skill ? &m_skillChains
                                        : nullptr;
    if (!chains)
        return;
    // The old cells go first, since ChainWalk only appends. If the trees could not be built, the
    // root has no children and the list ends up empty. The change is announced once, when the grid
    // is complete.
    DeleteAll(*chains);
    BuildChainTrees();
    ChainWalk(*chains, flags, creature).Walk(Trees().roots[static_cast<size_t>(type - 1)], 0, 0);
    chains->NotifyChanged();
}

// Flags the abilities waiting to be used and clears the flag of those no longer listed. Going from
// 5 and 7 to 7 and 9 clears 5 and flags 9, provided no error, warning or running cooldown holds it
// back. The number paired with each id is stored but not read here.
void AbilitySet::UpdatePendingActivations(const std::vector<std::pair<uint32_t, int32_t>>& pending)
{
    const YDBase::YDString noTag;
    for (const auto& [abilityId, value] : pending)
    {
        AbilityInstance* instance = FindInstanceById(abilityId, noTag);
        if (!instance || instance->isError.Value() != 0 || instance->isWarning.Value() != 0)
            continue;
        AbilityCooldown* cooldown = instance->GetCooldown();
        if (cooldown && cooldown->RemainingTime().Value() > 0.0f)
            continue;
        instance->pendingActivation.SetValue(1);
    }
    for (const auto& [abilityId, value] : m_pending)
    {
        bool stillPending = false;
        for (const auto& listed : pending)
            stillPending = stillPending || listed.first == abilityId;
        if (stillPending)
            continue;
        if (AbilityInstance* instance = FindInstanceById(abilityId, noTag))
            instance->pendingActivation.SetValue(0);
    }
    // Replaced after the loop above, which needs the previous list to find the abilities that
    // dropped out.
    m_pending = pending;
}

// Adding "ab" to "a;b" searches ";a;b;" for ";ab;", finds nothing and gives "a;b;ab;". Adding "b"
// finds ";b;" and returns the list unchanged. An empty name adds nothing.
YDBase::YDString AbilitySet::AppendModule(const YDBase::YDString& list, const YDBase::YDString& moduleName)
{
    YDBase::YDString result = list;
    if (moduleName.IsEmpty())
        return result;
    // A name is matched as a whole ";"-separated item, so "ab" is not found inside "cab;".
    YDBase::YDString item = moduleName;
    item += u";";
    YDBase::YDString bounded = u";";
    bounded += list;
    // The last item may lack its separator. Without this the search would miss it and the name
    // could be listed twice.
    if (!list.IsEmpty() && list[list.Length() - 1] != u';')
        bounded += u";";
    YDBase::YDString needle = u";";
    needle += item;
    if (bounded.Find(needle) >= 0)
        return result;
    if (!result.IsEmpty() && result[result.Length() - 1] != u';')
        result += u";";
    result += item;
    return result;
}

namespace
{
const CCModule* CurrentModule()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetModule() : nullptr;
}
}

// The result is not stored back, so m_moduleNames stays as it was. Without a current module the
// stored list is returned unchanged.
YDBase::YDString AbilitySet::AppendCurrentModuleName() const
{
    const CCModule* module = CurrentModule();
    return module ? AppendModule(m_moduleNames, module->GetModuleName()) : m_moduleNames;
}

YDBase::YDString AbilitySet::GetModuleCode(const YDBase::YDString& moduleName)
{
    // The override table's code column, known to the data only by its hash.
    constexpr uint32_t CodeColumn = 0x634D845Du;
    // The default code, which stands unless a row of the override table supplies another.
    YDBase::YDString code = moduleName == YDBase::YDString(u"single player") ? YDBase::YDString(u"SP")
                                                                            : YDBase::YDString();
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    const C2DASource* overrides = manager ? manager->GetTableByName(YDBase::YDString(u"ModuleOverrides")) : nullptr;
    if (!overrides)
        return code;
    const int32_t nameColumn = overrides->GetColumnIndex(Column(u"modulename"));
    const int32_t codeColumn = overrides->GetColumnIndex(CodeColumn);
    for (int32_t row = 0; row < overrides->GetRowCount(); ++row)
    {
        YDBase::YDString name;
        // The table's name is trimmed of spaces and tabs, the argument is not. The first matching
        // row ends the search, and the default stays if that row's code cannot be read.
        if (!overrides->GetStringByIndex(row, nameColumn, name) || name.Trim(u" \t") != moduleName)
            continue;
        YDBase::YDString overridden;
        if (overrides->GetStringByIndex(row, codeColumn, overridden))
            code = overridden;
        break;
    }
    return code;
}

YDBase::YDString AbilitySet::AppendCurrentModuleCode() const
{
    const CCModule* module = CurrentModule();
    return module ? AppendModule(m_moduleCodes, GetModuleCode(module->GetModuleName())) : m_moduleCodes;
}

void AbilitySet::DeclareFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    GFF4StructDefinition entry(EntryStructType);
    entry.AddField(EntryAbilityField, GFF4::UInt32);
    entry.AddField(EntryTagField, GFF4::String);
    entry.AddField(EntryTemplateField, GFF4::String);
    entry.AddField(EntrySlotField, GFF4::Int8);
    // The entry struct has to be added first, because its index is part of the list fields' type
    // below. If that fails, the definition gets none of the fields.
    const int32_t entryIndex = document.AddStructDefinition(entry);
    if (entryIndex < 0)
        return;
    for (uint32_t field : SlotSetFields)
        definition.AddField(field, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(entryIndex));
    definition.AddField(CurrentSetField, GFF4::UInt32);
    definition.AddField(QuickbarLockedField, GFF4::Int8);
    definition.AddField(AutoLevelUpField, GFF4::Int8);
    definition.AddField(ModuleNamesField, GFF4::String);
    definition.AddField(ModuleCodesField, GFF4::String);
}

int32_t AbilitySet::DeclareSaveStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(SaveStructType);
    DeclareFields(definition, document);
    return document.AddStructDefinition(definition);
}

// Writes to all slot sets, not just the current one. Instances are not saved: the id, tag and
// template name let RebuildQuickSlots find or make them after loading.
void AbilitySet::SaveToGff(GFF4Struct& data) const
{
    for (int32_t s = 0; s < SlotSetCount; ++s)
    {
        const SlotSet& set = m_slotSets[static_cast<size_t>(s)];
        GFF4List list = data.GetList(SlotSetFields[s]);
        if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(set.size())))
            continue;
        uint32_t i = 0;
        for (const auto& [slot, entry] : set)
        {
            GFF4Struct element = list.GetStructElement(i++);
            element.SetUInt32Field(EntryAbilityField, entry->abilityId);
            element.SetStringField(EntryTagField, entry->tag);
            // This field and the slot are written only if the struct has them. LoadFromGff manages
            // without: it takes an empty template name and the element's position as the slot.
            if (element.HasField(EntryTemplateField))
                element.SetStringField(EntryTemplateField, entry->templateName);
            if (element.HasField(EntrySlotField))
                element.SetInt8Field(EntrySlotField, static_cast<int8_t>(slot));
        }
    }
    data.SetUInt32Field(CurrentSetField, static_cast<uint32_t>(m_currentSet));
    data.SetInt8Field(QuickbarLockedField, Value() ? 1 : 0);
    data.SetInt8Field(AutoLevelUpField, static_cast<int8_t>(m_autoLevelUp.Value()));
    data.SetStringField(ModuleNamesField, AppendCurrentModuleName());
    data.SetStringField(ModuleCodesField, AppendCurrentModuleCode());
}

// Adds to what the set already holds, so Reset has to come first if the old quickbar is to go.
void AbilitySet::LoadFromGff(const GFF4Struct& data)
{
    for (int32_t s = 0; s < SlotSetCount; ++s)
    {
        const GFF4List list = data.GetList(SlotSetFields[s]);
        SlotSet& set = m_slotSets[static_cast<size_t>(s)];
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            const GFF4Struct element = list.GetStructElement(i);
            const uint32_t abilityId = element.GetUInt32Field(EntryAbilityField, 0);
            // Id 0 marks an element without an ability. It still counts in i, so later elements
            // keep their place when the position serves as the slot.
            if (abilityId == 0)
                continue;
            // Without a slot field the position is the slot: the third element goes to slot 2.
            const int32_t slot = element.HasField(EntrySlotField)
                                     ? element.GetInt8Field(EntrySlotField, 0)
                                     : static_cast<int32_t>(i);
            if (slot < 0 || slot >= QuickSlotCount)
            {
                // Only a damaged save holds such a slot; the entry could never be shown.
                QM_LOG(Error, u"Ability set: quickbar entry for ability %u in slot %d of set %d dropped",
                       abilityId, slot, s);
                continue;
            }
            // The first entry for a slot wins, whether it came from this list or was in the set
            // before.
            if (set.count(slot))
                continue;
            auto entry = std::make_unique<Entry>();
            entry->abilityId = abilityId;
            entry->tag = element.ReadStringField(EntryTagField, YDBase::YDString());
            entry->templateName = element.ReadStringField(EntryTemplateField, YDBase::YDString());
            set[slot] = std::move(entry);
            // Instances are looked up at the next RebuildQuickSlots, so the abilities themselves
            // may be added after this call.
            m_rebuild = 1;
        }
    }
    const uint32_t current = data.GetUInt32Field(CurrentSetField, static_cast<uint32_t>(m_currentSet));
    // Compared as unsigned, so a huge value cannot become a negative index. An unusable number
    // leaves the present set selected.
    if (current < static_cast<uint32_t>(SlotSetCount))
        m_currentSet = static_cast<int32_t>(current);
    // Here and below the present value is the default, so a field absent from the data changes
    // nothing.
    SetValue(data.GetInt8Field(QuickbarLockedField, Value() ? 1 : 0) != 0);
    m_autoLevelUp.SetValue(data.GetInt8Field(AutoLevelUpField, static_cast<int8_t>(m_autoLevelUp.Value())));
    m_moduleNames = data.ReadStringField(ModuleNamesField, m_moduleNames);
    m_moduleCodes = data.ReadStringField(ModuleCodesField, m_moduleCodes);
}
