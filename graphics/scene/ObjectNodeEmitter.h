#pragma once
// GraphicsStructures::ObjectNodeEmitter: the common base of the particle emitter nodes. It keeps
// the live copy of the emitter's parameters that animation drives, decides how many particles are
// born each step and where and how fast, follows the frame of reference its particles inherit,
// spawns on the collision shapes of attached objects, lays splats (ground decals fitted to the
// terrain by ray casts) and fades in and out as the occlusion scene asks. The sprite and mesh
// emitters derive from it: they store, move and draw the particles and call these operations from
// their update.
//
// An emitter's update runs on a worker thread as a task of its scene's emitter manager, beside
// the other emitters of the scene but never beside the update thread, which waits for them. Each
// emitter touches only its own state, the shared particle generator, its read-only blueprint and
// the physics scene's ground queries.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/threads/Task.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/SplatObjectVertexPool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Physics
{
class IPhysicsScene;
class IPhysicsActor;
class PhysicsShape;
}
namespace Graphics
{
class Batch;
class GraphicsDriver;
class ISceneSubManager;
}

namespace GraphicsStructures
{
class ObjectNodeEmitter;
class ObjectNodeEmitterBlueprint;
class RandomGenerator;

// The values of an emitter that animation channels drive, filled from the blueprint. Angles in
// radians.
struct EmitterParameters
{
    uint8_t flags[2] = {0, 0};
    uint8_t killFlag = 0;
    int32_t orientationBehaviour = 0;
    int32_t particleInheritance = 0;
    float birthrate = 0.0f;
    float birthrateRange = 0.0f;
    float life = 0.0f;
    float lifeRange = 0.0f;
    float initialSpeed = 0.0f;
    float initialSpeedRange = 0.0f;
    float acceleration = 0.0f;
    float gravityMultiplier = 0.0f;
    float initialRotationSpeed = 0.0f;
    float initialRotationSpeedRange = 0.0f;
    float rotationalAcceleration = 0.0f;
    float scaleRange = 0.0f;
    float spawnSpreadX = 0.0f;
    float spawnSpreadY = 0.0f;
    float movementSpreadX = 0.0f;
    float movementSpreadY = 0.0f;
    float invMovementSpreadUpdateDelay = 0.0f;
    Math::Vector4f targetPosition{0.0f, 0.0f, 0.0f, 0.0f};
    float targetAttraction = 0.0f;
    float targetRadius = -1.0f;
    float birthAccumulator = 0.0f;
    Math::Vector4f ageMapColorMultiplier{0.0f, 0.0f, 0.0f, 0.0f};
    float ageMapScaleXMultiplier = 0.0f;
    float ageMapScaleYMultiplier = 0.0f;
    Math::Vector4f worldAxisAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f meshRollAxis{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f meshUpAxis{0.0f, 0.0f, 0.0f, 0.0f};
    // Physics particles only: the restitution and dynamic friction of the emitter's physics
    // material.
    float bounciness = 0.0f;
    float friction = 0.0f;
};

// The camera the particles face: its position and its forward, up and right vectors. Without a
// scene camera the view looks along +y with +z up.
struct EmitterCameraFrame
{
    Math::Vector4f position{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f forward{0.0f, 1.0f, 0.0f, 0.0f};
    Math::Vector4f up{0.0f, 0.0f, 1.0f, 0.0f};
    Math::Vector4f right{1.0f, 0.0f, 0.0f, 0.0f};
};

// The frames of reference a particle may inherit from.
enum ParticleInheritance : int32_t
{
    kInheritNone = 0,
    kInheritFromEmitter = 1,
    kInheritFromParent = 2,
    kInheritFromObjectBase = 3,
    kInheritFromParentToolsetHack = 4,
    kInheritFromObjectBaseToolsetHack = 5,
};

// One collision shape of an attached object that particles spawn on.
struct EmitterAttachmentShape
{
    Physics::PhysicsShape* shape = nullptr;
    float accumulator = 0.0f;
    bool spawnOnSurface = false;
    bool useNormalForVelocity = false;
    // The actor that samples the shape, the shape's place in it and its spawn weight.
    const Physics::IPhysicsActor* actor = nullptr;
    uint32_t shapeIndex = 0;
    float weight = 10.0f;
};

// What one update step of the particles needs: the camera's vectors and, when the particles
// follow a moving frame, that frame now and at the last update.
struct EmitterStepContext
{
    Math::Vector4f cameraPosition{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f cameraDirection{0.0f, 1.0f, 0.0f, 0.0f};
    Math::Vector4f cameraUp{0.0f, 0.0f, 1.0f, 0.0f};
    Math::Vector4f cameraRight{1.0f, 0.0f, 0.0f, 0.0f};
    bool inherits = false;
    Math::Vector4f inheritancePosition{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f previousInheritancePosition{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Quaternion inheritanceOrientation;
    Math::Quaternion previousInheritanceOrientationInverted;
};

// One laid splat.
struct SplatInstance
{
    Math::Vector4f centre{0.0f, 0.0f, 0.0f, 1.0f};
    float age = 0.0f;
    float inverseLifespan = 0.0f;
    float phase = 0.0f;
    int32_t block = -1;
};

// A splat emitter's decals: their vertices, their material and the live splats.
struct SplatSystem
{
    static constexpr int32_t kMaxSplats = 5;

    SplatSystem(int32_t samplesW, int32_t samplesH);
    ~SplatSystem();
    SplatSystem(const SplatSystem&) = delete;
    SplatSystem& operator=(const SplatSystem&) = delete;

    // The pool's driver buffers and the batch over them (compact vertices, every block's
    // triangles); false when either cannot be made, and the splats are then laid but not drawn.
    bool CreateGeometry(Graphics::GraphicsDriver* driver);
    // The batch draws the live splats' blocks of this frame's mapping.
    void SetDrawRange();

    std::unique_ptr<Graphics::MaterialObjectInstance> material;
    // The driver geometry the splats draw with, over the pool's buffers; null until made.
    Graphics::Batch* geometry = nullptr;
    Graphics::GraphicsDriver* geometryDriver = nullptr;
    SplatObjectVertexPool pool;
    std::vector<SplatInstance> splats;
    Math::Vector4f colourMultiplier{1.0f, 1.0f, 1.0f, 1.0f};
    // Set by the first draw, which the platform trace tells of.
    bool drawn = false;
};

// Runs an emitter's update on a worker thread, once per queueing by the emitter manager.
class EmitterUpdateTask final : public Multithreading::Task
{
public:
    explicit EmitterUpdateTask(ObjectNodeEmitter* emitter);
    // The emitter's update with warm-up off, taking its step from the world clock.
    Multithreading::TaskResult Run(float budgetSeconds) override;
    ObjectNodeEmitter* GetEmitter() const { return m_emitter; }

private:
    ObjectNodeEmitter* m_emitter;
};

class ObjectNodeEmitter : public ObjectNode, public Graphics::IRenderableNode
{
public:
    // Render flags the emitter sets.
    static constexpr uint32_t kFlagIgnoreDistortion = 0x40000;
    // Collision groups that splats lie on.
    static constexpr uint32_t kSplatGroundMask = 0x20;
    // Grids larger than this per side are refused: a splat costs two ray casts per grid point.
    static constexpr int32_t kMaxSplatSamples = 256;

    // Fills the parameters, the emitter type and level of detail from the blueprint and makes the
    // splat system when the blueprint describes a splat that can be laid (the blueprint's node
    // steps give it its material, or take it away again from emitters without physics particles).
    ObjectNodeEmitter(Object* owner, const ObjectNodeEmitterBlueprint* blueprint);
    ~ObjectNodeEmitter() override;

    // ---- What each emitter kind does for itself
    virtual void PrepareRenderResources() = 0;
    // timeStep below 0: take the step from the world clock.
    virtual void Update(bool warmUp, float timeStep) = 0;
    void RegisterPhysicsParticles(Physics::IPhysicsScene* scene) override = 0;
    virtual void UnregisterPhysicsParticles() = 0;
    // The object's simulation goes: the scene is the kind's own business.
    void UnregisterPhysicsParticles(Physics::IPhysicsScene* /*scene*/) override { UnregisterPhysicsParticles(); }
    virtual void SpawnParticle(const Math::Vector4f& position, const Math::Vector4f& direction,
                               const EmitterStepContext& context, bool useGivenDirection) = 0;
    virtual Graphics::MaterialObjectInstance* GetEmitterMaterial() = 0;
    // How many particles the emitter can hold: no step spawns more.
    virtual uint32_t GetParticleCapacity() const = 0;
    // One of the emitter's particle actors touched something (the scene's emitter manager reports
    // it at the start of the frame, before the update). Only emitters with physics particles care.
    virtual void OnParticleContact(Physics::IPhysicsActor* /*actor*/, const Math::Vector3f& /*point*/,
                                   const Math::Vector3f& /*normal*/)
    {
    }

    // ---- ObjectNode
    void* GetPropertyAddress(int32_t id, bool* isObjectProperty) override;
    // Reports the node's resources and the blueprint's, as category 4.
    void VisitResources(ResourceVisitor& visitor) override;
    Graphics::IRenderableNode* AsRenderableNode() override { return this; }

    // ---- IRenderableNode
    const Math::Matrix4x4f& GetWorldTransform() override { return GetWorldMatrix(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return GetWorldMatrix(); }
    const YDBase::YDString& GetName() override { return m_name; }
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return GetMaterialInstance(); }
    const YDBase::YDString& GetUserParameterName() override;
    Graphics::IBaseObject* GetOwnerObject() override;
    Graphics::IRenderable* GetOwnerRenderable() override;
    int32_t GetZoneId() override { return ObjectNode::GetZoneId(); }

    // ---- Parameters
    void ResetParameters();
    EmitterParameters& GetParameters() { return m_parameters; }
    const EmitterParameters& GetParameters() const { return m_parameters; }
    const ObjectNodeEmitterBlueprint* GetEmitterBlueprint() const { return m_emitterBlueprint; }
    int32_t GetEmitterType() const { return m_emitterType; }
    int32_t GetLevelOfDetail() const { return m_levelOfDetail; }
    void FireBurst() { m_burstPending = true; }
    bool IsBurstPending() const { return m_burstPending; }
    void FlagForReset() { m_resetPending = true; }
    // True once: the update that asks starts by resetting its particles.
    bool TakeResetPending();

    // ---- Spawning
    // How many particles to spawn this step; `movement` is how far the emitter moved since the
    // last update, `timeStep` in seconds.
    uint32_t ComputeSpawnCount(const Math::Vector4f& movement, float timeStep);
    void MakeStepContext(EmitterStepContext& context, const Math::Vector4f& cameraPosition,
                         const Math::Vector4f& cameraDirection, const Math::Vector4f& cameraUp,
                         const Math::Vector4f& cameraRight) const;
    void MakeStepContext(EmitterStepContext& context, const EmitterCameraFrame& camera) const
    {
        MakeStepContext(context, camera.position, camera.forward, camera.up, camera.right);
    }
    // out: position (4 floats), then velocity (4 floats).
    void ComputeSpawnState(float* out, const Math::Vector4f& emitterPosition, const Math::Vector4f& givenDirection,
                           bool useGivenDirection);
    // Refreshes positions and orientations before spawning; with `settle` the previous values
    // are made equal to the new ones, so the next update sees no movement.
    void UpdateTransforms(bool settle);
    // Registers the actor's shapes that allow spawning; true when any was added.
    bool AddAttachmentShapes(const Physics::IPhysicsActor& actor, bool spawnOnSurface, bool useNormalForVelocity);
    bool AddAttachmentShapes(Physics::IPhysicsActor* actor, bool spawnOnSurface, bool useNormalForVelocity) override
    {
        return actor && AddAttachmentShapes(*actor, spawnOnSurface, useNormalForVelocity);
    }
    void ClearAttachmentShapes() override;
    void RefreshEmitterTransforms(bool settle) override { UpdateTransforms(settle); }
    const std::vector<EmitterAttachmentShape>& GetAttachments() const { return m_attachments; }
    float GetAttachmentWeight() const { return m_attachmentWeight; }
    bool SpawnsFromAttachments() const override { return m_spawnsFromAttachments; }
    void SetTargetNode(ObjectNode* node) { m_targetNode = node; }
    ObjectNode* GetTargetNode() override { return m_targetNode; }

    const Math::Vector4f& GetEmitterWorldPosition() const { return m_worldPosition; }
    const Math::Vector4f& GetPreviousWorldPosition() const { return m_previousWorldPosition; }
    const Math::Quaternion& GetEmitterWorldOrientation() const { return m_worldOrientation; }
    const Math::Vector4f& GetInheritancePosition() const { return m_inheritancePosition; }
    const Math::Vector4f& GetPreviousInheritancePosition() const { return m_previousInheritancePosition; }
    const Math::Quaternion& GetInheritanceOrientation() const { return m_inheritanceOrientation; }
    const Math::Quaternion& GetPreviousInheritanceOrientationInverted() const
    {
        return m_previousInheritanceOrientationInverted;
    }

    // ---- Splats
    SplatSystem* GetSplatSystem() const { return m_splatSystem.get(); }
    // The splats' material; nothing without a splat system.
    void SetSplatMaterial(std::unique_ptr<Graphics::MaterialObjectInstance> material);
    // Only physics particles hit anything: other emitters lay no splats and keep no pool for them.
    void ReleaseSplatSystem();
    // The splat system's driver geometry, through the driver the node is built with (null: the
    // front end's submission driver); nothing without a splat system.
    void CreateSplatGeometry(Graphics::GraphicsDriver* driver);
    void SpawnSplat(const Math::Vector4f& position);
    void AgeSplats(float timeStep);
    void RemoveSplat(uint32_t index);
    // The splat refresh at the end of an update: the batch's range, and every live splat's colour
    // (from the splat age map, opaque white without one) and flipbook phase into the open pool.
    void UpdateSplatColours();
    void RenderSplats(Renderer::RenderContext& context);
    void LockSplatPool();
    void UnlockSplatPool();
    // The box of every splat laid so far; false before the first.
    bool GetSplatBounds(Math::Vector4f& minimum, Math::Vector4f& maximum) const;

    // ---- Fade and alpha, driven by the occlusion scene
    void StartFadeOut();
    void StartFadeIn();
    void UpdateFade(float timeStep);
    float GetFade() const { return m_fade; }
    float GetFadeDirection() const { return m_fadeDirection; }
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }

    // ---- Manager
    EmitterUpdateTask* GetUpdateTask() const { return m_updateTask.get(); }
    // The scene's emitter manager that runs the update task; null when none does.
    Graphics::ISceneSubManager* GetManager() const { return m_manager; }
    void SetManager(Graphics::ISceneSubManager* manager) { m_manager = manager; }

protected:
    // The animation clock's seconds of this frame on the owning object's timer channel: a game-time
    // object's particles stand still while the game is paused, an interface object's go on (0
    // while no animation side is installed).
    virtual float GetFrameStep() const;
    // The frame step as the emitter's particles live it: times the owning object's time scale, so
    // a slowed or stopped object slows or stops its particles with it.
    float GetUpdateStep() const;
    // The camera of the frame the emitter manager runs: the one it was started with, or the
    // default view when the emitter has no manager or the frame no camera.
    virtual EmitterCameraFrame GetCameraFrame() const;
    // The kinematics every emitter kind shares. The particle moves rigidly with the frame it
    // inherits from (when the context has one).
    static void FollowInheritedFrame(const EmitterStepContext& context, float dt, Math::Vector4f& position,
                                     Math::Vector4f& velocity);
    // One step of braking, world acceleration and gravity taken from the age (so that the fall does
    // not depend on the step lengths): the new position, with the new velocity in `velocity`.
    static Math::Vector3f StepKinematics(const EmitterParameters& p, const Math::Vector4f& worldAcceleration,
                                         float age, float dt, const Math::Vector4f& position,
                                         Math::Vector3f& velocity);
    static constexpr float kParticleGravity = 9.8f;
    // The birth values a spawned particle draws, in this order; false when the life is not a
    // number (such data gives no particles).
    struct ParticleBirth
    {
        float inverseLife = 0.0f;
        float rotationSpeed = 0.0f;
        float sizeScale = 1.0f;
        float flipbookPhase = 0.0f;
    };
    bool DrawParticleBirth(RandomGenerator& random, ParticleBirth& birth) const;
    // Spawns this step's `count` particles on the attached shapes, each shape taking its share by
    // weight; fractions carry over to the next step in the shape's accumulator.
    void SpawnOnAttachmentShapes(const EmitterStepContext& context, uint32_t count);
    // The name the emitter's physics material goes by, given to an unnamed emitter.
    void SetEmitterName(const YDBase::YDString& name) { m_name = name; }

private:
    void CreateSplatSystem();
    // The world position and orientation of the node that an attachment chain leads to.
    static void TakeNodeFrame(const ObjectNode* node, Math::Vector4f& position, Math::Quaternion& orientation);
    void InheritFromAttachments(bool followWholeChain);

    Math::Vector4f m_splatMaximum;
    Math::Vector4f m_splatMinimum;
    const ObjectNodeEmitterBlueprint* m_emitterBlueprint;
    YDBase::YDString m_name;
    EmitterParameters m_parameters;
    bool m_burstPending = false;
    int32_t m_emitterType = 0;
    ObjectNode* m_targetNode = nullptr;
    Math::Vector4f m_worldPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_previousWorldPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_inheritancePosition{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector4f m_previousInheritancePosition{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Quaternion m_worldOrientation;
    Math::Quaternion m_inheritanceOrientation;
    Math::Quaternion m_previousInheritanceOrientationInverted;
    bool m_spawnsFromAttachments = false;
    std::vector<EmitterAttachmentShape> m_attachments;
    float m_attachmentWeight = 0.0f;
    std::unique_ptr<SplatSystem> m_splatSystem;
    bool m_resetPending = false;
    float m_alpha = 1.0f;
    Graphics::ISceneSubManager* m_manager = nullptr;
    std::unique_ptr<EmitterUpdateTask> m_updateTask;
    bool m_hasBounds = false;
    int32_t m_levelOfDetail = 0;
    float m_fade = 1.0f;
    float m_fadeDirection = 0.0f;
};

// Draws several emitters of one subtree together with the group's material.
class ObjectNodeEmitterGroup final : public ObjectNode, public Graphics::IRenderableNode
{
public:
    ObjectNodeEmitterGroup(Object* owner, const ObjectNodeBlueprint* blueprint);

    // ---- ObjectNode
    uint32_t GetKind() const override { return kKindEmitterGroup; }
    Graphics::IRenderableNode* AsRenderableNode() override { return this; }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override;

    // ---- IRenderableNode
    const Math::Matrix4x4f& GetWorldTransform() override { return GetWorldMatrix(); }
    const Math::Matrix4x4f& GetObjectTransform() override { return GetWorldMatrix(); }
    const YDBase::YDString& GetName() override { return ObjectNode::GetName(); }
    // Each member draws itself in the same context.
    void Render(Renderer::RenderContext& context) override;
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return GetMaterialInstance(); }
    uint32_t GetNodeType() override { return kTypeEmitterGroup; }
    // Only the members whose owner object the camera saw this frame.
    void BeginPasses() override;
    void RenderPass(Renderer::RenderContext& context, Graphics::MaterialPass* pass, uint32_t passIndex) override;

    // Appends the emitter unless it is a member already.
    void AddEmitter(ObjectNodeEmitter* emitter);
    // Every member's alpha.
    void SetAlpha(float alpha);
    const std::vector<ObjectNodeEmitter*>& GetMembers() const { return m_members; }

private:
    static bool IsOwnerSeen(const ObjectNodeEmitter& member);

    std::vector<ObjectNodeEmitter*> m_members;
};
}
