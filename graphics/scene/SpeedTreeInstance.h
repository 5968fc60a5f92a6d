#pragma once
// GraphicsStructures::SpeedTreeInstance: one placed tree of a forest. It keeps what drawing the
// tree through its model reads (position, rotation, scale, colours, wind, levels of detail), its
// bounding sphere and level-of-detail distances, and, for a model with collision objects, a static
// physics actor built from the model's collision shapes with a CInstancePhysicsNode as its
// simulation node.
//
// Placement values come from chunk data: a scale that is not a positive number is raised to
// kMinimumScale, a class above 3 is clamped, headings are reduced to 0..2 pi, and a position that
// is not finite is refused (the tree keeps its old one), so no draw ever gets a NaN matrix.
//
// Update thread only.

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "base/math/VectorUA4f.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/SpeedTreeModel.h"

#include <cstdint>
#include <memory>

class CSpeedWind;

namespace Physics
{
class IPhysicsScene;
class IPhysicsActor;
class RigidBodyPrototype;
}

namespace GraphicsStructures
{
class SpeedTreeInstance;

// The simulation node of a tree's physics actor: the tree's rotation about the vertical axis and
// its position.
class CInstancePhysicsNode final : public Physics::ISimulatableNode
{
public:
    CInstancePhysicsNode(SpeedTreeInstance* instance, Physics::IPhysicsActor* actor, const Math::Matrix4x4f& world)
        : m_instance(instance), m_actor(actor), m_world(world)
    {
    }
    Physics::IPhysicsActor* GetSimulationActor() const override { return m_actor; }
    const Math::Matrix4x4f& GetWorldMatrix() const { return m_world; }
    SpeedTreeInstance* GetInstance() const { return m_instance; }

private:
    SpeedTreeInstance* m_instance;
    Physics::IPhysicsActor* m_actor;
    Math::Matrix4x4f m_world;
};

class SpeedTreeInstance final : public Physics::ISimulatable
{
public:
    enum Flags : uint32_t
    {
        kEnabled = 0x1,
        kVisible = 0x2,
    };
    static constexpr int kWindCount = 5;
    static constexpr float kMinimumScale = 0.001f;
    static constexpr uint8_t kLodClassCount = 4;
    // The shapes' flags (their category bits: word 0 of their groups mask), the body's motion
    // kind (static) and its collision group (static scene geometry) of a tree's actor.
    static constexpr uint32_t kShapeFlags = 0x1001020;
    static constexpr int32_t kBodyKind = 2;
    static constexpr int32_t kCollisionGroup = 5;

    // Made through SpeedTreeModel::CreateInstance: the wind index follows the process-wide count of
    // instances made so far, the wind offset the calling thread's CrtRandom sequence.
    SpeedTreeInstance(SpeedTreeModel* model, uint32_t id);
    ~SpeedTreeInstance() override;
    SpeedTreeInstance(const SpeedTreeInstance&) = delete;
    SpeedTreeInstance& operator=(const SpeedTreeInstance&) = delete;

    // False (nothing changes) for a position that is not finite.
    bool SetPosition(const Math::Vector4f& position);
    // Only the heading of the rotation counts.
    void SetOrientation(const Math::Quaternion& orientation);
    void SetRotation(float radians);
    void SetScale(float scale);
    void SetColour(const Math::Vector4f& colour);
    void SetLodClass(uint8_t lodClass);
    // 1 nearest to 0 farthest; 0 and below draw the tree as a billboard only.
    void SetLod(float value);
    void SetWindOffset(float offset) { m_state.windOffset = offset; }
    void SetOwnWind(std::unique_ptr<CSpeedWind> wind);

    bool AttachToPhysicsScene(Physics::IPhysicsScene* scene);
    void DetachFromPhysics();
    CInstancePhysicsNode* GetPhysicsNode() const { return m_physicsNode.get(); }
    Physics::IPhysicsActor* GetPhysicsActor() const { return m_actor; }
    // The actor's body from the model's collision objects at the current scale; null when no
    // collision object gives a shape.
    std::unique_ptr<Physics::RigidBodyPrototype> BuildActorPrototype() const;

    // ---- Physics::ISimulatable
    Graphics::IAnimatable* GetAnimatable() override { return nullptr; }
    void SetSimulationRecord(void*) override {}
    void* GetSimulationRecord() override { return nullptr; }
    bool CreateSimulation(Physics::IPhysicsScene* scene) override { return AttachToPhysicsScene(scene); }
    bool ReleaseSimulation(Physics::IPhysicsScene*) override
    {
        DetachFromPhysics();
        return true;
    }
    Physics::ISimulatableNode* FindSimulatableNode(const YDBase::YDString&) override { return m_physicsNode.get(); }
    void SetSimulationUserValue(int32_t) override {}
    int32_t GetSimulationUserValue() override { return 0; }
    void AddSimulationFlags(uint32_t) override {}
    uint32_t GetSimulationFlags() override { return 0; }
    void SetSimulationFlags(uint32_t) override {}
    int32_t GetSimulatedShapeNames(Graphics::IBaseObject::StringArray&) override { return 0; }

    // ---- Queries
    SpeedTreeModel* GetModel() const { return m_model; }
    const SpeedTreeInstanceState& GetState() const { return m_state; }
    uint32_t GetId() const { return m_id; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsEnabled() const { return (m_flags & kEnabled) != 0; }
    bool IsVisible() const { return (m_flags & kVisible) != 0; }
    void SetVisible(bool visible) { m_flags = visible ? (m_flags | kVisible) : (m_flags & ~kVisible); }
    void SetEnabled(bool enabled) { m_flags = enabled ? (m_flags | kEnabled) : (m_flags & ~kEnabled); }
    const Math::VectorUA4f& GetPosition() const { return m_state.position; }
    float GetRotation() const { return m_state.rotation; }
    const Math::VectorUA4f& GetRotationValues() const { return m_state.rotationValues; }
    float GetScale() const { return m_state.scale; }
    int32_t GetWindIndex() const { return m_state.windIndex; }
    float GetWindOffset() const { return m_state.windOffset; }
    const CSpeedWind* GetOwnWind() const { return m_ownWind.get(); }
    uint8_t GetLodClass() const { return m_lodClass; }
    float GetLodValue() const { return m_lodValue; }
    bool IsBillboardOnly() const { return m_billboardOnly; }
    float GetBillboardFade() const { return m_billboardFade; }
    // Billboard-drawn: the billboard fades in.
    bool IsBillboardDrawn() const { return m_billboardOnly || m_billboardFade > 0.0f; }
    const Math::VectorUA4f& GetBoundingCentre() const { return m_centre; }
    float GetBoundingRadius() const { return m_radius; }
    float GetNearDistanceSquared() const { return m_nearSquared; }
    float GetFarDistanceSquared() const { return m_farSquared; }
    // Whether the tree waits in the faded-tree list (it goes in once per drawing of the list).
    bool IsFadedQueued() const { return m_fadedQueued; }
    void SetFadedQueued(bool queued) { m_fadedQueued = queued; }
    // The first of the tree's four vertices in its forest's billboard buffer.
    uint32_t GetBillboardVertex() const { return m_billboardVertex; }
    void SetBillboardVertex(uint32_t vertex) { m_billboardVertex = vertex; }

private:
    void UpdateBounds();
    void UpdateLodDistances();
    Math::Matrix4x4f WorldMatrix() const;
    bool BuildActor();
    void ReleaseActor();

    std::unique_ptr<CSpeedWind> m_ownWind;
    uint32_t m_flags = kEnabled | kVisible;
    uint32_t m_id;
    SpeedTreeModel* m_model;
    SpeedTreeInstanceState m_state;
    bool m_billboardOnly = false;
    float m_billboardFade = 0.0f;
    float m_lodValue = 1.0f;
    Physics::IPhysicsScene* m_physicsScene = nullptr;
    uint32_t m_sceneHandle = 0;
    Physics::IPhysicsActor* m_actor = nullptr;
    // The body the actor was made from; kept while the actor lives, as actors read their body's
    // joints later.
    std::unique_ptr<Physics::RigidBodyPrototype> m_body;
    std::unique_ptr<CInstancePhysicsNode> m_physicsNode;
    Math::VectorUA4f m_centre{0.0f, 0.0f, 0.0f, 1.0f};
    float m_radius = 0.0f;
    uint8_t m_lodClass = 0;
    float m_nearSquared = 0.0f;
    float m_farSquared = 0.0f;
    uint32_t m_billboardVertex = 0;
    bool m_fadedQueued = false;
};
}
