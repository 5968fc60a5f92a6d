// Shape and rigid-body prototypes: the capsule's own pose, placement with its w, clones, memory
// figures (mesh sizes that would wrap in 32 bits), the cooked bytes replaced, and the split of a
// static body into one body per shape.

#include "graphics/scene/PhysicsPrototypes.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <typeinfo>

namespace PhysicsPrototypesTestLocal
{
using namespace Physics;
using Math::Matrix4x4f;
using Math::Quaternion;
using Math::Vector3f;
using Math::Vector4f;

constexpr float kHalfPi = 0.5f * std::numbers::pi_v<float>;

Vector3f PoseTranslation(const Matrix4x4f& pose)
{
    // The translation is the fourth column: poses multiply column vectors from the left.
    return {pose(0, 3), pose(1, 3), pose(2, 3)};
}

Vector3f PosePoint(const Matrix4x4f& pose, const Vector3f& p)
{
    // With w 1 the translation takes part. To turn a direction alone, callers subtract
    // PoseTranslation from the result.
    const Vector4f out = Matrix4x4f::Transform(pose, Vector4f(p, 1.0f));
    return {out.x, out.y, out.z};
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    // Rotated values pass through float sines and cosines, so they are compared within a tolerance
    // instead of exactly.
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A joint with fixed figures, 100 and 7, so that a body's sum shows how many joints and parts were
// counted.
class CountedJoint final : public JointPrototype
{
public:
    CountedJoint() : JointPrototype(8) {}
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extraBytes) override
    {
        bytes = 100;
        extraBytes = 7;
    }
    std::unique_ptr<JointPrototype> Clone() const override { return std::make_unique<CountedJoint>(); }
};

uint32_t FootprintOf(Graphics::IMemoryFootprint& object, uint32_t* extra = nullptr)
{
    uint32_t bytes = 0;
    // Starts at a value no test expects, so a prototype that fails to write its second figure is
    // noticed wherever the caller asks for it.
    uint32_t extraBytes = 99;
    object.GetMemoryFootprint(bytes, extraBytes);
    if (extra)
        *extra = extraBytes;
    return bytes;
}

TEST(PhysicsShapePrototypes, NewPrototypesCarryTheirKindAndTheBaseDefaults)
{
    SphereShapePrototype sphere;
    BoxShapePrototype box;
    CapsuleShapePrototype capsule;
    ConvexShapePrototype convex;
    MeshShapePrototype mesh;
    const std::pair<const ShapePrototype*, int32_t> kinds[] = {
        {&sphere, 1}, {&box, 2}, {&capsule, 3}, {&convex, 4}, {&mesh, 5}};
    for (const auto& [shape, kind] : kinds)
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(shape->GetKind(), kind);
        EXPECT_EQ(shape->collisionGroupsMask, 0xFFFFFFFFu);
        EXPECT_EQ(shape->collisionGroup, 0);
        EXPECT_EQ(shape->emitterWeight, 0.0f);
        EXPECT_EQ(shape->emitterSource, 1);
        EXPECT_EQ(shape->hasMaterial, 0);
        // The w of 1 matters because a placement's translation is divided by it.
        EXPECT_EQ(shape->placementTranslation, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    }
    EXPECT_EQ(sphere.radius, 1.0f);
    EXPECT_EQ(box.halfExtents, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(capsule.radius, 1.0f);
    EXPECT_EQ(capsule.height, 1.0f);
    // Half the default height plus the default radius, 0.5 + 1, lifts the centre so that the lower
    // end touches the origin.
    EXPECT_EQ(capsule.intrinsicTranslation, Vector4f(0.0f, 0.0f, 1.5f, 1.0f));
    EXPECT_EQ(mesh.GetCookedStream(), nullptr);
    // A sphere has no pose of its own, so without a placement nothing moves it.
    EXPECT_EQ(sphere.GetLocalPose(), Matrix4x4f::Identity());

    MaterialDescription material;
    EXPECT_EQ(material.name, YDBase::YDString(u"BADNAME"));
    EXPECT_EQ(material.anisotropyDirection, Vector3f(1.0f, 0.0f, 0.0f));
    // A new material already has an anisotropy direction; it is the flags that decide whether it
    // counts as anisotropic.
    EXPECT_FALSE(material.IsAnisotropic());
    material.flags = 3;
    EXPECT_TRUE(material.IsAnisotropic());
}

TEST(PhysicsShapePrototypes, TheCapsuleStandsUprightOnTheBodyOrigin)
{
    // Radius 0.5 and height 2: the height is that of the cylinder alone, so the centre stands at 2
    // / 2 + 0.5 = 1.5.
    CapsuleShapePrototype capsule(0.5f, 2.0f);
    EXPECT_EQ(capsule.intrinsicRotation, CapsuleShapePrototype::kUpright);
    const Matrix4x4f pose = capsule.GetLocalPose();
    ExpectNear(PoseTranslation(pose), Vector3f(0.0f, 0.0f, 1.5f));
    // The SDK capsule's own axis is y; it ends up along the body's z, and its lowest point
    // (half the cylinder plus the radius below its centre) rests on the origin.
    ExpectNear(PosePoint(pose, Vector3f(0.0f, 1.0f, 0.0f)) - PoseTranslation(pose), Vector3f(0.0f, 0.0f, -1.0f));
    // 1.5 along the capsule's own y is the tip of one cap. The turn points it downwards, which
    // cancels the lift of 1.5.
    ExpectNear(PosePoint(pose, Vector3f(0.0f, 1.5f, 0.0f)), Vector3f(0.0f, 0.0f, 0.0f));
    // The opposite tip lies at the full length, the cylinder of 2 plus a radius of 0.5 at either
    // end.
    ExpectNear(PosePoint(pose, Vector3f(0.0f, -1.5f, 0.0f)), Vector3f(0.0f, 0.0f, 3.0f));
}

TEST(PhysicsShapePrototypes, PlacementIsAppliedAfterTheOwnPoseWithItsTranslationDividedByW)
{
    struct Case
    {
        const char* what;
        Vector4f translation;
        Quaternion rotation;
        Vector3f sphereAt;
        Vector3f capsuleAt;
    };
    // A quarter turn about x takes y to z and z to minus y.
    const Quaternion quarterAboutX = Quaternion::FromAxisAngle(Vector3f(1.0f, 0.0f, 0.0f), kHalfPi);
    const Case cases[] = {
        {"w 1", {2.0f, 4.0f, 6.0f, 1.0f}, {}, {2.0f, 4.0f, 6.0f}, {2.0f, 4.0f, 7.5f}},
        {"w 2 halves", {2.0f, 4.0f, 6.0f, 2.0f}, {}, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 4.5f}},
        {"w 0 passes", {2.0f, 4.0f, 6.0f, 0.0f}, {}, {2.0f, 4.0f, 6.0f}, {2.0f, 4.0f, 7.5f}},
        // The placement turns the capsule's lifted centre: (0, 0, 1.5) goes to (0, -1.5, 0).
        {"turned", {0.0f, 2.0f, 0.0f, 1.0f}, quarterAboutX, {0.0f, 2.0f, 0.0f}, {0.0f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SphereShapePrototype sphere(1.0f);
        sphere.SetPlacement(c.translation, c.rotation);
        // The sphere has no pose of its own, so its position shows the placement alone: (2, 4, 6)
        // with w 2 gives (1, 2, 3), and a w of 0 leaves the translation undivided.
        ExpectNear(PoseTranslation(sphere.GetLocalPose()), c.sphereAt);
        CapsuleShapePrototype capsule(0.5f, 2.0f);
        capsule.SetPlacement(c.translation, c.rotation);
        // The capsule's lift is added after the division and is not itself divided: with w 2 the
        // height is 6 / 2 + 1.5 = 4.5. In the turned case the lift becomes (0, -1.5, 0), and the
        // translation of 2 along y leaves 0.5.
        ExpectNear(PoseTranslation(capsule.GetLocalPose()), c.capsuleAt);
    }
}

TEST(PhysicsShapePrototypes, ClonesKeepClassAndValuesButStartTheEmitterShareAfresh)
{
    // Gives the shared fields values unlike their defaults, so that a field the clone forgets
    // shows up as its default.
    auto dress = [](ShapePrototype& shape) {
        shape.name = u"hull";
        shape.SetMaterialName(u"stone");
        shape.SetPlacement(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), Quaternion(0.0f, 0.0f, 1.0f, 0.0f));
        shape.collisionGroupsMask = 0x40;
        shape.collisionGroup = 6;
        shape.emitterWeight = 3.0f;
        shape.emitterSource = 0;
    };
    SphereShapePrototype sphere(0.25f);
    BoxShapePrototype box(Vector3f(1.0f, 2.0f, 3.0f));
    CapsuleShapePrototype capsule(0.5f, 2.0f);
    MeshShapePrototype mesh;
    mesh.vertexCount = 2;
    mesh.bytesPerVertex = 12;
    mesh.triangleCount = 1;
    mesh.bytesPerIndex = 2;
    mesh.cookingFlags = 9;
    mesh.meshFlagCode = 1;
    // The buffers have to match the counts, since a clone takes its sizes from them: 2 vertices of
    // 12 bytes are 24, and 1 triangle of three 2-byte indices is 6.
    mesh.vertexData.assign(24, 0xAB);
    mesh.indexData.assign(6, 0xCD);
    mesh.heightFieldExtent = -4.0f;
    mesh.heightFieldAxis = 3;
    mesh.isHeightField = 1;
    mesh.SetCookedStream({1, 2, 3});
    ConvexShapePrototype convex;
    convex.vertexCount = 4;
    // 48 bytes are stored but bytesPerVertex stays 0, so by its counts this shape has no vertex
    // data.
    convex.vertexData.assign(48, 1);
    for (ShapePrototype* shape : std::initializer_list<ShapePrototype*>{&sphere, &box, &capsule, &mesh, &convex})
    {
        SCOPED_TRACE(shape->GetKind());
        dress(*shape);
        std::unique_ptr<ShapePrototype> clone = shape->Clone();
        ASSERT_NE(clone, nullptr);
        // Applied to the dereferenced pointers, typeid compares the dynamic classes; a clone cut
        // down to a base class would fail here.
        EXPECT_EQ(typeid(*clone), typeid(*shape));
        EXPECT_EQ(clone->GetKind(), shape->GetKind());
        EXPECT_EQ(clone->name, YDBase::YDString(u"hull"));
        EXPECT_EQ(clone->materialName, YDBase::YDString(u"stone"));
        EXPECT_EQ(clone->hasMaterial, 1);
        EXPECT_EQ(clone->GetLocalPose(), shape->GetLocalPose());
        EXPECT_EQ(clone->collisionGroupsMask, 0x40u);
        EXPECT_EQ(clone->collisionGroup, 6);
        // The two emitter fields are the exception: 3 and 0 were set above, yet the clone has the
        // defaults 0 and 1.
        EXPECT_EQ(clone->emitterWeight, 0.0f);
        EXPECT_EQ(clone->emitterSource, 1);
    }
    // The clone is a temporary that lives to the end of the full expression, just long enough for
    // the comparison.
    EXPECT_EQ(static_cast<SphereShapePrototype&>(*sphere.Clone()).radius, 0.25f);
    EXPECT_EQ(static_cast<BoxShapePrototype&>(*box.Clone()).halfExtents, Vector3f(1.0f, 2.0f, 3.0f));
    auto capsuleClone = capsule.Clone();
    EXPECT_EQ(static_cast<CapsuleShapePrototype&>(*capsuleClone).height, 2.0f);

    auto meshClone = mesh.Clone();
    const auto& copy = static_cast<const MeshShapePrototype&>(*meshClone);
    EXPECT_EQ(copy.vertexCount, 2u);
    EXPECT_EQ(copy.triangleCount, 1u);
    EXPECT_EQ(copy.bytesPerVertex, 12u);
    EXPECT_EQ(copy.bytesPerIndex, 2u);
    EXPECT_EQ(copy.cookingFlags, 9u);
    EXPECT_EQ(copy.meshFlagCode, 1);
    EXPECT_EQ(copy.heightFieldExtent, -4.0f);
    EXPECT_EQ(copy.heightFieldAxis, 3);
    EXPECT_EQ(copy.isHeightField, 1);
    EXPECT_EQ(copy.vertexData, mesh.vertexData);
    // Equal contents at another address: each mesh owns its buffer, so changing or destroying one
    // leaves the other intact.
    EXPECT_NE(copy.vertexData.data(), mesh.vertexData.data());
    EXPECT_EQ(copy.indexData, mesh.indexData);
    ASSERT_NE(copy.GetCookedStream(), nullptr);
    EXPECT_EQ(*copy.GetCookedStream(), (std::vector<uint8_t>{1, 2, 3}));
    // The cooked bytes are copied as well, not shared, so clearing them on the source does not
    // take them from the clone.
    EXPECT_NE(copy.GetCookedStream(), mesh.GetCookedStream());

    // A buffer whose size factor is zero was never given: the convex clone has no index data to
    // copy and no vertex data beyond what its vertex size says.
    auto convexClone = convex.Clone();
    const auto& convexCopy = static_cast<const ConvexShapePrototype&>(*convexClone);
    // 4 vertices of 0 bytes are 0 bytes to copy, whatever the source vector holds.
    EXPECT_TRUE(convexCopy.vertexData.empty()) << "bytes per vertex 0";
    EXPECT_EQ(convexCopy.GetCookedStream(), nullptr);
}

TEST(PhysicsShapePrototypes, FootprintsCountMeshBuffersFromTheirCountsWithoutWrapping)
{
    SphereShapePrototype sphere;
    BoxShapePrototype box;
    CapsuleShapePrototype capsule;
    uint32_t extra = 99;
    // Each class must report its own size; the size of the base would leave out fields such as the
    // radius.
    EXPECT_EQ(FootprintOf(sphere, &extra), sizeof(SphereShapePrototype));
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(FootprintOf(box), sizeof(BoxShapePrototype));
    EXPECT_EQ(FootprintOf(capsule), sizeof(CapsuleShapePrototype));

    MeshShapePrototype mesh;
    mesh.vertexCount = 100;
    mesh.bytesPerVertex = 12;
    mesh.triangleCount = 50;
    mesh.bytesPerIndex = 2;
    // The cooked bytes are not counted.
    mesh.SetCookedStream(std::vector<uint8_t>(5000));
    // 100 vertices of 12 bytes are 1200, and 50 triangles of three 2-byte indices are 300. The
    // vectors are still empty, so the figures come from the counts and not from what is stored.
    EXPECT_EQ(FootprintOf(mesh, &extra), sizeof(MeshShapePrototype) + 1200 + 300);
    EXPECT_EQ(extra, 0u);
    ConvexShapePrototype convex;
    convex.vertexCount = 100;
    convex.bytesPerVertex = 12;
    EXPECT_EQ(FootprintOf(convex), sizeof(ConvexShapePrototype) + 1200);

    // 2^20 triangles of 4-byte indices are 12 MiB; counts whose products pass 32 bits stay at the
    // largest figure instead of wrapping to a small one.
    mesh.triangleCount = 1u << 20;
    mesh.bytesPerIndex = 4;
    EXPECT_EQ(FootprintOf(mesh), sizeof(MeshShapePrototype) + 1200 + 12u * (1u << 20));
    mesh.vertexCount = 0x40000000u;
    mesh.bytesPerVertex = 16;
    // 2^30 vertices of 16 bytes are 2^34 bytes, which cut to 32 bits would be 0. The sum is held
    // at the largest 32-bit value instead.
    EXPECT_EQ(FootprintOf(mesh), std::numeric_limits<uint32_t>::max());
    // The byte count itself is 64 bits wide and keeps the true product; just the footprint is
    // capped.
    EXPECT_EQ(mesh.GetVertexBytes(), uint64_t(1) << 34);
}

TEST(PhysicsShapePrototypes, ANewCookedStreamReplacesTheOldOne)
{
    MeshShapePrototype mesh;
    mesh.SetCookedStream(std::vector<uint8_t>(4096, 7));
    // Checked for null and then left alone: the next SetCookedStream may free what it points to.
    const std::vector<uint8_t>* first = mesh.GetCookedStream();
    ASSERT_NE(first, nullptr);
    // Two bytes after 4096: the new stream must set the length too, not merely overwrite the front
    // of the old one.
    mesh.SetCookedStream({9, 8});
    ASSERT_NE(mesh.GetCookedStream(), nullptr);
    EXPECT_EQ(*mesh.GetCookedStream(), (std::vector<uint8_t>{9, 8}));
    mesh.ClearCookedStream();
    // After clearing, the getter gives null again rather than an empty vector, so callers have to
    // test the pointer before using it.
    EXPECT_EQ(mesh.GetCookedStream(), nullptr);
}

TEST(PhysicsRigidBodyPrototype, NewBodiesAndTheFactoriesKeepTheBodyDefaults)
{
    RigidBodyPrototype body;
    EXPECT_EQ(body.motionKind, -1);
    EXPECT_EQ(body.collisionResponse, 1);
    EXPECT_EQ(body.density, 10.0f);
    EXPECT_EQ(body.secondBodyValue, 0u);
    EXPECT_EQ(body.defaultGroup, 0);
    EXPECT_EQ(body.positionOffset, Vector3f(0.0f, 0.0f, 0.0f));
    uint32_t extra = 99;
    EXPECT_EQ(FootprintOf(body, &extra), sizeof(RigidBodyPrototype));
    EXPECT_EQ(extra, 0u);
    // A null shape is dropped, so code that walks the shapes meets no null from here.
    body.AddShape(nullptr);
    EXPECT_TRUE(body.GetShapes().empty());

    const Quaternion turn = Quaternion::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), kHalfPi);
    std::unique_ptr<RigidBodyPrototype> crate =
        CreateBoxBodyPrototype(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(4.0f, 5.0f, 6.0f), turn);
    std::unique_ptr<RigidBodyPrototype> pawn = CreateCapsuleBodyPrototype(0.4f, 1.2f, Vector3f(0.0f, 0.0f, 1.0f), {});
    for (RigidBodyPrototype* made : {crate.get(), pawn.get()})
    {
        ASSERT_EQ(made->GetShapes().size(), 1u);
        EXPECT_EQ(made->motionKind, -1);
        EXPECT_EQ(made->density, 10.0f);
        // The factories take a translation of three components and must add the w of 1 themselves.
        EXPECT_EQ(made->GetShapes()[0]->placementTranslation.w, 1.0f);
    }
    const auto& boxShape = static_cast<const BoxShapePrototype&>(*crate->GetShapes()[0]);
    // The static_cast above checks nothing, so the kind is asserted before a field of the box is
    // read.
    ASSERT_EQ(boxShape.GetKind(), ShapePrototype::kBox);
    EXPECT_EQ(boxShape.halfExtents, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(boxShape.placementTranslation, Vector4f(4.0f, 5.0f, 6.0f, 1.0f));
    EXPECT_EQ(boxShape.placementRotation, turn);
    const auto& capsuleShape = static_cast<const CapsuleShapePrototype&>(*pawn->GetShapes()[0]);
    ASSERT_EQ(capsuleShape.GetKind(), ShapePrototype::kCapsule);
    EXPECT_EQ(capsuleShape.radius, 0.4f);
    // The capsule's own lift is 1.2 / 2 + 0.4 = 1, and the placement adds another 1 along z.
    ExpectNear(PoseTranslation(capsuleShape.GetLocalPose()), Vector3f(0.0f, 0.0f, 2.0f));
}

TEST(PhysicsRigidBodyPrototype, FootprintAddsEveryShapeJointAndPart)
{
    RigidBodyPrototype body;
    body.AddShape(std::make_unique<BoxShapePrototype>());
    body.AddShape(std::make_unique<SphereShapePrototype>());
    EXPECT_EQ(FootprintOf(body), sizeof(RigidBodyPrototype) + sizeof(BoxShapePrototype) + sizeof(SphereShapePrototype));
    body.AddJoint(std::make_unique<CountedJoint>());
    // Parts are counted like joints: one of each adds 100 twice to the bytes and 7 twice to the
    // second figure. The box and the sphere add nothing to the latter, which leaves 14.
    body.AddPart(std::make_unique<CountedJoint>());
    uint32_t extra = 0;
    EXPECT_EQ(FootprintOf(body, &extra),
              sizeof(RigidBodyPrototype) + sizeof(BoxShapePrototype) + sizeof(SphereShapePrototype) + 200);
    EXPECT_EQ(extra, 14u);
}

TEST(PhysicsRigidBodyPrototype, AStaticBodySplitsIntoOneBodyPerShapeUnlessSomethingTiesThem)
{
    // Builds a new body on each call, so the cases below can each add what ties their shapes
    // without affecting one another. The values differ from a new body's defaults, so a value not
    // carried over to a part shows.
    auto twoShapes = [] {
        auto body = std::make_unique<RigidBodyPrototype>();
        body->motionKind = RigidBodyPrototype::kStatic;
        body->collisionResponse = 0;
        body->density = 0.0f;
        body->secondBodyValue = 77;
        body->defaultGroup = 5;
        // Set to something other than zero on purpose: the parts must come out with a zero offset.
        body->positionOffset = Vector3f(1.0f, 1.0f, 1.0f);
        body->SetName(u"wall");
        auto box = std::make_unique<BoxShapePrototype>(Vector3f(1.0f, 2.0f, 3.0f));
        box->emitterWeight = 2.0f;
        body->AddShape(std::move(box));
        body->AddShape(std::make_unique<SphereShapePrototype>(0.5f));
        return body;
    };
    std::unique_ptr<RigidBodyPrototype> wall = twoShapes();
    std::vector<std::unique_ptr<RigidBodyPrototype>> parts;
    ASSERT_TRUE(wall->SplitStaticShapes(parts));
    ASSERT_EQ(parts.size(), 2u);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        SCOPED_TRACE(i);
        const RigidBodyPrototype& part = *parts[i];
        ASSERT_EQ(part.GetShapes().size(), 1u);
        // The parts own their shapes, and so does the wall. Sharing one between them would have it
        // deleted twice.
        EXPECT_NE(part.GetShapes()[0].get(), wall->GetShapes()[i].get()) << "a clone, not the shape itself";
        EXPECT_EQ(part.GetShapes()[0]->GetKind(), wall->GetShapes()[i]->GetKind());
        // The box had a weight of 2; its part shows 0, because the shape went through Clone, which
        // resets it.
        EXPECT_EQ(part.GetShapes()[0]->emitterWeight, 0.0f);
        EXPECT_EQ(part.name, YDBase::YDString(u"wall"));
        EXPECT_EQ(part.motionKind, RigidBodyPrototype::kStatic);
        EXPECT_EQ(part.collisionResponse, 0);
        EXPECT_EQ(part.density, 0.0f);
        EXPECT_EQ(part.secondBodyValue, 77u);
        EXPECT_EQ(part.defaultGroup, 5);
        EXPECT_EQ(part.positionOffset, Vector3f(0.0f, 0.0f, 0.0f)) << "the offset is not a split value";
    }
    EXPECT_EQ(wall->GetShapes().size(), 2u) << "the body keeps its shapes";

    struct Refusal
    {
        const char* what;
        std::unique_ptr<RigidBodyPrototype> body;
    };
    Refusal refusals[] = {{"a joint", twoShapes()}, {"a further part", twoShapes()},
                          {"one shape", std::make_unique<RigidBodyPrototype>()}};
    // Each of the first two bodies has two static shapes and would split like the wall; the one
    // thing added here is what holds it together.
    refusals[0].body->AddJoint(std::make_unique<CountedJoint>());
    refusals[1].body->AddPart(std::make_unique<SphereShapePrototype>());
    refusals[2].body->AddShape(std::make_unique<SphereShapePrototype>());
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.what);
        std::vector<std::unique_ptr<RigidBodyPrototype>> out;
        // The list is filled beforehand to show that a refused split empties it. Callers must not
        // expect earlier entries to survive the call.
        out.push_back(std::make_unique<RigidBodyPrototype>());
        EXPECT_FALSE(refusal.body->SplitStaticShapes(out));
        EXPECT_TRUE(out.empty());
    }
}
}
