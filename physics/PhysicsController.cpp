/*
 * Drives an SDK character controller for the game and carries the SDK's contacts back. The SDK
 * controller's user data holds a record that links it to its engine controller and carries the hit
 * report, so a contact found during a move travels from the report through that record to the
 * game's receiver. The collision booleans are a snapshot of the last move that ran. Once Release
 * or DetachFromScene has cleared the SDK pointer, the remaining calls do nothing or give a fixed
 * answer. SDK calls run under the scene and physics locks.
 */
#include "physics/PhysicsController.h"

#include "physics/PhysicsScene.h"

#include <cmath>

namespace Physics
{
namespace
{
// The cast is unchecked, so a controller's user data must be null or a PhysicsControllerRecord.
// SetActorUserData stays clear of it because it writes the actor's user data, not the
// controller's.
PhysicsControllerRecord* ControllerRecordOf(const NxController* controller)
{
    return controller ? static_cast<PhysicsControllerRecord*>(controller->getUserData()) : nullptr;
}

// Null when the controller has no record or was released, since Release clears the link. A
// receiver must therefore be ready for a hit without an engine controller.
IPhysicsController* ControllerEngineOf(const NxController* controller)
{
    PhysicsControllerRecord* record = ControllerRecordOf(controller);
    return record ? record->controller : nullptr;
}

Math::Vector3f ControllerVector(const NxVec3& v)
{
    return {v.x, v.y, v.z};
}

bool ControllerFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}

// Runs inside the SDK's move, while PhysicsController::Move still holds both locks. The position
// is narrowed to float, and an answer other than Push becomes NX_ACTION_NONE.
NxControllerAction PhysicsControllerHitReport::onShapeHit(const NxControllerShapeHit& hit)
{
    if (!receiver)
        return NX_ACTION_NONE;
    PhysicsShapeHit record;
    record.controller = ControllerEngineOf(hit.controller);
    record.position = {static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                       static_cast<float>(hit.worldPos.z)};
    record.normal = ControllerVector(hit.worldNormal);
    record.direction = ControllerVector(hit.dir);
    record.length = hit.length;
    return receiver->OnShapeHit(record) == IPhysicsHitReceiver::Push ? NX_ACTION_PUSH : NX_ACTION_NONE;
}

// Either side of the pair can be null, each being looked up through its own record.
NxControllerAction PhysicsControllerHitReport::onControllerHit(const NxControllersHit& hit)
{
    if (!receiver)
        return NX_ACTION_NONE;
    PhysicsControllersHit pair;
    pair.controller = ControllerEngineOf(hit.controller);
    pair.other = ControllerEngineOf(hit.other);
    return receiver->OnControllerHit(pair) == IPhysicsHitReceiver::Push ? NX_ACTION_PUSH : NX_ACTION_NONE;
}

// Without a record on the SDK controller the object still moves, but hits cannot name it and
// SetHitReceiver has nowhere to store a receiver.
PhysicsController::PhysicsController(PhysicsScene& scene, NxController& controller)
    : m_scene(&scene), m_controller(&controller)
{
    if (PhysicsControllerRecord* record = ControllerRecordOf(m_controller))
        record->controller = this;
}

// Does nothing after an earlier Release or DetachFromScene, as both leave the pointer null.
PhysicsController::~PhysicsController()
{
    if (m_controller)
        Release();
}

void PhysicsController::Move(const Math::Vector3f& displacement, uint32_t activeGroups, float minDistance,
                             uint32_t& flags, float sharpness, const uint32_t* groupMask)
{
    // A skipped move also leaves the three collision booleans as the last real move set them. The
    // finite check keeps NaN and infinity out of the SDK controller's position.
    if (!m_enabled || !m_controller || !ControllerFinite(displacement))
        return;
    NxGroupsMask mask;
    mask.bits0 = groupMask ? *groupMask : 0u;
    // Held from the filter's installation to its removal, so that no other thread's step or query
    // runs in between or under the move's filter.
    SceneAndPhysicsLocks locks(*m_scene);
    // The scene's filter is changed for this one move, with the same mask as both constants. The
    // two pushes need the two pops below; a return in between would leave later queries and steps
    // under this filter.
    m_scene->PushFilterState(true, mask, mask);
    m_scene->PushFilterOps(0, 0, 0);
    // The SDK takes its own integer type by reference, so the flags go in and come back through a
    // local copy.
    NxU32 result = flags;
    m_controller->move(NxVec3{displacement.x, displacement.y, displacement.z}, activeGroups, minDistance, result,
                       sharpness, &mask);
    flags = result;
    m_collidingDown = (flags & CollisionDown) != 0;
    m_collidingSides = (flags & CollisionSides) != 0;
    m_collidingUp = (flags & CollisionUp) != 0;
    m_scene->PopFilterState();
    m_scene->PopFilterOps();
}

uint32_t PhysicsController::MoveBy(const Math::Vector3f& displacement, uint32_t activeGroups, float minDistance,
                                   float sharpness)
{
    // Starts at 0 because a skipped move does not write the flags; that is how a disabled
    // controller answers 0.
    uint32_t flags = 0;
    Move(displacement, activeGroups, minDistance, flags, sharpness, nullptr);
    return flags;
}

// Turns a target position into a displacement: from (1, 0, 2) to (4, 0, 2) it moves by (3, 0, 0)
// with all group bits set. True means that the move ran, not that the target was reached, since
// obstacles may stop it short.
bool PhysicsController::Move(const Math::Vector3f& position)
{
    const Math::Vector3f displacement = position - GetPosition();
    if (!m_enabled || !m_controller || !ControllerFinite(displacement))
        return false;
    MoveBy(displacement, 0xFFFFFFFFu, 0.0f, 1.0f);
    return true;
}

// The state is kept even without an SDK controller. Unlike SetCollision, which leaves m_enabled
// alone, this also makes later moves return early.
void PhysicsController::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    m_controller->setCollision(enabled);
}

bool PhysicsController::SetPosition(const Math::Vector3f& position)
{
    if (!m_controller)
        return false;
    SceneAndPhysicsLocks locks(*m_scene);
    return m_controller->setPosition({position.x, position.y, position.z});
}

Math::Vector3f PhysicsController::GetPosition() const
{
    if (!m_controller)
        return {0.0f, 0.0f, 0.0f};
    SceneAndPhysicsLocks locks(*m_scene);
    // The SDK returns a reference, so the coordinates are copied out while the locks are still
    // held.
    const NxExtendedVec3& position = m_controller->getPosition();
    return {static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z)};
}

void PhysicsController::SetStepOffset(float offset)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    m_controller->setStepOffset(offset);
}

void PhysicsController::SetCollision(bool enabled)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    m_controller->setCollision(enabled);
}

void PhysicsController::SetInteraction(NxCCTInteractionFlag flag)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    m_controller->setInteraction(flag);
}

NxCCTInteractionFlag PhysicsController::GetInteraction() const
{
    if (!m_controller)
        return NXIF_INTERACTION_INCLUDE;
    SceneAndPhysicsLocks locks(*m_scene);
    return m_controller->getInteraction();
}

void PhysicsController::ReportSceneChanged()
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    m_controller->reportSceneChanged();
}

// The receiver is kept in the record, where the SDK's callbacks find it, and is not owned: it must
// live until it is replaced or set to null.
void PhysicsController::SetHitReceiver(IPhysicsHitReceiver* receiver)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    if (PhysicsControllerRecord* record = ControllerRecordOf(m_controller))
        record->report.receiver = receiver;
}

IPhysicsHitReceiver* PhysicsController::GetHitReceiver() const
{
    if (!m_controller)
        return nullptr;
    SceneAndPhysicsLocks locks(*m_scene);
    PhysicsControllerRecord* record = ControllerRecordOf(m_controller);
    return record ? record->report.receiver : nullptr;
}

namespace
{
// The capsule's or box's shape: the first of the controller's actor, or null.
NxShape* ControllerShape(NxController& controller)
{
    NxActor* actor = controller.getActor();
    return actor && actor->getNbShapes() > 0 ? actor->getShapes()[0] : nullptr;
}
}

void PhysicsController::SetTriggerReportFlags(uint32_t flags)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    // Each of the three trigger bits is set or cleared, so 0 turns all of them off; other bits in
    // the argument are ignored.
    if (NxShape* shape = ControllerShape(*m_controller))
        for (const NxShapeFlag bit : {NX_TRIGGER_ON_ENTER, NX_TRIGGER_ON_LEAVE, NX_TRIGGER_ON_STAY})
            shape->setFlag(bit, (flags & bit) != 0);
}

void PhysicsController::SetActorUserData(void* data)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    if (NxActor* actor = m_controller->getActor())
        actor->userData = data;
}

void PhysicsController::SetActorGroup(uint16_t group)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    if (NxActor* actor = m_controller->getActor())
        actor->setGroup(group);
}

void PhysicsController::SetShapeGroup(uint16_t group)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    NxActor* actor = m_controller->getActor();
    if (!actor)
        return;
    // Counting down to 1 and indexing with i - 1 keeps the unsigned index from wrapping; three
    // shapes are visited as 2, 1, 0, and an actor without shapes is left alone.
    for (NxU32 i = actor->getNbShapes(); i > 0; --i)
        actor->getShapes()[i - 1]->setGroup(group);
}

void PhysicsController::SetGroupsMask(uint32_t mask)
{
    if (!m_controller)
        return;
    SceneAndPhysicsLocks locks(*m_scene);
    NxShape* shape = ControllerShape(*m_controller);
    if (!shape)
        return;
    NxGroupsMask groups;
    groups.bits0 = mask;
    shape->setGroupsMask(groups);
}

// The SDK controller is queued with the scene rather than destroyed here. Clearing the pointer
// afterwards keeps a second call, or the destructor, from queuing it twice.
int32_t PhysicsController::Release()
{
    m_collidingDown = m_collidingSides = m_collidingUp = false;
    if (!m_controller)
        return 1;
    if (PhysicsControllerRecord* record = ControllerRecordOf(m_controller))
        record->controller = nullptr;
    m_scene->QueueSdkControllerRelease(m_controller);
    m_controller = nullptr;
    return 1;
}

float PhysicsControllerCapsule::GetRadius() const
{
    if (!m_controller)
        return 0.0f;
    SceneAndPhysicsLocks locks(*m_scene);
    // The cast relies on this class being built over a capsule controller; the inherited
    // constructor accepts any NxController and checks nothing.
    return static_cast<NxCapsuleController*>(m_controller)->getRadius();
}

bool PhysicsControllerCapsule::SetRadiusChecked(float radius)
{
    if (!m_controller)
        return false;
    SceneAndPhysicsLocks locks(*m_scene);
    return static_cast<NxCapsuleController*>(m_controller)->setRadius(radius);
}

void PhysicsControllerCapsule::SetRadius(float radius)
{
    SetRadiusChecked(radius);
}

float PhysicsControllerCapsule::GetHeight() const
{
    if (!m_controller)
        return 0.0f;
    SceneAndPhysicsLocks locks(*m_scene);
    return static_cast<NxCapsuleController*>(m_controller)->getHeight();
}

bool PhysicsControllerCapsule::SetHeightChecked(float height)
{
    if (!m_controller)
        return false;
    SceneAndPhysicsLocks locks(*m_scene);
    return static_cast<NxCapsuleController*>(m_controller)->setHeight(height);
}

void PhysicsControllerCapsule::SetHeight(float height)
{
    SetHeightChecked(height);
}

Math::Vector3f PhysicsControllerBox::GetExtents() const
{
    if (!m_controller)
        return {0.0f, 0.0f, 0.0f};
    SceneAndPhysicsLocks locks(*m_scene);
    return ControllerVector(static_cast<NxBoxController*>(m_controller)->getExtents());
}

bool PhysicsControllerBox::SetExtents(const Math::Vector3f& extents)
{
    if (!m_controller)
        return false;
    SceneAndPhysicsLocks locks(*m_scene);
    return static_cast<NxBoxController*>(m_controller)->setExtents(NxVec3{extents.x, extents.y, extents.z});
}

// A box has no radius, so x and y both take the value and z is kept. The SDK's answer is dropped;
// SetExtents reports it.
void PhysicsControllerBox::SetRadius(float radius)
{
    const Math::Vector3f extents = GetExtents();
    SetExtents({radius, radius, extents.z});
}

void PhysicsControllerBox::SetHeight(float height)
{
    const Math::Vector3f extents = GetExtents();
    // Extents are half sizes: a height of 1.8 is stored as z = 0.9, and GetHeight doubles it back
    // to 1.8.
    SetExtents({extents.x, extents.y, height / 2.0f});
}
}
