/*
 * Turns one frame of player input into yaw, pitch and zoom inputs for the camera rig. UpdateBase
 * runs the frame: it carries out a pending snap, eases the look height, reads the input through
 * ReadCameraInput, moves zoomValue by that input or by a run toward a bound, and hands the result
 * to the rig as a fraction of the zoom range. Zoom steps gathered between frames wait in
 * zoomCommand and are cleared at the end of the frame, after the input has read them. The followed
 * creature is kept by id and looked up at each use, so not finding it is an ordinary case.
 */
#include "gamemodes/camera/CameraControllerBase.h"

#include "base/app/IPlatform.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/Angles.h"
#include "client/CClientOptions.h"
#include "client/GameLayerServices.h"
#include "client/options/DebugOptions.h"
#include "gamemodes/camera/GameCamera.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <cmath>

namespace
{
// An option that the debug options do not hold yields the fallback, so its absence leaves the
// default in force.
float CameraDebugOptionValue(CClientOptions& options, const char16_t* name, float fallback)
{
    SmartData::IAttribute* value = options.GetDebugOptions().Find(YDBase::YDString(name));
    return value ? value->AsFloat() : fallback;
}
}

float CameraApproach(float value, float target, float frameSeconds, float timeConstant)
{
    const float d = std::fabs(target - value);
    if (d < 1e-6f)
        return target;
    // The step is a share of the distance left, so the motion slows near the target: from 0 to 1
    // with a frame of 0.015 s and a constant of 0.15 s it is 0.1, then 0.09. The cap at d keeps a
    // long frame from overshooting.
    const float step = std::min(d * frameSeconds / timeConstant, d);
    return value + (target > value ? step : -step);
}

CameraInputOptions CameraInputOptions::FromLiveOptions()
{
    CameraInputOptions options;
    CClientOptions* live = GetLiveClientOptions();
    if (!live)
        return options;
    options.mouseSensitivity = live->GetFloat(u"MouseSensitivity");
    options.mouseZoomSensitivity = live->GetFloat(u"MouseZoomSensitivity");
    options.invertX = live->GetBool(u"InvertXAxis");
    options.invertY = live->GetBool(u"InvertYAxis");
    options.screenEdgePanning = live->GetBool(u"ScreenEdgePanning");
    // The struct's own defaults go in as fallbacks for the debug options, so these fields must
    // still be untouched here.
    options.delayLookSeconds = CameraDebugOptionValue(*live, u"DelayCameraLookTime", options.delayLookSeconds);
    options.delayLookPixels = static_cast<int32_t>(
        std::trunc(CameraDebugOptionValue(*live, u"DelayCameraLookOffset", static_cast<float>(options.delayLookPixels))));
    options.screenEdgePixels = static_cast<int32_t>(
        CameraDebugOptionValue(*live, u"ScreenEdgePanningPixels", static_cast<float>(options.screenEdgePixels)));
    return options;
}

CameraControllerBase::CameraControllerBase(GameCamera& rig) : m_rig(rig)
{
}

CameraControllerBase::~CameraControllerBase() = default;

CameraInputOptions CameraControllerBase::GetInputOptions() const
{
    return m_optionsOverride ? *m_optionsOverride : CameraInputOptions::FromLiveOptions();
}

// --- followed creature -------------------------------------------------------------------------

void CameraControllerBase::SetFollowedCreature(ObjectId creature)
{
    if (creature == followedCreatureId)
        return;
    // Both lookups come before the id is replaced, or the old creature could no longer be found.
    // The id is stored before the callback, so GetFollowedCreature already answers with the new
    // creature inside it.
    CCCreature* newCreature = CCCreature::Find(creature);
    CCCreature* oldCreature = CCCreature::Find(followedCreatureId);
    followedCreatureId = creature;
    OnFollowTargetChanged(newCreature, oldCreature);
}

CCCreature* CameraControllerBase::GetFollowedCreature() const
{
    return CCCreature::Find(followedCreatureId);
}

float CameraControllerBase::HeadHeightOf(CCCreature& creature) const
{
    return creature.GetHeadHeight(liveHeightSet.count(creature.GetId()) != 0);
}

// --- zoom ----------------------------------------------------------------------------------------

float CameraControllerBase::GetZoomRange() const
{
    // The sum of the magnitudes is the true width only while zoomMin is at or below zero and
    // zoomMax at or above it; ZoomFractionOf rests on the same condition.
    return std::fabs(zoomMin) + std::fabs(zoomMax);
}

float CameraControllerBase::ZoomFractionOf(float value) const
{
    const float range = GetZoomRange();
    // With bounds of -1 and 1, a value of 0.5 gives (1 + 0.5) / 2 = 0.75. An empty range gives 0
    // instead of a division by zero.
    return range > 0.0f ? (std::fabs(zoomMin) + value) / range : 0.0f;
}

float CameraControllerBase::GetRigZoomValue() const
{
    // Reverses ZoomFractionOf for the rig's own zoom: 0.75 between -1 and 1 gives 0.5. While the
    // rig is still moving this differs from zoomValue, which is where the zoom is heading.
    return (1.0f - m_rig.zoom) * zoomMin + m_rig.zoom * zoomMax;
}

void CameraControllerBase::ApplyZoomInput(float delta)
{
    // A raised blocked flag must reach ClampZoom even without input, because that is where
    // overrides react to it and where it is cleared.
    if (delta == 0.0f && !blockedFlag)
        return;
    const float scaled = delta * zoomStep;
    zoomValue += scaled;
    ClampZoom(scaled);
}

void CameraControllerBase::SetZoomValue(float value)
{
    // Goes past ClampZoom on purpose of the value alone: no training step is signalled and the
    // blocked flag stays as it was.
    zoomValue = std::clamp(value, zoomMin, zoomMax);
}

void CameraControllerBase::ClampZoom(float delta)
{
    zoomValue = std::clamp(zoomValue, zoomMin, zoomMax);
    // The delta only tells the direction here; the caller has already added it to zoomValue.
    if (zoomValue == zoomMax || delta > 0.0f)
    {
        if (Client::ITrainingState* training = Client::GetTrainingState())
            training->SignalTrainingStep(ZoomTrainingStep);
    }
    // The flag serves for one clamp. An override that reacts to it has to look before calling this
    // base version.
    blockedFlag = false;
}

// --- placement -----------------------------------------------------------------------------------

void CameraControllerBase::Activate()
{
    m_rig.SetZoom(GetZoomFraction());
}

void CameraControllerBase::SnapBehindFollowed()
{
    SetYawBehindCreature(followedCreatureId);
}

Math::Vector3f CameraControllerBase::GetLookOffset() const
{
    return {0.0f, 0.0f, lookHeight};
}

void CameraControllerBase::SetYawBehindCreature(ObjectId creature)
{
    const CCCreature* found = CCCreature::Find(creature);
    if (!found)
        return;
    const Math::Vector4f& facing = found->GetFacing();
    // The quarter turns added here can push the angle past a full circle, so it is brought back
    // into 0 to 360: a heading of 180 gives 450, then 90.
    float degrees = Math::HeadingDegrees(Math::Vector3f(facing.x, facing.y, 0.0f)) + 270.0f;
    while (degrees >= 360.0f)
        degrees -= 360.0f;
    while (degrees < 0.0f)
        degrees += 360.0f;
    m_rig.SetYaw(degrees * DegreesToRadians);
}

Math::Vector3f CameraControllerBase::GetOrbitOffset() const
{
    // The distance is the one for zoom 0, whatever the current zoom is; only the angles are the
    // rig's present ones.
    return Math::FromSpherical(zoom0Distance, m_rig.yaw, m_rig.pitch);
}

Math::Vector3f CameraControllerBase::GetDesiredCameraPosition() const
{
    const CCCreature* followed = GetFollowedCreature();
    // Without a followed creature the result is the world origin, not the last known position.
    if (!followed)
        return {0.0f, 0.0f, 0.0f};
    return followed->GetPositionValue() + GetLookOffset() + GetOrbitOffset();
}

void CameraControllerBase::UpdateLookHeight(float frameSeconds)
{
    CCCreature* followed = GetFollowedCreature();
    // With nobody to follow the height sinks smoothly to 0 instead of dropping at once.
    const float target = followed ? HeadHeightOf(*followed) : 0.0f;
    lookHeight = CameraApproach(lookHeight, target, frameSeconds, LookHeightSeconds);
}

// --- the frame -----------------------------------------------------------------------------------

void CameraControllerBase::Update(float frameSeconds)
{
    UpdateBase(frameSeconds);
}

void CameraControllerBase::UpdateBase(float frameSeconds)
{
    // The snap comes before the input is read, so this frame's input already acts on the turned
    // view. The request is used up even if no creature was found to snap behind.
    if (snapPending)
    {
        SnapBehindFollowed();
        snapPending = false;
    }
    UpdateLookHeight(frameSeconds);
    float yaw = 0.0f;
    float pitch = 0.0f;
    float zoom = 0.0f;
    ReadCameraInput(yaw, pitch, zoom, frameSeconds);
    // Taken before the pitch is dropped below, so a tilt counts as activity even in zoom mode 1,
    // where it has no effect.
    inputActive = yaw != 0.0f || pitch != 0.0f || zoom != 0.0f;
    if (rigZoomMode == 1)
        pitch = 0.0f;
    m_rig.zoomMode = rigZoomMode;
    m_rig.yawInput = -yaw;
    m_rig.pitchInput = -pitch;

    // The marker is compared exactly, so a caller ends a run by storing NoZoomTarget itself, not a
    // value near it.
    if (zoomTarget == NoZoomTarget)
    {
        m_zoomRunDirection = 0;
        ApplyZoomInput(zoom);
    }
    else
    {
        // The run takes the target's side once, when it starts, and ends only at a bound: deciding
        // again every frame would turn it back and forth across the target for ever.
        if (m_zoomRunDirection == 0)
            m_zoomRunDirection = zoomValue < zoomTarget ? 1 : -1;
        // The run covers one zoom unit per second, so going from -1 to 1 takes about two seconds.
        // The player's zoom input is not applied meanwhile.
        zoomValue += static_cast<float>(m_zoomRunDirection) * frameSeconds;
        // The test is strict: landing exactly on a bound lets the run go on for one more frame,
        // which oversteps, is clamped back and ends it.
        if (zoomValue > zoomMax || zoomValue < zoomMin)
        {
            zoomValue = std::clamp(zoomValue, zoomMin, zoomMax);
            zoomTarget = NoZoomTarget;
            m_zoomRunDirection = 0;
        }
    }
    m_rig.SetZoom(GetZoomFraction());
    // The target is refreshed each frame because the followed creature and the orbit angles may
    // have changed since the last one.
    if (m_rig.HasBehaviour(CameraBehaviourKind::MoveTo, 0))
        m_rig.SetMoveTarget(GetDesiredCameraPosition());
    // Cleared only after ReadCameraInput has seen the steps; clearing earlier would lose wheel
    // clicks made between two frames.
    ClearZoomCommand();
}

// The axis actions come first; only when both are zero do mouse drag, zoom actions, gathered steps
// and turn keys get their say, in that order for zoom. Inversion and the pitch keys follow, and
// the screen-edge test comes last. The drag state and the turn ramp are members that carry over
// from call to call, so a call is more than a plain query.
void CameraControllerBase::ReadCameraInput(float& yaw, float& pitch, float& zoom, float frameSeconds, float* panX,
                                           float* panY, bool* panActive)
{
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    const CameraInputOptions options = GetInputOptions();
    // Both pan pointers are needed; with one of them null no panning is read at all.
    const bool panOutputs = panX && panY;

    if (panOutputs)
    {
        const bool up = input.IsActionActive(PanUpAction);
        const bool down = input.IsActionActive(PanDownAction);
        const bool left = input.IsActionActive(PanLeftAction);
        const bool right = input.IsActionActive(PanRightAction);
        if (panActive)
            *panActive = up || down || left || right;
        *panX = left ? -1.0f : (right ? 1.0f : 0.0f);
        *panY = up ? 1.0f : (down ? -1.0f : 0.0f);
    }

    yaw = input.GetActionValue(YawAxisAction);
    pitch = 0.0f;
    zoom = input.GetActionValue(ZoomAxisAction);

    // Deltas are cut to whole counts, so a movement of less than one count is dropped.
    const auto delta = [&input](int32_t action) { return static_cast<int32_t>(input.GetActionDelta(action)); };
    int32_t dx = 0;
    int32_t dy = 0;
    const bool mode = input.IsActionActive(ControlModeAction);
    const bool pan = input.IsActionActive(PanModeAction);
    const bool suppressZoom = input.IsActionActive(SuppressZoomAction);

    // Mouse-look starts at once for panning and for looking while running; otherwise, where a
    // delay rule is on, only once the button was held long enough or the mouse travelled far
    // enough, so that a click on the world does not turn the camera.
    if ((mode || pan) && dragging == 0)
    {
        // A value of zero or less turns a rule off. With the defaults, 0 s and 30 pixels, only the
        // travel rule is on.
        const bool timeRule = options.delayLookSeconds > 0.0f;
        const bool travelRule = options.delayLookPixels > 0;
        if (pan || input.IsActionActive(LookAndRunForwardAction) || (!timeRule && !travelRule))
            dragging = 1;
        else
        {
            dragSeconds += frameSeconds;
            if (mode)
            {
                // The travel is a signed sum, so movement back and forth cancels: 20 and then -15
                // leaves 5. With a limit of 30, a sum of 30 is not enough and 31 starts the drag.
                dragTravel += delta(ModeYawAction);
                if (!VerticalDragZooms())
                    dragTravel += delta(ModePitchAction);
                if (!suppressZoom)
                    dragTravel += delta(ModeZoomAction);
            }
            if ((timeRule && dragSeconds > options.delayLookSeconds) ||
                (travelRule && (dragTravel < -options.delayLookPixels || dragTravel > options.delayLookPixels)))
                dragging = 1;
        }
        if (dragging == 1)
        {
            // The measures start from zero for the next hold; left standing, they would let it
            // turn the camera at once.
            dragSeconds = 0.0f;
            dragTravel = 0;
        }
    }

    Ydrin::IPlatform* platform = Ydrin::IPlatform::Get();
    // Letting go of the control mode frees the cursor. The drag itself goes on while the pan
    // action is held, since panning uses the same state.
    if (dragging == 1 && !mode)
    {
        if (platform)
            platform->UnlockCursor();
        if (!pan)
        {
            dragging = 0;
            dragSeconds = 0.0f;
            dragTravel = 0;
        }
    }

    if (dragging == 1)
    {
        if (mode)
        {
            dx = delta(ModeYawAction);
            if (!VerticalDragZooms())
                dy = delta(ModePitchAction);
            // Unless zoom is suppressed, this delta replaces the pitch delta read above. Whether
            // dy then tilts or zooms is decided further down by VerticalDragZooms.
            if (!suppressZoom)
                dy = delta(ModeZoomAction);
            if (platform)
                platform->LockCursor();
        }
        else if (pan && (!panActive || !*panActive) && panOutputs)
        {
            *panX = -input.GetActionDelta(PanHorizontalAction);
            *panY = -input.GetActionDelta(PanVerticalAction);
        }
    }

    // The lower limit on the frame time protects the division that follows.
    if (yaw == 0.0f && zoom == 0.0f && frameSeconds > 1e-6f)
    {
        // Turns counts per frame into a rate measured against a 50 ms frame, so turning speed does
        // not depend on the frame rate. At sensitivity 1, 20 counts in 0.05 s and 10 counts in
        // 0.025 s both give 0.8.
        const float s = 0.05f / frameSeconds;
        const float k = options.mouseSensitivity * 0.04f;
        yaw = std::clamp(static_cast<float>(dx) * k * s, -MaxDragRate, MaxDragRate);
        if (dy != 0)
        {
            const float v = std::clamp(static_cast<float>(dy) * k * s, -MaxDragRate, MaxDragRate);
            if (VerticalDragZooms())
                zoom = -v;
            else
                pitch = v;
        }
        else if (input.IsActionActive(ZoomInAction))
            zoom = options.mouseZoomSensitivity * frameSeconds * 5.0f;
        else if (input.IsActionActive(ZoomOutAction))
            zoom = -options.mouseZoomSensitivity * frameSeconds * 5.0f;
        else
            zoom = static_cast<float>(zoomCommand);

        if (yaw == 0.0f)
        {
            // A held turn key starts at 0.1 and grows by 3 per second, reaching full speed after
            // about 0.3 s. The clamp ranges exclude the other sign, so reversing from 1 to the
            // left begins at -0.1 again.
            const bool turnLeft = input.IsActionActive(TurnLeftAction);
            const bool turnRight = input.IsActionActive(TurnRightAction);
            if (dragging == 1)
                turnRamp = 0.0f;
            else if (turnLeft)
                turnRamp = std::clamp(turnRamp - TurnRampPerSecond * frameSeconds, -1.0f, -TurnRampStart);
            else if (turnRight)
                turnRamp = std::clamp(turnRamp + TurnRampPerSecond * frameSeconds, TurnRampStart, 1.0f);
            else
                turnRamp = 0.0f;
            if (dragging != 1 && (turnLeft || turnRight))
                yaw = turnRamp;
        }
    }
    else
    {
        // Cubing keeps the sign but softens small deflections: at sensitivity 1, half deflection
        // gives 0.125 * 1.25, about 0.16, and full deflection 1.25.
        yaw = yaw * yaw * yaw * 1.25f * options.mouseSensitivity;
        zoom = zoom * zoom * zoom * 4.0f * options.mouseSensitivity;
        pitch *= options.mouseSensitivity;
    }

    // While the player turns the view by hand, the rig's own yaw follow is switched off so that
    // the two do not pull against one another.
    if (dragging == 1 || SuppressesYawFollow())
    {
        m_rig.yawFollowDelay = -1.0f;
        m_rig.yawFollowsPosition = false;
    }
    if (options.invertX)
        yaw = -yaw;
    if (options.invertY)
        pitch = -pitch;
    // Applied after the inversion, so the pitch keys keep their direction whatever the invert
    // option says.
    if (input.IsActionActive(IncreasePitchAction))
        pitch += PitchKeyStep;
    else if (input.IsActionActive(DecreasePitchAction))
        pitch -= PitchKeyStep;

    // The screen edge is tested only when no pan key and no pan action is active, so it cannot
    // overrule a deliberate pan.
    const int32_t band = options.screenEdgePixels;
    if (panOutputs && panActive && !*panActive && options.screenEdgePanning && band > 0 && !pan && platform)
    {
        int32_t cursorX = -1;
        int32_t cursorY = -1;
        input.GetActionPoint(CursorPositionAction, cursorX, cursorY);
        // Both coordinates start at -1, and one that is still -1 means there is no cursor position
        // to test.
        if (cursorX == -1 || cursorY == -1)
        {
            *panActive = false;
            *panX = 0.0f;
            *panY = 0.0f;
            return;
        }
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        platform->GetClientArea(x, y, width, height);
        // For a client area starting at 0 and 800 wide with a band of 1, the left edge is x = 0
        // and the right edge x = 799. A cursor beyond the area counts as on the edge.
        const bool top = cursorY < y + band;
        const bool bottom = cursorY > y + height - band - 1;
        const bool left = cursorX < x + band;
        const bool right = cursorX > x + width - band - 1;
        *panActive = top || bottom || left || right;
        *panX = left ? -1.0f : (right ? 1.0f : 0.0f);
        *panY = top ? 1.0f : (bottom ? -1.0f : 0.0f);
    }
}

// --- zoom steps ------------------------------------------------------------------------------

void CameraControllerBase::UpdateZoomSteps()
{
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    const bool continuous = input.IsActionActive(ZoomInAction) || input.IsActionActive(ZoomOutAction);
    // A held zoom action of either direction discards the gathered steps, so clicks are not added
    // on top of the continuous zoom.
    m_frameZoomSteps = continuous ? 0 : zoomCommand;
    ClearZoomCommand();
}

void CameraControllerBase::AddZoomInStep()
{
    // Steps of opposite directions share one counter and cancel: two in and one out leave 1.
    if (!Ydrin::GetInput().IsActionActive(ZoomInAction))
        ++zoomCommand;
}

void CameraControllerBase::AddZoomOutStep()
{
    if (!Ydrin::GetInput().IsActionActive(ZoomOutAction))
        --zoomCommand;
}

// --- the rig's steering values -----------------------------------------------------------------

float CameraControllerBase::GetYaw() const
{
    return m_rig.GetHeading();
}

float CameraControllerBase::GetFollowTimer() const
{
    return m_rig.yawFollowDelay;
}

void CameraControllerBase::SetFollowTimer(float seconds)
{
    m_rig.yawFollowDelay = seconds;
}

bool CameraControllerBase::IsFollowing() const
{
    return m_rig.yawFollowsPosition;
}

void CameraControllerBase::SetFollowing(bool following)
{
    m_rig.yawFollowsPosition = following;
}
