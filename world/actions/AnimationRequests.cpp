/*
 * Turns a request into a concrete place, heading and blend share, and passes these to the actor's
 * model or to a queued step. Compute does the geometry for both routes. Play hands its result to
 * the model at once through Apply, while Queue stores it in numbered parameter slots that
 * FromParameters reads back. FromEffect builds a request from an effect's parameters. Nothing is
 * kept here between calls.
 */
#include "world/actions/AnimationRequests.h"

#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "base/math/Truncate.h"
#include "base/math/Vector4f.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CGameEffect.h"
#include "world/areas/IPlacementArea.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr float AlignedDefaultBlend = 0.25f;
constexpr uint32_t AlignPercentageColumn = Crc32Wide(u"percentage");
constexpr uint32_t AlignDistanceColumn = Crc32Wide(u"distance");
// The two angle columns are known by their hash alone.
constexpr uint32_t AlignFirstAngleColumn = 0x92321B14u;
constexpr uint32_t AlignSecondAngleColumn = 0x85FFD766u;
constexpr int32_t AlignedPlayStep = 37;

float HeadingOfFacing(const Math::Vector4f& facing)
{
    return Math::HeadingDegrees(Math::Vector3f(facing.x, facing.y, 0.0f));
}

float HeadingTowards(const Math::Vector3f& from, const Math::Vector3f& to)
{
    return Math::HeadingDegrees(Math::Vector3f(to.x - from.x, to.y - from.y, 0.0f));
}

// The point `distance` from `centre` in the direction of `side` (the actor's own side); the
// centre itself when the actor stands on it.
Math::Vector3f StandOff(const Math::Vector3f& centre, const Math::Vector3f& side, float distance)
{
    // Height is left out of the direction, so the result keeps the centre's z.
    Math::Vector3f away(side.x - centre.x, side.y - centre.y, 0.0f);
    // Within about 0.001 units there is no usable direction, and normalizing a vector of almost no
    // length would give a meaningless one.
    if (Math::LengthSquared2D(away) < 0.000001f)
        return centre;
    away = Math::Vector3f::Normalize(away);
    return centre + away * distance;
}
}

namespace AlignedAnimation
{
// The steps run in a fixed order and later ones override earlier ones: partner alignment, then an
// explicit facing or a point, then the step back, then the ground height. Position and facing
// start as the actor's own, so a request that asks for nothing leaves both use flags at 0.
AnimationPlayRequest Compute(CCObject& actor, const SyncedAnimationRequest& request)
{
    AnimationPlayRequest play;
    play.blendTime = request.blendTime > 0.0f ? request.blendTime : AlignedDefaultBlend;
    play.position = actor.GetPositionValue();
    play.facing = HeadingOfFacing(actor.GetFacing());
    // A request with a point skips the partner altogether, and an actor is not aligned with
    // itself.
    CCObject* partner = request.target != InvalidObjectId && request.target != actor.GetId() && request.usePoint == 0
                            ? actor.LookupObject(request.target)
                            : nullptr;
    if (partner)
    {
        const ItemRules& rules = ItemRules::Get();
        float percentage = 0.0f;
        float first = 0.0f;
        float second = 0.0f;
        float distance = 0.0f;
        const int32_t table = request.alignmentTable;
        const int32_t row = request.alignmentRow;
        const bool mirrored = request.kind == 1;
        const Math::Vector3f& at = partner->GetPositionValue();
        const float partnerHeading = HeadingOfFacing(partner->GetFacing());
        // A missing cell or a negative percentage rejects the whole row; the actor then turns
        // towards the partner from where it stands.
        if (rules.GetFloat(table, row, AlignPercentageColumn, percentage) && percentage >= 0.0f &&
            rules.GetFloat(table, row, AlignFirstAngleColumn, first) &&
            rules.GetFloat(table, row, AlignSecondAngleColumn, second) &&
            rules.GetFloat(table, row, AlignDistanceColumn, distance))
        {
            // With a partner heading of 90, first 30, second 10 and distance 2, the actor stands 2
            // units out along heading 120 and faces 280, wrapped below to -80. Mirrored, it stands
            // along heading 80 and faces 300, which becomes -60.
            const Math::Vector3f out = Math::DirectionFromHeadingDegrees(partnerHeading + (mirrored ? -second : first));
            play.position = at + out * distance;
            play.usePosition = 1;
            play.facing = partnerHeading + 180.0f + (mirrored ? first : second);
        }
        else
            play.facing = HeadingTowards(actor.GetPositionValue(), at);
        play.useFacing = 1;
        // This replaces the place taken from the table but keeps the facing worked out above.
        if (request.distance < 0.0f)
        {
            play.position = StandOff(at, actor.GetPositionValue(), -request.distance);
            play.usePosition = 1;
        }
    }
    // An explicit facing wins over a point, which is then not read; a position set by the partner
    // step stays.
    if (request.useFacing != 0)
    {
        play.facing = request.facing;
        play.useFacing = 1;
    }
    else if (request.usePoint != 0)
    {
        play.facing = HeadingTowards(actor.GetPositionValue(), request.point);
        play.useFacing = 1;
        if (request.distance < 0.0f)
        {
            play.position = StandOff(request.point, actor.GetPositionValue(), -request.distance);
            play.usePosition = 1;
        }
    }
    // The step back runs against the final facing, so it has to come after every choice of facing.
    // It starts from the place chosen so far, or from the actor's own position if none was.
    if (request.distance > 0.0f)
    {
        play.position = play.position - Math::DirectionFromHeadingDegrees(play.facing) * request.distance;
        play.usePosition = 1;
    }
    // Comes after the last change of x and y, because the height is looked up at that spot. If
    // there is no area or no ground height, z stays as it was.
    if (request.snapToGround != 0)
    {
        float height = 0.0f;
        Math::Vector4f normal;
        if (IPlacementArea* area = actor.GetArea(); area && area->GetGroundHeight(play.position, height, normal))
            play.position.z = height;
    }
    play.facing = Math::WrapAngleDegrees(play.facing, -180.0f, 180.0f);
    return play;
}

void Apply(CCObject& actor, const AnimationPlayRequest& play, int32_t lengthMs)
{
    IAnimatedModel* model = actor.GetAnimatedModel();
    if (!model || (play.usePosition == 0 && play.useFacing == 0))
        return;
    // A share of 0.25 of 2000 ms slides over 500 ms; of 200 ms it would be 50, which is raised to
    // 101. A length of 0 also gives 101.
    const int32_t slide =
        std::max(MinimumSlideMs, Math::TruncateToInt(static_cast<double>(play.blendTime) * static_cast<double>(lengthMs)));
    model->GetAlignment().AlignTo(Math::Vector4f(play.position.x, play.position.y, play.position.z, 1.0f), play.facing,
                                  slide, play.usePosition != 0, play.useFacing != 0);
}

int32_t Play(CCObject& actor, int32_t animation, const SyncedAnimationRequest& request)
{
    const AnimationPlayRequest play = Compute(actor, request);
    const IAnimatedModel* model = actor.GetAnimatedModel();
    const int32_t length = model ? model->GetAnimationLength(static_cast<uint32_t>(animation)) : 0;
    Apply(actor, play, length);
    // Compute has already turned shares of 0 or less into 0.25, so -1 is passed only for a
    // requested share above 0 and below 0.01.
    actor.PlayAnimation(animation, 1.0f, play.blendTime < 0.01f ? -1.0f : 3.0f, 0);
    return length;
}

bool Queue(CCObject& actor, int32_t animation, const SyncedAnimationRequest& request, bool atFront,
           bool shortenByBlend, bool holdLock, int32_t lockMargin)
{
    // The place and heading are fixed now, at queueing time; the stored values do not follow a
    // partner that moves before the step runs.
    const AnimationPlayRequest play = Compute(actor, request);
    auto p = std::make_unique<CDataArrays>();
    // Slots are numbered separately for each kind of value. The numbers for the blend, position
    // and facing must match those in FromParameters.
    p->SetInt(0, animation);
    p->SetFloat(1, play.blendTime);
    p->SetBool(1, play.usePosition);
    p->SetVector(1, play.position);
    p->SetBool(2, play.useFacing);
    p->SetFloat(2, play.facing);
    p->SetObjectId(0, request.target);
    p->SetBool(3, shortenByBlend ? 1 : 0);
    // A margin of 0 already counts as a request for the lock; a negative one leaves the choice to
    // holdLock.
    p->SetBool(5, holdLock || lockMargin >= 0 ? 1 : 0);
    p->SetInt(6, lockMargin);
    return actor.AddSubAction(AlignedPlayStep, std::move(p), atFront ? 1 : 0, 0, 0) == 1;
}

AnimationPlayRequest FromParameters(const CDataArrays& p)
{
    AnimationPlayRequest play;
    play.blendTime = p.GetFloat(1);
    play.usePosition = p.GetBool(1) != 0 ? 1 : 0;
    play.position = p.GetVector(1);
    play.useFacing = p.GetBool(2) != 0 ? 1 : 0;
    play.facing = p.GetFloat(2);
    return play;
}

// The blend time is left at 0, so Compute uses its default share. An I1 other than 1 or 2 sets
// neither facing nor point, which leaves the partner alignment in charge.
SyncedAnimationRequest FromEffect(const CGameEffect& effect, ObjectId partner, bool mirrored)
{
    SyncedAnimationRequest request;
    request.alignmentTable = EffectAlignmentTable;
    request.alignmentRow = effect.GetAbilityId();
    request.target = partner;
    request.kind = mirrored ? 1 : 0;
    request.distance = effect.GetFloat(2);
    if (effect.GetInt(1) == 1)
    {
        request.useFacing = 1;
        request.facing = effect.GetFloat(0);
    }
    else if (effect.GetInt(1) == 2)
    {
        request.usePoint = 1;
        request.point = effect.GetVector(2);
    }
    return request;
}
}
