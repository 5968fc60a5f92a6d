/*
 * Drives the camera that follows the party leader, in a normal view close up and a tactical view
 * past a zoom threshold, where the player may pan away from the leader. Update sets the view from
 * the rig's animated zoom, lets the base class read input and move the zoom, then works out
 * focusPoint and gives it to the rig. The focus is the leader's position plus panOffset and
 * dragOffset, or a timed ease after a change of leader. Two zooms are in play: zoomValue is the
 * goal, GetRigZoomValue is where the picture is now. The area layout is handed the address of the
 * stream focus record, so that record must not outlive the controller there.
 */
#include "gamemodes/camera/CameraControllerExplore.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/Angles.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/OnScreenTests.h"
#include "gamemodes/camera/GameCamera.h"
#include "graphics/scene/PinholeCamera.h"
#include "world/areas/CCArea.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float ExplorePi = 3.14159265f;

float ExploreRadians(float degrees)
{
    return degrees * CameraControllerBase::DegreesToRadians;
}

Math::Vector3f ExploreFlat(Math::Vector3f v)
{
    v.z = 0.0f;
    return v;
}

// The time shrinks as the distance grows: no distance takes the longest time, half the limit takes
// half of it, and the shortest time is the floor. Callers check first that the distance is within
// the limit.
float ExploreEaseSeconds(float distance, float longest)
{
    return std::max(CameraControllerExplore::LongestEaseSeconds * (1.0f - distance / longest),
                    CameraControllerExplore::ShortestEaseSeconds);
}

// Where the ray meets the horizontal plane at the height; false when it runs along the plane or
// meets it behind its origin, where the hit would be at infinity or on the wrong side.
bool ExploreHitGroundPlane(const Math::Vector3f& origin, const Math::Vector3f& direction, float height, Math::Vector3f& hit)
{
    if (std::fabs(direction.z) < 1e-6f)
        return false;
    // The ray parameter at which the height is reached: from height 10 down to 0 with direction z
    // of -0.5 it is 20. The negated test below also turns away a NaN.
    const float t = (height - origin.z) / direction.z;
    if (!(t >= 0.0f))
        return false;
    hit = origin + direction * t;
    return true;
}
}

// --- transitions -----------------------------------------------------------------------------------

template <typename T> void FocusTransitionOf<T>::Init(const T& start, const T& end, float seconds)
{
    from = start;
    to = end;
    duration = seconds;
    elapsed = 0.0f;
    fraction = 0.0f;
    // A duration of zero or less puts the value on the end at once and leaves the transition
    // inactive.
    current = seconds > 0.0f ? start : end;
    active = seconds > 0.0f;
}

template <typename T> void FocusTransitionOf<T>::Step(float frameSeconds)
{
    // Covers both a finished transition and a stopped one, whose duration is zero.
    if (!(duration > 0.0f) || !(elapsed < duration))
        return;
    elapsed = std::min(elapsed + frameSeconds, duration);
    fraction = elapsed / duration;
    if (fraction >= 1.0f)
    {
        fraction = 1.0f;
        active = false;
    }
    // A half sine wave gives a soft start and a soft landing: a quarter of the time covers about
    // 0.15 of the way, half the time exactly half. The value is computed from both ends afresh, so
    // the owner may move the end point between steps and the ease still lands on it.
    current = from + (to - from) * ((std::sin(fraction * ExplorePi - ExplorePi / 2.0f) + 1.0f) / 2.0f);
}

template <typename T> void FocusTransitionOf<T>::Stop()
{
    // The current value and the end points are left alone; users must look at active before they
    // trust current.
    active = false;
    elapsed = 0.0f;
    duration = 0.0f;
    fraction = 0.0f;
}

// The member functions are defined in this source file, so the two types in use are instantiated
// here for other sources to link against.
template struct FocusTransitionOf<Math::Vector3f>;
template struct FocusTransitionOf<float>;

// --- the controller --------------------------------------------------------------------------------

CameraControllerExplore::CameraControllerExplore(GameCamera& rig, GameModeController* owner)
    : CameraControllerBase(rig), m_owner(owner)
{
    // Starts at the innermost zoom, given the base class's default upper bound of 1.
    zoomValue = 1.0f;
}

CameraControllerExplore::~CameraControllerExplore()
{
    // The layout keeps the record by address: it must not keep it past the controller.
    YD::ChunkManager* layout = CurrentLayout();
    // The record is withdrawn only if the layout still holds this controller's own; one set by
    // somebody else is left in place.
    if (layout && !layout->GetStreamFocusRecords().empty() && layout->GetStreamFocusRecords()[0] == &m_streamFocus)
        layout->SetStreamFocus(nullptr);
}

YD::ChunkManager* CameraControllerExplore::CurrentLayout() const
{
    // Looked up anew at each call, because the player's area can change. A missing application,
    // area or layout, or one of another type, ends in null.
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* area = app ? dynamic_cast<CCArea*>(app->GetPlayerArea()) : nullptr;
    return area ? dynamic_cast<YD::ChunkManager*>(area->GetLayout()) : nullptr;
}

int32_t CameraControllerExplore::CurrentGameMode() const
{
    // An override of -1 means none; any other number replaces the application's mode.
    if (m_modeOverride != -1)
        return m_modeOverride;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGameMode() : GameModeNumber::None;
}

bool CameraControllerExplore::GetScreenCamera(Graphics::PinholeCamera& camera) const
{
    // A camera set on the controller takes precedence over the active one. On false, callers give
    // up the test they wanted it for.
    if (m_screenCamera)
    {
        camera = *m_screenCamera;
        return true;
    }
    return OnScreen::GetActiveCamera(camera);
}

void CameraControllerExplore::HandStreamFocusToLayout()
{
    if (YD::ChunkManager* layout = CurrentLayout())
        layout->SetStreamFocus(&m_streamFocus);
}

void CameraControllerExplore::SetStreamFocusPosition(const Math::Vector3f& point)
{
    m_streamFocus.position = Math::Vector4f(point.x, point.y, point.z, 0.0f);
}

// --- the frame -----------------------------------------------------------------------------------

void CameraControllerExplore::Update(float frameSeconds)
{
    // These values are set before UpdateBase, which scales the zoom input by zoomStep.
    zoomStep = GetInputOptions().mouseZoomSensitivity * ZoomStepPerSensitivity;
    zoom1Distance = Zoom1Distance;
    zoom0Distance = Zoom0Distance;
    // The view comes before the base frame, because that frame passes rigZoomMode to the rig and
    // drops the pitch input in mode 1.
    UpdateViewState(frameSeconds);
    UpdateBase(frameSeconds);
    // The focus needs the look height and zoom goal that the base frame has just updated, and the
    // rig in turn needs the finished focus.
    UpdateFocus(frameSeconds);
    ApplyToRig();
    UpdateHeightFade(false);
    UpdateCollisionMode();
    // Follows the base frame, so a block found in ClampZoom during this frame can already be
    // tested again here.
    RetryTactical();
    SampleStatistics(frameSeconds);
}

void CameraControllerExplore::UpdateViewState(float frameSeconds)
{
    const float v = GetRigZoomValue();
    // Both the picture and the goal must be past the threshold; a picture still on its way while
    // the player zooms back in does not start the tactical view.
    if (v < TacticalThreshold && zoomValue < TacticalThreshold && viewState != 1)
    {
        // Entering the tactical view: the zoom runs on to the outermost position.
        if (savedPitch == NoSavedPitch)
            savedPitch = GetRig().pitch / DegreesToRadians;
        zoomValue = zoomMin;
    }
    else if (v < TacticalThreshold && zoomValue > zoomMin && viewState != 0)
    {
        // Zooming in while tactical: the zoom runs on out of the tactical view.
        zoomValue = std::max(zoomValue, TacticalThreshold);
    }
    // The view follows the animated zoom, not the goal, so it changes when the picture crosses the
    // threshold.
    viewState = v < TacticalThreshold ? 1 : 0;
    rigZoomMode = viewState;
    UpdatePitchForView(frameSeconds);
    UpdateFov();
}

// How far the picture is into the tactical range: 0 at the threshold, 1 at zoomMin. If the range
// ran from -0.5 to -1, a zoom of -0.75 would give 0.5. Pitch, field of view, look height and
// ground height are all mixed by this one number, so they move together.
float CameraControllerExplore::TacticalBlend() const
{
    const float v = GetRigZoomValue();
    if (!(v < TacticalThreshold))
        return 0.0f;
    const float span = std::fabs(zoomMin - TacticalThreshold);
    return span == 0.0f ? 0.0f : 1.0f - std::fabs(v - zoomMin) / span;
}

void CameraControllerExplore::UpdatePitchForView(float frameSeconds)
{
    GameCamera& rig = GetRig();
    const float v = GetRigZoomValue();
    // In the normal view only the pitch limits are set; the tilt within them stays the player's.
    if (v >= TacticalThreshold)
    {
        rig.maxPitch = ExploreRadians(MaxNormalPitchDegrees);
        rig.minPitch = ExploreRadians(MinNormalPitchDegrees);
        return;
    }
    const float b = TacticalBlend();
    // On the way out, the tilt runs from the one the player had to the outermost one; half way it
    // is their mean. Going back in there is no saved pitch any more, so this branch is passed
    // over.
    if (v > zoomMin && savedPitch != NoSavedPitch)
    {
        // Overrides the mode that UpdateViewState has just set, so this call must come after that
        // assignment.
        rigZoomMode = 0;
        rig.SetPitch(ExploreRadians((1.0f - b) * savedPitch + b * OutermostPitchDegrees));
        return;
    }
    const float target = tacticalBlocked ? BlockedTacticalPitchDegrees : TacticalPitchDegrees;
    // A tactical view blocked by the world eases to a different angle and back, without a jump.
    tacticalPitch = CameraApproach(tacticalPitch, target, frameSeconds, TacticalPitchSeconds);
    zoom1Pitch = ExploreRadians(tacticalPitch);
    rig.SetPitch(ExploreRadians(OutermostPitchDegrees));
    // Forgetting the angle lets the next entry into the tactical view save a fresh one.
    savedPitch = NoSavedPitch;
}

void CameraControllerExplore::UpdateFov()
{
    // The blend is computed from the zoom now, while viewState guards the normal view, which has
    // one fixed field of view.
    const float b = TacticalBlend();
    const float fov = viewState == 0 ? NormalFovDegrees : (1.0f - b) * NormalFovDegrees + b * TacticalFovDegrees;
    GetRig().FovTo(fov, 0.0f, 0);
}

void CameraControllerExplore::ApplyToRig()
{
    GameCamera& rig = GetRig();
    const Math::Vector3f offset = GetLookOffset();
    // The behaviours are started when either is missing, such as on the first frame; afterwards
    // only their parameters are refreshed, so a running orbit is not restarted.
    if (!rig.HasBehaviour(CameraBehaviourKind::Orbit, 0) || !rig.HasBehaviour(CameraBehaviourKind::LookAt, 1))
    {
        rig.StartOrbit(InvalidObjectId, offset, zoom1Distance, zoom0Distance, zoom1Pitch, &focusPoint);
        rig.StartLookAt(InvalidObjectId, offset, &focusPoint);
    }
    rig.SetOrbitParameters(offset, zoom1Distance, zoom0Distance, zoom1Pitch, &focusPoint);
    rig.SetLookAtTarget(offset, &focusPoint);
    // Held off while the focus is still easing to a new leader.
    rig.releaseEnabled = !leaderTransition.active;
}

void CameraControllerExplore::UpdateCollisionMode()
{
    const float v = GetRigZoomValue();
    int32_t mode = 1;
    // The exact comparison can hold because a rig zoom of 0 reproduces zoomMin itself. At that
    // point the mode is 0 indoors and 3 outdoors, the one that can raise the blocked flag; the
    // stretch before it uses 2 and the normal view 1.
    if (v == zoomMin)
        mode = indoor ? 0 : 3;
    else if (v < TacticalThreshold)
        mode = 2;
    GetRig().SetCollisionMode(mode, false);
}

void CameraControllerExplore::ClampZoom(float delta)
{
    // In the tactical view a blocked rig sends the zoom goal back to the threshold, and
    // tacticalBlocked remembers that the player wanted to be further out.
    if (viewState == 1)
    {
        if (blockedFlag)
        {
            zoomValue = std::max(zoomValue, TacticalThreshold);
            tacticalBlocked = true;
        }
    }
    else
    {
        // The outermost position is tested before the zoom goes there; if it is taken, the zoom
        // out halts at the threshold.
        if (delta < 0.0f && !IsZoomOutPositionClear(false))
            zoomValue = std::max(zoomValue, TacticalThreshold);
        // Zooming in by hand withdraws the wish for the tactical view, so RetryTactical will not
        // pull the camera out again.
        if (delta > 0.0f)
            tacticalBlocked = false;
    }
    // Last, because the base version clears the blocked flag that was tested above.
    CameraControllerBase::ClampZoom(delta);
}

void CameraControllerExplore::RetryTactical()
{
    // The wide test asks for more than the one that stops a zoom out, which makes it less likely
    // that the camera returns only to be pushed back at once.
    if (tacticalBlocked && IsZoomOutPositionClear(true))
    {
        zoomValue = zoomMin;
        tacticalBlocked = false;
    }
}

bool CameraControllerExplore::IsZoomOutPositionClear(bool wide) const
{
    if (indoor)
        return true;
    // The test is made at the place where the rig would stand when fully zoomed out, not where it
    // stands now.
    const GameCamera& rig = GetRig();
    const Math::Vector3f p = rig.GetZoomOutPosition();
    if (!rig.IsPositionFree(p, wide))
        return false;
    if (!wide)
        return true;
    // Without a world to ask, nothing is in the way (as for the rig's own free-position test).
    Client::IWorldQuery* query = rig.GetWorldQuery();
    // The ray runs from that place to the point looked at; a true result counts as an open line of
    // sight.
    return !query || query->RayTest(p, focusPoint + GetLookOffset(), TacticalSightGroups);
}

Math::Vector3f CameraControllerExplore::GetLookOffset() const
{
    // After a change of leader the height eases between the two heads in step with the focus. In
    // the tactical view the head height then gives way to a fixed one.
    float h = heightTransition.active ? heightTransition.current : lookHeight;
    if (viewState == 1)
    {
        const float b = TacticalBlend();
        h = (1.0f - b) * h + b * TacticalLookHeight;
    }
    return {0.0f, 0.0f, h};
}

bool CameraControllerExplore::IsAboveHeightLimit() const
{
    // Measured from the focus, not from sea level, so the limit moves up and down with the ground
    // under the party.
    return heightLimit < (GetRig().position - focusPoint).z;
}

void CameraControllerExplore::UpdateHeightFade(bool forced)
{
    // A forced call repeats the present state with no fade time, which suits a snap, where a slow
    // fade would lag behind the view.
    const float seconds = forced ? 0.0f : SceneFadeSeconds;
    const bool above = IsAboveHeightLimit();
    // Otherwise the fade is started only when the limit is crossed; heightFadeOn remembers the
    // side so that it is not started anew each frame.
    if (above && (!heightFadeOn || forced))
    {
        if (m_owner)
            m_owner->StartSceneFade(true, seconds, forced);
        heightFadeOn = true;
    }
    else if (!above && (heightFadeOn || forced))
    {
        if (m_owner)
            m_owner->StartSceneFade(false, seconds, forced);
        heightFadeOn = false;
    }
}

// --- activation and the followed creature -------------------------------------------------------

float CameraControllerExplore::HeightLimitFor(bool indoor, int32_t distanceClass)
{
    // Outdoors the distance class is ignored. Indoors class 0 gives 3, class 1 gives 4, and other
    // classes get the outdoor limit.
    if (!indoor)
        return OutdoorHeightLimit;
    switch (distanceClass)
    {
    case 0:
        return 3.0f;
    case 1:
        return 4.0f;
    default:
        return OutdoorHeightLimit;
    }
}

void CameraControllerExplore::Activate()
{
    CameraControllerBase::Activate();
    YD::ChunkManager* layout = CurrentLayout();
    // Without a layout the area counts as outdoors and gets the outdoor limit.
    indoor = layout && layout->GetKind() == IAreaLayout::KindInterior;
    heightLimit = HeightLimitFor(indoor, layout ? layout->GetCameraDistanceClass() : 0);
    // Panning measures the leader's walk from this position, so it must be current before the
    // first frame; a stale one would read as one long stride.
    if (const CCCreature* leader = GetFollowedCreature())
        lastLeaderPosition = leader->GetPositionValue();
    m_streamFocus.active = 1;
    HandStreamFocusToLayout();
}

void CameraControllerExplore::Resync()
{
    // With no leader the focus stays where it was, but the offsets are still dropped and the
    // record still handed over.
    if (const CCCreature* leader = GetFollowedCreature())
        focusPoint = leader->GetPositionValue();
    dragOffset = {0.0f, 0.0f, 0.0f};
    panOffset = {0.0f, 0.0f, 0.0f};
    SetStreamFocusPosition(focusPoint);
    HandStreamFocusToLayout();
}

void CameraControllerExplore::SnapBehindFollowed()
{
    // The base class turns the yaw; tilt, offsets, collision and fade are set here so that nothing
    // is left to ease in afterwards.
    CameraControllerBase::SnapBehindFollowed();
    const float f = GetZoomFraction();
    GameCamera& rig = GetRig();
    // A mix by zoom fraction: at 0 the outermost angle, at 1 the tactical one, at 0.25 three
    // quarters of the first and one quarter of the second.
    rig.SetPitch(ExploreRadians((1.0f - f) * OutermostPitchDegrees + f * tacticalPitch));
    dragOffset = {0.0f, 0.0f, 0.0f};
    panOffset = {0.0f, 0.0f, 0.0f};
    // Holds for the snap only; UpdateCollisionMode chooses the mode again later in the same frame.
    rig.SetCollisionMode(0, true);
    UpdateHeightFade(true);
    if (viewState == 1)
    {
        // The ground height jumps to its target: a large step of the easing lands on it.
        UpdateTacticalGroundHeight(std::numeric_limits<float>::max(), BuildPartyList());
    }
}

void CameraControllerExplore::OnFollowTargetChanged(CCCreature* newCreature, CCCreature* oldCreature)
{
    if (!newCreature)
        return;
    // In the tactical view the picture stays put: the gap from the new leader to the focus becomes
    // the pan offset. A focus at x = 10 and a new leader at x = 4 give an offset of 6.
    if (viewState == 1)
        panOffset = ExploreFlat(focusPoint - newCreature->GetPositionValue());
    else if (oldCreature)
        OnLeaderChanged(*newCreature, oldCreature);
    // Without this, the distance between the two leaders would be taken for a step walked within
    // one frame.
    lastLeaderPosition = newCreature->GetPositionValue();
}

void CameraControllerExplore::OnLeaderChanged(CCCreature& newCreature, CCCreature* oldCreature)
{
    const Math::Vector3f to = newCreature.GetPositionValue();
    const float headHeight = HeadHeightOf(newCreature);
    // A second change during an ease starts from the point reached so far, not from the previous
    // leader, so the view does not jerk.
    if (leaderTransition.active)
    {
        const float d = Math::Vector3f::Distance(leaderTransition.current, to);
        if (d > LeaderEaseDistance)
        {
            // Too far to ease: with the transitions stopped, the next UpdateFocus puts the focus
            // on the leader directly.
            leaderTransition.Stop();
            heightTransition.Stop();
            return;
        }
        const float seconds = ExploreEaseSeconds(d, LeaderEaseDistance);
        leaderTransition.Init(leaderTransition.current, to, seconds);
        heightTransition.Init(heightTransition.current, headHeight, seconds);
        return;
    }
    if (!oldCreature)
        return;
    const Math::Vector3f from = oldCreature->GetPositionValue();
    const float d = Math::Vector3f::Distance(from, to);
    if (d > LeaderEaseDistance)
        return;
    const float seconds = ExploreEaseSeconds(d, LeaderEaseDistance);
    // Position and height share one duration, so both arrive together.
    leaderTransition.Init(from, to, seconds);
    heightTransition.Init(lookHeight, headHeight, seconds);
}

// --- focus and panning -----------------------------------------------------------------------------

std::vector<CameraControllerExplore::PartyEntry> CameraControllerExplore::BuildPartyList() const
{
    std::vector<PartyEntry> party;
    const PartyFollowers* followers = PartyServices::Get().GetPlayerParty();
    if (!followers)
        return party;
    // Members whose creature cannot be found are left out. The entries hold plain pointers, so the
    // list is built for immediate use and not kept between frames.
    for (const ObjectId id : followers->GetActiveParty())
    {
        if (CCCreature* creature = CCCreature::Find(id))
            party.push_back({creature, followers->IsSelected(id)});
    }
    return party;
}

void CameraControllerExplore::UpdateFocus(float frameSeconds)
{
    CCCreature* leader = GetFollowedCreature();
    if (!leader)
        return;
    const std::vector<PartyEntry> party = BuildPartyList();
    // Panning may start an ease back to the leader or change the offsets, so it runs before the
    // focus is put together.
    UpdatePan(frameSeconds, *leader, party);

    const Math::Vector3f leaderPosition = leader->GetPositionValue();
    // The end follows the leader each frame, so the ease lands on him even if he walks on
    // meanwhile.
    leaderTransition.to = leaderPosition;
    leaderTransition.Step(frameSeconds);
    heightTransition.to = lookHeight;
    heightTransition.Step(frameSeconds);

    // While an ease runs it replaces the offsets altogether; they count again once it has ended.
    Math::Vector3f base = leaderTransition.active ? leaderTransition.current : leaderPosition + panOffset + dragOffset;
    if (!leaderTransition.active && viewState == 1)
    {
        const float b = TacticalBlend();
        // The height under the focus passes from the leader's to one shared by the party, so one
        // member's steps on uneven ground move the tactical view less.
        base.z = (1.0f - b) * base.z + b * tacticalGroundHeight;
    }
    focusPoint = base;
    SetStreamFocusPosition(focusPoint);
    // Stored last, since the pan code above needs the position of the previous frame.
    lastLeaderPosition = leaderPosition;
}

void CameraControllerExplore::UpdateTacticalGroundHeight(float frameSeconds, const std::vector<PartyEntry>& party)
{
    // An empty party would divide by zero below; the last height is kept instead.
    if (party.empty())
        return;
    float highest = -std::numeric_limits<float>::max();
    float sum = 0.0f;
    for (const PartyEntry& member : party)
    {
        const float z = member.creature->GetPositionValue().z;
        highest = std::max(highest, z);
        sum += z;
    }
    // The mean height is used unless it lies too far beneath the highest member. For heights 0, 0
    // and 6 the mean is 2; if the drop were 3, the target would be 3.
    const float target = std::max(highest - TacticalGroundDrop, sum / static_cast<float>(party.size()));
    tacticalGroundHeight = CameraApproach(tacticalGroundHeight, target, frameSeconds, TacticalGroundSeconds);
}

void CameraControllerExplore::UpdatePan(float frameSeconds, CCCreature& leader, const std::vector<PartyEntry>& party)
{
    // Eased in the normal view too, so the height is already near its target when the tactical
    // view begins.
    UpdateTacticalGroundHeight(frameSeconds, party);
    if (leaderTransition.active)
        return;
    if (zoomValue > zoomMin)
    {
        // Panning belongs to the outermost zoom; zooming in goes back to the leader.
        if ((panOffset + dragOffset).LengthSquared() != 0.0f)
            RecentreOnLeader(leader);
        return;
    }
    const bool onScreen = IsPartyOnScreen(leader, party, nullptr);
    // With the party out of sight the view is driven back and the player's panning is not read
    // until someone shows again.
    ReturnToParty(frameSeconds, onScreen, party);
    if (!onScreen)
        return;

    // Flattening keeps panning level however steeply the camera looks down. Forward crossed with
    // up gives right: (0, 1, 0) with (0, 0, 1) is (1, 0, 0).
    panForward = Math::Vector3f::Normalize(ExploreFlat(GetRig().orientation.GetYAxis()));
    panRight = Math::Vector3f::Cross(panForward, Math::Vector3f(0.0f, 0.0f, 1.0f));

    float yaw = 0.0f;
    float pitch = 0.0f;
    float zoom = 0.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    bool panActive = false;
    // Only the pan outputs are used here; yaw, pitch and zoom were applied by UpdateBase earlier
    // in the frame.
    ReadCameraInput(yaw, pitch, zoom, frameSeconds, &panX, &panY, &panActive);
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    // Mouse-look has priority: while it is held there is no panning, and the party is merely kept
    // in view.
    if (!input.IsActionActive(ControlModeAction) && (input.IsActionActive(PanModeAction) || panActive))
        PanStep(frameSeconds, panX, panY, panActive, leader, party);
    else
        KeepPartyInView(leader, party);
}

void CameraControllerExplore::RecentreOnLeader(const CCCreature& leader)
{
    const Math::Vector3f to = leader.GetPositionValue();
    const float d = Math::Vector3f::Distance(focusPoint, to);
    // A short way back is eased. For a longer one no transition starts, and clearing the offsets
    // lets the focus jump to the leader.
    if (d <= RecentreDistance)
        leaderTransition.Init(focusPoint, to, ExploreEaseSeconds(d, RecentreDistance));
    dragOffset = {0.0f, 0.0f, 0.0f};
    panOffset = {0.0f, 0.0f, 0.0f};
}

void CameraControllerExplore::ReturnToParty(float frameSeconds, bool partyOnScreen, const std::vector<PartyEntry>& party)
{
    // A pan offset this small counts as being back, and the speed is cleared so that a later
    // return starts from rest.
    if (panOffset.LengthSquared() < 1e-6f)
    {
        panReturnSpeed = 0.0f;
        return;
    }
    const CCCreature* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const PartyEntry& member : party)
    {
        // Compared by squared distance on the flat, which gives the same order without a square
        // root.
        const float d = ExploreFlat(member.creature->GetPositionValue() - focusPoint).LengthSquared();
        if (d < best)
        {
            best = d;
            nearest = member.creature;
        }
    }
    if (!nearest)
        return;
    // Out of sight the return speeds up frame by frame; once someone shows it brakes to zero, so
    // the view glides to a stop.
    if (partyOnScreen)
        panReturnSpeed = std::max(panReturnSpeed - ReturnBraking * frameSeconds, 0.0f);
    else
        panReturnSpeed += ReturnAcceleration * frameSeconds;
    if (panReturnSpeed > 0.0f)
        panOffset += Math::Vector3f::Normalize(nearest->GetPositionValue() - focusPoint) * (panReturnSpeed * frameSeconds);
}

void CameraControllerExplore::PanStep(float frameSeconds, float panX, float panY, bool panActive, CCCreature& leader,
                                      const std::vector<PartyEntry>& party)
{
    Graphics::PinholeCamera camera;
    if (!GetScreenCamera(camera))
        return;
    // The move is tried on copies and taken over only if the party stays visible and the camera
    // has room.
    Math::Vector3f candidatePan = panOffset;
    Math::Vector3f candidateDrag = dragOffset;
    int32_t cursorX = -1;
    int32_t cursorY = -1;
    Ydrin::GetInput().GetActionPoint(CursorPositionAction, cursorX, cursorY);

    if (panX != 0.0f || panY != 0.0f)
    {
        if (panActive)
            candidatePan += panRight * (panX * PanSpeed * frameSeconds) + panForward * (panY * PanSpeed * frameSeconds);
        else
        {
            // The anchor stays fixed for the length of a drag. It is set off from the cursor by
            // this frame's pan values: a cursor at 400 and a value of 5 give 395.
            if (!HasDragAnchor())
            {
                dragAnchorX = cursorX - static_cast<int32_t>(panX);
                dragAnchorY = cursorY - static_cast<int32_t>(panY);
            }
            // Both rays go through the same camera, so the gap between their ground points is the
            // whole drag since the anchor. It replaces dragOffset instead of being added to it.
            Math::Vector3f cursorOrigin;
            Math::Vector3f cursorDirection;
            Math::Vector3f anchorOrigin;
            Math::Vector3f anchorDirection;
            Math::Vector3f cursorHit;
            Math::Vector3f anchorHit;
            // A ray along the ground or away from it has no usable hit: the drag keeps what it
            // had this frame rather than jumping to infinity or the wrong side.
            if (camera.ScreenRay(static_cast<float>(cursorX), static_cast<float>(cursorY), cursorOrigin,
                                 cursorDirection) &&
                camera.ScreenRay(static_cast<float>(dragAnchorX), static_cast<float>(dragAnchorY), anchorOrigin,
                                 anchorDirection) &&
                ExploreHitGroundPlane(cursorOrigin, cursorDirection, focusPoint.z, cursorHit) &&
                ExploreHitGroundPlane(anchorOrigin, anchorDirection, focusPoint.z, anchorHit))
                candidateDrag = anchorHit - cursorHit;
        }
    }
    // The focus stays put while the leader walks.
    candidatePan += ExploreFlat(lastLeaderPosition - leader.GetPositionValue());

    const Math::Vector3f total = candidatePan + candidateDrag;
    if (IsPartyOnScreen(leader, party, &total) && IsPanPositionClear(total))
    {
        dragOffset = candidateDrag;
        panOffset = candidatePan;
        return;
    }
    // Refused: the drag made so far is kept, and a new one starts at the cursor.
    dragAnchorX = cursorX;
    dragAnchorY = cursorY;
    // The sum of both offsets is unchanged by this, so a refused move causes no jump. The leader's
    // own step is not made up for either, so the focus goes along with him.
    panOffset += dragOffset;
    dragOffset = {0.0f, 0.0f, 0.0f};
}

bool CameraControllerExplore::IsPanPositionClear(const Math::Vector3f& total) const
{
    if (indoor)
        return true;
    const GameCamera& rig = GetRig();
    // The camera is tested at its present position moved by the change in offset: with a total of
    // 5 against a present 2, that is 3 further on.
    return rig.IsPositionFree(total - (panOffset + dragOffset) + rig.position, false);
}

bool CameraControllerExplore::IsPartyOnScreen(CCCreature& leader, const std::vector<PartyEntry>& party,
                                              const Math::Vector3f* shift) const
{
    Graphics::PinholeCamera camera;
    if (!GetScreenCamera(camera))
        return false;
    Math::Vector3f s(0.0f, 0.0f, 0.0f);
    // Stands in for moving the camera: the creatures are shifted the opposite way. With the leader
    // at 0, the focus at 2 and a total of 5, they are tested 3 units back.
    if (shift)
        s = ExploreFlat(focusPoint - (leader.GetPositionValue() + *shift));
    // A shift of almost zero has no direction to normalise, so the allowance is dropped with it.
    const Math::Vector3f dir = s.LengthSquared() > 1e-12f ? Math::Vector3f::Normalize(s) : Math::Vector3f(0.0f, 0.0f, 0.0f);
    const auto shows = [&](CCCreature& member) {
        // Pushing a body further by its radius and an allowance makes it count as gone a little
        // early, before the last of it leaves the screen.
        const Math::Vector3f offset = s + dir * (member.GetRadius() + BodyAllowance);
        return OnScreen::IsObjectOnScreen(camera, member, &offset, 0, 0);
    };
    // One visible member is enough, and the leader is tried first.
    if (shows(leader))
        return true;
    return std::any_of(party.begin(), party.end(),
                       [&](const PartyEntry& member) { return member.creature != &leader && shows(*member.creature); });
}

void CameraControllerExplore::KeepPartyInView(CCCreature& leader, const std::vector<PartyEntry>& party)
{
    // A drag that has ended is merged into the pan offset, so the view stays where it was and the
    // next drag takes a new anchor.
    if (HasDragAnchor())
    {
        panOffset += dragOffset;
        dragOffset = {0.0f, 0.0f, 0.0f};
        ClearDragAnchor();
    }
    Graphics::PinholeCamera camera;
    const bool hasCamera = GetScreenCamera(camera);
    // The leader's last step reversed; adding it to the pan offset holds the focus still in the
    // world while he walks.
    const Math::Vector3f r = ExploreFlat(lastLeaderPosition - leader.GetPositionValue());
    const bool leaderShows = hasCamera && OnScreen::IsObjectOnScreen(camera, leader, nullptr, 0, 0);
    bool hold = !leaderShows;
    if (hasCamera && IsHostileOnScreen(leader, party))
    {
        // A margin applies only along an axis on which the leader moved, so walking straight ahead
        // does not tighten the sides.
        const int32_t mx = Math::Dot(r, panRight) != 0.0f
                               ? static_cast<int32_t>(static_cast<float>(camera.viewportWidth) * KeepInViewMargin)
                               : 0;
        const int32_t my = Math::Dot(r, panForward) != 0.0f
                               ? static_cast<int32_t>(static_cast<float>(camera.viewportHeight) * KeepInViewMargin)
                               : 0;
        const bool allShow = std::all_of(party.begin(), party.end(), [&](const PartyEntry& member) {
            return !member.controlled || OnScreen::IsObjectOnScreen(camera, *member.creature, nullptr, mx, my);
        });
        // With an enemy in view the picture is held still as long as the controlled members fit
        // well inside it.
        if (allShow)
            hold = true;
    }
    if (hold)
        panOffset += r;
    const Math::Vector3f f = ExploreFlat(focusPoint - leader.GetPositionValue());
    // The offset may not exceed the real gap. With the focus at 10 and an offset of 10, a leader
    // stepping from 0 to 1 cuts it to 9 and the focus stays; stepping to -1 leaves 10, and the
    // focus follows to 9.
    if (panOffset.LengthSquared() > f.LengthSquared())
        panOffset = f;
}

bool CameraControllerExplore::IsHostileOnScreen(CCCreature& leader, const std::vector<PartyEntry>& party) const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const Client::IFactionTable* factions = app ? app->GetFactionTable() : nullptr;
    Graphics::PinholeCamera camera;
    if (!factions || !GetScreenCamera(camera))
        return false;
    std::vector<ObjectId> seen;
    for (const PartyEntry& member : party)
    {
        for (const ObjectId id : member.creature->GetPerceivedCreatures())
        {
            // Several members often perceive the same creature; it is listed once so that it is
            // tested once.
            if (std::find(seen.begin(), seen.end(), id) == seen.end())
                seen.push_back(id);
        }
    }
    const int32_t mx = static_cast<int32_t>(static_cast<float>(camera.viewportWidth) * HostileMargin);
    const int32_t my = static_cast<int32_t>(static_cast<float>(camera.viewportHeight) * HostileMargin);
    return std::any_of(seen.begin(), seen.end(), [&](ObjectId id) {
        // An id may no longer have a creature behind it, so this is checked before anything is
        // asked of it. Hostility is judged toward the leader alone.
        CCCreature* other = CCCreature::Find(id);
        return other && other->GetFadeTarget() != 0 && factions->AreCreaturesHostile(leader.GetId(), id) != 0 &&
               OnScreen::IsObjectOnScreen(camera, *other, nullptr, mx, my);
    });
}

// --- statistics ----------------------------------------------------------------------------------

void CameraControllerExplore::SampleStatistics(float frameSeconds)
{
    sampleTimer += frameSeconds;
    if (sampleTimer < SampleSeconds)
        return;
    // The timer restarts before the mode is checked, so time in other modes uses up the interval
    // without leaving a sample.
    sampleTimer = 0.0f;
    const int32_t mode = CurrentGameMode();
    if (mode != GameModeNumber::Explore && mode != GameModeNumber::Combat)
        return;
    ++allSamples;
    // Zooms below zero are only counted; the others go into the average, so the average describes
    // zoomed-in play alone.
    if (zoomValue < 0.0f)
        ++zoomedOutSamples;
    else
    {
        zoomSum += zoomValue;
        ++zoomSamples;
    }
}

void CameraControllerExplore::SendStatistics()
{
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    // No samples means no message, which also keeps the averages from dividing by zero.
    if (zoomSamples > 0)
    {
        YDBase::YDString text;
        text.Format(u"%0.4f", static_cast<double>(zoomSum / static_cast<float>(zoomSamples)));
        online.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("GCMD"), text, 0);
    }
    if (allSamples > 0)
    {
        YDBase::YDString text;
        // The share of zoomed-out samples in percent: 25 of 200 is sent as 12.5.
        text.Format(u"%1.1f",
                    static_cast<double>(static_cast<float>(zoomedOutSamples) / static_cast<float>(allSamples) * 100.0f));
        online.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("GCTP"), text, 0);
    }
    // Everything starts over even if nothing was sent, so successive reports do not overlap.
    sampleTimer = 0.0f;
    zoomSum = 0.0f;
    zoomSamples = 0;
    zoomedOutSamples = 0;
    allSamples = 0;
}
