/*
 * Owns one SDK scene and runs everything around its step: actors, controllers, materials, contact
 * and trigger reports, filters and deferred changes. BeginStep carries out queued releases,
 * applies queued changes, clears old contacts and starts the simulation; EndStep waits for the
 * results and tells the simulated objects about their new poses. Between the two, changes are kept
 * in m_pendingChanges and objects to be deleted wait in release lists. The scene's lock is always
 * taken before the manager's, and methods here call each other with it held, so it has to be
 * re-entrant.
 */
#include "physics/PhysicsScene.h"

#include "physics/PhysicsCloth.h"

#include "physics/PhysicsController.h"

#include "graphics/scene/ObjectViews.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsActorRecords.h"
#include "physics/PhysicsCloth.h"
#include "physics/PhysicsController.h"
#include "physics/PhysicsParticleActor.h"
#include "physics/PhysicsAllocator.h"
#include "physics/PhysicsDescriptors.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsVariableSet.h"
#include "platform/win32/Trace.h"
#include "world/IPhysicsTriggerReport.h"
#include "world/PhysicsActor.h"

#include <algorithm>
#include <string>

namespace Physics
{
namespace
{
// Lets ApplyFilterState skip SDK setters when nothing changed; all four words count.
bool SceneMasksDiffer(const NxGroupsMask& a, const NxGroupsMask& b)
{
    return a.bits0 != b.bits0 || a.bits1 != b.bits1 || a.bits2 != b.bits2 || a.bits3 != b.bits3;
}

void SceneFreeControllerRecord(NxController* controller)
{
    // CreateController gave the record up to the controller's user data, so this is its owner's
    // delete. It has to run before releaseController, after which the controller can no longer be
    // asked for it.
    delete static_cast<PhysicsControllerRecord*>(controller->getUserData());
}

NxFilterOp SceneFilterOp(NxU32 code)
{
    // A code beyond the last operator becomes AND instead of being cast to a value the enum does
    // not have.
    return code <= NX_FILTEROP_SWAP_AND ? static_cast<NxFilterOp>(code) : NX_FILTEROP_AND;
}

// The manager's lock for one scope, taken after the scene's.
using SceneManagerLock = PhysicsManagerLock;

class SceneLock
{
public:
    // Nested use on one thread is normal: RemoveMaterialAndDescription holds this lock while
    // RemoveMaterial takes it again.
    explicit SceneLock(Multithreading::Mutex& lock) : m_lock(lock) { m_lock.Lock(); }
    ~SceneLock() { m_lock.Unlock(); }
    SceneLock(const SceneLock&) = delete;
    SceneLock& operator=(const SceneLock&) = delete;

private:
    Multithreading::Mutex& m_lock;
};
}

// Scene first, manager second, as everywhere in this code. Two threads taking them in opposite
// orders could wait for each other forever.
SceneAndPhysicsLocks::SceneAndPhysicsLocks(PhysicsScene& scene) : m_scene(scene)
{
    m_scene.GetLock().Lock();
    m_scene.GetManager().Lock(true);
}

SceneAndPhysicsLocks::~SceneAndPhysicsLocks()
{
    // Released in the reverse order of the constructor.
    m_scene.GetManager().Unlock();
    m_scene.GetLock().Unlock();
}

bool PhysicsActorPairFiltering::PairPasses(NxU16 group0, NxU16 group1)
{
    // One party must be in group 1, 4 or 6 and neither may be in group 3: 4 with 5 passes, 5 with
    // 7 does not, and 4 with 3 does not either. The order of the two makes no difference.
    auto leads = [](NxU16 group) { return group == 4 || group == 1 || group == 6; };
    return (leads(group0) || leads(group1)) && group0 != 3 && group1 != 3;
}

PhysicsActorPairFiltering& PhysicsActorPairFiltering::Get()
{
    // One filter serves all scenes. It lives until the program ends, so a scene never holds a
    // dangling pointer to it.
    static PhysicsActorPairFiltering filter;
    return filter;
}

void PhysicsActorPairFiltering::onActorPairs(NxActorPairFilter* filterArray, NxU32 arraySize)
{
    for (NxU32 i = 0; i < arraySize; ++i)
    {
        NxActorPairFilter& pair = filterArray[i];
        // `filtered` set to true drops the pair, which also happens when one of the actors is
        // missing.
        pair.filtered = !pair.actor[0] || !pair.actor[1] || !PairPasses(pair.actor[0]->getGroup(), pair.actor[1]->getGroup());
    }
}

// ---- Reports

void PhysicsContactReport::onContactNotify(NxContactPair& pair, NxU32 /*events*/)
{
    // Looked up once for the whole stream, since each of its points concerns the same two actors.
    // Either may be null, and readers of the records test for that.
    IPhysicsActor* parties[2] = {GetActorPhysicsActor(pair.actors[0]), GetActorPhysicsActor(pair.actors[1])};
    NxContactStreamIterator stream(pair.stream);
    while (stream.goNextPair())
        while (stream.goNextPatch())
        {
            // The normal belongs to the patch and is shared by its points. Each point makes one
            // record, so two patches of three points add six.
            const Math::Vector3f normal = ToEngineVector(stream.getPatchNormal());
            while (stream.goNextPoint())
            {
                // Records hold bare wrapper pointers. BeginStep deletes queued wrappers and clears
                // the records under one hold of the scene's lock, so GetContacts sees no record of
                // a wrapper deleted there.
                ContactRecord& record = m_records.emplace_back();
                record.actors[0] = parties[0];
                record.actors[1] = parties[1];
                record.point = ToEngineVector(stream.getPoint());
                record.normal = normal;
            }
        }
}

namespace
{
// What the game's handler may do with a shape's actor.
class SceneTriggerActor final : public ITriggerActor
{
public:
    explicit SceneTriggerActor(NxActor& actor) : m_actor(actor) {}
    void WakeUp() override { m_actor.wakeUp(); }

private:
    NxActor& m_actor;
};

TriggerShape SceneTriggerShape(NxShape& shape, SceneTriggerActor& wake)
{
    NxActor& actor = shape.getActor();
    TriggerShape out;
    // A character controller's actor holds the game object it moves itself, not a record.
    if (actor.getGroup() == kControllerActorGroup && actor.userData)
    {
        // Group and pointer are both required: in any other group the user data is a record, and
        // casting it to a game object would be wrong.
        out.ownerKind = TriggerShape::GameObjectOwner;
        out.object = static_cast<CGameObject*>(actor.userData);
    }
    out.ownerId = GetActorGameObjectId(&actor);
    // An id of 0 means that no game object is known, and is turned into the value the handler's
    // side uses for that.
    if (out.ownerId == 0)
        out.ownerId = InvalidObjectId;
    out.position = ToEngineVector(actor.getGlobalPosition());
    out.actor = &wake;
    return out;
}
}

uint32_t PhysicsTriggerReport::GameTriggerStatus(NxTriggerFlag status)
{
    // The SDK's bits are enter 1, leave 2, stay 4; the game's enter 1, stay 2, leave 4.
    return ((status & NX_TRIGGER_ON_ENTER) ? IPhysicsTriggerReport::ContactBegins : 0u) |
           ((status & NX_TRIGGER_ON_STAY) ? IPhysicsTriggerReport::ContactStays : 0u) |
           ((status & NX_TRIGGER_ON_LEAVE) ? IPhysicsTriggerReport::ContactEnds : 0u);
}

void PhysicsTriggerReport::onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status)
{
    // Without a handler the event is dropped and not kept for later.
    if (!m_handler)
        return;
    // Both wake objects live on this stack frame, so the handler may use the `actor` pointers only
    // until OnTrigger returns.
    SceneTriggerActor triggerActor(triggerShape.getActor());
    SceneTriggerActor otherActor(otherShape.getActor());
    const TriggerShape trigger = SceneTriggerShape(triggerShape, triggerActor);
    const TriggerShape other = SceneTriggerShape(otherShape, otherActor);
    m_handler->OnTrigger(trigger, triggerShape.getGroupsMask().bits0, other, otherShape.getGroupsMask().bits0,
                         GameTriggerStatus(status));
}

PhysicsScene::PhysicsScene(NxScene* scene, PhysicsWorld* world, PhysicsManager& manager, bool simulate)
    : m_scene(scene), m_world(world), m_manager(manager), m_simulationEnabled(simulate)
{
    // Room for a frame's worth of deferred changes: queuing one during a step allocates nothing.
    m_pendingChanges.reserve(128);
    // Without an SDK scene the object stays empty, and the methods that need one return early.
    if (!m_scene)
        return;
    // Gives code that holds only the SDK scene a way back to this object.
    m_scene->userData = this;
    m_controllerManager = NxCreateControllerManager(&GetPhysicsAllocator());
    m_scene->setUserContactReport(&m_contactReport);
    m_scene->setUserTriggerReport(&m_triggerReport);
    m_scene->setUserActorPairFiltering(&PhysicsActorPairFiltering::Get());
    // The SDK lets all groups collide by default, so every pair is switched off first and
    // kCollidingPairs then lists the exceptions. The other order would erase them.
    for (NxU16 i = 0; i < NX_NUM_COLLISION_GROUPS; ++i)
        for (NxU16 j = 0; j < NX_NUM_COLLISION_GROUPS; ++j)
            m_scene->setGroupCollisionFlag(i, j, false);
    for (const auto& pair : kCollidingPairs)
        m_scene->setGroupCollisionFlag(pair[0], pair[1], true);
    // Contacts are reported only for actor group pairs that ask for it. 6 with 5 asks for touching
    // contacts, 8 with 4 for every kind of event.
    m_scene->setActorGroupPairFlags(6, 5, NX_NOTIFY_ON_TOUCH);
    m_scene->setActorGroupPairFlags(8, 4, NX_NOTIFY_ALL);

    auto fallback = std::make_unique<MaterialDescription>();
    fallback->dynamicFriction = 0.5f;
    fallback->staticFriction = 0.5f;
    fallback->restitution = 0.7f;
    fallback->name = u"DefaultTest";
    // AddMaterial stores the bare pointer in m_materialByIndex, so the description goes into
    // m_ownedDescriptions first. Moving the unique_ptr does not move the description, and `added`
    // stays valid.
    const MaterialDescription* added = fallback.get();
    m_ownedDescriptions.push_back(std::move(fallback));
    AddMaterial(added);

    // At most one fixed sub-step is run per simulate call. A short frame may run none, which
    // EndStep checks before it reports poses.
    m_scene->setTiming(kFixedStep, 1, NX_TIMESTEP_FIXED);
    // These form the bottom entries of the filter stacks, to which later pops return.
    PushFilterState(false, NxGroupsMask(), NxGroupsMask());
    PushFilterOps(NX_FILTEROP_AND, NX_FILTEROP_AND, NX_FILTEROP_AND);
}

PhysicsScene::~PhysicsScene()
{
    // Changes still waiting are released without being applied, as their targets are about to go.
    for (IPhysicsVariableSet* change : m_pendingChanges)
        change->Release();
    m_pendingChanges.clear();
    // The material maps point at the descriptions, so the maps are emptied before the descriptions
    // are freed.
    ReleaseAllMaterials();
    m_ownedDescriptions.clear();
    if (!m_scene)
        return;
    // A scene deleted in the middle of a step lets go of the step's locks first.
    EndStep();
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    // Needs the SDK scene and the controller manager, so it comes before both are torn down.
    // Objects queued for release are deleted here and not met again by the loops below.
    ProcessReleases();
    // Controllers whose engine side still lives lose their SDK side with the scene; their actors
    // go before the scene's other actors are taken apart.
    while (m_controllerManager && m_controllerManager->getNbControllers() > 0)
    {
        // Releasing a controller shortens the list, so index 0 is always the next one.
        NxController* controller = m_controllerManager->getController(0);
        // The engine's controller may outlive the scene. It is told to let go while the record
        // that leads to it still exists.
        if (auto* record = static_cast<PhysicsControllerRecord*>(controller->getUserData()))
            if (auto* engine = dynamic_cast<PhysicsController*>(record->controller))
                engine->DetachFromScene();
        SceneFreeControllerRecord(controller);
        m_controllerManager->releaseController(*controller);
    }
    // The wrappers in this set are about to be deleted, and no pose report may reach them any
    // more.
    m_postStepActors.clear();
    // Loaded actors point into the scene's record arrays, which the loop below must not free.
    ReleaseLoadedState();
    // What is left is deleted below with the SDK actors it holds.
    m_madeActors.clear();
    m_capsules.clear();
    m_modelScenes.clear();
    // An actor whose wrapper is still alive goes with its wrapper; one that the wrapper's
    // deletion did not take out (or that has none) is released directly, so the loop always
    // moves on.
    while (m_scene->getNbActors() > 0)
    {
        NxActor* first = m_scene->getActors()[0];
        // The count tells whether deleting the wrapper removed SDK actors. A wrapper holding three
        // takes out all three at once.
        const NxU32 before = m_scene->getNbActors();
        // Shapes vanish with their actor, so their user data is released beforehand.
        for (NxU32 i = 0; i < first->getNbShapes(); ++i)
            ReleaseShapeUserData(first->getShapes()[i]);
        if (IPhysicsActor* wrapper = GetActorPhysicsActor(first))
        {
            // Once the count has dropped, `first` may be gone, so the loop starts over without
            // touching it.
            delete wrapper;
            if (m_scene->getNbActors() < before)
                continue;
        }
        // Reached for an actor without a wrapper, and for one that its wrapper's deletion left in
        // the scene.
        ReleaseActorUserData(first);
        m_scene->releaseActor(*first);
    }
    // Both report objects are members of this scene, so the SDK must forget them before they are
    // destroyed.
    m_scene->setUserContactReport(nullptr);
    m_scene->setUserTriggerReport(nullptr);
    // The controller manager is released while the SDK scene its controllers lived in still
    // exists.
    NxReleaseControllerManager(m_controllerManager);
    m_controllerManager = nullptr;
    if (NxPhysicsSDK* sdk = m_manager.GetSDK())
        sdk->releaseScene(*m_scene);
    m_scene = nullptr;
}

// ---- IPhysicsScene

std::unique_ptr<IPhysicsController> PhysicsScene::CreateCapsuleController(const SCtrlCapsuleDesc& desc)
{
    return CreateController(desc);
}

namespace
{
NxHeightFieldAxis SceneControllerUpAxis(int32_t axis)
{
    // Axes 0 and 2 both give z and 1 gives y; any other number means no axis.
    if (axis == 0 || axis == 2)
        return NX_Z;
    return axis == 1 ? NX_Y : NX_NOT_HEIGHTFIELD;
}

void SceneFillControllerDesc(NxControllerDesc& out, const SCtrlDesc& desc, PhysicsControllerRecord& record)
{
    out.position = {desc.position.x, desc.position.y, desc.position.z};
    out.upDirection = SceneControllerUpAxis(desc.upAxis);
    out.slopeLimit = desc.slopeLimit;
    out.skinWidth = desc.skinWidth;
    out.stepOffset = desc.stepOffset;
    // The SDK keeps the addresses of the record and of its report, so the record must stay in
    // place on the heap for as long as the controller lives.
    out.callback = &record.report;
    out.interactionFlag = NXIF_INTERACTION_INCLUDE;
    out.userData = &record;
}
}

std::unique_ptr<IPhysicsController> PhysicsScene::CreateController(const SCtrlDesc& desc)
{
    const int32_t type = desc.GetType();
    // Other descriptor types are refused here, because the code below picks its downcast by the
    // type alone.
    if (!m_scene || !m_controllerManager || (type != SCtrlDesc::CapsuleType && type != SCtrlDesc::BoxType))
        return nullptr;
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    auto record = std::make_unique<PhysicsControllerRecord>();
    NxController* made = nullptr;
    if (type == SCtrlDesc::BoxType)
    {
        NxBoxControllerDesc box;
        SceneFillControllerDesc(box, desc, *record);
        // Relies on GetType naming the descriptor's real class; the same holds for the capsule's
        // cast below.
        const Math::Vector3f& extents = static_cast<const SCtrlBoxDesc&>(desc).extents;
        box.extents = NxVec3{extents.x, extents.y, extents.z};
        made = m_controllerManager->createController(m_scene, box);
    }
    else
    {
        NxCapsuleControllerDesc capsule;
        SceneFillControllerDesc(capsule, desc, *record);
        const auto& sizes = static_cast<const SCtrlCapsuleDesc&>(desc);
        capsule.radius = sizes.radius;
        capsule.height = sizes.height;
        // Limits the height a capsule climbs to the step offset.
        capsule.climbingMode = CLIMB_CONSTRAINED;
        made = m_controllerManager->createController(m_scene, capsule);
    }
    // Without an SDK controller the record is freed here and no wrapper is built.
    if (!made)
        return nullptr;
    // From here the controller's user data owns the record, and SceneFreeControllerRecord frees
    // it.
    record.release();
    if (type == SCtrlDesc::BoxType)
        return std::make_unique<PhysicsControllerBox>(*this, *made);
    return std::make_unique<PhysicsControllerCapsule>(*this, *made);
}

void PhysicsScene::QueueSdkControllerRelease(NxController* controller)
{
    if (!controller)
        return;
    SceneLock lock(m_lock);
    // There is no duplicate test as for actors: a controller may be queued once only, as
    // ProcessReleases deletes the record of each entry.
    m_releasedSdkControllers.push_back(controller);
}

void PhysicsScene::SetTriggerReport(IPhysicsTriggerReport* report)
{
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    // With both locks held the handler cannot be swapped by another thread while a step is under
    // way.
    m_triggerReport.SetHandler(report);
}

// ---- Actors made for the world and its models

uint32_t PhysicsScene::AttachSimulatable(ISimulatable* simulatable, const Math::Vector3f&)
{
    if (!simulatable || !m_scene)
        return 0;
    SceneLock lock(m_lock);
    // The simulatable builds its own actors; the handle only ties it to the scene.
    const uint32_t handle = m_nextAttachment++;
    // 0 is the answer for failure, so the counter skips it when it wraps: after 4294967295 comes
    // 1.
    if (m_nextAttachment == 0)
        m_nextAttachment = 1;
    m_attached.insert(handle);
    return handle;
}

void PhysicsScene::DetachSimulatable(uint32_t handle)
{
    SceneLock lock(m_lock);
    // An unknown handle, 0 included, changes nothing.
    m_attached.erase(handle);
}

std::unique_ptr<PhysicsObject> PhysicsScene::CreatePhysicsObject(ISimulatable* owner)
{
    return m_scene ? std::make_unique<PhysicsObject>(*this, owner) : nullptr;
}

IPhysicsActor* PhysicsScene::CreateActor(const RigidBodyPrototype& prototype, const Math::Matrix4x4f& transform,
                                         const YDBase::YDString& name)
{
    if (!m_scene)
        return nullptr;
    auto actor = std::make_unique<PhysicsActor>(nullptr, this);
    actor->CreatePlaced(prototype, transform, name, prototype.defaultGroup);
    // A wrapper without SDK actors is destroyed here, so callers never receive an empty one.
    if (actor->GetSdkActorCount() == 0)
        return nullptr;
    SceneLock lock(m_lock);
    // This entry is what MoveActor and ReleaseActor accept as proof that the pointer came from
    // this scene. The caller hands the actor back through ReleaseActor.
    m_madeActors.insert(actor.get());
    return actor.release();
}

void PhysicsScene::MoveActor(IPhysicsActor* actor, const Math::Matrix4x4f& transform)
{
    if (!actor || !m_scene)
        return;
    SceneLock lock(m_lock);
    // A pointer that was already released or never registered is ignored before anything is read
    // through it.
    if (!m_madeActors.count(actor))
        return;
    // While a step is pending even a static actor takes the deferred way, since the SDK may not be
    // written to then.
    if (actor->IsDynamic() || actor->IsKinematic() || m_stepPending)
    {
        actor->SetPose(transform);
        return;
    }
    // A static actor takes no queued pose; between steps it is placed at once.
    SceneManagerLock physicsLock(m_manager);
    const NxMat34 pose = ToSdkPose(transform);
    // GetSdkActor returns null past the last index, which ends the loop. Every SDK actor of the
    // wrapper gets the same pose.
    for (uint32_t i = 0; NxActor* sdkActor = actor->GetSdkActor(i); ++i)
        sdkActor->setGlobalPose(pose);
}

void PhysicsScene::ReleaseActor(IPhysicsActor* actor)
{
    if (!actor)
        return;
    SceneLock lock(m_lock);
    // The erase doubles as the test, so a second release of the same actor does nothing.
    if (m_madeActors.erase(actor) == 0)
        return;
    // Frees the capsule's name at once: the model can make a new one under it before the old
    // wrapper is deleted at the next step.
    std::erase_if(m_capsules, [actor](const auto& entry) { return entry.second == actor; });
    QueueActorRelease(actor);
}

IPhysicsActor* PhysicsScene::CreateParticleActor(float radius, const Math::Vector3f& position,
                                                 const Math::Vector3f& velocity, float gravityFactor, void* userData,
                                                 int32_t group, const YDBase::YDString& material)
{
    // Writing the test as !(radius > 0) also refuses NaN. Groups 0 to 31 are the SDK's collision
    // groups, and the number serves as both the shape's and the actor's group.
    if (!m_scene || !(radius > 0.0f) || group < 0 || group > 31)
        return nullptr;
    RigidBodyPrototype prototype;
    prototype.motionKind = RigidBodyPrototype::kDynamic;
    auto sphere = std::make_unique<SphereShapePrototype>(radius);
    // Particles meet static geometry (group 5) as group 1 does.
    sphere->collisionGroup = group;
    sphere->collisionGroupsMask = 64;
    if (!material.empty())
        sphere->SetMaterialName(material);
    prototype.AddShape(std::move(sphere));
    auto actor = std::make_unique<PhysicsParticleActor>(this);
    // On failure the wrapper is destroyed on return and nothing was registered.
    if (!actor->Create(position, velocity, gravityFactor, prototype, userData, group))
        return nullptr;
    SceneLock lock(m_lock);
    m_madeActors.insert(actor.get());
    // An emitter makes an actor per particle: the trace tells only of each material's first, so
    // that a test of the program sees which emitters simulate without a line per particle.
    if (m_tracedParticleMaterials.insert(material).second)
    {
        const YDBase::YDStringNarrow name = material.ToNarrow();
        Win32::TraceEvent("physx", std::string("particle actor created: ") + name.c_str() + ", group " +
                                       std::to_string(group));
    }
    return actor.release();
}

PhysicsActor* PhysicsScene::CreateTrigger(const RigidBodyPrototype& prototype)
{
    if (!m_scene)
        return nullptr;
    auto actor = std::make_unique<PhysicsActor>(nullptr, this);
    // Unlike CreateActor, this neither tests for an SDK actor nor enters the trigger in
    // m_madeActors, so MoveActor and ReleaseActor ignore it. The caller disposes of it by other
    // means, such as QueueActorRelease.
    actor->Create(prototype, nullptr, 0, true);
    return actor.release();
}

namespace
{
// One model's view of the scene: its own capsules, under names other models use as well.
class PhysicsSceneModelView final : public IModelPhysicsScene
{
public:
    PhysicsSceneModelView(PhysicsScene& scene, const void* model) : m_scene(scene), m_model(model) {}
    // The model's address is part of the key, so two models can use the same capsule name without
    // meeting.
    IPhysicsActor* FindActor(const YDBase::YDString& name) override { return m_scene.FindModelActor(m_model, name); }
    IPhysicsActor* CreateCapsuleActor(const SCapsuleActorDesc& desc) override
    {
        return m_scene.CreateModelCapsule(m_model, desc);
    }
    uint16_t GetSelectionGroup() const override { return PhysicsScene::kSelectionGroup; }

private:
    PhysicsScene& m_scene;
    const void* m_model;
};
}

IModelPhysicsScene* PhysicsScene::GetModelScene(const void* model)
{
    if (!m_scene || !model)
        return nullptr;
    SceneLock lock(m_lock);
    // The lookup inserts an empty entry for a new model, which is filled just below. The scene
    // owns the view, and the returned pointer is valid until ReleaseModelScene.
    std::unique_ptr<IModelPhysicsScene>& view = m_modelScenes[model];
    if (!view)
        view = std::make_unique<PhysicsSceneModelView>(*this, model);
    return view.get();
}

void PhysicsScene::ReleaseModelScene(const void* model)
{
    std::vector<IPhysicsActor*> capsules;
    {
        SceneLock lock(m_lock);
        m_modelScenes.erase(model);
        // Only collects. ReleaseActor erases from m_capsules, which would invalidate the iterator
        // of this loop.
        for (const auto& [key, actor] : m_capsules)
            if (key.first == model)
                capsules.push_back(actor);
    }
    for (IPhysicsActor* capsule : capsules)
        ReleaseActor(capsule);
}

IPhysicsActor* PhysicsScene::FindModelActor(const void* model, const YDBase::YDString& name)
{
    SceneLock lock(m_lock);
    const auto found = m_capsules.find({model, name});
    return found != m_capsules.end() ? found->second : nullptr;
}

IPhysicsActor* PhysicsScene::CreateModelCapsule(const void* model, const SCapsuleActorDesc& desc)
{
    if (!m_scene || desc.shapeKind != ShapePrototype::kCapsule)
        return nullptr;
    // Held from the name test to the insertion, so two threads cannot both make the same capsule.
    SceneLock lock(m_lock);
    if (m_capsules.count({model, desc.name}))
        return nullptr;
    RigidBodyPrototype prototype;
    prototype.motionKind = RigidBodyPrototype::kKinematic;
    prototype.name = desc.name;
    // Moved down by half its full length: radius 0.3 and height 1.2 give a shift of -(0.3 + 0.6) =
    // -0.9 for a total length of 1.8.
    auto capsule = std::make_unique<CapsuleShapePrototype>(desc.radius, desc.height);
    // The capsule stands on its centre, where the model puts it.
    capsule->SetPlacement(Math::Vector4f(0.0f, 0.0f, -(desc.radius + desc.height * 0.5f), 1.0f), Math::Quaternion());
    capsule->collisionGroup = kSelectionGroup;
    capsule->collisionGroupsMask = 0;
    prototype.AddShape(std::move(capsule));
    auto actor = std::make_unique<PhysicsActor>(nullptr, this);
    actor->CreatePlaced(prototype, Math::Matrix4x4f::Identity(), desc.name, kSelectionGroup);
    if (actor->GetSdkActorCount() == 0)
        return nullptr;
    // This is the only bit of bodyFlags that is honoured.
    if (desc.bodyFlags & NX_BF_DISABLE_GRAVITY)
        if (NxActor* sdkActor = actor->GetSdkActor(0))
            sdkActor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    IPhysicsActor* made = actor.release();
    // Registered in both places: m_madeActors lets ReleaseActor accept the capsule, and m_capsules
    // lets the model find it by name.
    m_madeActors.insert(made);
    m_capsules.emplace(std::pair{model, desc.name}, made);
    return made;
}

// ---- Contacts

void PhysicsScene::GetContacts(const IPhysicsActor* actor, std::vector<ContactRecord>& out)
{
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    const std::vector<ContactRecord>& records = m_contactReport.Records();
    // Null asks for everything: `out` is replaced and keeps the order of recording. With an actor
    // the matches are appended, newest first.
    if (!actor)
    {
        out.assign(records.begin(), records.end());
        return;
    }
    // Room for the case that every record matches, so the loop allocates nothing.
    out.reserve(out.size() + records.size());
    for (auto record = records.rbegin(); record != records.rend(); ++record)
        if (record->actors[0] == actor || record->actors[1] == actor)
            out.push_back(*record);
}

void PhysicsScene::GetParticleContacts(std::vector<ContactRecord>& out)
{
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    const std::vector<ContactRecord>& records = m_contactReport.Records();
    for (auto record = records.rbegin(); record != records.rend(); ++record)
    {
        const IPhysicsActor* first = record->actors[0];
        const IPhysicsActor* second = record->actors[1];
        // One particle among the two parties is enough, and a missing party does not rule the
        // contact out. Matches are appended, newest first.
        if ((first && first->IsParticle()) || (second && second->IsParticle()))
            out.push_back(*record);
    }
}

// ---- Releases and after-step calls

void PhysicsScene::QueueActorRelease(IPhysicsActor* actor)
{
    if (!actor)
        return;
    SceneLock lock(m_lock);
    {
        SceneManagerLock physicsLock(m_manager);
        // Only the user data goes now. The SDK actors stay in the scene until ProcessReleases
        // deletes the wrapper, because a step may still be using them.
        for (uint32_t i = 0; NxActor* sdkActor = actor->GetSdkActor(i); ++i)
        {
            for (NxU32 j = 0; j < sdkActor->getNbShapes(); ++j)
                ReleaseShapeUserData(sdkActor->getShapes()[j]);
            ReleaseActorUserData(sdkActor);
        }
    }
    actor->ReleaseUserPointer();
    actor->DetachFromOwner();
    // Nothing calls a link it let go of.
    m_postStepActors.erase(actor);
    // A second entry for the same wrapper would make ProcessReleases delete it twice.
    if (std::find(m_releasedActors.begin(), m_releasedActors.end(), actor) == m_releasedActors.end())
        m_releasedActors.push_back(actor);
}

void PhysicsScene::QueueControllerRelease(std::unique_ptr<IPhysicsController> controller)
{
    if (!controller)
        return;
    SceneLock lock(m_lock);
    m_releasedControllers.push_back(std::move(controller));
}

void PhysicsScene::QueueClothRelease(PhysicsCloth* cloth)
{
    if (!cloth)
        return;
    // Told now: the node and its object may well be gone by the next step.
    cloth->DetachFromNode();
    SceneLock lock(m_lock);
    // Queued once only, for the same reason as actors.
    if (std::find(m_releasedCloths.begin(), m_releasedCloths.end(), cloth) == m_releasedCloths.end())
        m_releasedCloths.push_back(cloth);
}

void PhysicsScene::ProcessReleases()
{
    // BeginStep and the destructor call this with both locks held and no step running. The first
    // pass uses the wrappers while all of them still exist; deletion comes later.
    for (IPhysicsActor* actor : m_releasedActors)
    {
        // Drops waiting changes aimed at these SDK actors. BeginStep applies the queue right after
        // this call and would otherwise write to actors that are gone.
        for (uint32_t i = 0; NxActor* sdkActor = actor->GetSdkActor(i); ++i)
            std::erase_if(m_pendingChanges, [sdkActor](IPhysicsVariableSet* change) {
                if (change->GetTargetActor() != sdkActor)
                    return false;
                // The predicate releases the change itself, since the vector holds bare pointers
                // and erasing frees nothing.
                change->Release();
                return true;
            });
        m_postStepActors.erase(actor);
        m_madeActors.erase(actor);
        std::erase_if(m_capsules, [actor](const auto& entry) { return entry.second == actor; });
    }
    std::vector<PhysicsCloth*> cloths;
    cloths.swap(m_releasedCloths);
    for (PhysicsCloth* cloth : cloths)
    {
        // As for actors, waiting changes go before the SDK cloth they point at.
        if (NxCloth* sdkCloth = cloth->GetSdkCloth())
            std::erase_if(m_pendingChanges, [sdkCloth](IPhysicsVariableSet* change) {
                if (change->GetTargetCloth() != sdkCloth)
                    return false;
                change->Release();
                return true;
            });
        if (m_scene)
            cloth->ReleaseSdkObjects(*m_scene);
        delete cloth;
    }
    // Moved out first: a destructor may queue another release.
    std::vector<IPhysicsActor*> actors;
    // An actor queued by one of these destructors lands in the emptied member list and waits for
    // the next call.
    actors.swap(m_releasedActors);
    for (IPhysicsActor* actor : actors)
        delete actor;
    std::vector<std::unique_ptr<IPhysicsController>> controllers;
    // Handled before the SDK controllers, so that one queued by a Release or destructor here is
    // still taken by the swap below.
    controllers.swap(m_releasedControllers);
    for (auto& controller : controllers)
        controller->Release();
    controllers.clear();
    std::vector<NxController*> sdkControllers;
    sdkControllers.swap(m_releasedSdkControllers);
    for (NxController* controller : sdkControllers)
    {
        SceneFreeControllerRecord(controller);
        m_controllerManager->releaseController(*controller);
    }
}

void PhysicsScene::RegisterPostStepActor(IPhysicsActor* actor)
{
    if (!actor)
        return;
    SceneLock lock(m_lock);
    // The set ignores repeated registration, so one Unregister is enough to undo it.
    m_postStepActors.insert(actor);
}

void PhysicsScene::UnregisterPostStepActor(IPhysicsActor* actor)
{
    SceneLock lock(m_lock);
    m_postStepActors.erase(actor);
}

bool PhysicsScene::IsPostStepActor(const IPhysicsActor* actor) const
{
    return m_postStepActors.count(const_cast<IPhysicsActor*>(actor)) != 0;
}

size_t PhysicsScene::GetPostStepActorCount() const
{
    return m_postStepActors.size();
}

void PhysicsScene::SetEnabled(bool enabled)
{
    if (enabled)
        EnableSimulation();
    else
        DisableSimulation();
}

// ---- Materials

NxMaterialIndex PhysicsScene::AddMaterial(const MaterialDescription* description)
{
    // 0 means failure and is also the index of the SDK's default material, so a caller using the
    // result unchecked gets the default.
    if (!m_scene || !description || description->name == u"BADNAME")
        return 0;
    SceneLock lock(m_lock);
    NxMaterialDesc desc;
    desc.dynamicFriction = description->dynamicFriction;
    desc.staticFriction = description->staticFriction;
    desc.restitution = description->restitution;
    desc.dynamicFrictionV = description->dynamicFrictionV;
    desc.staticFrictionV = description->staticFrictionV;
    desc.dirOfAnisotropy = {description->anisotropyDirection.x, description->anisotropyDirection.y,
                            description->anisotropyDirection.z};
    // Other bits of the description's flags are not passed on.
    desc.flags = description->flags & MaterialDescription::kAnisotropic;
    desc.frictionCombineMode = static_cast<NxU32>(description->frictionCombineMode);
    desc.restitutionCombineMode = static_cast<NxU32>(description->restitutionCombineMode);
    NxMaterial* material = nullptr;
    {
        // The manager's lock covers just the SDK call; the maps below need only the scene's.
        SceneManagerLock physicsLock(m_manager);
        material = m_scene->createMaterial(desc);
    }
    if (!material)
        return 0;
    m_sdkMaterials.push_back(material);
    const NxMaterialIndex index = material->getMaterialIndex();
    // The bare pointer is kept, so the description must outlive its entry. A repeated name leads
    // to the newest index, while the older material stays reachable by index.
    m_materialByIndex[index] = description;
    m_materialIndexByName[description->name] = index;
    return index;
}

bool PhysicsScene::CreatePhysicsMaterial(const YDBase::YDString& name, float dynamicFriction, float staticFriction,
                                         float restitution)
{
    if (!m_scene || name.empty())
        return false;
    {
        SceneLock lock(m_lock);
        const auto known = m_materialIndexByName.find(name);
        // An index of 0 is only the placeholder that GetMaterialIndex leaves for an unknown name,
        // so such a name can still be created.
        if (known != m_materialIndexByName.end() && known->second != 0)
            return false;
    }
    auto description = std::make_unique<MaterialDescription>();
    description->name = name;
    description->dynamicFriction = dynamicFriction;
    description->staticFriction = staticFriction;
    description->restitution = restitution;
    // On failure the description is freed here, and no map refers to it.
    if (AddMaterial(description.get()) == 0)
        return false;
    SceneLock lock(m_lock);
    m_ownedDescriptions.push_back(std::move(description));
    return true;
}

void PhysicsScene::RemoveMaterial(const YDBase::YDString& name)
{
    SceneLock lock(m_lock);
    const auto named = m_materialIndexByName.find(name);
    if (named == m_materialIndexByName.end() || !m_scene)
        return;
    // Copied first, because the erase destroys the entry `named` refers to.
    const NxMaterialIndex index = named->second;
    m_materialIndexByName.erase(named);
    // A name entered by a lookup stands for the default material, which is not released.
    if (index == 0)
        return;
    if (NxMaterial* material = m_scene->getMaterialFromIndex(index))
    {
        // Taken off the list before its release, so that ReleaseAllMaterials does not release it
        // again.
        std::erase(m_sdkMaterials, material);
        SceneManagerLock physicsLock(m_manager);
        m_scene->releaseMaterial(*material);
    }
    m_materialByIndex.erase(index);
}

void PhysicsScene::RemoveMaterialAndDescription(const YDBase::YDString& name)
{
    SceneLock lock(m_lock);
    const auto named = m_materialIndexByName.find(name);
    if (named == m_materialIndexByName.end())
        return;
    // Read before RemoveMaterial, which erases the entry. The pointer is null for a name that has
    // only a placeholder, and the delete at the end then does nothing.
    const auto recorded = m_materialByIndex.find(named->second);
    const MaterialDescription* description = recorded != m_materialByIndex.end() ? recorded->second : nullptr;
    RemoveMaterial(name);
    // The scene's own descriptions are freed with the scene; the others belong to whoever gave
    // them, who asked for this.
    const auto owned = std::find_if(m_ownedDescriptions.begin(), m_ownedDescriptions.end(),
                                    [description](const auto& own) { return own.get() == description; });
    if (owned != m_ownedDescriptions.end())
        m_ownedDescriptions.erase(owned);
    else
        delete description;
}

void PhysicsScene::ReleaseAllMaterials()
{
    SceneLock lock(m_lock);
    if (m_scene)
    {
        SceneManagerLock physicsLock(m_manager);
        // Index 0 is the SDK's own default material, which is not released.
        for (NxMaterial* material : m_sdkMaterials)
            if (material->getMaterialIndex() != 0)
                m_scene->releaseMaterial(*material);
    }
    m_sdkMaterials.clear();
    m_materialByIndex.clear();
    m_materialIndexByName.clear();
}

NxMaterialIndex PhysicsScene::GetMaterialIndex(const YDBase::YDString& name)
{
    SceneLock lock(m_lock);
    // Asking for an unknown name also records it with index 0. The entry does not block
    // CreatePhysicsMaterial, but shapes built before then have already been given the default.
    return m_materialIndexByName.try_emplace(name, NxMaterialIndex(0)).first->second;
}

const MaterialDescription* PhysicsScene::GetMaterialDescription(NxMaterialIndex index) const
{
    const auto found = m_materialByIndex.find(index);
    return found != m_materialByIndex.end() ? found->second : nullptr;
}

// ---- The step

void PhysicsScene::Step(float frameSeconds)
{
    BeginStep(frameSeconds);
    EndStep();
}

void PhysicsScene::BeginStep(float frameSeconds)
{
    if (!m_scene)
        return;
    SceneLock lock(m_lock);
    {
        SceneManagerLock physicsLock(m_manager);
        // Releases come first, as they also remove changes whose targets are going away.
        ProcessReleases();
        for (IPhysicsVariableSet* change : m_pendingChanges)
        {
            // Applied in the order of queuing, so of two poses for one actor the later one stands.
            change->Apply();
            change->Release();
        }
        m_pendingChanges.clear();
    }
    // Done even with simulation off, so that no contacts of an earlier step linger.
    m_contactReport.Records().clear();
    if (!m_simulationEnabled)
        return;
    // Held until EndStep fetched the results.
    m_manager.LockForStep(m_lock, true);
    // A paused scene still runs the whole step with a time of 0, so EndStep has results to fetch
    // and locks to release.
    float dt = m_paused ? 0.0f : frameSeconds;
    // Catches negative times and also NaN, for which every comparison is false.
    if (!(dt >= 0.0f))
        dt = 0.0f;
    // A long stall is not caught up in full; the time beyond kLongestFrame is lost.
    dt = std::min(dt, kLongestFrame);
    m_scene->simulate(dt);
    m_scene->flushStream();
    // From now on ApplyOrKeep queues instead of applying, and EndStep knows that it has to release
    // the step's locks.
    m_stepPending = true;
}

void PhysicsScene::EndStep()
{
    if (!m_scene)
        return;
    SceneLock lock(m_lock);
    // Decided by the pending step alone: simulation turned off during the step (from a contact
    // callback, say) must not leave the step's locks held.
    if (!m_stepPending)
        return;
    // Blocks until the step is done. The SDK calls the contact and trigger reports from here,
    // while m_stepPending is still true, so changes their handlers make through the queue wait for
    // the next BeginStep.
    m_scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    NxReal step = 0;
    NxU32 maxIter = 0;
    NxTimeStepMethod method = NX_TIMESTEP_FIXED;
    NxU32 subSteps = 0;
    m_scene->getTiming(step, maxIter, method, &subSteps);
    // Without a sub-step nothing moved, and there are no new poses to report.
    if (subSteps > 0)
    {
        if (m_controllerManager)
            m_controllerManager->updateControllers();
        // Walks a copy, since a link may register or unregister actors from its callback. The
        // count test in the loop skips those removed meanwhile, and the member vector keeps its
        // memory from step to step.
        m_postStepWalk.assign(m_postStepActors.begin(), m_postStepActors.end());
        for (IPhysicsActor* actor : m_postStepWalk)
            if (m_postStepActors.count(actor))
                if (ISimulatableNode* link = actor->GetUserPointer())
                    link->OnSimulatedPoseChanged();
        NxCloth** cloths = m_scene->getCloths();
        for (NxU32 i = 0, count = m_scene->getNbCloths(); i < count; ++i)
            if (auto* cloth = static_cast<PhysicsCloth*>(cloths[i]->userData))
                if (ISimulatableNode* node = cloth->GetNode())
                    node->OnSimulatedPoseChanged();
    }
    // Cleared only after the callbacks, so poses set from them are queued too.
    m_stepPending = false;
    // These two undo the hold taken by LockForStep, so EndStep must run on the thread that ran
    // BeginStep. The SceneLock above has a hold of its own, which ends with the scope.
    m_manager.Unlock();
    m_lock.Unlock();
}

// ---- Deferred changes

void PhysicsScene::ApplyOrKeep(IPhysicsVariableSet* change)
{
    if (!change)
        return;
    // Takes over the change either way: it is released after being applied here, or later by
    // BeginStep, ProcessReleases or the destructor. Callers hold the scene's lock, which guards
    // both the flag and the queue.
    if (m_stepPending)
    {
        m_pendingChanges.push_back(change);
        return;
    }
    // The layer serialises nothing itself: every SDK call is made under the manager's lock.
    SceneManagerLock physicsLock(m_manager);
    change->Apply();
    change->Release();
}

void PhysicsScene::QueueActorPose(NxActor* actor, const NxMat34& pose, int32_t move)
{
    if (!actor)
        return;
    SceneLock lock(m_lock);
    ActorPoseChange* change = PhysicsChangePool<ActorPoseChange>::Get().Take();
    // With no change to be had from the pool the request is dropped, and the caller is not told.
    if (!change)
        return;
    change->target = actor;
    change->pose = pose;
    change->move = move != 0 ? 1 : 0;
    // The flag is captured at queuing time; changing it later does not alter a waiting change.
    change->changeFlag = m_changeFlag ? 1 : 0;
    ApplyOrKeep(change);
}

void PhysicsScene::QueueActorOrientation(NxActor* actor, const NxQuat& rotation)
{
    if (!actor)
        return;
    SceneLock lock(m_lock);
    ActorOrientationChange* change = PhysicsChangePool<ActorOrientationChange>::Get().Take();
    if (!change)
        return;
    change->target = actor;
    change->rotation = rotation;
    // Captured now as well, so the change acts on the state in which it was requested and not on
    // that of the next step.
    change->simulationEnabled = m_simulationEnabled ? 1 : 0;
    change->changeFlag = m_changeFlag ? 1 : 0;
    ApplyOrKeep(change);
}

void PhysicsScene::QueueActorVector(NxActor* actor, const NxVec3& offset)
{
    if (!actor)
        return;
    SceneLock lock(m_lock);
    ActorVectorChange* change = PhysicsChangePool<ActorVectorChange>::Get().Take();
    if (!change)
        return;
    change->target = actor;
    change->offset = offset;
    change->simulationEnabled = m_simulationEnabled ? 1 : 0;
    change->changeFlag = m_changeFlag ? 1 : 0;
    ApplyOrKeep(change);
}

void PhysicsScene::QueueClothValue(NxCloth* cloth, float value, int32_t selector)
{
    if (!cloth)
        return;
    SceneLock lock(m_lock);
    ClothValueChange* change = PhysicsChangePool<ClothValueChange>::Get().Take();
    if (!change)
        return;
    change->target = cloth;
    change->value = value;
    change->selector = selector;
    ApplyOrKeep(change);
}

// ---- Impulses

void PhysicsScene::ApplyImpulseToAll(const Math::Vector3f& impulse, const Math::Vector3f& position)
{
    if (!m_scene)
        return;
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    const NxU32 count = m_scene->getNbActors();
    NxActor** actors = m_scene->getActors();
    // Every actor gets the same impulse at the same world position, so those whose centre of mass
    // is off its line also start to spin.
    for (NxU32 i = 0; i < count; ++i)
        actors[i]->addForceAtPos(ToSdkVector(impulse), ToSdkVector(position), NX_IMPULSE, true);
}

void PhysicsScene::ApplyRadialImpulse(const Math::Vector3f& centre, float strength, float radius)
{
    // Written so that a NaN radius is refused together with zero and negative ones.
    if (!m_scene || !(radius > 0.0f))
        return;
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    // The scene's own buffer: scenes stepping on other threads never share it.
    NxShape* shapes[kRadialShapes];
    NxSphere sphere;
    sphere.center = ToSdkVector(centre);
    sphere.radius = radius;
    // At most kRadialShapes shapes are returned; further ones in range feel nothing.
    const NxU32 found = m_scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, kRadialShapes, shapes);
    for (NxU32 i = 0; i < found; ++i)
    {
        // The loop runs over shapes, not actors: an actor with three shapes in range gets three
        // impulses.
        NxActor& actor = shapes[i]->getActor();
        if (!actor.isDynamic() || actor.readBodyFlag(NX_BF_KINEMATIC))
            continue;
        Math::Vector3f away = ToEngineVector(shapes[i]->getGlobalPosition()) - centre;
        const float length = away.Length();
        // A shape exactly at the centre has no direction away from it; its vector stays zero and
        // so does its impulse.
        if (length != 0.0f)
            away = away * (1.0f / length);
        // Strength does not fall with distance: 10 gives (0, 0, 10) for a shape 1 or 4 units
        // straight above the centre.
        actor.addForceAtPos(ToSdkVector(away * strength), sphere.center, NX_IMPULSE, true);
    }
}

// ---- The group-mask filter

void PhysicsScene::PushFilterState(bool flag, const NxGroupsMask& constant0, const NxGroupsMask& constant1)
{
    SceneLock lock(m_lock);
    // Flag and constants are pushed together, so the three stacks have equal depth and one pop
    // restores a whole state.
    m_filterBools.push_back(flag);
    m_filterConstants0.push_back(constant0);
    m_filterConstants1.push_back(constant1);
    ApplyFilterState();
}

void PhysicsScene::PushFilterOps(NxU32 op0, NxU32 op1, NxU32 op2)
{
    SceneLock lock(m_lock);
    m_filterOps.push_back({{op0, op1, op2}});
    ApplyFilterOps();
}

void PhysicsScene::PopFilterState()
{
    SceneLock lock(m_lock);
    // A pop without a matching push does nothing.
    if (m_filterBools.empty())
        return;
    m_filterBools.pop_back();
    if (!m_filterConstants0.empty())
        m_filterConstants0.pop_back();
    if (!m_filterConstants1.empty())
        m_filterConstants1.pop_back();
    ApplyFilterState();
}

void PhysicsScene::PopFilterOps()
{
    SceneLock lock(m_lock);
    if (m_filterOps.empty())
        return;
    m_filterOps.pop_back();
    ApplyFilterOps();
}

void PhysicsScene::ApplyFilterState()
{
    // Popping the last entry leaves the SDK's current filter in force, as there is nothing to go
    // back to.
    if (!m_scene || m_filterBools.empty())
        return;
    SceneManagerLock physicsLock(m_manager);
    // Scene queries are held off so that none runs with a half-changed filter.
    m_scene->lockQueries();
    const bool flag = m_filterBools.back();
    if (m_scene->getFilterBool() != flag)
        m_scene->setFilterBool(flag);
    if (!m_filterConstants0.empty() && SceneMasksDiffer(m_scene->getFilterConstant0(), m_filterConstants0.back()))
        m_scene->setFilterConstant0(m_filterConstants0.back());
    if (!m_filterConstants1.empty() && SceneMasksDiffer(m_scene->getFilterConstant1(), m_filterConstants1.back()))
        m_scene->setFilterConstant1(m_filterConstants1.back());
    m_scene->unlockQueries();
}

void PhysicsScene::ApplyFilterOps()
{
    if (!m_scene || m_filterOps.empty())
        return;
    const FilterOps& top = m_filterOps.back();
    // Converted before comparing, so an out-of-range code counts as AND and does not cause a write
    // each time.
    const NxFilterOp wanted[3] = {SceneFilterOp(top.ops[0]), SceneFilterOp(top.ops[1]), SceneFilterOp(top.ops[2])};
    SceneManagerLock physicsLock(m_manager);
    NxFilterOp current[3] = {};
    m_scene->getFilterOps(current[0], current[1], current[2]);
    // Queries are locked only when an operator really differs.
    if (!std::equal(std::begin(wanted), std::end(wanted), std::begin(current)))
    {
        m_scene->lockQueries();
        m_scene->setFilterOps(wanted[0], wanted[1], wanted[2]);
        m_scene->unlockQueries();
    }
}
}
