/*
 * Collects the reader's calls into physics prototypes and hangs them on nodes of a model's tree.
 * One body, one shape and one joint can be pending at a time: the type call makes the shape or
 * joint, the value calls fill it, and EndShape or EndJoint moves it into the pending body.
 * EndCollisionObject then moves the body onto the node at the top of the node stack, so it has to
 * come before that node's EndNode. A value that arrives before its type call, or after the end
 * call, finds no object and is dropped without a report.
 */
#include "physics/PHYToBlueprintBuilder.h"

#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/MemoryStream.h"

#include <cstring>
#include <new>

namespace GraphicsStructures
{
namespace
{
// The joint kinds as the asset numbers them.
enum PhyJointKind : int32_t
{
    // These numbers are compared with the raw value from the asset, so changing one changes which
    // class a file's joint becomes: 8 makes a revolute joint. They also have to stay paired with
    // the classes in PhyMakeJoint, because JointOfKind casts on the strength of the number alone.
    kPhyCylindrical = 0,
    kPhyD6 = 1,
    kPhyDistance = 2,
    kPhyFixed = 3,
    kPhyPointInPlane = 4,
    kPhyPointOnLine = 5,
    kPhyPrismatic = 6,
    kPhyPulley = 7,
    kPhyRevolute = 8,
    kPhySpherical = 9,
};

// A failed allocation gives null instead of an exception, and the callers treat null as "nothing
// pending" and ignore the values that follow.
template <class T>
std::unique_ptr<T> PhyMake()
{
    return std::unique_ptr<T>(new (std::nothrow) T());
}

// Shape kinds need no table of their own here: the asset's number is matched directly against
// ShapePrototype's constants. Each case must build the class that ShapeOfKind is later asked for
// under the same constant. An unknown number gives null.
std::unique_ptr<Physics::ShapePrototype> PhyMakeShape(int32_t kind)
{
    switch (kind)
    {
    case Physics::ShapePrototype::kSphere: return PhyMake<Physics::SphereShapePrototype>();
    case Physics::ShapePrototype::kBox: return PhyMake<Physics::BoxShapePrototype>();
    case Physics::ShapePrototype::kCapsule: return PhyMake<Physics::CapsuleShapePrototype>();
    case Physics::ShapePrototype::kConvex: return PhyMake<Physics::ConvexShapePrototype>();
    case Physics::ShapePrototype::kMesh: return PhyMake<Physics::MeshShapePrototype>();
    default: return nullptr;
    }
}

// The joint counterpart of PhyMakeShape, matched against PhyJointKind. A number outside 0 to 9
// gives null, and the joint's values are then ignored up to the next SetJointType.
std::unique_ptr<Physics::JointPrototype> PhyMakeJoint(int32_t kind)
{
    switch (kind)
    {
    case kPhyCylindrical: return PhyMake<Physics::CylindricalJointPrototype>();
    case kPhyD6: return PhyMake<Physics::D6JointPrototype>();
    case kPhyDistance: return PhyMake<Physics::DistanceJointPrototype>();
    case kPhyFixed: return PhyMake<Physics::FixedJointPrototype>();
    case kPhyPointInPlane: return PhyMake<Physics::PointInPlaneJointPrototype>();
    case kPhyPointOnLine: return PhyMake<Physics::PointOnLineJointPrototype>();
    case kPhyPrismatic: return PhyMake<Physics::PrismaticJointPrototype>();
    case kPhyPulley: return PhyMake<Physics::PulleyJointPrototype>();
    case kPhyRevolute: return PhyMake<Physics::RevoluteJointPrototype>();
    case kPhySpherical: return PhyMake<Physics::SphericalJointPrototype>();
    default: return nullptr;
    }
}

// The asset delivers limits and springs as plain vectors. These helpers fill the structs by
// position, so the order of the fields in JointLimit, JointSpring and JointSoftLimit decides what
// x, y, z and w mean.
Physics::JointLimit PhyLimit(const Math::Vector3f& v) { return Physics::JointLimit{v.x, v.y, v.z}; }
Physics::JointSpring PhySpring(const Math::Vector3f& v) { return Physics::JointSpring{v.x, v.y, v.z}; }
Physics::JointSoftLimit PhySoftLimit(const Math::Vector4f& v) { return Physics::JointSoftLimit{v.x, v.y, v.z, v.w}; }
Physics::JointMotor PhyMotor(float velocity, float force, int32_t freeSpin)
{
    // The flag is reduced to 0 or 1 before it is narrowed to a byte. A plain cast would keep only
    // the low eight bits and turn 256 into 0, that is, into "off".
    return Physics::JointMotor{velocity, force, static_cast<uint8_t>(freeSpin != 0 ? 1 : 0)};
}

// Derives the capsule's own offset from its size: the centre is raised along z by the radius plus
// half the height. Radius 0.5 and height 2 give 0.5 + 1 = 1.5. The result depends on both fields,
// so it must be computed again whenever either changes.
void PhyPlaceCapsule(Physics::CapsuleShapePrototype& capsule)
{
    capsule.intrinsicTranslation = Math::Vector4f(0.0f, 0.0f, capsule.radius + capsule.height / 2.0f, 1.0f);
}
}

// Constructor and destructor are defined here, not in the header, because the header only
// forward-declares the prototype classes, and a unique_ptr member needs the complete class to
// delete its object.
PHYToBlueprintBuilder::PHYToBlueprintBuilder() = default;
PHYToBlueprintBuilder::~PHYToBlueprintBuilder() = default;

// The cast is unchecked; comparing the stored kind is what makes it valid. The caller must
// therefore pass the number that PhyMakeJoint pairs with Joint. Defining the template in this
// source file is enough as long as it is used only here.
template <class Joint>
Joint* PHYToBlueprintBuilder::JointOfKind(int32_t assetKind)
{
    return m_joint && m_jointKind == assetKind ? static_cast<Joint*>(m_joint.get()) : nullptr;
}

// Works as JointOfKind does, with ShapePrototype's constants as the kinds. The kind is stored only
// when the shape was really made, so a match implies an object of that class.
template <class Shape>
Shape* PHYToBlueprintBuilder::ShapeOfKind(int32_t kind)
{
    return m_shape && m_shapeKind == kind ? static_cast<Shape*>(m_shape.get()) : nullptr;
}

// Has to run before the nodes are read: without a root on the stack, BeginNode only counts. The
// stack is cleared because its raw pointers belong to the previously attached tree, which may be
// freed when m_attached changes.
void PHYToBlueprintBuilder::Attach(std::shared_ptr<ObjectBlueprint> blueprint)
{
    m_blueprint = blueprint;
    m_attached = std::move(blueprint);
    m_nodes.clear();
    if (m_attached && m_attached->rootNode)
        m_nodes.push_back(m_attached->rootNode.get());
}

void PHYToBlueprintBuilder::BeginPHY(const Name& name)
{
    // A different name only lets go of m_blueprint. The node stack is not touched and still points
    // into the attached tree, which m_attached keeps alive.
    if (m_blueprint && m_blueprint->name != name)
        m_blueprint.reset();
    if (!m_blueprint)
    {
        // If this allocation fails, m_blueprint stays null: SetRootValue then does nothing and
        // body names start with an empty model part.
        m_blueprint = std::shared_ptr<ObjectBlueprint>(new (std::nothrow) ObjectBlueprint());
        if (m_blueprint)
            m_blueprint->name = name;
    }
}

void PHYToBlueprintBuilder::SetRootValue(float value)
{
    if (m_blueprint)
        m_blueprint->physicsAssetValue = value;
}

// Makes the named node current, looking at the current node itself, then at its direct children,
// and creating a child last. Each call either pushes one stack entry or adds one to the skip
// depth, so that the matching EndNode can undo exactly that.
void PHYToBlueprintBuilder::BeginNode(const Name& name)
{
    if (m_skipDepth != 0 || m_nodes.empty())
    {
        // Once skipping has begun, nested nodes are counted too. Otherwise the end of an inner
        // node would be taken for the end of the skipped one.
        ++m_skipDepth;
        return;
    }
    ObjectNodeBlueprint* top = m_nodes.back();
    // Lets the asset name the root that Attach already pushed. With root A and asset nodes A and B
    // below it, the stack goes from [A] to [A, A] to [A, A, B], and two EndNode calls bring it
    // back to [A]. It also means that a child bearing its parent's name resolves to the parent.
    if (top->GetName() == name)
    {
        m_nodes.push_back(top);
        return;
    }
    // Only direct children are searched, and the first match wins when several share the name.
    for (const std::unique_ptr<ObjectNodeBlueprint>& child : top->children)
        if (child && child->GetName() == name)
        {
            m_nodes.push_back(child.get());
            return;
        }
    std::unique_ptr<ObjectNodeMeshBlueprint> made(new (std::nothrow) ObjectNodeMeshBlueprint(name));
    if (!made)
    {
        // Without a node, the whole subtree is skipped. If it has one child, the depth runs 1, 2,
        // 1, 0, and the parent is current again.
        ++m_skipDepth;
        return;
    }
    // The raw pointer is taken first because made must not be used once it has been moved from.
    ObjectNodeBlueprint* node = made.get();
    top->AddChild(std::move(made));
    m_nodes.push_back(node);
}

// Undoes the latest BeginNode. Skipped nodes are always the innermost ones, so the skip depth has
// to reach zero before the stack is popped. An EndNode without its BeginNode would pop the
// attached root, and later nodes would then be skipped.
void PHYToBlueprintBuilder::EndNode()
{
    if (m_skipDepth != 0)
        --m_skipDepth;
    else if (!m_nodes.empty())
        m_nodes.pop_back();
}

void PHYToBlueprintBuilder::BeginCollisionObject()
{
    // A body still pending from an earlier call is deleted here. If the allocation fails, the
    // body's values are ignored and its shapes and joints are deleted as they end.
    m_body = PhyMake<Physics::RigidBodyPrototype>();
}

void PHYToBlueprintBuilder::SetDensity(float density)
{
    if (m_body)
        m_body->density = density;
}

// The copy moves the bit pattern and does not convert the number: 1.0f arrives as 0x3F800000, not
// as 1.
void PHYToBlueprintBuilder::SetBodyValue(float value)
{
    // The body keeps the value as a 32-bit word; its bits are kept as they came.
    if (m_body)
        std::memcpy(&m_body->secondBodyValue, &value, sizeof value);
}

void PHYToBlueprintBuilder::SetBodyType(int32_t type)
{
    if (m_body)
        m_body->motionKind = type;
}

void PHYToBlueprintBuilder::SetBodyCollisionGroup(int32_t group)
{
    // This is the body's default group; a shape's own group is kept separately, in its
    // collisionGroup.
    if (m_body)
        m_body->defaultGroup = group;
}

void PHYToBlueprintBuilder::EndCollisionObject()
{
    // Moving the body out first leaves m_body empty on every path, so a shape or joint that ends
    // later cannot join a finished body. On the early return the local pointer deletes it.
    std::unique_ptr<Physics::RigidBodyPrototype> body = std::move(m_body);
    // Nodes being walked through, or no node at all: the body has nowhere to go.
    if (!body || m_skipDepth != 0 || m_nodes.empty())
        return;
    ObjectNodeBlueprint& node = *m_nodes.back();
    // The name becomes model, dot, node, such as "chair.seat". The model part is the name of
    // m_blueprint, which after BeginPHY is the name given in the asset.
    YDBase::YDString name = m_blueprint ? m_blueprint->name : YDBase::YDString();
    name += u".";
    name += node.GetName();
    body->SetName(name);
    // A node holds one body, so a second collision object on the same node replaces the first.
    node.physicsPrototype = std::move(body);
}

void PHYToBlueprintBuilder::BeginShape()
{
    m_shape.reset();
    m_shapeKind = -1;
}

void PHYToBlueprintBuilder::SetShapeName(const Name& name)
{
    if (m_shape)
        m_shape->name = name;
}

// Must come before the other shape values. It starts from a fresh prototype, so calling it again
// in mid-shape discards what was set so far.
void PHYToBlueprintBuilder::SetShapeType(int32_t kind)
{
    m_shape = PhyMakeShape(kind);
    // A prototype that could not be made counts as a kind not supported.
    m_shapeKind = m_shape ? kind : -1;
}

void PHYToBlueprintBuilder::SetAllowEmitterSpawn(int32_t allow)
{
    // Any nonzero value is stored as 1.
    if (m_shape)
        m_shape->emitterSource = allow != 0 ? 1 : 0;
}

// Spheres and capsules take a radius; for other kinds the call does nothing.
void PHYToBlueprintBuilder::SetRadius(float radius)
{
    if (auto* sphere = ShapeOfKind<Physics::SphereShapePrototype>(Physics::ShapePrototype::kSphere))
        sphere->radius = radius;
    else if (auto* capsule = ShapeOfKind<Physics::CapsuleShapePrototype>(Physics::ShapePrototype::kCapsule))
    {
        capsule->radius = radius;
        // Radius and height may come in either order: each setter places the capsule again, so the
        // second call computes the offset from both final values.
        PhyPlaceCapsule(*capsule);
    }
}

void PHYToBlueprintBuilder::SetHeight(float height)
{
    if (auto* capsule = ShapeOfKind<Physics::CapsuleShapePrototype>(Physics::ShapePrototype::kCapsule))
    {
        capsule->height = height;
        PhyPlaceCapsule(*capsule);
    }
}

void PHYToBlueprintBuilder::SetBoxDimensions(float x, float y, float z)
{
    // The values are stored as half extents without halving, so 1, 2, 3 describes a box measuring
    // 2 by 4 by 6.
    if (auto* box = ShapeOfKind<Physics::BoxShapePrototype>(Physics::ShapePrototype::kBox))
        box->halfExtents = Math::Vector3f(x, y, z);
}

void PHYToBlueprintBuilder::SetShapeTransform(const Vector4& position, const Quaternion& rotation)
{
    if (m_shape)
        m_shape->SetPlacement(position, rotation);
}

void PHYToBlueprintBuilder::SetGroupMask(uint32_t mask)
{
    if (m_shape)
        m_shape->collisionGroupsMask = mask;
}

void PHYToBlueprintBuilder::SetMaterialName(const Name& name)
{
    if (m_shape)
        m_shape->SetMaterialName(name);
}

void PHYToBlueprintBuilder::SetVolume(float volume)
{
    // The volume is kept in the field emitterWeight, whatever the kind of shape.
    if (m_shape)
        m_shape->emitterWeight = volume;
}

void PHYToBlueprintBuilder::SetShapeCollisionGroup(int32_t group)
{
    if (m_shape)
        m_shape->collisionGroup = group;
}

void PHYToBlueprintBuilder::SetHeightAxis(int32_t axis)
{
    if (auto* mesh = ShapeOfKind<Physics::MeshShapePrototype>(Physics::ShapePrototype::kMesh))
    {
        mesh->heightFieldAxis = axis;
        // A nonzero axis marks the mesh as a height field. Zero stores the axis but leaves the
        // flag as it was.
        if (axis != 0)
            mesh->isHeightField = 1;
    }
}

void PHYToBlueprintBuilder::SetHeightExtent(float extent)
{
    if (auto* mesh = ShapeOfKind<Physics::MeshShapePrototype>(Physics::ShapePrototype::kMesh))
        mesh->heightFieldExtent = extent;
}

// Takes ownership of the stream, which is deleted on return whether or not it was used. The bytes
// are therefore copied into a vector that the shape can keep.
void PHYToBlueprintBuilder::SetCookedMesh(std::unique_ptr<Physics::MemoryStream> stream)
{
    if (!stream || !m_shape)
        return;
    // Guards the unchecked cast below, which is valid only for the two kinds that carry cooked
    // data.
    if (m_shapeKind != Physics::ShapePrototype::kConvex && m_shapeKind != Physics::ShapePrototype::kMesh)
        return;
    const Physics::MemoryWriteStream& written = stream->GetWriteStream();
    const uint8_t* bytes = written.GetBuffer();
    std::vector<uint8_t> cooked;
    // An empty stream still reaches the shape, as an empty vector; the test avoids building a
    // range from a null buffer.
    if (bytes && written.GetSize() != 0)
        cooked.assign(bytes, bytes + written.GetSize());
    static_cast<Physics::CookedShapePrototype&>(*m_shape).SetCookedStream(std::move(cooked));
}

void PHYToBlueprintBuilder::EndShape()
{
    // The shape leaves the builder before the body is checked, so with no body it is deleted when
    // this method returns.
    std::unique_ptr<Physics::ShapePrototype> shape = std::move(m_shape);
    m_shapeKind = -1;
    if (m_body)
        m_body->AddShape(std::move(shape));
}

// Drops the pending shape alone; the body and the shapes already added to it remain.
void PHYToBlueprintBuilder::AbortShape()
{
    m_shape.reset();
    m_shapeKind = -1;
}

void PHYToBlueprintBuilder::BeginJoint()
{
    m_joint.reset();
    m_jointKind = -1;
}

// As with shapes, the type has to come first, and a repeated call replaces the pending joint along
// with its values.
void PHYToBlueprintBuilder::SetJointType(int32_t kind)
{
    m_joint = PhyMakeJoint(kind);
    m_jointKind = m_joint ? kind : -1;
}

void PHYToBlueprintBuilder::SetJointTarget(const Name& target)
{
    // The joint's name field carries the name of its target, not a name for the joint itself.
    if (m_joint)
        m_joint->name = target;
}

void PHYToBlueprintBuilder::SetLocalAnchors(const Vector3& first, const Vector3& second)
{
    if (m_joint)
    {
        m_joint->localAnchor[0] = first;
        m_joint->localAnchor[1] = second;
    }
}

void PHYToBlueprintBuilder::SetLocalAxes(const Vector3& first, const Vector3& second)
{
    if (m_joint)
    {
        m_joint->localAxis[0] = first;
        m_joint->localAxis[1] = second;
    }
}

void PHYToBlueprintBuilder::SetLocalNormals(const Vector3& first, const Vector3& second)
{
    if (m_joint)
    {
        m_joint->localNormal[0] = first;
        m_joint->localNormal[1] = second;
    }
}

void PHYToBlueprintBuilder::SetMaxForce(float force)
{
    if (m_joint)
        m_joint->maxForce = force;
}

void PHYToBlueprintBuilder::SetMaxTorque(float torque)
{
    if (m_joint)
        m_joint->maxTorque = torque;
}

void PHYToBlueprintBuilder::SetCollisionEnabled(int32_t enabled)
{
    if (m_joint)
        m_joint->collisionEnabled = enabled != 0 ? 1 : 0;
}

void PHYToBlueprintBuilder::EndJoint()
{
    std::unique_ptr<Physics::JointPrototype> joint = std::move(m_joint);
    m_jointKind = -1;
    if (m_body)
        m_body->AddJoint(std::move(joint));
}

// Leaves the body and its finished joints alone, unlike EndJoint, which hands the pending joint
// over.
void PHYToBlueprintBuilder::AbortJoint()
{
    m_joint.reset();
    m_jointKind = -1;
}

// ---- D6

void PHYToBlueprintBuilder::SetD6LinearMotion(int32_t x, int32_t y, int32_t z)
{
    // The motion numbers are stored as the asset gives them, with no translation or range check.
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
    {
        j->xMotion = x;
        j->yMotion = y;
        j->zMotion = z;
    }
}

void PHYToBlueprintBuilder::SetD6SwingMotion(int32_t swing1, int32_t swing2)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
    {
        j->swing1Motion = swing1;
        j->swing2Motion = swing2;
    }
}

void PHYToBlueprintBuilder::SetD6TwistMotion(int32_t twist)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
        j->twistMotion = twist;
}

void PHYToBlueprintBuilder::SetD6LinearLimit(const Vector4& limit)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
        j->linearLimit = PhySoftLimit(limit);
}

void PHYToBlueprintBuilder::SetD6SwingLimits(const Vector4& swing1, const Vector4& swing2)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
    {
        j->swing1Limit = PhySoftLimit(swing1);
        j->swing2Limit = PhySoftLimit(swing2);
    }
}

void PHYToBlueprintBuilder::SetD6TwistLimits(const Vector4& low, const Vector4& high)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
    {
        // The twist limit is a pair of soft limits, each with four values of its own, whereas each
        // swing has just one.
        j->twistLimit.low = PhySoftLimit(low);
        j->twistLimit.high = PhySoftLimit(high);
    }
}

void PHYToBlueprintBuilder::SetD6DriveOrientation(const Quaternion& orientation)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
        j->driveOrientation = orientation;
}

void PHYToBlueprintBuilder::SetD6DrivePosition(const Vector3& position)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
        j->drivePosition = position;
}

void PHYToBlueprintBuilder::SetD6Drive(int32_t index, int32_t type, float spring, float damping, float forceLimit)
{
    auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6);
    if (!j)
        return;
    // The position in this table is the asset's drive index: 0 to 2 are x, y and z, 3 is swing, 4
    // is twist and 5 is slerp. Reordering it would send values to the wrong drive.
    Physics::JointDrive* drives[] = {&j->xDrive,     &j->yDrive,     &j->zDrive,
                                     &j->swingDrive, &j->twistDrive, &j->slerpDrive};
    // The index comes from the caller and is checked before it is used on the array; the drives
    // then keep their previous values.
    if (index < 0 || index > 5)
        return;
    *drives[index] = Physics::JointDrive{static_cast<uint32_t>(type), spring, damping, forceLimit};
}

void PHYToBlueprintBuilder::SetD6DriveLinearVelocity(const Vector3& velocity)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
        j->driveLinearVelocity = velocity;
}

void PHYToBlueprintBuilder::SetD6DriveAngularVelocity(const Vector3& velocity)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
        j->driveAngularVelocity = velocity;
}

void PHYToBlueprintBuilder::SetD6Projection(int32_t mode, float distance, float angle)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
    {
        j->projectionMode = mode;
        j->projectionDistance = distance;
        j->projectionAngle = angle;
    }
}

void PHYToBlueprintBuilder::SetD6GearRatio(float ratio)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
        j->gearRatio = ratio;
}

void PHYToBlueprintBuilder::SetD6DriveMode(int32_t mode)
{
    if (auto* j = JointOfKind<Physics::D6JointPrototype>(kPhyD6))
        j->driveMode = mode;
}

// ---- Distance

void PHYToBlueprintBuilder::SetDistanceLimits(float minimum, float maximum)
{
    if (auto* j = JointOfKind<Physics::DistanceJointPrototype>(kPhyDistance))
    {
        // Stored as given; nothing here checks that the minimum lies below the maximum.
        j->minDistance = minimum;
        j->maxDistance = maximum;
    }
}

void PHYToBlueprintBuilder::SetDistanceFlags(int32_t flags)
{
    // The cast keeps all 32 bits, so -1 becomes 0xFFFFFFFF.
    if (auto* j = JointOfKind<Physics::DistanceJointPrototype>(kPhyDistance))
        j->flags = static_cast<uint32_t>(flags);
}

void PHYToBlueprintBuilder::SetDistanceSpring(const Vector3& spring)
{
    if (auto* j = JointOfKind<Physics::DistanceJointPrototype>(kPhyDistance))
        j->spring = PhySpring(spring);
}

// ---- Pulley

void PHYToBlueprintBuilder::SetPulleyPoints(const Vector3& first, const Vector3& second)
{
    if (auto* j = JointOfKind<Physics::PulleyJointPrototype>(kPhyPulley))
    {
        j->pulley[0] = first;
        j->pulley[1] = second;
    }
}

void PHYToBlueprintBuilder::SetPulleyDistance(float distance)
{
    if (auto* j = JointOfKind<Physics::PulleyJointPrototype>(kPhyPulley))
        j->distance = distance;
}

void PHYToBlueprintBuilder::SetPulleyStiffness(float stiffness)
{
    if (auto* j = JointOfKind<Physics::PulleyJointPrototype>(kPhyPulley))
        j->stiffness = stiffness;
}

void PHYToBlueprintBuilder::SetPulleyRatio(float ratio)
{
    if (auto* j = JointOfKind<Physics::PulleyJointPrototype>(kPhyPulley))
        j->ratio = ratio;
}

void PHYToBlueprintBuilder::SetPulleyMotor(float velocityTarget, float maxForce, int32_t freeSpin)
{
    // The motor is replaced as a whole, so all three values have to be passed together.
    if (auto* j = JointOfKind<Physics::PulleyJointPrototype>(kPhyPulley))
        j->motor = PhyMotor(velocityTarget, maxForce, freeSpin);
}

void PHYToBlueprintBuilder::SetPulleyFlags(int32_t flags)
{
    if (auto* j = JointOfKind<Physics::PulleyJointPrototype>(kPhyPulley))
        j->flags = static_cast<uint32_t>(flags);
}

// ---- Revolute

void PHYToBlueprintBuilder::SetRevoluteLimit(const Vector3& low, const Vector3& high)
{
    if (auto* j = JointOfKind<Physics::RevoluteJointPrototype>(kPhyRevolute))
    {
        // Each vector fills one JointLimit by position, x first; low and high are not compared or
        // swapped.
        j->limit.low = PhyLimit(low);
        j->limit.high = PhyLimit(high);
    }
}

void PHYToBlueprintBuilder::SetRevoluteProjection(int32_t mode, float distance, float angle)
{
    if (auto* j = JointOfKind<Physics::RevoluteJointPrototype>(kPhyRevolute))
    {
        j->projectionMode = mode;
        j->projectionDistance = distance;
        j->projectionAngle = angle;
    }
}

void PHYToBlueprintBuilder::SetRevoluteSpring(const Vector3& spring)
{
    if (auto* j = JointOfKind<Physics::RevoluteJointPrototype>(kPhyRevolute))
        j->spring = PhySpring(spring);
}

void PHYToBlueprintBuilder::SetRevoluteMotor(float velocityTarget, float maxForce, int32_t freeSpin)
{
    if (auto* j = JointOfKind<Physics::RevoluteJointPrototype>(kPhyRevolute))
        j->motor = PhyMotor(velocityTarget, maxForce, freeSpin);
}

void PHYToBlueprintBuilder::SetRevoluteFlags(int32_t flags)
{
    if (auto* j = JointOfKind<Physics::RevoluteJointPrototype>(kPhyRevolute))
        j->flags = static_cast<uint32_t>(flags);
}

// ---- Spherical

void PHYToBlueprintBuilder::SetSphericalSwingAxis(const Vector3& axis)
{
    if (auto* j = JointOfKind<Physics::SphericalJointPrototype>(kPhySpherical))
        j->swingAxis = axis;
}

// The distance comes first here, while the D6 and revolute versions take the mode first. Swapped
// arguments would still compile, because int and float convert to each other.
void PHYToBlueprintBuilder::SetSphericalProjection(float distance, int32_t mode)
{
    if (auto* j = JointOfKind<Physics::SphericalJointPrototype>(kPhySpherical))
    {
        j->projectionDistance = distance;
        j->projectionMode = mode;
    }
}

void PHYToBlueprintBuilder::SetSphericalTwistLimit(const Vector3& low, const Vector3& high)
{
    if (auto* j = JointOfKind<Physics::SphericalJointPrototype>(kPhySpherical))
    {
        j->twistLimit.low = PhyLimit(low);
        j->twistLimit.high = PhyLimit(high);
    }
}

// Swing has a single limit, where twist has a low and a high one.
void PHYToBlueprintBuilder::SetSphericalSwingLimit(const Vector3& limit)
{
    if (auto* j = JointOfKind<Physics::SphericalJointPrototype>(kPhySpherical))
        j->swingLimit = PhyLimit(limit);
}

void PHYToBlueprintBuilder::SetSphericalTwistSpring(const Vector3& spring)
{
    if (auto* j = JointOfKind<Physics::SphericalJointPrototype>(kPhySpherical))
        j->twistSpring = PhySpring(spring);
}

void PHYToBlueprintBuilder::SetSphericalSwingSpring(const Vector3& spring)
{
    if (auto* j = JointOfKind<Physics::SphericalJointPrototype>(kPhySpherical))
        j->swingSpring = PhySpring(spring);
}

// Sets the third of the joint's separate springs; the twist and swing springs are not affected.
void PHYToBlueprintBuilder::SetSphericalJointSpring(const Vector3& spring)
{
    if (auto* j = JointOfKind<Physics::SphericalJointPrototype>(kPhySpherical))
        j->jointSpring = PhySpring(spring);
}

void PHYToBlueprintBuilder::SetSphericalFlags(int32_t flags)
{
    if (auto* j = JointOfKind<Physics::SphericalJointPrototype>(kPhySpherical))
        j->flags = static_cast<uint32_t>(flags);
}
}
