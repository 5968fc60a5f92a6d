/*
 * Steers a chain of look-at parts from a small set of prioritised targets. While tracking, Update
 * first takes the head's own placement as the reference, then refreshes the target slots and picks
 * the first one in reach and in front; Apply then shares the resulting rotation out among the
 * parts. Setters only store values and raise m_dirty, and the next Apply that runs derives the
 * wanted rotation from them. A null m_owner marks a bare model, which skips the slots and keeps
 * the target it was given. LoadLimits has to run before slots 2 and 3 can yield a target.
 */
#include "world/objects/HeadTrackingController.h"

#include "base/math/Angles.h"
#include "base/math/CrtRandom.h"
#include "world/items/ItemCombatServices.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The row constants of this class are read through CCCreature::TimerTableValue, so both classes
// must mean the same table.
static_assert(HeadTrackingController::TuningTable == CCCreature::TimerTable);

namespace
{
constexpr float MaxTurnDegrees = 90.0f;
// A remaining rotation this close to identity counts as rest.
constexpr float RestTolerance = 0.0001f;
// A part whose w is at least this far from 0 is at rest already.
constexpr float PartRestW = 0.9999f;
constexpr int32_t HeadAnchor = 5;
constexpr int32_t FallbackAnchors[] = {HeadAnchor, 6, 1};
// Local +y is the viewing direction; TurnToward measures yaw from the same axis.
const Math::Vector3f Forward{0.0f, 1.0f, 0.0f};

HeadTrackingController::Random g_defaultRandom;
HeadTrackingController::Random* g_random = nullptr;

HeadTrackingController::Random& Draws()
{
    return g_random ? *g_random : g_defaultRandom;
}

bool IsIdentity(const Math::Quaternion& q)
{
    return std::fabs(q.x) < RestTolerance && std::fabs(q.y) < RestTolerance && std::fabs(q.z) < RestTolerance &&
           q.w > 1.0f - RestTolerance && q.w < 1.0f + RestTolerance;
}
}

// --- draws ---------------------------------------------------------------------------------------

int32_t HeadTrackingController::Random::Below(int32_t bound)
{
    // A bound of 1 or less returns 0 without drawing, which also keeps the modulo away from zero.
    return bound <= 1 ? 0 : YDBase::CrtRandom::Next() % bound;
}

float HeadTrackingController::Random::Fraction()
{
    // Dividing by Max + 1 instead of Max keeps the largest draw below 1.
    return static_cast<float>(YDBase::CrtRandom::Next()) / static_cast<float>(YDBase::CrtRandom::Max + 1);
}

// Ownership stays with the caller: the pointer is only stored, so the object must outlive its use
// here. A null return means the default generator was active.
HeadTrackingController::Random* HeadTrackingController::InstallRandom(Random* random)
{
    Random* previous = g_random;
    g_random = random;
    return previous;
}

// --- construction --------------------------------------------------------------------------------

HeadTrackingController::HeadTrackingController(CCCreature& owner) : m_owner(&owner)
{
    BuildParts(owner.GetAnimatedModel());
    Reset();
}

HeadTrackingController::HeadTrackingController(IAnimatedModel* model) : m_model(model)
{
    BuildParts(model);
    Reset();
}

HeadTrackingController::~HeadTrackingController() = default;

void HeadTrackingController::BuildParts(IAnimatedModel* model)
{
    for (int32_t part = 0; part < PartCount; ++part)
        m_parts[part] = CreatePartLookAtController(model, part);
}

// The limits are squared because FindTarget compares squared distances: a table value of 10
// becomes 100. NearSlotLimit is used as it stands, a reach of about 256 units. Until this runs,
// slots 2 and 3 have limit 0 and reject every candidate.
void HeadTrackingController::LoadLimits()
{
    const float slot2 = CCCreature::TimerTableValue(Slot2ReachRow);
    const float slot3 = CCCreature::TimerTableValue(Slot3ReachRow);
    s_slotLimits = {NearSlotLimit, NearSlotLimit, slot2 * slot2, slot3 * slot3};
}

// --- state ---------------------------------------------------------------------------------------

void HeadTrackingController::Reset()
{
    // The state is set directly, without Apply, so the parts keep the pose they have; ResetParts
    // is the call that resets them.
    m_state = Idle;
    m_aiming = false;
    // Part 2, the first that Apply visits, starts switched off in both flag sets until
    // SetPartEnabled turns it on.
    m_normalFlags = {true, true, false};
    m_aimingFlags = {true, true, false};
    m_hasTarget = false;
    m_dirty = true;
    m_targetIds.fill(InvalidObjectId);
    m_hasAimPoint = false;
    m_rerollTimer = 0;
    m_enabled = true;
    m_ignoreExtra = false;
}

void HeadTrackingController::Start()
{
    if (m_state == Tracking)
        return;
    m_state = Tracking;
    m_dirty = true;
    // Zero seconds pass here: the step derives the wanted rotation and offers it to the parts
    // before their timings are reset.
    Apply(0.0f);
    ResetPartTimings();
}

void HeadTrackingController::Stop()
{
    if (m_state == Idle)
        return;
    // Any state other than Tracking makes the wanted rotation the identity, so the long step below
    // brings the parts to rest at once.
    m_state = Returning;
    m_dirty = true;
    Apply(SnapSeconds);
    // Set explicitly because Apply returns early while the global switch is off, and would then
    // leave the state at Returning.
    m_state = Idle;
    ResetPartTimings();
}

void HeadTrackingController::Restart()
{
    // Remembered first because Stop ends in Idle. A controller that was returning to rest is
    // therefore stopped and not started again.
    const bool wasTracking = m_state == Tracking;
    Stop();
    if (wasTracking)
        Start();
}

// The gradual counterpart of Stop: later Apply calls move the parts back over their frame times
// and switch to Idle once nothing remains.
void HeadTrackingController::Release()
{
    if (m_state == Idle)
        return;
    m_state = Returning;
    m_dirty = true;
}

void HeadTrackingController::SetSpeed(float speed)
{
    for (const auto& part : m_parts)
    {
        if (!part)
            continue;
        part->SetSpeed(speed, speed * part->GetYawFactor(), speed * part->GetPitchFactor());
        part->ResetTiming();
    }
}

// These angles count only while tracking without a target; a target takes precedence in
// ComputeWantedRotation.
void HeadTrackingController::SetFixedAngles(float yaw, float pitch)
{
    m_fixedRotation = Math::QuaternionFromEulerDegrees(yaw, pitch, 0.0f);
    m_dirty = true;
}

void HeadTrackingController::SetReference(const Math::Vector3f* position, const Math::Quaternion* orientation,
                                          const Math::Quaternion* extra)
{
    if (position)
        m_referencePosition = *position;
    if (orientation)
        m_baseOrientation = *orientation;
    if (extra)
        m_extraOrientation = *extra;
    // Base and extra are stored apart, so either can be replaced alone and the product rebuilt
    // from the other's last value.
    m_referenceOrientation = Math::QuaternionMultiply(m_baseOrientation, m_extraOrientation);
    m_dirty = true;
}

void HeadTrackingController::SetTarget(bool hasTarget, const Math::Vector3f& point)
{
    m_hasTarget = hasTarget;
    m_targetPoint = point;
    m_dirty = true;
}

void HeadTrackingController::SetTargetId(ObjectId id, int32_t slot)
{
    if (slot < 0 || slot >= SlotCount)
        return;
    // The owner's own id is stored as no target, so a creature does not try to look at itself. An
    // id put in slot 0 lasts only until RefreshCombatSlot overwrites it.
    m_targetIds[slot] = m_owner && id == m_owner->GetId() ? InvalidObjectId : id;
}

void HeadTrackingController::ResetParts()
{
    for (const auto& part : m_parts)
        if (part)
            part->Reset();
}

void HeadTrackingController::SetPartBlendTimes(float seconds)
{
    for (const auto& part : m_parts)
        if (part)
            part->SetBlendTime(seconds);
}

void HeadTrackingController::SetPartEnabled(int32_t part, bool normal, bool aiming)
{
    if (part < 0 || part >= PartCount)
        return;
    m_normalFlags[part] = normal;
    m_aimingFlags[part] = aiming;
}

void HeadTrackingController::ResetPartTimings()
{
    for (const auto& part : m_parts)
        if (part)
            part->ResetTiming();
}

// --- look-at points ------------------------------------------------------------------------------

bool HeadTrackingController::GetLookAtPoint(const IAnimatedModel* model, const TargetInfo* target,
                                            Math::Vector3f& point, Math::Quaternion& orientation,
                                            Math::Quaternion& extra)
{
    // A given point leaves orientation and extra untouched, so callers must initialise both before
    // the call.
    if (target && target->hasPoint)
    {
        point = target->point;
        return true;
    }
    if (!model)
        return false;
    // An explicitly chosen anchor has no fallback: if the model lacks it, the call fails.
    if (target && target->anchor >= 0)
        return model->GetLookAtAnchor(target->anchor, point, orientation);
    for (const int32_t anchor : FallbackAnchors)
    {
        if (!model->GetLookAtAnchor(anchor, point, orientation))
            continue;
        // The correction belongs to the head anchor's frame; with anchor 6 or 1 the caller's extra
        // stays as it was.
        if (anchor == HeadAnchor)
            extra = model->GetLookAtCorrection();
        return true;
    }
    return false;
}

void HeadTrackingController::GetObjectLookAtPoint(CCObject& object, Math::Vector3f& point,
                                                  Math::Quaternion& orientation, Math::Quaternion& extra)
{
    if (GetLookAtPoint(object.GetAnimatedModel(), nullptr, point, orientation, extra))
        return;
    // Without a usable anchor the object's position and level heading stand in, so this function
    // always yields a point.
    point = object.GetPositionValue();
    const Math::Vector4f& facing = object.GetFacing();
    const float heading = Math::HeadingDegrees(Math::Vector3f{facing.x, facing.y, 0.0f});
    orientation = Math::QuaternionFromEulerDegrees(heading, 0.0f, 0.0f);
    extra = Math::Quaternion();
}

// --- the frame step ------------------------------------------------------------------------------

Math::Quaternion HeadTrackingController::TurnToward(const Math::Vector3f& direction,
                                                    const Math::Quaternion& reference)
{
    // The target's direction in the head's own frame; its heading and elevation there are the
    // yaw and pitch, each held to a quarter turn. Both are taken as cosine and sine straight
    // from the direction: a heading beyond a quarter turn either way is the quarter turn on
    // that side, and the elevation of a unit vector never exceeds one.
    const Math::Vector3f local = Math::QuaternionRotate(reference.Conjugate(), Math::Vector3f::Normalize(direction));
    // A target straight above or below has no horizontal part; yaw then stays 0 instead of
    // dividing by zero.
    const float horizontal = std::sqrt(local.x * local.x + local.y * local.y);
    float cosYaw = 1.0f;
    float sinYaw = 0.0f;
    if (horizontal > 0.0f)
    {
        if (local.y >= 0.0f)
        {
            // A local direction of (1, 1, 0) gives cosine 0.707 and sine -0.707: 45 degrees toward
            // +x, which counts as negative yaw.
            cosYaw = local.y / horizontal;
            sinYaw = -local.x / horizontal;
        }
        else
        {
            // Behind the head the yaw is pinned to the side the target is on: (1, -1, 0) gives -90
            // degrees. For x = 0 copysign still picks a side from the sign of zero, so the sine is
            // never 0.
            cosYaw = 0.0f;
            sinYaw = std::copysign(1.0f, -local.x);
        }
    }
    const float length = std::sqrt(horizontal * horizontal + local.z * local.z);
    // Written as a negated comparison so that NaN is caught along with zero; both give a level
    // pitch without dividing.
    if (!(length > 0.0f))
        return Math::QuaternionFromHeadingPitch(cosYaw, sinYaw, 1.0f, 0.0f);
    return Math::QuaternionFromHeadingPitch(cosYaw, sinYaw, horizontal / length, local.z / length);
}

void HeadTrackingController::ComputeWantedRotation()
{
    if (m_state != Tracking)
        m_wantedRotation = Math::Quaternion();
    else if (!m_hasTarget)
        m_wantedRotation = m_fixedRotation;
    else
        m_wantedRotation = TurnToward(m_targetPoint - m_referencePosition, m_referenceOrientation);
    m_dirty = false;
}

void HeadTrackingController::Apply(float seconds)
{
    // Returning here leaves m_dirty set, so a change made meanwhile is picked up by the next step
    // that runs.
    if (m_state == Idle || !s_globallyEnabled)
        return;
    if (m_dirty)
        ComputeWantedRotation();
    const std::array<bool, PartCount>& flags = m_aiming ? m_aimingFlags : m_normalFlags;
    Math::Quaternion remaining = m_wantedRotation;
    // The chain runs from the last part to the first, so higher indices get first claim on the
    // rotation.
    for (int32_t index = PartCount - 1; index >= 0; --index)
    {
        IPartLookAtController* part = m_parts[index].get();
        if (!part)
            continue;
        Math::Quaternion taken;
        if (flags[index])
            taken = part->TurnToward(remaining, seconds);
        else
        {
            // A switched-off part still counts with the rotation it holds, so the others make up
            // for it. Below w 0.9999, about 1.6 degrees from rest, it is also moved back.
            taken = part->GetRotation();
            if (std::fabs(taken.w) < PartRestW)
                taken = part->ReturnToRest(seconds);
        }
        // Removes what this part took: of a 60 degree yaw with 20 taken, 40 goes on to the next
        // part.
        remaining = Math::QuaternionMultiply(taken.Conjugate(), remaining);
    }
    // When returning, the wanted rotation is the identity, so what remains is the inverse of what
    // the parts still hold; it vanishes once they are at rest.
    if (m_state == Returning && IsIdentity(remaining))
        m_state = Idle;
}

void HeadTrackingController::RerollPlayerSlot(int32_t frameMs)
{
    const ObjectId player = WorldObjectServices::Get().GetPlayerCreatureId();
    if (m_owner->GetId() == player)
    {
        m_targetIds[PlayerSlot] = InvalidObjectId;
        return;
    }
    const ObjectId held = m_targetIds[PlayerSlot];
    // Another object's id in this slot is left alone, and the timer stands still while it is
    // there.
    if (held != InvalidObjectId && held != player)
        return;
    m_rerollTimer -= frameMs;
    if (m_rerollTimer > 0)
        return;
    const int32_t chance = static_cast<int32_t>(CCCreature::TimerTableValue(PlayerChanceRow));
    const int32_t roll = Draws().Below(100);
    // Keeping the gaze is half as likely as starting it: with a chance of 30, a free slot looks on
    // rolls 0 to 29 and an occupied one stays on 0 to 14.
    const bool look = held == InvalidObjectId ? roll < chance : roll < chance / 2;
    m_targetIds[PlayerSlot] = look ? player : InvalidObjectId;
    // An empty or inverted range leaves nothing to draw: the timer is the minimum.
    const int32_t minimum = CCCreature::TimerTableMs(MinRerollRow);
    // Widened to 64 bits so that the subtraction cannot overflow. With 2000 and 5000 the range is
    // 3000 and the timer falls between 2000 and 4999.
    const int64_t range = static_cast<int64_t>(CCCreature::TimerTableMs(MaxRerollRow)) - minimum;
    int64_t timer = minimum;
    if (range > 0)
        timer += Draws().Below(static_cast<int32_t>(std::min<int64_t>(range, INT32_MAX)));
    m_rerollTimer = static_cast<int32_t>(std::min<int64_t>(timer, INT32_MAX));
}

void HeadTrackingController::RefreshCombatSlot()
{
    m_targetIds[CombatSlot] = m_owner->GetAttackTarget();
    m_hasAimPoint = false;
    // While a command has a projectile waiting for its release, the head follows the aim instead.
    if (!m_owner->GetCurrentCommand())
        return;
    const std::vector<ObjectId>& pending = m_owner->GetPendingProjectiles();
    ObjectId target = InvalidObjectId;
    Math::Vector3f point;
    if (pending.empty() || !ItemCombatServices::Get().GetProjectileTarget(pending.front(), target, point))
        return;
    // The projectile's target replaces the attack target even when it is invalid; only then does
    // GetSlotPoint use the aim point.
    m_targetIds[CombatSlot] = target;
    if (target == InvalidObjectId)
    {
        m_hasAimPoint = true;
        m_aimPoint = point;
    }
}

bool HeadTrackingController::GetSlotPoint(int32_t slot, Math::Vector3f& point) const
{
    const ObjectId id = m_targetIds[slot];
    if (id == InvalidObjectId)
    {
        if (slot != CombatSlot || !m_hasAimPoint)
            return false;
        point = m_aimPoint;
        return true;
    }
    // Slots hold ids, not pointers, and are looked up anew on each call, so an object that is gone
    // simply gives no point.
    CCObject* object = m_owner->LookupObject(id);
    if (!object || !object->IsActive())
        return false;
    Math::Quaternion orientation;
    Math::Quaternion extra;
    GetObjectLookAtPoint(*object, point, orientation, extra);
    return true;
}

bool HeadTrackingController::FindTarget(Math::Vector3f& point)
{
    const Math::Vector3f forward = Math::QuaternionRotate(m_referenceOrientation, Forward);
    // Slot order is priority: the first slot that passes both tests wins, even if a later one is
    // nearer.
    for (int32_t slot = 0; slot < SlotCount; ++slot)
    {
        Math::Vector3f candidate;
        if (!GetSlotPoint(slot, candidate))
            continue;
        const Math::Vector3f offset = candidate - m_referencePosition;
        if (offset.LengthSquared() >= s_slotLimits[slot])
            continue;
        // Drops targets exactly beside or behind the head, as the reference orientation sees it.
        if (Math::Dot(forward, Math::Vector3f::Normalize(offset)) <= 0.0f)
            continue;
        point = candidate;
        return true;
    }
    return false;
}

void HeadTrackingController::Update(float seconds)
{
    // The parts are not stepped here, so they keep their last pose.
    if (!m_enabled || (m_owner && m_owner->IsDead()))
        return;
    IAnimatedModel* model = m_owner ? m_owner->GetAnimatedModel() : m_model;
    if (m_owner && model && model->GetDetailLevel() > 2)
    {
        if (m_state == Tracking && m_hasTarget)
        {
            // Clearing the target makes this run once per loss of detail: the parts snap to the
            // fixed rotation, and later frames return without work.
            SetTarget(false, m_targetPoint);
            Apply(SnapSeconds);
        }
        return;
    }

    // A bare model looks where it was told; a creature finds its own target.
    bool found = m_owner ? false : m_hasTarget;
    Math::Vector3f point = m_targetPoint;
    if (m_state == Tracking)
    {
        // Starting from the stored values keeps the last reference when a bare model offers no
        // anchor.
        Math::Vector3f position = m_referencePosition;
        Math::Quaternion orientation = m_baseOrientation;
        Math::Quaternion extra;
        if (m_owner)
            GetObjectLookAtPoint(*m_owner, position, orientation, extra);
        else
            GetLookAtPoint(model, nullptr, position, orientation, extra);
        if (m_ignoreExtra)
            extra = Math::Quaternion();
        // Must come before FindTarget, which measures reach and direction from this reference.
        SetReference(&position, &orientation, &extra);
        if (m_owner)
        {
            RerollPlayerSlot(static_cast<int32_t>(seconds * 1000.0f));
            RefreshCombatSlot();
            found = FindTarget(point);
        }
    }

    // A new speed is drawn only when a target is gained or lost, not when one target replaces
    // another. The row and the one after it bound the draw: 2 and 4 with a fraction of 0.5 give 3.
    if (found != m_hasTarget)
    {
        const int32_t row = found ? FoundSpeedRow : LostSpeedRow;
        const float low = CCCreature::TimerTableValue(row);
        SetSpeed(low + Draws().Fraction() * (CCCreature::TimerTableValue(row + 1) - low));
    }
    SetTarget(found, point);
    // Runs in the Returning state too, which is how a released head gets back to rest.
    Apply(seconds);
}
