#include "physics/PhysicsScene.h"

#include "physics/PhysicsDescriptors.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsVariableSet.h"

#include <algorithm>

namespace Physics
{
namespace
{
bool SceneMasksDiffer(const NxGroupsMask& a, const NxGroupsMask& b)
{
    return a.bits0 != b.bits0 || a.bits1 != b.bits1 || a.bits2 != b.bits2 || a.bits3 != b.bits3;
}

NxFilterOp SceneFilterOp(NxU32 code)
{
    return code <= NX_FILTEROP_SWAP_AND ? static_cast<NxFilterOp>(code) : NX_FILTEROP_AND;
}

// The manager's lock for one scope, taken after the scene's.
class SceneManagerLock
{
public:
    explicit SceneManagerLock(PhysicsManager& manager) : m_manager(manager) { m_manager.Lock(true); }
    ~SceneManagerLock() { m_manager.Unlock(); }
    SceneManagerLock(const SceneManagerLock&) = delete;
    SceneManagerLock& operator=(const SceneManagerLock&) = delete;

private:
    PhysicsManager& m_manager;
};

class SceneLock
{
public:
    explicit SceneLock(Multithreading::Mutex& lock) : m_lock(lock) { m_lock.Lock(); }
    ~SceneLock() { m_lock.Unlock(); }
    SceneLock(const SceneLock&) = delete;
    SceneLock& operator=(const SceneLock&) = delete;

private:
    Multithreading::Mutex& m_lock;
};
}

bool PhysicsActorPairFiltering::PairPasses(NxU16 group0, NxU16 group1)
{
    auto leads = [](NxU16 group) { return group == 4 || group == 1 || group == 6; };
    return (leads(group0) || leads(group1)) && group0 != 3 && group1 != 3;
}

PhysicsActorPairFiltering& PhysicsActorPairFiltering::Get()
{
    static PhysicsActorPairFiltering filter;
    return filter;
}

void PhysicsActorPairFiltering::onActorPairs(NxActorPairFilter* filterArray, NxU32 arraySize)
{
    for (NxU32 i = 0; i < arraySize; ++i)
    {
        NxActorPairFilter& pair = filterArray[i];
        pair.filtered = !pair.actor[0] || !pair.actor[1] || !PairPasses(pair.actor[0]->getGroup(), pair.actor[1]->getGroup());
    }
}

PhysicsScene::PhysicsScene(NxScene* scene, PhysicsWorld* world, PhysicsManager& manager, bool simulate)
    : m_scene(scene), m_world(world), m_manager(manager), m_simulationEnabled(simulate)
{
    // Room for a frame's worth of deferred changes: queuing one during a step allocates nothing.
    m_pendingChanges.reserve(128);
    if (!m_scene)
        return;
    m_scene->userData = this;
    m_scene->setUserActorPairFiltering(&PhysicsActorPairFiltering::Get());
    for (NxU16 i = 0; i < NX_NUM_COLLISION_GROUPS; ++i)
        for (NxU16 j = 0; j < NX_NUM_COLLISION_GROUPS; ++j)
            m_scene->setGroupCollisionFlag(i, j, false);
    for (const auto& pair : kCollidingPairs)
        m_scene->setGroupCollisionFlag(pair[0], pair[1], true);
    m_scene->setActorGroupPairFlags(6, 5, NX_NOTIFY_ON_TOUCH);
    m_scene->setActorGroupPairFlags(8, 4, NX_NOTIFY_ALL);

    auto fallback = std::make_unique<MaterialDescription>();
    fallback->dynamicFriction = 0.5f;
    fallback->staticFriction = 0.5f;
    fallback->restitution = 0.7f;
    fallback->name = u"DefaultTest";
    const MaterialDescription* added = fallback.get();
    m_ownedDescriptions.push_back(std::move(fallback));
    AddMaterial(added);

    m_scene->setTiming(kFixedStep, 1, NX_TIMESTEP_FIXED);
    PushFilterState(false, NxGroupsMask(), NxGroupsMask());
    PushFilterOps(NX_FILTEROP_AND, NX_FILTEROP_AND, NX_FILTEROP_AND);
}

PhysicsScene::~PhysicsScene()
{
    for (IPhysicsVariableSet* change : m_pendingChanges)
        change->Release();
    m_pendingChanges.clear();
    ReleaseAllMaterials();
    m_ownedDescriptions.clear();
    if (!m_scene)
        return;
    // A scene deleted in the middle of a step lets go of the step's locks first.
    EndStep();
    SceneManagerLock physicsLock(m_manager);
    // Actors still in the scene have no wrapper that would release them: each goes directly,
    // so the loop always moves on.
    while (m_scene->getNbActors() > 0)
        m_scene->releaseActor(*m_scene->getActors()[0]);
    if (NxPhysicsSDK* sdk = m_manager.GetSDK())
        sdk->releaseScene(*m_scene);
    m_scene = nullptr;
}

// ---- IPhysicsScene

std::unique_ptr<ICharacterController> PhysicsScene::CreateCapsuleController(const SCtrlCapsuleDesc&)
{
    return nullptr;
}

bool PhysicsScene::OverlapCapsule(const Math::Vector3f&, const Math::Vector3f&, float, uint32_t,
                                  const std::vector<ObjectId>&)
{
    return false;
}

void PhysicsScene::RaycastAll(const Math::Vector3f&, const Math::Vector3f&, uint32_t, std::vector<RayHit>&) {}

void PhysicsScene::SetTriggerReport(IPhysicsTriggerReport* report)
{
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    m_triggerHandler = report;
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
    desc.flags = description->flags & MaterialDescription::kAnisotropic;
    desc.frictionCombineMode = static_cast<NxU32>(description->frictionCombineMode);
    desc.restitutionCombineMode = static_cast<NxU32>(description->restitutionCombineMode);
    NxMaterial* material = nullptr;
    {
        SceneManagerLock physicsLock(m_manager);
        material = m_scene->createMaterial(desc);
    }
    if (!material)
        return 0;
    m_sdkMaterials.push_back(material);
    const NxMaterialIndex index = material->getMaterialIndex();
    m_materialByIndex[index] = description;
    m_materialIndexByName[description->name] = index;
    return index;
}

void PhysicsScene::RemoveMaterial(const YDBase::YDString& name)
{
    SceneLock lock(m_lock);
    const auto named = m_materialIndexByName.find(name);
    if (named == m_materialIndexByName.end() || !m_scene)
        return;
    const NxMaterialIndex index = named->second;
    m_materialIndexByName.erase(named);
    // A name entered by a lookup stands for the default material, which is not released.
    if (index == 0)
        return;
    if (NxMaterial* material = m_scene->getMaterialFromIndex(index))
    {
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
        // The release queues come with the actors, cloths and controllers they hold; the
        // contacts with the contact report.
        SceneManagerLock physicsLock(m_manager);
        for (IPhysicsVariableSet* change : m_pendingChanges)
        {
            change->Apply();
            change->Release();
        }
        m_pendingChanges.clear();
    }
    if (!m_simulationEnabled)
        return;
    // Held until EndStep fetched the results.
    m_manager.LockForStep(m_lock, true);
    float dt = m_paused ? 0.0f : frameSeconds;
    if (!(dt >= 0.0f))
        dt = 0.0f;
    dt = std::min(dt, kLongestFrame);
    m_scene->simulate(dt);
    m_scene->flushStream();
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
    m_scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    m_stepPending = false;
    m_manager.Unlock();
    m_lock.Unlock();
}

// ---- Deferred changes

void PhysicsScene::ApplyOrKeep(IPhysicsVariableSet* change)
{
    if (!change)
        return;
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
    if (!change)
        return;
    change->target = actor;
    change->pose = pose;
    change->move = move != 0 ? 1 : 0;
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
    for (NxU32 i = 0; i < count; ++i)
        actors[i]->addForceAtPos(ToSdkVector(impulse), ToSdkVector(position), NX_IMPULSE, true);
}

void PhysicsScene::ApplyRadialImpulse(const Math::Vector3f& centre, float strength, float radius)
{
    if (!m_scene || !(radius > 0.0f))
        return;
    SceneLock lock(m_lock);
    SceneManagerLock physicsLock(m_manager);
    // The scene's own buffer: scenes stepping on other threads never share it.
    NxShape* shapes[kRadialShapes];
    NxSphere sphere;
    sphere.center = ToSdkVector(centre);
    sphere.radius = radius;
    const NxU32 found = m_scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, kRadialShapes, shapes);
    for (NxU32 i = 0; i < found; ++i)
    {
        NxActor& actor = shapes[i]->getActor();
        if (!actor.isDynamic() || actor.readBodyFlag(NX_BF_KINEMATIC))
            continue;
        Math::Vector3f away = ToEngineVector(shapes[i]->getGlobalPosition()) - centre;
        const float length = away.Length();
        if (length != 0.0f)
            away = away * (1.0f / length);
        actor.addForceAtPos(ToSdkVector(away * strength), sphere.center, NX_IMPULSE, true);
    }
}

// ---- The group-mask filter

void PhysicsScene::PushFilterState(bool flag, const NxGroupsMask& constant0, const NxGroupsMask& constant1)
{
    SceneLock lock(m_lock);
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
    if (!m_scene || m_filterBools.empty())
        return;
    SceneManagerLock physicsLock(m_manager);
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
    const NxFilterOp wanted[3] = {SceneFilterOp(top.ops[0]), SceneFilterOp(top.ops[1]), SceneFilterOp(top.ops[2])};
    SceneManagerLock physicsLock(m_manager);
    NxFilterOp current[3] = {};
    m_scene->getFilterOps(current[0], current[1], current[2]);
    if (!std::equal(std::begin(wanted), std::end(wanted), std::begin(current)))
    {
        m_scene->lockQueries();
        m_scene->setFilterOps(wanted[0], wanted[1], wanted[2]);
        m_scene->unlockQueries();
    }
}
}
