// The placeable's states and actions, action texts, turning, its per-frame update with the room
// state and light level, and its sounds.

#include "world/items/CCPlaceable.h"

#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "resources/rules/CRules.h"
#include "resources/rules/PlaceableStateTable.h"
#include "resources/tlk/TlkString.h"
#include "script/data/ScriptVarTable.h"
#include "world/areas/CCArea.h"
#include "world/items/ItemRules.h"
#include "world/items/PlaceableServices.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <cmath>

namespace
{
// Runs the placeable once it is loaded: its states, the actions they offer, its turning, room
// state and sounds. DoStateAction looks up an action's target and hands it to ChangeState, which
// plays the animation, moves the walkmesh stamp and refreshes door visibility and action texts.
// AIUpdate does the regular work in order: model loads, animation events, room state and light,
// then turning. The state table is shared and reference-counted, and m_state is an index into it.
constexpr int32_t PlaceablePlotLootAction = 4;
constexpr int32_t PlaceableDoorVariable = 12;
constexpr int32_t PlaceableDialogGameMode = 4;
constexpr int32_t PlaceableCutsceneGameMode = 5;
constexpr int32_t PlaceableSoundAnimationEvent = 27;
constexpr int32_t PlaceableEndAnimationEvent = 13;
constexpr float PlaceableDegreesToRadians = 0.01745328f;

// Brings an angle into -180 to 180, both ends included: 270 becomes -90, -190 becomes 170, and 540
// becomes 180.
float WrapPlaceableDegrees(float degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f)
        degrees -= 360.0f;
    else if (degrees < -180.0f)
        degrees += 360.0f;
    return degrees;
}
}

// Takes its own reference to the new table and gives up the one on the old. Passing the table
// already held changes no count, and passing null just lets go.
void CCPlaceable::SetStateTable(PlaceableStateTable* table)
{
    if (table == m_stateTable)
        return;
    if (table)
        table->AddRef();
    if (m_stateTable)
    {
        // The release goes through the cache while there is one. Without the rules or their cache,
        // the reference is dropped on the table itself.
        CRules* rules = CRules::GetInstance();
        if (PlaceableStateTableCache* cache = rules ? rules->GetStateTableCache() : nullptr)
            cache->Release(m_stateTable);
        else
            m_stateTable->Release();
    }
    m_stateTable = table;
}

// 0 means that the slot offers nothing. On a plot placeable action 4 is also reported as 0, so it
// isn't offered there.
uint16_t CCPlaceable::GetStateAction(int32_t slot)
{
    if (!m_stateTable)
        return 0;
    const uint16_t action = m_stateTable->GetActionKey(m_state, slot);
    return action == PlaceablePlotLootAction && IsPlot() ? 0 : action;
}

// Without a state table nothing happens, not even the store to m_state. Force allows the present
// state to be entered again, which loading uses to pose the placeable.
void CCPlaceable::ChangeState(uint16_t state, bool force)
{
    if (!m_stateTable || (state == m_state && !force))
        return;
    if (IsDoor())
        m_doorTransition = true;
    // Looked up while m_state is still the old state, since the transition depends on both ends.
    // The pose depends on the new state alone.
    const int32_t transition = m_stateTable->GetTransition(m_state, state);
    const int32_t pose = m_stateTable->GetTransition(state, PlaceableStateTable::NoTarget);
    if (force)
    {
        // A forced change shows the pose without the transition and leaves m_inUse alone. A
        // placeable that arrives here with no health left is removed if its kind goes when dead.
        PlayAnimation(pose, 1.0f, -2.0f, 1);
        if (m_currentHealth <= 0 && IsRemovedWhenDead())
            ScheduleDestroy(0.0f);
    }
    else
    {
        PlayAnimation(transition, 1.0f, -1.0f, 1);
        // Marked in use while a transition plays, but not for a looping animation, which has no
        // end of its own.
        m_inUse = !IsLoopingAnimation(static_cast<uint32_t>(transition));
    }
    CCArea* area = GetAreaObject();
    if (area && (m_roomId1 != -1 || m_roomId2 != -1))
        area->MarkRoomLinksChanged();
    const uint16_t previous = m_state;
    // With three states, 2 is kept and 5 becomes 0, so m_state is a valid index for the lookups
    // that follow.
    m_state = state < m_stateTable->GetStateCount() ? state : uint16_t{0};
    // The old state's stamp is taken off before the new one is put on, which also holds when both
    // are the same state. The new stamp is made only inside an area.
    StampWalkmesh(previous, 1);
    if (GetAreaId() != InvalidObjectId)
    {
        ApplyDoorVisibility(false);
        StampWalkmesh(m_state, 0);
    }
    // Asks the table itself rather than GetStateAction, so a plot placeable whose loot action is
    // hidden doesn't lose its interactive flag here. The flag is only cleared, not set again for a
    // later state with actions.
    if (m_stateTable->GetActionKey(m_state, 0) == 0 && m_stateTable->GetActionKey(m_state, 1) == 0)
        SetInteractive(false);
    UpdateActionTexts(true);
}

// The current action is cleared in every case, also when it isn't performed, there is no table or
// the action leads to no state.
void CCPlaceable::DoStateAction(uint16_t action, bool perform, bool alternate)
{
    if (m_stateTable && perform)
    {
        const uint16_t target = m_stateTable->GetActionTarget(m_state, action, alternate);
        if (target != PlaceableStateTable::NoTarget)
            ChangeState(target, false);
    }
    m_currentAction = 0;
}

void CCPlaceable::ReportActionResult(int32_t action, bool success, bool flag)
{
    m_lastActionResult = {action, success, flag};
}

void CCPlaceable::UpdateActionTexts(bool enabled)
{
    // Action 0 gives an empty text. Otherwise a talk-table id is wanted first, and an id of 0
    // falls back to the label: "Open" would show as "?Open".
    const auto text = [](uint16_t action, bool useEnabled) {
        if (action == 0)
            return TlkString();
        static const uint32_t strref = Crc32Wide(u"strref");
        static const uint32_t disabledStrref = Crc32Wide(u"disabledstrref");
        static const uint32_t label = Crc32Wide(u"label");
        static const uint32_t disabledLabel = Crc32Wide(u"disabledlabel");
        const ItemRules& rules = ItemRules::Get();
        int32_t id = 0;
        rules.GetInt(ActionTable, action, useEnabled ? strref : disabledStrref, id);
        if (id != 0)
            return TlkString(static_cast<uint32_t>(id));
        // No talk-table text: the interface shows the table's label, marked as untranslated.
        YDBase::YDString name;
        rules.GetString(ActionTable, action, useEnabled ? label : disabledLabel, name);
        TlkString literal;
        literal.SetText(YDBase::YDString(u"?") + name);
        return literal;
    };
    // Only the primary action has a disabled wording; the secondary is given its enabled text
    // whatever the argument.
    m_primaryAction.SetValue(text(GetStateAction(0), enabled));
    m_secondaryAction.SetValue(text(GetStateAction(1), true));
}

bool CCPlaceable::IsStateBlockingVisibility()
{
    return m_stateTable && IsEffectsActive() && m_stateTable->GetFlag(m_state);
}

// Occlusion follows the door's state alone. Opacity also depends on the game mode: a door that
// doesn't block is drawn at 0.6, but at full opacity in dialog and cutscene modes unless force is
// set.
void CCPlaceable::ApplyDoorVisibility(bool force)
{
    if (!IsDoor())
        return;
    const bool blocking = IsStateBlockingVisibility();
    SetModelOcclusion(blocking);
    const int32_t mode = WorldObjectServices::Get().GetGameMode();
    const bool opaque = blocking || (!force && (mode == PlaceableDialogGameMode || mode == PlaceableCutsceneGameMode));
    SetOpacity(opaque ? 1.0f : 0.6f);
}

bool CCPlaceable::HasDoorDestination()
{
    if (!IsDoor())
        return false;
    // The destination is the string variable at index 12, so the list needs at least 13 entries. A
    // shorter list, a null text, an empty one or "none" in either case all mean no destination.
    const auto& strings = GetVariables().GetVariables(SCRIPTVAR_STRING);
    const YDBase::YDString* text =
        PlaceableDoorVariable < static_cast<int32_t>(strings.size()) ? strings[PlaceableDoorVariable].value.text : nullptr;
    const YDBase::YDString destination = text ? *text : YDBase::YDString();
    return !destination.IsEmpty() && !destination.EqualsNoCase(u"none");
}

// --- turning ---------------------------------------------------------------------------------------

void CCPlaceable::SetFacingDegrees(float degrees)
{
    // Only the goal is noted; UpdateTurning does the movement. The angle needn't be wrapped,
    // because the difference to it is.
    m_targetFacing = degrees;
    m_turning = true;
}

void CCPlaceable::UpdateTurning(float seconds)
{
    if (!m_turning)
        return;
    const Math::Vector4f& facing = GetFacing();
    // The remembered heading is used as long as the facing is exactly what the last step left. If
    // something else turned the placeable, the heading is worked out anew from the facing.
    if (!m_headingKnown || facing.x != m_headingFacing.x || facing.y != m_headingFacing.y ||
        facing.z != m_headingFacing.z)
        m_heading = Math::HeadingDegrees({facing.x, facing.y, facing.z});
    float heading = m_heading;
    // Wrapping picks the shorter way round: from -170 to 170 the raw difference is 340, which
    // becomes -20.
    const float difference = WrapPlaceableDegrees(m_targetFacing - heading);
    if (std::fabs(difference) > 0.000001f && m_turnRate > 0.0f)
    {
        // The step never passes the target. With a rate of 90 and 0.1 seconds, a difference of -20
        // is covered in steps of 9, 9 and 2.
        const float step = std::fmin(std::fabs(difference), m_turnRate * seconds);
        heading += difference < 0.0f ? -step : step;
        if (std::fabs(WrapPlaceableDegrees(m_targetFacing - heading)) <= 0.000001f)
            m_turning = false;
    }
    else
    {
        // Already there, or without a turn rate: the target is taken at once.
        heading = m_targetFacing;
        m_turning = false;
    }
    // Kept within a turn of zero, as a heading read back from the facing would be.
    m_heading = WrapPlaceableDegrees(heading);
    const float angle = heading * PlaceableDegreesToRadians;
    // Heading 0 faces along positive y, and 90 gives (-1, 0), along negative x.
    SetOrientation({std::sin(-angle), std::cos(-angle), 0.0f}, m_heading);
    const Math::Vector4f& made = GetFacing();
    // Read back after SetOrientation rather than copied from the vector passed in, so that the
    // exact comparison on the next update holds.
    m_headingFacing = {made.x, made.y, made.z};
    m_headingKnown = true;
}

// --- the per-frame update ------------------------------------------------------------------------

void CCPlaceable::SetRoomState(int32_t state)
{
    if (state == m_roomState)
        return;
    m_roomState = state;
    RefreshHighlight();
}

// Outside an area the room state stays 0, which disables the placeable. Turning still goes on,
// whether it is enabled or not.
void CCPlaceable::AIUpdate(float seconds)
{
    PollModelLoads();
    ProcessAnimationEvents(false);
    int32_t roomState = 0;
    bool inRoom = true;
    if (CCArea* area = GetAreaObject())
    {
        CCArea::RoomState room;
        if (m_ownRoom)
        {
            inRoom = GetRoomIndex() >= 0 || GetRoom() != nullptr;
            // An area whose layout gives no rooms is one open room, lit as the model is.
            if (!area->GetRoomState(GetRoomIndex(), room))
            {
                room = CCArea::RoomState{m_roomLightLevel, 1};
                inRoom = true;
            }
            // The model is told only of a real change. In the open-room case above, the level is
            // the remembered one, so nothing is sent.
            if (std::fabs(room.lightLevel - m_roomLightLevel) > 0.000001f)
            {
                m_roomLightLevel = room.lightLevel;
                if (IAnimatedModel* model = CCObject::GetAnimatedModel())
                    model->SetLightLevel(m_roomLightLevel);
            }
            roomState = room.state;
        }
        else
        {
            // An id of -1 or a room the area doesn't know counts as state 0.
            const auto stateOf = [area](int32_t id) {
                CCArea::RoomState linked;
                return id != -1 && area->GetRoomState(id, linked) ? linked.state : 0;
            };
            const int32_t first = stateOf(m_roomId1);
            const int32_t second = stateOf(m_roomId2);
            // State 1 in either linked room wins, then state 2: 2 and 1 give 1, 2 and 0 give 2.
            roomState = first == 1 || second == 1 ? 1 : first == 2 || second == 2 ? 2 : 0;
        }
    }
    m_touched = false;
    if (roomState == 0 || (m_ownRoom && !inRoom))
        SetEnabled(false);
    else
        SetEnabled(true);
    SetRoomState(roomState);
    UpdateTurning(seconds);
}

// --- sounds ----------------------------------------------------------------------------------------

bool CCPlaceable::HandleAnimationEvent(const AnimationEvent& event, bool skip)
{
    // The event's text names the appearance column that holds the sound, so " Creak " looks in
    // column "creak". Blank text returns false without asking the base, while a column with no
    // sound still counts as handled.
    if (event.type == PlaceableSoundAnimationEvent)
    {
        const YDBase::YDString column = event.text.Trim(u" \t").ToLower();
        if (column.IsEmpty())
            return false;
        const YDBase::YDString sound = AppearanceString(Crc32Wide(column.c_str()));
        if (!sound.IsEmpty())
            PlaceableServices::Get().PlaySound(sound, GetPositionValue(), true);
        return true;
    }
    // The end of the animation closes the transition that ChangeState opened for a door; the base
    // gets the event as well.
    if (event.type == PlaceableEndAnimationEvent && IsDoor())
        m_doorTransition = false;
    return CCObject::HandleAnimationEvent(event, skip);
}

// Goes through two tables: the event's row gives a label, and the label names the column of the
// appearance row that holds the sound. A gap at either step plays nothing.
void CCPlaceable::PlaySoundEvent(int32_t soundEvent, const Math::Vector3f& position)
{
    static const uint32_t labelColumn = Crc32Wide(u"label");
    YDBase::YDString label;
    if (!ItemRules::Get().GetString(SoundEventTable, soundEvent, labelColumn, label))
        return;
    const YDBase::YDString column = label.Trim(u" \t").ToLower();
    if (column.IsEmpty())
        return;
    const YDBase::YDString sound = AppearanceString(Crc32Wide(column.c_str()));
    if (!sound.IsEmpty())
        PlaceableServices::Get().PlaySound(sound, position, true);
}

void CCPlaceable::PlayOpenContainerSound()
{
    static const uint32_t column = Crc32Wide(u"opencontainersound");
    const YDBase::YDString sound = AppearanceString(column);
    if (!sound.IsEmpty())
        PlaceableServices::Get().PlaySound(sound, GetPositionValue(), false);
}
