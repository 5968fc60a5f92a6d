#pragma once
// Physics::PhysicsParticleActor: the light physics actor of one simulated sprite particle, one
// SDK actor with one small sphere or box, moving under gravity from a start velocity. Emitters
// make many of them through their scene's CreateParticleActor; the actor's user data is what the
// emitter hung on it, and contacts name it as a particle (kTypeParticle).
//
// An actor the SDK refused (or whose first shape is neither a sphere nor a box) holds no SDK
// actor: every operation is then a no-op, and the pose is the identity.

#include "world/PhysicsActor.h"

#include <cstdint>

class NxShape;

namespace Physics
{
class PhysicsScene;
class RigidBodyPrototype;

class PhysicsParticleActor final : public IPhysicsActor
{
public:
    explicit PhysicsParticleActor(PhysicsScene* scene);
    ~PhysicsParticleActor() override;
    PhysicsParticleActor(const PhysicsParticleActor&) = delete;
    PhysicsParticleActor& operator=(const PhysicsParticleActor&) = delete;

    // Whether an SDK actor was made: one from the prototype's first shape at `position`, moving
    // at `velocity`, without gravity for a factor of 0 or less.
    bool Create(const Math::Vector3f& position, const Math::Vector3f& velocity, float gravityFactor,
                const RigidBodyPrototype& prototype, void* userData, int32_t group);
    void ClearUserData() { m_userData = nullptr; }
    // A sphere's new radius; nothing for a box.
    void SetRadius(float radius);

    // ---- IPhysicsActor
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) const override;
    void GetPose(Math::Matrix4x4f& pose) const override;
    void SetPose(const Math::Matrix4x4f& pose) override;
    void AddForceAtPosition(const Math::Vector3f& force, const Math::Vector3f& position, int32_t mode) override;
    void AddForce(const Math::Vector3f& force, int32_t mode) override;
    void AddTorque(const Math::Vector3f& torque, int32_t mode) override;
    void SetKinematic(bool on) override;
    int32_t GetMotionKind() const override { return m_motionKind; }
    bool IsParticle() const override { return true; }
    void SetGroupsMaskBits(uint32_t bits, bool on) override;
    bool HasGroupsMaskBits(uint32_t bits) const override;
    void SetGroupsMask(uint32_t bits) override;
    uint32_t GetGroupsMask() const override;
    int32_t GetGroup() const override { return m_group; }
    void GetRandomPoint(Math::Vector3f& point) const override;
    NxActor* GetSdkActor(uint32_t index) const override { return index == 0 ? m_actor : nullptr; }
    int32_t GetType() const override { return kTypeParticle; }
    void* GetUserData() const override { return m_userData; }
    void SetParticleRadius(float radius) override { SetRadius(radius); }

private:
    NxShape* FirstShape() const;

    PhysicsScene* m_scene;
    NxActor* m_actor = nullptr;
    int32_t m_motionKind = kMotionUnset;
    int32_t m_group = -1;
    void* m_userData = nullptr;
};
}
