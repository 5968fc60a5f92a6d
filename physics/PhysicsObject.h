#pragma once
// Physics::PhysicsObject: the physics side of one renderable object (a model with bodies, a
// placeable, a creature). It owns the object's physics actors, one per rigid body, in creation
// order, and applies the object's group-wide requests to all of them: make kinematic, move, turn,
// set collision masks, connect joints. The renderable object (its owner, seen as ISimulatable)
// makes it through the scene's CreatePhysicsObject and drives it as its simulation object.
//
// Destroying it hands every actor and cloth to the scene's release queue: the SDK actors go at the next step,
// so the object, its owner and the owner's nodes may go before that step safely.
//
// Its cloths, one per cloth node, are held beside the actors and go the same way.
//
// Used on the update thread; the actors take the scene's locks themselves.

#include "graphics/scene/ObjectServices.h"
#include "physics/PhysicsActor.h"

#include <cstdint>
#include <memory>
#include <vector>

class NxShape;

namespace Physics
{
class ClothMeshBuffers;
class PhysicsCloth;
class PhysicsScene;
class RigidBodyPrototype;
struct ClothPrototype;

class PhysicsObject final : public GraphicsStructures::SimulationObject, public IPhysicsActorOwner
{
public:
    PhysicsObject(PhysicsScene& scene, ISimulatable* owner);
    ~PhysicsObject() override;
    PhysicsObject(const PhysicsObject&) = delete;
    PhysicsObject& operator=(const PhysicsObject&) = delete;

    PhysicsScene& GetScene() const { return m_scene; }
    ISimulatable* GetOwner() const { return m_owner; }
    const std::vector<PhysicsActor*>& GetActors() const { return m_actors; }

    // A new actor of the body for the owner's node `nodeName`, in group 5 with `fixedGroup`, else 3
    // for a creature's object, 8 for a placeable's, the body's default group otherwise. A static
    // body in a scene whose flag C is set is made kinematic for this actor only, unless a shape of
    // it has kind 6. The actor is kept even when the SDK made none of it.
    PhysicsActor* CreateActor(const RigidBodyPrototype& prototype, const YDBase::YDString& nodeName, bool fixedGroup);
    // The first actor whose name matches: the same non-empty length, the same characters, except
    // that a differing pair of decimal digits counts as the same where both names go on with '.'
    // ("bone_1.L" finds "bone_2.L"; "bone_1L" does not find "bone_2L").
    PhysicsActor* FindActorByName(const YDBase::YDString& name) const;
    // The first actor of exactly that name.
    PhysicsActor* FindActorExact(const YDBase::YDString& name) const;
    // Out of the list and into the scene's release queue.
    void RemoveActor(PhysicsActor* actor);
    // Out of the list only.
    void DetachActor(PhysicsActor* actor);
    bool HasContent() const { return !m_actors.empty() || !m_cloths.empty(); }
    void CreateJoints();
    // A cloth of the prototype for the owner's node `nodeName`, in the cloths' default group, kept
    // even when the SDK made no cloth of it.
    PhysicsCloth* CreateCloth(const ClothPrototype& prototype, const YDBase::YDString& nodeName,
                              std::unique_ptr<ClothMeshBuffers> buffers);
    // Out of the list and into the scene's release queue.
    void DestroyCloth(PhysicsCloth* cloth);
    // Every cloth, in order, makes its attachments.
    void AttachCloths();
    const std::vector<PhysicsCloth*>& GetCloths() const { return m_cloths; }
    int32_t GetUserValue() const { return m_userValue; }
    void SetUserValue(int32_t value) { m_userValue = value; }
    // Kinematic actors are left where they are.
    void TranslateAll(const Math::Vector3f& offset);
    // By a x conjugate(b), normalised.
    void RotateAll(const Math::Quaternion& a, const Math::Quaternion& b);
    void MakeAllKinematic();
    // Every actor back to dynamic, except those whose reserved value is 1.
    void RestoreKinematic();
    void SetGroupsMaskBits(uint32_t bits);
    // The first actor's non-zero mask, in order; 0 when none has one.
    uint32_t GetFirstGroupsMask() const;
    uint32_t GetCombinedGroupsMask() const;
    void SetGroupsMask(uint32_t bits);
    void CreateTriggerShapes(float margin);
    // Appends every actor's name; the list's new length.
    size_t GetActorNames(std::vector<YDBase::YDString>& names) const;
    // Every ordered pair of two of the object's actors is ignored by the SDK.
    void IgnoreInternalCollisions();
    void SetActorsUserValue(int32_t value);
    // The first SDK shape of that name over the actors in order.
    NxShape* FindShape(const YDBase::YDString& name) const;

    // ---- IPhysicsActorOwner
    void ForgetActor(IPhysicsActor* actor) override;
    // The actor of the owner's simulation node of that name; null without one.
    IPhysicsActor* GetNodeActor(const YDBase::YDString& nodeName) override;

    // ---- GraphicsStructures::SimulationObject
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;
    void SetSimulatable(ISimulatable* view) override { m_owner = view; }
    void Move(const Math::Vector4f& difference) override;
    void Rotate(const Math::Quaternion& orientation, const Math::Quaternion& previous) override;
    void MakeKinematic() override { MakeAllKinematic(); }
    void MakeDynamic() override { RestoreKinematic(); }
    void AddFlags(uint32_t bits) override { SetGroupsMaskBits(bits); }
    uint32_t GetFlags() override { return GetFirstGroupsMask(); }
    void SetFlags(uint32_t value) override { SetGroupsMask(value); }
    void SetValue(int32_t value) override { SetActorsUserValue(value); }
    // Once every actor exists: the cloths hang on their shapes.
    void SetUpShapes() override { AttachCloths(); }
    void SetUpJoints() override { CreateJoints(); }
    // The node's body, named after the node, in the fixed group when the node's object is static.
    IPhysicsActor* CreateActor(GraphicsStructures::ObjectNode& node) override;
    // The node's cloth, writing into the receive buffers the node built; none for a node without.
    IPhysicsCloth* CreateCloth(GraphicsStructures::ObjectNode& node) override;
    IPhysicsActor* FindActor(const YDBase::YDString& name) override { return FindActorByName(name); }
    // Dynamic actors move their nodes, kinematic ones follow them, static ones neither.
    int32_t GetActorControlMode(const IPhysicsActor& actor) override;
    bool GetActorPose(const IPhysicsActor& actor, Math::Matrix4x4f& pose) override;
    void SetActorPose(IPhysicsActor& actor, const Math::Matrix4x4f& pose) override;
    void AttachNode(IPhysicsActor& actor, ISimulatableNode& node) override;

private:
    int32_t ChooseGroup(const RigidBodyPrototype& prototype, bool fixedGroup) const;

    PhysicsScene& m_scene;
    std::vector<PhysicsActor*> m_actors;
    std::vector<PhysicsCloth*> m_cloths;
    ISimulatable* m_owner;
    int32_t m_userValue = 0;
};

// The handle through which a trigger volume is owned.
class IPhysicsTrigger
{
public:
    virtual ~IPhysicsTrigger() = default;
};

// Owns the trigger's actor: the handle going hands it to its scene's release queue, so that a
// trigger may go while a step still reports its shapes.
class PhysicsTrigger final : public IPhysicsTrigger
{
public:
    explicit PhysicsTrigger(PhysicsActor* actor) : m_actor(actor) {}
    ~PhysicsTrigger() override;
    PhysicsTrigger(const PhysicsTrigger&) = delete;
    PhysicsTrigger& operator=(const PhysicsTrigger&) = delete;
    PhysicsActor* GetActor() const { return m_actor; }

private:
    PhysicsActor* m_actor;
};
}
