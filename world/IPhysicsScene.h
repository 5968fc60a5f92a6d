#pragma once
// The physics scene as the world's objects use it: capsule character controllers that keep
// creatures out of each other and out of the static world, the capsule overlap test, the
// all-hits ray by which an area's layout finds the room under a point, and the segment, ray,
// sphere and sweep queries of the world queries and the area's sight and walk tests. The
// physics layer implements it behind an area's scene; an area without a physics scene gives its
// creatures no controller.
//
// Update thread only.

#include "base/math/CollisionObject.h"
#include "base/math/Vector3f.h"
#include "base/text/YDString.h"
#include "base/objects/ObjectId.h"
#include "world/objects/ModelPhysicsScene.h"

#include <cstdint>
#include <memory>
#include <vector>

class GFF4StructView;

namespace Math
{
class Matrix4x4f;
}

namespace Physics
{
class IPhysicsTriggerReport;
class ISimulatable;
class IPhysicsActor;
class RigidBodyPrototype;

// What every controller description holds.
struct SCtrlDesc
{
    static constexpr int32_t CapsuleType = 0;
    static constexpr int32_t BoxType = 1;
    virtual ~SCtrlDesc() = default;
    virtual int32_t GetType() const = 0;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    // 2: z is up.
    int32_t upAxis = 2;
    float slopeLimit = 0.0f;
    float skinWidth = 0.0f;
    float stepOffset = 0.0f;
};

// A vertical capsule; `height` is the length of its cylinder part.
struct SCtrlCapsuleDesc final : SCtrlDesc
{
    int32_t GetType() const override { return CapsuleType; }
    float radius = 0.0f;
    float height = 0.0f;
};

// An upright box of the half extents.
struct SCtrlBoxDesc final : SCtrlDesc
{
    int32_t GetType() const override { return BoxType; }
    Math::Vector3f extents{0.0f, 0.0f, 0.0f};
};

class IPhysicsController
{
public:
    static constexpr int32_t CapsuleKind = 0;
    static constexpr int32_t BoxKind = 1;

    virtual ~IPhysicsController() = default;
    virtual int32_t GetKind() const = 0;
    // Moves the controller's centre to the position (a move by the difference); false when no move
    // was made.
    virtual bool Move(const Math::Vector3f& position) = 0;
    // Puts the controller's centre at the position without a sweep; false when it was not put.
    virtual bool SetPosition(const Math::Vector3f& position) { return Move(position); }
    virtual Math::Vector3f GetPosition() const = 0;
    // Whether the last move touched ground below.
    virtual bool CollidedBelow() const = 0;
    virtual float GetRadius() const = 0;
    virtual void SetRadius(float radius) = 0;
    virtual float GetHeight() const = 0;
    virtual void SetHeight(float height) = 0;
    // Trigger report bits of the capsule's shape (1 enter, 2 leave, 4 stay): shapes it meets are
    // reported to the scene's trigger report, the capsule as the trigger.
    virtual void SetTriggerReportFlags(uint32_t flags) = 0;
    // The game object the controller moves, as a CGameObject*: trigger reports hand it back.
    virtual void SetUserData(void* data) = 0;
    virtual void SetActorGroup(uint16_t group) = 0;
    virtual void SetShapeGroup(uint16_t group) = 0;
    virtual void SetGroupsMask(uint32_t mask) = 0;
    // 0 while something holds the creature in place in its scene, 1 when it moves freely.
    virtual void SetHoldState(int32_t /*state*/) {}
    // Takes the physics object that rides with the controller off it and hands it to the caller;
    // null when it carries none.
    virtual std::unique_ptr<IPhysicsActor> DetachCarriedActor() { return nullptr; }
    // Gives the controller back to its scene before its owner deletes it; the scene's answer.
    virtual int32_t Release() { return 1; }
    // The collision flag of a move that could not go the whole way.
    static constexpr uint32_t MoveBlocked = 0x1;
    // Moves by the displacement, colliding with the active groups; the move's collision flags.
    // The base puts the controller at the end point and reports a refused placement as blocked.
    virtual uint32_t MoveBy(const Math::Vector3f& displacement, uint32_t /*activeGroups*/, float /*minDistance*/,
                            float /*sharpness*/)
    {
        return Move(GetPosition() + displacement) ? 0u : MoveBlocked;
    }
    virtual void SetStepOffset(float /*offset*/) {}
};

// One contact of the particle actors of a scene: the two actors (a particle actor reports
// IPhysicsActor::kTypeParticle, and its user data is the emitter that owns it), the contact point
// and its normal. Either actor may be null.
struct ParticleContactReport
{
    IPhysicsActor* actors[2] = {nullptr, nullptr};
    Math::Vector3f point{0.0f, 0.0f, 0.0f};
    Math::Vector3f normal{0.0f, 0.0f, 1.0f};
};

// One hit of a ray: where, the room of the shape hit (-1: none) and the shape's flags (bit 2: a
// shape that belongs to no room's floor).
struct RayHit
{
    Math::Vector3f point{0.0f, 0.0f, 0.0f};
    int32_t roomId = -1;
    uint32_t flags = 0;
};

class IPhysicsScene
{
public:
    virtual ~IPhysicsScene() = default;
    // Null when the scene refuses the description.
    virtual std::unique_ptr<IPhysicsController> CreateCapsuleController(const SCtrlCapsuleDesc& desc) = 0;
    // True when a capsule of the radius around the segment a-b overlaps a shape of the groups in
    // the mask that belongs to none of the ignored objects.
    virtual bool OverlapCapsule(const Math::Vector3f& a, const Math::Vector3f& b, float radius, uint32_t groupMask,
                                const std::vector<ObjectId>& ignored) = 0;
    // Every hit of the ray from start along direction, without a distance limit, on shapes of the
    // groups in the mask, appended in the order the scene reports them.
    virtual void RaycastAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t groupMask,
                            std::vector<RayHit>& hits) = 0;

    // --- queries that report whole hit records (Math::CollisionOutputParameter) ---
    // Each takes the groups of the mask and reports hits ordered by distance from the query's
    // start. A scene that has no such query answers as if nothing were hit. SegmentClosest and
    // RayClosest are also called from worker threads (particle emitters laying splats while the
    // update thread waits), so they must not change the scene.
    // The closest hit of the segment; false for a segment shorter than SegmentEpsilon.
    virtual bool SegmentClosest(const Math::Vector3f& /*from*/, const Math::Vector3f& /*to*/, uint32_t /*groupMask*/,
                                Math::CollisionOutputParameter& /*hit*/)
    {
        return false;
    }
    // Every hit of the segment, appended; `option` is the caller's, handed to the scene.
    virtual void SegmentAll(const Math::Vector3f& /*from*/, const Math::Vector3f& /*to*/, uint32_t /*groupMask*/,
                            int32_t /*option*/, std::vector<Math::CollisionOutputParameter>& /*hits*/)
    {
    }
    // The closest hit of the ray from start along direction, without a distance limit.
    virtual bool RayClosest(const Math::Vector3f& /*start*/, const Math::Vector3f& /*direction*/,
                            uint32_t /*groupMask*/, Math::CollisionOutputParameter& /*hit*/)
    {
        return false;
    }
    // Every hit of that ray, appended, each with its room id (-1 none) and flags.
    virtual void RayAll(const Math::Vector3f& /*start*/, const Math::Vector3f& /*direction*/, uint32_t /*groupMask*/,
                        std::vector<Math::CollisionOutputParameter>& /*hits*/)
    {
    }
    // Every shape overlapping the sphere, appended (tag bits: the query's mask).
    virtual void OverlapSphere(const Math::Vector3f& /*centre*/, float /*radius*/, uint32_t /*groupMask*/,
                               std::vector<Math::CollisionOutputParameter>& /*hits*/)
    {
    }
    // Every contact of a capsule (axis a-b, radius) swept by `motion`; each hit's point lies on
    // the shape touched and its normal points back at the capsule.
    virtual void SweepCapsule(const Math::Vector3f& /*a*/, const Math::Vector3f& /*b*/, float /*radius*/,
                              const Math::Vector3f& /*motion*/, uint32_t /*groupMask*/,
                              std::vector<Math::CollisionOutputParameter>& /*hits*/)
    {
    }
    // Stored physics state (a layout's ".bin" with flag 0, a static-geometry ".OPF" with flag 1);
    // false when the scene took none.
    virtual bool LoadState(const uint8_t* /*bytes*/, uint32_t /*size*/, uint32_t /*flag*/) { return false; }
    // The static geometry a layout describes (its struct 3020); false when the scene took none.
    virtual bool LoadStaticGeometry(const GFF4StructView& /*geometry*/) { return false; }
    virtual bool HasStaticGeometry() const { return false; }
    // The report the scene's trigger contacts go to (null: the process-wide one).
    virtual void SetTriggerReport(IPhysicsTriggerReport* /*report*/) {}
    static constexpr float SegmentEpsilon = 1e-6f;

    // --- what the graphics scene that owns it asks ---
    // Whether steps move anything; false after creation.
    virtual void SetEnabled(bool /*enabled*/) {}
    virtual bool IsEnabled() const { return false; }
    // True once the scene's state was loaded from a saved game.
    virtual bool IsRestoredFromSave() const { return false; }
    // The frame's contacts of particle actors, appended.
    virtual void FetchParticleContacts(std::vector<ParticleContactReport>& /*reports*/) {}

    // --- static actors that the scene graph builds from prototypes (the trees' collision) ---
    // False for a scene that takes no actors.
    virtual bool TakesActors() const { return false; }
    // A handle tying the simulatable to the scene at a position; 0 when none is made.
    virtual uint32_t AttachSimulatable(ISimulatable* /*simulatable*/, const Math::Vector3f& /*position*/) { return 0; }
    virtual void DetachSimulatable(uint32_t /*handle*/) {}
    // An actor of the prototype with that world transform and name; null when none is made.
    virtual IPhysicsActor* CreateActor(const RigidBodyPrototype& /*prototype*/, const Math::Matrix4x4f& /*transform*/,
                                      const YDBase::YDString& /*name*/)
    {
        return nullptr;
    }
    virtual void MoveActor(IPhysicsActor* /*actor*/, const Math::Matrix4x4f& /*transform*/) {}
    // The actor goes at the next step; an actor the scene did not make is left alone.
    virtual void ReleaseActor(IPhysicsActor* /*actor*/) {}
    // The actor of one simulated particle: a sphere of the radius at the position, moving at the
    // velocity, without gravity for a factor of 0 or less, carrying the user data (the emitter's
    // particle). Given back with ReleaseActor; null when none is made.
    IPhysicsActor* CreateParticleActor(float radius, const Math::Vector3f& position, const Math::Vector3f& velocity,
                                       float gravityFactor, void* userData)
    {
        return CreateParticleActor(radius, position, velocity, gravityFactor, userData, kParticleGroup,
                                   YDBase::YDString());
    }
    // As above, the sphere in the collision group and of the named material (empty: the scene's
    // default material).
    virtual IPhysicsActor* CreateParticleActor(float /*radius*/, const Math::Vector3f& /*position*/,
                                               const Math::Vector3f& /*velocity*/, float /*gravityFactor*/,
                                               void* /*userData*/, int32_t /*group*/,
                                               const YDBase::YDString& /*material*/)
    {
        return nullptr;
    }
    // Particles of emitters that lay splats collide as their own group.
    static constexpr int32_t kParticleGroup = 1;
    static constexpr int32_t kSplatParticleGroup = 6;
    // A named material for the particles of one emitter; false when none was made. Values are
    // passed as given: the scene clamps what it cannot take.
    virtual bool CreatePhysicsMaterial(const YDBase::YDString& /*name*/, float /*dynamicFriction*/,
                                       float /*staticFriction*/, float /*restitution*/)
    {
        return false;
    }
    // The material of that name goes; a name the scene does not know is left alone.
    virtual void ReleasePhysicsMaterial(const YDBase::YDString& /*name*/) {}
    // The scene as one model in it sees it: the named picking capsules that model made, so that
    // every model finds its own under the one name. Made on the first ask for `model` and kept
    // until ReleaseModelScene; null for a scene without.
    virtual IModelPhysicsScene* GetModelScene(const void* /*model*/) { return nullptr; }
    // The model's view goes, and the capsules it made with it (at the next step).
    virtual void ReleaseModelScene(const void* /*model*/) {}
};
}
