// The creature on its area's path grid and in its area's lists: the path agent's shape and plan
// requests, the model transform with root motion and the object link, the engage test and the
// approach slots of other creatures' rings, the placeable near the path's goal, the path region,
// the obstacle entry that holds a party member's destination, the linked and follow commands, the
// follower's formation point and the loading of a creature from an area instance or a save.

#include "world/objects/CCCreature.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/GroundDistance.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Struct.h"
#include "script/data/CDataArrays.h"
#include "world/actions/AnimationAlignment.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandNode.h"
#include "client/CClientExoApp.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/Formation.h"
#include "world/areas/IPlacementArea.h"
#include "world/areas/PathfindingSystem.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Dead zone around zero: a link rate within it counts as no link movement, and a direction shorter
// than it is not normalized.
constexpr float Epsilon = 1e-6f;

// Turns an id into an object. An invalid id, a failed lookup and a null entry give null, so
// callers need only one test.
CCObject* FindObject(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}

// Includes height, and avoids the square root; callers must compare it with a squared limit.
float SquaredDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const Math::Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

}

// --- path agent --------------------------------------------------------------------------------

void CCCreature::SetupPathAgent()
{
    PathAgent& agent = GetAgent();
    // Small creatures are raised to the minimum radius after scaling, so the agent's radius never
    // falls below MinPathAgentRadius.
    agent.SetRadius(std::max(GetRadius() * PathAgentRadiusFactor, MinPathAgentRadius), GetAreaId());
    agent.SetHeight(GetHeadHeight());
    agent.SetDetailLevel(static_cast<int32_t>(GetCurrentModelMode()));
    agent.SetOwnerId(GetId());
}

void CCCreature::ResetMovement()
{
    GetAgent().Reset();
    m_movement.SetLocomotionMode(0);
}

// Asks the agent for a new plan from where the creature stands. A dead or inactive creature asks
// for nothing. The result is 0 in both cases, so it says nothing about whether a plan was
// requested.
int32_t CCCreature::RequestPathUpdate()
{
    if (IsDead() || !IsActive())
        return 0;
    const int32_t mode = m_movement.GetLocomotionMode();
    GetAgent().RequestPlan(GetPositionValue(), GetAreaId(), m_pathRequestFlag, mode == 1 || mode == 2);
    return 0;
}

void CCCreature::StopMovement(bool stopController)
{
    // The reset comes before the new request; the other way round it would hit the agent after the
    // request was made. Unlike ResetMovement, this leaves the locomotion mode alone and ends with
    // a fresh plan.
    GetAgent().Reset();
    if (stopController)
        m_movement.Stop();
    RequestPathUpdate();
}

// --- model transform ---------------------------------------------------------------------------

void CCCreature::UpdateModelTransform(float seconds)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return;
    const Math::Vector3f start = GetPositionValue();
    const Math::Vector4f facing = GetFacing();
    Math::Vector4f anchor(start.x, start.y, start.z, 0.0f);
    Math::Quaternion rotation = AlignmentMath::FacingRotation(facing);
    // The model counts in milliseconds, so 0.02 seconds are passed as 20. Anchor and rotation go
    // in as the creature's present placement and are used below as the stepped one.
    const bool anchored = model->StepRootMotion(seconds * 1000.0f, anchor, rotation);

    const float rate = m_objectLink.GetRate();
    // Neither the animation nor the link moves the creature, so its placement is left untouched.
    if (!anchored && std::fabs(rate) <= Epsilon)
        return;

    Math::Vector3f position(anchor.x, anchor.y, anchor.z);
    Math::Vector3f direction(facing.x, facing.y, 0.0f);
    bool blendingBack = false;
    LinkPlacement placed;
    if (rate > Epsilon)
    {
        // If the alignment gives no placement, an anchored model still moves by its root motion;
        // without that there is nothing to apply.
        if (m_objectLink.AlignStep(seconds, position, rotation, placed))
        {
            position = placed.position;
            direction = placed.rotation.GetYAxis();
        }
        else if (!anchored)
            return;
    }
    else if (rate < -Epsilon)
    {
        // Back to where the creature stood when the link took it, at the rate's magnitude.
        const ObjectLinkState& state = *m_objectLink.GetState();
        m_objectLink.Approach(seconds, position, rotation, state.homePosition, AlignmentMath::FacingRotation(state.homeFacing), -1.0f,
                              placed);
        position = placed.position;
        direction = placed.rotation.GetYAxis();
        blendingBack = true;
    }
    // The link's rotation may tilt. Only the horizontal part turns the creature, so it stays
    // upright.
    direction.z = 0.0f;

    // This runs after the link step because the link's position carries its own height. Without an
    // area or ground that height stays.
    if (IPlacementArea* area = GetArea())
    {
        float height = position.z;
        Math::Vector4f normal;
        if (area->GetGroundHeight(position, height, normal))
            position.z = height;
    }
    // With root motion set the position is applied directly; otherwise the creature is moved
    // towards it by MoveAlongRootMotion, which may end elsewhere. That is why the arrival test
    // below reads the position again.
    if (IsRootMotionSet())
        SetPosition(position, false);
    else
        MoveAlongRootMotion(seconds, position, GetOrientation());
    // A link rotation pointing straight up or down leaves no horizontal direction. Normalizing
    // that would give no usable facing, so the old one is kept.
    if (Math::HorizontalLength(direction) > Epsilon)
        SetOrientation(Math::Vector3f::Normalize(direction));

    if (blendingBack)
    {
        // Stepped once more from where the creature now stands, so that it arrives this frame.
        const ObjectLinkState& state = *m_objectLink.GetState();
        LinkPlacement check;
        // Zero seconds make this a pure arrival test, and its placement is thrown away. Setting
        // the rate to 0 ends the way back, so later calls move the creature by root motion alone.
        if (m_objectLink.Approach(0.0f, GetPositionValue(), AlignmentMath::FacingRotation(GetFacing()), state.homePosition,
                                  AlignmentMath::FacingRotation(state.homeFacing), -1.0f, check))
            m_objectLink.SetRate(0.0f);
    }
}

// --- engagement --------------------------------------------------------------------------------

bool CCCreature::CanEngage(ObjectId& targetOut, const Math::Vector3f& point, bool facingCheck)
{
    if (!m_combatState || m_combatState->state == 0)
        return false;
    const ObjectId targetId = m_combatState->targetId;
    CCObject* target = FindObject(targetId);
    if (!target || !target->IsActive() || !target->GetAnimatedModel())
        return false;
    Math::Vector3f where = target->GetPositionValue();
    float targetRadius = target->GetRadius();
    if (CCCreature* creature = target->AsCreature())
    {
        // A reserved place on the target's rings replaces its body: the place is what is reached.
        EngagementRingSet& rings = creature->GetEngagementRings();
        for (int32_t i = 0; i < EngagementRingSet::RingCount; ++i)
        {
            // The first ring with a place reserved for this creature wins. Both the goal and its
            // radius change, so the distances below are measured to the place and not to the
            // target's body.
            if (rings[i].GetReservedPoint(GetId(), where))
            {
                targetRadius = ReservedPlaceReach;
                break;
            }
        }
    }
    if (HasRangedWeaponInMainHand())
        return false;
    // The reach runs from centre to centre, so both radii are added. With radii of 0.5 and 0.5 the
    // bodies may be 1 unit further apart than the reach constants alone allow.
    const float reach =
        EngageReach + (m_movement.GetStanceFlag() ? EngageStanceReach : 0.0f) + GetRadius() + targetRadius;
    const float reachSquared = reach * reach;
    if (SquaredDistance(GetPositionValue(), where) > reachSquared || SquaredDistance(point, where) > reachSquared)
        return false;
    if (facingCheck)
    {
        const Math::Vector3f toPoint = point - GetPositionValue();
        const Math::Vector3f toTarget = where - GetPositionValue();
        // A negative dot product means the point lies more than 90 degrees away from the target's
        // direction. With the target at (2, 0, 0) and the point at (-1, 0, 0), both relative to
        // the creature, it is -2 and fails. A point on the creature itself gives 0 and passes.
        if (toPoint.x * toTarget.x + toPoint.y * toTarget.y + toPoint.z * toTarget.z < 0.0f)
            return false;
    }
    targetOut = targetId;
    return true;
}

// Called on the creature being approached: it finds the approacher a place on this creature's
// rings. RequestApproachPosition is the same request seen from the approacher.
bool CCCreature::GetApproachPosition(ObjectId approacherId, Math::Vector3f& out, bool reserve)
{
    CCCreature* approacher = Find(approacherId);
    if (!approacher)
        return false;
    PathAgent& agent = approacher->GetAgent();
    // A plan in flight would run against rings that change under it: hold it, and plan again
    // once the place is known.
    const bool paused = agent.IsBusy();
    if (paused)
        agent.Pause();
    // The rings stand where the creature stands now: a script, a jump or its own walk may have
    // moved it since they were last refreshed.
    PlaceEngagementRings();
    // Noted before the search, and even if no place is found, so that ReleaseRingsInArea can later
    // reach each ring set this creature may have entered. An extra entry costs only a release that
    // finds nothing.
    if (approacher != this)
        approacher->NoteRingHolder(GetId());
    const bool found = EngagementRing::FindApproachSlot(
        m_rings, out, approacherId, approacher->GetAreaId(), approacher->GetPositionValue(), approacher->GetRadius(),
        approacher->GetEngagementRings()[0].approachOffset, reserve);
    // A new plan is requested only if one was held, whether or not a place was found. An idle
    // approacher is left idle.
    if (paused)
        approacher->RequestPathUpdate();
    return found;
}

bool CCCreature::RequestApproachPosition(ObjectId targetId, Math::Vector3f& out, bool reserve)
{
    CCObject* target = FindObject(targetId);
    // A creature cannot approach itself, and a missing target gives false.
    return target && target != this && target->GetApproachPosition(GetId(), out, reserve);
}

void CCCreature::PlaceEngagementRings()
{
    // Only the centres move; reservations and offsets on the rings stay as they are.
    for (int32_t i = 0; i < EngagementRingSet::RingCount; ++i)
        m_rings[i].centre = GetPositionValue();
}

// Gives up the approach reservation on one target. The target stays in m_ringHolders, and occupied
// places are not released here; ReleaseRingsInArea does both.
void CCCreature::ReleaseRingSlotOn(ObjectId targetId)
{
    CCCreature* target = Find(targetId);
    if (!target)
        return;
    EngagementRingSet& rings = target->GetEngagementRings();
    for (int32_t i = 0; i < EngagementRingSet::RingCount; ++i)
        rings[i].ReleaseApproacher(GetId());
}

// Gives up the reserved and the occupied places on the rings of creatures in the current area. It
// must run while the creature still belongs to that area: without an area it returns and the list
// stays complete.
void CCCreature::ReleaseRingsInArea()
{
    IPlacementArea* area = GetArea();
    if (!area)
        return;
    // Only the rings that took this creature can hold it. Holders elsewhere keep their place in
    // the list: this creature gives up what it holds there when it leaves their area.
    std::vector<ObjectId> elsewhere;
    for (const ObjectId id : m_ringHolders)
    {
        // This creature itself and holders that no longer exist are skipped, and so drop out of
        // the list when it is replaced below.
        CCCreature* other = id == GetId() ? nullptr : Find(id);
        if (!other)
            continue;
        if (other->GetArea() != area)
        {
            elsewhere.push_back(id);
            continue;
        }
        EngagementRingSet& rings = other->GetEngagementRings();
        for (int32_t i = 0; i < EngagementRingSet::RingCount; ++i)
        {
            rings[i].ReleaseApproacher(GetId());
            rings[i].ReleaseOccupant(GetId());
        }
    }
    m_ringHolders = std::move(elsewhere);
}

void CCCreature::NoteRingHolder(ObjectId holder)
{
    if (std::find(m_ringHolders.begin(), m_ringHolders.end(), holder) != m_ringHolders.end())
        return;
    // A crowd's holders come and go: the gone ones are dropped before the list grows past 32.
    if (m_ringHolders.size() >= 32)
        std::erase_if(m_ringHolders, [](ObjectId id) { return Find(id) == nullptr; });
    m_ringHolders.push_back(holder);
}

// --- placeables, path region and area registration -----------------------------------------------

ObjectId CCCreature::FindNearbyPlaceable()
{
    IPlacementArea* area = GetArea();
    if (!area)
        return InvalidObjectId;
    const Math::Vector3f goal = GetAgent().GetGoal();
    std::vector<ObjectId> ids;
    area->ListObjects(ids);
    for (const ObjectId id : ids)
    {
        CCObject* object = FindObject(id);
        if (!object || object->GetObjectType() != GameObjectType::Placeable)
            continue;
        if (SquaredDistance(object->GetPositionValue(), goal) <= NearbyPlaceableRange * NearbyPlaceableRange &&
            object->IsWithinReach(GetId(), goal))
            return id;
    }
    return InvalidObjectId;
}

void CCCreature::UpdatePathRegion()
{
    const PathfindingSystem* paths = PathfindingSystem::GetExisting();
    IAnimatedModel* model = GetAnimatedModel();
    if (!paths || !model)
        return;
    const int32_t region = paths->CanReach(GetAreaId(), GetPositionValue());
    // The region is stored only once the model accepts it. After a refusal the two still differ,
    // so the next call offers it again.
    if (region != m_pathRegion && model->AcceptPathRegion(region))
        m_pathRegion = region;
}

int32_t CCCreature::RegisterInArea(const Math::Vector3f& point, float radius)
{
    IPlacementArea* area = GetArea();
    if (!area)
        return -1;
    // The handle is overwritten, so an earlier entry must be removed first or it could no longer
    // be reached. A negative handle means there is no entry.
    m_areaEntryHandle = area->AddObstacle(GetId(), point, radius);
    return m_areaEntryHandle;
}

// Can be called repeatedly: without an entry it does nothing and hands the given value back. The
// handle is cleared even if the creature has no area, so a later call does not try to remove the
// same entry again.
int32_t CCCreature::UnregisterFromArea(int32_t value)
{
    if (m_areaEntryHandle < 0)
        return value;
    IPlacementArea* area = GetArea();
    const int32_t result = area ? area->RemoveObstacle(m_areaEntryHandle) : value;
    m_areaEntryHandle = -1;
    return result;
}

// Keeps one obstacle at the place a living party member is walking to. Death, leaving the party or
// having no destination removes it.
void CCCreature::UpdateDestinationReservation()
{
    Math::Vector3f destination;
    const bool member = !IsDead() && CreatureServices::Get().IsInPlayerParty(GetId());
    if (member && GetMoveDestination(destination))
    {
        // An unchanged destination keeps its entry, which avoids removing and adding it on each
        // call. The comparison needs a valid handle too, since the remembered point outlives its
        // entry.
        if (m_areaEntryHandle >= 0 && destination == m_reservedDestination)
            return;
        UnregisterFromArea(0);
        // The destination is remembered only if the area took the obstacle. After a failure the
        // handle is negative, so the next call tries again.
        if (RegisterInArea(destination, GetRadius()) >= 0)
            m_reservedDestination = destination;
        return;
    }
    UnregisterFromArea(0);
}

// --- queued commands -----------------------------------------------------------------------------

bool CCCreature::QueueCommand18(ObjectId object, int32_t front, int32_t clearing, const YDBase::YDString& text)
{
    CommandNode* node = NewCommandOfType(FollowCommand);
    if (!node)
        return false;
    CDataArrays& parameters = node->EnsureParameters();
    // Parameters are numbered separately for each type, so the object and the text can both use
    // index 0.
    parameters.SetObjectId(0, object);
    parameters.SetString(0, text);
    return AddCommandNode(node, front, clearing) != 0;
}

bool CCCreature::QueueCommand37(ObjectId id, int32_t a, ObjectId p1, ObjectId p2, ObjectId p3, int32_t v, int32_t b)
{
    // Stored before the test below, so the new values are kept even if the command is already
    // running. In that case nothing is queued, id, a and b are dropped, and the result is false;
    // false therefore does not mean that nothing changed.
    m_linkedCommand = LinkedCommandParameters{p1, p2, p3, v};
    if (GetCurrentCommandType() == LinkedCommand)
        return false;
    CommandNode* node = NewCommandOfType(LinkedCommand);
    if (!node)
        return false;
    CDataArrays& parameters = node->EnsureParameters();
    parameters.SetObjectId(0, id);
    parameters.SetObjectId(1, p1);
    parameters.SetObjectId(2, p2);
    parameters.SetObjectId(3, p3);
    parameters.SetInt(2, a);
    parameters.SetInt(4, v);
    parameters.SetInt(1, b);
    return AddCommandNode(node, 0, 0) != 0;
}

// --- formation -----------------------------------------------------------------------------------

bool CCCreature::GetFormationPoint(CCCreature& leader, Math::Vector3f& out)
{
    // The creature the player controls and one that is not shown get no formation point; out is
    // then left untouched.
    if (!IsShown() || WorldObjectServices::Get().GetPlayerCreatureId() == GetId())
        return false;
    // Order 1, the first follower after the leader, stands in slot 0.
    const int32_t slot = std::max(CreatureServices::Get().GetFormationOrder(GetId(), leader.GetId()), 1) - 1;
    // Without an app or a party the default options apply.
    FormationOptions options;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (const CCParty* party = app ? app->GetPlayerParty() : nullptr)
        options = FormationOptions{party->GetFormationSelector(), party->GetFormationMirror()};
    CGameObject* area = nullptr;
    CCArea* placed = ObjectRegistry::IsAvailable() && ObjectRegistry::Lookup(GetAreaId(), area) == 0 && area
                         ? area->AsArea()
                         : nullptr;
    const Math::Vector4f& facing = leader.GetFacing();
    ComputeFormationPosition(GetId(), leader.GetPositionValue(), Math::Vector3f(facing.x, facing.y, 0.0f), slot, this,
                             placed, out, false, options);
    return true;
}

// --- instance loading ----------------------------------------------------------------------------

bool CCCreature::LoadInstance(const CResGFF* gff, CResStruct instance, int32_t, const GFF4Struct* save,
                              int32_t finishArgument)
{
    // The guard is lifted for the length of the load and put back at the end. An early return
    // added in between would leave it cleared, and m_loadingFromSave possibly set.
    const bool guard = m_templateReloadGuard;
    m_templateReloadGuard = false;
    SetTemplateName(YDBase::YDString());
    m_loadingFromSave = save != nullptr;
    bool loaded = false;
    if (save)
    {
        const uint32_t flags = s_globalLoadFlags;
        // The flags are shared by all loads, so only one bit is added and the old value is
        // restored afterwards. This also holds when a load starts while the bit is already set.
        s_globalLoadFlags |= LoadingFromSaveBit;
        const YDBase::YDString name = save->ReadStringField(TemplateField, YDBase::YDString());
        if (LoadTemplate(name, true, nullptr) != 0)
            loaded = LoadFromSaveGff(*save) != 0;
        s_globalLoadFlags = flags;
    }
    else if (gff)
    {
        bool found = false;
        const ResRef templateRef = gff->ReadFieldResRef(instance, "TemplateResRef", found);
        if (found && templateRef.IsSet())
        {
            if (LoadTemplate(templateRef.ToString(), false, nullptr) != 0)
            {
                loaded = true;
                // An instance that is its template's own document carries the full labels.
                ResRef document;
                document.ToLower(gff->GetResRef());
                ResRef wanted;
                wanted.ToLower(templateRef);
                // Both names are lowered before comparing, so case does not matter. This result
                // replaces the template's, so a failure here makes the whole load fail.
                if (document == wanted)
                    loaded = LoadFromGffStruct(*gff, instance, 2);
            }
        }
    }
    if (gff)
    {
        bool found = false;
        const ResRef dialog = gff->ReadFieldResRef(instance, "DialogResRef", found);
        // A missing field keeps the dialog already loaded, while an empty one that is present
        // clears it and turns the conversation off. This also runs after a load from a save if an
        // instance was given.
        if (found)
        {
            m_dialog = dialog;
            m_hasConversation = dialog.IsSet();
        }
    }
    m_templateReloadGuard = guard;
    // Cleared before FinishLoading, which therefore does not see the creature as loading from a
    // save.
    m_loadingFromSave = false;
    if (loaded)
        FinishLoading(finishArgument);
    // Runs after a failed load as well, while FinishLoading needs a successful one.
    ApplyEquipmentLayout();
    return loaded;
}

void CCCreature::ApplyStartEffect()
{
    std::vector<CGameEffect*> existing;
    // Any effect already found under the guard type stops a second start effect from being added.
    GetEffectsByParameters(existing, StartEffectGuardType, InvalidObjectId, 0, -1, 0);
    if (!existing.empty())
        return;
    auto* effect = new CGameEffect(StartEffectType);
    effect->SetCreatorId(GetId());
    effect->SetDurationType(3);
    effect->SetInt(4, 1);
    // The effect is filled in completely before it is handed over, and it is not deleted here. The
    // list is rebuilt afterwards.
    WorldObjectServices::Get().ApplyEffect(*this, effect);
    RebuildEffectList();
}

// --- input contexts ------------------------------------------------------------------------------

void CCCreature::UpdateInputContexts()
{
    const YDBase::YDString disableInput(u"Effect_DisableInput");
    const YDBase::YDString disableMovement(u"Effect_DisableMovement");
    Ydrin::IInputSystem& input = Ydrin::GetInput();
    // Both contexts are removed first and then added again as needed. A context whose last effect
    // has ended thus disappears, and repeated calls do not pile up entries.
    input.RemovePendingInputContext(disableInput);
    input.RemovePendingInputContext(disableMovement);
    std::vector<CGameEffect*> effects;
    GetEffectsByParameters(effects, 0, InvalidObjectId, 0, -1, 0);
    int32_t flags = 0;
    for (const CGameEffect* effect : effects)
        flags |= effect->GetFlags();
    if (flags & DisableInputFlag)
        input.AddInputContext(disableInput);
    if (flags & DisableMovementFlag)
        input.AddInputContext(disableMovement);
}
