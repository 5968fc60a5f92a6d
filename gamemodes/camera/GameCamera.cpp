/*
 * Drives a camera rig from a list of pooled behaviour records kept in ascending channel order.
 * Each Update runs the list in fixed sub-steps that write rigPosition, orientation and fov, then
 * handles collision, places the visible position by sliding rigPosition toward the orbit target by
 * pullIn, fades objects near the lens, eases the pull out again and steps the shake. The start
 * methods add or replace a record and the step functions read its generic value and vector fields,
 * so each pair must agree on what a field holds. Yaw and pitch input lasts for one Update and has
 * to be set again before the next.
 */
#include "gamemodes/camera/GameCamera.h"

#include "base/math/Angles.h"
#include "base/math/MathConstants.h"
#include "base/threads/ScopedLock.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "gamemodes/camera/CameraControllerBase.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float CameraRadiansToDegrees = 57.295826f;
constexpr float CameraPi = 3.14159265f;
constexpr float CameraTwoPi = 6.2831853f;

// Which behaviours of one channel cannot run together: a new record replaces the first record of
// its channel when their masks overlap.
int32_t ConflictMask(int32_t kind)
{
    // Bit 1 stands for the position, bit 2 for the orientation and bit 4 for the field of view.
    // MoveTo and RotateTo give 1 & 2 = 0 and can run side by side, while Orbit and RotateTo give 3
    // & 2 = 2, so the newer one replaces the other. An unknown kind has no bits and conflicts with
    // nothing.
    switch (kind)
    {
    case CameraBehaviourKind::MoveTo:
        return 1;
    case CameraBehaviourKind::RotateTo:
        return 2;
    case CameraBehaviourKind::Orbit:
        return 3;
    case CameraBehaviourKind::LookAt:
        return 2;
    case CameraBehaviourKind::CutscenePath:
        return 7;
    case CameraBehaviourKind::FovTo:
        return 4;
    default:
        return 0;
    }
}

// Easings 0 to 3 over the cosine ramp; any other easing is linear (and its progress stands still).
float CameraEase(float t, int32_t easing)
{
    // Easing 0 lands in the default case: linear, yet still advancing. Easing 2 averages the curve
    // with the straight line. Easing 3 uses the second half of the curve stretched to the full
    // range, so it sets off at speed and settles gently.
    switch (easing)
    {
    case 1:
        return Math::EaseCurve(t);
    case 2:
        return 0.5f * Math::EaseCurve(t) + 0.5f * t;
    case 3:
        return (Math::EaseCurve(0.5f + 0.5f * t) - 0.5f) * 2.0f;
    default:
        return t;
    }
}

// With an easing outside 0 to 3 the progress stays at 0, so the behaviour holds its start value
// and does not finish by itself.
bool CameraEasingAdvances(int32_t easing)
{
    return easing >= 0 && easing <= 3;
}

// Looks the id up anew on each call, so no object pointer is kept from one step to the next. Null
// for an invalid id, an unregistered one or an object that is no CCObject; the orbit and the
// look-at then use their fixed point.
CCObject* PlacedCameraObject(ObjectId id)
{
    if (id == InvalidObjectId)
        return nullptr;
    CGameObject* object = ObjectRegistry::Find(id);
    return object ? object->AsCCObject() : nullptr;
}

float WrapRadians(float angle)
{
    // An infinite angle would never leave the loops below, since taking a full turn off infinity
    // leaves infinity. For a finite one, 3.5 becomes 3.5 - 6.2831853 = -2.7831853.
    if (!std::isfinite(angle))
        return angle;
    while (angle > CameraPi)
        angle -= CameraTwoPi;
    while (angle < -CameraPi)
        angle += CameraTwoPi;
    return angle;
}
}

// --- the pool -------------------------------------------------------------------------------------

CameraBehaviourPool::CameraBehaviourPool(int32_t initialRecords)
{
    Grow(std::max(initialRecords, 1));
}

// Adds a separate block and leaves the earlier ones where they are, so record pointers already
// handed out stay valid. Does not take the lock itself: Acquire calls it while holding it.
void CameraBehaviourPool::Grow(int32_t records)
{
    m_blocks.push_back(std::make_unique<CameraBehaviour[]>(static_cast<size_t>(records)));
    CameraBehaviour* block = m_blocks.back().get();
    m_records.reserve(m_records.size() + static_cast<size_t>(records));
    for (int32_t i = 0; i < records; ++i)
        m_records.push_back(block + i);
}

CameraBehaviour* CameraBehaviourPool::Acquire()
{
    Multithreading::ScopedLock hold(m_lock);
    // The first m_inUse entries of m_records are the ones handed out and the rest are free. When
    // none is free the pool grows by its own size, so the total doubles.
    if (m_inUse == static_cast<int32_t>(m_records.size()))
        Grow(std::max(static_cast<int32_t>(m_records.size()), 1));
    // The record is wiped before it goes out, so a start method may leave fields it does not use
    // at their defaults.
    CameraBehaviour* record = m_records[static_cast<size_t>(m_inUse++)];
    *record = CameraBehaviour{};
    return record;
}

void CameraBehaviourPool::Release(CameraBehaviour* record)
{
    Multithreading::ScopedLock hold(m_lock);
    // Only the part in use is searched, so a pointer that is unknown or already free is ignored.
    // Releasing A from A B C leaves C B in use with A behind them; only the pointers trade places,
    // not the records.
    const auto end = m_records.begin() + m_inUse;
    const auto found = std::find(m_records.begin(), end, record);
    if (found == end)
        return;
    // The last record in use fills the gap and the released one goes behind it.
    std::iter_swap(found, end - 1);
    --m_inUse;
}

int32_t CameraBehaviourPool::GetTotal() const
{
    Multithreading::ScopedLock hold(m_lock);
    return static_cast<int32_t>(m_records.size());
}

int32_t CameraBehaviourPool::GetInUse() const
{
    Multithreading::ScopedLock hold(m_lock);
    return m_inUse;
}

int32_t CameraBehaviourPool::GetBlockAllocations() const
{
    Multithreading::ScopedLock hold(m_lock);
    return static_cast<int32_t>(m_blocks.size());
}

// --- the rig --------------------------------------------------------------------------------------

GameCamera::GameCamera()
{
    m_behaviours.reserve(InitialRecords);
}

GameCamera::~GameCamera()
{
    ClearBehaviours();
}

// Position, orientation, yaw, pitch, pull-in and fades keep their values, so an orbit started
// afterwards takes up the old yaw and pitch.
void GameCamera::Reset()
{
    ClearBehaviours();
    pitchInput = 0.0f;
    yawInput = 0.0f;
    zoom = 0.0f;
    currentDistance = 0.0f;
}

void GameCamera::Update(float frameSeconds)
{
    // A long frame is cut to MaxFrameSeconds, which also bounds the number of sub-steps.
    const float seconds = std::min(frameSeconds, MaxFrameSeconds);
    // The steps begin from the visible place, pull-in included. The pull runs along the line to
    // the target, so the yaw that the orbit measures from here is not changed by it.
    rigPosition = position;

    // Fixed sub-steps keep the springs the same at any frame rate; the last step takes what is
    // left, which may be nothing.
    const int32_t steps = 1 + static_cast<int32_t>(seconds / SubStepSeconds);
    float remaining = seconds;
    // A frame of 2.5 sub-steps runs three: two full ones and a half. A frame of no time still runs
    // one step of zero length, which RotateTo relies on to apply a turn at once.
    for (int32_t i = 0; i < steps; ++i)
    {
        // Rounding can leave the last step a hair below zero; time never runs backward.
        const float step = std::clamp(remaining, 0.0f, SubStepSeconds);
        for (size_t index = 0; index < m_behaviours.size();)
        {
            // A finished behaviour is removed and the next one slides into its index, so the index
            // moves on only when nothing was removed.
            if (StepBehaviour(*m_behaviours[index], step))
                RemoveAt(index);
            else
                ++index;
        }
        remaining -= SubStepSeconds;
    }

    // Mode 1 pulls the camera in front of what blocks it. Mode 3 leaves the camera where it is and
    // tells the receiver on each frame in which the rig's place is not free.
    if (collisionMode == 1)
        SweepTest(seconds);
    else if (collisionMode == 3 && !IsPositionFree(rigPosition, false))
        ReportBlocked();
    // Must follow the sweep, which sets pullIn for this frame, and come before Fade and Release,
    // which both test around the visible position.
    position = rigPosition + GetDirectionToTarget() * pullIn;
    Fade(seconds);
    Release(seconds);
    // Cleared only after all sub-steps, so each of them sees the same input.
    yawInput = 0.0f;
    pitchInput = 0.0f;
    StepShake(seconds);
}

void GameCamera::FillPose(CameraPose& pose) const
{
    pose.position = position;
    pose.orientation = orientation;
    pose.fieldOfViewDegrees = fov;
    pose.offsets[0] = m_shake.offset.x;
    pose.offsets[1] = m_shake.offset.y;
    pose.offsets[2] = m_shake.offset.z;
    pose.offsets[3] = 0.0f;
    // fadeValue carries the zoom in either case; the flag tells whether an orbit is there to drive
    // it.
    pose.hasFadeFlag = HasBehaviour(CameraBehaviourKind::Orbit, 0);
    pose.fadeValue = zoom;
}

// --- behaviour list ---------------------------------------------------------------------------------

int32_t GameCamera::AddBehaviour(int32_t kind, int32_t channel)
{
    // Returns the record's index in the list, good only until the list next changes. Ascending
    // channels set the running order: a look-at on channel 1 runs after the orbit on channel 0 and
    // aims from the place the orbit has just written.
    CameraBehaviour* record = m_pool.Acquire();
    record->kind = kind;
    record->channel = channel;
    for (size_t index = 0; index < m_behaviours.size(); ++index)
    {
        CameraBehaviour* current = m_behaviours[index];
        if (current->channel == channel)
        {
            // Only the first record of the channel is looked at: a move and a turn can share it.
            if ((ConflictMask(current->kind) & ConflictMask(kind)) != 0)
            {
                m_pool.Release(current);
                m_behaviours[index] = record;
            }
            else
                m_behaviours.insert(m_behaviours.begin() + static_cast<std::ptrdiff_t>(index), record);
            return static_cast<int32_t>(index);
        }
        if (current->channel > channel)
        {
            m_behaviours.insert(m_behaviours.begin() + static_cast<std::ptrdiff_t>(index), record);
            return static_cast<int32_t>(index);
        }
    }
    m_behaviours.push_back(record);
    return static_cast<int32_t>(m_behaviours.size() - 1);
}

void GameCamera::RemoveAt(size_t index)
{
    m_pool.Release(m_behaviours[index]);
    m_behaviours.erase(m_behaviours.begin() + static_cast<std::ptrdiff_t>(index));
}

void GameCamera::RemoveBehaviours(int32_t kind, int32_t channel)
{
    for (size_t index = 0; index < m_behaviours.size();)
    {
        if (m_behaviours[index]->kind == kind && m_behaviours[index]->channel == channel)
            RemoveAt(index);
        else
            ++index;
    }
}

// The record still belongs to the pool; the pointer must not be used once the behaviour is removed
// or replaced.
CameraBehaviour* GameCamera::FindBehaviour(int32_t kind, int32_t channel) const
{
    for (CameraBehaviour* record : m_behaviours)
        if (record->kind == kind && record->channel == channel)
            return record;
    return nullptr;
}

void GameCamera::ClearBehaviours()
{
    for (CameraBehaviour* record : m_behaviours)
        m_pool.Release(record);
    m_behaviours.clear();
}

// --- behaviours -----------------------------------------------------------------------------------

void GameCamera::MoveTo(const Math::Vector3f& point, float duration, int32_t easing)
{
    // No record is made for a zero duration, because StepMoveTo divides by it. The visible
    // position is set rather than rigPosition, since the next Update copies it over.
    if (duration == 0.0f || Math::Vector3f::Distance(point, position) < Tiny)
    {
        position = point;
        return;
    }
    CameraBehaviour& record = *m_behaviours[static_cast<size_t>(AddBehaviour(CameraBehaviourKind::MoveTo, 0))];
    // vectorB holds the start and vectorA the end; SetMoveTarget relies on this.
    record.vectorB = position;
    record.vectorA = point;
    record.value1 = 0.0f;
    record.value2 = duration;
    record.mode = easing;
}

// Start and progress stay as they are, so a running move shifts at once by its eased share:
// halfway through, moving the target by 2 moves the rig by 1. False when no move is running.
bool GameCamera::SetMoveTarget(const Math::Vector3f& point)
{
    CameraBehaviour* record = FindBehaviour(CameraBehaviourKind::MoveTo, 0);
    if (!record)
        return false;
    record->vectorA = point;
    return true;
}

void GameCamera::RotateTo(const Math::Quaternion& target, float rate, bool byDuration)
{
    CameraBehaviour& record = *m_behaviours[static_cast<size_t>(AddBehaviour(CameraBehaviourKind::RotateTo, 0))];
    record.orientationStart = orientation;
    record.orientationEnd = target;
    // The rate is a time in seconds when byDuration is set, otherwise a speed in degrees per
    // second.
    record.value1 = rate;
    record.mode = byDuration ? 1 : 0;
    // The update finishes the turn and gives the record back to the pool, so the reference must
    // not be touched afterwards. It is a full Update: the other behaviours step with zero time and
    // the yaw and pitch inputs are used up.
    if (rate == 0.0f)
    {
        // A frame of no time applies it now, so the caller sees the new orientation.
        Update(0.0f);
        return;
    }
    record.value3 = 0.0f;
    // Rounding can take the dot product of two equal orientations just above 1, where acos has no
    // value; the min keeps it in range.
    record.value2 = byDuration ? 0.0f
                               : std::acos(std::min(Math::Dot(orientation, target), 1.0f)) * CameraRadiansToDegrees;
}

void GameCamera::StartOrbit(ObjectId object, const Math::Vector3f& offset, float zoom1Distance, float zoom0Distance,
                            float zoom1Pitch, const Math::Vector3f* fixedTarget)
{
    followedId = object;
    // An invalid id ends the orbit unless a fixed point is given. With both an id and a point, the
    // object is followed and the point takes over once the object cannot be found.
    if (object == InvalidObjectId && !fixedTarget)
    {
        RemoveBehaviours(CameraBehaviourKind::Orbit, 0);
        return;
    }
    // Starting again replaces a running orbit: its speeds drop to zero and its target zoom becomes
    // the zoom now shown. SetOrbitParameters changes the offset and distances without that loss.
    CameraBehaviour& record = *m_behaviours[static_cast<size_t>(AddBehaviour(CameraBehaviourKind::Orbit, 0))];
    record.mode = static_cast<int32_t>(object);
    record.vectorA = offset;
    record.zoom0Distance = zoom0Distance;
    record.recordYaw = yaw;
    record.recordPitch = pitch;
    record.zoom1Distance = zoom1Distance;
    record.zoom1Pitch = zoom1Pitch;
    record.value1 = 0.0f;
    record.value2 = 0.0f;
    record.value3 = zoom;
    record.value4 = 0.0f;
    if (fixedTarget)
        record.fixedTarget = *fixedTarget;
    distance0 = zoom0Distance;
    pitch0 = pitch;
    orbitYaw = yaw;
}

bool GameCamera::SetOrbitParameters(const Math::Vector3f& offset, float zoom1Distance, float zoom0Distance,
                                    float zoom1Pitch, const Math::Vector3f* fixedTarget)
{
    // Stored even when no orbit runs and false is returned.
    distance0 = zoom0Distance;
    CameraBehaviour* record = FindBehaviour(CameraBehaviourKind::Orbit, 0);
    if (!record)
        return false;
    record->vectorA = offset;
    record->zoom1Distance = zoom1Distance;
    record->zoom0Distance = zoom0Distance;
    record->zoom1Pitch = zoom1Pitch;
    if (fixedTarget)
        record->fixedTarget = *fixedTarget;
    return true;
}

void GameCamera::StartLookAt(ObjectId object, const Math::Vector3f& offset, const Math::Vector3f* fixedPoint)
{
    if (object == InvalidObjectId && !fixedPoint)
    {
        RemoveBehaviours(CameraBehaviourKind::LookAt, 1);
        return;
    }
    CameraBehaviour& record = *m_behaviours[static_cast<size_t>(AddBehaviour(CameraBehaviourKind::LookAt, 1))];
    record.mode = static_cast<int32_t>(object);
    record.vectorA = offset;
    if (fixedPoint)
        record.vectorB = *fixedPoint;
}

bool GameCamera::SetLookAtTarget(const Math::Vector3f& offset, const Math::Vector3f* fixedPoint)
{
    CameraBehaviour* record = FindBehaviour(CameraBehaviourKind::LookAt, 1);
    if (!record)
        return false;
    record->vectorA = offset;
    if (fixedPoint)
        record->vectorB = *fixedPoint;
    return true;
}

void GameCamera::StartCutscenePath(const ICutsceneCamera* camera)
{
    // The pointer is kept, not a copy, so the camera must outlive the behaviour.
    m_cutscenePath = camera;
    AddBehaviour(CameraBehaviourKind::CutscenePath, 0);
    // With collision off and the pull-in at zero, the positions of the path reach the view
    // unshifted.
    SetCollisionMode(0, true);
}

void GameCamera::FovTo(float fovDegrees, float duration, int32_t easing)
{
    // Any running change is dropped as well; otherwise its next step would overwrite the value
    // just set.
    if (duration == 0.0f)
    {
        fov = fovDegrees;
        RemoveBehaviours(CameraBehaviourKind::FovTo, 3);
        return;
    }
    CameraBehaviour& record = *m_behaviours[static_cast<size_t>(AddBehaviour(CameraBehaviourKind::FovTo, 3))];
    record.value1 = 0.0f;
    record.value2 = duration;
    // Starts from the field of view shown now, so a new call in the middle of a change carries on
    // without a jump.
    record.value3 = fov;
    record.value4 = fovDegrees;
    record.mode = easing;
}

// --- step functions -------------------------------------------------------------------------------

bool GameCamera::StepBehaviour(CameraBehaviour& record, float step)
{
    // True means finished, and Update then removes the record. An orbit, a look-at and a cutscene
    // path do not finish by themselves; they stay until removed or replaced.
    switch (record.kind)
    {
    case CameraBehaviourKind::MoveTo:
        return StepMoveTo(record, step);
    case CameraBehaviourKind::RotateTo:
        return StepRotateTo(record, step);
    case CameraBehaviourKind::Orbit:
        StepOrbit(record, step);
        return false;
    case CameraBehaviourKind::LookAt:
        StepLookAt(record);
        return false;
    case CameraBehaviourKind::CutscenePath:
        StepCutscenePath();
        return false;
    case CameraBehaviourKind::FovTo:
        return StepFovTo(record, step);
    default:
        return false;
    }
}

bool GameCamera::StepMoveTo(CameraBehaviour& record, float step)
{
    if (CameraEasingAdvances(record.mode))
        record.value1 += step / record.value2;
    if (record.value1 >= 1.0f)
    {
        // The last step sets the exact target, so no rounding from the blend is left over.
        rigPosition = record.vectorA;
        return true;
    }
    const float e = CameraEase(record.value1, record.mode);
    rigPosition = record.vectorB * (1.0f - e) + record.vectorA * e;
    return false;
}

bool GameCamera::StepRotateTo(CameraBehaviour& record, float step)
{
    const float rate = record.value1;
    const bool byDuration = record.mode != 0;
    // A turn by speed through no angle would divide by zero: there is nothing to turn, so the
    // target stands at once.
    if (rate == 0.0f || (!byDuration && !(record.value2 >= Tiny)))
    {
        orientation = record.orientationEnd;
        return true;
    }
    // Progress from 0 to 1. By speed, a stored angle of 45 at a rate of 90 gains 0.02 in a step of
    // 0.01 seconds, so the turn takes half a second.
    record.value3 += byDuration ? step / rate : rate * step / record.value2;
    if (record.value3 >= 1.0f)
    {
        orientation = record.orientationEnd;
        return true;
    }
    Math::QuaternionSlerp(record.orientationStart, record.orientationEnd, orientation, Math::EaseCurve(record.value3));
    return false;
}

Math::Vector3f GameCamera::OrbitTarget(const CameraBehaviour& record) const
{
    const CCObject* followed = PlacedCameraObject(static_cast<ObjectId>(record.mode));
    const Math::Vector3f base = followed ? followed->GetPositionValue() : record.fixedTarget;
    return base + record.vectorA;
}

void GameCamera::StepOrbit(CameraBehaviour& record, float step)
{
    const Math::Vector3f target = OrbitTarget(record);
    // The components are used as distance, yaw and pitch about the target. The target may have
    // moved since the last step, so the measured yaw can change without any input.
    const Math::Vector3f spherical = Math::ToSpherical(rigPosition - target);
    const float r0 = spherical.x;
    const float a0 = spherical.y;
    const float b0 = spherical.z;

    // Critically damped springs: a held input of 1 drives the speed toward 3 rad/s.
    float& yawVelocity = record.value1;
    float& pitchVelocity = record.value2;
    yawVelocity += step * (SpringGain * yawInput - SpringDamping * yawVelocity);
    pitchVelocity += step * (SpringGain * pitchInput - SpringDamping * pitchVelocity);
    const float a = a0 + step * yawVelocity;
    // Continues from the pitch kept in the record, not from the measured one, so a target that
    // rises or falls does not tilt the orbit.
    const float clampedPitch = std::clamp(record.recordPitch + step * pitchVelocity, minPitch, maxPitch);

    currentDistance = r0;

    float& targetZoom = record.value3;
    float& zoomSpeed = record.value4;
    // The zoom speeds up in proportion to the gap, up to MaxZoomSpeed, and no step is longer than
    // the gap, so it cannot overshoot. With a gap of -0.2, a step of 0.05 lowers the zoom by 0.05,
    // and one of 0.3 is cut to 0.2.
    const float gap = targetZoom - zoom;
    if (std::fabs(gap) < Tiny)
    {
        zoom = targetZoom;
        zoomSpeed = 0.0f;
    }
    else
    {
        zoomSpeed = std::min(zoomSpeed + step * ZoomAcceleration * std::fabs(gap), MaxZoomSpeed);
        zoom += std::copysign(std::min(step * zoomSpeed, std::fabs(gap)), gap);
    }

    float distance = 0.0f;
    float orbitPitch = clampedPitch;
    // In this mode the pitch comes from the zoom alone: pitch0 at zoom 0, zoom1Pitch at zoom 1. It
    // replaces the clamped pitch, so pitch input and the pitch limits do not shape the placement.
    if (zoomMode == 1)
    {
        distance = (1.0f - zoom) * distance0 + zoom * record.zoom1Distance;
        orbitPitch = (1.0f - zoom) * pitch0 + zoom * record.zoom1Pitch;
    }
    else
        distance = (1.0f - zoom) * record.zoom0Distance + zoom * record.zoom1Distance;

    // A negative delay means no countdown. From zero or above it runs down once, turns following
    // on as it passes below zero, and then stays negative.
    if (yawFollowDelay >= 0.0f)
    {
        yawFollowDelay -= step;
        if (yawFollowDelay < 0.0f)
            yawFollowsPosition = true;
    }
    // Following, the yaw is wherever the camera was left: a moving target drags it in behind.
    orbitYaw = yawFollowsPosition ? WrapRadians(a) : orbitYaw + step * yawVelocity;

    rigPosition = target + Math::FromSpherical(distance, orbitYaw, orbitPitch);
    // The measured pitch is published, while the record keeps the pitch just placed. The next step
    // starts from the latter, so leaving zoom mode 1 carries on from the blended pitch.
    yaw = a;
    pitch = b0;
    record.recordPitch = orbitPitch;
}

void GameCamera::StepLookAt(const CameraBehaviour& record)
{
    // Aims from rigPosition, before any pull-in. The pull runs toward the orbit target, so the
    // view direction stays the same when both share one target.
    const CCObject* followed = PlacedCameraObject(static_cast<ObjectId>(record.mode));
    const Math::Vector3f point = (followed ? followed->GetPositionValue() : record.vectorB) + record.vectorA;
    const Math::Vector3f d = Math::Vector3f::Normalize(point - rigPosition);
    orientation = Math::QuaternionFromEulerDegrees(Math::HeadingDegrees(d), Math::ElevationAngle(d), 0.0f);
    orientation.Normalize();
}

void GameCamera::StepCutscenePath()
{
    // While the path is missing or not playing, the rig keeps its last placement and the behaviour
    // stays in the list.
    if (!m_cutscenePath || m_cutscenePath->GetState() != ICutsceneCamera::StatePlaying)
        return;
    m_cutscenePath->GetPlacement(rigPosition, orientation, fov);
    position = rigPosition;
}

bool GameCamera::StepFovTo(CameraBehaviour& record, float step)
{
    if (record.value2 == 0.0f)
    {
        fov = record.value4;
        return true;
    }
    if (CameraEasingAdvances(record.mode))
        record.value1 += step / record.value2;
    if (record.value1 >= 1.0f)
    {
        fov = record.value4;
        return true;
    }
    // From 60 to 42.5 with easing 0, half the duration gives 51.25.
    fov = record.value3 + (record.value4 - record.value3) * CameraEase(record.value1, record.mode);
    return false;
}

// --- direct settings and queries ------------------------------------------------------------------

void GameCamera::SetYaw(float radians)
{
    if (CameraBehaviour* orbit = FindBehaviour(CameraBehaviourKind::Orbit, 0))
        orbit->recordYaw = radians;
    yaw = radians;
    orbitYaw = radians;
}

// Also becomes the pitch at zoom 0 in zoom mode 1. The limits are not applied here but in the next
// orbit step.
void GameCamera::SetPitch(float radians)
{
    if (CameraBehaviour* orbit = FindBehaviour(CameraBehaviourKind::Orbit, 0))
        orbit->recordPitch = radians;
    pitch = radians;
    pitch0 = radians;
}

// With an orbit this only sets the target, and the shown zoom moves there over the next steps.
// Without one nothing would move it, so it is set directly.
void GameCamera::SetZoom(float value)
{
    if (CameraBehaviour* orbit = FindBehaviour(CameraBehaviourKind::Orbit, 0))
        orbit->value3 = value;
    else
        zoom = value;
}

void GameCamera::SetCollisionMode(int32_t mode, bool resetPullIn)
{
    collisionMode = mode;
    // Without the reset the present pull-in stays and Release eases it out while releasing is
    // enabled.
    if (resetPullIn)
    {
        pullIn = 0.0f;
        pullInSpeed = 0.0f;
    }
}

Math::Vector3f GameCamera::GetOrbitTarget() const
{
    // Without an orbit the result is the origin, which looks like any other point, so a caller
    // that needs a real target has to check for the orbit first, as SweepTest does.
    const CameraBehaviour* orbit = FindBehaviour(CameraBehaviourKind::Orbit, 0);
    return orbit ? OrbitTarget(*orbit) : Math::Vector3f(0.0f, 0.0f, 0.0f);
}

Math::Vector3f GameCamera::GetDirectionToTarget() const
{
    return Math::Vector3f::Normalize(GetOrbitTarget() - rigPosition);
}

// Where the camera would stand at zoom 0 with the present yaw and pitch0. Obstacles are not
// considered here.
Math::Vector3f GameCamera::GetZoomOutPosition() const
{
    return GetOrbitTarget() + Math::FromSpherical(distance0, yaw, pitch0);
}

float GameCamera::GetHeading() const
{
    if (yawFollowsPosition)
        return orientation.GetYaw();
    // An orbit yaw of 0 gives -270, which wraps to a heading of 90; an orbit yaw of 270 degrees
    // gives a heading of 0.
    return Math::WrapAngleDegrees(orbitYaw * CameraRadiansToDegrees - 270.0f, -180.0f, 180.0f);
}

bool GameCamera::StartShake(float xFrequency, float yFrequency, float xAmplitude, float yAmplitude, float seconds)
{
    // A running shake is not interrupted or added to; the new one is refused with false.
    if (m_shake.elapsed < m_shake.duration)
        return false;
    m_shake.xFrequency = xFrequency;
    m_shake.yFrequency = yFrequency;
    m_shake.xAmplitude = xAmplitude;
    m_shake.yAmplitude = yAmplitude;
    m_shake.duration = seconds;
    m_shake.elapsed = 0.0f;
    return true;
}

void GameCamera::SetFadeTarget(float opacity, ObjectId object)
{
    // The invalid id stands for all objects already in the table and adds none.
    if (object != InvalidObjectId)
    {
        m_fadeTargets[object] = opacity;
        return;
    }
    for (auto& entry : m_fadeTargets)
        entry.second = opacity;
}

Client::IWorldQuery* GameCamera::GetWorldQuery() const
{
    if (m_worldQuery)
        return m_worldQuery;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetWorldQuery() : nullptr;
}

bool GameCamera::IsPositionFree(const Math::Vector3f& point, bool wide) const
{
    Client::IWorldQuery* query = GetWorldQuery();
    // Without a world to ask, each position counts as free.
    if (!query)
        return true;
    Client::RayHit hit;
    return !query->OverlapSphere(point, wide ? WideFreeRadius : CollisionRadius, CollisionGroups, hit);
}

void GameCamera::ReportBlocked()
{
    if (m_blockedReceiver)
        m_blockedReceiver->SetBlocked(true);
}

void GameCamera::AddKeptInView(ObjectId object)
{
    // Duplicates are kept, and removal takes out one entry, so an id added twice has to be removed
    // twice.
    m_keptInView.push_back(object);
}

void GameCamera::RemoveKeptInView(ObjectId object)
{
    const auto found = std::find(m_keptInView.begin(), m_keptInView.end(), object);
    if (found != m_keptInView.end())
        m_keptInView.erase(found);
}

// --- collision, fading, release, shake ------------------------------------------------------------

void GameCamera::SweepTest(float seconds)
{
    Client::IWorldQuery* query = GetWorldQuery();
    if (!query || !HasBehaviour(CameraBehaviourKind::Orbit, 0))
        return;
    const Math::Vector3f target = GetOrbitTarget();
    Client::RayHit contact;
    // Swept outward from the target, so the contact belongs to what stands between it and the
    // camera. No contact leaves pullIn alone for Release to ease out.
    if (!query->SweepSphere(target, rigPosition, CollisionRadius, CollisionGroups, 0, contact))
        return;
    // The camera may come no nearer than the sphere's radius short of the target.
    const float hit = Math::Vector3f::Distance(contact.point, rigPosition);
    const float most = std::max(Math::Vector3f::Distance(target, rigPosition) - CollisionRadius, 0.0f);
    const float wanted = std::min(hit, most);
    const Math::Vector3f direction = GetDirectionToTarget();
    // Here position is still that of the last frame. When the correction would move the camera
    // against the orientation's Y axis, the pull is left as it is.
    const Math::Vector3f move = rigPosition + direction * wanted - position;
    if (move.LengthSquared() > Tiny &&
        Math::Dot(orientation.GetYAxis(), Math::Vector3f::Normalize(move)) < 0.0f)
        return;
    // A pull that is already deep enough takes the wanted value directly; a deeper one is
    // approached at PullInSpeed.
    if (std::fabs(wanted - pullIn) <= Tiny || pullIn >= wanted)
        pullIn = wanted;
    else
    {
        pullIn = std::min(pullIn + PullInSpeed * seconds, wanted);
        // Easing in would leave the target hidden behind the wall for a while: jump instead.
        if (!query->RayTest(rigPosition + direction * pullIn, target, CollisionGroups))
            pullIn = wanted;
    }
    // Contact takes away any release speed, so Release does not push the camera back out in this
    // same frame.
    pullInSpeed = 0.0f;
}

int32_t GameCamera::CurrentGameMode() const
{
    if (m_modeOverride != -1)
        return m_modeOverride;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGameMode() : GameModeNumber::None;
}

void GameCamera::Fade(float seconds)
{
    // All targets go back to opaque first and only objects near the lens are lowered again below.
    // An object that has left the sphere thus fades back, also in the modes that skip the
    // gathering.
    SetFadeTarget(1.0f, InvalidObjectId);
    const int32_t mode = CurrentGameMode();
    if (mode != GameModeNumber::FlyCam && mode != GameModeNumber::Dialog && mode != GameModeNumber::Cutscene)
    {
        if (Client::IWorldQuery* query = GetWorldQuery())
        {
            m_gathered.clear();
            query->GatherInSphere(position, CollisionRadius, FadeGroups, m_gathered);
            // Scenery has no id; -1 would aim every faded object at near-invisible instead.
            for (ObjectId id : m_gathered)
                if (id != InvalidObjectId)
                    SetFadeTarget(NearLensOpacity, id);
        }
    }
    const float change = FadeRate * seconds;
    for (auto entry = m_fadeTargets.begin(); entry != m_fadeTargets.end();)
    {
        CCObject* object = PlacedCameraObject(entry->first);
        // A vanished object counts as opaque, so its entry is dropped once its target is back at
        // 1.
        const float current = object ? object->GetFadeValue() : 1.0f;
        const float target = entry->second;
        // The min and max land exactly on the target, which makes the comparison with 1 below
        // dependable. From 0.5 toward 1 with a change of 0.2 the values are 0.7, 0.9 and 1, and
        // then the entry goes.
        const float next = current < target ? std::min(current + change, target) : std::max(current - change, target);
        if (object)
            object->SetFadeValue(next, false);
        if (next == 1.0f)
            entry = m_fadeTargets.erase(entry);
        else
            ++entry;
    }
}

void GameCamera::Release(float seconds)
{
    if (!releaseEnabled)
        return;
    if (pullIn <= Tiny)
    {
        pullIn = 0.0f;
        pullInSpeed = 0.0f;
        return;
    }
    // The speed is capped on use. From rest the first frame moves nothing and only builds speed,
    // so the pull eases out gradually.
    const float speed = std::min(pullInSpeed, MaxReleaseSpeed);
    const float next = std::max(pullIn - speed * seconds, 0.0f);
    if (collisionMode == 1 && std::fabs(next - pullIn) > Tiny)
    {
        if (Client::IWorldQuery* query = GetWorldQuery())
        {
            Client::RayHit contact;
            // Before giving way, the path from the visible position to the next one is swept. If
            // something is in it the pull stays and the speed starts again from zero.
            if (query->SweepSphere(position, rigPosition + GetDirectionToTarget() * next, CollisionRadius,
                                   CollisionGroups, 0, contact))
            {
                pullInSpeed = 0.0f;
                return;
            }
        }
    }
    // Takes effect in the next Update, since this frame's position is already set.
    pullIn = next;
    pullInSpeed += seconds * (collisionMode == 2 ? FastReleaseAcceleration : ReleaseAcceleration);
}

void GameCamera::StepShake(float seconds)
{
    CameraShake& shake = m_shake;
    // A shake of zero duration stops here too, before the division.
    if (!(shake.elapsed < shake.duration))
        return;
    const float t = shake.elapsed / shake.duration;
    if (t >= 1.0f)
    {
        shake.elapsed = shake.duration;
        shake.offset = {0.0f, 0.0f, 0.0f};
        return;
    }
    // The frequencies are radians over the whole shake, not per second: 6.28 makes about one swing
    // whatever the duration. The swing shrinks evenly with time, to half its amplitude at half the
    // duration.
    shake.offset.x = std::sin(t * shake.xFrequency) * shake.xAmplitude * (1.0f - t);
    shake.offset.y = std::cos(t * shake.yFrequency) * shake.yAmplitude * (1.0f - t);
    shake.offset.z = 0.0f;
    shake.elapsed += seconds;
}
