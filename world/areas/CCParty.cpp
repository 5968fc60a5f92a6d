/*
 * Runs the player's party: who belongs to it, who is selected, how the group moves and what the
 * interface shows of it. Membership lives in m_followers, which calls back into the hooks here as
 * creatures join and leave its lists; the hooks set up and undo what a creature has as a member. A
 * changed selection is stored in m_followers and then published by PublishSelection, which prunes
 * it, moves the player's focus and refills the party bar. Messages are thin entries into the same
 * functions, while Update and UpdateTimers do the recurring work.
 */
#include "world/areas/CCParty.h"

#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "client/module/CCModule.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/MovementMessages.h"
#include "messages/game/PartyMessages.h"
#include "messages/game/StoryMessages.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "resources/tlk/CTlkTable.h"
#include "script/data/CScriptEvent.h"
#include "script/data/ScriptVarTable.h"
#include "world/areas/AreaDirectory.h"
#include "world/areas/CCArea.h"
#include "world/areas/PartyNotifications.h"
#include "world/areas/PartyServices.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/Inventory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t BackgroundNameColumn = 0x1873D3E9u;
constexpr int32_t LevelLimitsTable = 98;
constexpr int32_t ExperienceTable = 164;
constexpr int32_t LevelLimitsRow = 19;
constexpr int32_t CampVariable = 5;
// Passed for events to the module and also for the selection event that SelectCreature queues to a
// creature.
constexpr int32_t ModuleEventKind = 10;
constexpr int32_t ClickSoundCategory = 43;
// The wait in milliseconds between one formation slot setting out and the next.
constexpr int32_t GroupMoveStepMs = 300;
constexpr uint8_t GroupMoveCommand = 20;
const char16_t* const DogTag = u"gen00fl_dog";

// Ids are kept instead of pointers throughout the party, so each use resolves anew and must test
// for null.
CCCreature* PartyCreature(ObjectId id)
{
    return id == InvalidObjectId ? nullptr : CCCreature::Find(id);
}

// The keyboard display's party page of the running client, if any.
Client::IKeyboardLCD* PartyKeyboardLCD()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetKeyboardLCD() : nullptr;
}

// The interface's mark of a selected member.
void SetUserSelected(CCCreature& creature, bool selected)
{
    SmartData::IAttribute& table = creature;
    // A missing member, or one of another type, casts to null and the mark is left as it is.
    if (auto* mark = dynamic_cast<SmartData::BoolAttribute*>(table.GetMember(SmartData::MemberIdOf(YDBase::YDString(u"UserSelected")))))
        mark->SetValue(selected);
}

void PartyStep(ObjectId creature, CreatureServices::PartyStep step)
{
    CreatureServices::Get().OnPartyStep(creature, step);
}

// Height is ignored and no root is taken, so compare the result with squared limits: points 3
// apart in x and 4 in y give 25, not 5.
float HorizontalDistanceSquared(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

Math::Vector3f FacingOf(CCCreature& creature)
{
    const Math::Vector4f& f = creature.GetFacing();
    return {f.x, f.y, f.z};
}

// A move order from the party, as the player gives it: to the point, no distance kept.
void OrderGroupMove(CCCreature& creature, const Math::Vector3f& target, bool run, int32_t delayMs)
{
    // The positions are the layout of the order: int 0 holds the delay, vector 0 the target, float
    // 0 the distance to keep and bool 1 the pace. Changing one here changes what the command is
    // told.
    auto move = std::make_unique<CDataArrays>();
    move->SetInt(0, delayMs);
    move->SetVector(0, target);
    move->SetFloat(0, 0.0f);
    move->SetBool(1, run ? 1 : 0);
    move->SetInt(1, 1);
    creature.AddPlayerCommand(GroupMoveCommand, std::move(move), 0);
}
}

QM_DEFINE_RECEIVER_TYPE(CCParty, SmartData::SmartObject)

// Script events of the party go to the module, from the module.
void CCParty::QueueModuleEvent(int32_t eventType, const int32_t* value, ObjectId object)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    if (!module)
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(eventType);
    // A pointer, so that an event carrying the value 0 differs from an event carrying none.
    if (value)
        event->SetInt(0, *value);
    if (object != InvalidObjectId)
        event->SetObjectId(0, object);
    // Without the AI master the event is not taken, and goes.
    const ObjectId moduleId = module->GetId();
    if (CreatureServices::Get().AddEventDelayed(0, 0, moduleId, moduleId, ModuleEventKind, event) == 0)
        delete event;
}

// HandleMessage is overloaded, and the message type given to the template picks the overload. A
// new message needs both its overload and a line here, or it does not reach the party.
void CCParty::RegisterMessageHandlers()
{
    using Self = CCParty;
    Messages::RegisterMemberHandler<Self, SelectCharacterMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectNextCharacterMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectPreviousCharacterMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectPartyMemberIndexMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ToggleFullPartySelectMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ToggleHoldPartyMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideAlertMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HideUberAlertMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ApplyPartyPickerChangesMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ToggleRunWalkMessage>(&Self::HandleMessage);
}

CCParty::CCParty(int32_t ownerPlayerId, ObjectId partyId)
    : CGameObject(GameObjectType::Party, partyId), m_ownerPlayerId(ownerPlayerId),
      m_followers([](ObjectId creature) { return PartyServices::Get().GetCharType(creature); })
{
    // Registration may return another id than the one asked for. It must be settled before the
    // inventory below is made, as that is built with GetId().
    if (ObjectRegistry::IsAvailable())
        SetId(ObjectRegistry::Register(GetId(), this));
    m_followers.SetHooks(this);
    m_followers.SetLeader(InvalidObjectId);
    m_followers.SetHero(InvalidObjectId);
    FormationFillSlotDistances(m_slotDistances);
    // The party's own inventory: its coins become money and its recipes known ones.
    m_inventory = std::make_unique<Inventory>(GetId(), PartyBackpackRows, PartyBackpackColumns);
    m_inventory->SetCapacity(PartyBackpackMaxSize);
    // Needs the inventory to exist, since its tables and attributes are declared among the party's
    // own.
    DeclarePartyAttributes();
    MessageCatalogue::GetInterfaceCatalogue().Register<HideAlertMessage>();
    MessageCatalogue::GetInterfaceCatalogue().Register<HideUberAlertMessage>();
    portraitsDirty = true;
    // Without loaded rules the level cap keeps its initial value.
    if (const CRules* rules = CRules::GetInstance(); rules && rules->GetManager())
        m_levelCap = ComputeLevelCap(rules->GetManager()->GetTable(LevelLimitsTable),
                                     rules->GetManager()->GetTable(ExperienceTable));
    if (Client::IKeyboardLCD* lcd = PartyKeyboardLCD())
        lcd->ShowLoadingPage();
}

void CCParty::DeclarePartyAttributes()
{
    DeclareAttribute(u"Leader", m_followers.GetLeaderAttribute());
    DeclareAttribute(u"Hero", m_followers.GetHeroAttribute());
    DeclareAttribute(u"Members", m_members);
    DeclareAttribute(u"MemberSelected", m_memberSelected);
    DeclareAttribute(u"Summons", m_summons);
    DeclareAttribute(u"SummonSelected", m_summonSelected);
    DeclareAttribute(u"PoolMembers", m_followers.GetPoolAttribute());
    DeclareAttribute(u"SelectableMemberCount", m_selectableMemberCount);
    DeclareAttribute(u"SelectedCount", m_selectedCount);
    DeclareAttribute(u"InCamp", m_inCamp);
    // Until the first party-bar refresh the four slots read 0, not -1.
    m_members.MutableValue().Resize(PartyBarSlots, 0u);
    m_summons.MutableValue().Resize(PartyBarSlots, 0u);
    // The flags run parallel to the two id lists: slot i here describes slot i there.
    m_memberSelected.MutableValue().Resize(PartyBarSlots);
    m_summonSelected.MutableValue().Resize(PartyBarSlots);
    DeclareAttribute(u"Backpack", *m_inventory->GetAttributeTable());
    DeclareAttribute(u"BackpackSize", m_inventory->GetSizeAttribute());
    DeclareAttribute(u"BackpackMaxSize", m_inventory->GetMaxSizeAttribute());
    DeclareAttribute(u"BackpackSort", m_inventory->GetSortModeAttribute());
    // The plot items are no SmartData object of their own: the interface reads their count.
    DeclareAttribute(u"PlotItems", m_inventory->GetPlotItems().GetSizeAttribute());
    DeclareAttribute(u"Money", *m_inventory->GetMoney().GetAttributeTable());
    DeclareAttribute(u"TrackedCreatures", m_trackedCreatures);
    DeclareAttribute(u"Alerts", Notifications::Get().GetAlertsAttribute());
    DeclareAttribute(u"UberAlerts", Notifications::Get().GetUberAlertsAttribute());
    DeclareAttribute(u"CapturedOnDeath", m_followers.GetCapturedOnDeathAttribute());
    DeclareAttribute(u"AutoLevelDefault", m_followers.GetAutoLevelDefaultAttribute());
    DeclareAttribute(u"QuickbarLocked", m_quickbarLocked);
    DeclareAttribute(u"HoldPositions", m_holdPositions);
    DeclareAttribute(u"QuickbarExpandValue", m_quickbarExpandValue);
    DeclareAttribute(u"PartyPickerList", m_partyPickerList);
    DeclareAttribute(u"PartyPickerGUIStatus", m_followers.GetPartyPickerStatusAttribute());
    DeclareAttribute(u"MaxMembers", m_maxMembers);
    DeclareAttribute(u"SurvivalSkill", m_survivalSkill);
    DeclareAttribute(u"Approval", m_followers.GetApprovalAttribute());
    // "SelectedChar" sits beside "Party" on the token root, so the interface reaches it directly.
    SmartData::MemberTableAttribute& root = SmartData::TokenManager::GetInstance().GetRootTable();
    const uint32_t selectedChar = SmartData::MemberIdOf(YDBase::YDString(u"SelectedChar"));
    // The newest party takes the name over (the table would keep the first holder).
    root.RemoveMember(selectedChar);
    root.AddMember(selectedChar, &m_selectedChar);
    root.RegisterMemberName(YDBase::YDString(u"SelectedChar"), selectedChar);
}

// The constructor puts only SelectedChar on the token root; the party itself can be reached there
// as Party from this call on.
void CCParty::RegisterWithTokenManager()
{
    InitClass();
    SmartData::TokenManager::GetInstance().RegisterRoot(u"Party", this);
    m_registered = true;
}

CCParty::~CCParty()
{
    // A load makes the new party before the old one goes: the names stay with whoever holds them.
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    const uint32_t selectedChar = SmartData::MemberIdOf(YDBase::YDString(u"SelectedChar"));
    if (tokens.GetRoot(selectedChar) == &m_selectedChar)
        tokens.GetRootTable().RemoveMember(selectedChar);
    const uint32_t partyRoot = SmartData::MemberIdOf(YDBase::YDString(u"Party"));
    if (tokens.GetRootObject(partyRoot) == this)
        tokens.RemoveRoot(partyRoot);
    // The lists are emptied while the hooks are still set and the inventory still exists, because
    // leaving members are given an inventory of their own in OnLeftPool. Clearing the hooks or
    // freeing m_inventory earlier would leave creatures sharing an inventory that is gone. The
    // front is read anew on each pass as removal shortens the list.
    while (!m_followers.GetActiveParty().empty())
        m_followers.RemoveActiveMember(m_followers.GetActiveParty().front(), true);
    while (m_followers.GetPoolSize() > 0)
        m_followers.RemoveFromPool(m_followers.GetPoolMembers().front(), true);
    m_followers.SetHooks(nullptr);
    ClearPartyPickerList();
    m_inventory.reset();
    if (ObjectRegistry::IsAvailable())
        ObjectRegistry::UnregisterId(GetId());
    if (Client::IKeyboardLCD* lcd = PartyKeyboardLCD())
        lcd->ShowIdlePage();
}

// The cap is the number of the last row whose experience does not exceed the limit. With a limit
// of 1000 and rows of 0, 400, 1000 and 1500 the walk stops at 1500 and the cap is 2. The rows must
// rise, since the first one above the limit ends the walk. A missing table or limit gives 0.
int32_t CCParty::ComputeLevelCap(const C2DASource* limits, const C2DASource* experience)
{
    float maximum = 0.0f;
    if (!limits || !experience || !limits->GetFloat(LevelLimitsRow, C2DASource::HashColumnName(u"max"), maximum))
        return 0;
    // The fraction is cut off, and 64 bits hold limits beyond the range of the 32-bit experience
    // values.
    const int64_t ceiling = static_cast<int64_t>(std::trunc(maximum));
    const uint32_t xpColumn = C2DASource::HashColumnName(u"xp");
    int32_t cap = 0;
    for (int32_t row = 0; row < experience->GetRowCount(); ++row)
    {
        int32_t xp = 0;
        if (!experience->GetIntAtRow(row, xpColumn, xp) || xp > ceiling)
            break;
        cap = row;
    }
    return cap;
}

// --- the lists' hooks ----------------------------------------------------------------------------

bool CCParty::Resolves(ObjectId creature)
{
    // A creature being forgotten counts as gone even while the registry can still find it.
    return creature != m_forgetting && PartyCreature(creature) != nullptr;
}

// Takes a creature off the lists without touching the creature itself. While m_forgetting holds
// its id, the hooks for having left treat it as unresolved and skip their work on it, so it gets
// no party step, inventory or marker call. The id is cleared last because those hooks run inside
// the removals.
void CCParty::ForgetMember(ObjectId creature)
{
    m_forgetting = creature;
    m_followers.RemoveNonPartyFollower(creature);
    m_followers.RemoveActiveMember(creature, true);
    m_followers.RemoveFromPool(creature, true);
    m_forgetting = InvalidObjectId;
}

ObjectId CCParty::GetPlayerCreature()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreatureId() : InvalidObjectId;
}

void CCParty::OnJoinedPool(ObjectId id)
{
    CCCreature* creature = PartyCreature(id);
    if (!creature)
        return;
    // A party member keeps abilities of its own in its ability set (the quickbar), and with them
    // the second (for the hero's kind also the shared) properties.
    if (creature->GetStats())
        creature->GetStats()->CreateAbilitySet();
    // The followers carry one inventory: what the newcomer holds and its coins become the party's.
    if (m_inventory)
        creature->UseSharedInventory(*m_inventory);
    // A member's tactics: the tactics screen and the party's scripts read and set them.
    creature->CreateTactics();
    // Announced once the ability set, the shared inventory and the tactics are in place, so
    // whoever handles the step finds a complete member.
    PartyStep(id, CreatureServices::PartyStep::JoinedPool);
    // The hero is told by character type alone. The dog is told by its tag and just leaves its
    // name here.
    if (creature->GetCharType() == 1)
        SetHero(creature);
    else if (creature->GetTag() == YDBase::YDString(DogTag))
        m_dogName = creature->GetName().GetText();
    UpdateSurvival();
}

void CCParty::OnLeftPool(ObjectId id)
{
    CCCreature* creature = id == m_forgetting ? nullptr : PartyCreature(id);
    if (!creature)
        return;
    // The counterpart of UseSharedInventory: someone outside the pool must not go on holding the
    // party's inventory, which dies with the party.
    creature->CreateOwnInventory();
    // The quickbar and the member's second properties belong to party members only.
    if (CCCreatureStats* stats = creature->GetStats())
        stats->ReleaseAbilitySet();
    PartyStep(id, CreatureServices::PartyStep::LeftPool);
    // The leaver's abilities no longer count for the party.
    UpdateSurvival();
}

// Called before OnJoinedActive, so the creature already belongs to the party's group when the
// joining step is announced.
void CCParty::OnJoiningActive(ObjectId id)
{
    if (CCCreature* creature = PartyCreature(id))
        creature->SetGroupId(m_groupId);
}

void CCParty::OnJoinedActive(ObjectId id)
{
    if (CCCreature* creature = PartyCreature(id))
    {
        PartyStep(id, CreatureServices::PartyStep::JoinedActive);
        if (!creature->IsActive())
            creature->SetActive(true);
        creature->GetPortraitRenderer();
        creature->UpdatePlotMarker();
        // A member points out where it stands once the camera has lost it.
        creature->ShowMarker(CCCreature::PartyMarker);
    }
    // Joining selects nobody, but publishing also refills the party bar, where the newcomer needs
    // a slot.
    PublishSelection();
    UpdateSurvival();
}

void CCParty::OnLeavingActive(ObjectId id)
{
    // Goes by id alone, so the alert also disappears for a creature that no longer resolves.
    Notifications::Get().UpdatePointsAlert(id, false);
}

void CCParty::OnLeftActive(ObjectId id)
{
    if (CCCreature* creature = id == m_forgetting ? nullptr : PartyCreature(id))
    {
        PartyStep(id, CreatureServices::PartyStep::LeftActive);
        SetUserSelected(*creature, false);
        creature->SetModelMode(0);
        // In camp the whole pool keeps its portraits, not just the active party; RefreshCampState
        // releases them on leaving camp.
        if (!m_inCamp.Value())
            creature->ReleasePortraitRenderer();
        creature->UpdatePlotMarker();
        creature->HideMarker(CCCreature::PartyMarker);
    }
    // The leaver must be off the selection before it is published: OnSelectionChanged marks each
    // selected creature, which would set the mark cleared above again.
    std::vector<ObjectId> selected = m_followers.GetSelected();
    std::erase(selected, id);
    m_followers.SetSelected(std::move(selected));
    PublishSelection();
    UpdateSurvival();
}

// A follower outside the party gets less than an active member: it is activated, but has no
// portrait, marker or place in the party bar to set up.
void CCParty::OnNonPartyFollowerJoined(ObjectId id)
{
    if (CCCreature* creature = PartyCreature(id))
    {
        PartyStep(id, CreatureServices::PartyStep::JoinedAsFollower);
        if (!creature->IsActive())
            creature->SetActive(true);
    }
}

void CCParty::OnNonPartyFollowerLeft(ObjectId id)
{
    if (CCCreature* creature = id == m_forgetting ? nullptr : PartyCreature(id))
    {
        PartyStep(id, CreatureServices::PartyStep::LeftAsFollower);
        SetUserSelected(*creature, false);
        creature->SetModelMode(0);
    }
}

// --- the follower records --------------------------------------------------------------------------

// A record's field, or the value of a creature without a record.
int32_t CCParty::GetFollowerState(ObjectId creature) const
{
    const PartyFollowers::PartyFollowerRecord* record = m_followers.FindStatus(creature);
    return record ? record->state : 0;
}

int32_t CCParty::GetFollowerSubstate(ObjectId creature) const
{
    const PartyFollowers::PartyFollowerRecord* record = m_followers.FindStatus(creature);
    return record ? record->subState : 0;
}

bool CCParty::IsFollowerLocked(ObjectId creature) const
{
    const PartyFollowers::PartyFollowerRecord* record = m_followers.FindStatus(creature);
    return record && record->locked;
}

bool CCParty::GetFollowPartyLeader(ObjectId creature) const
{
    const PartyFollowers::PartyFollowerRecord* record = m_followers.FindStatus(creature);
    // Unlike in the getters above, a missing record means yes here: a creature follows the leader
    // unless a record says otherwise.
    return !record || record->followLeader;
}

// The setters change nothing for a creature without a record.
void CCParty::SetFollowerSubstate(ObjectId creature, int32_t value)
{
    SetRecordField(creature, [value](PartyFollowers::PartyFollowerRecord& r) { r.subState = value; });
}

void CCParty::SetFollowerLocked(ObjectId creature, bool locked)
{
    SetRecordField(creature, [locked](PartyFollowers::PartyFollowerRecord& r) { r.locked = locked; });
}

void CCParty::SetFollowPartyLeader(ObjectId creature, bool follow)
{
    SetRecordField(creature, [follow](PartyFollowers::PartyFollowerRecord& r) { r.followLeader = follow; });
}

// --- leader and hero -------------------------------------------------------------------------------

void CCParty::SetLeader(ObjectId id)
{
    CCCreature* creature = PartyCreature(id);
    if (!creature)
        return;
    m_followers.SetLeader(id);
    // The talk tables depend on the leader's gender, so they are reloaded on each change, even
    // when the new leader is not in the active party.
    PartyServices::Get().ReloadTalkTables(creature->GetGender() == 2);
    // Index 0 already stands in front and a negative index is no active member; in both cases the
    // order and the bar stay as they are.
    if (m_followers.IndexOfActiveMember(id) > 0)
    {
        m_followers.MoveToFront(id);
        PublishSelection();
        RefreshPartyBar();
    }
}

void CCParty::SetHero(CCCreature* creature)
{
    if (!creature)
        return;
    m_heroName = creature->GetName().GetText();
    m_followers.SetHero(creature->GetId());
    const CRules* rules = CRules::GetInstance();
    const C2DASource* backgrounds =
        rules && rules->GetManager() ? rules->GetManager()->GetTableByName(u"background_defaults") : nullptr;
    int32_t nameId = 0;
    // A creature without stats is looked up under background 0.
    const int32_t background = creature->GetStats() ? CreatureServices::Get().GetBackground(creature->GetId()) : 0;
    // Two steps lead to the name: the background table gives a string id and the talk table its
    // text. If either fails, the previous background name stays.
    if (backgrounds && backgrounds->GetInt(background, BackgroundNameColumn, nameId))
    {
        YDBase::YDString text;
        if (const CTlkTable* tables = CTlkTable::GetInstance(); tables && tables->GetString(static_cast<uint32_t>(nameId), text))
            m_heroBackgroundName = text;
    }
}

YDBase::YDString CCParty::GetHeroTitle() const
{
    YDBase::YDString title = m_heroName;
    title += u" ";
    title += m_heroBackgroundName;
    return title;
}

void CCParty::RefreshCampState()
{
    // Not in camp is the answer unless the area's variable says otherwise, so an empty party, a
    // missing area and missing variables all end up here.
    m_inCamp.SetValue(false);
    if (!m_followers.GetActiveParty().empty())
    {
        CCArea* area = GetPlayerCreatureArea();
        ScriptVarTable* variables = area ? area->GetScriptVariables() : nullptr;
        if (variables)
            m_inCamp.SetValue(variables->GetIntAt(CampVariable) != 0);
    }
    // Active members are left out, as their portraits are handled when they join and leave the
    // active party. The rest of the pool has portraits just while in camp.
    for (const ObjectId id : m_followers.GetPoolMembers())
    {
        CCCreature* creature = m_followers.IsActiveMember(id) ? nullptr : PartyCreature(id);
        if (!creature)
            continue;
        if (m_inCamp.Value())
            creature->GetPortraitRenderer();
        else
            creature->ReleasePortraitRenderer();
    }
}

// --- selection -------------------------------------------------------------------------------------

bool CCParty::IsControllableLiving(ObjectId id)
{
    CCCreature* creature = PartyCreature(id);
    return creature && creature->IsControllable() && !creature->IsDead();
}

// Each change of the selection must end here, after the new list was given to m_followers. Ids
// that no longer resolve are dropped and the pruned list is written back, so the stored ids and
// the published creatures match one to one.
void CCParty::PublishSelection()
{
    YDBase::YDDynArray<SmartData::SmartObject*> creatures;
    std::vector<ObjectId> kept;
    for (const ObjectId id : m_followers.GetSelected())
    {
        if (CCCreature* creature = PartyCreature(id))
        {
            creatures.Add(creature);
            kept.push_back(id);
        }
    }
    m_followers.SetSelected(std::move(kept));
    m_selectedCreatures.MutableValue() = std::move(creatures);
    // The list was replaced through MutableValue, so the change is announced by hand.
    m_selectedCreatures.NotifyChanged();
    OnSelectionChanged();
}

// Makes the creature the whole selection. False means that it already was, or that no creature was
// selected: an id that does not resolve, or the invalid id, still empties the selection and
// publishes that.
bool CCParty::SelectOnly(ObjectId id, bool playClick)
{
    std::vector<ObjectId> selected = m_followers.GetSelected();
    if (!selected.empty())
    {
        if (selected.size() == 1 && selected.front() == id)
            return false;
        // The first of the selection is the one under control, so it alone is told of losing it.
        // Narrowing a selection of A and B down to A sends A no loss, just the gain below.
        const ObjectId old = selected.front();
        if (old != id && PartyCreature(old))
            PartyStep(old, CreatureServices::PartyStep::LostControl);
        selected.clear();
    }
    bool result = false;
    if (id != InvalidObjectId)
    {
        if (PartyCreature(id))
        {
            selected.push_back(id);
            PartyStep(id, CreatureServices::PartyStep::GainedControl);
            result = true;
        }
        // Picking someone other than the leader is a step of the training mode and is reported
        // while that mode runs.
        if (id != m_followers.GetLeader())
        {
            Client::ITrainingState* training = Client::GetTrainingState();
            if (training && training->IsTrainingMode())
                training->SignalTrainingStep(TrainingSelectOtherStep);
        }
    }
    m_followers.SetSelected(std::move(selected));
    PublishSelection();
    if (result && playClick)
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
            gui->PlaySound(ClickSoundCategory, u"Click");
    }
    return result;
}

// With adding set this is a toggle: a selected creature is dropped as long as another stays
// selected, and an unselected one joins if it is alive and controllable. Otherwise the creature
// replaces the selection.
bool CCParty::SelectCreature(ObjectId id, bool adding)
{
    const bool controllable = IsControllableLiving(id);
    if (adding)
    {
        if (m_followers.IsSelected(id))
            return m_followers.GetSelected().size() >= 2 && Deselect(id);
        return controllable && AddToSelection(id);
    }
    if (!controllable || !SelectOnly(id, true))
        return false;
    // Reached just when the selection changed, so picking the sole selected creature again raises
    // no event. The queue owns the event once it accepts it; a result of 0 leaves it to be deleted
    // here.
    auto* event = new CScriptEvent();
    event->SetEventType(CreatureSelectedEvent);
    if (CreatureServices::Get().AddEventDelayed(0, 0, id, id, ModuleEventKind, event) == 0)
        delete event;
    return true;
}

// Appends at the back, so the front of the selection keeps the focus. Whether the creature is
// alive and controllable is for the caller to test.
bool CCParty::AddToSelection(ObjectId id)
{
    if (!PartyCreature(id))
        return false;
    std::vector<ObjectId> selected = m_followers.GetSelected();
    if (std::find(selected.begin(), selected.end(), id) == selected.end())
        selected.push_back(id);
    m_followers.SetSelected(std::move(selected));
    PublishSelection();
    return true;
}

// All or nothing: an empty list or a single id that does not resolve leaves the selection
// untouched. Repeated ids are taken once, and with replace set the first id of the list gets the
// focus.
bool CCParty::SetSelection(const std::vector<ObjectId>& creatures, bool replace)
{
    if (creatures.empty() ||
        std::any_of(creatures.begin(), creatures.end(), [](ObjectId id) { return PartyCreature(id) == nullptr; }))
        return false;
    std::vector<ObjectId> selected = replace ? std::vector<ObjectId>() : m_followers.GetSelected();
    for (const ObjectId id : creatures)
        if (std::find(selected.begin(), selected.end(), id) == selected.end())
            selected.push_back(id);
    m_followers.SetSelected(std::move(selected));
    PublishSelection();
    return true;
}

bool CCParty::Deselect(ObjectId id)
{
    if (!m_followers.IsSelected(id) || !PartyCreature(id))
        return false;
    if (m_followers.GetSelected().size() >= 2)
    {
        std::vector<ObjectId> selected = m_followers.GetSelected();
        std::erase(selected, id);
        m_followers.SetSelected(std::move(selected));
        PublishSelection();
        return true;
    }
    // The last selected member is not simply dropped, which would leave the player without a
    // creature; the selection moves on to the next member instead.
    CycleSelection(1);
    return true;
}

bool CCParty::CycleSelection(int32_t step)
{
    // Walks the published bar rather than the active party, so the order is the one on screen and
    // summoned creatures, which have no member slot, are passed by.
    const YDBase::YDDynArray<uint32_t>& members = m_members.Value();
    const int32_t n = members.Size();
    if (!CClientExoApp::GetInstance() || n == 0)
        return false;
    // The walk starts from the creature the player controls, and fails if that one has no slot in
    // the bar.
    const ObjectId current = GetPlayerCreature();
    if (current == InvalidObjectId)
        return false;
    int32_t i = -1;
    for (int32_t k = 0; k < n; ++k)
        if (static_cast<ObjectId>(members[k]) == current)
            i = k;
    if (i < 0)
        return false;
    for (;;)
    {
        // Wraps both ways. In C++ the remainder of a negative number is negative, hence the added
        // n: with four slots, a step of -1 from slot 0 gives -1, then 3, and a step of 1 from slot
        // 3 gives 0.
        i = ((i + step) % n + n) % n;
        const ObjectId entry = static_cast<ObjectId>(members[i]);
        if (entry == InvalidObjectId || !PartyCreature(entry))
            continue;
        // Coming round to the current creature ends the walk too, without asking whether it is
        // alive or controllable.
        if (entry == current || IsControllableLiving(entry))
            break;
    }
    SelectOnly(static_cast<ObjectId>(members[i]), true);
    return true;
}

void CCParty::ToggleFullPartySelect()
{
    const auto& active = m_followers.GetActiveParty();
    const size_t living = static_cast<size_t>(std::count_if(active.begin(), active.end(), [](ObjectId id) {
        CCCreature* creature = PartyCreature(id);
        return creature && !creature->IsDead();
    }));
    // The toggle goes by numbers: with four living controllable members and two selected, all four
    // become selected; the next call finds the counts equal and goes back to the first one alone.
    if (living != m_followers.GetSelected().size())
        SelectAllSelectable();
    else if (!m_followers.GetSelected().empty())
        SelectOnly(m_followers.GetSelected().front(), false);
}

void CCParty::SelectAllSelectable()
{
    // A copy, because AddToSelection publishes after each member and the loop should not depend on
    // what that sets off.
    const std::vector<ObjectId> active = m_followers.GetActiveParty();
    for (const ObjectId id : active)
        if (!m_followers.IsSelected(id) && IsControllableLiving(id))
            AddToSelection(id);
}

// Goes by the order of the active party, so the leader has the first chance once moved to the
// front. If nobody can be selected, the selection stays as it is.
void CCParty::SelectFirstSelectable()
{
    const std::vector<ObjectId> active = m_followers.GetActiveParty();
    for (const ObjectId id : active)
    {
        if (IsControllableLiving(id))
        {
            SelectOnly(id, true);
            return;
        }
    }
}

void CCParty::RestoreSelectionAfterLoad()
{
    // Selects without the click, as no player input is behind it.
    if (m_pendingSelectedId != InvalidObjectId)
        SelectOnly(m_pendingSelectedId, false);
}

void CCParty::OnSelectionChanged()
{
    const std::vector<ObjectId>& selected = m_followers.GetSelected();
    for (const ObjectId id : selected)
    {
        if (CCCreature* creature = PartyCreature(id))
        {
            creature->UpdateRoom();
            SetUserSelected(*creature, true);
        }
    }
    // Covers the current active party only; a member that has left it lost its mark in
    // OnLeftActive.
    for (const ObjectId id : m_followers.GetActiveParty())
        if (CCCreature* creature = m_followers.IsSelected(id) ? nullptr : PartyCreature(id))
            SetUserSelected(*creature, false);
    // The focus must move before SelectedChar is set below, because that value is read from the
    // app's player creature, which this call may change.
    FocusOnCreature(selected.empty() ? InvalidObjectId : selected.front());
    RefreshPartyBar();
    CClientExoApp* app = CClientExoApp::GetInstance();
    m_selectedChar.SetValue(static_cast<uint32_t>(app ? app->GetPlayerCreatureId() : InvalidObjectId));
    // The frames stand still while paused, so the keyboard display is refreshed here.
    if (app && app->IsPaused() && app->GetKeyboardLCD())
    {
        const IGameModeController* modes = app->GetGameModeController();
        // Without a controller the mode is -1, which matches neither mode below, so the display is
        // not refreshed.
        const int32_t mode = modes ? modes->GetCurrentGameMode() : -1;
        if (mode == 0 || mode == 1)
            app->GetKeyboardLCD()->Update(this, 0.0f, true);
    }
}

// An empty selection arrives as the invalid id and is passed on to the player and the camera like
// any other.
void CCParty::FocusOnCreature(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (!app)
        return;
    // Only the local player's own party speaks for the player: a party being replaced or thrown
    // away leaves the player's creature alone.
    if (app->GetPlayer() && app->GetPlayerParty() == this)
        app->GetPlayer()->SetPlayerObject(app->GetCCObjectByObjectId(id));
    if (auto* controller = dynamic_cast<Messages::MessageReceiver*>(app->GetGameModeController()))
        Messages::Send(FocusCameraOnObject(static_cast<uint32_t>(id)), controller);
}

void CCParty::RefreshPartyBar()
{
    YDBase::YDDynArray<uint32_t> members;
    YDBase::YDDynArray<uint32_t> summons;
    // Slots that stay unfilled keep the invalid id, which is how the bar's readers and
    // CycleSelection tell an empty slot.
    members.Resize(PartyBarSlots, static_cast<uint32_t>(InvalidObjectId));
    summons.Resize(PartyBarSlots, static_cast<uint32_t>(InvalidObjectId));
    bool memberSelected[PartyBarSlots] = {};
    bool summonSelected[PartyBarSlots] = {};
    int32_t selectable = 0;
    int32_t selected = 0;
    int32_t slot = 0;
    // Slots are filled without gaps: a creature that does not resolve and a summoned one use none,
    // so the slot number can be lower than the index in the active party.
    for (const ObjectId id : m_followers.GetActiveParty())
    {
        if (slot >= PartyBarSlots)
            break;
        CCCreature* creature = PartyCreature(id);
        if (!creature)
            continue;
        // Counted before summoned creatures are passed over, so a controllable summoned creature
        // in the active party raises this number although it gets no member slot.
        if (creature->IsControllable() && !creature->IsDead())
            ++selectable;
        if (creature->IsSummonedCreature())
            continue;
        members[slot] = static_cast<uint32_t>(id);
        // A summoned creature appears in the slot of its summoner, in the parallel list.
        summons[slot] = static_cast<uint32_t>(creature->GetSummonedCreatureId());
        memberSelected[slot] = m_followers.IsSelected(id);
        summonSelected[slot] = m_followers.IsSelected(creature->GetSummonedCreatureId());
        // One slot can add two: a selected member with a selected summoned creature counts as 2.
        selected += (memberSelected[slot] ? 1 : 0) + (summonSelected[slot] ? 1 : 0);
        ++slot;
    }
    m_members.SetValue(members);
    m_summons.SetValue(summons);
    m_memberSelected.MutableValue().Resize(PartyBarSlots);
    m_summonSelected.MutableValue().Resize(PartyBarSlots);
    for (int32_t i = 0; i < PartyBarSlots; ++i)
    {
        m_memberSelected.MutableValue()[i].SetValue(memberSelected[i]);
        m_summonSelected.MutableValue()[i].SetValue(summonSelected[i]);
    }
    m_selectableMemberCount.SetValue(selectable);
    m_selectedCount.SetValue(selected);
}

// Appends the selected creatures that have none of the mask's bits set. A mask of 6 lets flags 1
// and 9 through but holds back 2 and 5. What is already in the list stays.
void CCParty::CollectSelectedWithoutFlags(uint32_t mask, std::vector<CCCreature*>& out) const
{
    for (const ObjectId id : m_followers.GetSelected())
    {
        CCCreature* creature = PartyCreature(id);
        if (creature && (creature->CollectEffectFlags() & mask) == 0)
            out.push_back(creature);
    }
}

// --- group moves and formation -----------------------------------------------------------------

void CCParty::MoveSelectionTo(const Math::Vector3f& target, bool run)
{
    std::vector<CCCreature*> candidates;
    CollectSelectedWithoutFlags(GroupMoveBlockingFlags, candidates);
    if (candidates.empty())
        return;
    CCCreature* leader = PartyCreature(GetPlayerCreature());
    if (!leader)
        return;
    // The leader goes to the point itself and at once; the others get places in formation around
    // it and a delay.
    OrderGroupMove(*leader, target, run, 0);
    const Math::Vector3f at = leader->GetPositionValue();
    const Math::Vector3f facing = FacingOf(*leader);
    Math::Vector3f direction(target.x - at.x, target.y - at.y, target.z - at.z);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // With the target exactly at the leader's feet the length is 0 and dividing would give no
    // direction, so the leader's present facing is used.
    if (length > 0.0f)
        direction = Math::Vector3f(direction.x / length, direction.y / length, direction.z / length);
    else
        direction = facing;
    // A negative dot product means that the target lies behind the leader, more than 90 degrees
    // from its facing; the formation is then mirrored.
    if (facing.x * direction.x + facing.y * direction.y + facing.z * direction.z < 0.0f)
        TurnFormation();
    const float leaderDistance = HorizontalDistanceSquared(at, target);
    const float lastDistance = HorizontalDistanceSquared(candidates.back()->GetPositionValue(), target);
    // If the leader has farther to go than the last candidate, the others wait one step longer.
    // Squared distances suffice for the comparison.
    const int32_t extra = leaderDistance > lastDistance ? GroupMoveStepMs : 0;
    const bool quick = CreatureServices::Get().IsStateRecordActive(leader->GetId());
    const int32_t count = static_cast<int32_t>(candidates.size());
    // Read after TurnFormation, which may just have flipped the mirror.
    const FormationOptions options{m_formationSelector, m_formationMirror};
    for (CCCreature* candidate : candidates)
    {
        if (candidate == leader)
            continue;
        const int32_t slot = GetFormationIndex(candidate->GetId(), leader->GetId());
        Math::Vector3f place = target;
        CCArea* area = AreaDirectory::FindAreaObject(candidate->GetAreaId());
        ComputeFormationPosition(candidate->GetId(), target, direction, slot, candidate, area, place, false, options);
        // A member without a slot (the first member while the leader is not active) sets out at once.
        int32_t delay = slot < 0 ? 0 : std::min(slot + 1, count) * GroupMoveStepMs + extra;
        // With three candidates slot 0 waits 300 ms, slot 1 waits 600 and slot 5 is held to 900,
        // plus a further 300 if the leader has farther to go. The quick case turns 300, 600 and
        // 900 into 60, 120 and 180.
        if (quick)
            delay /= 5;
        OrderGroupMove(*candidate, place, run, delay);
    }
}

// Slots number the party without its leader. In an active party A, B, C led by A, B has slot 0 and
// C slot 1. If C leads, B keeps 0 and A takes slot 1, the one C left. Followers outside the party
// come next: the first of them has 3 + 0 - 1 = 2. Anyone else gets -1.
int32_t CCParty::GetFormationIndex(ObjectId creature, ObjectId leader) const
{
    const int32_t i = m_followers.IndexOfActiveMember(creature);
    const int32_t l = m_followers.IndexOfActiveMember(leader);
    if (i == 0)
        return l - 1;
    if (i > 0)
        return i - 1;
    const std::vector<ObjectId>& followers = m_followers.GetNonPartyFollowers();
    const auto found = std::find(followers.begin(), followers.end(), creature);
    if (found == followers.end())
        return -1;
    return static_cast<int32_t>(m_followers.GetActiveParty().size()) + static_cast<int32_t>(found - followers.begin()) - 1;
}

// The formation hangs on where the leader stands and faces now, whereas MoveSelectionTo builds it
// around the destination and the direction of travel. On false, for the leader itself or a leader
// that does not resolve, the output is not written.
bool CCParty::GetFormationPosition(ObjectId creature, ObjectId leader, Math::Vector3f& out) const
{
    if (creature == leader)
        return false;
    CCCreature* follower = PartyCreature(creature);
    CCCreature* leading = PartyCreature(leader);
    if (!leading)
        return false;
    const FormationOptions options{m_formationSelector, m_formationMirror};
    ComputeFormationPosition(creature, leading->GetPositionValue(), FacingOf(*leading), GetFormationIndex(creature, leader),
                             follower, AreaDirectory::FindAreaObject(leading->GetAreaId()), out, false, options);
    return true;
}

bool CCParty::GetFormationPositionFromPlayer(ObjectId creature, Math::Vector3f& out) const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return GetFormationPosition(creature, app ? app->GetPlayerCreatureId() : InvalidObjectId, out);
}

void CCParty::ClearMemberStamps()
{
    for (const ObjectId id : m_followers.GetActiveParty())
    {
        if (CCCreature* member = PartyCreature(id))
            member->GetAgent().Unstamp();
    }
}

void CCParty::SnapMembersToFormation()
{
    // Members told to hold their positions are not pulled after the player.
    if (m_holdPositions.Value())
        return;
    const ObjectId player = GetPlayerCreature();
    const std::vector<ObjectId> active = m_followers.GetActiveParty();
    for (const ObjectId id : active)
    {
        CCCreature* member = id == player ? nullptr : PartyCreature(id);
        // A member that perceives the player stays where it is; the others are put straight into
        // their formation place.
        if (!member || CreatureServices::Get().SeesWithinPerception(id, player))
            continue;
        Math::Vector3f place;
        if (GetFormationPosition(id, player, place))
            member->SetPosition(place, true);
    }
}

// The same order that GetFormationIndex counts in: the active party first, then the followers
// outside it. A creature on both lists appears once, at its place in the party.
std::vector<ObjectId> CCParty::GetFormationOrder() const
{
    std::vector<ObjectId> order = m_followers.GetActiveParty();
    for (const ObjectId id : m_followers.GetNonPartyFollowers())
    {
        if (std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    }
    return order;
}

// --- updates -----------------------------------------------------------------------------------

void CCParty::RefreshMemberViews(CCCreature& creature, bool& moneyEventRaised)
{
    if (CCCreatureStats* stats = creature.GetStats())
        stats->UpdateAttributeViews();
    if (Inventory* inventory = creature.GetInventory())
    {
        // Dirty flags gather changes between updates. Pool members share one inventory, so the
        // first member handled announces the change and clears the flag, and the next ones find
        // nothing to do.
        if (inventory->IsDirty())
        {
            inventory->NotifyChanged();
            inventory->SetDirty(false);
        }
        if (inventory->GetPlotItems().IsDirty())
        {
            inventory->GetPlotItems().GetSizeAttribute().NotifyChanged();
            inventory->GetPlotItems().SetDirty(false);
        }
        Money& money = inventory->GetMoney();
        if (money.IsDirty())
        {
            money.NotifyChanged();
            money.SetDirty(false);
            // The flag belongs to the whole Update pass, so the module hears of money once per
            // pass even if several members' purses changed; the total sent is that of the first
            // one found.
            if (!moneyEventRaised)
            {
                moneyEventRaised = true;
                const int32_t total = money.GetTotal();
                QueueModuleEvent(MoneyChangedEvent, &total);
            }
        }
    }
}

void CCParty::Update()
{
    // In camp the whole pool shows its views; elsewhere the active party.
    const std::vector<ObjectId> members = m_inCamp.Value() ? m_followers.GetPoolMembers() : m_followers.GetActiveParty();
    bool moneyEventRaised = false;
    for (const ObjectId id : members)
        if (CCCreature* creature = PartyCreature(id))
            RefreshMemberViews(*creature, moneyEventRaised);
}

void CCParty::UpdateTimers(float seconds)
{
    if (Client::IKeyboardLCD* lcd = PartyKeyboardLCD())
        lcd->Update(this, seconds, false);
    m_formationTimer += seconds;
    m_formationTime += seconds;
    // Lets the followers form up about twice a second instead of each frame. The timer restarts at
    // zero, so time beyond the half second is not carried over.
    if (m_formationTimer > 0.5f)
    {
        m_formationTimer = 0.0f;
        // A party of one without followers has nobody to place.
        if (m_followers.GetActiveParty().size() > 1 || !m_followers.GetNonPartyFollowers().empty())
            FormationUpdateFollowers(*this);
        // However often the flag was set since the last tick, one event goes out.
        if (m_backpackFullPending)
        {
            m_backpackFullPending = false;
            QueueModuleEvent(BackpackFullEvent, nullptr);
        }
    }
}

void CCParty::TurnFormation()
{
    // A turn soon after the last one is ignored, so orders in quick succession back and forth do
    // not flip the formation each time.
    if (m_formationTime <= 0.26f)
        return;
    // Starting below zero holds off the next follower update in UpdateTimers: from -0.5 the timer
    // needs a full second to pass 0.5, not half of one.
    m_formationTimer = -0.5f;
    m_formationTime = 0.0f;
    m_formationMirror = !m_formationMirror;
}

// --- queries -----------------------------------------------------------------------------------

void CCParty::CollectMemberRooms(std::vector<int32_t>& rooms, bool refresh)
{
    for (const ObjectId id : m_followers.GetActiveParty())
    {
        CCCreature* creature = PartyCreature(id);
        if (!creature)
            continue;
        // Without refresh the rooms are those last worked out, which may lag behind members that
        // have moved.
        if (refresh)
            creature->UpdateRoom();
        const int32_t room = creature->GetRoomIndex();
        // A room index of -1 means no room. Each room is listed once, and rooms the caller already
        // put in the list are kept.
        if (room != -1 && std::find(rooms.begin(), rooms.end(), room) == rooms.end())
            rooms.push_back(room);
    }
}

bool CCParty::IsAnyMemberPerceivingHostile() const
{
    return std::any_of(m_followers.GetActiveParty().begin(), m_followers.GetActiveParty().end(), [](ObjectId id) {
        const CCCreature* creature = PartyCreature(id);
        return creature && creature->HasHostilePerceived();
    });
}

// Returns the first member in party order that is near enough, not the nearest. The limit is
// squared and exclusive: for a radius of 5 pass 25, and a member exactly 5 away does not count.
// Height plays no part.
bool CCParty::FindMemberWithin(const Math::Vector3f& position, float radiusSquared, ObjectId& out) const
{
    for (const ObjectId id : m_followers.GetActiveParty())
    {
        const CCCreature* creature = PartyCreature(id);
        if (creature && HorizontalDistanceSquared(creature->GetPositionValue(), position) < radiusSquared)
        {
            out = id;
            return true;
        }
    }
    out = InvalidObjectId;
    return false;
}

// Keeps the bits that all selected creatures share: flags 6 and 3 leave 2. With nobody selected
// all bits stay set, so a caller must not read that result as effects that are present.
uint32_t CCParty::GetSelectionEffectFlags() const
{
    uint32_t flags = 0xFFFFFFFFu;
    for (const ObjectId id : m_followers.GetSelected())
        if (CCCreature* creature = PartyCreature(id))
            flags &= creature->CollectEffectFlags();
    return flags;
}

void CCParty::SetBackpackSort(int32_t sort)
{
    if (m_inventory)
        m_inventory->SetSortMode(sort);
}

CCArea* CCParty::GetPlayerCreatureArea() const
{
    // An empty active party has no area, even if the app still names a player creature.
    if (m_followers.GetActiveParty().empty())
        return nullptr;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* creature = PartyCreature(app ? app->GetPlayerCreatureId() : InvalidObjectId);
    return creature ? AreaDirectory::FindAreaObject(creature->GetAreaId()) : nullptr;
}

ItemLocation* CCParty::GetDefaultItemLocation()
{
    // The party keeps ownership; the pointer is good only as long as the party's inventory lives.
    return m_inventory.get();
}

// --- messages ----------------------------------------------------------------------------------

bool CCParty::HandleMessage(const SelectCharacterMessage& message)
{
    SelectCreature(static_cast<ObjectId>(message.creature), false);
    return true;
}

bool CCParty::HandleMessage(const SelectNextCharacterMessage&)
{
    CycleSelection(1);
    return true;
}

bool CCParty::HandleMessage(const SelectPreviousCharacterMessage&)
{
    CycleSelection(-1);
    return true;
}

bool CCParty::HandleMessage(const SelectPartyMemberIndexMessage& message)
{
    // The index counts slots of the published bar, not of the active party. An empty slot holds
    // the invalid id, for which no creature is found, so nothing is selected.
    if (message.index < m_members.Value().Size())
        SelectCreature(static_cast<ObjectId>(m_members.Value()[message.index]), message.addToSelection);
    return true;
}

bool CCParty::HandleMessage(const ToggleFullPartySelectMessage&)
{
    ToggleFullPartySelect();
    return true;
}

bool CCParty::HandleMessage(const ToggleHoldPartyMessage&)
{
    // While this is set, SnapMembersToFormation moves nobody.
    m_holdPositions.SetValue(!m_holdPositions.Value());
    return true;
}

bool CCParty::HandleMessage(const HideAlertMessage& message)
{
    Notifications::Get().RemoveAlert(static_cast<AlertType>(message.alert));
    return true;
}

bool CCParty::HandleMessage(const HideUberAlertMessage&)
{
    Notifications::Get().PopUberAlert();
    return true;
}

bool CCParty::HandleMessage(const ApplyPartyPickerChangesMessage&)
{
    ApplyPartyPickerChanges();
    return true;
}

bool CCParty::HandleMessage(const ToggleRunWalkMessage&)
{
    // Flips the flag alone; moves already ordered keep the pace they were given.
    m_running = !m_running;
    return true;
}

// --- the plot manager ---

bool CCParty::EnsurePlotManager()
{
    // Made on first need. Without an installed factory the result is false, and a later call tries
    // again.
    if (!m_plotManager)
    {
        if (const PartyPlotManagerFactory& factory = GetPartyPlotManagerFactory(); factory.create)
            m_plotManager = factory.create();
    }
    return m_plotManager != nullptr;
}

void CCParty::DeclarePlotManagerField(GFF4StructDefinition& definition, GFF4Document& document)
{
    const PartyPlotManagerFactory& factory = GetPartyPlotManagerFactory();
    // The factory adds its structs to the document and returns the index of the outer one, which
    // becomes part of the field's type. With no factory the index is -1 and no field is declared.
    const int32_t index = factory.declareSaveStructs ? factory.declareSaveStructs(document) : -1;
    if (index >= 0)
        definition.AddField(IPartyPlotManager::SaveField, GFF4::StructFlag | static_cast<uint32_t>(index));
}

void CCParty::SavePlotManager(const GFF4Struct& data)
{
    GFF4Struct plmr = data.GetStruct(IPartyPlotManager::SaveField);
    // Saving needs both a manager with state and a struct to write it into.
    if (m_plotManager && !plmr.IsEmpty())
        m_plotManager->SaveState(plmr);
}

void CCParty::LoadPlotManager(const GFF4Struct& data)
{
    // A party saved with a plot manager gets one before its flags are merged in.
    const GFF4Struct plmr = data.GetStruct(IPartyPlotManager::SaveField);
    // The field is tested first, so a save without plot data does not create a manager, and one
    // that exists keeps its state.
    if (!plmr.IsEmpty() && EnsurePlotManager())
        m_plotManager->LoadState(plmr);
}
