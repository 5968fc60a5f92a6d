// The party picker's rows: built from the module's picker table when the picker opens, applied as
// script events when the player confirms. The approvals themselves are kept by the followers'
// lists (PartyFollowers), which the script commands reach directly.
#include "world/areas/CCParty.h"

#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "world/objects/CCCreature.h"

void CCParty::PublishPickerList()
{
    PublishPartyEntries(m_pickerEntries, m_partyPickerList);
}

// The old rows move into a local vector, so they outlive the publishing of the empty list and are
// destroyed only when this method returns.
void CCParty::ClearPartyPickerList()
{
    // The interface lets go of the rows before they are deleted.
    std::vector<std::unique_ptr<PartyPickerEntry>> rows = std::move(m_pickerEntries);
    m_pickerEntries.clear();
    PublishPickerList();
}

void CCParty::BuildPartyPickerList()
{
    // Starting from an empty list keeps a second build from adding the same rows twice.
    ClearPartyPickerList();
    if (CCCreature* hero = CCCreature::Find(GetHeroId()))
        m_pickerEntries.push_back(std::make_unique<PartyPickerEntry>(hero->GetId(), hero->GetTag(), HeroPickerState,
                                                                     hero->GetName(), hero));
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    const YDBase::YDString tableName = module ? module->GetPartyPickerName() : YDBase::YDString(DefaultPartyPickerTable);
    const CRules* rules = CRules::GetInstance();
    // Without rules, a manager or the named table this is null and the loop below does not run, so
    // the list holds at most the hero's row.
    const C2DASource* table = rules && rules->GetManager() ? rules->GetManager()->GetTableByName(tableName) : nullptr;
    const std::vector<ObjectId> pool = m_followers.GetPoolMembers();
    for (int32_t row = 0; table && row < table->GetRowCount(); ++row)
    {
        YDBase::YDString tag;
        if (!table->GetStringByIndex(row, PickerTagColumn, tag))
            continue;
        bool matched = false;
        // The search does not stop at the first match: two pool members sharing a tag get a row
        // each.
        for (const ObjectId id : pool)
        {
            CCCreature* member = CCCreature::Find(id);
            if (!member || member->GetTag() != tag)
                continue;
            matched = true;
            m_pickerEntries.push_back(
                std::make_unique<PartyPickerEntry>(id, tag, GetFollowerState(id), member->GetName(), member));
        }
        // The placeholder has no creature and state 0, and applying the changes passes over it
        // because its id finds no creature.
        if (!matched)
            m_pickerEntries.push_back(std::make_unique<PartyPickerEntry>(InvalidObjectId, tag, 0, TlkString(), nullptr));
    }
    PublishPickerList();
}

// Each row's state is compared with the follower's current one, and the difference is only
// announced; no state is written here. Only moves between 1 and 2 count: from 2 to 1 queues event
// 66, from 1 to 2 queues 67, and a change such as 0 to 1 queues neither.
void CCParty::ApplyPartyPickerChanges()
{
    for (const std::unique_ptr<PartyPickerEntry>& entry : m_pickerEntries)
    {
        const ObjectId id = entry->GetCreature();
        const int32_t now = entry->GetState();
        const int32_t before = GetFollowerState(id);
        if (now == before || !CCCreature::Find(id))
            continue;
        if (now == 1 && before == 2)
            QueueModuleEvent(PickerJoinedEvent, nullptr, id);
        else if (now == 2 && before == 1)
            QueueModuleEvent(PickerLeftEvent, nullptr, id);
    }
    ClearPartyPickerList();
    // Queued after the row events, and also when no row changed.
    QueueModuleEvent(PickerClosedEvent, nullptr);
}
