/*
 * Builds one SDK actor with a body from a prototype's first shape and forwards radius, force, mask
 * and pose calls to it. Create ties the SDK actor to this wrapper, and the destructor unties and
 * releases it through the same scene. Force and radius calls write to the SDK directly under the
 * scene's and the manager's locks, while SetPose goes through the scene's queue of deferred
 * changes. The mask and random-point methods work on whatever FirstShape returns.
 */
#include "physics/PhysicsParticleActor.h"

#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsDescriptors.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsRandomPoints.h"
#include "physics/PhysicsScene.h"
#include "platform/physx/PhysX.h"

#include <algorithm>
#include <memory>

namespace Physics
{
PhysicsParticleActor::PhysicsParticleActor(PhysicsScene* scene) : m_scene(scene) {}

PhysicsParticleActor::~PhysicsParticleActor()
{
    // The user data is reached through the SDK actor, so it is released first, while the actor
    // still exists. PhysicsScene's destructor deletes wrappers this way and counts on the SDK
    // actor leaving the scene here.
    if (m_scene && m_actor && m_scene->GetSdkScene())
    {
        SceneAndPhysicsLocks locks(*m_scene);
        ReleaseActorUserData(m_actor);
        m_scene->GetSdkScene()->releaseActor(*m_actor);
    }
    m_scene = nullptr;
    m_actor = nullptr;
    m_userData = nullptr;
}

bool PhysicsParticleActor::Create(const Math::Vector3f& position, const Math::Vector3f& velocity, float gravityFactor,
                                  const RigidBodyPrototype& prototype, void* userData, int32_t group)
{
    // These three are set before any test, so they keep the caller's values even when Create
    // returns false.
    m_userData = userData;
    m_motionKind = prototype.motionKind;
    m_group = group;
    if (!m_scene || !m_scene->GetSdkScene() || prototype.GetShapes().empty() || !prototype.GetShapes().front())
        return false;
    const ShapePrototype& first = *prototype.GetShapes().front();
    if (first.GetKind() != ShapePrototype::kSphere && first.GetKind() != ShapePrototype::kBox)
        return false;

    SceneAndPhysicsLocks locks(*m_scene);
    ShapeDescriptorSettings settings;
    if (first.hasMaterial)
        settings.materialIndex = m_scene->GetMaterialIndex(first.materialName);
    std::unique_ptr<ShapeDescriptor> shape = CreateShapeDescriptor(first, settings, nullptr);
    if (!shape)
        return false;
    NxBodyDesc body;
    NxActorDesc desc;
    // Only a translation is given, so the particle starts without rotation.
    desc.globalPose.t = ToSdkVector(position);
    desc.body = &body;
    // The body is given no mass, so the SDK must derive it from the density, which therefore may
    // not be zero.
    desc.density = prototype.density != 0.0f ? prototype.density : 1e-6f;
    // The SDK's group is 16 bits wide: -1 becomes 0 and 70000 becomes 65535, while m_group and
    // GetGroup keep the unclamped number.
    desc.group = static_cast<NxU16>(std::clamp(group, 0, 0xFFFF));
    const YDBase::YDStringNarrow name = prototype.name.ToNarrow();
    if (!prototype.name.IsEmpty())
        desc.name = name.c_str();
    // The descriptor holds only a pointer to the shape's descriptor, so `shape` has to live until
    // createActor returns.
    desc.shapes[desc.shapeCount++] = &shape->Get();
    m_actor = m_scene->GetSdkScene()->createActor(desc);
    if (!m_actor)
        return false;
    SetActorPhysicsActor(m_actor, this);
    m_actor->setLinearVelocity(ToSdkVector(velocity));
    // The factor is a switch and not a scale: 0.5 gives the same full gravity as 1.
    if (gravityFactor <= 0.0f)
        m_actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    return true;
}

NxShape* PhysicsParticleActor::FirstShape() const
{
    return m_actor && m_actor->getNbShapes() > 0 ? m_actor->getShapes()[0] : nullptr;
}

void PhysicsParticleActor::SetRadius(float radius)
{
    if (!m_actor)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    // A box is left alone, because setRadius exists only on the sphere's side of NxShape.
    if (NxShape* shape = FirstShape(); shape && shape->getType() == NX_SHAPE_SPHERE)
        shape->setRadius(radius);
}

void PhysicsParticleActor::GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) const
{
    // Counts the wrapper alone, without the SDK actor it points to.
    bytes = sizeof(*this);
    extra = 0;
}

void PhysicsParticleActor::GetPose(Math::Matrix4x4f& pose) const
{
    if (!m_actor)
    {
        pose = Math::Matrix4x4f::Identity();
        return;
    }
    SceneAndPhysicsLocks locks(*m_scene);
    pose = ToEnginePose(m_actor->getGlobalPose());
}

void PhysicsParticleActor::SetPose(const Math::Matrix4x4f& pose)
{
    // During a pending step the scene keeps the pose and applies it at the next BeginStep, so
    // GetPose may still return the old one.
    if (m_actor)
        m_scene->QueueActorPose(m_actor, ToSdkPose(pose), m_scene->IsSimulationEnabled() ? 1 : 0);
}

void PhysicsParticleActor::AddForceAtPosition(const Math::Vector3f& force, const Math::Vector3f& position,
                                              int32_t mode)
{
    if (!m_actor)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    // The last argument wakes a sleeping actor, which would otherwise not respond to the force.
    m_actor->addForceAtPos(ToSdkVector(force), ToSdkVector(position), ToSdkForceMode(mode), true);
}

void PhysicsParticleActor::AddForce(const Math::Vector3f& force, int32_t mode)
{
    if (!m_actor)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    m_actor->addForce(ToSdkVector(force), ToSdkForceMode(mode), true);
}

void PhysicsParticleActor::AddTorque(const Math::Vector3f& torque, int32_t mode)
{
    if (!m_actor)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    m_actor->addTorque(ToSdkVector(torque), ToSdkForceMode(mode), true);
}

void PhysicsParticleActor::SetKinematic(bool on)
{
    if (!m_actor || m_motionKind == kMotionStatic)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    if (on)
        m_actor->raiseBodyFlag(NX_BF_KINEMATIC);
    else
        m_actor->clearBodyFlag(NX_BF_KINEMATIC);
    // Kept in step with the body flag, since GetMotionKind answers from this field without asking
    // the SDK.
    m_motionKind = on ? kMotionKinematic : kMotionDynamic;
}

void PhysicsParticleActor::SetGroupsMaskBits(uint32_t bits, bool on)
{
    NxShape* shape = FirstShape();
    if (!shape)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    NxGroupsMask mask;
    // With a mask of 5, turning on bits 6 gives 7 and turning them off gives 1.
    mask.bits0 = on ? shape->getGroupsMask().bits0 | bits : shape->getGroupsMask().bits0 & ~bits;
    shape->setGroupsMask(mask);
}

bool PhysicsParticleActor::HasGroupsMaskBits(uint32_t bits) const
{
    // One shared bit is enough: a mask of 4 matches bits 6. Bits of 0 match nothing.
    return (GetGroupsMask() & bits) != 0;
}

void PhysicsParticleActor::SetGroupsMask(uint32_t bits)
{
    NxShape* shape = FirstShape();
    if (!shape)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    NxGroupsMask mask;
    mask.bits0 = bits;
    shape->setGroupsMask(mask);
}

uint32_t PhysicsParticleActor::GetGroupsMask() const
{
    const NxShape* shape = FirstShape();
    return shape ? shape->getGroupsMask().bits0 : 0u;
}

void PhysicsParticleActor::GetRandomPoint(Math::Vector3f& point) const
{
    point = RandomPointInParticleShape(FirstShape());
}
}
