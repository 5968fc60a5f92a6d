/*
 * Builds one object's actors and cloths, finds them by name, fans object-wide requests out to them
 * in list order and releases them. The overloads that take a node fetch the prototype from its
 * blueprint and forward to those that take a prototype, which create the body or cloth and record
 * it in a list. Both lists hold raw pointers, so an entry leaves its list before its pointer goes
 * to the scene's release queue. Joints and cloth attachments are separate passes over the lists
 * and cover only what has been created by then.
 */
#include "physics/PhysicsObject.h"

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsCloth.h"
#include "physics/PhysicsScene.h"
#include "platform/physx/PhysX.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"

#include <algorithm>

namespace Physics
{
namespace
{
// A shape kind no prototype has: the test stands as it always did, so every static body of a
// scene with flag C is made kinematic.
constexpr int32_t kObjectKeptStaticShapeKind = 6;

bool ObjectDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Compares position by position and excuses a differing digit only directly before a dot.
// "bone_12.L" matches "bone_13.L", since '2' and '3' are both followed by '.'. "bone_12.L" does
// not match "bone_22.L", since the differing '1' is followed by '2'. Two empty names do not match.
bool ObjectNamesMatch(const YDBase::YDString& a, const YDBase::YDString& b)
{
    if (a.size() == 0 || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i] == b[i])
            continue;
        // The sizes are equal here, so the one bound check on a covers b[i + 1] too. A differing
        // digit at the very end of the names has no dot after it and fails.
        const bool indexBeforeDot = ObjectDigit(a[i]) && ObjectDigit(b[i]) && i + 1 < a.size() && a[i + 1] == u'.' &&
                                    b[i + 1] == u'.';
        if (!indexBeforeDot)
            return false;
    }
    return true;
}
}

PhysicsObject::PhysicsObject(PhysicsScene& scene, ISimulatable* owner) : m_scene(scene), m_owner(owner) {}

PhysicsObject::~PhysicsObject()
{
    // Taken first: the queue tells each actor's owner, this object, that the actor goes.
    const std::vector<PhysicsActor*> actors = std::move(m_actors);
    m_actors.clear();
    // The loop runs over the local list, so a ForgetActor call arriving from the queue edits
    // m_actors without disturbing this iteration.
    for (PhysicsActor* actor : actors)
        m_scene.QueueActorRelease(actor);
    const std::vector<PhysicsCloth*> cloths = std::move(m_cloths);
    m_cloths.clear();
    for (PhysicsCloth* cloth : cloths)
        m_scene.QueueClothRelease(cloth);
}

// The tests run in order of priority: fixed wins before the registry is asked, and creature wins
// over placeable. With no owner, or an id the registry does not know, the prototype's default
// group is used.
int32_t PhysicsObject::ChooseGroup(const RigidBodyPrototype& prototype, bool fixedGroup) const
{
    if (fixedGroup)
        return PhysicsActor::kStaticGroup;
    // The registry lives as long as the game layer does; without it no object has a kind.
    CGameObject* object = m_owner ? ObjectRegistry::Find(static_cast<ObjectId>(m_owner->GetGameObjectId())) : nullptr;
    if (object && object->AsCreature())
        return PhysicsActor::kCreatureGroup;
    if (object && object->AsPlaceable())
        return PhysicsActor::kPlaceableGroup;
    return prototype.defaultGroup;
}

PhysicsActor* PhysicsObject::CreateActor(const RigidBodyPrototype& prototype, const YDBase::YDString& nodeName,
                                         bool fixedGroup)
{
    // The prototype is shared by every instance of its model: the kinematic kind is this actor's.
    int32_t motionKind = prototype.motionKind;
    if (motionKind == RigidBodyPrototype::kStatic && m_scene.GetFlagC())
    {
        const auto& shapes = prototype.GetShapes();
        // Null shape entries are skipped, and a body with no shapes finds no match, so it becomes
        // kinematic as well.
        const bool keptStatic = std::any_of(shapes.begin(), shapes.end(), [](const auto& shape) {
            return shape && shape->GetKind() == kObjectKeptStaticShapeKind;
        });
        if (!keptStatic)
            motionKind = RigidBodyPrototype::kKinematic;
    }
    auto* actor = new PhysicsActor(this, &m_scene);
    const int32_t group = ChooseGroup(prototype, fixedGroup);
    ISimulatableNode* node = m_owner ? m_owner->FindSimulatableNode(nodeName) : nullptr;
    // The node may be null, when there is no owner or it has no node of that name; the actor is
    // created all the same. The locally chosen motionKind is passed beside the prototype, whose
    // own value stays unchanged.
    actor->Create(prototype, node, group, false, motionKind);
    m_actors.push_back(actor);
    return actor;
}

// The first match in creation order wins. If "bone_1.L" was created before "bone_2.L", asking for
// "bone_2.L" gives "bone_1.L"; use FindActorExact where the index matters.
PhysicsActor* PhysicsObject::FindActorByName(const YDBase::YDString& name) const
{
    for (PhysicsActor* actor : m_actors)
        if (ObjectNamesMatch(actor->GetName(), name))
            return actor;
    return nullptr;
}

PhysicsActor* PhysicsObject::FindActorExact(const YDBase::YDString& name) const
{
    for (PhysicsActor* actor : m_actors)
        if (actor->GetName() == name)
            return actor;
    return nullptr;
}

void PhysicsObject::RemoveActor(PhysicsActor* actor)
{
    if (!actor)
        return;
    DetachActor(actor);
    m_scene.QueueActorRelease(actor);
}

// Nothing is released here, so whoever detaches an actor takes over responsibility for it.
void PhysicsObject::DetachActor(PhysicsActor* actor)
{
    std::erase(m_actors, actor);
}

// An actor already taken off the list is simply not found, so the call is harmless after
// RemoveActor or DetachActor.
void PhysicsObject::ForgetActor(IPhysicsActor* actor)
{
    std::erase_if(m_actors, [actor](const PhysicsActor* kept) { return kept == actor; });
}

// Goes through the owner's node lookup and not m_actors, so the digit rule of ObjectNamesMatch
// plays no part.
IPhysicsActor* PhysicsObject::GetNodeActor(const YDBase::YDString& nodeName)
{
    ISimulatableNode* node = m_owner ? m_owner->FindSimulatableNode(nodeName) : nullptr;
    return node ? node->GetSimulationActor() : nullptr;
}

void PhysicsObject::CreateJoints()
{
    for (PhysicsActor* actor : m_actors)
        actor->CreateJoints();
}

PhysicsCloth* PhysicsObject::CreateCloth(const ClothPrototype& prototype, const YDBase::YDString& nodeName,
                                         std::unique_ptr<ClothMeshBuffers> buffers)
{
    ISimulatableNode* node = m_owner ? m_owner->FindSimulatableNode(nodeName) : nullptr;
    auto* cloth = new PhysicsCloth(&prototype, std::move(buffers), this, node);
    cloth->Create(PhysicsCloth::kDefaultGroup);
    m_cloths.push_back(cloth);
    return cloth;
}

void PhysicsObject::DestroyCloth(PhysicsCloth* cloth)
{
    if (!cloth)
        return;
    std::erase(m_cloths, cloth);
    m_scene.QueueClothRelease(cloth);
}

void PhysicsObject::AttachCloths()
{
    for (PhysicsCloth* cloth : m_cloths)
        cloth->AttachToShapes();
}

void PhysicsObject::TranslateAll(const Math::Vector3f& offset)
{
    for (PhysicsActor* actor : m_actors)
        if (!actor->IsKinematic())
            actor->TranslateAll(offset);
}

void PhysicsObject::RotateAll(const Math::Quaternion& a, const Math::Quaternion& b)
{
    if (m_actors.empty())
        return;
    // For unit quaternions this is the turn leading from b to a: with b at 30 degrees and a at 90
    // degrees about the same axis, the actors turn by 60. Equal inputs give no turn.
    Math::Quaternion rotation = Math::QuaternionMultiply(a, b.Conjugate());
    rotation.Normalize();
    for (PhysicsActor* actor : m_actors)
        if (!actor->IsKinematic())
            actor->RotateAll(rotation);
}

void PhysicsObject::MakeAllKinematic()
{
    for (PhysicsActor* actor : m_actors)
        actor->SetKinematic(true);
}

// MakeAllKinematic records no earlier state, so the choice rests on the reserved value alone: an
// actor that was kinematic beforehand turns dynamic too unless that value is 1.
void PhysicsObject::RestoreKinematic()
{
    for (PhysicsActor* actor : m_actors)
        if (actor->GetReservedValue() != 1)
            actor->SetKinematic(false);
}

void PhysicsObject::SetGroupsMaskBits(uint32_t bits)
{
    for (PhysicsActor* actor : m_actors)
        actor->SetGroupsMaskBits(bits, true);
}

uint32_t PhysicsObject::GetFirstGroupsMask() const
{
    for (const PhysicsActor* actor : m_actors)
        if (const uint32_t mask = actor->GetGroupsMask())
            return mask;
    return 0;
}

// With masks 0, 1 and 4 this gives 5, while GetFirstGroupsMask gives 1.
uint32_t PhysicsObject::GetCombinedGroupsMask() const
{
    uint32_t mask = 0;
    for (const PhysicsActor* actor : m_actors)
        mask |= actor->GetGroupsMask();
    return mask;
}

void PhysicsObject::SetGroupsMask(uint32_t bits)
{
    for (PhysicsActor* actor : m_actors)
        actor->SetGroupsMask(bits);
}

void PhysicsObject::CreateTriggerShapes(float margin)
{
    for (PhysicsActor* actor : m_actors)
        actor->CreateTriggerShapes(margin);
}

// Names already in the list are kept and counted: two names there and three actors return 5.
size_t PhysicsObject::GetActorNames(std::vector<YDBase::YDString>& names) const
{
    for (const PhysicsActor* actor : m_actors)
        names.push_back(actor->GetName());
    return names.size();
}

void PhysicsObject::IgnoreInternalCollisions()
{
    NxScene* sdkScene = m_scene.GetSdkScene();
    if (!sdkScene)
        return;
    // Held until the function returns, so the whole pass over the pairs runs under the locks.
    SceneAndPhysicsLocks locks(m_scene);
    for (PhysicsActor* a : m_actors)
        for (PhysicsActor* b : m_actors)
        {
            NxActor* first = a->GetSdkActor(0);
            NxActor* second = b->GetSdkActor(0);
            // Actors for which the SDK made nothing are passed over, as is pairing an actor with
            // itself. Three actors with distinct SDK actors give nine visits and six flagged
            // pairs, each pair in both orders.
            if (a != b && first && second && first != second)
                sdkScene->setActorPairFlags(*first, *second, NX_IGNORE_PAIR);
        }
}

void PhysicsObject::SetActorsUserValue(int32_t value)
{
    for (PhysicsActor* actor : m_actors)
        actor->SetUserValue(value);
}

NxShape* PhysicsObject::FindShape(const YDBase::YDString& name) const
{
    for (const PhysicsActor* actor : m_actors)
        if (NxShape* shape = actor->FindShapeByName(name))
            return shape;
    return nullptr;
}

// Both outputs are overwritten, not added to. The sum covers this object and its actors, not its
// cloths.
void PhysicsObject::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes = static_cast<uint32_t>(sizeof(PhysicsObject));
    secondCount = 0;
    for (const PhysicsActor* actor : m_actors)
    {
        uint32_t actorBytes = 0;
        uint32_t actorExtra = 0;
        actor->GetMemoryFootprint(actorBytes, actorExtra);
        bytes += actorBytes;
        secondCount += actorExtra;
    }
}

void PhysicsObject::Move(const Math::Vector4f& difference)
{
    TranslateAll(Math::Vector3f(difference.x, difference.y, difference.z));
}

// The new orientation comes first and the previous one second; swapping them would turn the actors
// the opposite way.
void PhysicsObject::Rotate(const Math::Quaternion& orientation, const Math::Quaternion& previous)
{
    RotateAll(orientation, previous);
}

IPhysicsActor* PhysicsObject::CreateActor(GraphicsStructures::ObjectNode& node)
{
    const GraphicsStructures::ObjectNodeBlueprint* blueprint = node.GetBlueprint();
    const RigidBodyPrototype* prototype = blueprint ? blueprint->GetRigidBodyPrototype() : nullptr;
    if (!prototype)
        return nullptr;
    GraphicsStructures::Object* object = node.GetOwner();
    // A node without an owning object counts as not fixed, which leaves the group to ChooseGroup.
    const bool fixed = object && (object->GetFlags() & GraphicsStructures::Object::kFlagStatic) != 0;
    return CreateActor(*prototype, node.GetName(), fixed);
}

// The prototype is checked before the buffers are taken, so a node without a cloth prototype keeps
// its buffers. Once taken, they are moved on into the new cloth.
IPhysicsCloth* PhysicsObject::CreateCloth(GraphicsStructures::ObjectNode& node)
{
    const GraphicsStructures::ObjectNodeBlueprint* blueprint = node.GetBlueprint();
    const ClothPrototype* prototype = blueprint ? blueprint->GetClothPrototype() : nullptr;
    if (!prototype)
        return nullptr;
    // A node that built no buffers cannot show what its cloth does: it gets none.
    std::unique_ptr<ClothMeshBuffers> buffers = node.TakeClothReceiveBuffers();
    if (!buffers)
        return nullptr;
    return CreateCloth(*prototype, node.GetName(), std::move(buffers));
}

int32_t PhysicsObject::GetActorControlMode(const IPhysicsActor& actor)
{
    switch (actor.GetMotionKind())
    {
    case IPhysicsActor::kMotionDynamic:
        return 0;
    case IPhysicsActor::kMotionKinematic:
        return 1;
    default:
        return -1;
    }
}

bool PhysicsObject::GetActorPose(const IPhysicsActor& actor, Math::Matrix4x4f& pose)
{
    // The pointer form of the cast gives null for another implementation of the interface, which
    // ends in false like an actor without SDK actors; pose is then left unwritten.
    const auto* physicsActor = dynamic_cast<const PhysicsActor*>(&actor);
    if (!physicsActor || physicsActor->GetSdkActorCount() == 0)
        return false;
    physicsActor->GetPose(pose);
    return true;
}

void PhysicsObject::SetActorPose(IPhysicsActor& actor, const Math::Matrix4x4f& pose)
{
    actor.SetPose(pose);
}

void PhysicsObject::AttachNode(IPhysicsActor& actor, ISimulatableNode& node)
{
    actor.SetUserPointer(&node);
}

// An actor with a scene goes through that scene's queue; one without is deleted directly. A null
// actor also reaches the delete, where it does nothing.
PhysicsTrigger::~PhysicsTrigger()
{
    if (m_actor && m_actor->GetScene())
        m_actor->GetScene()->QueueActorRelease(m_actor);
    else
        delete m_actor;
}
}
