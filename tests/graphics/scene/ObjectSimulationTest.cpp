// The renderable object's trigger volume and picking, its node walks and its simulation view over a
// recording physics side.

#include "graphics/scene/ObjectSimulationView.h"
#include "tests/graphics/scene/ObjectViewFakes.h"
#include "world/IPhysicsScene.h"

#include <gtest/gtest.h>

// Inside the fakes' namespace: the test programs are built in batches of files.
namespace ObjectViewFakes
{
namespace
{
// The Moller-Trumbore segment-triangle test, as an independent reference for the hit point.
bool ReferenceHit(const Math::Vector3f& a, const Math::Vector3f& b, const Math::Vector3f& v0,
                  const Math::Vector3f& v1, const Math::Vector3f& v2, Math::Vector3f& hit)
{
    // Solves a + direction * t = v0 + e1 * u + e2 * v, where t runs from 0 to 1 along the segment
    // and u and v weigh the two edges.
    const Math::Vector3f direction = b - a;
    const Math::Vector3f e1 = v1 - v0;
    const Math::Vector3f e2 = v2 - v0;
    const Math::Vector3f p = Math::Vector3f::Cross(direction, e2);
    const float det = Math::Dot(e1, p);
    // A determinant near 0 means that the segment runs parallel to the triangle's plane or that
    // the triangle has no area, and the divisions below would give nothing usable.
    if (std::fabs(det) < 1e-9f)
        return false;
    const Math::Vector3f s = a - v0;
    const float u = Math::Dot(s, p) / det;
    const Math::Vector3f q = Math::Vector3f::Cross(s, e1);
    const float v = Math::Dot(direction, q) / det;
    const float t = Math::Dot(e2, q) / det;
    // The weights may add up to 1, which is the edge opposite v0. The sign of the determinant is
    // not looked at, so this reference accepts hits from both sides, which PickTrigger does not.
    if (u < 0.0f || v < 0.0f || u + v > 1.0f || t < 0.0f || t > 1.0f)
        return false;
    hit = a + direction * t;
    return true;
}

// The start values are ones a pick does not produce in these tests: index -2, since -1 already
// means a triangle, and a hit point of nines that shows whether it was written.
struct PickResult
{
    bool picked = false;
    int32_t index = -2;
    Math::Vector4f hitPoint{9.0f, 9.0f, 9.0f, 9.0f};
    Math::Vector4f end;
};

PickResult Pick(Object& object, const Math::Vector4f& start, const Math::Vector4f& end)
{
    PickResult result;
    // PickTrigger may overwrite the segment's end, so it works on the copy in the result and the
    // caller's value stays as it was.
    result.end = end;
    void* data = nullptr;
    result.picked = object.PickTrigger(start, result.end, result.index, result.hitPoint, data);
    return result;
}

// The physics side as the object reaches it: makes recording simulation objects.
class RecordingPhysics final : public ObjectServices
{
public:
    // Installing replaces the services of the whole process and the destructor puts the former
    // ones back, so nested instances must end in reverse order.
    RecordingPhysics() { m_previous = ObjectServices::Install(this); }
    ~RecordingPhysics() override { ObjectServices::Install(m_previous); }
    std::unique_ptr<SimulationObject> CreateSimulationObject(Physics::IPhysicsScene&, const float* position,
                                                             Physics::ISimulatable& view) override
    {
        // Coordinates are cut to whole numbers for the log, so a test that compares the text
        // should use whole positions.
        log.push_back("create at " + std::to_string(static_cast<int>(position[0])) + " " +
                      std::to_string(static_cast<int>(position[1])) + " " +
                      std::to_string(static_cast<int>(position[2])));
        // The new object writes into this same log, which puts creation and later calls in one
        // order. The caller owns it through the returned pointer; the member is a borrowed view
        // that the next creation overwrites.
        created = new RecordingSimulation(&log);
        createdFor = &view;
        return std::unique_ptr<SimulationObject>(created);
    }

    std::vector<std::string> log;
    RecordingSimulation* created = nullptr;
    Physics::ISimulatable* createdFor = nullptr;

private:
    ObjectServices* m_previous;
};

// Answers every query with nothing. The tests need it merely as a scene to hand to
// CreateSimulation and ReleaseSimulation.
class NullScene final : public Physics::IPhysicsScene
{
public:
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Math::Vector3f&, const Math::Vector3f&, float, uint32_t,
                        const std::vector<::ObjectId>&) override
    {
        return false;
    }
    void RaycastAll(const Math::Vector3f&, const Math::Vector3f&, uint32_t, std::vector<Physics::RayHit>&) override
    {
    }
};

// The least an object needs as its blueprint. No test of this namespace clones an object, so
// CreateObject can answer null.
class ModelBlueprint final : public ObjectBlueprint
{
public:
    const YDBase::YDString& GetName() const override { return m_name; }
    Math::Vector4f GetBoxMinimum() const override { return Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f); }
    Math::Vector4f GetBoxMaximum() const override { return Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f); }
    const YDBase::YDString& GetDecalTexture() const override { return m_name; }
    Object* CreateObject(const YDBase::YDString&, int32_t, int32_t, uint32_t) override { return nullptr; }

private:
    YDBase::YDString m_name{u"model"};
};
}

TEST(ObjectTrigger, PointsArePickedWithinHalfAUnitOfTheSegmentOnly)
{
    TestObject test;
    const Math::Vector4f a(0.0f, 0.0f, 0.0f, 1.0f);
    const Math::Vector4f b(4.0f, 0.0f, 0.0f, 1.0f);
    struct Case
    {
        const char* what;
        Math::Vector4f point;
        Math::Vector4f start;
        Math::Vector4f end;
        bool picked;
    };
    // A distance of exactly 0.5 is already outside, and the point must also lie beside the
    // segment: the one at x -0.1 is refused though it is just 0.14 from the start. The last two
    // rows show that a zero-length segment is not a plain distance test: 0.2 off along y is taken,
    // 0.1 off along x is not.
    const Case cases[] = {
        {"0.4 from the segment", {2.0f, 0.4f, 0.0f, 1.0f}, a, b, true},
        {"0.5 from the segment", {2.0f, 0.5f, 0.0f, 1.0f}, a, b, false},
        {"behind the start", {-0.1f, 0.1f, 0.0f, 1.0f}, a, b, false},
        {"beyond the end", {4.1f, 0.1f, 0.0f, 1.0f}, a, b, false},
        {"at the start of a zero-length segment", {1.0f, 0.2f, 0.0f, 1.0f}, {1, 0, 0, 1}, {1, 0, 0, 1}, true},
        {"ahead of a zero-length segment", {1.1f, 0.0f, 0.0f, 1.0f}, {1, 0, 0, 1}, {1, 0, 0, 1}, false},
    };
    for (const Case& c : cases)
    {
        // The first point is far from every segment, so a hit has to report index 1 and cannot
        // succeed by answering with the first entry.
        const Math::Vector4f points[2] = {{9.0f, 9.0f, 9.0f, 1.0f}, c.point};
        test->SetTriggerVolume(points, nullptr, 2, 0);
        const PickResult result = Pick(*test.object, c.start, c.end);
        EXPECT_EQ(result.picked, c.picked) << c.what;
        if (c.picked)
        {
            EXPECT_EQ(result.index, 1) << c.what;
            EXPECT_EQ(result.hitPoint, Math::Vector4f(9.0f, 9.0f, 9.0f, 9.0f)) << c.what << ": left untouched";
            EXPECT_EQ(result.end, c.end) << c.what;
        }
    }
}

TEST(ObjectTrigger, ASegmentMissingEveryPointHitsATriangleAndEndsAtTheHit)
{
    TestObject test;
    // These points span the box the segment must cross, (-1, -1, -1) to (3, 3, 1). Both lie well
    // over half a unit from the segment, so the pick goes on to the triangle.
    const Math::Vector4f points[2] = {{-1.0f, -1.0f, -1.0f, 1.0f}, {3.0f, 3.0f, 1.0f, 1.0f}};
    // A fourth corner makes no second triangle and is never read as one.
    const Math::Vector4f corners[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    test->SetTriggerVolume(points, corners, 2, 4);
    ASSERT_TRUE(test->HasTriggerVolume());
    EXPECT_EQ(test->GetTriggerVolume()->corners.size(), 4u);

    const Math::Vector4f start(0.3f, 0.6f, 4.0f, 1.0f);
    const Math::Vector4f end(0.9f, 0.2f, -3.0f, 1.0f);
    const PickResult result = Pick(*test.object, start, end);
    ASSERT_TRUE(result.picked);
    // An index of -1 marks a hit on a triangle, as against the number of a point.
    EXPECT_EQ(result.index, -1);
    Math::Vector3f reference;
    // The segment falls from z 4 to z -3 and meets z 0 at t = 4/7, near (0.64, 0.37). The sum of x
    // and y is about 1.01, below 2, so this is inside the triangle.
    ASSERT_TRUE(ReferenceHit(start.XYZ(), end.XYZ(), {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, reference));
    EXPECT_NEAR(result.hitPoint.x, reference.x, 1e-5f);
    EXPECT_NEAR(result.hitPoint.y, reference.y, 1e-5f);
    EXPECT_NEAR(result.hitPoint.z, reference.z, 1e-5f);
    EXPECT_EQ(result.end, result.hitPoint) << "the caller's segment end becomes the hit point";

    EXPECT_FALSE(Pick(*test.object, {5.0f, 5.0f, 4.0f, 1.0f}, {5.0f, 5.0f, -4.0f, 1.0f}).picked) << "outside the box";
    // The corners run counter-clockwise seen from +z, so a segment coming from that side hits
    // while the same segment reversed does not.
    EXPECT_FALSE(Pick(*test.object, end, start).picked) << "from behind the triangle";

    test->SetTriggerVolume(nullptr, corners, 0, 3);
    EXPECT_FALSE(Pick(*test.object, start, end).picked) << "no points: an empty box";
    TestObject none;
    EXPECT_FALSE(Pick(*none.object, start, end).picked);
}

TEST(ObjectSimulation, CreationBindsTheNodesAndWritesFlagsGivenBeforehand)
{
    RecordingPhysics physics;
    NullScene scene;
    TestObject test;
    test->SetBlueprint(std::make_shared<ModelBlueprint>(), true);
    // Two shapes on one body: the node counts once among the simulated nodes but adds two shape
    // names.
    Body body({u"torso", u"arm"});
    NamedBlueprint chest(u"chest");
    chest.body = &body;
    test.Add(u"chest", ObjectNode::kKindPlain, nullptr, &chest);
    FakeNode* emitter = test.Add(u"dust", ObjectNode::kKindPhysicsSpriteEmitter);
    emitter->physicsParticles = true;
    // The w of 2 divides the other three: (2, 4, 6) stands for the place (1, 2, 3), which is what
    // the log shows.
    test->SetPosition(Math::Vector4f(2.0f, 4.0f, 6.0f, 2.0f));

    // No simulation object exists yet, so the flags are held in the object until CreateSimulation
    // can write them.
    test->AddSimulationFlags(0x4);
    EXPECT_EQ(test->GetSimulationFlags(), 0x4u);
    ASSERT_TRUE(test->CreateSimulation(&scene));
    EXPECT_EQ(physics.createdFor, static_cast<Physics::ISimulatable*>(test.object.get()));
    // The actor is made before the shapes and joints, and the waiting flags go in after the state,
    // right before the last activation.
    EXPECT_EQ(physics.log, (std::vector<std::string>{"create at 1 2 3", "activate 1", "activate 1", "actor chest",
                                                     "activate 1", "shapes", "joints", "state", "set flags 4",
                                                     "activate 2"}));
    // The chest is the one node with a body. The emitter is not in this list; it is registered
    // separately, as its own counter shows.
    EXPECT_EQ(test->GetSimulatedNodes().Size(), 1);
    EXPECT_EQ(emitter->registrations, 1);

    Graphics::IBaseObject::StringArray names{YDBase::YDString(u"before")};
    // Names are appended and the size of the whole array is returned: the one already there plus
    // the two shapes.
    EXPECT_EQ(test->GetSimulatedShapeNames(names), 3);
    EXPECT_EQ(names[1], YDBase::YDString(u"torso"));
    EXPECT_EQ(names[2], YDBase::YDString(u"arm"));
    ASSERT_NE(test->FindSimulatableNode(u"CHEST"), nullptr);
    EXPECT_NE(test->FindSimulatableNode(u"chest")->GetSimulationActor(), nullptr);
    EXPECT_EQ(test->FindSimulatableNode(u"missing"), nullptr);

    // Placed before its simulation existed, the object's actors stand where its nodes do: its
    // update moves nothing, a later move carries them by that move alone.
    physics.log.clear();
    test->UpdateTransform(nullptr);
    EXPECT_TRUE(physics.log.empty()) << physics.log.front();
    // The old place was (2, 4, 6) / 2 = (1, 2, 3), so this is a move of 2 along x. Differences
    // taken from the undivided numbers would be wrong.
    test->SetPosition(Math::Vector4f(3.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(physics.log, (std::vector<std::string>{"move 2 0 0"}));

    // Without pending flags the object takes the new simulation object's flags.
    physics.log.clear();
    // The first creation used the waiting flags up, so this one reads the flags of the new
    // simulation object and does not write the 4 again.
    ASSERT_TRUE(test->CreateSimulation(&scene));
    EXPECT_NE(std::find(physics.log.begin(), physics.log.end(), "get flags"), physics.log.end());
    EXPECT_EQ(std::find(physics.log.begin(), physics.log.end(), "set flags 4"), physics.log.end());

    EXPECT_TRUE(test->ReleaseSimulation(&scene));
    EXPECT_EQ(test->GetSimulationObject(), nullptr);
    // One unregistration is enough, although the simulation was created twice.
    EXPECT_EQ(emitter->unregistrations, 1);
    EXPECT_EQ(test->FindSimulatableNode(u"chest")->GetSimulationActor(), nullptr) << "its actor went with it";
}

// No physics services are installed in this test. Creation has to fail with a real scene as with a
// null one and leave no simulation object behind.
TEST(ObjectSimulation, WithoutAPhysicsSideNothingIsCreated)
{
    NullScene scene;
    TestObject test;
    EXPECT_FALSE(test->CreateSimulation(&scene));
    EXPECT_FALSE(test->CreateSimulation(nullptr));
    EXPECT_EQ(test->GetSimulationObject(), nullptr);
}

TEST(ObjectSimulation, ReleasingUnlinksTheLinkedObjectsEvenWithoutASimulationObject)
{
    NullScene scene;
    TestObject parent(u"Parent");
    TestObject child(u"Child");
    Actor actor;
    // Linking needs something on both sides: a node with an actor in the parent and an emitter
    // with a rule in the child.
    parent.Add(u"hilt")->SetSimulationActor(&actor);
    FakeNode* emitter = child.Add(u"flames", ObjectNode::kKindSpriteEmitter);
    emitter->rules.push_back({1, 0, 0, YDBase::YDString()});
    parent->SetSimulationObject(std::make_unique<RecordingSimulation>());
    ASSERT_EQ(parent->LinkObject(child.object.get()), 2);
    ASSERT_EQ(parent->GetLinkedObjects().Size(), 1);

    // The caller now owns the simulation object, and its link back to the object is cut, which the
    // null simulatable shows.
    std::unique_ptr<SimulationObject> taken = parent->ReleaseSimulationObject();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(static_cast<RecordingSimulation*>(taken.get())->simulatable, nullptr);
    // The object has no simulation object any more, yet the release must still unlink the child,
    // or its emitter would keep shapes taken from the parent.
    EXPECT_TRUE(parent->ReleaseSimulation(&scene));
    EXPECT_TRUE(parent->GetLinkedObjects().IsEmpty());
    EXPECT_TRUE(emitter->shapesTaken.empty());
}

TEST(ObjectSimulation, SimulatedNodesAreCollectedOnceForTheObjectsLife)
{
    TestObject test;
    FakeNode* node = test.Add(u"plank");
    // This first call finds no actor and settles the list as empty for good. Actors must therefore
    // be in place before anything asks for it.
    EXPECT_FALSE(test->CollectSimulatedNodes());
    Actor actor;
    node->SetSimulationActor(&actor);
    EXPECT_FALSE(test->CollectSimulatedNodes()) << "never rebuilt";

    // The walk looks at the nodes anew and so finds the actor that came too late for the collected
    // list.
    PhysicsNodeFunctor functor;
    Graphics::IBaseObject::NodeArray found;
    EXPECT_TRUE(test->WalkNodes(functor, found));
    EXPECT_EQ(found.Size(), 1);
    // The same node goes in a second time, so a caller who wants a fresh answer must empty the
    // array first.
    EXPECT_TRUE(test->WalkNodes(functor, found));
    EXPECT_EQ(found.Size(), 2) << "appended to what was there";
}
}
