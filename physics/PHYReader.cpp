/*
 * Walks a GFF V4.0 physics asset from its root through nodes, bodies, shapes and joints, and
 * reports the values to a PHYBuilder. ReadFromResource fetches the bytes, ReadFromMemory chooses
 * the builder, and Walk checks the document and starts the recursion. The reading functions share
 * one PhyWalk, which remembers the structs already entered and whether damage was found. Fields
 * that are absent take the default given where they are read. Damage below the root does not stop
 * the walk, so a successful read can still be incomplete.
 */
#include "physics/PHYReader.h"

#include "base/binary/ByteReader.h"
#include "base/binary/LittleEndian.h"
#include "base/log/Log.h"
#include "physics/MemoryStream.h"
#include "physics/PHYBuilder.h"
#include "physics/PHYToBlueprintBuilder.h"
#include "physics/PHYToXMLBuilder.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"

#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

namespace GraphicsStructures
{
namespace
{
// Nodes and mesh nodes are walked alike. Bodies are looked for under nodes, and shapes and joints
// under bodies; the same type found elsewhere is ignored. The joint tag ends in a space to fill
// its four characters.
constexpr uint32_t kPhyTypeNode = YDBase::FourCC("node");
constexpr uint32_t kPhyTypeMeshNode = YDBase::FourCC("mshh");
constexpr uint32_t kPhyTypeBody = YDBase::FourCC("cobj");
constexpr uint32_t kPhyTypeShape = YDBase::FourCC("shap");
constexpr uint32_t kPhyTypeJoint = YDBase::FourCC("jnt ");

constexpr uint32_t kPhyLabelName = 6000;
constexpr uint32_t kPhyLabelChildren = 6999;
// The default for absent force and torque limits, and for absent motor velocities.
constexpr float kPhyInfinity = std::numeric_limits<float>::infinity();

// The group-mask flags of a shape and the bits they stand for.
struct PhyMaskFlag
{
    uint32_t label;
    uint32_t bit;
};
// Each label is a separate flag field of the shape. Label 6069, for instance, contributes 0x20,
// the kPhyMaskStatic bit that PhyGroupMask tests again afterwards.
constexpr PhyMaskFlag kPhyMaskFlags[] = {
    {6065, 0x1u},       {6066, 0x2u},       {6067, 0x4u},     {6068, 0x8u},     {6069, 0x20u},
    {6070, 0x1000000u}, {6305, 0x2000000u}, {6277, 0x100u},   {6295, 0x10000u},
};
constexpr uint32_t kPhyMaskAll = 6063;
constexpr uint32_t kPhyMaskFades = 6252;
constexpr uint32_t kPhyMaskAny = 0x80000000u;
constexpr uint32_t kPhyMaskStatic = 0x20u;
constexpr uint32_t kPhyMaskStaticSolid = 0x2000u;

// The state of a single walk. It lives on the stack of PHYReader::Walk and borrows the builder,
// which must outlive it.
struct PhyWalk
{
    PHYBuilder& builder;
    // Offsets from the start of the buffer of the structs entered so far. They end cycles and keep
    // a shared subtree from being reported twice.
    std::unordered_set<uint64_t> structs;
    // A part of the file lay outside its bytes, or named no struct: what was read is kept and the
    // file is reported as damaged.
    bool damaged = false;
};

// An empty view gives 0, which matches none of the struct types above, so callers can compare
// without a check of their own.
uint32_t PhyStructType(const GFF4StructView& view)
{
    return view.IsEmpty() ? 0 : view.GetStructDef().GetStructType();
}

uint64_t PhyOffsetOf(const GFF4StructView& view)
{
    return static_cast<uint64_t>(view.GetAddress() - view.GetBuffer());
}

int32_t PhyInt(const GFF4StructView& view, uint32_t label, int32_t fallback)
{
    return view.GetInt32ByLabel(label, fallback);
}

float PhyFloat(const GFF4StructView& view, uint32_t label, float fallback)
{
    return view.GetFloatByLabel(label, fallback);
}

// Any non-zero byte becomes 1, so a stored 255 reaches the builder as 1.
int32_t PhyFlag(const GFF4StructView& view, uint32_t label, bool fallback)
{
    return view.GetUInt8ByLabel(label, fallback ? 1 : 0) != 0 ? 1 : 0;
}

Math::Vector3f PhyVector(const GFF4StructView& view, uint32_t label, float x, float y, float z)
{
    return view.GetVector3ByLabel(label, Math::Vector3f(x, y, z));
}

Math::Vector4f PhyVector4(const GFF4StructView& view, uint32_t label, const Math::Vector4f& fallback)
{
    return view.GetVector4ByLabel(label, fallback);
}

// An absent rotation gives the identity (0, 0, 0, 1). A stored one is passed on as it is, without
// being normalized here.
Math::Quaternion PhyRotation(const GFF4StructView& view, uint32_t label)
{
    const Math::Vector4f q = view.GetVector4ByLabel(label, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    return Math::Quaternion(q.x, q.y, q.z, q.w);
}

// The struct a generic reference field points at; empty when absent or outside the bytes.
GFF4StructView PhyReferenced(const GFF4StructView& view, uint32_t label)
{
    if (view.IsEmpty())
        return GFF4StructView();
    const GFF4FieldRef entry = view.GetStructDef().FindField(label);
    if (!entry)
        return GFF4StructView();
    // The reference is put together from the field's own type and word, with the view's buffer and
    // length as the bounds to resolve within. Unlike a bad child in PhyForEachChild, a reference
    // that does not resolve leaves the walk's damaged flag alone, since this function has no
    // access to it.
    GFF4UnresolvedReference reference;
    reference.buffer = view.GetBuffer();
    reference.length = view.GetLength();
    reference.typeAndFlags = view.GetFieldType(entry);
    reference.offset = view.ReadFieldWord(entry);
    if (reference.offset == GFF4::NoOffset)
        return GFF4StructView();
    return GFF4StructView::ResolveOffset(reference);
}

// The cooked bytes of a list of 8-bit values; the count the view gives is already bounded by the
// bytes that follow it.
std::unique_ptr<Physics::MemoryStream> PhyCookedBytes(const GFF4StructView& view, uint32_t label)
{
    std::unique_ptr<Physics::MemoryStream> stream(new (std::nothrow) Physics::MemoryStream());
    // Null means that the stream could not be allocated, and the callers hand that null on to
    // SetCookedMesh. A missing or empty list gives a stream without bytes instead.
    if (!stream || view.IsEmpty())
        return stream;
    const GFF4ListView list = view.GetListByLabel(label);
    if (list.IsEmpty())
        return stream;
    const uint32_t count = list.GetCount();
    // The list begins with its 4-byte count, so the elements start at + 4. Count is a number of
    // elements and equals the number of bytes only when they are 1 byte wide; a list of wider
    // elements is left out.
    if (count != 0 && list.GetElementSize() == 1)
        stream->StoreBuffer(list.GetAddress() + 4, count);
    return stream;
}

// Calls `visit` for each child of the list field 6999 with its struct type, in list order.
// Children that resolve to nothing or to no definition are left out, and mark the walk damaged,
// as does a list that starts or ends past the bytes.
template <class Visit>
void PhyForEachChild(PhyWalk& walk, const GFF4StructView& view, Visit&& visit)
{
    if (view.IsEmpty())
        return;
    if (view.IsListPastEnd(kPhyLabelChildren))
        walk.damaged = true;
    const GFF4ListView list = view.GetListByLabel(kPhyLabelChildren);
    if (list.IsEmpty())
        return;
    const uint32_t count = list.GetCount();
    // The count is read again straight from the file to notice a list that was shortened to fit.
    // If the file says 50 and the view allows 30, the two differ: the walk is marked damaged, but
    // the 30 children are still visited.
    uint32_t stored = 0;
    if (!YDBase::ByteReader(view.GetBuffer(), view.GetLength())
             .TryReadAt(static_cast<uint64_t>(list.GetAddress() - view.GetBuffer()), stored) ||
        stored != count)
        walk.damaged = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        GFF4UnresolvedReference reference = list.GetGenericReferenceAt(i);
        // An entry without an offset is an empty slot, not damage, and is passed over silently.
        if (reference.offset == GFF4::NoOffset)
            continue;
        const GFF4StructView child = GFF4StructView::ResolveOffset(reference);
        if (child.IsEmpty() || child.GetStructDef().IsEmpty())
        {
            walk.damaged = true;
            continue;
        }
        visit(child, PhyStructType(child));
    }
}

// Whether the walk may enter the struct: one not met before, no deeper than the limit.
bool PhyEnter(PhyWalk& walk, const GFF4StructView& view, uint32_t depth)
{
    const uint64_t at = PhyOffsetOf(view);
    // Depth is tested before the offset is recorded, so a node refused here for its depth can
    // still be entered if a shorter path reaches it later. Bodies, shapes and joints come in with
    // depth 0, which leaves only nodes subject to the limit.
    if (depth > PHYReader::kMaxDepth)
    {
        QM_LOG(Physics, u"Physics asset: a node at offset %llu lies deeper than %u nodes; it is skipped.",
               static_cast<unsigned long long>(at), PHYReader::kMaxDepth);
        return false;
    }
    // insert reports false in second when the offset is already in the set, so one call both tests
    // and records.
    if (!walk.structs.insert(at).second)
    {
        QM_LOG(Physics, u"Physics asset: the struct at offset %llu is met again (a cycle or a shared subtree); "
                        u"it is skipped.",
               static_cast<unsigned long long>(at));
        return false;
    }
    return true;
}

// Builds the mask in steps whose order matters. Flag 6069 alone gives 0x20, then kPhyMaskAny makes
// it 0x80000020, and without the fades flag the solid bit makes it 0x80002020. A shape with no
// flag set keeps 0, because kPhyMaskAny is added only to a mask that already has a bit.
uint32_t PhyGroupMask(const GFF4StructView& shape)
{
    uint32_t mask = PhyFlag(shape, kPhyMaskAll, false) ? 0xFFFFFFFFu : 0u;
    for (const PhyMaskFlag& flag : kPhyMaskFlags)
        if (PhyFlag(shape, flag.label, false))
            mask |= flag.bit;
    if (mask != 0)
        mask |= kPhyMaskAny;
    if (!PhyFlag(shape, kPhyMaskFades, false) && (mask & kPhyMaskStatic) != 0)
        mask |= kPhyMaskStaticSolid;
    return mask;
}

// Reports the values common to all kinds first, then those of the shape's own kind. BeginShape is
// closed by exactly one of EndShape and AbortShape on every path.
void PhyReadShape(PhyWalk& walk, const GFF4StructView& shape)
{
    PHYBuilder& b = walk.builder;
    b.BeginShape();
    const int32_t kind = PhyInt(shape, 6058, 0);
    const YDBase::YDString name = shape.GetStringByLabel(6241, YDBase::YDString());
    const Math::Vector4f position = PhyVector4(shape, 6061, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    const Math::Quaternion rotation = PhyRotation(shape, 6060);
    const YDBase::YDString material = shape.GetStringByLabel(6059, YDBase::YDString());
    const float volume = PhyFloat(shape, 6240, 0.0f);
    // The body reads its group from the same label 6245, but there an absent value means 0, not
    // 31.
    const int32_t group = PhyInt(shape, 6245, 31);
    const int32_t emitters = PhyFlag(shape, 6244, false);
    const uint32_t mask = PhyGroupMask(shape);
    const int32_t fades = PhyFlag(shape, kPhyMaskFades, false);
    b.SetShapeType(kind);
    b.SetShapeName(name);
    b.SetShapeTransform(position, rotation);
    b.SetMaterialName(material);
    b.SetVolume(volume);
    b.SetShapeCollisionGroup(group);
    b.SetAllowEmitterSpawn(emitters);
    b.SetGroupMask(mask);
    b.SetFadeable(fades);
    // The kind is checked only after the common values are reported, so a builder has already
    // received them when AbortShape arrives and must discard them itself.
    if (kind < 1 || kind > 5)
    {
        b.AbortShape();
        return;
    }
    // The values of the kind sit in a struct of their own, reached through field 6998. Their
    // labels are shared between kinds: 6072 is the radius for kinds 1 and 3, and 6077 the cooked
    // bytes for kinds 4 and 5.
    const GFF4StructView values = PhyReferenced(shape, 6998);
    switch (kind)
    {
    case 1:
        b.SetRadius(PhyFloat(values, 6072, 0.0f));
        break;
    case 2:
    {
        const Math::Vector3f half = PhyVector(values, 6071, 0.0f, 0.0f, 0.0f);
        b.SetBoxDimensions(half.x, half.y, half.z);
        break;
    }
    case 3:
        b.SetRadius(PhyFloat(values, 6072, 0.0f));
        b.SetHeight(PhyFloat(values, 6073, 0.0f));
        break;
    case 4:
        b.SetCookedMesh(PhyCookedBytes(values, 6077));
        break;
    // Only kind 5 gets here, since the range check above has turned away everything outside 1 to
    // 5. A kind added to that range needs its own case, or it would be read as kind 5.
    default:
        b.SetHeightAxis(PhyInt(values, 6075, 0));
        b.SetHeightExtent(PhyFloat(values, 6076, 0.0f));
        b.SetCookedMesh(PhyCookedBytes(values, 6077));
        break;
    }
    b.EndShape();
}

// A joint limit (value, restitution, hardness) and a spring (spring, damper, target) are vectors.
void PhyReadJointKind(PHYBuilder& b, const GFF4StructView& v, uint32_t kind)
{
    // An absent limit becomes value 0, restitution 0, hardness 1. The spherical swing axis is read
    // with the same helper, where (0, 0, 1) serves as a direction.
    const auto limit = [&](uint32_t label) { return PhyVector(v, label, 0.0f, 0.0f, 1.0f); };
    const auto zero = [&](uint32_t label) { return PhyVector(v, label, 0.0f, 0.0f, 0.0f); };
    const Math::Vector4f noLimit(0.0f, 0.0f, 0.0f, 0.0f);
    switch (kind)
    {
    case 1:
    {
        const int32_t x = PhyInt(v, 6123, 2), y = PhyInt(v, 6124, 2), z = PhyInt(v, 6125, 2);
        b.SetD6LinearMotion(x, y, z);
        const int32_t swing1 = PhyInt(v, 6126, 2), swing2 = PhyInt(v, 6127, 2);
        b.SetD6SwingMotion(swing1, swing2);
        b.SetD6TwistMotion(PhyInt(v, 6128, 2));
        b.SetD6LinearLimit(PhyVector4(v, 6129, noLimit));
        b.SetD6SwingLimits(PhyVector4(v, 6130, noLimit), PhyVector4(v, 6131, noLimit));
        b.SetD6TwistLimits(PhyVector4(v, 6132, noLimit), PhyVector4(v, 6133, noLimit));
        b.SetD6DriveOrientation(PhyRotation(v, 6134));
        // The six drives lie one after another, four labels each. For k = 2 the type is 6143, the
        // spring 6144, the damping 6145 and the force limit 6146; k = 5 ends at 6158, right before
        // the drive position at 6159.
        for (uint32_t k = 0; k < 6; ++k)
        {
            const uint32_t at = 6135 + 4 * k;
            const int32_t type = PhyInt(v, at, 0);
            const float spring = PhyFloat(v, at + 1, 0.0f);
            const float damping = PhyFloat(v, at + 2, 0.0f);
            const float force = PhyFloat(v, at + 3, kPhyInfinity);
            b.SetD6Drive(static_cast<int32_t>(k), type, spring, damping, force);
        }
        b.SetD6DrivePosition(zero(6159));
        b.SetD6DriveLinearVelocity(zero(6160));
        b.SetD6DriveAngularVelocity(zero(6161));
        const int32_t mode = PhyInt(v, 6165, 0);
        const float distance = PhyFloat(v, 6162, 0.1f);
        const float angle = PhyFloat(v, 6163, 0.0872664f);
        b.SetD6Projection(mode, distance, angle);
        b.SetD6GearRatio(PhyFloat(v, 6164, 1.0f));
        b.SetD6DriveMode(PhyInt(v, 6166, 0));
        break;
    }
    case 2:
        b.SetDistanceLimits(PhyFloat(v, 6110, 0.0f), PhyFloat(v, 6111, 0.0f));
        b.SetDistanceFlags(PhyInt(v, 6113, 0));
        b.SetDistanceSpring(zero(6112));
        break;
    case 7:
    {
        b.SetPulleyPoints(zero(6114), zero(6115));
        b.SetPulleyDistance(PhyFloat(v, 6116, 0.0f));
        b.SetPulleyStiffness(PhyFloat(v, 6117, 1.0f));
        b.SetPulleyRatio(PhyFloat(v, 6118, 1.0f));
        // When both fields are absent, the motor is reported with an infinite target velocity and
        // a force of 0. The revolute motor below uses the same defaults.
        const float velocity = PhyFloat(v, 6119, kPhyInfinity);
        const float force = PhyFloat(v, 6120, 0.0f);
        b.SetPulleyMotor(velocity, force, PhyFlag(v, 6121, false));
        b.SetPulleyFlags(PhyInt(v, 6122, 0));
        break;
    }
    case 8:
    {
        b.SetRevoluteLimit(limit(6100), limit(6101));
        const int32_t mode = PhyInt(v, 6104, 0);
        const float distance = PhyFloat(v, 6102, 1.0f);
        const float angle = PhyFloat(v, 6103, 0.0872664f);
        b.SetRevoluteProjection(mode, distance, angle);
        b.SetRevoluteFlags(PhyInt(v, 6109, 0));
        b.SetRevoluteSpring(zero(6105));
        const float velocity = PhyFloat(v, 6106, kPhyInfinity);
        const float force = PhyFloat(v, 6107, 0.0f);
        b.SetRevoluteMotor(velocity, force, PhyFlag(v, 6108, false));
        break;
    }
    case 9:
    {
        b.SetSphericalSwingAxis(limit(6090));
        b.SetSphericalTwistLimit(limit(6092), limit(6093));
        b.SetSphericalSwingLimit(limit(6094));
        b.SetSphericalTwistSpring(zero(6095));
        b.SetSphericalSwingSpring(zero(6096));
        b.SetSphericalJointSpring(zero(6097));
        const float distance = PhyFloat(v, 6091, 1.0f);
        // Distance comes before mode here, while the D6 and revolute projections take the mode
        // first. Int and float convert silently, so swapped arguments would still compile.
        b.SetSphericalProjection(distance, PhyInt(v, 6098, 0));
        b.SetSphericalFlags(PhyInt(v, 6099, 0));
        break;
    }
    default:
        break;
    }
}

void PhyReadJoint(PhyWalk& walk, const GFF4StructView& joint)
{
    PHYBuilder& b = walk.builder;
    b.BeginJoint();
    const YDBase::YDString target = joint.GetStringByLabel(6078, YDBase::YDString());
    // Taken as unsigned, so negative kinds count as past the table.
    const uint32_t kind = static_cast<uint32_t>(PhyInt(joint, 6079, 0));
    // The cast back returns the number as stored: a kind of -1 is 4294967295 in the check below
    // and leads to AbortJoint, yet the builder is told -1.
    b.SetJointType(static_cast<int32_t>(kind));
    b.SetJointTarget(target);
    // The default normals (1, 0, 0) and axes (0, 0, 1) are at right angles, so a joint that stores
    // neither still gets a usable frame on both sides.
    b.SetLocalNormals(PhyVector(joint, 6081, 1.0f, 0.0f, 0.0f), PhyVector(joint, 6082, 1.0f, 0.0f, 0.0f));
    b.SetLocalAnchors(PhyVector(joint, 6083, 0.0f, 0.0f, 0.0f), PhyVector(joint, 6084, 0.0f, 0.0f, 0.0f));
    b.SetLocalAxes(PhyVector(joint, 6085, 0.0f, 0.0f, 1.0f), PhyVector(joint, 6086, 0.0f, 0.0f, 1.0f));
    b.SetMaxForce(PhyFloat(joint, 6087, kPhyInfinity));
    b.SetMaxTorque(PhyFloat(joint, 6088, kPhyInfinity));
    // Unlike the other flags read here, this one defaults to true: a joint without the field
    // reports 1.
    b.SetCollisionEnabled(PhyFlag(joint, 6089, true));
    // As with shapes, the common values have already been reported when an unknown kind is
    // aborted. The struct behind field 6080 is then not looked at.
    if (kind > 9)
    {
        b.AbortJoint();
        return;
    }
    PhyReadJointKind(b, PhyReferenced(joint, 6080), kind);
    b.EndJoint();
}

void PhyReadBody(PhyWalk& walk, const GFF4StructView& body)
{
    PHYBuilder& b = walk.builder;
    const float density = PhyFloat(body, 6056, 10.0f);
    const float value = PhyFloat(body, 6236, 0.0f);
    const int32_t type = PhyInt(body, 6057, 0);
    const int32_t group = PhyInt(body, 6245, 0);
    b.BeginCollisionObject();
    b.SetDensity(density);
    b.SetBodyValue(value);
    b.SetBodyType(type);
    b.SetBodyCollisionGroup(group);
    // Shapes and joints are reported in the order of the list, mixed as they come, so a joint may
    // arrive before a shape of the same body. Inside the lambda, type is the child's struct type
    // and hides the body type above.
    PhyForEachChild(walk, body,
                    [&](const GFF4StructView& child, uint32_t type)
                    {
                        // Other types are dropped before PhyEnter, so they are neither recorded as
                        // met nor counted as damage.
                        if (type != kPhyTypeJoint && type != kPhyTypeShape)
                            return;
                        if (!PhyEnter(walk, child, 0))
                            return;
                        if (type == kPhyTypeJoint)
                            PhyReadJoint(walk, child);
                        else
                            PhyReadShape(walk, child);
                    });
    b.EndCollisionObject();
}

// Reports a node and, between its BeginNode and EndNode, everything below it. The depth is that of
// this node, with children of the root at 1; the limit in PhyEnter also bounds how deep this
// recursion can go.
void PhyReadNode(PhyWalk& walk, const GFF4StructView& node, uint32_t depth)
{
    PHYBuilder& b = walk.builder;
    b.BeginNode(node.GetStringByLabel(kPhyLabelName, YDBase::YDString()));
    PhyForEachChild(walk, node,
                    [&](const GFF4StructView& child, uint32_t type)
                    {
                        // Child nodes and bodies are handled in list order. A body listed under
                        // two nodes is reported under the one the walk reaches first, because
                        // PhyEnter refuses it the second time.
                        if (type == kPhyTypeNode || type == kPhyTypeMeshNode)
                        {
                            if (PhyEnter(walk, child, depth + 1))
                                PhyReadNode(walk, child, depth + 1);
                        }
                        else if (type == kPhyTypeBody && PhyEnter(walk, child, 0))
                            PhyReadBody(walk, child);
                    });
    b.EndNode();
}
}

// The blueprint is kept until ReadFromMemory attaches it to a builder, which happens in blueprint
// mode.
PHYReader::PHYReader(std::shared_ptr<ObjectBlueprint> blueprint) : m_blueprint(std::move(blueprint)) {}

PHYReader::~PHYReader() = default;

// For callers who do not need to know about damage: true here says that the document was walked,
// not that all of it was readable.
bool PHYReader::Walk(const void* data, size_t size, PHYBuilder& builder)
{
    bool whole = true;
    return Walk(data, size, builder, whole);
}

bool PHYReader::Walk(const void* data, size_t size, PHYBuilder& builder, bool& whole)
{
    // Set first, so that a refused document leaves it false.
    whole = false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The order of the tests matters: null and short input are ruled out before memcmp reads the
    // signature, and the struct definitions are checked before any view relies on them. A refusal
    // here comes before the first call to the builder.
    if (!bytes || size < kMinimumSize || std::memcmp(bytes, "GFF V4.0", 8) != 0 ||
        !GFF4StructView::HasSoundDefinitions(bytes, size))
        return false;
    PhyWalk walk{builder, {}};
    walk.damaged = GFF4StructView::IsRootCut(bytes, size);
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes, size);
    // The root does not pass through PhyEnter, so it is recorded by hand; a child that points back
    // to it is then refused as already met.
    if (!root.IsEmpty())
        walk.structs.insert(PhyOffsetOf(root));
    YDBase::YDString name = root.IsEmpty() ? YDBase::YDString() : root.GetStringByLabel(kPhyLabelName, YDBase::YDString());
    // A name such as "arm.MMH" becomes "arm", and ".mmh" alone becomes empty. The length test
    // keeps shorter names away from the tail comparison.
    if (name.Length() >= 4 && name.TailEqualsNoCase(u".mmh", 4))
        name = name.Left(name.Length() - 4);
    // Even an empty root is reported, with an empty name and the value 0, and the walk then finds
    // no children. BeginPHY has no closing call; the return from Walk is the end.
    builder.BeginPHY(name);
    builder.SetRootValue(root.IsEmpty() ? 0.0f : PhyFloat(root, 6237, 0.0f));
    PhyForEachChild(walk, root,
                    [&](const GFF4StructView& child, uint32_t type)
                    {
                        if ((type == kPhyTypeNode || type == kPhyTypeMeshNode) && PhyEnter(walk, child, 1))
                            PhyReadNode(walk, child, 1);
                    });
    whole = !walk.damaged;
    return true;
}

bool PHYReader::ReadFromMemory(const void* data, size_t size, int32_t mode)
{
    // Dropped before anything can fail, so an unknown mode or a failed allocation does not leave
    // the builder of an earlier read behind. A document that Walk refuses leaves a new builder
    // that was told nothing.
    m_builder.reset();
    if (mode == kModeBlueprint)
    {
        // Held by its concrete type until Attach is called, because the PHYBuilder interface has
        // no such method.
        std::unique_ptr<PHYToBlueprintBuilder> builder(new (std::nothrow) PHYToBlueprintBuilder());
        if (!builder)
            return false;
        builder->Attach(m_blueprint);
        m_builder = std::move(builder);
    }
    else if (mode == kModeXML)
    {
        m_builder.reset(new (std::nothrow) PHYToXMLBuilder());
        if (!m_builder)
            return false;
    }
    else
        return false;
    return Walk(data, size, *m_builder, m_whole);
}

bool PHYReader::ReadFromResource(const YDBase::YDString& name, int32_t mode)
{
    // A file that is there but holds nothing is named as damaged; a missing one is a model
    // without physics.
    const YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(name, kLoadPriority);
    // Returns without a log message, as having no physics asset is normal for a model.
    if (!resource.GetData())
        return false;
    // The resource handle stays in scope for the whole read, since the views point into its bytes.
    // Cooked meshes are copied into streams of their own.
    const bool read = ReadFromMemory(resource.GetData(), resource.GetSize(), mode);
    // A damaged asset is logged but still returns true, so the caller goes on with the parts that
    // could be read.
    if (!read || !m_whole)
        QM_LOG(Error, u"Physics: the physics asset \"%ls\" is %ls", name.c_str(),
               read ? u"cut or damaged: what lies outside its bytes is left out"
                    : u"refused: it is no GFF V4.0 document, or its struct definitions are damaged");
    return read;
}
}
