/*
 * Keeps a creature's tactics as live rows of target, condition and command beside custom preset
 * slots, and answers what a row may hold. Messages drive it: a load copies a slot into the live
 * rows or has the owner's scripts fill them, a save copies them back, an edit marks them dirty.
 * The static queries build on one another over the rules tables; with null outputs they stop at
 * the first hit and act as yes-or-no tests. Each list owns its rows, and copies between lists need
 * equal lengths. Saving needs the struct definitions declared first.
 */
#include "world/actions/PartyTactics.h"

#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/TacticsMessages.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/resref/ResRef.h"
#include "script/data/CScriptEvent.h"
#include "script/data/Gff4Values.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemRules.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <new>

namespace
{
// Loading compares an element's struct type with this tag and the next before reading it, so a tag
// changed here makes rows and slots saved earlier get skipped.
constexpr uint32_t EntryStructType = YDBase::FourCC("PTE1");
constexpr uint32_t SlotStructType = YDBase::FourCC("PTL1");
constexpr uint32_t TacticsStructType = YDBase::FourCC("PTT1");

// In the owner's struct.
constexpr uint32_t TacticsField = 16822;
// "PTT1" and "PTL1".
constexpr uint32_t EntriesField = 16824;
constexpr uint32_t EnabledField = 16823;
// Stands for the whole preset group: SaveToGff and LoadFromGff test this field alone before they
// touch the preset type, index, ids and custom slots, so the group has to be declared together.
constexpr uint32_t DirtyField = 16832;
constexpr uint32_t PresetTypeField = 16833;
constexpr uint32_t PresetIndexField = 16834;
constexpr uint32_t PresetIdsField = 16835;
constexpr uint32_t CustomSlotsField = 16836;
// "PTE1".
constexpr uint32_t EntryEnabledField = 16825;
constexpr uint32_t EntryTargetField = 16826;
constexpr uint32_t EntryConditionField = 16827;
constexpr uint32_t EntryCommandField = 16828;
constexpr uint32_t EntryParameterField = 16829;
// The row code tests for the tag field alone and then uses both the tag and the template, so the
// two must be declared as a pair.
constexpr uint32_t EntryItemTagField = 16837;
constexpr uint32_t EntryItemTemplateField = 16838;
constexpr uint32_t EntryTargetIdField = 16818;
constexpr uint32_t EntryConditionIdField = 16819;

// Columns of the tactics tables; the rules data knows most of them by their hash alone.
constexpr uint32_t IdColumn = 0x66FBC936u;
// A row with 0 here is skipped by every query that reads the column.
constexpr uint32_t AvailableColumn = 0x2A1AF533u;
// A row with this set is listed once per party pool member instead of once, with the member's id
// beside the row's id.
constexpr uint32_t PerMemberColumn = 0x1F36EA4Eu;
constexpr uint32_t TargetTypeColumn = 0x12A02374u;
// Bits of the targets that a base condition or a command works with, ANDed with the mask that
// TargetMaskOf reads for the chosen target.
constexpr uint32_t TargetMaskColumn = 0x77485DB5u;
// Read from the base condition: non-zero makes ListAbilities demand that an ability also has
// OwnTargetAllowedColumn set.
constexpr uint32_t OwnTargetColumn = 0x8A2E61DFu;
constexpr uint32_t BaseConditionColumn = 0x56BB2EC7u;
constexpr uint32_t SelfColumn = 0x0A7453A1u;
constexpr uint32_t UseTypeColumn = 0xACEFC4C2u;
// Splits commands of the activated use type: non-zero sends ListActions to the party's items, 0 to
// the creature's abilities.
constexpr uint32_t UseItemColumn = 0x58D1DE43u;
constexpr uint32_t AbilityTargetTypeColumn = 0x0F642429u;
constexpr uint32_t OwnTargetAllowedColumn = 0x2EB7565Cu;
constexpr uint32_t TacticsFlagColumn = 0x50A30845u;

// Use types of commands and abilities.
constexpr int32_t NoRequirement = 0;
// Modal and activated abilities go through separate queries, ListModalAbilities and ListAbilities,
// and neither lists the other's kind.
constexpr int32_t ModalUse = 2;
constexpr int32_t ActivatedUse = 4;
// The target that only the other members may be given.
constexpr int32_t NotForHeroTarget = 5;
constexpr int32_t SelfTarget = 1;
constexpr ObjectId NoMember = InvalidObjectId;

// Target type 1 is the creature itself, 3 a place; everything else a creature other than self.
int32_t TargetTypeMask(int32_t targetType)
{
    // Each result is a single bit, to be ANDed with an ability's target type: a value of 6 (2 + 4)
    // suits a place and another creature, but gives 0 against the self bit 1.
    if (targetType == 1)
        return 1;
    return targetType == 3 ? 4 : 2;
}

// Null for an id that is not registered as well as for an object that is no creature, so callers
// need one test for both.
CCCreature* TacticsCreature(ObjectId id)
{
    CGameObject* object = ObjectRegistry::Find(id);
    return object ? object->AsCreature() : nullptr;
}

// Null while there is no client application or no party; the helpers below accept that null.
CCParty* TacticsParty()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerParty() : nullptr;
}

// Returned by value, so callers can loop over it directly. GetFollowers is called on a non-const
// party, hence the cast. Without a party the list is empty and rows that expand per member list
// nobody.
std::vector<ObjectId> PoolMembers(const CCParty* party)
{
    return party ? const_cast<CCParty*>(party)->GetFollowers().GetPoolMembers() : std::vector<ObjectId>();
}

// The hero is the party's focus creature at the time of the call, so the answer can change between
// two queries.
ObjectId PartyHero(const CCParty* party)
{
    return party ? party->GetFocusCreatureId() : InvalidObjectId;
}

// The `type` mask of a target; 0 when it cannot be read.
int32_t TargetMaskOf(const ItemRules& rules, int32_t targetType)
{
    // An unreadable mask and a mask without bits both come out as 0, and ListBaseConditions and
    // ListActions then list nothing for that target.
    int32_t mask = 0;
    return rules.GetInt(PartyTactics::TargetTable, targetType, TargetTypeColumn, mask) ? mask : 0;
}

// Appends one entry to the outputs; true when the caller may stop (no output to fill).
bool ListOne(std::vector<int32_t>* ids, std::vector<ObjectId>* members, int32_t id, ObjectId member)
{
    // Both arrays grow in the same call, so when a caller passes both, entry i of one belongs to
    // entry i of the other. A row for two members with id 7 gives ids 7, 7 beside the two member
    // ids; a plain row pairs its id with NoMember.
    if (ids)
        ids->push_back(id);
    if (members)
        members->push_back(member);
    return !ids && !members;
}

// The abilities of the creature's ability lists 1 to 3 (talents, spells, skills), in list order.
std::vector<int32_t> KnownAbilities(CCCreature& creature)
{
    std::vector<int32_t> abilities;
    // A creature without stats knows no abilities; that is an empty list, not a failure.
    CCCreatureStats* stats = creature.GetStats();
    if (!stats)
        return abilities;
    AbilitySet& set = stats->GetAbilitySet();
    for (int32_t type : {AbilitySet::Talent, AbilitySet::Spell, AbilitySet::Skill})
        for (const AbilityInstance* instance : set.GetList(type).Value())
            if (instance)
                abilities.push_back(instance->GetAbilityId());
    return abilities;
}

bool TacticsListContains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Two values mean that an item grants nothing, 0 and NoAbility. Both are sorted out here, before
// ListItems uses the number as a row of the ability table.
bool ItemGrantsAbility(uint32_t ability)
{
    return ability != 0 && ability != CCItem::NoAbility;
}
}

// --- PartyTacticEntry --------------------------------------------------------------------------------

PartyTacticEntry::PartyTacticEntry()
{
    DeclareAttributes();
    // A new row starts switched on, so rows added when a list grows count as enabled until
    // something turns them off.
    m_enabled.SetValue(true);
}

// Copies the whole row, object ids and item data included, where CopyValuesFrom takes a smaller
// set. Clone depends on this to give its copy rows that share nothing with the originals.
PartyTacticEntry::PartyTacticEntry(const PartyTacticEntry& other)
    : SmartData::SmartObject(other), m_enabled(other.m_enabled), m_target(other.m_target),
      m_targetId(other.m_targetId), m_condition(other.m_condition), m_conditionId(other.m_conditionId),
      m_command(other.m_command), m_commandParameter(other.m_commandParameter), m_commandItem(other.m_commandItem),
      m_itemName(other.m_itemName), m_itemIcon(other.m_itemIcon), m_itemTag(other.m_itemTag),
      m_itemTemplate(other.m_itemTemplate)
{
    // The names are declared again for the new row, so that they lead to its own members and not
    // to those of the source.
    DeclareAttributes();
}

PartyTacticEntry& PartyTacticEntry::operator=(const PartyTacticEntry& other)
{
    if (this == &other)
        return *this;
    // Values go one by one through SetValue, and the SmartObject part is not assigned: this row
    // keeps its own declarations and takes over just the contents.
    m_enabled.SetValue(other.IsEnabled());
    m_target.SetValue(other.GetTargetType());
    m_targetId.SetValue(other.GetTargetId());
    m_condition.SetValue(other.GetCondition());
    m_conditionId.SetValue(other.GetConditionId());
    m_command.SetValue(other.GetCommand());
    m_commandParameter.SetValue(other.GetCommandParameter());
    m_commandItem.SetValue(other.GetCommandItem());
    m_itemName.SetValue(other.GetItemName());
    m_itemIcon.SetValue(other.GetItemIcon());
    // The tag and the template are plain strings, not attributes, so they are assigned directly.
    m_itemTag = other.m_itemTag;
    m_itemTemplate = other.m_itemTemplate;
    return *this;
}

PartyTacticEntry::~PartyTacticEntry() = default;

// Called by both constructors. The item's tag and template have no name here: they serve saving
// and the template lookup, while the item's name and icon are what can be shown.
void PartyTacticEntry::DeclareAttributes()
{
    DeclareAttribute(u"Enabled", m_enabled);
    DeclareAttribute(u"Target", m_target);
    DeclareAttribute(u"TargetID", m_targetId);
    DeclareAttribute(u"Condition", m_condition);
    DeclareAttribute(u"ConditionID", m_conditionId);
    DeclareAttribute(u"Command", m_command);
    DeclareAttribute(u"CommandParam", m_commandParameter);
    DeclareAttribute(u"CommandItem", m_commandItem);
    DeclareAttribute(u"ItemName", m_itemName);
    DeclareAttribute(u"ItemIcon", m_itemIcon);
}

// Sets these five values and no others: the target and condition ids and the item data keep what
// they held.
void PartyTacticEntry::Assign(bool enabled, int32_t targetType, int32_t condition, int32_t command, int32_t parameter)
{
    m_enabled.SetValue(enabled);
    m_target.SetValue(targetType);
    m_condition.SetValue(condition);
    m_command.SetValue(command);
    m_commandParameter.SetValue(parameter);
}

void PartyTacticEntry::Reset()
{
    // An emptied row is still an enabled row. A caller that wants it off must call
    // SetEnabled(false) after Reset, as the load handler does when it turns tactics off.
    m_enabled.SetValue(true);
    m_target.SetValue(0);
    m_condition.SetValue(0);
    m_command.SetValue(0);
    m_commandParameter.SetValue(0);
    m_commandItem.SetValue(InvalidObjectId);
    m_itemName.SetValue(YDBase::YDString());
    m_itemIcon.SetValue(YDBase::YDString());
    m_itemTag = YDBase::YDString();
    m_itemTemplate = YDBase::YDString();
}

void PartyTacticEntry::CopyValuesFrom(const PartyTacticEntry& source)
{
    // Values are written in place through MutableValue, row by row, and the caller announces the
    // change once for the whole list: the load handler calls m_tactics.NotifyChanged() after the
    // copy.
    m_command.MutableValue() = source.GetCommand();
    m_commandParameter.MutableValue() = source.GetCommandParameter();
    m_condition.MutableValue() = source.GetCondition();
    m_conditionId.MutableValue() = source.GetConditionId();
    m_enabled.MutableValue() = source.IsEnabled();
    m_target.MutableValue() = source.GetTargetType();
    m_targetId.MutableValue() = source.GetTargetId();
}

void PartyTacticEntry::RefreshItemData(bool readTemplates)
{
    // A row with another command must not carry an item along, so whatever was left from an
    // earlier choice is wiped, the template name included.
    if (GetCommand() != UseItemCommand)
    {
        m_commandItem.SetValue(InvalidObjectId);
        m_itemName.SetValue(YDBase::YDString());
        m_itemIcon.SetValue(YDBase::YDString());
        m_itemTag = YDBase::YDString();
        m_itemTemplate = YDBase::YDString();
        return;
    }
    // While the item object can be found it is the source for everything: tag, template, name,
    // icon and the ability it grants are read afresh on each refresh.
    if (GetCommandItem() != InvalidObjectId)
    {
        const CClientExoApp* app = CClientExoApp::GetInstance();
        CCItem* item = app ? app->GetItemByObjectId(GetCommandItem()) : nullptr;
        if (!item)
        {
            // Only the object id is dropped. The template name and the tag stay, so a later call
            // with readTemplates can still find out what to show for the vanished item.
            m_commandItem.SetValue(InvalidObjectId);
            return;
        }
        m_itemTemplate = item->GetTemplateName();
        m_itemTag = item->GetTag();
        m_itemName.SetValue(item->GetName().GetText());
        m_itemIcon.SetValue(item->GetIconName());
        // The parameter of an item command is the item's ability, so it follows the item and
        // overwrites whatever the row held.
        m_commandParameter.SetValue(static_cast<int32_t>(item->GetAbilityId()));
        return;
    }
    // Reading templates is left to callers that ask for it; without it the row keeps the name and
    // icon it last showed.
    if (!readTemplates)
        return;
    // The item is gone: what the screen shows of it comes from its template.
    YDBase::YDString name;
    YDBase::YDString description;
    YDBase::YDString icon;
    int32_t ability = 0;
    // The values are read into locals first, so a template that cannot be read leaves the row's
    // name and icon untouched.
    if (CCItem::ReadTemplateDisplayInfo(ResRef(m_itemTemplate), name, description, icon, ability))
    {
        m_itemName.MutableValue() = name;
        m_itemIcon.MutableValue() = icon;
    }
}

void PartyTacticEntry::SaveToGff(GFF4Struct& data) const
{
    data.SetByteField(EntryEnabledField, IsEnabled() ? 1 : 0);
    // The target is stored in 8 bits and the condition in 16, so ids must stay within 0 to 255 and
    // 0 to 65535 to come back unchanged. Command and parameter keep their full 32 bits.
    data.SetByteField(EntryTargetField, static_cast<uint8_t>(GetTargetType()));
    data.SetUInt16Field(EntryConditionField, static_cast<uint16_t>(GetCondition()));
    data.SetInt32Field(EntryCommandField, GetCommand());
    data.SetInt32Field(EntryParameterField, GetCommandParameter());
    // A struct without the item fields is still filled with everything else.
    if (data.HasField(EntryItemTagField))
    {
        data.SetStringField(EntryItemTagField, m_itemTag);
        data.SetStringField(EntryItemTemplateField, m_itemTemplate);
    }
    data.SetUInt32Field(EntryTargetIdField, GetTargetId());
    data.SetUInt32Field(EntryConditionIdField, GetConditionId());
}

void PartyTacticEntry::LoadFromGff(const GFF4Struct& data)
{
    // A missing field reads as switched off, unlike a newly made row, which starts switched on.
    m_enabled.SetValue(data.GetByteField(EntryEnabledField, 0) != 0);
    m_target.SetValue(data.GetByteField(EntryTargetField, 0));
    m_condition.SetValue(data.GetUInt16Field(EntryConditionField, 0));
    m_command.SetValue(data.GetInt32Field(EntryCommandField, 0));
    m_commandParameter.SetValue(data.GetInt32Field(EntryParameterField, 0));
    // Without the item fields the row keeps the tag and template it had. The item's object id,
    // name and icon are not stored at all; RefreshItemData works the name and icon out again from
    // the template.
    if (data.HasField(EntryItemTagField))
    {
        m_itemTag = data.ReadStringField(EntryItemTagField, YDBase::YDString());
        m_itemTemplate = data.ReadStringField(EntryItemTemplateField, YDBase::YDString());
    }
    // Ids default to InvalidObjectId rather than 0, the value used throughout for no object.
    m_targetId.SetValue(data.GetUInt32Field(EntryTargetIdField, InvalidObjectId));
    m_conditionId.SetValue(data.GetUInt32Field(EntryConditionIdField, InvalidObjectId));
}

// --- PartyTactics: the object and its lists --------------------------------------------------------

QM_DEFINE_RECEIVER_TYPE(PartyTactics, SmartData::SmartObject)

void PartyTactics::RegisterMessageHandlers()
{
    // The message type in each line picks the HandleMessage overload. A further message needs its
    // line here, and an entry in the constructor's catalogue as well if the tactics screen is to
    // make it by name.
    Messages::RegisterMemberHandler<PartyTactics, LoadPresetMessage>(&PartyTactics::HandleMessage);
    Messages::RegisterMemberHandler<PartyTactics, SavePresetMessage>(&PartyTactics::HandleMessage);
    Messages::RegisterMemberHandler<PartyTactics, DirtyPresetMessage>(&PartyTactics::HandleMessage);
    Messages::RegisterMemberHandler<PartyTactics, SetBehaviourMessage>(&PartyTactics::HandleMessage);
    Messages::RegisterMemberHandler<PartyTactics, RefreshTacticsDataMessage>(&PartyTactics::HandleMessage);
    Messages::RegisterMemberHandler<PartyTactics, ValidateActionMessage>(&PartyTactics::HandleMessage);
}

PartyTactics::PartyTactics(ObjectId owner) : m_owner(owner)
{
    // The tactics screen makes these messages by name; the first tactics enter them.
    static const bool catalogued = [] {
        // The initialiser of a function-level static runs once per process, so later objects,
        // clones among them, skip the registration.
        MessageCatalogue& catalogue = MessageCatalogue::GetInterfaceCatalogue();
        catalogue.Register<DirtyPresetMessage>();
        catalogue.Register<LoadPresetMessage>();
        catalogue.Register<SavePresetMessage>();
        catalogue.Register<SetBehaviourMessage>();
        catalogue.Register<RefreshTacticsDataMessage>();
        catalogue.Register<ValidateActionMessage>();
        return true;
    }();
    (void)catalogued;
    InitClass();
    DeclareAttributes();
    // The slots must exist before SetNumTactics, because that call gives each slot its rows; the
    // other way round the slots would stay without rows and never match the live list. The lower
    // bound keeps a negative number from turning into a huge size_t.
    m_customPresets.resize(static_cast<size_t>(std::max(0, m_numCustomSlots.Value())));
    SetNumTactics(DefaultNumTactics);
}

void PartyTactics::DeclareAttributes()
{
    DeclareAttribute(u"Enabled", m_enabled);
    DeclareAttribute(u"TacticsList", m_tactics);
    DeclareAttribute(u"PresetIdList", m_presetIds);
    DeclareAttribute(u"NumCustomSlots", m_numCustomSlots);
    DeclareAttribute(u"PresetIndex", m_presetIndex);
    DeclareAttribute(u"PresetType", m_presetType);
    DeclareAttribute(u"Dirty", m_dirty);
}

PartyTactics::~PartyTactics()
{
    // Messages are cut off first, so that no handler can run on rows that are being deleted. The
    // lists hold plain pointers, so the rows are freed by shrinking each list to 0.
    StopReceiving();
    ResizeEntryList(LiveList(), 0);
    for (EntryList& slot : m_customPresets)
        ResizeEntryList(slot, 0);
}

PartyTactics* PartyTactics::Clone() const
{
    // The constructor has already given the copy its default rows and empty slots; everything
    // below replaces them. Null is returned when the object itself cannot be allocated.
    auto* copy = new (std::nothrow) PartyTactics(m_owner);
    if (!copy)
        return nullptr;
    copy->m_enabled.MutableValue() = IsEnabled();
    copy->m_numCustomSlots.MutableValue() = m_numCustomSlots.Value();
    copy->m_presetIndex.MutableValue() = GetPresetIndex();
    copy->m_presetType.MutableValue() = GetPresetType();
    copy->m_dirty.MutableValue() = IsDirty();
    copy->m_presetIds.MutableValue() = m_presetIds.Value();
    // Rows of its own: each object deletes the rows it holds.
    const auto copyList = [](EntryList& to, const EntryList& from) {
        // The default rows are deleted before the copied ones go in. A null row in the source
        // becomes a new row in the copy, so both lists have the same length and the same
        // positions.
        ResizeEntryList(to, 0);
        for (const PartyTacticEntry* row : from)
            to.Add(row ? new PartyTacticEntry(*row) : new PartyTacticEntry());
    };
    copyList(copy->LiveList(), GetTacticsList());
    copy->m_customPresets.resize(m_customPresets.size());
    for (size_t i = 0; i < m_customPresets.size(); ++i)
        copyList(copy->m_customPresets[i], m_customPresets[i]);
    return copy;
}

PartyTactics* PartyTactics::GetForCreature(ObjectId creature)
{
    // Null for an unknown id, for an object that is no creature and for a creature without tactics
    // alike.
    const CCCreature* found = TacticsCreature(creature);
    return found ? found->GetTactics() : nullptr;
}

PartyTacticEntry* PartyTactics::GetEntry(int32_t index) const
{
    const EntryList& list = GetTacticsList();
    // An index outside the list gives null instead of reading past it, so handlers can pass a row
    // number from a message straight in.
    return index >= 0 && index < list.Size() ? list[index] : nullptr;
}

PartyTacticEntry* PartyTactics::GetEntryOfCreature(ObjectId creature, int32_t index)
{
    const PartyTactics* tactics = GetForCreature(creature);
    return tactics ? tactics->GetEntry(index) : nullptr;
}

void PartyTactics::SetNumTactics(int32_t count)
{
    // A negative count is refused as a whole; 0 is valid and empties all the lists.
    if (count < 0)
        return;
    // The live list and the slots are resized together because CopyEntryValues needs equal
    // lengths: resizing one alone would stop presets from being loaded or saved.
    ResizeEntryList(LiveList(), count);
    for (EntryList& slot : m_customPresets)
        ResizeEntryList(slot, count);
    m_tactics.NotifyChanged();
}

void PartyTactics::ResizeEntryList(EntryList& list, int32_t count)
{
    if (count < 0)
        return;
    // Rows past the new end are deleted before the list shrinks, since afterwards their pointers
    // would be lost. Going from 5 to 3 deletes rows 3 and 4; the first three keep their contents
    // and addresses.
    for (int32_t i = count; i < list.Size(); ++i)
        delete list[i];
    if (count < list.Size())
        list.Resize(count);
    // Growing appends new rows behind the existing ones: from 3 to 5, two default rows become rows
    // 3 and 4. With an unchanged count neither loop does anything.
    while (list.Size() < count)
        list.Add(new PartyTacticEntry());
}

void PartyTactics::CopyEntryValues(EntryList& destination, const EntryList& source)
{
    // Lists of different length are left alone instead of being copied in part, so a preset is not
    // mixed with rows of another one.
    if (destination.Size() != source.Size())
        return;
    for (int32_t i = 0; i < destination.Size(); ++i)
        if (destination[i] && source[i])
            destination[i]->CopyValuesFrom(*source[i]);
}

std::vector<int32_t> PartyTactics::GetPresetIds() const
{
    std::vector<int32_t> ids;
    for (const SmartData::IntAttribute& id : m_presetIds.Value())
        ids.push_back(id.Value());
    return ids;
}

void PartyTactics::AddPresetId(int32_t id)
{
    // An id is held once, so the position that ApplyPresetId finds for it is unambiguous. Ids are
    // saved as single bytes and must stay within 0 to 255.
    if (TacticsListContains(GetPresetIds(), id))
        return;
    m_presetIds.MutableValue().Add(SmartData::IntAttribute(id));
    m_presetIds.NotifyChanged();
}

int32_t PartyTactics::GetActivePresetId() const
{
    const int32_t index = GetPresetIndex();
    // 0 answers every case where the rows do not stand for a script preset as it was applied. With
    // ids 3 and 8 and index 1, a clean script preset gives 8; after a DirtyPresetMessage the same
    // state gives 0.
    if (GetPresetType() != PresetScript || IsDirty() || index < 0 || index >= m_presetIds.Value().Size())
        return 0;
    return m_presetIds.Value()[index].Value();
}

void PartyTactics::ApplyPresetId(int32_t id)
{
    // Id 0 names no preset: it is what a list that came from elsewhere reports.
    const std::vector<int32_t> ids = GetPresetIds();
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (id == 0 || found == ids.end())
        return;
    // The rows are emptied at once but filled later, so between this call and the scripts' answer
    // the list shows default rows.
    for (PartyTacticEntry* row : GetTacticsList())
        if (row)
            row->Reset();
    // The owner's scripts fill the rows in when they hear the event.
    if (CCCreature* owner = TacticsCreature(m_owner))
    {
        // The event carries the owner as creator and as object 0, and the preset id as integer 0;
        // the script has to read them from those places.
        auto* event = new (std::nothrow) CScriptEvent();
        if (event)
        {
            event->SetEventType(ApplyPresetEvent);
            event->SetCreator(m_owner);
            event->SetObjectId(0, m_owner);
            event->SetInt(0, id);
            owner->SignalEventLater(event);
        }
    }
    // The index is the id's position in the list: with ids 3 and 8, id 8 gives index 1. Type and
    // index are both stored before either is announced, so a listener does not see the new type
    // with the old index.
    m_presetIndex.MutableValue() = static_cast<int32_t>(found - ids.begin());
    m_presetType.MutableValue() = PresetScript;
    m_presetType.NotifyChanged();
    m_presetIndex.NotifyChanged();
    m_tactics.NotifyChanged();
}

void PartyTactics::RefreshItemData(bool readTemplates)
{
    // Refreshes the live rows; the rows in the custom slots are not touched.
    for (PartyTacticEntry* row : GetTacticsList())
        if (row)
            row->RefreshItemData(readTemplates);
}

void PartyTactics::SignalPresetLoaded() const
{
    // Without a training state there is nobody to tell, and loading the preset works just the
    // same.
    if (Client::ITrainingState* training = Client::GetTrainingState())
        training->SignalTrainingStep(PresetTrainingStep);
}

// --- messages ------------------------------------------------------------------------------------

bool PartyTactics::HandleMessage(const LoadPresetMessage& message)
{
    // Cleared before anything is announced, so a listener that calls GetActivePresetId during the
    // load does not get 0 because of the old flag. The change itself is announced at the end, when
    // rows and preset are in place.
    m_dirty.MutableValue() = false;
    const int32_t index = message.presetIndex;
    if (message.presetType == PresetScript)
    {
        m_enabled.SetValue(true);
        const std::vector<int32_t> ids = GetPresetIds();
        // An index out of range or an id of 0 leaves the rows and the current preset as they are
        // and signals no training step, though tactics are on and the dirty flag is cleared by
        // then.
        if (index >= 0 && index < static_cast<int32_t>(ids.size()) && ids[static_cast<size_t>(index)] != 0)
        {
            ApplyPresetId(ids[static_cast<size_t>(index)]);
            SignalPresetLoaded();
        }
    }
    else if (message.presetType == PresetCustom)
    {
        m_enabled.SetValue(true);
        // The number of custom slots bounds an index into m_customPresets, so the two have to
        // agree.
        if (index >= 0 && index < GetNumCustomSlots())
        {
            // The slot's values are copied, not its rows: later edits of the live list leave the
            // slot alone until it is saved again.
            CopyEntryValues(LiveList(), m_customPresets[static_cast<size_t>(index)]);
            m_presetIndex.MutableValue() = index;
            m_presetType.MutableValue() = PresetCustom;
            m_presetType.NotifyChanged();
            m_presetIndex.NotifyChanged();
            m_tactics.NotifyChanged();
            SignalPresetLoaded();
        }
    }
    else
    {
        // Tactics off: the rows stay, emptied and switched off.
        m_enabled.SetValue(false);
        m_presetIndex.SetValue(0);
        m_presetType.SetValue(PresetNone);
        for (PartyTacticEntry* row : GetTacticsList())
        {
            if (!row)
                continue;
            // Reset switches a row on, so the row has to be switched off after it and not before.
            row->Reset();
            row->SetEnabled(false);
        }
        m_tactics.NotifyChanged();
    }
    m_dirty.NotifyChanged();
    return true;
}

bool PartyTactics::HandleMessage(const SavePresetMessage& message)
{
    // A slot number out of range changes nothing, and the message still counts as handled.
    if (message.slot < 0 || message.slot >= GetNumCustomSlots())
        return true;
    // The reverse of loading a custom preset. The live rows now equal the slot, so that slot
    // becomes the current preset and the dirty flag goes.
    CopyEntryValues(m_customPresets[static_cast<size_t>(message.slot)], GetTacticsList());
    m_presetIndex.MutableValue() = message.slot;
    m_presetType.MutableValue() = PresetCustom;
    m_dirty.MutableValue() = false;
    m_dirty.NotifyChanged();
    m_presetType.NotifyChanged();
    m_presetIndex.NotifyChanged();
    return true;
}

bool PartyTactics::HandleMessage(const DirtyPresetMessage&)
{
    // Type and index stay, so it is still known which preset the rows came from; GetActivePresetId
    // reports 0 from here on until a load or a save clears the flag.
    m_dirty.SetValue(true);
    return true;
}

bool PartyTactics::HandleMessage(const SetBehaviourMessage& message)
{
    CCCreature* owner = TacticsCreature(m_owner);
    // The behaviour is kept as a property of the owner's stats, not in this object, so neither
    // Clone nor the saving code here carries it. An owner that is missing or has no stats is
    // passed over.
    if (CCCreatureStats* stats = owner ? owner->GetStats() : nullptr)
    {
        stats->SetPropertyBase(BehaviourProperty, static_cast<float>(message.behaviour), true);
        stats->UpdateAttributeViews();
    }
    return true;
}

bool PartyTactics::HandleMessage(const RefreshTacticsDataMessage& message)
{
    RefreshItemData(message.readTemplates != 0);
    return true;
}

bool PartyTactics::HandleMessage(const ValidateActionMessage& message)
{
    PartyTacticEntry* row = GetEntry(message.row);
    if (!row)
        return true;
    // The row holds a condition, while the command checks work with the base condition behind it,
    // so the table translates one into the other. 0, the fallback for a condition without a
    // readable row, puts no own-target demand on abilities.
    const int32_t baseCondition =
        ItemRules::Get().IntOr(ConditionTable, row->GetCondition(), BaseConditionColumn, 0);
    if (!ValidateCommand(m_owner, row->GetTargetType(), baseCondition, row->GetCommand(), row->GetCommandParameter(),
                         row->GetCommandItem()))
    {
        // A command that no longer fits is cleared together with its parameter and item; the row's
        // target and condition stay as chosen.
        row->SetCommand(0);
        row->SetCommandParameter(0);
        row->SetCommandItem(InvalidObjectId);
    }
    return true;
}

// --- list queries ----------------------------------------------------------------------------------

bool PartyTactics::ListTargets(ObjectId creature, std::vector<int32_t>* targets, std::vector<ObjectId>* members)
{
    const ItemRules& rules = ItemRules::Get();
    const CCParty* party = TacticsParty();
    const ObjectId hero = PartyHero(party);
    bool found = false;
    for (int32_t index = 0, rows = rules.GetRowCount(TargetTable); index < rows; ++index)
    {
        // The loop counts positions, but columns are read by row id, so each position is
        // translated first. The other queries walk their tables in the same way.
        const int32_t row = rules.GetRowId(TargetTable, index);
        int32_t id = 0;
        int32_t available = 0;
        bool perMember = false;
        // A row with an unreadable column is skipped like one that is not available, so a gap in
        // the table hides one entry and not the rest.
        if (!rules.GetInt(TargetTable, row, IdColumn, id) || !rules.GetInt(TargetTable, row, AvailableColumn, available) ||
            !rules.GetBool(TargetTable, row, PerMemberColumn, perMember) || available == 0)
            continue;
        if (!perMember)
        {
            if (id == NotForHeroTarget && creature == hero)
                continue;
            // A target is offered when at least one command can be used on it. No condition has
            // been chosen at this stage, hence the base condition 0, and the null output makes
            // ListActions stop at its first hit.
            if (ListActions(creature, id, 0, nullptr))
            {
                found = true;
                if (ListOne(targets, members, id, NoMember))
                    return true;
            }
            continue;
        }
        for (const ObjectId member : PoolMembers(party))
        {
            // Neither the hero nor the creature itself is offered as a member. The ListActions
            // test does not depend on the member, so it passes for all remaining members or for
            // none.
            if (member == hero || member == creature || !ListActions(creature, id, 0, nullptr))
                continue;
            found = true;
            if (ListOne(targets, members, id, member))
                return true;
        }
    }
    return found;
}

bool PartyTactics::ListBaseConditions(int32_t targetType, std::vector<int32_t>* out)
{
    const ItemRules& rules = ItemRules::Get();
    const int32_t mask = TargetMaskOf(rules, targetType);
    if (mask == 0)
        return false;
    bool found = false;
    for (int32_t index = 0, rows = rules.GetRowCount(BaseConditionTable); index < rows; ++index)
    {
        const int32_t row = rules.GetRowId(BaseConditionTable, index);
        int32_t id = 0;
        int32_t available = 0;
        int32_t targets = 0;
        // ListConditions comes last in the chain, so its walk through another table runs just for
        // rows that passed the cheaper tests. It keeps out groups without a condition to choose. A
        // group with target bits 6 passes for mask 2 (6 & 2 = 2) and fails for mask 1.
        if (!rules.GetInt(BaseConditionTable, row, IdColumn, id) ||
            !rules.GetInt(BaseConditionTable, row, AvailableColumn, available) ||
            !rules.GetInt(BaseConditionTable, row, TargetMaskColumn, targets) || available == 0 ||
            (targets & mask) == 0 || !ListConditions(id, targetType, nullptr, nullptr))
            continue;
        found = true;
        if (ListOne(out, nullptr, id, NoMember))
            return true;
    }
    return found;
}

bool PartyTactics::ListConditions(int32_t baseCondition, int32_t targetType, std::vector<int32_t>* conditions,
                                  std::vector<ObjectId>* members)
{
    const ItemRules& rules = ItemRules::Get();
    const CCParty* party = TacticsParty();
    bool found = false;
    for (int32_t index = 0, rows = rules.GetRowCount(ConditionTable); index < rows; ++index)
    {
        const int32_t row = rules.GetRowId(ConditionTable, index);
        int32_t id = 0;
        int32_t available = 0;
        int32_t base = 0;
        bool perMember = false;
        bool self = false;
        if (!rules.GetInt(ConditionTable, row, IdColumn, id) || !rules.GetInt(ConditionTable, row, AvailableColumn, available) ||
            !rules.GetInt(ConditionTable, row, BaseConditionColumn, base) ||
            !rules.GetBool(ConditionTable, row, PerMemberColumn, perMember) ||
            !rules.GetBool(ConditionTable, row, SelfColumn, self))
            continue;
        // When the target is the creature itself, a condition must be marked for self; for other
        // targets that mark plays no part.
        if (available == 0 || base != baseCondition || (targetType == SelfTarget && !self))
            continue;
        if (!perMember)
        {
            found = true;
            if (ListOne(conditions, members, id, NoMember))
                return true;
            continue;
        }
        const ObjectId hero = PartyHero(party);
        for (const ObjectId member : PoolMembers(party))
        {
            // Unlike ListTargets, this query is not told which creature the tactics belong to, so
            // it leaves out the hero alone.
            if (member == hero)
                continue;
            found = true;
            if (ListOne(conditions, members, id, member))
                return true;
        }
    }
    return found;
}

bool PartyTactics::ListActions(ObjectId creature, int32_t targetType, int32_t baseCondition, std::vector<int32_t>* out)
{
    const ItemRules& rules = ItemRules::Get();
    // This mask comes from the target table and is compared with the command's own target bits.
    // ListAbilities and ListItems compute a different mask with TargetTypeMask, so the two must
    // not be swapped.
    const int32_t mask = TargetMaskOf(rules, targetType);
    if (mask == 0)
        return false;
    bool found = false;
    for (int32_t index = 0, rows = rules.GetRowCount(CommandTable); index < rows; ++index)
    {
        const int32_t row = rules.GetRowId(CommandTable, index);
        int32_t id = 0;
        int32_t available = 0;
        int32_t targets = 0;
        int32_t useType = 0;
        int32_t useItem = 0;
        if (!rules.GetInt(CommandTable, row, IdColumn, id) || !rules.GetInt(CommandTable, row, AvailableColumn, available) ||
            !rules.GetInt(CommandTable, row, TargetMaskColumn, targets) ||
            !rules.GetInt(CommandTable, row, UseTypeColumn, useType) ||
            !rules.GetInt(CommandTable, row, UseItemColumn, useItem) || available == 0 || (targets & mask) == 0)
            continue;
        // A command with no requirement is listed at once; the others need something to use it
        // with: an item, an activated ability or a modal one. A use type other than these three is
        // not listed. ListItems must get null here, because its result says whether something was
        // found only without an output.
        bool listed = false;
        if (useType == NoRequirement)
            listed = true;
        else if (useType == ActivatedUse)
            listed = useItem != 0 ? ListItems(targetType, nullptr)
                                  : ListAbilities(creature, targetType, baseCondition, nullptr);
        else if (useType == ModalUse)
            listed = ListModalAbilities(creature, nullptr);
        if (!listed)
            continue;
        found = true;
        if (ListOne(out, nullptr, id, NoMember))
            return true;
    }
    return found;
}

bool PartyTactics::ListAbilities(ObjectId creature, int32_t targetType, int32_t baseCondition, std::vector<int32_t>* out)
{
    CCCreature* found = TacticsCreature(creature);
    const ItemRules& rules = ItemRules::Get();
    // A missing table or a creature without stats means that no ability can be judged, and the
    // answer is none.
    if (!found || !found->GetStats() || !rules.HasTable(AbilityTable) || !rules.HasTable(BaseConditionTable))
        return false;
    const int32_t mask = TargetTypeMask(targetType);
    // Base condition 0 means that none was chosen; it is not looked up and puts no own-target
    // demand on the ability.
    const int32_t ownTarget = baseCondition != 0 ? rules.IntOr(BaseConditionTable, baseCondition, OwnTargetColumn, 0) : 0;
    bool any = false;
    for (const int32_t ability : KnownAbilities(*found))
    {
        int32_t useType = 0;
        int32_t tactics = 0;
        int32_t abilityTargets = 0;
        int32_t ownTargetAllowed = 0;
        if (!rules.GetInt(AbilityTable, ability, UseTypeColumn, useType) ||
            !rules.GetInt(AbilityTable, ability, TacticsFlagColumn, tactics) ||
            !rules.GetInt(AbilityTable, ability, AbilityTargetTypeColumn, abilityTargets) ||
            !rules.GetInt(AbilityTable, ability, OwnTargetAllowedColumn, ownTargetAllowed))
            continue;
        if (useType != ActivatedUse || tactics == 0)
            continue;
        // Without an own-target condition, an ability with target type 1 suits any target: against
        // mask 2, 1 & 2 is 0, but the second test lets it in. With such a condition the bits must
        // match and the ability must allow it: type 2 with the column set passes for mask 2, type
        // 1 fails.
        const bool suits = ownTarget == 0 ? (abilityTargets & mask) != 0 || abilityTargets == 1
                                          : (abilityTargets & mask) != 0 && ownTargetAllowed != 0;
        if (!suits)
            continue;
        any = true;
        if (ListOne(out, nullptr, ability, NoMember))
            return true;
    }
    return any;
}

bool PartyTactics::ListModalAbilities(ObjectId creature, std::vector<int32_t>* out)
{
    CCCreature* found = TacticsCreature(creature);
    const ItemRules& rules = ItemRules::Get();
    if (!found || !found->GetStats() || !rules.HasTable(AbilityTable))
        return false;
    bool any = false;
    // Target and condition are not asked for: a modal ability is listed whenever the creature
    // knows it and its tactics flag is set.
    for (const int32_t ability : KnownAbilities(*found))
    {
        int32_t useType = 0;
        int32_t tactics = 0;
        if (!rules.GetInt(AbilityTable, ability, UseTypeColumn, useType) ||
            !rules.GetInt(AbilityTable, ability, TacticsFlagColumn, tactics) || useType != ModalUse || tactics == 0)
            continue;
        any = true;
        if (ListOne(out, nullptr, ability, NoMember))
            return true;
    }
    return any;
}

bool PartyTactics::ListItems(int32_t targetType, std::vector<ObjectId>* out)
{
    const CCParty* party = TacticsParty();
    if (!party)
        return false;
    const ItemRules& rules = ItemRules::Get();
    const int32_t mask = TargetTypeMask(targetType);
    // Items come from the inventory of the party, not of one creature, so the answer is the same
    // for each member.
    for (const CCItem* item : party->GetInventory().GetItems())
    {
        if (!item || !ItemGrantsAbility(item->GetAbilityId()))
            continue;
        const auto ability = static_cast<int32_t>(item->GetAbilityId());
        int32_t tactics = 0;
        int32_t abilityTargets = 0;
        // The item is judged by the row of the ability it grants: the tactics flag must be set and
        // the target bits must overlap. Its use type is not looked at.
        if (!rules.GetInt(AbilityTable, ability, TacticsFlagColumn, tactics) ||
            !rules.GetInt(AbilityTable, ability, AbilityTargetTypeColumn, abilityTargets) || tactics == 0 ||
            (abilityTargets & mask) == 0)
            continue;
        // Without an output the first fitting item settles the question. With one, all fitting
        // items are collected and the result is false even then, so such a caller has to look at
        // the array.
        if (!out)
            return true;
        out->push_back(item->GetId());
    }
    // The screen only reads the array it asked for.
    return false;
}

bool PartyTactics::ValidateCommand(ObjectId creature, int32_t targetType, int32_t baseCondition, int32_t command,
                                   int32_t parameter, ObjectId item)
{
    // Here the full list is wanted, so an output is passed and the call's own result is ignored;
    // the ability and item checks below do the same.
    std::vector<int32_t> commands;
    ListActions(creature, targetType, baseCondition, &commands);
    if (TacticsListContains(commands, command))
        return true;
    if (command == PartyTacticEntry::UseAbilityCommand)
    {
        std::vector<int32_t> abilities;
        ListAbilities(creature, targetType, baseCondition, &abilities);
        return TacticsListContains(abilities, parameter);
    }
    if (command == PartyTacticEntry::UseItemCommand && item != InvalidObjectId)
    {
        // The answer is searched for in the array, since ListItems returns false whenever it fills
        // one.
        std::vector<ObjectId> items;
        ListItems(targetType, &items);
        return std::find(items.begin(), items.end(), item) != items.end();
    }
    return false;
}

// --- save ------------------------------------------------------------------------------------------

void PartyTactics::SaveEntryList(const GFF4Struct& data, const EntryList& list)
{
    GFF4List stored = data.GetList(EntriesField);
    // The old elements are dropped before the list takes its new length, so none of them is reused
    // with leftover values. If any of these steps fails, no row is written.
    if (stored.IsEmpty() || !stored.Resize(0) || !stored.Resize(static_cast<uint32_t>(list.Size())))
        return;
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        GFF4Struct element = stored.GetStructElement(static_cast<uint32_t>(i));
        // A null row leaves its element unwritten but still in the list, so the rows behind it
        // keep their positions.
        if (list[i] && !element.IsEmpty())
            list[i]->SaveToGff(element);
    }
}

// The list takes the saved length; an element of another struct type stays a fresh row.
void PartyTactics::LoadEntryList(const GFF4Struct& data, EntryList& list)
{
    // Data without the field leaves the list as it is, while a stored list of length 0 empties it.
    if (!data.HasField(EntriesField))
        return;
    const GFF4List stored = data.GetList(EntriesField);
    const uint32_t count = stored.GetCount();
    // The stored count is unsigned and the list's size is a signed 32-bit number, so the count is
    // capped before the cast; otherwise a large one would turn negative and be ignored.
    ResizeEntryList(list, static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)));
    for (uint32_t i = 0; i < count && static_cast<int32_t>(i) < list.Size(); ++i)
    {
        const GFF4Struct element = stored.GetStructElement(i);
        if (element.IsEmpty() || element.GetStructType() != EntryStructType)
        {
            // Just this element is passed over; the rows behind it are still read at their own
            // positions.
            QM_LOG(Error, u"Tactics: entry %u is no tactic struct; left empty", i);
            continue;
        }
        list[static_cast<int32_t>(i)]->LoadFromGff(element);
    }
}

void PartyTactics::DeclareGffStructs(GFF4StructDefinition& parent, GFF4Document& document)
{
    // Definitions are added from the inside out, because an outer struct names an inner one by the
    // index the document returns for it.
    GFF4StructDefinition entry(EntryStructType);
    entry.AddField(EntryEnabledField, GFF4::UInt8);
    entry.AddField(EntryTargetField, GFF4::UInt8);
    entry.AddField(EntryConditionField, GFF4::UInt16);
    entry.AddField(EntryCommandField, GFF4::Int32);
    entry.AddField(EntryParameterField, GFF4::Int32);
    entry.AddField(EntryItemTagField, GFF4::String);
    entry.AddField(EntryItemTemplateField, GFF4::String);
    entry.AddField(EntryTargetIdField, GFF4::UInt32);
    entry.AddField(EntryConditionIdField, GFF4::UInt32);
    const int32_t entryIndex = document.AddStructDefinition(entry);
    // A negative index means that the definition was not added. Leaving here keeps the tactics
    // field out of the owner's struct, and SaveToGff then writes nothing, since it asks for that
    // field first.
    if (entryIndex < 0)
        return;

    GFF4StructDefinition slot(SlotStructType);
    // The struct's index shares one number with the flags: with index 4 the type is ListFlag |
    // StructFlag | 4. Slots and tactics use the same field for their rows, so SaveEntryList and
    // LoadEntryList serve both.
    slot.AddField(EntriesField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(entryIndex));
    const int32_t slotIndex = document.AddStructDefinition(slot);
    if (slotIndex < 0)
        return;

    GFF4StructDefinition tactics(TacticsStructType);
    tactics.AddField(EntriesField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(entryIndex));
    tactics.AddField(EnabledField, GFF4::UInt8);
    tactics.AddField(DirtyField, GFF4::UInt8);
    tactics.AddField(PresetTypeField, GFF4::UInt8);
    tactics.AddField(PresetIndexField, GFF4::UInt8);
    // A list of plain bytes, not of structs, which is why saving and loading go through the
    // ScriptDataGff4 helpers for it.
    tactics.AddField(PresetIdsField, GFF4::ListFlag | GFF4::UInt8);
    tactics.AddField(CustomSlotsField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(slotIndex));
    const int32_t tacticsIndex = document.AddStructDefinition(tactics);
    if (tacticsIndex >= 0)
        parent.AddField(TacticsField, GFF4::StructFlag | static_cast<uint32_t>(tacticsIndex));
}

void PartyTactics::SaveToGff(GFF4Struct& owner) const
{
    // An owner whose struct was declared without tactics is left alone; that is no error.
    if (owner.IsEmpty() || !owner.HasField(TacticsField))
        return;
    GFF4Struct data = owner.GetStruct(TacticsField);
    if (data.IsEmpty())
        return;
    data.SetByteField(EnabledField, IsEnabled() ? 1 : 0);
    // In a layout without the preset fields, the enabled flag and the live rows are still saved.
    if (data.HasField(DirtyField))
    {
        data.SetByteField(DirtyField, IsDirty() ? 1 : 0);
        // Type, index and ids go into single bytes, so they survive a save just within 0 to 255.
        data.SetByteField(PresetTypeField, static_cast<uint8_t>(GetPresetType()));
        data.SetByteField(PresetIndexField, static_cast<uint8_t>(GetPresetIndex()));
        const std::vector<int32_t> presetIds = GetPresetIds();
        const GFF4List ids = ScriptDataGff4::ValueList(data, PresetIdsField, GFF4::UInt8);
        if (ScriptDataGff4::ResizeValues(ids, static_cast<uint32_t>(presetIds.size())))
            for (size_t i = 0; i < presetIds.size(); ++i)
                if (uint8_t* value = ScriptDataGff4::ValueAt(ids, static_cast<uint32_t>(i)))
                    *value = static_cast<uint8_t>(presetIds[i]);
        // The slots are written in their order, because loading matches them by position and no
        // slot carries a number of its own.
        GFF4List slots = data.GetList(CustomSlotsField);
        if (!slots.IsEmpty() && slots.Resize(0) && slots.Resize(static_cast<uint32_t>(m_customPresets.size())))
            for (size_t i = 0; i < m_customPresets.size(); ++i)
                SaveEntryList(slots.GetStructElement(static_cast<uint32_t>(i)), m_customPresets[i]);
    }
    SaveEntryList(data, GetTacticsList());
}

void PartyTactics::LoadFromGff(const GFF4Struct& owner)
{
    if (owner.IsEmpty() || !owner.HasField(TacticsField))
        return;
    const GFF4Struct data = owner.GetStruct(TacticsField);
    if (data.IsEmpty())
        return;
    // Without a stored value tactics are off after loading; the preset fields below fall back to
    // their current values instead.
    SetEnabled(data.GetByteField(EnabledField, 0) != 0);
    if (data.HasField(DirtyField))
    {
        m_dirty.SetValue(data.GetByteField(DirtyField, IsDirty() ? 1 : 0) != 0);
        m_presetType.SetValue(data.GetByteField(PresetTypeField, static_cast<uint8_t>(GetPresetType())));
        m_presetIndex.SetValue(data.GetByteField(PresetIndexField, static_cast<uint8_t>(GetPresetIndex())));
        const GFF4List ids = ScriptDataGff4::ValueList(data, PresetIdsField, GFF4::UInt8);
        // The saved ids replace the present ones. They are added directly and announced once after
        // the loop, where AddPresetId would announce each of them.
        YDBase::YDDynArray<SmartData::IntAttribute>& presetIds = m_presetIds.MutableValue();
        presetIds.Clear();
        for (uint32_t i = 0, count = ScriptDataGff4::ValueCount(ids); i < count; ++i)
            if (const uint8_t* value = ScriptDataGff4::ValueAt(ids, i))
                presetIds.Add(SmartData::IntAttribute(static_cast<int32_t>(*value)));
        m_presetIds.NotifyChanged();
        const GFF4List slots = data.GetList(CustomSlotsField);
        // Loading does not change the number of slots. With 3 slots here and 5 saved, the last 2
        // are ignored; with 2 saved, the third slot keeps its rows.
        const uint32_t stored = std::min<uint32_t>(slots.GetCount(), static_cast<uint32_t>(m_customPresets.size()));
        for (uint32_t i = 0; i < stored; ++i)
        {
            const GFF4Struct slot = slots.GetStructElement(i);
            if (slot.IsEmpty() || slot.GetStructType() != SlotStructType)
            {
                QM_LOG(Error, u"Tactics: custom slot %u is no slot struct; kept as it was", i);
                continue;
            }
            LoadEntryList(slot, m_customPresets[i]);
        }
    }
    // The live rows are read whether or not the preset fields exist, and the list is announced
    // once, when all its rows are in place.
    LoadEntryList(data, LiveList());
    m_tactics.NotifyChanged();
}
