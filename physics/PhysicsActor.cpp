/*
 * Wraps one rigid body prototype as one or more PhysX actors and keeps their shapes, meshes,
 * joints and per-shape records together. Create and CreatePlaced both go through Build, which
 * turns shape prototypes into SDK descriptors, creates the actors, takes over their meshes and
 * lets RefreshShapes flatten the shapes into parallel arrays that the indexed getters read.
 * CreateJoints comes after Build, once the actors it ties together exist. Pose changes are queued
 * on the scene, while forces, masks and shape reads reach the SDK directly under the scene and
 * physics locks. The destructor undoes it all in reverse: joints, actors, then meshes.
 */
#include "physics/PhysicsActor.h"

#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsDescriptors.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsRandomPoints.h"
#include "physics/PhysicsScene.h"
#include "platform/physx/PhysX.h"

#include <algorithm>
#include <memory>

namespace Physics
{
namespace
{
// Writes a fresh mask, so nothing of the shape's previous mask is kept. Callers that want to keep
// bits have to merge them into bits0 first.
void ActorWriteMask(NxShape& shape, uint32_t bits0)
{
    NxGroupsMask mask;
    mask.bits0 = bits0;
    shape.setGroupsMask(mask);
}
}

// Only stores the two pointers. Either may be null: the methods test for that, and no SDK object
// exists until Build has run.
PhysicsActor::PhysicsActor(IPhysicsActorOwner* owner, PhysicsScene* scene) : m_owner(owner), m_scene(scene) {}

PhysicsActor::~PhysicsActor()
{
    ReleaseUserPointer();
    // An owner told at queue time is not told again: it may be gone by now.
    if (m_owner)
        DetachFromOwner();
    // Without a scene Build returns before making anything, so there is nothing left to release.
    if (!m_scene)
        return;
    NxScene* sdkScene = m_scene->GetSdkScene();
    if (sdkScene)
    {
        SceneAndPhysicsLocks locks(*m_scene);
        // The joints are attached to the actors, so they go while the actors still exist.
        m_joints.clear();
        // Taking the last actor each time avoids shifting the others. The loop relies on the SDK
        // scene test above: without an SDK scene ReleaseSdkActor returns without erasing, and the
        // loop would not end. It also takes the same locks again, so they have to be re-entrant.
        while (!m_sdkActors.empty())
            ReleaseSdkActor(static_cast<uint32_t>(m_sdkActors.size() - 1));
        PhysicsManager& manager = m_scene->GetManager();
        // The meshes go only now, because the shapes of the actors released above were using them.
        for (NxConvexMesh* mesh : m_convexMeshes)
            manager.ReleaseConvexMesh(mesh);
        for (NxTriangleMesh* mesh : m_triangleMeshes)
            manager.ReleaseTriangleMesh(mesh);
    }
    m_convexMeshes.clear();
    m_triangleMeshes.clear();
    // The scene would otherwise keep a pointer to this object and use it after a later step.
    if (m_motionKind == kMotionDynamic)
        m_scene->UnregisterPostStepActor(this);
}

bool PhysicsActor::Create(const RigidBodyPrototype& prototype, ISimulatableNode* link, int32_t group, bool trigger,
                          int32_t motionKind)
{
    // An explicit motion kind wins over the prototype's; kMotionUnset means use the prototype's.
    return Build(prototype, link, nullptr, group, trigger, motionKind == kMotionUnset ? prototype.motionKind : motionKind);
}

// Needs a successful Build, and the actors of the target nodes have to exist by then, as they are
// looked up through the owner. Joints are appended, so a second call would add them all again.
void PhysicsActor::CreateJoints()
{
    if (!m_prototype || !m_scene || !m_scene->GetSdkScene() || m_sdkActors.empty())
        return;
    for (const std::unique_ptr<JointPrototype>& prototype : m_prototype->GetJoints())
    {
        if (!prototype)
            continue;
        // A target that names no node joins the world; one whose node carries no actor of ours
        // joins nothing.
        IPhysicsActor* target = m_owner ? m_owner->GetNodeActor(prototype->name) : nullptr;
        auto* second = dynamic_cast<PhysicsActor*>(target);
        if (target && !second)
            continue;
        SceneAndPhysicsLocks locks(*m_scene);
        // A joint that cannot be made is left out, and the others are still tried.
        if (std::unique_ptr<IPhysicsJoint> joint = CreateJoint(*prototype, *this, second))
            m_joints.push_back(std::move(joint));
    }
}

// Appends to the list without clearing it. The joints found stay owned by this actor, so the
// pointers last no longer than it does.
void PhysicsActor::FindJoints(const IPhysicsActor* other, std::vector<IPhysicsJoint*>& out) const
{
    for (const std::unique_ptr<IPhysicsJoint>& joint : m_joints)
    {
        IPhysicsActor* first = nullptr;
        IPhysicsActor* second = nullptr;
        joint->GetActors(first, second);
        if (first == other || second == other)
            out.push_back(joint.get());
    }
}

bool PhysicsActor::CreatePlaced(const RigidBodyPrototype& prototype, const Math::Matrix4x4f& pose,
                                const YDBase::YDString& name, int32_t group)
{
    const bool made = Build(prototype, nullptr, &pose, group, false, prototype.motionKind);
    // Has to follow Build, which sets m_name from the prototype. The SDK actor itself keeps the
    // prototype's name.
    if (!name.IsEmpty())
        m_name = name;
    return made;
}

// False means there was no scene or an SDK actor was refused, but actors made before or after a
// refusal stay. A body left without usable shapes is skipped and does not count as a failure. The
// prototype is kept by pointer for CreateJoints, so it has to outlive this object.
bool PhysicsActor::Build(const RigidBodyPrototype& prototype, ISimulatableNode* link, const Math::Matrix4x4f* pose,
                         int32_t group, bool trigger, int32_t motionKind)
{
    m_trigger = trigger;
    m_prototype = &prototype;
    m_motionKind = motionKind;
    m_name = prototype.name;
    m_link = link;
    m_group = group;
    if (!m_scene || !m_scene->GetSdkScene())
        return false;

    // Owns the split bodies, and only for the length of this call. What must last afterwards is
    // copied into the SDK or into the shape records.
    std::vector<std::unique_ptr<RigidBodyPrototype>> split;
    std::vector<const RigidBodyPrototype*> bodies;
    if (motionKind == RigidBodyPrototype::kStatic && prototype.GetShapes().size() > 1)
    {
        // A refused split builds nothing.
        prototype.SplitStaticShapes(split);
        for (const auto& body : split)
            bodies.push_back(body.get());
    }
    else
        bodies.push_back(&prototype);

    ISimulatable* object = link ? link->GetSimulatable() : nullptr;
    const int32_t objectId = object ? object->GetGameObjectId() : 0;
    PhysicsManager& manager = m_scene->GetManager();
    bool madeAll = true;
    for (const RigidBodyPrototype* body : bodies)
    {
        NxActorDesc desc;
        // A starting value only: a link or a placed pose replaces the whole pose further down.
        desc.globalPose.t = ToSdkVector(body->positionOffset);
        std::vector<std::unique_ptr<ShapeDescriptor>> shapes;
        std::vector<const ShapePrototype*> sources;
        {
            SceneAndPhysicsLocks locks(*m_scene);
            for (const auto& shape : body->GetShapes())
            {
                // Shapes past the limit are dropped. The actor then holds fewer shapes than the
                // body lists, which also turns off the shape records below.
                if (!shape || desc.shapeCount == NxActorDesc::kMaxShapes)
                    continue;
                ShapeDescriptorSettings settings;
                settings.trigger = trigger;
                if (shape->hasMaterial)
                    settings.materialIndex = m_scene->GetMaterialIndex(shape->materialName);
                std::unique_ptr<ShapeDescriptor> made = CreateShapeDescriptor(*shape, settings, &manager);
                if (!made)
                    continue;
                // Only these three groups are passed on to the shape; for others it keeps the
                // group its descriptor came with. The actor gets its group separately below.
                if (group == kCreatureGroup || group == kStaticGroup || group == kPlaceableGroup)
                    made->Get().group = static_cast<NxU16>(group);
                // The SDK descriptor holds plain pointers into the objects owned by shapes, so
                // that list must live until createActor has returned. desc.shapes, shapes and
                // sources share one index.
                desc.shapes[desc.shapeCount++] = &made->Get();
                shapes.push_back(std::move(made));
                sources.push_back(shape.get());
            }
        }
        if (shapes.empty())
            continue;

        NxBodyDesc bodyDesc;
        // A split body's kind is the prototype's, which is static.
        const int32_t kind = body == &prototype ? motionKind : body->motionKind;
        // A trigger gets no body whatever its motion kind says.
        const bool isStatic = trigger || kind == RigidBodyPrototype::kStatic;
        if (!isStatic)
        {
            // Kinematic from the start: the SDK takes meshes only on kinematic bodies.
            if (kind == RigidBodyPrototype::kKinematic)
                bodyDesc.flags |= NX_BF_KINEMATIC;
            // An actor created without a body is static in PhysX, so only moving kinds set this.
            desc.body = &bodyDesc;
            // A zero density is raised to a tiny one, so that a moving body still gets some mass
            // from its shapes.
            desc.density = body->density != 0.0f ? body->density : 1e-6f;
        }
        desc.flags = NX_AF_USER_ACTOR_PAIR_FILTERING | (body->collisionResponse == 0 ? NxU32(NX_AF_DISABLE_RESPONSE) : 0u);
        if (link)
        {
            Math::Matrix4x4f world;
            link->GetSimulationTransform(world);
            // The node's simulation transform is used as it is, and the prototype's positionOffset
            // set above is dropped.
            desc.globalPose = ToSdkPose(world);
        }
        else if (pose)
        {
            // The body's offset within the placed frame, as a split body keeps its shape's place.
            const Math::Matrix4x4f offset =
                Math::Matrix4x4f::FromRotationTranslation(Math::Quaternion(), body->positionOffset);
            desc.globalPose = ToSdkPose(Math::Matrix4x4f::Multiply(*pose, offset));
        }
        // Clamped before narrowing, so an odd value does not wrap into another group: -1 becomes
        // 0, and 70000 becomes 65535 instead of 4464.
        desc.group = static_cast<NxU16>(std::clamp(group, 0, 0xFFFF));
        const YDBase::YDStringNarrow narrowName = prototype.name.ToNarrow();
        if (!prototype.name.IsEmpty())
            desc.name = narrowName.c_str();

        // Held to the end of this round, so no step sees the actor before its records are
        // attached.
        SceneAndPhysicsLocks locks(*m_scene);
        NxActor* actor = m_scene->GetSdkScene()->createActor(desc);
        if (!actor)
        {
            // The descriptors go, and with them the meshes they made.
            madeAll = false;
            continue;
        }
        actor->resetUserActorPairFiltering();
        SetActorObjectId(actor, objectId);
        SetActorPhysicsActor(actor, this);
        // Records only where the SDK kept every shape, so that shape i is prototype i.
        if (actor->getNbShapes() == body->GetShapes().size())
            for (NxU32 i = 0; i < actor->getNbShapes(); ++i)
            {
                NxShape* shape = actor->getShapes()[i];
                SetShapePhysicsActor(shape, this);
                SetShapeEmitterWeight(shape, sources[i]->emitterWeight);
                SetShapeEmitterSource(shape, sources[i]->emitterSource != 0);
            }
        for (const auto& shape : shapes)
        {
            const NxShapeDesc& made = shape->Get();
            if (made.getType() == NX_SHAPE_CONVEX)
                m_convexMeshes.push_back(static_cast<const NxConvexShapeDesc&>(made).meshData);
            else if (made.getType() == NX_SHAPE_MESH)
                m_triangleMeshes.push_back(static_cast<const NxTriangleMeshShapeDesc&>(made).meshData);
            else
                continue;
            // The mesh now belongs to this actor, which releases it in the destructor. Without
            // this call the descriptor would release it at the end of the round, while the SDK
            // shape still uses it.
            shape->TakeMesh();
        }
        m_sdkActors.push_back(actor);
    }
    // Done once after the last actor, as shape indices run across all of them.
    RefreshShapes();
    if (m_motionKind == kMotionDynamic && !m_trigger)
        m_scene->RegisterPostStepActor(this);
    return madeAll;
}

// Rebuilds four arrays that share one index, which runs on from actor to actor: with two shapes on
// the first actor, index 2 is the first shape of the second. Pointers handed out earlier by
// GetShapeName and GetShapeSpawnData do not survive this.
void PhysicsActor::RefreshShapes()
{
    m_shapes.clear();
    m_shapeNames.clear();
    m_spawnData.clear();
    m_hasSpawnData.clear();
    for (NxActor* actor : m_sdkActors)
        for (NxU32 i = 0; i < actor->getNbShapes(); ++i)
        {
            NxShape* shape = actor->getShapes()[i];
            // Trigger shapes live on the same SDK actors but are left out, so they neither shift
            // the indices nor take part in mask and group changes.
            if (std::find(m_triggerShapes.begin(), m_triggerShapes.end(), shape) != m_triggerShapes.end())
                continue;
            m_shapes.push_back(shape);
            m_shapeNames.emplace_back(shape->getName() ? shape->getName() : "");
            m_spawnData.push_back({GetShapeEmitterSource(shape), GetShapeEmitterWeight(shape)});
            // Tells a shape with records from one without, whose emitter values above are only
            // what the getters answer by default.
            m_hasSpawnData.push_back(shape->userData ? 1 : 0);
        }
}

void PhysicsActor::CreateTriggerShapes(float margin)
{
    if (!m_scene)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    // Shapes from an earlier call go first, so calling again with another margin replaces them
    // instead of stacking up.
    for (NxShape* shape : m_triggerShapes)
    {
        ReleaseShapeUserData(shape);
        shape->getActor().releaseShape(*shape);
    }
    m_triggerShapes.clear();
    // Walks this object's own array, not the SDK's list, which grows as shapes are created inside
    // the loop.
    for (NxShape* shape : m_shapes)
    {
        if (shape->getType() != NX_SHAPE_BOX)
            continue;
        NxBoxShapeDesc box;
        const NxVec3 half = shape->getDimensions();
        // Box dimensions are half extents, so a side grows by twice the margin: a half extent of 1
        // with a margin of 0.5 becomes 1.5, and the full side goes from 2 to 3.
        box.dimensions = {half.x + margin, half.y + margin, half.z + margin};
        box.localPose = shape->getLocalPose();
        box.shapeFlags = shape->getFlags() | NX_TRIGGER_ENABLE;
        box.materialIndex = shape->getMaterial();
        box.skinWidth = shape->getSkinWidth();
        // The mask is copied once. Later mask changes go through m_shapes and do not reach the
        // trigger shape.
        box.groupsMask = shape->getGroupsMask();
        box.density = 0.0f;
        box.mass = -1.0f;
        box.name = "Trigger";
        box.group = kTriggerShapeGroup;
        NxShape* made = shape->getActor().createShape(box);
        if (!made)
            continue;
        // Copies the box's records, so that a hit on the trigger shape leads back to the same
        // actor and emitter values.
        SetShapePhysicsActor(made, GetShapePhysicsActor(shape));
        SetShapeEmitterWeight(made, GetShapeEmitterWeight(shape));
        SetShapeEmitterSource(made, GetShapeEmitterSource(shape));
        m_triggerShapes.push_back(made);
    }
}

NxShape* PhysicsActor::FindShapeByName(const YDBase::YDString& name) const
{
    // Shapes without a name are stored with an empty one, so an empty search would otherwise match
    // them. When names repeat, the lowest index wins.
    if (name.IsEmpty())
        return nullptr;
    for (size_t i = 0; i < m_shapes.size(); ++i)
        if (m_shapeNames[i] == name)
            return m_shapes[i];
    return nullptr;
}

// Hands the offset to the scene's queue for each SDK actor instead of writing to the SDK here,
// which is why no locks are taken.
void PhysicsActor::TranslateAll(const Math::Vector3f& offset)
{
    if (!m_scene)
        return;
    for (NxActor* actor : m_sdkActors)
        m_scene->QueueActorVector(actor, ToSdkVector(offset));
}

void PhysicsActor::RotateAll(const Math::Quaternion& rotation)
{
    if (!m_scene)
        return;
    for (NxActor* actor : m_sdkActors)
        m_scene->QueueActorOrientation(actor, NxQuat{rotation.x, rotation.y, rotation.z, rotation.w});
}

// The actors behind the index move down by one: after releasing index 1 of 4, the former index 2
// is index 1. Shape indices change as well, since the arrays are rebuilt.
void PhysicsActor::ReleaseSdkActor(uint32_t index)
{
    if (!m_scene || !m_scene->GetSdkScene() || index >= m_sdkActors.size())
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    NxActor* actor = m_sdkActors[index];
    // The user data of the actor and its shapes is released while the SDK objects still exist, as
    // they are what it is reached through.
    ReleaseActorUserData(actor);
    for (NxU32 i = 0; i < actor->getNbShapes(); ++i)
    {
        NxShape* shape = actor->getShapes()[i];
        ReleaseShapeUserData(shape);
        shape->setName(nullptr);
        // The SDK frees the shapes together with the actor, so a pointer left here would later be
        // used by CreateTriggerShapes.
        std::erase(m_triggerShapes, shape);
    }
    actor->setName(nullptr);
    m_scene->GetSdkScene()->releaseActor(*actor);
    m_sdkActors.erase(m_sdkActors.begin() + index);
    RefreshShapes();
}

void PhysicsActor::ReleaseSdkActorByPointer(NxActor* actor)
{
    const auto found = std::find(m_sdkActors.begin(), m_sdkActors.end(), actor);
    // An actor that is not one of ours, or is already released, is ignored.
    if (found != m_sdkActors.end())
        ReleaseSdkActor(static_cast<uint32_t>(found - m_sdkActors.begin()));
}

// ---- IPhysicsActor

void PhysicsActor::GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) const
{
    // Counts the object and its name at two bytes a character, so a name of ten characters adds
    // 20. The arrays, meshes and SDK objects are not included.
    bytes = static_cast<uint32_t>(sizeof(*this) + 2 * m_name.Length());
    extra = 0;
}

void PhysicsActor::GetPose(Math::Matrix4x4f& pose) const
{
    if (m_sdkActors.empty() || !m_scene)
    {
        pose = Math::Matrix4x4f::Identity();
        return;
    }
    SceneAndPhysicsLocks locks(*m_scene);
    // The first SDK actor stands for the whole object, even when a static prototype was split into
    // several.
    pose = ToEnginePose(m_sdkActors.front()->getGlobalPose());
}

void PhysicsActor::SetPose(const Math::Matrix4x4f& pose)
{
    if (!m_scene)
        return;
    const NxMat34 sdkPose = ToSdkPose(pose);
    // Read once at queue time, so all the actors are queued with the same choice.
    const int32_t move = m_scene->IsSimulationEnabled() ? 1 : 0;
    for (NxActor* actor : m_sdkActors)
        m_scene->QueueActorPose(actor, sdkPose, move);
}

void PhysicsActor::SetPose(const Math::Vector3f& position, const Math::Quaternion& rotation)
{
    SetPose(Math::Matrix4x4f::FromRotationTranslation(rotation, position));
}

// Acts on the first SDK actor only, which is the only one a moving prototype gets, as Build splits
// static ones alone. The last argument of each SDK call wakes a sleeping actor, so the force is
// not lost on it.
void PhysicsActor::ApplyForce(Force kind, const Math::Vector3f& value, const Math::Vector3f& position, int32_t mode)
{
    if (m_sdkActors.empty() || !m_scene)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    NxActor& actor = *m_sdkActors.front();
    const NxVec3 v = ToSdkVector(value);
    const NxVec3 p = ToSdkVector(position);
    const NxForceMode sdkMode = ToSdkForceMode(mode);
    // Local at the front of a kind means that the force vector is in the actor's space;
    // LocalPosition at the end means that the point is. The last four kinds take no point and
    // ignore the position, for which their callers pass zero.
    switch (kind)
    {
    case Force::AtPosition:
        actor.addForceAtPos(v, p, sdkMode, true);
        break;
    case Force::AtLocalPosition:
        actor.addForceAtLocalPos(v, p, sdkMode, true);
        break;
    case Force::LocalAtPosition:
        actor.addLocalForceAtPos(v, p, sdkMode, true);
        break;
    case Force::LocalAtLocalPosition:
        actor.addLocalForceAtLocalPos(v, p, sdkMode, true);
        break;
    case Force::Plain:
        actor.addForce(v, sdkMode, true);
        break;
    case Force::Local:
        actor.addLocalForce(v, sdkMode, true);
        break;
    case Force::Torque:
        actor.addTorque(v, sdkMode, true);
        break;
    case Force::LocalTorque:
        actor.addLocalTorque(v, sdkMode, true);
        break;
    }
}

void PhysicsActor::AddForceAtPosition(const Math::Vector3f& force, const Math::Vector3f& position, int32_t mode)
{
    ApplyForce(Force::AtPosition, force, position, mode);
}

void PhysicsActor::AddForceAtLocalPosition(const Math::Vector3f& force, const Math::Vector3f& position, int32_t mode)
{
    ApplyForce(Force::AtLocalPosition, force, position, mode);
}

void PhysicsActor::AddLocalForceAtPosition(const Math::Vector3f& force, const Math::Vector3f& position, int32_t mode)
{
    ApplyForce(Force::LocalAtPosition, force, position, mode);
}

void PhysicsActor::AddLocalForceAtLocalPosition(const Math::Vector3f& force, const Math::Vector3f& position,
                                                int32_t mode)
{
    ApplyForce(Force::LocalAtLocalPosition, force, position, mode);
}

void PhysicsActor::AddForce(const Math::Vector3f& force, int32_t mode)
{
    ApplyForce(Force::Plain, force, Math::Vector3f(0.0f, 0.0f, 0.0f), mode);
}

void PhysicsActor::AddLocalForce(const Math::Vector3f& force, int32_t mode)
{
    ApplyForce(Force::Local, force, Math::Vector3f(0.0f, 0.0f, 0.0f), mode);
}

void PhysicsActor::AddTorque(const Math::Vector3f& torque, int32_t mode)
{
    ApplyForce(Force::Torque, torque, Math::Vector3f(0.0f, 0.0f, 0.0f), mode);
}

void PhysicsActor::AddLocalTorque(const Math::Vector3f& torque, int32_t mode)
{
    ApplyForce(Force::LocalTorque, torque, Math::Vector3f(0.0f, 0.0f, 0.0f), mode);
}

void PhysicsActor::SetKinematic(bool on)
{
    // A static actor has no body whose flag could be changed.
    if (m_motionKind == kMotionStatic || m_sdkActors.empty() || !m_scene)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    NxActor& actor = *m_sdkActors.front();
    if (on)
    {
        // Guarded by the current kind, so turning it on twice unregisters only once. The switch
        // back to dynamic below is guarded the same way.
        if (m_motionKind == kMotionDynamic)
            m_scene->UnregisterPostStepActor(this);
        actor.raiseBodyFlag(NX_BF_KINEMATIC);
        m_motionKind = kMotionKinematic;
        return;
    }
    if (m_motionKind != kMotionDynamic)
        m_scene->RegisterPostStepActor(this);
    actor.clearBodyFlag(NX_BF_KINEMATIC);
    m_motionKind = kMotionDynamic;
}

ISimulatable* PhysicsActor::GetOwnerObject() const
{
    return m_link ? m_link->GetSimulatable() : nullptr;
}

void PhysicsActor::ReleaseUserPointer()
{
    if (!m_link)
        return;
    ISimulatableNode* link = m_link;
    // Cleared before the node is told, so that a call back into this method finds no link and
    // returns. The node is reached through the local copy.
    m_link = nullptr;
    link->ClearPhysicsActor();
}

void PhysicsActor::DetachFromOwner()
{
    IPhysicsActorOwner* owner = m_owner;
    // Forgotten before the owner is told, for the same reason, and so that the destructor does not
    // tell it a second time.
    m_owner = nullptr;
    if (owner)
        owner->ForgetActor(this);
}

void PhysicsActor::SetGroupsMaskBits(uint32_t bits, bool on)
{
    if (m_shapes.empty() || !m_scene)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    for (NxShape* shape : m_shapes)
    {
        const uint32_t word = shape->getGroupsMask().bits0;
        // Each shape keeps its own other bits: with a word of 0x5, switching 0x4 off leaves 0x1,
        // and switching 0x2 on gives 0x7.
        ActorWriteMask(*shape, on ? word | bits : word & ~bits);
    }
}

bool PhysicsActor::HasGroupsMaskBits(uint32_t bits) const
{
    // One match is enough, on one shape: asking for 0x3 is true when a single shape has only 0x2.
    return (GetGroupsMask() & bits) != 0;
}

// Replaces the word on each shape, so differences between the shapes are lost, unlike with
// SetGroupsMaskBits.
void PhysicsActor::SetGroupsMask(uint32_t bits)
{
    if (m_shapes.empty() || !m_scene)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    for (NxShape* shape : m_shapes)
        ActorWriteMask(*shape, bits);
}

uint32_t PhysicsActor::GetGroupsMask() const
{
    if (m_shapes.empty() || !m_scene)
        return 0;
    SceneAndPhysicsLocks locks(*m_scene);
    uint32_t bits = 0;
    for (const NxShape* shape : m_shapes)
        bits |= shape->getGroupsMask().bits0;
    return bits;
}

void PhysicsActor::GetRandomPoint(Math::Vector3f& point) const
{
    point = Math::Vector3f(0.0f, 0.0f, 0.0f);
    if (m_sdkActors.empty() || !m_scene)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    // The cast to an unsigned type keeps the remainder inside the array. The actor is drawn first
    // and the shape second, so shapes are not equally likely: with even draws, the lone shape of
    // one actor comes up half the time and each of three on another a sixth.
    const NxActor* actor = m_sdkActors[static_cast<size_t>(DrawActorRandom()) % m_sdkActors.size()];
    const NxU32 shapes = actor->getNbShapes();
    if (shapes == 0)
        return;
    // Taken from the SDK's own list, which includes the trigger shapes that m_shapes leaves out.
    point = RandomPointInShape(actor->getShapes()[static_cast<NxU32>(DrawActorRandom()) % shapes]);
}

NxActor* PhysicsActor::GetSdkActor(uint32_t index) const
{
    return index < m_sdkActors.size() ? m_sdkActors[index] : nullptr;
}

void PhysicsActor::SetUserValue(int32_t value)
{
    for (NxActor* actor : m_sdkActors)
        SetActorUserValue(actor, value);
}

PhysicsShape* PhysicsActor::GetShape(uint32_t index) const
{
    // The cast only gives the SDK pointer an opaque type. The shape still belongs to its SDK actor
    // and is gone once that is released.
    return index < m_shapes.size() ? reinterpret_cast<PhysicsShape*>(m_shapes[index]) : nullptr;
}

const ShapeSpawnData* PhysicsActor::GetShapeSpawnData(uint32_t index) const
{
    // Null stands both for an index out of range and for a shape that never got records. The
    // pointer is good until the arrays are next rebuilt.
    return index < m_spawnData.size() && m_hasSpawnData[index] ? &m_spawnData[index] : nullptr;
}

const YDBase::YDString* PhysicsActor::GetShapeName(uint32_t index) const
{
    // A shape without a name answers with an empty string; null means only that the index is out
    // of range.
    return index < m_shapeNames.size() ? &m_shapeNames[index] : nullptr;
}

Math::Vector3f PhysicsActor::GetRandomPointInShape(uint32_t index) const
{
    if (index >= m_shapes.size() || !m_scene)
        return {0.0f, 0.0f, 0.0f};
    // The shape's pose may be written by a step on another thread meanwhile.
    SceneAndPhysicsLocks locks(*m_scene);
    return RandomPointInShape(m_shapes[index]);
}

void PhysicsActor::GetRandomPointOnShape(uint32_t index, Math::Vector3f& point, Math::Vector3f& normal) const
{
    if (index >= m_shapes.size() || !m_scene)
    {
        // With no shape to sample, the null pointer leaves the values of both outputs to
        // RandomPointOnShape.
        RandomPointOnShape(nullptr, point, normal);
        return;
    }
    SceneAndPhysicsLocks locks(*m_scene);
    RandomPointOnShape(m_shapes[index], point, normal);
}

void PhysicsActor::SetShapeGroup(uint16_t group)
{
    if (m_shapes.empty() || !m_scene)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    // Trigger shapes are not in this list, so they keep kTriggerShapeGroup.
    for (NxShape* shape : m_shapes)
        shape->setGroup(group);
}
}
