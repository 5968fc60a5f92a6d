#pragma once
// Physics::PhysicsScene: the game's one way into an SDK scene. A world (Physics::PhysicsWorld)
// makes it over a fresh SDK scene and steps it once a frame: every scene lets only the group
// pairs (1, 5), (6, 5), (3, 4) and (8, 4) collide, reports touches of (6, 5) and every contact of
// (8, 4), starts with its default material "DefaultTest" and a fixed internal step of 1/30 s with
// one sub-step, and keeps the SDK's group-mask filter as the top of its filter stacks (the SDK is
// called only when a value changes).
//
// Locks: the scene's recursive lock first, then the physics manager's; a step holds both from
// simulate until its results are fetched, so another thread touching the scene waits for the
// step. The flag setters take no lock: the flags are atomic bytes.
//
// Releases of actors, cloths and controllers always wait for the next step, so that nothing a report or
// a query of this step still names goes away under it. The contacts of the last step are kept
// until the next one begins.
//

#include "base/threads/Mutex.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "platform/physx/PhysX.h"
#include "world/IPhysicsScene.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Physics
{
class IPhysicsVariableSet;
class PhysicsCloth;
class PhysicsManager;
class PhysicsWorld;

// The process-wide actor-pair rule, installed on every scene: a pair passes when one actor's
// group is 4, 1 or 6 and neither is 3.
class PhysicsActorPairFiltering final : public NxUserActorPairFiltering
{
public:
    static bool PairPasses(NxU16 group0, NxU16 group1);
    static PhysicsActorPairFiltering& Get();
    void onActorPairs(NxActorPairFilter* filterArray, NxU32 arraySize) override;
};

// One contact point of the last step: the physics actors of the pair (null for an SDK actor that
// belongs to none), the point and its patch's normal. The particle contacts are records of the
// same kind.
using ContactRecord = ParticleContactReport;

// Records every contact point the SDK reports during a step, in stream order.
class PhysicsContactReport final : public NxUserContactReport
{
public:
    void onContactNotify(NxContactPair& pair, NxU32 events) override;
    std::vector<ContactRecord>& Records() { return m_records; }

private:
    std::vector<ContactRecord> m_records;
};

// Hands the SDK's trigger events to the game's handler; nothing without one.
class PhysicsTriggerReport final : public NxUserTriggerReport
{
public:
    void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) override;
    // The SDK's status bits in the game's order: enter 1, stay 2, leave 4.
    static uint32_t GameTriggerStatus(NxTriggerFlag status);
    void SetHandler(IPhysicsTriggerReport* handler) { m_handler = handler; }
    IPhysicsTriggerReport* GetHandler() const { return m_handler; }

private:
    IPhysicsTriggerReport* m_handler = nullptr;
};

class PhysicsActor;
class PhysicsObject;
class PhysicsScene;
class IWalkableCells;
struct ActorUserData;
struct ShapeUserData;

// The scene's lock, then the physics manager's, for one scope: what every operation on the
// scene's SDK objects holds.
class SceneAndPhysicsLocks
{
public:
    explicit SceneAndPhysicsLocks(PhysicsScene& scene);
    ~SceneAndPhysicsLocks();
    SceneAndPhysicsLocks(const SceneAndPhysicsLocks&) = delete;
    SceneAndPhysicsLocks& operator=(const SceneAndPhysicsLocks&) = delete;

private:
    PhysicsScene& m_scene;
};

class PhysicsScene final : public IPhysicsScene
{
public:
    static constexpr NxReal kFixedStep = 1.0f / 30.0f;
    static constexpr float kLongestFrame = 1.0f;
    // The group pairs that collide, in the order they are enabled.
    static constexpr NxU16 kCollidingPairs[4][2] = {{1, 5}, {6, 5}, {3, 4}, {8, 4}};

    // `simulate` 0 gives a scene that steps nothing until EnableSimulation.
    PhysicsScene(NxScene* scene, PhysicsWorld* world, PhysicsManager& manager, bool simulate);
    ~PhysicsScene() override;
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    NxScene* GetSdkScene() const { return m_scene; }
    PhysicsWorld* GetWorld() const { return m_world; }
    Multithreading::Mutex& GetLock() { return m_lock; }
    PhysicsManager& GetManager() const { return m_manager; }

    // ---- IPhysicsScene (controllers come with their own owner). The world's queries answer
    // through the scene's own below: SegmentClosest is RaycastClosest, SegmentAll RaycastAll (the
    // option switching the aim angle on), RayClosest RaycastClosestRay over every group, RayAll
    // and the room ray RaycastAllRay, OverlapSphere and OverlapCapsule their namesakes, and
    // SweepCapsule the capsule sweep of the axis given.
    std::unique_ptr<IPhysicsController> CreateCapsuleController(const SCtrlCapsuleDesc& desc) override;
    // A box or capsule controller (PhysicsControllerBox, PhysicsControllerCapsule); null for a
    // description the SDK layer refuses.
    std::unique_ptr<IPhysicsController> CreateController(const SCtrlDesc& desc);
    // The SDK controller of a released engine controller, with its record, goes at the next step.
    void QueueSdkControllerRelease(NxController* controller);
    bool OverlapCapsule(const Math::Vector3f& a, const Math::Vector3f& b, float radius, uint32_t groupMask,
                        const std::vector<ObjectId>& ignored) override;
    // Each hit's room is the user value of its actor's record when that record stands for no
    // physics actor (restored static geometry carries its room there), else -1; its flags are the
    // shape's category bits.
    void RaycastAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t groupMask,
                    std::vector<RayHit>& hits) override;
    bool SegmentClosest(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t groupMask,
                        Math::CollisionOutputParameter& hit) override;
    void SegmentAll(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t groupMask, int32_t option,
                    std::vector<Math::CollisionOutputParameter>& hits) override;
    bool RayClosest(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t groupMask,
                    Math::CollisionOutputParameter& hit) override;
    void RayAll(const Math::Vector3f& start, const Math::Vector3f& direction, uint32_t groupMask,
                std::vector<Math::CollisionOutputParameter>& hits) override;
    void OverlapSphere(const Math::Vector3f& centre, float radius, uint32_t groupMask,
                       std::vector<Math::CollisionOutputParameter>& hits) override;
    void SweepCapsule(const Math::Vector3f& a, const Math::Vector3f& b, float radius, const Math::Vector3f& motion,
                      uint32_t groupMask, std::vector<Math::CollisionOutputParameter>& hits) override;

    // ---- Collision queries. Each takes the scene's lock; a mask selects shapes whose
    // group-mask word 0 shares a bit with it, through a filter pushed for the query's length. A
    // segment of length 1e-6 or less, a ray or volume that is not finite, and a radius or size of
    // 0 or less give false and no hits. Closest queries fill the record in place (the caller resets
    // a reused one); the others append to the list, never clearing it. Hits come nearest first.
    using ExcludedIds = std::vector<ObjectId>;
    static constexpr float kAimAngleLimit = 45.0f;
    // True when a shape was hit; a hit at exactly the segment's end fills nothing.
    bool RaycastClosest(Math::CollisionOutputParameter& hit, const Math::Vector3f& from, const Math::Vector3f& to,
                        uint32_t mask, bool boundsOnly);
    // The nearest hit whose shape has a record, shares a bit with `include` and none with
    // `exclude`; true when the ray met any shape at all, accepted or not.
    bool RaycastClosestFiltered(Math::CollisionOutputParameter& hit, const Math::Vector3f& from,
                                const Math::Vector3f& to, uint32_t include, uint32_t exclude, bool boundsOnly);
    // Every such hit before the segment's end, shapes without a record passed over; with
    // `aimAngle` each sphere, capsule and box hit carries its aim angle.
    void RaycastAll(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                    const Math::Vector3f& to, uint32_t include, uint32_t exclude, bool aimAngle);
    // Along a unit direction without a distance limit, in the collision groups of `groups`.
    bool RaycastClosestRay(Math::CollisionOutputParameter& hit, const Math::Vector3f& origin,
                           const Math::Vector3f& direction, uint32_t groups, uint32_t mask);
    // Every hit of the unbounded ray, shapes without a record included.
    void RaycastAllRay(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& origin,
                       const Math::Vector3f& direction, uint32_t mask, int32_t unused);
    // Whether anything is hit. The mask goes to the SDK without a filter of its own, so under the
    // scene's base filter it excludes nothing.
    bool RaycastAny(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask, bool boundsOnly);
    bool RaycastAnyRay(const Math::Vector3f& origin, const Math::Vector3f& direction, uint32_t mask, bool boundsOnly);
    // The nearest hit (within 10000) on the shapes of one physics actor whose mask word does not
    // hold every bit of `skipMask` (so 0 skips them all), SDK actor by SDK actor: true at the
    // first SDK actor with a hit.
    bool RaycastObject(Math::CollisionOutputParameter& hit, const IPhysicsActor* actor, const Math::Vector3f& origin,
                       const Math::Vector3f& direction, uint32_t skipMask);
    // Each shape overlapping, once; the record carries the query's mask, the owner and ids, no
    // point. True when the list is not empty afterwards (also for a list that was not before).
    bool OverlapSphere(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& centre, float radius,
                       uint32_t mask, const ExcludedIds* exclude);
    // True when a shape counts: a triangle mesh only when one of its triangles lies in the box
    // around the capsule. Every shape overlapping goes to the list (when given), counted or not.
    bool OverlapCapsule(const Math::Vector3f& from, const Math::Vector3f& to, float radius, uint32_t mask,
                        std::vector<Math::CollisionOutputParameter>* hits, const ExcludedIds* exclude);
    // An upright box of the height and half width laid along the segment, standing on it.
    bool OverlapCorridor(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                         const Math::Vector3f& to, float height, float halfWidth, uint32_t mask,
                         const ExcludedIds* exclude);
    // A short upright capsule at `from` swept to `to`: every shape with a record it meets, with
    // the point on the shape and the normal back at the capsule.
    bool SweepCapsule(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                      const Math::Vector3f& to, float radius, uint32_t mask, const ExcludedIds* exclude);
    // The corridor's box standing at `from`, swept to `to`.
    bool SweepBox(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& from,
                  const Math::Vector3f& to, float height, float halfWidth, uint32_t mask, const ExcludedIds* exclude);
    void SetTriggerReport(IPhysicsTriggerReport* report) override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return IsSimulationEnabled(); }
    bool IsRestoredFromSave() const override { return HasLoadedState(); }
    void FetchParticleContacts(std::vector<ParticleContactReport>& reports) override { GetParticleContacts(reports); }

    // ---- Actors that the scene makes for the world and its models
    bool TakesActors() const override { return m_scene != nullptr; }
    uint32_t AttachSimulatable(ISimulatable* simulatable, const Math::Vector3f& position) override;
    void DetachSimulatable(uint32_t handle) override;
    // A static or dynamic actor of the prototype in its default group, placed by the transform.
    IPhysicsActor* CreateActor(const RigidBodyPrototype& prototype, const Math::Matrix4x4f& transform,
                               const YDBase::YDString& name) override;
    void MoveActor(IPhysicsActor* actor, const Math::Matrix4x4f& transform) override;
    void ReleaseActor(IPhysicsActor* actor) override;
    using IPhysicsScene::CreateParticleActor;
    IPhysicsActor* CreateParticleActor(float radius, const Math::Vector3f& position, const Math::Vector3f& velocity,
                                       float gravityFactor, void* userData, int32_t group,
                                       const YDBase::YDString& material) override;
    // An emitter's particle material, its description owned by the scene until released; a name
    // already made is refused so that its material is never lost.
    bool CreatePhysicsMaterial(const YDBase::YDString& name, float dynamicFriction, float staticFriction,
                               float restitution) override;
    void ReleasePhysicsMaterial(const YDBase::YDString& name) override { RemoveMaterialAndDescription(name); }
    IModelPhysicsScene* GetModelScene(const void* model) override;
    void ReleaseModelScene(const void* model) override;
    // A trigger of the prototype: static, every shape reporting overlaps, owned by the caller
    // until handed to QueueActorRelease. Null when the scene has no SDK scene.
    PhysicsActor* CreateTrigger(const RigidBodyPrototype& prototype);
    size_t GetMadeActorCount() const { return m_madeActors.size(); }
    // The physics side of a renderable object, its actors made by the object's nodes; null when
    // the scene has no SDK scene.
    std::unique_ptr<PhysicsObject> CreatePhysicsObject(ISimulatable* owner);

    // ---- The models' named picking capsules, kinematic, in the selection group, which collides
    // with nothing; each model's own, through its view (GetModelScene).
    static constexpr uint16_t kSelectionGroup = 7;
    IPhysicsActor* FindModelActor(const void* model, const YDBase::YDString& name);
    IPhysicsActor* CreateModelCapsule(const void* model, const SCapsuleActorDesc& desc);
    size_t GetModelSceneCount() const { return m_modelScenes.size(); }

    // ---- Contacts of the last step
    // Without an actor `out` becomes every record in recorded order; with one, the records that
    // name it are appended, newest first.
    void GetContacts(const IPhysicsActor* actor, std::vector<ContactRecord>& out);
    // Appends the records with a particle actor among the parties, newest first.
    void GetParticleContacts(std::vector<ContactRecord>& out);

    // ---- Releases, at the next step
    // Frees the records of the actor's SDK actors and shapes, lets go of its owner link and its
    // owner now, and deletes it at the next step (its destructor releases its SDK actors); the
    // changes still queued for its SDK actors are dropped then. Null is ignored.
    void QueueActorRelease(IPhysicsActor* actor);
    void QueueControllerRelease(std::unique_ptr<IPhysicsController> controller);
    // Takes the cloth, tells its node at once that the cloth goes and deletes it at the next step
    // with its SDK cloth and mesh; the changes still queued for its SDK cloth are dropped then.
    void QueueClothRelease(PhysicsCloth* cloth);
    size_t GetReleaseQueueLength() const
    {
        return m_releasedActors.size() + m_releasedControllers.size() + m_releasedSdkControllers.size() +
               m_releasedCloths.size();
    }

    // ---- After-step calls: each registered actor's owner link hears of every step that moved
    // the simulation on.
    void RegisterPostStepActor(IPhysicsActor* actor);
    void UnregisterPostStepActor(IPhysicsActor* actor);
    bool IsPostStepActor(const IPhysicsActor* actor) const;
    size_t GetPostStepActorCount() const;

    NxControllerManager* GetControllerManager() const { return m_controllerManager; }

    // ---- Materials
    // The new material's index; 0 (nothing made) for a description still named "BADNAME" or one
    // the SDK refuses. The description is recorded, not owned.
    NxMaterialIndex AddMaterial(const MaterialDescription* description);
    void RemoveMaterial(const YDBase::YDString& name);
    // As RemoveMaterial, and deletes the description recorded for the index: one the caller made
    // with new and gave up with this call (the scene's own default is freed as its own).
    void RemoveMaterialAndDescription(const YDBase::YDString& name);
    void ReleaseAllMaterials();
    // A name not known yet is entered with index 0, the default material.
    NxMaterialIndex GetMaterialIndex(const YDBase::YDString& name);
    const MaterialDescription* GetMaterialDescription(NxMaterialIndex index) const;

    // ---- Simulation
    void EnableSimulation() { m_simulationEnabled = true; }
    void DisableSimulation() { m_simulationEnabled = false; }
    bool IsSimulationEnabled() const { return m_simulationEnabled; }
    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }
    bool IsPaused() const { return m_paused; }
    bool IsStepPending() const { return m_stepPending; }
    // A step over `frameSeconds` (the world's frame time): BeginStep then EndStep.
    void Step(float frameSeconds);
    // The first half: pre-step work, then simulate (dt 0 while paused, at most 1 s) when
    // simulation is on, holding both locks until EndStep.
    void BeginStep(float frameSeconds);
    // Fetches the results of a step begun and lets go of its locks; nothing when none is pending,
    // whatever became of simulation enabled in between.
    void EndStep();

    // ---- Flags
    bool IsFlagBClear() const { return !m_flagB; }
    void SetFlagB(bool set) { m_flagB = set; }
    void SetChangeFlag(bool set) { m_changeFlag = set; }
    bool GetChangeFlag() const { return m_changeFlag; }
    bool GetFlagC() const { return m_flagC; }
    void SetFlagC(bool set) { m_flagC = set; }
    bool HasLoadedState() const { return m_stateLoaded; }

    // ---- Deferred changes: applied at once, or at the start of the next step while one is
    // pending (a contact callback's change, say). Only dynamic actors take them.
    // `move` 1: a kinematic move target; 0: a new pose.
    void QueueActorPose(NxActor* actor, const NxMat34& pose, int32_t move);
    void QueueActorOrientation(NxActor* actor, const NxQuat& rotation);
    void QueueActorVector(NxActor* actor, const NxVec3& offset);
    void QueueClothValue(NxCloth* cloth, float value, int32_t selector);
    size_t GetPendingChangeCount() const { return m_pendingChanges.size(); }

    // ---- Impulses
    // Every actor of the scene gets the impulse at the position.
    void ApplyImpulseToAll(const Math::Vector3f& impulse, const Math::Vector3f& position);
    // Every dynamic, non-kinematic actor is pushed away from the centre by `strength`, once for
    // each of its shapes within the radius (at most kRadialShapes shapes); a shape at the centre
    // gets no push, a radius of 0 or less none at all.
    static constexpr NxU32 kRadialShapes = 200;
    void ApplyRadialImpulse(const Math::Vector3f& centre, float strength, float radius);

    // ---- The group-mask filter
    void PushFilterState(bool flag, const NxGroupsMask& constant0, const NxGroupsMask& constant1);
    void PushFilterOps(NxU32 op0, NxU32 op1, NxU32 op2);
    void PopFilterState();
    void PopFilterOps();
    size_t GetFilterDepth() const { return m_filterBools.size(); }

    IPhysicsTriggerReport* GetTriggerHandler() const { return m_triggerReport.GetHandler(); }

    // ---- Static state (PhysicsSceneState.h: the buffer's layout). The state operations run
    // outside a step, at area load and save time.
    // Saves the static actors near a walkable cell of the grid (each shape's world bounds, shapes
    // with the unsaved category bit passed over) into `buffer`, which stays empty when none is;
    // with `removeUnsaved` the actors tested and not saved leave their physics actors. False only
    // without a grid, or without a buffer when nothing is to be removed.
    bool SaveState(const IWalkableCells* grid, std::vector<uint8_t>* buffer, bool removeUnsaved);
    // Flag 0 binary, 1 XML; `size` the bytes available. The previous load's actors, meshes and
    // records go first, also when this load fails.
    bool LoadState(const uint8_t* bytes, uint32_t size, uint32_t flag) override;
    // A save's struct: struct 3110, in it struct 3744, in it the state as the byte list 3745.
    // False while the application's physics-state switch is off.
    bool LoadStaticGeometry(const GFF4StructView& geometry) override;
    bool HasStaticGeometry() const override { return HasLoadedState(); }
    void AddLoadedActor(NxActor* actor);
    void AddLoadedMesh(NxTriangleMesh* mesh);
    // Last to first; the records stay with the arrays.
    void ReleaseLoadedActors();
    void ReleaseLoadedMeshes();
    size_t GetLoadedActorCount() const { return m_loadedActors.size(); }
    size_t GetLoadedMeshCount() const { return m_loadedMeshes.size(); }

private:
    // The capsule of axis a-b swept by `motion`, its records appended.
    bool SweepCapsuleAxis(std::vector<Math::CollisionOutputParameter>& hits, const Math::Vector3f& a,
                          const Math::Vector3f& b, float radius, const Math::Vector3f& motion, uint32_t mask,
                          const ExcludedIds* exclude);
    // Applies the change now, or keeps it for the next step while one is pending.
    void ApplyOrKeep(IPhysicsVariableSet* change);
    // The release queues (under both locks): queued changes to released actors are dropped.
    void ProcessReleases();
    // The filter stacks' tops into the SDK, each value only where it differs.
    void ApplyFilterState();
    void ApplyFilterOps();
    // The loaded actors and meshes, then the record arrays they pointed into.
    void ReleaseLoadedState();

    Multithreading::Mutex m_lock{true};
    NxScene* m_scene;
    PhysicsWorld* m_world;
    PhysicsManager& m_manager;
    std::map<YDBase::YDString, NxMaterialIndex> m_materialIndexByName;
    std::map<NxMaterialIndex, const MaterialDescription*> m_materialByIndex;
    std::vector<NxMaterial*> m_sdkMaterials;
    std::vector<std::unique_ptr<MaterialDescription>> m_ownedDescriptions;
    std::atomic<bool> m_simulationEnabled;
    std::atomic<bool> m_paused{false};
    bool m_stepPending = false;
    std::vector<IPhysicsVariableSet*> m_pendingChanges;
    NxControllerManager* m_controllerManager = nullptr;
    PhysicsContactReport m_contactReport;
    PhysicsTriggerReport m_triggerReport;
    std::set<IPhysicsActor*> m_postStepActors;
    // The post-step calls walk a copy: an owner link may unregister its actor.
    std::vector<IPhysicsActor*> m_postStepWalk;
    std::vector<IPhysicsActor*> m_releasedActors;
    std::vector<PhysicsCloth*> m_releasedCloths;
    std::vector<std::unique_ptr<IPhysicsController>> m_releasedControllers;
    std::vector<NxController*> m_releasedSdkControllers;
    // What the scene made through its interfaces: ReleaseActor takes back only these.
    std::set<IPhysicsActor*> m_madeActors;
    // Keyed by the model that made them and their name.
    std::map<std::pair<const void*, YDBase::YDString>, IPhysicsActor*> m_capsules;
    std::map<const void*, std::unique_ptr<IModelPhysicsScene>> m_modelScenes;
    // The materials whose first particle actor the trace told of.
    std::set<YDBase::YDString> m_tracedParticleMaterials;
    std::set<uint32_t> m_attached;
    uint32_t m_nextAttachment = 1;
    std::vector<bool> m_filterBools;
    std::vector<NxGroupsMask> m_filterConstants0;
    std::vector<NxGroupsMask> m_filterConstants1;
    struct FilterOps
    {
        NxU32 ops[3];
    };
    std::vector<FilterOps> m_filterOps;
    std::atomic<bool> m_changeFlag{false};
    std::atomic<bool> m_flagB{false};
    std::atomic<bool> m_flagC{false};
    std::atomic<bool> m_stateLoaded{false};
    std::vector<NxActor*> m_loadedActors;
    std::vector<NxTriangleMesh*> m_loadedMeshes;
    // Fixed arrays: the loaded actors and shapes point into them.
    std::unique_ptr<ActorUserData[]> m_loadedActorRecords;
    uint32_t m_loadedActorRecordCount = 0;
    std::unique_ptr<ShapeUserData[]> m_loadedShapeRecords;
    uint32_t m_loadedShapeRecordCount = 0;
};
}
