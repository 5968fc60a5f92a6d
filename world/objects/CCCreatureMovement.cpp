// The creature's movement glue: the AI-step throttle of distant creatures, reach and melee range,
// the smoothed follow point and the incline of the model on sloped ground.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/math/GroundDistance.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CommandNode.h"
#include "world/areas/IPlacementArea.h"
#include "world/items/ItemRules.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>

namespace
{
// 180 divided by pi: an atan2 result of 0.5236 radians becomes 30 degrees.
constexpr float InclineRadiansToDegrees = 57.29578f;
// Model state bit of a model that must animate every frame.
constexpr uint32_t AlwaysAnimateBit = 0x20;
constexpr float MeleeExtra = 1.0f;
// Beyond this distance GetSmoothedPoint jumps to the creature instead of gliding. It also bounds
// the variable speed there, which reaches 10 units per second at a distance of 10.
constexpr float SmoothingJump = 10.0f;
constexpr float SmoothingSpeed = 10.0f;
constexpr float MinInclineRate = 180.0f;
constexpr float MaxInclineRate = 720.0f;
// An animation whose rules state is 1 tilts with the ground far more (climbing, lying).
constexpr int32_t SteepAnimationState = 1;
constexpr float SteepInclineLimit = 60.0f;
constexpr float LineOfSightRaise = 1.8f;
constexpr uint32_t LineOfSightMask = 36;
// Rules tables 118 to 122: approach points 1 to 5 by appearance type.
constexpr int32_t ApproachTableBase = 117;
constexpr int32_t ApproachPointCount = 5;
constexpr uint32_t ApproachValidColumn = 0x414a699cu;
constexpr uint32_t ApproachAngleColumn = 0x85ffd766u;
constexpr uint32_t ApproachDistanceColumn = 0x909085dau;
// A squared distance, 1.5 times 1.5, so FindApproachPoint can compare without a square root.
constexpr float ApproachMatchSquared = 2.25f;
constexpr float ApproachDegreesToRadians = 0.01745329f;
constexpr uint8_t DrawWeaponsCommand = 39;

// Pitch (about the facing's side axis) and roll (about the facing) of a ground normal, degrees.
void NormalToPitchRoll(const Math::Vector4f& normal, const Math::Vector3f& facing, float& pitch, float& roll)
{
    // Height is dropped from the facing before normalizing, so that a creature looking up or down
    // gets the same axes as one looking level.
    const Math::Vector3f forward = Math::Vector3f::Normalize(Math::Vector3f(facing.x, facing.y, 0.0f));
    const Math::Vector3f side(forward.y, -forward.x, 0.0f);
    const float up = normal.z;
    // Positive pitch means the ground falls away ahead. With facing (0, 1) and normal (0, 0.5,
    // 0.866), atan2(0.5, 0.866) gives 30 degrees of pitch and 0 of roll. Only the ratio counts, so
    // the normal need not have unit length.
    pitch = std::atan2(normal.x * forward.x + normal.y * forward.y, up) * InclineRadiansToDegrees;
    roll = std::atan2(normal.x * side.x + normal.y * side.y, up) * InclineRadiansToDegrees;
}

// Turn rate in degrees per second for an angle still to be covered, blended linearly between the
// two limits. A difference of 90 gives u = 0.5 and a rate of 450; from 180 upwards the rate stays
// at 720. The sign of the difference is ignored.
float InclineRate(float difference)
{
    const float u = std::min(1.0f, std::fabs(difference) / 180.0f);
    return MinInclineRate * (1.0f - u) + MaxInclineRate * u;
}
}

// The live model's mode wins; the stored m_modelMode answers only while there is no model.
uint32_t CCCreature::GetCurrentModelMode() const
{
    const IAnimatedModel* model = GetAnimatedModel();
    return model ? model->GetMode() : m_modelMode;
}

float CCCreature::GetExactHeadHeight() const
{
    // A positive m_headHeight overrides the appearance. Zero or less means it is not set, and
    // without an appearance the height is 0, which callers must be ready for.
    if (m_headHeight > 0.0f)
        return m_headHeight;
    return m_appearance ? m_appearance->GetHeight() : 0.0f;
}

float CCCreature::GetControllerHeight() const
{
    return std::min(GetExactHeadHeight(), ControllerHeightLimit);
}

// --- throttle ----------------------------------------------------------------------------------

float CCCreature::ModelThrottlePeriod() const
{
    // Minus infinity lies below every finite period, so a model with this bit never gets a waiting
    // time from its mode.
    if ((m_modelCopy->GetModelValue() & AlwaysAnimateBit) != 0)
        return -std::numeric_limits<float>::infinity();
    return ThrottlePeriodOfMode(m_modelCopy->GetMode());
}

// --- reach and range -------------------------------------------------------------------------

bool CCCreature::IsWithinReach(ObjectId other, const Math::Vector3f& point)
{
    // When the id does not name a creature, the general object test of the base class decides.
    CCCreature* target = CCCreature::Find(other);
    if (!target)
        return CCObject::IsWithinReach(other, point);
    const Math::Vector3f& where = target->GetPositionValue();
    const float radii = CombinedRadius(this, target);
    // Both conditions must hold: the two bodies are close enough to each other, and the given
    // point lies on or near the target's body. A point beside this creature but away from the
    // target therefore fails.
    return (where - GetPositionValue()).Length() <= radii + ReachMargin &&
           (point - where).Length() <= target->GetRadius() + ReachMargin;
}

bool CCCreature::IsInMeleeRange(ObjectId other)
{
    CCCreature* target = CCCreature::Find(other);
    // An id that names no creature counts as in range, so a true result does not prove that the
    // target exists.
    if (!target)
        return true;
    const Math::Vector3f where = target->GetPosition(GetId());
    return Distance2D(where, GetPositionValue()) <= CombinedRadius(this, target) + ReachMargin + MeleeExtra;
}

// Moves m_smoothedPoint part of the way towards the creature and returns it. The point is state
// kept between calls, so calling twice in a frame moves it twice. A negative step returns the real
// position and leaves the stored point alone.
Math::Vector3f CCCreature::GetSmoothedPoint(float step)
{
    const Math::Vector3f& position = GetPositionValue();
    if (step < 0.0f)
        return position;
    const float distance = Distance2D(m_smoothedPoint, position);
    // A point on the creature (or one far behind it) takes the position: no fraction to move by.
    if (distance > SmoothingJump || distance < MovementEpsilon)
    {
        m_smoothedPoint = position;
        return m_smoothedPoint;
    }
    // Without s_smoothing the speed grows with the distance: 2 units behind gives 6 units per
    // second, 10 units behind gives 10.
    const float speed = s_smoothing ? SmoothingSpeed : distance / 10.0f * 5.0f + 5.0f;
    // At distance 2, speed 10 and step 0.1 the fraction is 0.5, so half the gap closes. The clamp
    // keeps a long step from overshooting the creature. The division relies on the near-zero
    // distances having returned above.
    const float fraction = std::clamp(step * speed / distance, 0.0f, 1.0f);
    m_smoothedPoint += (position - m_smoothedPoint) * fraction;
    return m_smoothedPoint;
}

// --- perception and approach ---------------------------------------------------------------

bool CCCreature::CanSee(ObjectId other, bool flag, ObjectId area, bool roomVisible, const Math::Vector3f& point)
{
    CCCreature* target = Find(other);
    // Both creatures must be in the given area, and the target must be active and alive. The null
    // test has to come before the calls on target.
    if (!flag || !roomVisible || !target || target->GetAreaId() != area || GetAreaId() != area || IsDead() ||
        !target->IsActive() || target->IsDead())
        return false;
    // The range is measured from the given point, not from this creature's own position;
    // CanPerceive passes that position itself.
    return Distance2D(target->GetPositionValue(), point) < PerceptionRange;
}

bool CCCreature::CanPerceive(ObjectId other, bool forced, ObjectId area, bool roomVisible, bool& stealthDetected)
{
    stealthDetected = false;
    // The pointer may be null here. CanSee looks up the same id and refuses a missing creature, so
    // the uses of target below depend on that call staying first.
    CCCreature* target = Find(other);
    if (!CanSee(other, true, area, roomVisible, GetPositionValue()))
        return false;
    // A hidden enemy stands on the other side of the party line.
    const bool hostile = (IsInParty() && target->IsHostile()) || (target->IsInParty() && IsHostile());
    // A stealthy enemy is refused before forced is looked at, so forcing skips only the sight
    // line, not range, area or stealth. The out flag lets the caller tell this refusal from the
    // others.
    if (target->GetStealthMode() != 0 && hostile)
    {
        stealthDetected = true;
        return false;
    }
    if (forced)
        return true;
    return HasClearSightLine(*target, false);
}

bool CCCreature::HasClearSightLine(const CCCreature& other, bool throughRooms)
{
    IPlacementArea* placement = GetArea();
    if (!placement)
        return false;
    // Both ends are lifted by the same amount, so the line runs above the two ground positions
    // rather than along the floor.
    const Math::Vector3f raise(0.0f, 0.0f, LineOfSightRaise);
    const Math::Vector3f from = GetPositionValue() + raise;
    const Math::Vector3f to = other.GetPositionValue() + raise;
    if (throughRooms && !placement->AreRoomsVisible(from, to))
        return false;
    // A true sweep is taken as a free line, here as well as in SnapToGround. The mask is shared
    // with that method, so a change to it affects both.
    return placement->SweepTest(from, to, other.GetId(), LineOfSightMask);
}

// Returns the number, 1 to 5, of the other creature's approach point nearest to this creature, or
// 0 when none lies within 1.5 units. The points come from the rules tables, by the other's
// appearance type; without an appearance, row 0 is used.
int32_t CCCreature::FindApproachPoint(CCCreature& other)
{
    const ItemRules& rules = ItemRules::Get();
    const int32_t appearance = other.GetAppearance() ? other.GetAppearance()->GetAppearanceType() : 0;
    const Math::Vector3f& centre = other.GetPositionValue();
    // Heading 0 looks along +Y, which is why the point below uses minus sine for x and cosine for
    // y. With facing (0, 1) and a table angle of 90, the heading is -90 degrees and the point lies
    // at +X, on the creature's right.
    const float facing = std::atan2(-other.GetFacing().x, other.GetFacing().y);
    const float ownRadiusSquared = GetRadius() * GetRadius();
    int32_t best = 0;
    float bestDistance = ApproachMatchSquared;
    for (int32_t i = 1; i <= ApproachPointCount; ++i)
    {
        const int32_t table = ApproachTableBase + i;
        float valid = 0.0f;
        float angle = 0.0f;
        float distance = 0.0f;
        // The first missing or invalid entry ends the search, so an appearance must fill its
        // points from 1 upwards without gaps.
        if (!rules.GetFloat(table, appearance, ApproachValidColumn, valid) || !(valid > 0.0f))
            break;
        rules.GetFloat(table, appearance, ApproachAngleColumn, angle);
        rules.GetFloat(table, appearance, ApproachDistanceColumn, distance);
        // The point lies along the other's facing turned by minus the angle.
        const float heading = facing - angle * ApproachDegreesToRadians;
        const Math::Vector3f point(centre.x - std::sin(heading) * distance, centre.y + std::cos(heading) * distance,
                                   centre.z);
        const float dx = point.x - GetPositionValue().x;
        const float dy = point.y - GetPositionValue().y;
        const float squared = dx * dx + dy * dy;
        // The strict comparison keeps the lower number when two points are equally near, and
        // leaves out a point exactly 1.5 units away.
        if (squared < bestDistance)
        {
            bestDistance = squared;
            best = i;
        }
        // This creature already stands over the point, so the later ones are not tried.
        if (ownRadiusSquared > squared)
            break;
    }
    return best;
}

void CCCreature::SnapToGround(Math::Vector3f& point)
{
    IPlacementArea* area = GetArea();
    if (!area)
        return;
    // The cache must be refreshed before it is asked for validity; without a valid ground height
    // the creature's own z stands in.
    UpdateGroundCache();
    const float ownGround = IsGroundCacheValid() ? GetGroundHeight() : GetPositionValue().z;
    float height = point.z;
    Math::Vector4f normal;
    // The height is taken only on success. If no ground is found the point keeps its z, but still
    // goes through the checks below.
    if (area->GetGroundHeight(point, height, normal))
        point.z = height;
    const float head = GetExactHeadHeight();
    // A height difference of up to one head height is accepted without a sweep.
    if (std::fabs(point.z - ownGround) <= head)
        return;
    // The probe hangs one head height above this creature's ground, over the point. With own
    // ground 10, head height 1.8 and ground found at 14, the sweep ends at 11.8; if it is blocked,
    // the point drops to 10, otherwise it stays at 14.
    const Math::Vector3f probe(point.x, point.y, ownGround + head);
    if (!area->SweepTest(GetPositionValue(), probe, GetId(), LineOfSightMask))
        point.z = ownGround;
}

// Returns whether a change is due, or was forced. It does not prove that a command was queued:
// immediate returns true without one, and so does a failure to create the node. weaponsDrawn is
// not changed here.
bool CCCreature::DrawOrStowWeapons(bool immediate, bool force)
{
    if (!m_combatState)
        return false;
    const bool wanted = m_combatState->state != 0;
    if (m_combatState->weaponsDrawn == wanted && !force)
        return false;
    if (immediate)
        return true;
    CommandNode* node = NewCommandOfType(DrawWeaponsCommand);
    if (!node)
        return true;
    // The parameter follows the present state, not the wanted one: 1 while weaponsDrawn is set, 2
    // otherwise.
    node->EnsureParameters().SetInt(0, m_combatState->weaponsDrawn ? 1 : 2);
    AddCommandNode(node, 0, 0);
    return true;
}

// --- incline -----------------------------------------------------------------------------------

void CCCreature::ComputeIncline()
{
    // A clean incline asks nothing of the game.
    if (!m_inclineDirty)
        return;
    const int32_t mode = WorldObjectServices::Get().GetGameMode();
    // Leaving here, or for lack of an area below, keeps the dirty flag set, so the incline is
    // worked out on a later call.
    if (mode == 4 || mode == 5)
        return;
    float maxPitch = m_maxPitch;
    float maxRoll = m_maxRoll;
    int32_t method = m_inclineMethod;
    AnimationRow row;
    if (WorldObjectServices::Get().GetAnimationRow(GetCurrentAnimation(), row) && row.state == SteepAnimationState)
    {
        // The steep limit only ever raises the creature's own limits: 15 becomes 60, while 75
        // stays 75.
        maxPitch = std::max(maxPitch, SteepInclineLimit);
        maxRoll = std::max(maxRoll, SteepInclineLimit);
        method = 1;
    }
    IPlacementArea* area = GetArea();
    if (!area)
        return;
    const Math::Vector3f& position = GetPositionValue();
    const Math::Vector3f facing(GetFacing().x, GetFacing().y, 0.0f);
    // Starting from the previous targets means that a failed ground query keeps the old tilt
    // instead of levelling the model.
    float pitch = m_targetPitch;
    float roll = m_targetRoll;
    if (method == 0)
    {
        float height = 0.0f;
        Math::Vector4f normal{0.0f, 0.0f, 1.0f, 0.0f};
        if (area->GetGroundHeight(position, height, normal))
            NormalToPitchRoll(normal, facing, pitch, roll);
    }
    else
    {
        // Any method other than 0 samples the ground one radius ahead and one radius behind. Both
        // samples must succeed. Pitches of 20 and 0 average to 10, which softens the change at the
        // edge of a slope.
        const Math::Vector3f offset = Math::Vector3f::Normalize(facing) * GetRadius();
        float aheadHeight = 0.0f;
        float behindHeight = 0.0f;
        Math::Vector4f aheadNormal{0.0f, 0.0f, 1.0f, 0.0f};
        Math::Vector4f behindNormal{0.0f, 0.0f, 1.0f, 0.0f};
        if (area->GetGroundHeight(position + offset, aheadHeight, aheadNormal) &&
            area->GetGroundHeight(position - offset, behindHeight, behindNormal))
        {
            float pitchA = 0.0f, rollA = 0.0f, pitchB = 0.0f, rollB = 0.0f;
            NormalToPitchRoll(aheadNormal, facing, pitchA, rollA);
            NormalToPitchRoll(behindNormal, facing, pitchB, rollB);
            pitch = (pitchA + pitchB) * 0.5f;
            roll = (rollA + rollB) * 0.5f;
        }
    }
    // Clamping comes before the rates, so that the speed fits the angle the model will really
    // cover.
    m_targetPitch = std::clamp(pitch, -maxPitch, maxPitch);
    m_targetRoll = std::clamp(roll, -maxRoll, maxRoll);
    // While the snap flag is set the rates keep their old values.
    if (!m_inclineSnap)
    {
        m_pitchRate = InclineRate(m_targetPitch - m_modelPitch);
        m_rollRate = InclineRate(m_targetRoll - m_modelRoll);
    }
    m_inclineDirty = false;
}

void CCCreature::OnOrientationChanged()
{
    // Pitch and roll are relative to the facing, so a turn on the spot changes them even on
    // unchanged ground. Clearing the snap flag makes ComputeIncline choose new rates, so the model
    // turns into the new tilt gradually.
    CCObject::OnOrientationChanged();
    m_inclineDirty = true;
    m_inclineSnap = false;
}
