// The party's save struct "PRTY" with its element structs "APRV" (approvals), "PTIT" (items a
// placeable keeps for the party or a follower) and "PTNI" (new-item marks). The followers'
// creatures are saved inside it as "CRL1", each carrying its own follower state and record, so
// that loading them rebuilds the pool, the active party and the non-party followers; the hero is
// the player's creature and saved with the player.
#include "world/areas/CCParty.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemSaveValues.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/CCCreature.h"

#include <algorithm>

namespace
{
// Each type names a struct definition that RegisterSaveStructs adds to the document, and Save and
// Load reach its elements through the party's list fields, never by type.
constexpr uint32_t ApprovalStructType = YDBase::FourCC("APRV");
constexpr uint32_t StoredItemStructType = YDBase::FourCC("PTIT");
constexpr uint32_t NewItemStructType = YDBase::FourCC("PTNI");

constexpr uint32_t FollowersField = 16204;
constexpr uint32_t SpokenLinesField = 16503;
constexpr uint32_t LeaderField = 16278;
constexpr uint32_t PlayerCreatureField = 16270;
constexpr uint32_t AutoLevelField = 16291;
constexpr uint32_t QuickbarLockedField = 16292;
constexpr uint32_t HoldPositionsField = 16293;
constexpr uint32_t RunningField = 16294;
constexpr uint32_t QuickbarExpandField = 16310;
constexpr uint32_t PickerStatusField = 16274;
constexpr uint32_t BackpackSortField = 16299;
constexpr uint32_t ApprovalsField = 16275;
constexpr uint32_t StoredItemsField = 16288;
constexpr uint32_t NewItemsField = 16290;

constexpr uint32_t ApprovalCreatureField = 16276;
constexpr uint32_t ApprovalValueField = 16277;
constexpr uint32_t ApprovalDescriptionField = 16297;
constexpr uint32_t StoredItemField = 16284;
constexpr uint32_t StoredOwnerField = 16285;
constexpr uint32_t StoredSlotField = 16286;
constexpr uint32_t StoredWeaponSetField = 16287;
constexpr uint32_t NewItemField = 16289;

// A save without the picker's status comes from before the picker: it opens as it does in a new
// game.
constexpr uint32_t DefaultPickerStatus = 2;

uint32_t ListOfPartyStructs(int32_t structIndex)
{
    // The low bits carry the element definition's index, so it has to be a valid one: a -1 cast to
    // unsigned would set every bit and swamp both flags. RegisterSaveStructs rejects negative
    // indexes before it calls this.
    return GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(structIndex);
}

// Returns the index the document gives the new definition, negative on failure. The party's own
// definition refers to its elements by this index, so they must be declared first.
int32_t DeclarePartyElement(GFF4Document& document, uint32_t type,
                            std::initializer_list<std::pair<uint32_t, uint32_t>> fields)
{
    GFF4StructDefinition definition(type);
    for (const auto& [label, fieldType] : fields)
        definition.AddField(label, fieldType);
    return document.AddStructDefinition(definition);
}

// The list of the label, or none when the struct does not declare it.
bool PartyListOf(const GFF4Struct& data, uint32_t label, GFF4List& out)
{
    // A false result may still have overwritten out, when the label is declared but its list is
    // empty. Save and Load share one list variable among several fields and so use it only after a
    // true result.
    if (!data.HasField(label))
        return false;
    out = data.GetList(label);
    return !out.IsEmpty();
}

// The scratch vector items is emptied on each call while out is only appended to, so calls for
// several locations gather their marks in one list, in call order.
void CollectNewItems(const ItemLocation& location, std::vector<CCItem*>& items, std::vector<uint32_t>& out)
{
    items.clear();
    location.CollectOwnItems(items);
    for (const CCItem* item : items)
        if (item && item->IsNewlyAcquired())
            out.push_back(static_cast<uint32_t>(item->GetId()));
}
}

// Returns the index of the party's definition, or -1 when any element type could not be declared.
// The four element indexes are obtained first because the list fields of the party's definition
// are built from them.
int32_t CCParty::RegisterSaveStructs(GFF4Document& document)
{
    const int32_t approval = DeclarePartyElement(document, ApprovalStructType,
                                                 {{ApprovalCreatureField, GFF4::UInt32},
                                                  {ApprovalValueField, GFF4::Int32},
                                                  {ApprovalDescriptionField, GFF4::TalkString}});
    const int32_t stored = DeclarePartyElement(document, StoredItemStructType,
                                               {{StoredItemField, GFF4::UInt32},
                                                {StoredOwnerField, GFF4::UInt32},
                                                {StoredSlotField, GFF4::UInt32},
                                                {StoredWeaponSetField, GFF4::UInt32}});
    const int32_t newItem = DeclarePartyElement(document, NewItemStructType, {{NewItemField, GFF4::UInt32}});
    // The element type of the followers list comes from CCCreature, since Save lets each creature
    // write its own element through SaveToGff.
    const int32_t follower = CCCreature::GetFollowerStructType(document);
    // One missing element type gives up the whole party struct; going on would put a negative
    // index into a list field's type.
    if (approval < 0 || stored < 0 || newItem < 0 || follower < 0)
        return -1;

    GFF4StructDefinition definition(PartyStructType);
    CGameObject::DeclareGffFields(definition);
    definition.AddField(FollowersField, ListOfPartyStructs(follower));
    DeclarePlotManagerField(definition, document);
    definition.AddField(SpokenLinesField, GFF4::ListFlag | GFF4::UInt32);
    Inventory::DeclareFields(definition, document);
    definition.AddField(LeaderField, GFF4::UInt32);
    definition.AddField(PlayerCreatureField, GFF4::UInt32);
    // The switches are declared as bytes. Save writes 0 or 1 into them and Load takes only 1 as
    // true, so a stored 2 would read as false.
    definition.AddField(AutoLevelField, GFF4::UInt8);
    definition.AddField(QuickbarLockedField, GFF4::UInt8);
    definition.AddField(HoldPositionsField, GFF4::UInt8);
    definition.AddField(RunningField, GFF4::UInt8);
    definition.AddField(QuickbarExpandField, GFF4::Float);
    definition.AddField(PickerStatusField, GFF4::UInt32);
    definition.AddField(BackpackSortField, GFF4::UInt8);
    definition.AddField(ApprovalsField, ListOfPartyStructs(approval));
    definition.AddField(StoredItemsField, ListOfPartyStructs(stored));
    definition.AddField(NewItemsField, ListOfPartyStructs(newItem));
    return document.AddStructDefinition(definition);
}

// Writes the party into a struct whose definition decides what is kept: a list the definition does
// not declare is skipped by PartyListOf. An empty struct is left alone without an error.
void CCParty::Save(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    SaveToGff(data);

    // The followers to write, counted first: a list sized by the pool alone would lose one or run
    // past its end when the hero is not a pool member, and would leave holes for members that are
    // gone.
    std::vector<CCCreature*> followers;
    const ObjectId hero = GetHeroId();
    // Drops three kinds of id: the hero, ids that no longer find a creature, and creatures already
    // gathered. The size of followers is therefore exactly the number of elements to write.
    const auto collect = [&](ObjectId id) {
        CCCreature* creature = id == hero ? nullptr : CCCreature::Find(id);
        if (creature && std::find(followers.begin(), followers.end(), creature) == followers.end())
            followers.push_back(creature);
    };
    // Active members go first, in party order, then the rest of the pool. With active {hero, A, B}
    // and pool {A, C, B} the list becomes A, B, C, and Load creates the creatures in that same
    // order.
    for (const ObjectId id : m_followers.GetActiveParty())
        collect(id);
    for (const ObjectId id : m_followers.GetPoolMembers())
        if (!m_followers.IsActiveMember(id))
            collect(id);
    GFF4List list;
    if (PartyListOf(data, FollowersField, list))
    {
        // Shrinking to zero first drops elements the list already holds, so none of them is
        // written over. With no followers the list simply ends up empty, and a failed resize is
        // then not reported either, as nothing is lost.
        if (list.Resize(0) && list.Resize(static_cast<uint32_t>(followers.size())))
        {
            for (size_t i = 0; i < followers.size(); ++i)
            {
                // The element is a handle into the list: nothing is put back after SaveToGff, so
                // what the creature writes through it lands in the list directly.
                GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
                followers[i]->SaveToGff(element);
            }
        }
        else if (!followers.empty())
            QM_LOG(Error, u"Party save: no room for %d followers", static_cast<int32_t>(followers.size()));
    }

    data.SetUInt32Field(LeaderField, static_cast<uint32_t>(GetLeaderId()));
    // Load does not select this creature at once but keeps the id in m_pendingSelectedId.
    data.SetUInt32Field(PlayerCreatureField, static_cast<uint32_t>(GetPlayerCreature()));
    SavePlotManager(data);
    // A party may have no inventory. Its fields are then not written here, the sort mode below is
    // stored as 0, and the list of new items comes out empty.
    if (m_inventory)
        m_inventory->SaveToStruct(data);
    // The list helper works on signed integers while the field holds unsigned ones, so the ids
    // pass through an int32_t vector. Load makes the same trip backwards.
    std::vector<int32_t> lines(spokenLines.begin(), spokenLines.end());
    ItemSaveValues::WriteIntList(data, SpokenLinesField, lines, GFF4::UInt32);

    data.SetByteField(AutoLevelField, m_followers.GetAutoLevelDefault() ? 1 : 0);
    data.SetByteField(QuickbarLockedField, m_quickbarLocked.Value() ? 1 : 0);
    data.SetByteField(HoldPositionsField, m_holdPositions.Value() ? 1 : 0);
    data.SetByteField(RunningField, m_running ? 1 : 0);
    data.SetFloatField(QuickbarExpandField, m_quickbarExpandValue.Value());
    data.SetUInt32Field(PickerStatusField, static_cast<uint32_t>(m_followers.GetPartyPickerStatus()));
    data.SetByteField(BackpackSortField, static_cast<uint8_t>(m_inventory ? m_inventory->GetSortMode() : 0));

    if (PartyListOf(data, ApprovalsField, list))
    {
        const auto& approvals = m_followers.GetApprovals();
        // The list gets one element per approval before the loop, so index i means the same entry
        // in both. If the resize fails, no approval is written.
        if (list.Resize(static_cast<uint32_t>(approvals.size())))
            for (size_t i = 0; i < approvals.size(); ++i)
            {
                GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
                element.SetUInt32Field(ApprovalCreatureField, static_cast<uint32_t>(approvals[i]->GetCreature()));
                element.SetInt32Field(ApprovalValueField, approvals[i]->GetValue());
                // A definition without the description leaves it out.
                element.SetTalkStringField(ApprovalDescriptionField, approvals[i]->GetDescription());
            }
    }
    // The resize runs only after PartyListOf has filled list; swapping the two tests would resize
    // the list left over from the approvals.
    if (PartyListOf(data, StoredItemsField, list) && list.Resize(static_cast<uint32_t>(m_storedItems.size())))
    {
        // The map keeps the records in ascending item id, the order the list holds them in.
        uint32_t i = 0;
        for (const auto& [item, record] : m_storedItems)
        {
            GFF4Struct element = list.GetStructElement(i++);
            element.SetUInt32Field(StoredItemField, static_cast<uint32_t>(item));
            element.SetUInt32Field(StoredOwnerField, static_cast<uint32_t>(record.ownerId));
            // Slot and weapon set are signed in the record but stored unsigned. The casts keep the
            // bits, so -1 is stored as 0xFFFFFFFF and Load's cast turns it back into -1.
            element.SetUInt32Field(StoredSlotField, static_cast<uint32_t>(record.slot));
            element.SetUInt32Field(StoredWeaponSetField, static_cast<uint32_t>(record.weaponSet));
        }
    }
    if (PartyListOf(data, NewItemsField, list))
    {
        // The ids are gathered before the list is sized, because the number of marked items is
        // known only after both locations have been searched.
        std::vector<uint32_t> marked;
        std::vector<CCItem*> items;
        if (m_inventory)
        {
            // Only the backpack and the plot items are searched, so a marked item held anywhere
            // else gets no entry.
            CollectNewItems(m_inventory->GetBackpack(), items, marked);
            CollectNewItems(m_inventory->GetPlotItems(), items, marked);
        }
        if (list.Resize(static_cast<uint32_t>(marked.size())))
            for (size_t i = 0; i < marked.size(); ++i)
                list.GetStructElement(static_cast<uint32_t>(i)).SetUInt32Field(NewItemField, marked[i]);
    }
}

// Returns false only for an empty struct; a follower that fails to load is logged and the rest
// goes on. The order matters: followers come before the leader that may be one of them, and the
// inventory before the new-item marks, which look items up by id.
bool CCParty::Load(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return false;
    GFF4List list;
    if (PartyListOf(data, FollowersField, list))
    {
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            const GFF4Struct element = list.GetStructElement(i);
            // An empty element is not read at all; a missing id yields -1 through the default.
            // Both end in the same skip below.
            const int32_t id = element.IsEmpty() ? -1 : element.GetInt32Field(ObjectIdField, -1);
            // An element without an id holds no creature: older saves leave such elements at the
            // end of the list.
            if (id == -1)
                continue;
            CGameObject* existing = nullptr;
            // If the registry already resolves the id, that object stays as it is and the saved
            // element is not applied to it, so no second object is made under the same id.
            if (ObjectRegistry::IsAvailable() && ObjectRegistry::Lookup(static_cast<ObjectId>(id), existing) == 0 &&
                existing)
                continue;
            // The pointer is not kept here after a successful load; from then on the creature is
            // reached by its id. Only when LoadInstance fails does this function still own the
            // object and delete it.
            auto* creature = new CCCreature(static_cast<ObjectId>(id), 1, 1);
            if (!creature->LoadInstance(nullptr, CResStruct{}, 0, &element, 0))
            {
                QM_LOG(Error, u"Party load: follower %d could not be restored", id);
                delete creature;
            }
        }
    }
    // The present leader serves as the default, so a struct without the field sets the same leader
    // again.
    SetLeader(static_cast<ObjectId>(data.GetUInt32Field(LeaderField, static_cast<uint32_t>(GetLeaderId()))));
    m_pendingSelectedId = static_cast<ObjectId>(data.GetUInt32Field(PlayerCreatureField, static_cast<uint32_t>(-1)));
    LoadPlotManager(data);
    if (m_inventory)
    {
        // The silent flags are meant for the inventory load alone; the block ends their scope
        // before the remaining fields are read.
        const ScopedItemTransferFlags loading(ItemTransferFlags::Silent);
        m_inventory->LoadFromStruct(data);
    }
    std::vector<int32_t> lines;
    // The spoken lines are replaced as a whole, and only when the list could be read; otherwise
    // the present ones stay.
    if (ItemSaveValues::ReadIntList(data, SpokenLinesField, lines, GFF4::UInt32))
        spokenLines.assign(lines.begin(), lines.end());

    // A field the struct does not declare leaves the present setting untouched instead of forcing
    // it off.
    if (data.HasField(AutoLevelField))
        m_followers.SetAutoLevelDefault(data.GetByteField(AutoLevelField, 0) == 1);
    if (data.HasField(QuickbarLockedField))
        m_quickbarLocked.SetValue(data.GetByteField(QuickbarLockedField, 0) == 1);
    if (data.HasField(HoldPositionsField))
        m_holdPositions.SetValue(data.GetByteField(HoldPositionsField, 0) == 1);
    // Here an unset field counts like an undeclared one: the present value stays in both cases.
    // The expand value and the backpack sort below follow the same rule.
    if (data.HasField(RunningField) && !data.IsFieldUnset(RunningField))
        m_running = data.GetByteField(RunningField, 1) == 1;
    if (data.HasField(QuickbarExpandField) && !data.IsFieldUnset(QuickbarExpandField))
        m_quickbarExpandValue.SetValue(data.GetFloatField(QuickbarExpandField, 0.0f));
    // The picker status has no such guard and is assigned on every load, from the field or from
    // the default.
    m_followers.SetPartyPickerStatus(static_cast<int32_t>(data.GetUInt32Field(PickerStatusField, DefaultPickerStatus)));
    if (data.HasField(BackpackSortField) && !data.IsFieldUnset(BackpackSortField))
        SetBackpackSort(data.GetByteField(BackpackSortField, 0));

    if (PartyListOf(data, ApprovalsField, list))
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            const GFF4Struct element = list.GetStructElement(i);
            const auto id = static_cast<ObjectId>(element.GetUInt32Field(ApprovalCreatureField, 0));
            const int32_t value = element.GetInt32Field(ApprovalValueField, 0);
            // A description that is undeclared or unset becomes an empty TlkString, which is still
            // passed on below.
            const TlkString description = element.HasField(ApprovalDescriptionField) &&
                                                  !element.IsFieldUnset(ApprovalDescriptionField)
                                              ? element.GetTalkStringField(ApprovalDescriptionField, TlkString())
                                              : TlkString();
            // Approval is switched on for the creature before its value and description are
            // applied, as both calls address the entry by creature id.
            SetApprovalEnabled(id, true);
            AdjustApproval(id, value);
            SetApprovalDescription(id, description);
        }
    if (PartyListOf(data, StoredItemsField, list))
        for (uint32_t i = 0; i < list.GetCount(); ++i)
        {
            const GFF4Struct element = list.GetStructElement(i);
            StoredItemRecord record;
            record.ownerId = static_cast<ObjectId>(element.GetUInt32Field(StoredOwnerField, 0));
            record.slot = static_cast<int32_t>(element.GetUInt32Field(StoredSlotField, 0));
            record.weaponSet = static_cast<int32_t>(element.GetUInt32Field(StoredWeaponSetField, 0));
            // The records are keyed by item id, so if an id appears twice in the list the later
            // element wins.
            m_storedItems[static_cast<ObjectId>(element.GetUInt32Field(StoredItemField, 0))] = record;
        }
    if (PartyListOf(data, NewItemsField, list))
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (CCItem* item = CCItem::Find(static_cast<ObjectId>(list.GetStructElement(i).GetUInt32Field(NewItemField, 0))))
                item->SetNewlyAcquired(true);
    return true;
}

// Restores just these two parts from a party struct: followers, leader, settings, approvals and
// item records stay as they are. An empty struct changes nothing.
void CCParty::LoadPlotsAndInventory(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    LoadPlotManager(data);
    if (m_inventory)
        m_inventory->LoadFromStruct(data);
}
