// The creature's game events, template loading, stealth, AI level and clocks (leash, idle,
// retaliation, countdown, heartbeat) and its pool entry.

#include "world/objects/CCCreature.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "base/math/CrtRandom.h"
#include "client/CClientExoApp.h"
#include "resources/gff32/CResGFF.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/IPlacementArea.h"
#include "world/items/ItemRules.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t DestroyEventId = 11;
constexpr int32_t SignalEventId = 10;
// The talk-table string the message display shows for event 27.
constexpr uint32_t CreatureMessageString = 63227;
constexpr int32_t LoadingMode = 9;
constexpr int32_t DialogueMode = 4;
constexpr int32_t IdleBaseMode = 3;
constexpr int32_t PlayerAILevel = 4;
constexpr int32_t PartyAILevel = 3;
// "GAME" and "GSTH", read from the most significant byte.
constexpr uint32_t TelemetryGroup = 0x47414D45u;
constexpr uint32_t StealthTelemetryId = 0x47535448u;
constexpr int32_t ObjectEventType = 35;
// Command types a creature may run and still count as idle.
constexpr uint8_t IdleCommandA = 13;
constexpr uint8_t IdleCommandB = 14;
// Rules table 170: the scripted base animations.
constexpr int32_t BaseAnimationTable = 170;
constexpr uint32_t BaseAnimationColumn = 0x52be3c5eu;
// Bounds the walk along the fallbacks, so table rows that name each other in a circle cannot hang
// the game.
constexpr int32_t MaxAnimationFallbacks = 5;
constexpr int32_t ScriptedAnimationFlags = 0x6;


int32_t GameMode()
{
    return WorldObjectServices::Get().GetGameMode();
}

}

// A stale id and the id of an object that is no creature both give null, so callers may pass ids
// they have stored but must test the result.
CCCreature* CCCreature::Find(ObjectId id)
{
    CGameObject* object = nullptr;
    if (ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    CCObject* placed = object->AsCCObject();
    return placed ? placed->AsCreature() : nullptr;
}

// --- game events ---------------------------------------------------------------------------------

void CCCreature::HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms)
{
    // A case that returns keeps the event from CCObject; a case that breaks lets the base class
    // handle it as well.
    switch (eventId)
    {
    case MessageEvent:
        CreatureServices::Get().ShowMessage(CreatureMessageString, m_messageStringId);
        // The same event drops the peer of the creature's player number from a hosted game; a
        // layer that hosts nothing (always, in this game) leaves it at that.
        if (CClientExoApp* app = CClientExoApp::GetInstance())
        {
            if (Client::INetLayer* net = app->GetNetLayer())
                net->DropConnection(static_cast<int32_t>(m_messageStringId), static_cast<int32_t>(CreatureMessageString), 1, 1);
        }
        return;
    case DestroyEventId:
        // The player's own character is never destroyed by a game event.
        if (m_charType == 1)
            return;
        break;
    case AddCreatureEvent:
    {
        // The payload is owned from here and freed on every way out of this case, so the sender
        // must not use it again. Object 0 is the creature to place, and floats 0 to 2 are its
        // position.
        const std::unique_ptr<CDataArrays> data(static_cast<CDataArrays*>(payload));
        if (!data)
            return;
        IPlacementArea* area = GetArea();
        CCCreature* other = CCCreature::Find(data->GetObjectId(0));
        if (other && area)
            other->AddToArea(area, Math::Vector3f(data->GetFloat(0), data->GetFloat(1), data->GetFloat(2)), false);
        return;
    }
    default:
        break;
    }
    CCObject::HandleAIEvent(eventId, caller, payload, day, ms);
}

// --- template --------------------------------------------------------------------------------

int32_t CCCreature::LoadTemplate(const YDBase::YDString& name, bool instance, const YDBase::YDString* tagOverride)
{
    ResRef resource;
    resource.SetFromString(name);
    CResGFF gff(TemplateResourceType, "UTC ", resource);
    // A template that cannot be read returns 0 before anything on the creature has changed.
    if (!gff.IsLoaded())
        return 0;
    CResStruct top;
    gff.GetTopLevelStruct(&top);
    LoadFromGffStruct(gff, top, instance ? 9u : 1u);
    SetTemplateName(name);
    // The override comes after the load so that the load cannot overwrite it. An empty override
    // counts as none.
    if (tagOverride && !tagOverride->empty())
        SetTagFromTemplate(*tagOverride);
    return 1;
}

int32_t CCCreature::ReloadTemplate(const YDBase::YDString& name, int32_t finishArgument, bool instance)
{
    const bool guard = m_templateReloadGuard;
    m_templateReloadGuard = false;
    const int32_t loaded = LoadTemplate(name, instance, nullptr);
    // The guard is put back before the result is tested, so a failed load restores it too, and
    // FinishLoading runs with the guard as it was.
    m_templateReloadGuard = guard;
    if (!loaded)
        return 0;
    FinishLoading(finishArgument);
    return 1;
}

// --- stealth and AI level --------------------------------------------------------------------

void CCCreature::SetStealthMode(int32_t mode)
{
    const bool loading = GameMode() == LoadingMode;
    // While loading the sound levels are applied again even for the mode the creature has: the
    // sound instances were made after the mode was read.
    if (mode == m_stealthMode && !loading)
        return;
    m_stealthMode = mode;
    // The equipped items take on (or drop) the stealth look in the next frame step.
    m_stealthLookPending = true;
    float level = 0.0f;
    if (mode != 0)
    {
        m_throttleAccumulator = -1.0f;
        level = Ydrin::GetAudio().GetStealthLevel();
        // Reported only for a real change by a party member. While loading, the mode may merely be
        // applied again, which must not count as a use.
        if (!loading && IsInParty())
            Ydrin::GetOnline().SendTelemetry(TelemetryGroup, StealthTelemetryId, YDBase::YDString(u"1"), 0);
    }
    for (float& instance : m_soundLevels)
        instance = level;
    m_soundParametersDirty = true;
}

// Being dead comes before the model mode and lowers the level by 1; mode 0 raises it by 2 and mode
// 2 by 1. The result is held to 0 to 4: n = 2 in mode 0 gives 4, and n = 1 for a dead creature
// gives 0.
int32_t CCCreature::CombatAILevel(int32_t n)
{
    int32_t level = n;
    if (IsDead())
        level = n - 1;
    else if (GetModelMode() == 0)
        level = n + 2;
    else if (GetModelMode() == 2)
        level = n + 1;
    return level < 0 ? 0 : (level > 4 ? 4 : level);
}

void CCCreature::UpdateAILevel()
{
    WorldObjectServices& world = WorldObjectServices::Get();
    CreatureServices& services = CreatureServices::Get();
    const ObjectId playerId = world.GetPlayerCreatureId();
    // -1 remains for a creature that is not the player, not fighting, not in the party and not in
    // the player's area.
    int32_t level = -1;
    // The order of the tests decides. The player's creature keeps its level even in combat, while
    // combat comes before party membership, so a fighting party member gets a combat level and not
    // the party level.
    if (playerId == GetId())
        level = PlayerAILevel;
    else if (m_combatState && m_combatState->state != 0)
        level = CombatAILevel(2);
    else if (services.IsInPlayerParty(GetId()))
        level = PartyAILevel;
    else
    {
        CCCreature* player = CCCreature::Find(playerId);
        // Without the test for an invalid area, two creatures that are both in no area would count
        // as being together.
        if (player && player->GetAreaId() == GetAreaId() && GetAreaId() != InvalidObjectId)
            level = CombatAILevel(1);
    }
    services.SetAILevel(*this, level);
}

// --- clocks ------------------------------------------------------------------------------------

void CCCreature::TestLeashDistance()
{
    const float distance = (GetPositionValue() - m_leashPoint).Length();
    // A distance equal to the radius is still inside. The flag makes the event fire once per
    // crossing: with radius 10, distance 12 sends it, 15 sends nothing, 9 clears the flag and 11
    // sends it again.
    if (!(m_leashRadius < distance))
        m_outsideLeash = false;
    else if (!m_outsideLeash)
    {
        auto* event = new CScriptEvent();
        event->SetEventType(LeashEventType);
        // 0 means the queue did not take the event, so it is still owned here and must be deleted.
        // Otherwise it belongs to the queue.
        if (CreatureServices::Get().AddEventDelayed(0, 0, GetId(), GetId(), SignalEventId, event) == 0)
            delete event;
        m_outsideLeash = true;
    }
    m_leashClock = 0;
}

void CCCreature::ResetIdleTimer(int32_t extraMs)
{
    int32_t row = IdleOtherRow;
    // The first match picks the row: game mode 3 goes before party membership, and that before
    // hostility.
    if (GameMode() == IdleBaseMode)
        row = IdleMode3Row;
    else if (CreatureServices::Get().IsInPlayerParty(GetId()))
        row = IdlePartyRow;
    else if (IsHostile())
        row = IdleHostileRow;
    const int32_t base = TimerTableMs(row);
    // A missing or unusable cell also arrives here as 0, and then the extra time alone is the
    // timer.
    if (base <= 0)
    {
        m_idleTimer = extraMs;
        return;
    }
    // The random part is less than half the base: a base of 4000 has a range of 2000 and adds at
    // most 1999, giving up to 5999 before the extra time.
    const int32_t range = static_cast<int32_t>(static_cast<float>(base) * 0.5f);
    // A base of 1 gives a range of 0, and a remainder by 0 must be avoided.
    const int32_t random = range != 0 ? YDBase::CrtRandom::Next() % range : 0;
    m_idleTimer = base + random + extraMs;
}

void CCCreature::ResetRetaliationTimer(ObjectId other, bool force)
{
    // A running timer is not restarted unless forced.
    if (!force && m_retaliationTimer > 0)
        return;
    const bool otherInParty = CreatureServices::Get().IsInPlayerParty(other);
    // The timer starts only when exactly one of the two is in the party. Force does not lift this
    // rule.
    if (IsInParty() != otherInParty)
        m_retaliationTimer = TimerTableMs(RetaliationRow);
}

bool CCCreature::StartCountdown()
{
    m_countdownRunning = m_countdown > 0;
    // The result is true when there is nothing to count, not when the countdown has started.
    return !m_countdownRunning;
}

void CCCreature::TickCountdown(int32_t frameMs)
{
    if (!m_countdownRunning)
        return;
    m_countdown -= frameMs;
    // The count may end below 0: 10 left and a frame of 16 leave -6. StartCountdown then refuses
    // to run until a new positive value is set.
    if (m_countdown <= 0)
        m_countdownRunning = false;
}

void CCCreature::InitHeartbeat(float interval)
{
    m_heartbeatInterval = interval;
    m_heartbeatElapsed = 0.0f;
}

void CCCreature::EndHeartbeat()
{
    // Ending the heartbeat means an interval of 0, which also clears the elapsed time.
    InitHeartbeat(0.0f);
}

// --- party, conversation and idleness -----------------------------------------------------------

void CCCreature::SetControllable(bool controllable)
{
    m_controllable = controllable;
    // The flag is already cleared when the services are told. They are told on every call that
    // clears it, even if it was clear before.
    if (!controllable && CreatureServices::Get().HasPlayerParty())
        CreatureServices::Get().OnControllableCleared(GetId());
}

void CCCreature::ApplyScriptedBaseAnimation()
{
    // Both bits must be set: 6 and 7 pass, 2 and 4 do not.
    if ((GetIndexedIntVariable(1) & ScriptedAnimationFlags) != ScriptedAnimationFlags)
        return;
    const int32_t row = GetIndexedIntVariable(3);
    float cell = 0.0f;
    if (row <= 0 || !ItemRules::Get().GetFloat(BaseAnimationTable, row, BaseAnimationColumn, cell))
        return;
    // Table data: a value no int can hold names no animation.
    if (!std::isfinite(cell) || cell < -2147483648.0f || cell >= 2147483648.0f)
        return;
    int32_t animation = static_cast<int32_t>(std::trunc(cell));
    if (animation < 0)
        return;
    // An animation that does not loop cannot serve as a base, so its fallback is tried next. A row
    // that cannot be read gives 0, and an end value of 0 leaves the base animation unchanged.
    for (int32_t i = 0; i < MaxAnimationFallbacks && !IsLoopingAnimation(static_cast<uint32_t>(animation)); ++i)
    {
        AnimationRow data;
        animation = WorldObjectServices::Get().GetAnimationRow(static_cast<uint32_t>(animation), data) ? data.fallback : 0;
    }
    if (animation != 0)
        SetBaseAnimation(static_cast<uint32_t>(animation));
}

void CCCreature::CreatePoolEntry(const YDBase::YDString& poolName)
{
    // An existing entry keeps its name and state. Having an entry also changes what death does:
    // CreateLootContainer gives up, and CorpseStep makes the creature inactive at the end instead
    // of having it destroyed.
    if (!m_poolEntry)
        m_poolEntry = std::make_unique<PoolEntry>(PoolEntry{poolName, true});
}

void CCCreature::SetPoolWaiting(bool waiting)
{
    if (m_poolEntry)
        m_poolEntry->waiting = waiting;
}

bool CCCreature::IsPoolWaiting() const
{
    return m_poolEntry && m_poolEntry->waiting;
}

YDBase::YDString CCCreature::GetPoolName() const
{
    return m_poolEntry ? m_poolEntry->name : YDBase::YDString();
}

bool CCCreature::IsInActiveConversation()
{
    return GameMode() == DialogueMode && WorldObjectServices::Get().IsObjectInCurrentScene(GetId());
}

bool CCCreature::IsIdle()
{
    // Combat rules out idleness here for the player's creature only; for others the queue and
    // current command decide.
    if (WorldObjectServices::Get().GetPlayerCreatureId() == GetId() && m_combatState && m_combatState->state != 0)
        return false;
    // Any queued command is pending work.
    const CommandNode* current = GetCurrentCommand();
    if (!IsShown() || !GetCommandQueue().IsEmpty())
        return false;
    return !current || current->GetCommandType() == IdleCommandA || current->GetCommandType() == IdleCommandB;
}

void CCCreature::SignalObjectEvent(ObjectId other)
{
    auto* event = new CScriptEvent();
    event->SetEventType(ObjectEventType);
    event->SetInt(0, 1);
    event->SetInt(1, 1);
    event->SetObjectId(0, GetId());
    event->SetObjectId(1, other);
    // The event is handed over and not deleted here. Receivers find this creature as object 0 and
    // the other one as object 1, so the order matters.
    SignalEvent(event);
}

// --- the per-frame update ----------------------------------------------------------------------

int32_t CCCreature::GetIndexedIntVariable(uint32_t index)
{
    return GetVariables().GetIntAt(index);
}

float CCCreature::TimerTableValue(int32_t row)
{
    static const uint32_t valueColumn = Crc32Wide(u"value");
    float value = 0.0f;
    // Turning NaN into 0 here matters to TimerTableMs: NaN fails both of its range comparisons and
    // would reach the cast.
    if (!ItemRules::Get().GetFloat(TimerTable, row, valueColumn, value) || !std::isfinite(value))
        return 0.0f;
    return value;
}

int32_t CCCreature::TimerTableMs(int32_t row)
{
    const float value = TimerTableValue(row);
    // Casting a float outside the range of int is undefined, so such values give 0. The upper
    // bound is 2147483648 with >= because a float cannot hold 2147483647 exactly. Fractions are
    // dropped: 1500.7 gives 1500.
    if (value < -2147483648.0f || value >= 2147483648.0f)
        return 0;
    return static_cast<int32_t>(value);
}
