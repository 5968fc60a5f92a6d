// The character controllers: a kinematic actor per controller, moved by collide-and-slide over
// the scene's capsule and box sweeps (the rules are in PhysX.h).

#include "platform/physx/PhysX.h"
#include "platform/physx/PhysxDynamics.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <vector>

namespace
{
// Each pass of the sideways slide that meets something uses up one of these. The bound ends a move
// in a corner, where two walls could keep turning the remainder towards each other; what is left
// after the fifth contact is dropped.
constexpr int kControllerSlideIterations = 5;

// Positions are summed in double precision and narrowed to NxReal where they are handed to the
// scene. Near 100000 a float steps by about 0.008, so adding a move of 0.003 to a float position
// there would be lost.
struct ControllerVector
{
    double x = 0, y = 0, z = 0;
};

// Doubles as subtraction with a scale of -1, and as plain scaling when `a` is `{}`, since the
// members default to zero.
ControllerVector ControllerAdd(const ControllerVector& a, const ControllerVector& b, double scale = 1.0)
{
    return {a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale};
}

double ControllerDot(const ControllerVector& a, const ControllerVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double ControllerLength(const ControllerVector& v)
{
    return std::sqrt(ControllerDot(v, v));
}

ControllerVector ControllerOf(const NxVec3& v)
{
    return {v.x, v.y, v.z};
}

NxVec3 ControllerNx(const ControllerVector& v)
{
    return {static_cast<NxReal>(v.x), static_cast<NxReal>(v.y), static_cast<NxReal>(v.z)};
}

bool ControllerFinite(double v)
{
    return std::isfinite(v);
}

struct PhysxControllerManagerImpl;

// State common to both kinds of controller, reached through the public object's `state` pointer.
// `radius`, `height` and `climbing` are filled in for a capsule and `extents` for a box; `type`
// tells which.
struct PhysxControllerCore
{
    PhysxControllerManagerImpl* manager = nullptr;
    NxControllerType type = NX_CONTROLLER_BOX;
    NxScene* scene = nullptr;
    NxActor* actor = nullptr;
    // Centre of the volume and the master copy of the place: moves start from here and the actor
    // is set to follow, never the other way round.
    NxExtendedVec3 position;
    // Unit vector along a world axis. The dot products that split a move into vertical and
    // sideways parts rely on its length being 1.
    ControllerVector up{0, 0, 1};
    // Compared with the up component of a contact's unit normal, so it is the cosine of the
    // steepest walkable slope: 0.707 allows about 45 degrees, and a lower value allows steeper
    // ground.
    NxF32 slopeLimit = 0;
    NxF32 skinWidth = 0;
    NxF32 stepOffset = 0;
    NxUserControllerHitReport* callback = nullptr;
    NxCCTInteractionFlag interaction = NXIF_INTERACTION_INCLUDE;
    void* userData = nullptr;
    bool collision = true;
    // The answer of the latest hit callback. A move without a new touch leaves it as it was.
    NxControllerAction lastAction = NX_ACTION_NONE;
    // Shapes touched by the previous move, so that only new touches are reported.
    std::set<NxShape*> touched;
    // Shapes met in the move under way; swapped into `touched` when the move ends. The pointers in
    // both sets are compared and never followed.
    std::set<NxShape*> touching;
    // Capsule
    NxF32 radius = 0;
    NxF32 height = 0;
    NxCapsuleClimbingMode climbing = CLIMB_EASY;
    // Box
    NxVec3 extents;
};

// `state` points into the object itself, so an instance must stay at the address it was built at;
// a copy would still point to the first one's core.
struct PhysxCapsuleControllerImpl final : NxCapsuleController
{
    PhysxCapsuleControllerImpl() { state = &core; }
    PhysxControllerCore core;
};

struct PhysxBoxControllerImpl final : NxBoxController
{
    PhysxBoxControllerImpl() { state = &core; }
    PhysxControllerCore core;
};

// Holds its controllers in creation order. Their blocks and its own come from `allocator`, while
// the vector and the touch sets use the standard containers' own allocation.
struct PhysxControllerManagerImpl final : NxControllerManager
{
    explicit PhysxControllerManagerImpl(NxUserAllocator* owner) : allocator(owner) {}
    NxUserAllocator* allocator;
    NxU32 updates = 0;
    std::vector<NxController*> controllers;
};

PhysxControllerManagerImpl& ControllerManagerOf(NxControllerManager* manager)
{
    return *static_cast<PhysxControllerManagerImpl*>(manager);
}

// `state` is untyped, so this cast holds only for objects built as one of the two Impl types,
// whose constructors set it.
PhysxControllerCore& CoreOf(NxController* controller)
{
    return *static_cast<PhysxControllerCore*>(controller->state);
}

const PhysxControllerCore& CoreOf(const NxController* controller)
{
    return *static_cast<const PhysxControllerCore*>(controller->state);
}

// A linear search, run for each hit a sweep offers. Null means that the actor belongs to no
// controller of this manager.
NxController* ControllerOfActor(PhysxControllerManagerImpl& manager, const NxActor* actor)
{
    for (NxController* controller : manager.controllers)
        if (CoreOf(controller).actor == actor)
            return controller;
    return nullptr;
}

// Any value other than NX_X and NX_Y gives the z axis.
ControllerVector ControllerUpOf(NxHeightFieldAxis axis)
{
    if (axis == NX_X)
        return {1, 0, 0};
    if (axis == NX_Y)
        return {0, 1, 0};
    return {0, 0, 1};
}

// The first shape the controller's volume meets along the motion, passing over its own actor's
// and those of controllers with collision off.
class ControllerSweepReport final : public NxUserEntityReport<NxSweepQueryHit>
{
public:
    ControllerSweepReport(PhysxControllerCore& core) : m_core(core) {}
    bool onEvent(NxU32 count, NxSweepQueryHit* hits) override
    {
        for (NxU32 i = 0; i < count; ++i)
        {
            const NxActor* owner = &hits[i].hitShape->getActor();
            if (owner == m_core.actor)
                continue;
            // Another controller with collision off is passed over here, so the flag makes it
            // passable to others as well as free to move itself.
            if (NxController* other = ControllerOfActor(*m_core.manager, owner))
                if (!CoreOf(other).collision)
                    continue;
            found = hits[i];
            any = true;
            // Returning false asks for no more hits: the first one not passed over is the one
            // kept.
            return false;
        }
        return true;
    }
    NxSweepQueryHit found;
    bool any = false;

private:
    PhysxControllerCore& m_core;
};

// Sweeps the volume centred on `from` along the whole of `motion`. `hit` is written only when the
// result is true.
bool ControllerSweep(PhysxControllerCore& core, bool capsule, const ControllerVector& from,
                     const ControllerVector& motion, NxU32 activeGroups, const NxGroupsMask* mask, NxSweepQueryHit& hit)
{
    ControllerSweepReport report(core);
    // All hits are asked for because the report may refuse some: were only one delivered and it
    // belonged to a passable controller, the wall behind it would be missed.
    const NxU32 flags = NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS;
    if (capsule)
    {
        NxCapsule volume;
        // `height` is the distance between the centres of the two end caps, so the capsule stands
        // height + 2 * radius tall: height 1 and radius 0.5 put the ends at -0.5 and +0.5 and make
        // it 2 tall.
        volume.p0 = ControllerNx(ControllerAdd(from, core.up, -0.5 * core.height));
        volume.p1 = ControllerNx(ControllerAdd(from, core.up, 0.5 * core.height));
        volume.radius = core.radius;
        PhysxControllerSweep(*core.scene, &volume, nullptr, ControllerNx(motion), flags, report, activeGroups, mask,
                             core.actor);
    }
    else
    {
        NxBox volume;
        volume.center = ControllerNx(from);
        volume.extents = core.extents;
        PhysxControllerSweep(*core.scene, nullptr, &volume, ControllerNx(motion), flags, report, activeGroups, mask,
                             core.actor);
    }
    if (report.any)
        hit = report.found;
    return report.any;
}

// Sets the actor's position outright, without a sweep, so a caller that wants collisions must have
// resolved them first.
void ControllerPlaceActor(PhysxControllerCore& core)
{
    if (core.actor)
        core.actor->setGlobalPosition(
            ControllerNx({core.position.x, core.position.y, core.position.z}));
}

// Tells the callback about a contact unless the shape was touched in the previous move or already
// reported in this one. Contact with another controller's actor goes to onControllerHit, any other
// to onShapeHit.
void ControllerReportTouch(NxController& controller, PhysxControllerCore& core, const NxSweepQueryHit& hit,
                           const ControllerVector& motion)
{
    // Recorded before the early return, so a shape that stays in contact move after move remains
    // known and is not reported again. Once a move misses it, the next touch counts as new.
    core.touching.insert(hit.hitShape);
    if (core.touched.count(hit.hitShape) || !core.callback)
        return;
    // One move can meet the same shape while rising, sliding and falling; adding it here keeps
    // that to one report.
    core.touched.insert(hit.hitShape);
    if (NxController* other = ControllerOfActor(*core.manager, &hit.hitShape->getActor()))
    {
        NxControllersHit pair;
        pair.controller = &controller;
        pair.other = other;
        core.lastAction = core.callback->onControllerHit(pair);
        return;
    }
    const double length = ControllerLength(motion);
    NxControllerShapeHit report;
    report.controller = &controller;
    report.shape = hit.hitShape;
    report.worldPos = {hit.point.x, hit.point.y, hit.point.z};
    report.worldNormal = hit.normal;
    report.id = hit.faceID;
    report.dir = length > 0 ? ControllerNx(ControllerAdd({}, motion, 1.0 / length)) : NxVec3{};
    // The length of the sweep that made the contact, not the distance travelled before it. During
    // a move that is the lift, the remaining slide or the fall, not the caller's whole
    // displacement.
    report.length = static_cast<NxF32>(length);
    core.lastAction = core.callback->onShapeHit(report);
}

// Moves `position` along `motion`, stopping the skin width short of the first contact; the
// contact's normal when there was one.
bool ControllerAdvance(NxController& controller, PhysxControllerCore& core, bool capsule, ControllerVector& position,
                       const ControllerVector& motion, NxU32 groups, const NxGroupsMask* mask, ControllerVector& normal)
{
    const double length = ControllerLength(motion);
    // Written as a negation so that NaN is turned away along with zero; the division by `length`
    // below depends on it.
    if (!(length > 0))
        return false;
    NxSweepQueryHit hit;
    if (!ControllerSweep(core, capsule, position, motion, groups, mask, hit))
    {
        position = ControllerAdd(position, motion);
        return false;
    }
    // `hit.t` is the fraction of the motion covered at contact. A motion of 2 with t 0.5 and skin
    // 0.1 travels 0.9. When the contact is nearer than the skin the result is clamped to 0, so the
    // volume stays put and is not pushed backwards.
    const double travel = std::max(0.0, hit.t * length - core.skinWidth);
    position = ControllerAdd(position, motion, travel / length);
    normal = ControllerOf(hit.normal);
    ControllerReportTouch(controller, core, hit, motion);
    return true;
}

// Splits the displacement into three sweeps: up by the rise plus the step offset, sideways with
// sliding, then down by the fall plus whatever was climbed. The order matters: lifting first lets
// the sideways sweep clear low obstacles, and the last sweep sets the volume down on what it
// climbed.
void ControllerMove(NxController& controller, PhysxControllerCore& core, bool capsule, const NxVec3& displacement,
                    NxU32 groups, NxF32 minDistance, NxU32& flags, const NxGroupsMask* groupsMask)
{
    const ControllerVector motion = ControllerOf(displacement);
    if (!ControllerFinite(motion.x) || !ControllerFinite(motion.y) || !ControllerFinite(motion.z))
        return;
    // The move works on this local copy. A hit callback that asks for the position still gets the
    // one from before the move, and one that it sets is overwritten at the end.
    ControllerVector position{core.position.x, core.position.y, core.position.z};
    flags = 0;
    // With collision off the full displacement is applied with no sweep, no callbacks and zero
    // flags.
    if (!core.collision || !core.scene)
    {
        position = ControllerAdd(position, motion);
        core.position = {position.x, position.y, position.z};
        ControllerPlaceActor(core);
        return;
    }
    // A mask with no bit set counts as no mask, so the sweep gets null and does not filter by it.
    const bool masked =
        groupsMask && (groupsMask->bits0 | groupsMask->bits1 | groupsMask->bits2 | groupsMask->bits3) != 0;
    const NxGroupsMask* mask = masked ? groupsMask : nullptr;
    core.touching.clear();

    const double vertical = ControllerDot(motion, core.up);
    const ControllerVector side = ControllerAdd(motion, core.up, -vertical);
    const double minimum = std::max(0.0, static_cast<double>(minDistance));
    // `minDistance` limits the sideways part alone. A shorter one is ignored and gets no step
    // lift, while rising and falling still happen however small they are.
    const bool sideways = ControllerLength(side) > minimum;
    ControllerVector normal;

    // Up: the rising part of the move and, for a move sideways, the step to climb over.
    const double rise = std::max(vertical, 0.0);
    const double lift = rise + (sideways ? core.stepOffset : 0.0);
    double climbed = 0;
    if (lift > 0)
    {
        const ControllerVector start = position;
        const bool hit = ControllerAdvance(controller, core, capsule, position, ControllerAdd({}, core.up, lift), groups,
                                           mask, normal);
        const double risen = ControllerDot(ControllerAdd(position, start, -1.0), core.up);
        // Reported only when the requested rise itself was cut short. With a rise of 0.1 and a
        // step of 0.5, a ceiling reached after 0.3 limits the step but sets no flag; one reached
        // after 0.05 does.
        if (hit && risen < rise)
            flags |= NXCC_COLLISION_UP;
        // The height gained for stepping alone, given back in the down sweep. In the example
        // above, 0.3 risen leaves 0.2 climbed; when even the rise was blocked it is 0.
        climbed = std::max(0.0, risen - rise);
    }

    // Sides: collide and slide.
    ControllerVector rest = side;
    for (int i = 0; i < kControllerSlideIterations && ControllerLength(rest) > minimum; ++i)
    {
        const ControllerVector start = position;
        if (!ControllerAdvance(controller, core, capsule, position, rest, groups, mask, normal))
            break;
        const ControllerVector done = ControllerAdd(position, start, -1.0);
        // Only the part not yet travelled is redirected, so sliding never adds distance to the
        // move.
        rest = ControllerAdd(rest, done, -1.0);
        const double upward = ControllerDot(normal, core.up);
        // Anything too steep to walk on counts as a wall, including overhangs, whose up component
        // is negative.
        if (upward < core.slopeLimit)
        {
            // A wall: slide along it in the plane at right angles to the up axis.
            flags |= NXCC_COLLISION_SIDES;
            // Flattening the normal keeps a steep face from turning sideways motion into climbing.
            // It must be made unit length again before the projection below.
            normal = ControllerAdd(normal, core.up, -upward);
            const double across = ControllerLength(normal);
            // A normal that points straight along the up axis has no sideways direction left to
            // slide against.
            if (!(across > 0))
                break;
            normal = ControllerAdd({}, normal, 1.0 / across);
        }
        // Removes the part that runs into the surface: a rest of (1, 1, 0) against a wall with
        // normal (-1, 0, 0) becomes (0, 1, 0).
        rest = ControllerAdd(rest, normal, -ControllerDot(rest, normal));
        // On walkable ground the normal keeps its up component, so the projection tilts the rest
        // upward. With z up, (1, 0, 0) against (-0.6, 0, 0.8) gives (0.64, 0, 0.48), and this line
        // leaves (0.64, 0, 0).
        rest = ControllerAdd(rest, core.up, -ControllerDot(rest, core.up));
    }

    // Down: the falling part of the move and the climbed step back.
    const double fall = std::max(-vertical, 0.0) + climbed;
    if (fall > 0 && ControllerAdvance(controller, core, capsule, position, ControllerAdd({}, core.up, -fall), groups,
                                      mask, normal))
        flags |= NXCC_COLLISION_DOWN;

    // This move's contacts become the ones the next move compares with; shapes that were not met
    // again drop out.
    core.touched.swap(core.touching);
    core.touching.clear();
    core.position = {position.x, position.y, position.z};
    ControllerPlaceActor(core);
}

bool ControllerPositionFinite(const NxExtendedVec3& p)
{
    return ControllerFinite(p.x) && ControllerFinite(p.y) && ControllerFinite(p.z);
}

// The comparison with 0 already refuses NaN; the second test is there for infinity.
bool ControllerSizeValid(NxF32 size)
{
    return size > 0 && std::isfinite(size);
}

// A kinematic actor with the controller's one shape; groups and masks are the caller's to set.
NxActor* ControllerCreateActor(NxScene& scene, const NxControllerDesc& desc, const PhysxControllerCore& core)
{
    NxBodyDesc body;
    body.flags |= NX_BF_KINEMATIC;
    NxActorDesc actor;
    actor.body = &body;
    actor.density = 1;
    actor.userData = desc.userData;
    actor.globalPose.t = ControllerNx({desc.position.x, desc.position.y, desc.position.z});
    // Both shape descriptors are declared outside the branches because `actor.shapes` holds a
    // pointer to one of them until createActor is called.
    NxCapsuleShapeDesc capsule;
    NxBoxShapeDesc box;
    if (desc.getType() == NX_CONTROLLER_CAPSULE)
    {
        capsule.radius = core.radius;
        capsule.height = core.height;
        // The capsule shape lies along its local y axis; stand it along the up axis.
        if (core.up.z > 0)
        {
            // A quarter turn about x that takes local y to world z. Only the four entries that
            // differ from the identity are written, so the pose must start as the identity; with y
            // up it is left alone.
            capsule.localPose.M[1][1] = 0;
            capsule.localPose.M[1][2] = -1;
            capsule.localPose.M[2][1] = 1;
            capsule.localPose.M[2][2] = 0;
        }
        else if (core.up.x > 0)
        {
            // The same idea about z: local y is taken to world x.
            capsule.localPose.M[0][0] = 0;
            capsule.localPose.M[0][1] = 1;
            capsule.localPose.M[1][0] = -1;
            capsule.localPose.M[1][1] = 0;
        }
        actor.shapes[actor.shapeCount++] = &capsule;
    }
    else
    {
        // The same numbers as the swept box uses, so the shape others meet matches the volume the
        // controller moves with.
        box.dimensions = core.extents;
        actor.shapes[actor.shapeCount++] = &box;
    }
    NxActor* made = scene.createActor(actor);
    if (made)
        PhysxMarkControllerActor(*made);
    return made;
}
}

// NaN fails every one of these range checks. The slope limit needs no test for infinity, being
// bounded on both sides.
bool NxControllerDesc::isValid() const
{
    return slopeLimit >= 0 && slopeLimit <= 1 && skinWidth >= 0 && std::isfinite(skinWidth) && stepOffset >= 0 &&
           std::isfinite(stepOffset) && ControllerPositionFinite(position);
}

bool NxBoxControllerDesc::isValid() const
{
    return NxControllerDesc::isValid() && ControllerSizeValid(extents.x) && ControllerSizeValid(extents.y) &&
           ControllerSizeValid(extents.z);
}

bool NxCapsuleControllerDesc::isValid() const
{
    return NxControllerDesc::isValid() && ControllerSizeValid(radius) && ControllerSizeValid(height);
}

NxControllerType NxController::getType() const
{
    return CoreOf(this).type;
}

// Takes effect at once rather than in the scene's step. The unnamed parameter has no effect here.
void NxController::move(const NxVec3& displacement, NxU32 activeGroups, NxF32 minDistance, NxU32& collisionFlags,
                        NxF32, const NxGroupsMask* groupsMask)
{
    ControllerMove(*this, CoreOf(this), getType() == NX_CONTROLLER_CAPSULE, displacement, activeGroups, minDistance,
                   collisionFlags, groupsMask);
}

// A teleport: nothing is swept and no callback is made. A position that isn't finite is refused
// and the old one kept.
bool NxController::setPosition(const NxExtendedVec3& position)
{
    if (!ControllerPositionFinite(position))
        return false;
    PhysxControllerCore& core = CoreOf(this);
    core.position = position;
    ControllerPlaceActor(core);
    return true;
}

const NxExtendedVec3& NxController::getPosition() const
{
    return CoreOf(this).position;
}

// No smoothing is done, so this is the same value as getPosition.
const NxExtendedVec3& NxController::getFilteredPosition() const
{
    return CoreOf(this).position;
}

const NxExtendedVec3& NxController::getDebugPosition() const
{
    return CoreOf(this).position;
}

NxActor* NxController::getActor() const
{
    return CoreOf(this).actor;
}

// A negative or non-finite offset is ignored without an error and the old one stays.
void NxController::setStepOffset(NxF32 offset)
{
    if (offset >= 0 && std::isfinite(offset))
        CoreOf(this).stepOffset = offset;
}

void NxController::setCollision(bool enabled)
{
    CoreOf(this).collision = enabled;
}

void NxController::setInteraction(NxCCTInteractionFlag flag)
{
    CoreOf(this).interaction = flag;
}

NxCCTInteractionFlag NxController::getInteraction() const
{
    return CoreOf(this).interaction;
}

// Nothing to refresh: each move sweeps the scene anew and keeps no geometry from the one before.
void NxController::reportSceneChanged() {}

NxControllerAction NxController::getLastAction() const
{
    return CoreOf(this).lastAction;
}

void* NxController::getUserData() const
{
    return CoreOf(this).userData;
}

const NxVec3& NxBoxController::getExtents() const
{
    return CoreOf(this).extents;
}

// All three sizes are checked before any is stored, so a refused call leaves the box unchanged.
bool NxBoxController::setExtents(const NxVec3& extents)
{
    if (!ControllerSizeValid(extents.x) || !ControllerSizeValid(extents.y) || !ControllerSizeValid(extents.z))
        return false;
    CoreOf(this).extents = extents;
    return true;
}

NxF32 NxCapsuleController::getRadius() const
{
    return CoreOf(this).radius;
}

bool NxCapsuleController::setRadius(NxF32 radius)
{
    if (!ControllerSizeValid(radius))
        return false;
    CoreOf(this).radius = radius;
    return true;
}

NxF32 NxCapsuleController::getHeight() const
{
    return CoreOf(this).height;
}

bool NxCapsuleController::setHeight(NxF32 height)
{
    if (!ControllerSizeValid(height))
        return false;
    CoreOf(this).height = height;
    return true;
}

NxCapsuleClimbingMode NxCapsuleController::getClimbingMode() const
{
    return CoreOf(this).climbing;
}

NxU32 NxControllerManager::getNbControllers() const
{
    return static_cast<NxU32>(static_cast<const PhysxControllerManagerImpl*>(this)->controllers.size());
}

// Indices are not stable: releasing a controller moves the later ones down by one. An index past
// the end gives null.
NxController* NxControllerManager::getController(NxU32 index)
{
    auto& controllers = ControllerManagerOf(this).controllers;
    return index < controllers.size() ? controllers[index] : nullptr;
}

// Builds the controller in a block from the manager's allocator. Any failure gives null and leaves
// the list as it was.
NxController* NxControllerManager::createController(NxScene* scene, const NxControllerDesc& desc)
{
    PhysxControllerManagerImpl& manager = ControllerManagerOf(this);
    if (!scene || !desc.isValid())
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "createController: invalid descriptor");
        return nullptr;
    }
    const bool capsule = desc.getType() == NX_CONTROLLER_CAPSULE;
    void* block = PhysxLayerAllocate(manager.allocator, capsule ? sizeof(PhysxCapsuleControllerImpl)
                                                                : sizeof(PhysxBoxControllerImpl));
    if (!block)
        return nullptr;
    NxController* controller = nullptr;
    PhysxControllerCore* core = nullptr;
    if (capsule)
    {
        auto* made = new (block) PhysxCapsuleControllerImpl();
        // The descriptor's type decides the cast, so a descriptor that answers
        // NX_CONTROLLER_CAPSULE must really be a capsule descriptor, and likewise for the box.
        const auto& capsuleDesc = static_cast<const NxCapsuleControllerDesc&>(desc);
        made->core.radius = capsuleDesc.radius;
        made->core.height = capsuleDesc.height;
        made->core.climbing = capsuleDesc.climbingMode;
        controller = made;
        core = &made->core;
    }
    else
    {
        auto* made = new (block) PhysxBoxControllerImpl();
        made->core.extents = static_cast<const NxBoxControllerDesc&>(desc).extents;
        controller = made;
        core = &made->core;
    }
    core->manager = &manager;
    core->type = desc.getType();
    core->scene = scene;
    core->position = desc.position;
    core->up = ControllerUpOf(desc.upDirection);
    core->slopeLimit = desc.slopeLimit;
    core->skinWidth = desc.skinWidth;
    core->stepOffset = desc.stepOffset;
    core->callback = desc.callback;
    core->interaction = desc.interactionFlag;
    core->userData = desc.userData;
    // Must come after the size and up axis are set, as the actor's shape is built from the core.
    core->actor = ControllerCreateActor(*scene, desc, *core);
    if (!core->actor)
    {
        // Objects built in place need their destructor called by hand, on the concrete type,
        // before the block goes back to the allocator.
        if (capsule)
            static_cast<PhysxCapsuleControllerImpl*>(controller)->~PhysxCapsuleControllerImpl();
        else
            static_cast<PhysxBoxControllerImpl*>(controller)->~PhysxBoxControllerImpl();
        PhysxLayerFree(manager.allocator, block);
        return nullptr;
    }
    // Added last, so the list never receives a controller whose actor could not be made.
    manager.controllers.push_back(controller);
    return controller;
}

void NxControllerManager::releaseController(NxController& controller)
{
    PhysxControllerManagerImpl& manager = ControllerManagerOf(this);
    // A controller this manager doesn't hold is left alone; the search compares addresses and
    // reads nothing from it.
    const auto found = std::find(manager.controllers.begin(), manager.controllers.end(), &controller);
    if (found == manager.controllers.end())
        return;
    PhysxControllerCore& core = CoreOf(&controller);
    const NxControllerType type = core.type;
    // The scene is used here, so it must still exist when its controllers are released.
    if (core.actor && core.scene)
        core.scene->releaseActor(*core.actor);
    manager.controllers.erase(found);
    if (type == NX_CONTROLLER_CAPSULE)
        static_cast<PhysxCapsuleControllerImpl&>(controller).~PhysxCapsuleControllerImpl();
    else
        static_cast<PhysxBoxControllerImpl&>(controller).~PhysxBoxControllerImpl();
    // Frees by the base object's address, which has to equal the allocated block; NxController
    // must therefore stay at the very start of both Impl types.
    PhysxLayerFree(manager.allocator, &controller);
}

// Only counts the call; controllers have already moved when `move` returned.
void NxControllerManager::updateControllers()
{
    ++ControllerManagerOf(this).updates;
}

NxU32 NxControllerManager::getUpdateCount() const
{
    return static_cast<const PhysxControllerManagerImpl*>(this)->updates;
}

// releaseController erases from the list, so the list is read afresh each time round instead of
// being iterated. Taking the last one means no others need shifting.
void NxControllerManager::purgeControllers()
{
    while (!ControllerManagerOf(this).controllers.empty())
        releaseController(*ControllerManagerOf(this).controllers.back());
}

// Gives null without an allocator or when the allocation fails.
NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator)
{
    PhysxLayerJournal("NxCreateControllerManager");
    void* block = allocator ? PhysxLayerAllocate(allocator, sizeof(PhysxControllerManagerImpl)) : nullptr;
    if (!block)
        return nullptr;
    return new (block) PhysxControllerManagerImpl(allocator);
}

void NxReleaseControllerManager(NxControllerManager* manager)
{
    if (!manager)
        return;
    PhysxLayerJournal("NxReleaseControllerManager");
    PhysxControllerManagerImpl& impl = ControllerManagerOf(manager);
    // Controllers go first, while the manager still has the list and allocator that releasing them
    // uses. Their scenes must still be alive at this point.
    manager->purgeControllers();
    // Copied out because the member is gone once the destructor has run, and the block has still
    // to be freed.
    NxUserAllocator* allocator = impl.allocator;
    impl.~PhysxControllerManagerImpl();
    PhysxLayerFree(allocator, &impl);
}
