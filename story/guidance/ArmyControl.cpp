/*
 * Keeps the list of all plot actions and a second list of the places the panel shows. Loading
 * fills the first list; choosing an action set rebuilds the second from it, and state changes then
 * edit single places. Both lists hold the same ArmyInfo objects, which the first one owns, while
 * one shared placeholder stands in every empty place. Button presses and expired cooldowns leave
 * through the environment as script events. Saved state is laid over actions that are already
 * loaded, so LoadArmies has to run before LoadState.
 */
#include "story/guidance/ArmyControl.h"

#include "base/binary/LittleEndian.h"
#include "base/hash/Crc32.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/StoryMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "script/data/CScriptEvent.h"

#include <algorithm>
#include <cmath>

namespace
{
using YDBase::YDString;

constexpr const char16_t* ArmyControlToken = u"ArmyControl";
constexpr uint32_t IdColumn = Crc32Wide(u"id");
constexpr uint32_t ActionSetColumn = Crc32Wide(u"actionset");
}

// --- the running game's answers ----------------------------------------------------------------

const C2DASource* ArmyControl::Environment::GetRulesTable(int32_t table)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    return manager ? manager->GetTable(table) : nullptr;
}

bool ArmyControl::Environment::IsGamePaused()
{
    // Without a running application the game counts as not paused; UpdateCooldowns still stops
    // there, because there is no player creature either.
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->IsPaused();
}

ObjectId ArmyControl::Environment::GetPlayerCreatureId()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerCreatureId() : InvalidObjectId;
}

ObjectId ArmyControl::Environment::GetPlayerAreaId()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerAreaId() : InvalidObjectId;
}

void ArmyControl::Environment::QueueScriptEvent(std::unique_ptr<CScriptEvent> event, ObjectId caller, ObjectId target)
{
    // With no application or no AI master the event is not queued and is destroyed with its
    // unique_ptr on return.
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr)
        master->QueueScriptEventNow(std::move(event), caller, target);
}

// --- one action --------------------------------------------------------------------------------

ArmyInfo::ArmyInfo(int32_t id, int32_t set) : actionSet(set)
{
    armyId.MutableValue() = id;
    DeclareAttribute(u"ArmyId", armyId);
    DeclareAttribute(u"State", state);
    DeclareAttribute(u"Health", health);
    DeclareAttribute(u"Updated", updated);
    DeclareAttribute(u"CooldownTime", cooldownTime);
    DeclareAttribute(u"CooldownPercent", cooldownPercent);
}

// --- the model ---------------------------------------------------------------------------------

QM_DEFINE_RECEIVER_TYPE(ArmyControl, SmartData::SmartObject)

void ArmyControl::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<ArmyControl, UsePlotActionMessage>(&ArmyControl::HandleMessage);
}

// The placeholder has id 0 and set 0, values LoadArmies refuses, so no loaded action can be
// mistaken for it by id. It belongs to the model and not to m_allArmies, so DeleteArmies leaves it
// alone.
ArmyControl::ArmyControl(Environment* environment)
    : m_environment(environment), m_placeholder(std::make_unique<ArmyInfo>(0, 0))
{
    if (!m_environment)
    {
        m_ownEnvironment = std::make_unique<Environment>();
        m_environment = m_ownEnvironment.get();
    }
    DeclareAttribute(u"Armies", m_armies);
    DeclareAttribute(u"ActionSet", m_actionSet);
    DeclareAttribute(u"Enabled", m_enabled);
    DeclareAttribute(u"NewActionSet", m_newActionSet);
    SmartData::TokenManager::GetInstance().RegisterRoot(ArmyControlToken, this);
}

ArmyControl::~ArmyControl()
{
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // A negative id means this model is not registered; 0 is a usable id, hence the comparison
    // with >= 0.
    if (const int64_t id = tokens.FindRootId(this); id >= 0)
        tokens.RemoveRoot(static_cast<uint32_t>(id));
    // Empties the shown places first, as they hold plain pointers to the actions deleted next.
    SetActionSet(0);
    DeleteArmies();
}

void ArmyControl::DeleteArmies()
{
    for (ArmyInfo* army : m_allArmies)
        delete army;
    m_allArmies.Clear();
}

void ArmyControl::LoadArmies()
{
    InitClass();
    const C2DASource* table = m_environment->GetRulesTable(ArmyTable);
    if (!table)
        return;
    for (int32_t row = 0; row < table->GetRowCount(); ++row)
    {
        int32_t id = 0, set = 0;
        // Zero is reserved in both columns: id 0 marks the placeholder and set 0 hides the panel.
        if (!table->GetIntAtRow(row, IdColumn, id) || !table->GetIntAtRow(row, ActionSetColumn, set) || id == 0 ||
            set == 0)
            continue;
        // Rows are appended without clearing the list, so a second call would add every action
        // again. The list owns the object until DeleteArmies.
        m_allArmies.Add(new ArmyInfo(id, set));
    }
}

ArmyInfo* ArmyControl::FindArmy(int32_t armyId) const
{
    // Walks backwards so that the last row wins when an id occurs twice. The setters and LoadState
    // all go through here, so they never reach the earlier duplicate.
    for (int32_t i = m_allArmies.Size() - 1; i >= 0; --i)
    {
        if (m_allArmies[i]->armyId.Value() == armyId)
            return m_allArmies[i];
    }
    return nullptr;
}

// Rebuilds the shown places from scratch in the order of m_allArmies, so gaps left by freed places
// close up. Set 0 leaves no places at all, which other methods take as the sign of a hidden panel.
void ArmyControl::SetActionSet(int32_t actionSet)
{
    m_actionSet.SetValue(actionSet);
    YDBase::YDDynArray<ArmyInfo*>& shown = m_armies.MutableValue();
    if (actionSet == 0)
    {
        // The panel is hidden with the set; its list goes quietly.
        shown.Clear();
        return;
    }
    m_newActionSet.SetValue(true);
    shown.Clear();
    for (ArmyInfo* army : m_allArmies)
    {
        if (army->state.Value() != 0 && army->actionSet == actionSet)
            shown.Add(army);
    }
    // Pads with the same placeholder pointer: three usable actions give two placeholders. A set
    // with more than five usable actions gets no padding and keeps them all.
    while (shown.Size() < PlaceCount)
        shown.Add(m_placeholder.get());
    m_armies.NotifyChanged();
}

void ArmyControl::SetEnabled(bool enabled)
{
    m_enabled.SetValue(enabled);
    m_enabled.NotifyChanged();
}

// Changes the state and then keeps the shown places in step with it. State 0 frees the action's
// place, leaving 0 takes a free one, and a change between two non-zero states leaves the places
// alone.
void ArmyControl::SetArmyState(int32_t armyId, int32_t newState)
{
    ArmyInfo* army = FindArmy(armyId);
    if (!army)
        return;
    const int32_t old = army->state.Value();
    army->state.SetValue(newState);
    // An action that comes (back) into use is marked new; one that moves between used states is not.
    if ((old == 0 || old == 2) && newState == 1)
        army->updated.SetValue(true);

    YDBase::YDDynArray<ArmyInfo*>& shown = m_armies.MutableValue();
    // Returns the first place holding exactly this object, or -1. Given the placeholder, it finds
    // the first free place.
    const auto find = [&shown](const ArmyInfo* wanted) {
        for (int32_t i = 0; i < shown.Size(); ++i)
        {
            if (shown[i] == wanted)
                return i;
        }
        return -1;
    };
    if (newState == 0)
    {
        // The first place holding an action of that id is freed; the others keep their order.
        for (int32_t i = 0; i < shown.Size(); ++i)
        {
            if (shown[i] != m_placeholder.get() && shown[i]->armyId.Value() == armyId)
            {
                shown[i] = m_placeholder.get();
                m_armies.NotifyChanged();
                break;
            }
        }
        return;
    }
    if (old != 0)
        return;
    // A hidden panel (no places) and a shown action stay as they are; a full panel has no room.
    if (shown.IsEmpty() || find(army) >= 0)
        return;
    // With places A, empty, B, empty, empty the new action lands at index 1, and A and B do not
    // move.
    if (const int32_t free = find(m_placeholder.get()); free >= 0)
    {
        shown[free] = army;
        m_armies.NotifyChanged();
    }
}

int32_t ArmyControl::GetArmyState(int32_t armyId) const
{
    const ArmyInfo* army = FindArmy(armyId);
    // An unknown id reads the same as an action that is not available.
    return army ? army->state.Value() : 0;
}

void ArmyControl::SetArmyCount(int32_t armyId, int32_t count)
{
    if (ArmyInfo* army = FindArmy(armyId))
    {
        army->health.SetValue(count);
        army->health.NotifyChanged();
    }
}

int32_t ArmyControl::GetArmyCount(int32_t armyId) const
{
    const ArmyInfo* army = FindArmy(armyId);
    // An action whose count was never set reads -1, its starting value, while an unknown id reads
    // 0.
    return army ? army->health.Value() : 0;
}

// Starting a cooldown replaces one that is still running, together with its pending event. Zero
// seconds is accepted and sends nothing, since UpdateCooldowns skips times that are not above 0.
void ArmyControl::SetArmyCooldown(int32_t armyId, float seconds, int32_t eventType, ObjectId caller, ObjectId target,
                                  const YDString& text)
{
    ArmyInfo* army = FindArmy(armyId);
    // NaN would never count down to 0 and would spread into the percentage.
    if (!army || std::isnan(seconds) || seconds < 0.0f)
        return;
    // Kept apart from the time left because UpdateCooldowns divides by it to get the percentage.
    army->cooldownTotal = seconds;
    army->cooldownTime.SetValue(seconds);
    army->cooldownPercent.SetValue(1.0f);
    army->cooldownEventType = eventType;
    army->cooldownCaller = caller;
    army->cooldownTarget = target;
    army->cooldownString = text;
}

// Steps only the actions in the shown places; the cooldown of any other action stands still until
// it is shown again.
void ArmyControl::UpdateCooldowns(float seconds)
{
    if (m_environment->IsGamePaused())
        return;
    const ObjectId player = m_environment->GetPlayerCreatureId();
    if (player == InvalidObjectId)
        return;
    // A copy: a script event queued below cannot change the places, but the walk stays safe if
    // one ever runs at once.
    const YDBase::YDDynArray<ArmyInfo*> shown = m_armies.Value();
    for (ArmyInfo* army : shown)
    {
        // Skips placeholders and finished cooldowns. It also guards the division below, since a
        // time above 0 comes only from SetArmyCooldown, which sets the total to the same value.
        if (!(army->cooldownTime.Value() > 0.0f))
            continue;
        // Of an 8 second cooldown with 6 left, a step of 2 leaves 4 and a percentage of 0.5. An
        // overshoot is clamped to exactly 0, which the test for 0 below relies on.
        const float left = std::max(army->cooldownTime.Value() - seconds, 0.0f);
        army->cooldownTime.SetValue(left);
        army->cooldownPercent.SetValue(left / army->cooldownTotal);
        if (left != 0.0f)
            continue;
        auto event = std::make_unique<CScriptEvent>();
        event->SetEventType(army->cooldownEventType);
        event->SetCreator(player);
        event->SetInt(0, army->armyId.Value());
        if (!army->cooldownString.IsEmpty())
            event->SetString(0, army->cooldownString);
        // The time is already 0 here, so the next update skips this action and the event is not
        // sent twice.
        m_environment->QueueScriptEvent(std::move(event), army->cooldownCaller, army->cooldownTarget);
    }
}

void ArmyControl::OnUsePlotAction(int32_t index)
{
    // A hidden panel has no places, so every index is rejected then.
    const ObjectId player = m_environment->GetPlayerCreatureId();
    // A negative index from the interface is outside the places like one past the end.
    if (player == InvalidObjectId || index < 0 || index >= m_armies.Value().Size())
        return;
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(UsePlotActionEvent);
    event->SetCreator(player);
    event->SetInt(0, m_armies.Value()[index]->armyId.Value());
    // The area serves as both caller and target; the player is recorded only as the event's
    // creator.
    const ObjectId area = m_environment->GetPlayerAreaId();
    m_environment->QueueScriptEvent(std::move(event), area, area);
}

bool ArmyControl::HandleMessage(const UsePlotActionMessage& message)
{
    OnUsePlotAction(message.index);
    return true;
}

// --- the save ----------------------------------------------------------------------------------

int32_t ArmyControl::DeclareSaveStructs(GFF4Document& document)
{
    GFF4StructDefinition army(ArmyStructType);
    army.AddField(ArmyIdLabel, GFF4::UInt16);
    army.AddField(StateLabel, GFF4::UInt16);
    army.AddField(HealthLabel, GFF4::Int32);
    army.AddField(UpdatedLabel, GFF4::Int8);
    // The action struct has to be added first, because its index becomes part of the list field's
    // type below. A negative index ends the declaration with -1.
    const int32_t armyIndex = document.AddStructDefinition(army);
    if (armyIndex < 0)
        return -1;
    GFF4StructDefinition control(ControlStructType);
    control.AddField(EnabledLabel, GFF4::UInt16);
    control.AddField(ActionSetLabel, GFF4::UInt16);
    control.AddField(ArmiesLabel, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(armyIndex));
    return document.AddStructDefinition(control);
}

void ArmyControl::SaveState(GFF4Struct& ptaa)
{
    ptaa.SetUInt16Field(EnabledLabel, m_enabled.Value() ? 1 : 0);
    // Only the low 16 bits are kept, so 65537 would be saved as 1. The same holds for ids and
    // states below.
    ptaa.SetUInt16Field(ActionSetLabel, static_cast<uint16_t>(m_actionSet.Value()));
    GFF4List list = ptaa.GetList(ArmiesLabel);
    // The enabled flag and the set are already written at this point and remain even if the list
    // is absent or cannot be resized.
    if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(m_allArmies.Size())))
        return;
    // Saves every loaded action, shown or not, so that states outside the current set survive.
    for (int32_t i = 0; i < m_allArmies.Size(); ++i)
    {
        const ArmyInfo& army = *m_allArmies[i];
        GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
        element.SetUInt16Field(ArmyIdLabel, static_cast<uint16_t>(army.armyId.Value()));
        element.SetUInt16Field(StateLabel, static_cast<uint16_t>(army.state.Value()));
        element.SetInt32Field(HealthLabel, army.health.Value());
        element.SetInt8Field(UpdatedLabel, army.updated.Value() ? 1 : 0);
    }
}

// Updates loaded actions by id and creates none. Saved ids without a matching action are skipped,
// and actions missing from the save keep their present values.
void ArmyControl::LoadState(const GFF4Struct& ptaa)
{
    const GFF4List list = ptaa.GetList(ArmiesLabel);
    const uint32_t count = list.IsEmpty() ? 0 : list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty())
            continue;
        // Saved at 16 bits: ids and states above 65535 do not come back as they were.
        ArmyInfo* army = FindArmy(element.GetUInt16Field(ArmyIdLabel, 0));
        if (!army)
            continue;
        // The shown places are not touched here; the SetActionSet call at the end rebuilds them.
        // An absent state reads as 0 and an absent count as -1.
        army->state.MutableValue() = element.GetUInt16Field(StateLabel, 0);
        army->health.MutableValue() = element.GetInt32Field(HealthLabel, -1);
        // Without this field the action keeps the flag it has.
        if (element.HasField(UpdatedLabel))
            army->updated.SetValue(element.GetInt8Field(UpdatedLabel, 0) != 0);
    }
    m_enabled.MutableValue() = ptaa.GetUInt16Field(EnabledLabel, 1) != 0;
    // Has to come last, as it picks the shown actions by the states restored above. A missing set
    // reads as 0 and hides the panel.
    SetActionSet(ptaa.GetUInt16Field(ActionSetLabel, 0));
}
