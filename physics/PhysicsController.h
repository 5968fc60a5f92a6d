#pragma once
// The engine's character controllers: a box or capsule controller of the SDK layer inside a
// physics scene, moved under the scene's filter for the move's groups mask, with the last move's
// collision flags, and hits handed to a receiver of the game's choice.
//
// Locks: the scene's recursive lock first, then the physics manager's. Moves and the setters
// hold both for their SDK calls; the flag getters take none.

#include "platform/physx/PhysX.h"
#include "world/IPhysicsScene.h"

#include <cstdint>

namespace Physics
{
class PhysicsScene;

// One contact of a move with a shape: the controller that moved, where and with what normal it
// touched, and the move's direction and length.
struct PhysicsShapeHit
{
    IPhysicsController* controller = nullptr;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector3f normal{0.0f, 0.0f, 0.0f};
    Math::Vector3f direction{0.0f, 0.0f, 0.0f};
    float length = 0.0f;
};

struct PhysicsControllersHit
{
    IPhysicsController* controller = nullptr;
    IPhysicsController* other = nullptr;
};

// Answers 1 to push what was hit; any other answer does nothing.
class IPhysicsHitReceiver
{
public:
    static constexpr uint32_t Push = 1;
    virtual ~IPhysicsHitReceiver() = default;
    virtual uint32_t OnShapeHit(const PhysicsShapeHit& hit) = 0;
    virtual uint32_t OnControllerHit(const PhysicsControllersHit& hit) = 0;
};

class PhysicsControllerHitReport final : public NxUserControllerHitReport
{
public:
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override;
    NxControllerAction onControllerHit(const NxControllersHit& hit) override;
    IPhysicsHitReceiver* receiver = nullptr;
};

// What the SDK controller carries as its user data: the engine controller (written by it when it
// is made) and the controller's hit report.
struct PhysicsControllerRecord
{
    IPhysicsController* controller = nullptr;
    PhysicsControllerHitReport report;
};

class PhysicsController : public IPhysicsController
{
public:
    static constexpr uint32_t CollisionSides = NXCC_COLLISION_SIDES;
    static constexpr uint32_t CollisionUp = NXCC_COLLISION_UP;
    static constexpr uint32_t CollisionDown = NXCC_COLLISION_DOWN;

    // Writes itself into the controller's record.
    PhysicsController(PhysicsScene& scene, NxController& controller);
    // A controller never given back with Release goes back now.
    ~PhysicsController() override;
    PhysicsController(const PhysicsController&) = delete;
    PhysicsController& operator=(const PhysicsController&) = delete;

    // 0 for a capsule, 1 for a box.
    int32_t GetControllerType() const { return GetKind(); }

    // Moves by the displacement among the active groups, under a filter that lets only shapes
    // sharing a bit with the mask (none given: an all-zero mask) meet it. A disabled controller
    // moves nothing and leaves `flags` alone.
    void Move(const Math::Vector3f& displacement, uint32_t activeGroups, float minDistance, uint32_t& flags,
              float sharpness, const uint32_t* groupMask);

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    bool SetPosition(const Math::Vector3f& position) override;
    void SetCollision(bool enabled);
    void SetInteraction(NxCCTInteractionFlag flag);
    NxCCTInteractionFlag GetInteraction() const;
    void ReportSceneChanged();
    bool IsCollidingDown() const { return m_collidingDown; }
    bool IsCollidingSides() const { return m_collidingSides; }
    bool IsCollidingUp() const { return m_collidingUp; }
    void SetHitReceiver(IPhysicsHitReceiver* receiver);
    IPhysicsHitReceiver* GetHitReceiver() const;
    void SetActorUserData(void* data);
    NxController* GetNxController() const { return m_controller; }
    // The scene goes before the controller: it keeps its flags and touches no SDK object again.
    void DetachFromScene() { m_controller = nullptr; }

    // ---- IPhysicsController
    bool Move(const Math::Vector3f& position) override;
    Math::Vector3f GetPosition() const override;
    bool CollidedBelow() const override { return m_collidingDown; }
    void SetTriggerReportFlags(uint32_t flags) override;
    void SetUserData(void* data) override { SetActorUserData(data); }
    void SetActorGroup(uint16_t group) override;
    // Every shape of the actor, the last first.
    void SetShapeGroup(uint16_t group) override;
    void SetGroupsMask(uint32_t mask) override;
    int32_t Release() override;
    // The collision flags of the move; a disabled controller answers 0.
    uint32_t MoveBy(const Math::Vector3f& displacement, uint32_t activeGroups, float minDistance,
                    float sharpness) override;
    void SetStepOffset(float offset) override;

protected:
    PhysicsScene* m_scene;
    NxController* m_controller;

private:
    bool m_collidingDown = true;
    bool m_collidingSides = false;
    bool m_collidingUp = false;
    bool m_enabled = true;
};

class PhysicsControllerCapsule final : public PhysicsController
{
public:
    using PhysicsController::PhysicsController;
    int32_t GetKind() const override { return CapsuleKind; }
    float GetRadius() const override;
    void SetRadius(float radius) override;
    float GetHeight() const override;
    void SetHeight(float height) override;
    bool SetRadiusChecked(float radius);
    bool SetHeightChecked(float height);
};

// Radius and height stand for the box's half width (x) and its full height along z.
class PhysicsControllerBox final : public PhysicsController
{
public:
    using PhysicsController::PhysicsController;
    int32_t GetKind() const override { return BoxKind; }
    Math::Vector3f GetExtents() const;
    bool SetExtents(const Math::Vector3f& extents);
    float GetRadius() const override { return GetExtents().x; }
    void SetRadius(float radius) override;
    float GetHeight() const override { return 2.0f * GetExtents().z; }
    void SetHeight(float height) override;
};
}
