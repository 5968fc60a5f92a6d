// The SDK layer's joints over Bullet constraints; what is solved and how is told in PhysxJoints.h.

#include "platform/physx/PhysxDynamicsImpl.h"
#include "platform/win32/Trace.h"

#include <algorithm>
#include <cmath>
#include <string>

// A joint's state beside its SDK view: its own copy of the descriptor it was made from (the
// joint's state is that descriptor), the constraint built from it and whether it still acts.
struct PhysxJointCore
{
    // The scene's joint list holds PhysxJointCore pointers and deletes through them, so the
    // destructor must be virtual for the descriptor and the SDK view in PhysxJointOf to be
    // destroyed too.
    virtual ~PhysxJointCore() = default;
    virtual NxJointDesc& Desc() = 0;
    virtual NxJoint& View() = 0;

    NxScene* scene = nullptr;
    PhysxDynamics* dynamics = nullptr;
    // Null while nothing acts: the joint is broken, or its kind has no constraint. When set, it
    // has been added to the world, so it has to leave through JointRemoveConstraint and not by a
    // plain reset.
    std::unique_ptr<btGeneric6DofConstraint> constraint;
    NxJointState state = NX_JS_SIMULATING;
    // Backs the name pointer of the stored descriptor. Whenever this string is assigned, that
    // pointer has to be taken again, because the buffer may have moved.
    std::string name;
};

namespace
{
// Joins the SDK's view of one joint kind and the layer's core in a single object. Callers hold the
// NxJoint side, the scene's list holds the core side, and Desc and View lead from the core to the
// typed parts.
template <class JointView, class JointDesc>
struct PhysxJointOf final : JointView, PhysxJointCore
{
    explicit PhysxJointOf(const JointDesc& from) : desc(from) {}
    NxJointDesc& Desc() override { return desc; }
    NxJoint& View() override { return *this; }
    JointDesc desc;
};

// NxJoint and PhysxJointCore are sibling bases with no relation of their own, so the step from one
// to the other needs a dynamic_cast through the complete object. The const_cast lets the const
// getters and the setters share this one path.
PhysxJointCore& JointCoreOf(const NxJoint& joint)
{
    // Every NxJoint the layer hands out is a PhysxJointOf.
    return *dynamic_cast<PhysxJointCore*>(const_cast<NxJoint*>(&joint));
}

// The cast to the concrete descriptor is unchecked: JointDesc must be the type the joint was made
// with. The callers meet this by being members of the matching view type.
template <class JointDesc>
JointDesc& JointDescOf(const NxJoint& joint)
{
    return static_cast<JointDesc&>(JointCoreOf(joint).Desc());
}

bool JointUnit(const NxVec3& v)
{
    // The tolerance is on the squared length, which saves a root: a length of 1.04 gives 1.0816
    // and passes, 1.05 gives 1.1025 and fails. A zero vector fails, and so does a NaN, since its
    // comparison is false.
    return std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0f) <= 0.1f;
}

NxReal JointDot(const NxVec3& a, const NxVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A null end stands for the world and is accepted. Otherwise the pointer must be in this scene's
// actor list, which keeps a joint from tying bodies of two different Bullet worlds.
bool JointActorTaken(const NxActor* actor, const PhysxDynamics& dynamics)
{
    return !actor || std::find(dynamics.actors.begin(), dynamics.actors.end(), actor) != dynamics.actors.end();
}

// The joint frame on one end: x the axis, y the normal made orthogonal to it, z their cross
// product, at the anchor.
btTransform JointFrame(const NxJointDesc& desc, int end)
{
    // Validity lets the normal lean slightly towards the axis, so the axis is kept and the normal
    // corrected. With axis (1, 0, 0) and normal (0.1, 1, 0), z becomes (0, 0, 1) and y becomes (0,
    // 1, 0).
    btVector3 x = DynamicsVector(desc.localAxis[end]).normalized();
    btVector3 y = DynamicsVector(desc.localNormal[end]);
    btVector3 z = x.cross(y).normalized();
    y = z.cross(x);
    // btMatrix3x3 takes its elements row by row, so x, y and z are spread over the rows to end up
    // as the columns of the basis.
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, DynamicsVector(desc.localAnchor[end]));
}

// Bullet's six-degree-of-freedom limits: low == high locks an axis, low > high frees it.
struct JointLimits
{
    // Zero in both bounds means that a joint starts with all six axes locked, and each kind then
    // opens what it allows. Axis 0 is the joint axis, 1 the normal and 2 their cross product.
    btVector3 linearLow{0, 0, 0};
    btVector3 linearHigh{0, 0, 0};
    btVector3 angularLow{0, 0, 0};
    btVector3 angularHigh{0, 0, 0};
    void FreeLinear(int axis) { linearLow[axis] = 1, linearHigh[axis] = -1; }
    void FreeAngular(int axis) { angularLow[axis] = 1, angularHigh[axis] = -1; }
    void Angular(int axis, NxReal low, NxReal high) { angularLow[axis] = low, angularHigh[axis] = high; }
};

// A locked axis needs no work, as the limits start locked. Limited gives the range from -reach to
// reach on this axis alone, and any other motion value frees it.
void JointD6Linear(JointLimits& limits, int axis, NxD6JointMotion motion, NxReal reach)
{
    if (motion == NX_D6JOINT_MOTION_LIMITED)
        limits.linearLow[axis] = -reach, limits.linearHigh[axis] = reach;
    else if (motion != NX_D6JOINT_MOTION_LOCKED)
        limits.FreeLinear(axis);
}

void JointD6Angular(JointLimits& limits, int axis, NxD6JointMotion motion, NxReal low, NxReal high)
{
    if (motion == NX_D6JOINT_MOTION_LIMITED)
        limits.Angular(axis, low, high);
    else if (motion != NX_D6JOINT_MOTION_LOCKED)
        limits.FreeAngular(axis);
}

// False for the kinds the collision library has no constraint for.
bool JointKindLimits(const NxJointDesc& desc, JointLimits& limits)
{
    // Fills in limits that start out fully locked, so a fixed joint has nothing to change and the
    // other kinds list just their freedoms.
    switch (desc.getType())
    {
    case NX_JOINT_FIXED:
        return true;
    case NX_JOINT_SPHERICAL:
    {
        const auto& spherical = static_cast<const NxSphericalJointDesc&>(desc);
        // All three angles are freed first and the enabled limits then narrow them again, so this
        // order matters. Twist turns about axis 0, and swing gets the same symmetric range on axes
        // 1 and 2, each limited by itself.
        for (int axis = 0; axis < 3; ++axis)
            limits.FreeAngular(axis);
        if (spherical.flags & NX_SJF_TWIST_LIMIT_ENABLED)
            limits.Angular(0, spherical.twistLimit.low.value, spherical.twistLimit.high.value);
        if (spherical.flags & NX_SJF_SWING_LIMIT_ENABLED)
            for (int axis = 1; axis < 3; ++axis)
                limits.Angular(axis, -spherical.swingLimit.value, spherical.swingLimit.value);
        return true;
    }
    case NX_JOINT_REVOLUTE:
    {
        const auto& revolute = static_cast<const NxRevoluteJointDesc&>(desc);
        if (revolute.flags & NX_RJF_LIMIT_ENABLED)
            limits.Angular(0, revolute.limit.low.value, revolute.limit.high.value);
        else
            limits.FreeAngular(0);
        return true;
    }
    case NX_JOINT_CYLINDRICAL:
        limits.FreeLinear(0);
        limits.FreeAngular(0);
        return true;
    case NX_JOINT_PRISMATIC:
        limits.FreeLinear(0);
        return true;
    case NX_JOINT_POINT_ON_LINE:
        limits.FreeLinear(0);
        for (int axis = 0; axis < 3; ++axis)
            limits.FreeAngular(axis);
        return true;
    // The joint axis is the plane's normal here: axis 0 stays locked while the point slides along
    // 1 and 2. The point-on-line case is the reverse, sliding along axis 0 with 1 and 2 locked.
    case NX_JOINT_POINT_IN_PLANE:
        limits.FreeLinear(1);
        limits.FreeLinear(2);
        for (int axis = 0; axis < 3; ++axis)
            limits.FreeAngular(axis);
        return true;
    case NX_JOINT_D6:
    {
        const auto& d6 = static_cast<const NxD6JointDesc&>(desc);
        // One linear limit serves all three directions, applied to each limited axis separately.
        // With a reach of 2, each such axis runs from -2 to 2.
        const NxReal reach = d6.linearLimit.value;
        JointD6Linear(limits, 0, d6.xMotion, reach);
        JointD6Linear(limits, 1, d6.yMotion, reach);
        JointD6Linear(limits, 2, d6.zMotion, reach);
        JointD6Angular(limits, 0, d6.twistMotion, d6.twistLimit.low.value, d6.twistLimit.high.value);
        JointD6Angular(limits, 1, d6.swing1Motion, -d6.swing1Limit.value, d6.swing1Limit.value);
        JointD6Angular(limits, 2, d6.swing2Motion, -d6.swing2Limit.value, d6.swing2Limit.value);
        return true;
    }
    // Distance and pulley joints end here. They still exist, count in getNbJoints and keep their
    // descriptor, but have no constraint in the world.
    default:
        return false;
    }
}

btRigidBody& JointBody(PhysxDynamics& dynamics, NxActor* actor)
{
    if (actor)
        return *static_cast<PhysxActorImpl*>(actor)->body;
    // Made on first need and then shared by the scene's joints. Its transform is the identity, so
    // the anchor, axis and normal of a null end are read as world coordinates.
    if (!dynamics.worldBody)
        dynamics.worldBody = std::make_unique<btRigidBody>(0, nullptr, nullptr);
    return *dynamics.worldBody;
}

// Bullet's removeConstraint also updates both bodies' lists of constraints, so the two bodies must
// still be alive here. The constraint has to leave the world before it is freed, or the world
// would keep a dangling pointer.
void JointRemoveConstraint(PhysxJointCore& joint)
{
    if (joint.constraint)
        joint.dynamics->world->removeConstraint(joint.constraint.get());
    joint.constraint.reset();
}

// Constraints are not edited in place: every change to the descriptor ends in a call here, which
// drops the old constraint and makes a new one from the stored descriptor. A broken joint stays
// without one, since its state is tested after the removal.
void JointBuildConstraint(PhysxJointCore& joint)
{
    JointRemoveConstraint(joint);
    const NxJointDesc& desc = joint.Desc();
    JointLimits limits;
    if (joint.state != NX_JS_SIMULATING || !JointKindLimits(desc, limits))
        return;
    // The last argument makes the linear limits count in the frame of the first end, so sliding
    // directions follow actor[0], or stay fixed in the world when that end is null.
    joint.constraint = std::make_unique<btGeneric6DofConstraint>(JointBody(*joint.dynamics, desc.actor[0]),
                                                                 JointBody(*joint.dynamics, desc.actor[1]),
                                                                 JointFrame(desc, 0), JointFrame(desc, 1), true);
    btGeneric6DofConstraint& constraint = *joint.constraint;
    constraint.setLinearLowerLimit(limits.linearLow);
    constraint.setLinearUpperLimit(limits.linearHigh);
    constraint.setAngularLowerLimit(limits.angularLow);
    constraint.setAngularUpperLimit(limits.angularHigh);
    if (desc.getType() == NX_JOINT_REVOLUTE)
    {
        const auto& revolute = static_cast<const NxRevoluteJointDesc&>(desc);
        if (revolute.flags & NX_RJF_MOTOR_ENABLED)
        {
            btRotationalLimitMotor* motor = constraint.getRotationalLimitMotor(0);
            motor->m_enableMotor = true;
            motor->m_targetVelocity = revolute.motor.velTarget;
            motor->m_maxMotorForce = revolute.motor.maxForce;
        }
    }
    NxReal step = 1.0f / 60.0f;
    NxU32 iterations = 0;
    NxTimeStepMethod method = NX_TIMESTEP_FIXED;
    joint.scene->getTiming(step, iterations, method);
    // Bullet has one breaking impulse per constraint, so the smaller of the two limits decides. An
    // impulse is force times step time: a maxForce of 600 and a maxTorque of 1200 at a step of
    // 1/60 give a threshold of 10. With both at NX_MAX_F32 no threshold is set. The step length is
    // the one in force at the time of building.
    const NxReal limit = std::min(desc.maxForce, desc.maxTorque);
    if (limit < NX_MAX_F32)
        constraint.setBreakingImpulseThreshold(limit * step);
    // Bullet's flag asks whether to disable collisions between the linked bodies, the opposite
    // sense of the SDK flag, hence the negation.
    joint.dynamics->world->addConstraint(joint.constraint.get(), !(desc.jointFlags & NX_JF_COLLISION_ENABLED));
    // Bullet does not solve for sleeping bodies, so both ends are woken to let the new or changed
    // constraint take hold.
    for (NxActor* actor : desc.actor)
        if (actor)
            actor->wakeUp();
}

// Copies the whole concrete descriptor into the joint. The cast relies on the type having been
// picked by getType, as JointMakeOfKind does.
template <class JointView, class JointDesc>
PhysxJointCore* JointMake(const NxJointDesc& desc)
{
    return new PhysxJointOf<JointView, JointDesc>(static_cast<const JointDesc&>(desc));
}

PhysxJointCore* JointMakeOfKind(const NxJointDesc& desc)
{
    switch (desc.getType())
    {
    case NX_JOINT_PRISMATIC:
        return JointMake<NxPrismaticJoint, NxPrismaticJointDesc>(desc);
    case NX_JOINT_REVOLUTE:
        return JointMake<NxRevoluteJoint, NxRevoluteJointDesc>(desc);
    case NX_JOINT_CYLINDRICAL:
        return JointMake<NxCylindricalJoint, NxCylindricalJointDesc>(desc);
    case NX_JOINT_SPHERICAL:
        return JointMake<NxSphericalJoint, NxSphericalJointDesc>(desc);
    case NX_JOINT_POINT_ON_LINE:
        return JointMake<NxPointOnLineJoint, NxPointOnLineJointDesc>(desc);
    case NX_JOINT_POINT_IN_PLANE:
        return JointMake<NxPointInPlaneJoint, NxPointInPlaneJointDesc>(desc);
    case NX_JOINT_DISTANCE:
        return JointMake<NxDistanceJoint, NxDistanceJointDesc>(desc);
    case NX_JOINT_PULLEY:
        return JointMake<NxPulleyJoint, NxPulleyJointDesc>(desc);
    case NX_JOINT_FIXED:
        return JointMake<NxFixedJoint, NxFixedJointDesc>(desc);
    case NX_JOINT_D6:
        return JointMake<NxD6Joint, NxD6JointDesc>(desc);
    }
    return nullptr;
}

// A descriptor the joint may take: valid, its actors this scene's.
bool JointDescTaken(const NxJointDesc& desc, const PhysxDynamics* dynamics)
{
    // The null test comes first because the actor checks read the dynamics' actor list. A scene
    // without dynamics thus refuses each descriptor.
    return dynamics && desc.isValid() && JointActorTaken(desc.actor[0], *dynamics) &&
           JointActorTaken(desc.actor[1], *dynamics);
}

template <class JointDesc>
bool JointLoad(const NxJoint& joint, const JointDesc& desc)
{
    // A refused descriptor leaves the joint as it was. An accepted one replaces everything,
    // including the actors, and sets a broken joint simulating again.
    PhysxJointCore& core = JointCoreOf(joint);
    if (!JointDescTaken(desc, core.dynamics))
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "joint descriptor not valid");
        return false;
    }
    static_cast<JointDesc&>(core.Desc()) = desc;
    // The copied descriptor still points at the caller's name, so the text is copied and the
    // pointer redirected to the joint's own string, in that order.
    core.name = desc.name ? desc.name : "";
    core.Desc().name = core.name.c_str();
    const_cast<NxJoint&>(joint).userData = desc.userData;
    core.state = NX_JS_SIMULATING;
    JointBuildConstraint(core);
    return true;
}

template <class JointDesc>
void JointSave(const NxJoint& joint, JointDesc& desc)
{
    desc = JointDescOf<JointDesc>(joint);
    // Callers can write userData on the joint itself at any time, so the stored copy may be out of
    // date and the joint's value wins. The saved name points into the joint and lasts until the
    // joint is reloaded or released.
    desc.userData = joint.userData;
}
}

// ---- Validity

bool NxJointDesc::isValid() const
{
    // At least one end must be an actor, and a body cannot be joined to itself. Null is the only
    // way to name a fixed end, as the loop below refuses actors that are not dynamic.
    if (actor[0] == actor[1] || (!actor[0] && !actor[1]))
        return false;
    for (const NxActor* end : actor)
        if (end && !end->isDynamic())
            return false;
    // JointFrame depends on this: the cross product of axis and normal is normalized there, which
    // would fail for parallel vectors.
    for (int end = 0; end < 2; ++end)
        if (!JointUnit(localAxis[end]) || !JointUnit(localNormal[end]) ||
            std::fabs(JointDot(localAxis[end], localNormal[end])) > 0.1f)
            return false;
    return maxForce > 0 && maxTorque > 0 && solverExtrapolationFactor >= 0.5f && solverExtrapolationFactor <= 2.0f;
}

bool NxSphericalJointDesc::isValid() const
{
    return JointUnit(swingAxis) && projectionDistance >= 0 && twistLimit.isValid() && swingLimit.isValid() &&
           twistSpring.isValid() && swingSpring.isValid() && jointSpring.isValid() && NxJointDesc::isValid();
}

bool NxRevoluteJointDesc::isValid() const
{
    return projectionDistance >= 0 && projectionAngle >= 0 && limit.isValid() && motor.isValid() &&
           spring.isValid() && NxJointDesc::isValid();
}

bool NxDistanceJointDesc::isValid() const
{
    return minDistance >= 0 && maxDistance >= minDistance && spring.isValid() && NxJointDesc::isValid();
}

bool NxPulleyJointDesc::isValid() const
{
    return distance >= 0 && stiffness >= 0 && ratio >= 0 && motor.isValid() && NxJointDesc::isValid();
}

bool NxD6JointDesc::isValid() const
{
    const NxJointDriveDesc* drives[] = {&xDrive, &yDrive, &zDrive, &swingDrive, &twistDrive, &slerpDrive};
    for (const NxJointDriveDesc* drive : drives)
        if (!drive->isValid())
            return false;
    return linearLimit.isValid() && swing1Limit.isValid() && swing2Limit.isValid() && twistLimit.isValid() &&
           projectionDistance >= 0 && projectionAngle >= 0 && gearRatio >= 0 && NxJointDesc::isValid();
}

// ---- The scene's joints

NxJoint* NxScene::createJoint(const NxJointDesc& desc)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    if (!JointDescTaken(desc, dynamics))
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "joint descriptor not valid");
        return nullptr;
    }
    // The unique_ptr owns the joint until release at the end, when ownership passes to the scene's
    // list. An unknown kind gives null.
    std::unique_ptr<PhysxJointCore> joint(JointMakeOfKind(desc));
    if (!joint)
        return nullptr;
    joint->scene = this;
    joint->dynamics = dynamics;
    joint->name = desc.name ? desc.name : "";
    joint->Desc().name = joint->name.c_str();
    joint->View().userData = desc.userData;
    JointBuildConstraint(*joint);
    dynamics->joints.push_back(joint.get());
    // A test of the program sees which bodies its models' joints hold together.
    static constexpr const char* kKinds[] = {"prismatic", "revolute",  "cylindrical", "spherical", "point on line",
                                             "point in plane", "distance", "pulley", "fixed", "six-axis"};
    const auto nameOf = [](const NxActor* actor) {
        const std::string& name = actor ? static_cast<const PhysxActorImpl*>(actor)->name : std::string();
        return actor ? (name.empty() ? std::string("an unnamed actor") : name) : std::string("the world");
    };
    // The type's number indexes the name table, so the table must keep the order of the
    // NxJointType values. A number past its end is traced as plain "joint".
    const NxU32 kind = desc.getType();
    Win32::TraceEvent("physx", std::string("joint created: ") + (kind < std::size(kKinds) ? kKinds[kind] : "joint") +
                                   ", " + nameOf(desc.actor[0]) + " to " + nameOf(desc.actor[1]));
    return &joint.release()->View();
}

void NxScene::releaseJoint(NxJoint& joint)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    PhysxJointCore* core = &JointCoreOf(joint);
    // The search compares addresses, so a joint of another scene is refused. The empty iterator
    // just gives the expression a value when there are no dynamics, and the test below does not
    // read it then.
    const auto found = dynamics ? std::find(dynamics->joints.begin(), dynamics->joints.end(), core)
                                : std::vector<PhysxJointCore*>::iterator();
    if (!dynamics || found == dynamics->joints.end())
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "the joint is not one of this scene's");
        return;
    }
    dynamics->joints.erase(found);
    JointRemoveConstraint(*core);
    delete core;
}

NxU32 NxScene::getNbJoints() const
{
    const PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    return dynamics ? static_cast<NxU32>(dynamics->joints.size()) : 0;
}

// Has to run while the actor's body still exists, because removing a constraint touches both
// bodies. The joints stay in the list until they are released.
void PhysxJointsForgetActor(PhysxDynamics& dynamics, const NxActor* actor)
{
    for (PhysxJointCore* joint : dynamics.joints)
    {
        NxJointDesc& desc = joint->Desc();
        if (desc.actor[0] != actor && desc.actor[1] != actor)
            continue;
        JointRemoveConstraint(*joint);
        for (NxActor*& end : desc.actor)
            if (end == actor)
                end = nullptr;
        // A null end means the world to JointBody. Without the broken state, a later setBreakable
        // would rebuild the joint and pin the remaining actor to the world.
        joint->state = NX_JS_BROKEN;
    }
}

void PhysxJointsAfterStep(PhysxDynamics& dynamics)
{
    // Bullet's solver disables a constraint whose impulse reached the breaking threshold, and that
    // is how a break is noticed. The joint itself lives on with the state NX_JS_BROKEN, which
    // getState returns.
    for (PhysxJointCore* joint : dynamics.joints)
        if (joint->constraint && !joint->constraint->isEnabled())
        {
            JointRemoveConstraint(*joint);
            joint->state = NX_JS_BROKEN;
        }
}

// The constraints leave the world before the joints are deleted, and this must happen while the
// world and the actors' bodies still exist.
void PhysxJointsRelease(PhysxDynamics& dynamics)
{
    for (PhysxJointCore* joint : dynamics.joints)
    {
        JointRemoveConstraint(*joint);
        delete joint;
    }
    dynamics.joints.clear();
}

// ---- Joints

NxJointType NxJoint::getType() const
{
    return JointCoreOf(*this).Desc().getType();
}

NxScene& NxJoint::getScene() const
{
    return *JointCoreOf(*this).scene;
}

void NxJoint::getActors(NxActor** actor1, NxActor** actor2) const
{
    // Either pointer may be null when the caller wants one end. A null result means the world, or
    // an actor that has since been released.
    const NxJointDesc& desc = JointCoreOf(*this).Desc();
    if (actor1)
        *actor1 = desc.actor[0];
    if (actor2)
        *actor2 = desc.actor[1];
}

NxJointState NxJoint::getState() const
{
    return JointCoreOf(*this).state;
}

void NxJoint::setBreakable(NxReal maxForce, NxReal maxTorque)
{
    PhysxJointCore& core = JointCoreOf(*this);
    // Written as negated comparisons so that a NaN is refused along with zero and negative values.
    if (!(maxForce > 0) || !(maxTorque > 0))
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "break force and torque must be above 0");
        return;
    }
    core.Desc().maxForce = maxForce;
    core.Desc().maxTorque = maxTorque;
    // The breaking threshold is set while building, so new limits need a rebuild. On a broken
    // joint they are stored but do not bring it back.
    JointBuildConstraint(core);
}

void NxJoint::getBreakable(NxReal& maxForce, NxReal& maxTorque) const
{
    const NxJointDesc& desc = JointCoreOf(*this).Desc();
    maxForce = desc.maxForce;
    maxTorque = desc.maxTorque;
}

const char* NxJoint::getName() const
{
    return JointCoreOf(*this).name.c_str();
}

// Defines, for one kind, the checked downcast and the two descriptor transfers. The downcast
// compares the stored type first, which makes the static_cast valid, and gives null for another
// kind.
#define QM_PHYSX_JOINT_VIEW(Kind, Type)                                                                \
    Nx##Kind##Joint* NxJoint::is##Kind##Joint()                                                        \
    {                                                                                                  \
        return getType() == Type ? static_cast<Nx##Kind##Joint*>(this) : nullptr;                      \
    }                                                                                                  \
    void Nx##Kind##Joint::saveToDesc(Nx##Kind##JointDesc& desc) const                                  \
    {                                                                                                  \
        JointSave(*this, desc);                                                                        \
    }                                                                                                  \
    bool Nx##Kind##Joint::loadFromDesc(const Nx##Kind##JointDesc& desc)                                \
    {                                                                                                  \
        return JointLoad(*this, desc);                                                                 \
    }
QM_PHYSX_JOINT_VIEW(Fixed, NX_JOINT_FIXED)
QM_PHYSX_JOINT_VIEW(Spherical, NX_JOINT_SPHERICAL)
QM_PHYSX_JOINT_VIEW(Revolute, NX_JOINT_REVOLUTE)
QM_PHYSX_JOINT_VIEW(Cylindrical, NX_JOINT_CYLINDRICAL)
QM_PHYSX_JOINT_VIEW(Distance, NX_JOINT_DISTANCE)
QM_PHYSX_JOINT_VIEW(PointInPlane, NX_JOINT_POINT_IN_PLANE)
QM_PHYSX_JOINT_VIEW(PointOnLine, NX_JOINT_POINT_ON_LINE)
QM_PHYSX_JOINT_VIEW(Prismatic, NX_JOINT_PRISMATIC)
QM_PHYSX_JOINT_VIEW(Pulley, NX_JOINT_PULLEY)
QM_PHYSX_JOINT_VIEW(D6, NX_JOINT_D6)
#undef QM_PHYSX_JOINT_VIEW

void NxRevoluteJoint::getLimits(NxJointLimitPairDesc& pair) const
{
    pair = JointDescOf<NxRevoluteJointDesc>(*this).limit;
}

void NxRevoluteJoint::setLimits(const NxJointLimitPairDesc& pair)
{
    if (!pair.isValid())
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "revolute limits not valid");
        return;
    }
    // The pair is stored in any case, but the rebuilt constraint uses it only if the descriptor
    // has NX_RJF_LIMIT_ENABLED. Otherwise the axis stays free.
    JointDescOf<NxRevoluteJointDesc>(*this).limit = pair;
    JointBuildConstraint(JointCoreOf(*this));
}

NxReal NxRevoluteJoint::getAngle() const
{
    PhysxJointCore& core = JointCoreOf(*this);
    if (!core.constraint)
        return 0;
    // getAngle just returns the value of the last calculation, so the transforms are worked out
    // again from the bodies' present poses. A joint without a constraint answers 0.
    core.constraint->calculateTransforms();
    return core.constraint->getAngle(0);
}
