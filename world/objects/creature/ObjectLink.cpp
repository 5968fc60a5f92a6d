// The creature's object link: a paired animation lines one creature's model up with a node of
// another creature's model, and blends it back to the creature's own place afterwards.

#include "world/objects/creature/CreatureComponents.h"

#include "base/hash/Crc32.h"
#include "world/actions/AnimationAlignment.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Closer than this, an approach has arrived.
constexpr float LinkArrivalDistance = 0.1f;
// Rotations this close (under 1.2 degrees apart) blend linearly and renormalise: the linear path
// then strays from the spherical one by under 5e-8 radians, below single precision. Wider turns
// take the library's spherical interpolation: the link's placement is recomputed every frame and
// recorded nowhere, so the fixed-step form's exact bits buy nothing here.
constexpr float LinkNlerpDot = 0.9999f;

IAnimatedModel* LinkModelOf(CCCreature* creature)
{
    return creature ? creature->GetAnimatedModel() : nullptr;
}
}

ObjectLink::~ObjectLink()
{
    Release();
}

ObjectLinkState& ObjectLink::EnsureState()
{
    if (!m_state)
        m_state = std::make_unique<ObjectLinkState>();
    return *m_state;
}

bool ObjectLink::Targets(ObjectId creature) const
{
    return m_state && creature != InvalidObjectId && m_state->targetId == creature;
}

ObjectLinkState* ObjectLink::Attach(bool mode)
{
    CCCreature* target = CCCreature::Find(targetId);
    ObjectLinkState& state = EnsureState();
    state.targetId = target ? targetId : InvalidObjectId;
    state.arrived = false;
    state.targetNode = nullptr;
    if (!target)
        return nullptr;
    state.mode = mode;
    if (m_owner)
        target->GetObjectLink().sourceId = m_owner->GetId();
    RefreshNodes();
    return &state;
}

void ObjectLink::RefreshOwnNodes(CCCreature* target)
{
    if (!m_state || m_state->targetId == InvalidObjectId)
        return;
    IAnimatedModel* targetModel = LinkModelOf(target);
    IAnimatedModel* ownModel = LinkModelOf(m_owner);
    m_state->targetNode = targetModel ? targetModel->FindSkeletonNode(IAnimatedModel::AlignmentNodeKind) : nullptr;
    // Looked up every aligned frame: the name is made once.
    static const YDBase::YDString rootName(u"root");
    m_state->rootNode = ownModel ? ownModel->FindNode(rootName) : nullptr;
}

void ObjectLink::RefreshNodes()
{
    if (m_owner)
    {
        CCCreature* source = CCCreature::Find(sourceId);
        if (source && source->GetObjectLink().Targets(m_owner->GetId()))
            source->GetObjectLink().RefreshOwnNodes(m_owner);
    }
    if (m_state)
        RefreshOwnNodes(CCCreature::Find(m_state->targetId));
}

void ObjectLink::SetRate(float rate)
{
    // Scripts and animation data reach this: a rate that is no number stops the link.
    if (!std::isfinite(rate))
        rate = 0.0f;

    if (std::fabs(rate) > RateEpsilon)
    {
        ObjectLinkState& state = EnsureState();
        if (state.targetId == InvalidObjectId || !state.targetNode || !state.rootNode)
        {
            state.rate = 0.0f;
            return;
        }
        if (m_owner && std::fabs(state.rate) <= RateEpsilon)
        {
            state.homePosition = m_owner->GetPositionValue();
            state.homeFacing = m_owner->GetFacing();
        }
        if (rate > SnapRate)
            state.arrived = true;
        else if (rate < 0.0f)
        {
            state.arrived = false;
            // The model's root motion goes on from where the creature stands.
            if (IAnimatedModel* model = LinkModelOf(m_owner))
            {
                const Math::Vector3f at = m_owner->GetPositionValue();
                model->GetAlignment().Rebase(Math::Vector4f(at.x, at.y, at.z, 0.0f));
            }
        }
        state.rate = rate;
        return;
    }

    if (!m_state || std::fabs(m_state->rate) <= RateEpsilon)
        return;
    if (CCCreature* target = CCCreature::Find(m_state->targetId); target && m_owner)
    {
        // Only the source that the target records lets go of it; another link's record stays.
        ObjectLink& targetLink = target->GetObjectLink();
        if (targetLink.sourceId == m_owner->GetId())
            targetLink.sourceId = InvalidObjectId;
    }
    m_state->targetId = InvalidObjectId;
    m_state->targetNode = nullptr;
    m_state->rootNode = nullptr;
    m_state->arrived = false;
    m_state->rate = 0.0f;
    if (IAnimatedModel* model = LinkModelOf(m_owner))
        model->GetAlignment().ClearFlags();
}

void ObjectLink::BlendOut()
{
    if (GetRate() > RateEpsilon)
        SetRate(BlendOutRate);
}

void ObjectLink::Release()
{
    if (sourceId == InvalidObjectId || !m_owner)
        return;
    CCCreature* source = CCCreature::Find(sourceId);
    if (source && source->GetObjectLink().Targets(m_owner->GetId()))
        source->GetObjectLink().SetRate(0.0f);
}

bool ObjectLink::IsIdle() const
{
    if (GetRate() > RateEpsilon)
        return false;
    if (!m_owner || sourceId == InvalidObjectId)
        return true;
    const CCCreature* source = CCCreature::Find(sourceId);
    if (!source)
        return true;
    const ObjectLink& sourceLink = source->GetObjectLink();
    return !(sourceLink.Targets(m_owner->GetId()) && sourceLink.GetRate() > RateEpsilon);
}

void ObjectLink::SetScale(float scale)
{
    EnsureState().scale = scale;
}

void ObjectLink::SetScaleFromTable(int32_t table, int32_t row, ObjectId creature)
{
    CCCreature* scaled = CCCreature::Find(creature);
    if (!scaled || scaled->GetModelStateIndex() != ScalingModelState)
        return;
    float scale = 1.0f;
    ItemRules::Get().GetFloat(table, row, ScaleColumn, scale);
    if (scale > RateEpsilon)
        SetScale(scale);
}

bool ObjectLink::Approach(float seconds, const Math::Vector3f& from, const Math::Quaternion& fromRotation,
                          const Math::Vector3f& to, const Math::Quaternion& toRotation, float sign,
                          LinkPlacement& out) const
{
    const Math::Vector3f way = to - from;
    const float distance = way.Length();
    if (distance <= LinkArrivalDistance)
    {
        out.position = from;
        out.rotation = toRotation;
        return true;
    }
    // A rate of the wrong sign holds still rather than walking away from the goal.
    const float step = std::clamp(GetRate() * sign * seconds, 0.0f, distance);
    const float share = std::min(step / distance, 1.0f);
    out.position = from + way * (step / distance);
    if (std::fabs(Math::Dot(fromRotation, toRotation)) > LinkNlerpDot)
        out.rotation = Math::QuaternionNlerp(fromRotation, toRotation, share);
    else
        out.rotation = Math::QuaternionSlerpPlain(fromRotation, toRotation, share);
    return false;
}

bool ObjectLink::AlignStep(float seconds, const Math::Vector3f& position, const Math::Quaternion& rotation,
                           LinkPlacement& out)
{
    CCCreature* target = m_state ? CCCreature::Find(m_state->targetId) : nullptr;
    if (target)
        RefreshOwnNodes(target);
    if (!target || !m_state->targetNode || !m_state->rootNode)
    {
        SetRate(0.0f);
        return false;
    }
    ObjectLinkState& state = *m_state;

    // Facing the target: the heading against its facing, made from the facing itself.
    const Math::Quaternion goalRotation =
        state.mode ? AlignmentMath::HeadingRotation(state.targetNode->GetWorldRotation().GetYaw() -
                                                    state.rootNode->GetWorldRotation().GetYaw() + rotation.GetYaw())
                   : AlignmentMath::FacingRotation(-target->GetFacing());
    const Math::Vector3f goal =
        state.targetNode->GetWorldPosition() - (state.rootNode->GetWorldPosition() - position) * state.scale;

    if (state.arrived)
    {
        out.position = goal;
        out.rotation = goalRotation;
        return true;
    }
    state.arrived = Approach(seconds, position, rotation, goal, goalRotation, 1.0f, out);
    return true;
}
