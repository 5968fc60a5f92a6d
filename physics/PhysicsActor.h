#pragma once
// Physics::PhysicsActor: the live form of one rigid-body prototype in one physics scene. It makes
// one SDK actor from the prototype (one per shape for a static body of several shapes without
// joints), keeps the SDK shapes and meshes it made, and ties every SDK actor and shape back to
// itself through the records of PhysicsActorRecords.h, so that the scene's reports and queries
// find the actor and its game object again.
//
// An actor may hold no SDK actor at all (every shape refused, a split refused): every operation
// is then safe and does nothing, and the pose is the identity.
//
// Locks: every operation on SDK objects holds the scene's lock, then the physics manager's.
// Poses, moves and turns go through the scene's queue, which holds them back during a step.

#include "base/text/YDString.h"
#include "world/PhysicsActor.h"

#include <cstdint>
#include <memory>
#include <vector>

class NxConvexMesh;
class NxShape;
class NxTriangleMesh;

namespace Physics
{
class IPhysicsJoint;
class PhysicsScene;
class RigidBodyPrototype;

// What owns actors (a physics object): told when one goes away.
class IPhysicsActorOwner
{
public:
    virtual ~IPhysicsActorOwner() = default;
    virtual void ForgetActor(IPhysicsActor* actor) = 0;
    // The actor of the owner's node of that name, a joint's second body; null for none.
    virtual IPhysicsActor* GetNodeActor(const YDBase::YDString& /*nodeName*/) { return nullptr; }
};

class PhysicsActor final : public IPhysicsActor
{
public:
    // The groups that replace every shape's own group.
    static constexpr int32_t kCreatureGroup = 3;
    static constexpr int32_t kStaticGroup = 5;
    static constexpr int32_t kPlaceableGroup = 8;
    static constexpr int32_t kTriggerShapeGroup = 3;

    PhysicsActor(IPhysicsActorOwner* owner, PhysicsScene* scene);
    ~PhysicsActor() override;
    PhysicsActor(const PhysicsActor&) = delete;
    PhysicsActor& operator=(const PhysicsActor&) = delete;

    // Builds the SDK actors; true when the SDK made every one it was asked for. Shapes the SDK
    // cannot build (a size of zero or less, a mesh that cannot be made) are left out, and a body
    // left without shapes makes nothing: neither is a failure. A trigger is static and all its
    // shapes report overlaps.
    // `motionKind`, when set, stands for the prototype's own for this actor alone (a static body
    // made kinematic); the prototype, shared by every instance of its model, is not changed.
    bool Create(const RigidBodyPrototype& prototype, ISimulatableNode* link, int32_t group, bool trigger,
                int32_t motionKind = kMotionUnset);
    // One joint per joint prototype of the body, from this actor to the actor of the owner's node
    // the prototype names (none such: the world); a prototype that gives no joint keeps no entry.
    // The joints go with the actor, before its SDK actors.
    void CreateJoints();
    const std::vector<std::unique_ptr<IPhysicsJoint>>& GetJoints() const { return m_joints; }
    // As Create, placed by `pose` where there is no link (the world's own actors); the name, when
    // not empty, replaces the prototype's.
    bool CreatePlaced(const RigidBodyPrototype& prototype, const Math::Matrix4x4f& pose, const YDBase::YDString& name,
                      int32_t group);
    // Replaces the trigger shapes: one "Trigger" box around every box shape, grown by `margin`.
    void CreateTriggerShapes(float margin);
    // The first shape whose name is `name`; null for an empty name or none.
    NxShape* FindShapeByName(const YDBase::YDString& name) const;
    void TranslateAll(const Math::Vector3f& offset);
    void RotateAll(const Math::Quaternion& rotation);
    void ReleaseSdkActor(uint32_t index);
    // Nothing for an SDK actor that is not one of this actor's.
    void ReleaseSdkActorByPointer(NxActor* actor);

    uint32_t GetSdkActorCount() const { return static_cast<uint32_t>(m_sdkActors.size()); }
    const std::vector<NxShape*>& GetSdkShapes() const { return m_shapes; }
    const std::vector<NxShape*>& GetTriggerShapes() const { return m_triggerShapes; }
    bool IsTrigger() const { return m_trigger; }
    PhysicsScene* GetScene() const { return m_scene; }
    IPhysicsActorOwner* GetOwner() const { return m_owner; }

    // ---- IPhysicsActor
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) const override;
    void GetPose(Math::Matrix4x4f& pose) const override;
    void SetPose(const Math::Matrix4x4f& pose) override;
    void SetPose(const Math::Vector3f& position, const Math::Quaternion& rotation) override;
    void AddForceAtPosition(const Math::Vector3f& force, const Math::Vector3f& position, int32_t mode) override;
    void AddForceAtLocalPosition(const Math::Vector3f& force, const Math::Vector3f& position, int32_t mode) override;
    void AddLocalForceAtPosition(const Math::Vector3f& force, const Math::Vector3f& position, int32_t mode) override;
    void AddLocalForceAtLocalPosition(const Math::Vector3f& force, const Math::Vector3f& position,
                                      int32_t mode) override;
    void AddForce(const Math::Vector3f& force, int32_t mode) override;
    void AddLocalForce(const Math::Vector3f& force, int32_t mode) override;
    void AddTorque(const Math::Vector3f& torque, int32_t mode) override;
    void AddLocalTorque(const Math::Vector3f& torque, int32_t mode) override;
    void SetKinematic(bool on) override;
    int32_t GetMotionKind() const override { return m_motionKind; }
    ISimulatable* GetOwnerObject() const override;
    void FindJoints(const IPhysicsActor* other, std::vector<IPhysicsJoint*>& out) const override;
    void SetUserPointer(ISimulatableNode* link) override { m_link = link; }
    ISimulatableNode* GetUserPointer() const override { return m_link; }
    void ReleaseUserPointer() override;
    void DetachFromOwner() override;
    void SetGroupsMaskBits(uint32_t bits, bool on) override;
    bool HasGroupsMaskBits(uint32_t bits) const override;
    void SetGroupsMask(uint32_t bits) override;
    uint32_t GetGroupsMask() const override;
    int32_t GetGroup() const override { return m_group; }
    void GetRandomPoint(Math::Vector3f& point) const override;
    NxActor* GetSdkActor(uint32_t index) const override;
    void SetUserValue(int32_t value) override;
    int32_t GetReservedValue() const override { return m_reservedValue; }
    const YDBase::YDString& GetName() const override { return m_name; }
    uint32_t GetShapeCount() const override { return static_cast<uint32_t>(m_shapes.size()); }
    // The SDK shape, handed out as the scene graph's opaque shape handle.
    PhysicsShape* GetShape(uint32_t index) const override;
    const ShapeSpawnData* GetShapeSpawnData(uint32_t index) const override;
    const YDBase::YDString* GetShapeName(uint32_t index) const override;
    Math::Vector3f GetRandomPointInShape(uint32_t index) const override;
    void GetRandomPointOnShape(uint32_t index, Math::Vector3f& point, Math::Vector3f& normal) const override;
    void SetShapeGroup(uint16_t group) override;
    void SetShapeFlag(uint32_t flag) override { SetGroupsMaskBits(flag, true); }

private:
    enum class Force
    {
        AtPosition,
        AtLocalPosition,
        LocalAtPosition,
        LocalAtLocalPosition,
        Plain,
        Local,
        Torque,
        LocalTorque,
    };
    void ApplyForce(Force kind, const Math::Vector3f& value, const Math::Vector3f& position, int32_t mode);
    // Rebuilds the shape list and what the scene graph reads of it from the SDK actors.
    void RefreshShapes();
    bool Build(const RigidBodyPrototype& prototype, ISimulatableNode* link, const Math::Matrix4x4f* pose, int32_t group,
               bool trigger, int32_t motionKind);

    IPhysicsActorOwner* m_owner;
    PhysicsScene* m_scene;
    std::vector<NxActor*> m_sdkActors;
    // The body the actor was made from (it outlives its actors), for its joint prototypes.
    const RigidBodyPrototype* m_prototype = nullptr;
    std::vector<std::unique_ptr<IPhysicsJoint>> m_joints;
    ISimulatableNode* m_link = nullptr;
    bool m_trigger = false;
    YDBase::YDString m_name;
    int32_t m_motionKind = kMotionUnset;
    int32_t m_reservedValue = -1;
    int32_t m_group = -1;
    std::vector<NxShape*> m_shapes;
    std::vector<NxShape*> m_triggerShapes;
    std::vector<NxConvexMesh*> m_convexMeshes;
    std::vector<NxTriangleMesh*> m_triangleMeshes;
    // Beside m_shapes: the names, and the spawn data of the shapes that have a record.
    std::vector<YDBase::YDString> m_shapeNames;
    std::vector<ShapeSpawnData> m_spawnData;
    std::vector<uint8_t> m_hasSpawnData;
};
}
