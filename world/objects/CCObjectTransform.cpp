// Where a placed object stands and how it shows there: position, facing and linked children, the
// ground cache, the area and room it is in, its model in the area's scene, entering and leaving
// the world, activation, the enabled and interactive flags, highlighting, the tag and the plot
// marker.

#include "world/objects/CCObject.h"

#include "base/math/Angles.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/IPlacementArea.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float TransformDegreesToRadians = 0.017453279f;
constexpr float NearCameraDistance = 60.0f;
// The input action whose state the selection marker follows when an object enters or leaves.
constexpr int32_t SelectionMarkerAction = 45;
// The render-object channels that a model reset when it joins a scene.
constexpr uint32_t SceneResetChannels[] = {256, 1, 65536, 16, 4096, 0};
// The interaction effect of an object that is dead but can still be interacted with.
constexpr int32_t InteractionEffectType = 2;
constexpr int32_t InteractionDurationType = 5;

// One list shared by all objects, built on first use. It holds ids, not pointers, so an entry says
// nothing about whether its object can still be found.
std::vector<ObjectId>& TrackedObjects()
{
    static std::vector<ObjectId> tracked;
    return tracked;
}

// Shared by all objects, like the list. Activating a tracked object sets it to -1, overwriting
// whatever value SetTrackedListTimer stored before.
float g_trackedListTimer = 0.0f;

// Adding twice leaves one entry. SetActive relies on this, because it adds a tracked object again
// even when the object was already active.
void AddTracked(ObjectId id)
{
    auto& tracked = TrackedObjects();
    if (std::find(tracked.begin(), tracked.end(), id) == tracked.end())
        tracked.push_back(id);
}

void RemoveTracked(ObjectId id)
{
    auto& tracked = TrackedObjects();
    tracked.erase(std::remove(tracked.begin(), tracked.end(), id), tracked.end());
}

// In these two modes SetInWorld fades objects in and out gradually; in the others they appear and
// vanish at once.
bool IsExploring(int32_t mode)
{
    return mode == 0 || mode == 1;
}
}

// --- position, facing and linked children -------------------------------------------------------

void CCObject::MoveLinkedChildren()
{
    // Copied first: a child that unlinks itself while it moves must not disturb the walk.
    const std::vector<ObjectId> children = m_linkedChildren;
    // Children take the parent's exact position, with no offset kept. An id that no longer
    // resolves is skipped but stays in the list.
    for (const ObjectId childId : children)
    {
        if (CCObject* child = LookupObject(childId))
            child->SetPosition(m_position, false);
    }
}

// The caller passes the position held before the move, since the object itself keeps only the
// current one. Outside an area there is nobody to tell.
void CCObject::TellAreaOfMove(const Math::Vector3f& previous)
{
    if (IPlacementArea* area = GetArea())
        area->OnObjectMoved(GetId(), previous);
}

void CCObject::AddLinkedObject(ObjectId id)
{
    if (id == InvalidObjectId)
        return;
    // The id is listed once at most, and is listed even if the child cannot be found; the back
    // link is set only on a child that exists.
    if (std::find(m_linkedChildren.begin(), m_linkedChildren.end(), id) == m_linkedChildren.end())
        m_linkedChildren.push_back(id);
    if (CCObject* child = LookupObject(id))
        child->m_parentLink = GetId();
}

void CCObject::RemoveLinkedObjectId(ObjectId id)
{
    m_linkedChildren.erase(std::remove(m_linkedChildren.begin(), m_linkedChildren.end(), id), m_linkedChildren.end());
}

void CCObject::SetOrientation(const Math::Vector3f& facing, float headingDegrees)
{
    // Only x, y and z are replaced; w keeps its value.
    m_facing = Math::Vector4f(facing.x, facing.y, facing.z, m_facing.w);
    // Lends the exact heading to a PublishHeading call made during OnOrientationChanged, so it
    // need not be worked out from the vector again. The pointer refers to this call's parameter
    // and must be cleared before returning, or it would dangle.
    m_knownHeading = &headingDegrees;
    OnOrientationChanged();
    m_knownHeading = nullptr;
}

void CCObject::SetFacingDegrees(float degrees)
{
    const float radians = degrees * TransformDegreesToRadians;
    // Heading 0 faces +Y and angles grow counter-clockwise: 90 degrees gives (-1, 0, 0).
    SetOrientation(Math::Vector3f(-std::sin(radians), std::cos(radians), 0.0f));
}

void CCObject::PublishHeading()
{
    m_headingAttribute.SetValue(m_knownHeading ? *m_knownHeading : HeadingOfFacing());
}

float CCObject::HeadingOfFacing()
{
    return Math::HeadingDegrees(Math::Vector3f(m_facing.x, m_facing.y, m_facing.z));
}

void CCObject::TurnToDirection(const Math::Vector3f& direction)
{
    // Going through the heading drops the length and any slope of the direction, so the resulting
    // facing is flat, with z 0.
    SetFacingDegrees(Math::HeadingDegrees(direction));
}

void CCObject::UpdateGroundCache()
{
    if (m_groundCacheValid)
        return;
    // Without an area these values stand: level ground at the object's own height. They are not
    // marked valid, so the next call asks for the area again.
    m_groundNormal = Math::Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    m_groundHeight = m_position.z;
    if (IPlacementArea* area = GetArea())
    {
        area->GetGroundHeight(m_position, m_groundHeight, m_groundNormal);
        m_groundCacheValid = true;
    }
}

float CCObject::CombinedRadius(CCObject* first, CCObject* second)
{
    // A null object counts as radius 0, so either argument may be missing.
    return (first ? first->GetRadius() : 0.0f) + (second ? second->GetRadius() : 0.0f);
}

bool CCObject::IsNearCamera()
{
    Math::Vector3f camera;
    if (!WorldObjectServices::Get().GetCameraPosition(camera))
        return false;
    return (camera - m_position).Length() <= NearCameraDistance;
}

bool CCObject::GetScreenPosition(float& x, float& y)
{
    const Math::Vector3f head = m_position + Math::Vector3f(0.0f, 0.0f, GetHeadHeight());
    return WorldObjectServices::Get().ProjectToScreen(head, x, y);
}

// --- area, rooms and the scene -------------------------------------------------------------------

IPlacementArea* CCObject::GetArea() const
{
    // The area is held by id and looked up on each call, so callers check the result for null.
    return FindPlacementArea(m_areaId);
}

void CCObject::AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin)
{
    bool joining = false;
    // A null area, a different area, no current area or a forced rejoin all leave the present area
    // first. With a null area the call ends there and is a plain removal.
    if (m_areaId == InvalidObjectId || !area || area->GetAreaObjectId() != m_areaId || rejoin)
    {
        RemoveFromArea();
        joining = true;
    }
    if (!area)
        return;
    // When joining, m_areaId is still invalid here, so GetArea finds nothing during the move. The
    // area gets the object through AddObject, already at its new position.
    SetPosition(position, true);
    const ObjectId id = GetId();
    if (joining)
    {
        m_areaId = area->GetAreaObjectId();
        area->AddObject(id, !rejoin);
        UpdateLodRegistration();
        // An object that is not in the world yet is left without a scene here; SetInWorld attaches
        // its model when it enters.
        if (IsEffectsActive() && m_inWorld)
            AttachModelToScene(area->GetScene());
    }
    // From here on the steps also run when the object was already in this area, so a repeated call
    // moves it and refreshes team, AI level and effects.
    area->AddToTeam(id, m_teamId);
    UpdateAILevel();
    WorldObjectServices::Get().ReapplyEffects(*this, 0);
}

void CCObject::RemoveFromArea()
{
    if (m_areaId == InvalidObjectId)
        return;
    // The lookup reads m_areaId, so it must come before the id is cleared. Clearing it before the
    // detach below lets UpdateRoom find no area and set the room to null.
    IPlacementArea* area = GetArea();
    m_areaId = InvalidObjectId;
    if (area)
    {
        area->RemoveFromTeam(GetId(), m_teamId);
        area->RemoveObject(GetId());
    }
    DetachModelFromScene();
    UpdateAILevel();
}

void CCObject::AttachModelToScene(void* scene)
{
    if (!scene)
        return;
    // A model already in this scene keeps its render channels; the reset runs only on a real join.
    // The room is looked up again in both cases.
    if (m_model && !m_model->IsInScene(scene))
    {
        m_model->AttachToScene(scene);
        for (const uint32_t mask : SceneResetChannels)
            m_model->SetRenderChannel(mask, 0);
    }
    UpdateRoom();
}

void CCObject::DetachModelFromScene()
{
    // While a model callback is pending nothing is taken down: effects, scene and room all stay as
    // they are.
    if (m_pendingModelCallback)
        return;
    ClearVisualEffects();
    if (m_model)
        m_model->DetachFromScene();
    UpdateRoom();
}

void CCObject::UpdateRoom()
{
    IAreaRoom* room = nullptr;
    // The room is searched at head height rather than at the object's origin.
    if (IPlacementArea* area = GetArea())
        room = area->FindRoomAt(m_position + Math::Vector3f(0.0f, 0.0f, GetHeadHeight()));
    SetRoom(room);
}

void CCObject::SetRoom(IAreaRoom* room)
{
    const int32_t index = room ? room->GetRoomIndex() : -1;
    // Both pointer and index must match to skip the work, so a different room object with the same
    // index still counts as a change. No room is index -1.
    if (room == m_currentRoom && index == m_roomIndex)
        return;
    if (m_model)
        m_model->SetRoom(room);
    // Stored before OnRoomChanged, which hands m_currentRoom to the area.
    m_currentRoom = room;
    m_roomIndex = index;
    OnRoomChanged();
}

void CCObject::ApplyRoomToModel()
{
    // Sends the stored room without the change check in SetRoom, which would skip a model that was
    // set after the room was.
    if (m_model)
        m_model->SetRoom(m_currentRoom);
}

void CCObject::OnRoomChanged()
{
    // Only the player's creature decides which room is the area's current one.
    if (GetId() != WorldObjectServices::Get().GetPlayerCreatureId())
        return;
    if (IPlacementArea* area = GetArea())
        area->SetCurrentRoom(m_currentRoom);
}

// --- the world, activation and tracking ----------------------------------------------------------

void CCObject::SetInWorld(bool inWorld)
{
    if (inWorld == m_inWorld)
        return;
    WorldObjectServices& services = WorldObjectServices::Get();
    const bool gradual = IsExploring(services.GetGameMode());
    m_inWorld = inWorld;
    const ObjectId id = GetId();
    if (inWorld)
    {
        // An object that left gradually may still be on the list when it comes back, so the flag
        // prevents a second entry.
        if (!m_inUpdateList)
        {
            services.AddToUpdateList(id);
            m_inUpdateList = true;
        }
        if (IPlacementArea* area = GetArea())
        {
            AttachModelToScene(area->GetScene());
            if (!services.IsObjectInCurrentScene(id))
                services.ReapplyEffects(*this, 0);
            if (gradual)
                SetFadeTargetSilently(true);
            else
                SetFadeState(1);
        }
    }
    else if (gradual)
    {
        // The object stays on the update list until its fade-out has run.
        SetFadeTargetSilently(false);
    }
    else
    {
        // Leaving at once takes the object off the list and out of the scene in this call. The
        // gradual branch above does neither, because the fade still needs both.
        SetFadeState(0);
        if (m_inUpdateList)
        {
            services.RemoveFromUpdateList(id);
            m_inUpdateList = false;
        }
        DetachModelFromScene();
    }
    UpdateFade();
    UpdatePlotMarker();
    const bool selecting = services.IsInputActionActive(SelectionMarkerAction);
    UpdateSelectionMarker(selecting, selecting ? 1 : 0);
    ApplyEnabledToVisuals();
}

void CCObject::SetActive(bool active)
{
    // Activating an object that is active but due to be deactivated after its animation just
    // cancels that and changes nothing else.
    if (active && m_active && m_deactivateAfterAnimation)
    {
        m_deactivateAfterAnimation = false;
        return;
    }
    const bool wasActive = m_active;
    m_active = active;
    m_deactivateAfterAnimation = false;
    WorldObjectServices& services = WorldObjectServices::Get();
    const bool changed = wasActive != active;
    if (changed)
    {
        // m_active already holds the new state when the plot lists are rebuilt.
        if (m_plotDestination)
            services.RebuildPlotDestinations();
        if (m_plotGiver)
            services.RebuildPlotGivers();
    }
    UpdateAILevel();
    UpdateLodRegistration();

    // A tracked object that is activated outside the current scene stays out of the world for now,
    // but still goes on the tracked list below.
    if (!active)
        SetInWorld(false);
    else if (!m_tracked || services.IsObjectInCurrentScene(GetId()))
        SetInWorld(true);

    if (m_tracked)
    {
        if (!active)
        {
            ApplyModelMode(3);
            RemoveTracked(GetId());
        }
        else
        {
            AddTracked(GetId());
            g_trackedListTimer = -1.0f;
        }
    }
    // Repeating the current state refreshes AI level, LOD, world presence and tracking, but must
    // not clear commands or restart the idle animation.
    if (!changed)
        return;
    m_timeDelta.elapsed = 0;
    if (!active)
    {
        // Needed even after SetInWorld(false), because a gradual exit does not detach the model
        // and so leaves its visual effects running.
        ClearVisualEffects();
        services.RemoveClassifiedEffects(*this);
        ClearAllCommands();
    }
    else
    {
        RestoreAfterActivation();
    }
}

void CCObject::RestoreAfterActivation()
{
    WorldObjectServices::Get().ReapplyEffects(*this, 0);
    PlayIdleAnimation(false);
}

void CCObject::SetTracked(bool tracked)
{
    m_tracked = tracked;
    // An object whose effects are inactive keeps the flag but is not listed; a later
    // SetActive(true) adds it.
    if (tracked && IsEffectsActive())
        AddTracked(GetId());
    else
        RemoveTracked(GetId());
}

const std::vector<ObjectId>& CCObject::GetTrackedObjects()
{
    return TrackedObjects();
}

float CCObject::GetTrackedListTimer()
{
    return g_trackedListTimer;
}

void CCObject::SetTrackedListTimer(float seconds)
{
    g_trackedListTimer = seconds;
}

// --- enabled, interactive and highlighted --------------------------------------------------------

void CCObject::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    ApplyEnabledToVisuals();
}

void CCObject::ApplyEnabledToVisuals()
{
    // Only the model's own render objects follow; SetHidden is the model's show and hide.
    std::vector<void*> models;
    CollectModels(models);
    // The model is told only when it has render objects to hide. The visual effects below follow
    // the flag with or without a model.
    if (m_model && !models.empty())
        m_model->SetHidden(!m_enabled);
    VisualEffectManager::GetInstance().SetEffectsOfObjectVisible(GetId(), m_enabled);
}

void CCObject::SetInteractive(bool interactive)
{
    m_interactive = interactive;
    if (IsDeadAndInteractive())
        ApplyInteractionEffect();
    else
        RemoveInteractionEffect();
}

void CCObject::ApplyInteractionEffect()
{
    // Search, creation and removal all use the same pair of type and duration type. An effect
    // already held ends the call, so repeated calls do not stack effects.
    std::vector<CGameEffect*> held;
    GetEffectsByParameters(held, InteractionEffectType, InvalidObjectId, 0, -1, InteractionDurationType);
    if (!held.empty())
        return;
    auto* effect = new CGameEffect(InteractionEffectType);
    effect->SetDurationType(InteractionDurationType);
    effect->SetCreatorId(GetId());
    WorldObjectServices::Get().ApplyEffect(*this, effect);
}

void CCObject::RemoveInteractionEffect()
{
    WorldObjectServices::Get().RemoveEffects(*this, InteractionEffectType, InteractionDurationType);
}

void CCObject::RefreshHighlight()
{
    // Level 2 is for placeables with the special highlight and wins over level 1, which needs just
    // one of the marks or highlight-all. An object that is not targetable or not highlightable
    // gets 0 whatever its marks.
    int32_t level = 0;
    if (IsTargetable() && IsHighlightable())
    {
        if (GetObjectType() == GameObjectType::Placeable && UsesSpecialHighlight())
            level = 2;
        else if (WorldObjectServices::Get().IsHighlightAllOn() || m_highlightA || m_highlightRequest ||
                 m_highlightC || m_areaEffectMark)
            level = 1;
    }
    SetHighlightColour(level);
}

// The marks are kept apart, so clearing one leaves the object highlighted while another is still
// set.
void CCObject::SetHighlightRequest(bool request)
{
    m_highlightRequest = request;
    RefreshHighlight();
}

void CCObject::SetPendingTargetMark(bool on)
{
    m_highlightA = on;
    RefreshHighlight();
}

void CCObject::SetBoxMark(bool on)
{
    m_highlightC = on;
    RefreshHighlight();
}

// Returns true only if the mark changed, so a caller can tell a real change from a repeat.
bool CCObject::SetAreaEffectMark(bool on)
{
    if (m_areaEffectMark == on)
        return false;
    m_areaEffectMark = on;
    RefreshHighlight();
    return true;
}

// --- plot marker and map note --------------------------------------------------------------------

void CCObject::UpdatePlotMarker()
{
    WorldObjectServices& services = WorldObjectServices::Get();
    // Sent even when no case below fills it, so that text set earlier is replaced once the object
    // no longer qualifies. An object that is both destination and giver shows as destination.
    YDBase::YDString marker;
    if (m_inWorld && services.IsPlotAssistOn() && services.HasPlayerParty() && !services.IsInPlayerParty(GetId()))
    {
        if (m_plotDestination)
            marker = YDBase::YDString(u"PlotDestination");
        else if (m_plotGiver)
            marker = YDBase::YDString(u"PlotGiver");
    }
    services.SetMarkerText(GetId(), marker);
}

void CCObject::SetMapNoteVisible(bool visible)
{
    m_mapNoteVisible.SetValue(visible);
}
