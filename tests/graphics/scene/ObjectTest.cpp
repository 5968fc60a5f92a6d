// The renderable object over small test node trees: its fields and flags, transforms and the
// update pass, bounds and sphere, visibility, light maps, tint and user colour, decals, morphs,
// clone, take-over, attachments it follows, and the engine values read from its nodes.

#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/materials/StreamingOpacity.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectRenderValues.h"
#include "graphics/scene/Primitives.h"

#include "tests/support/RecordingGraphicsDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Supplies the answers that differ between the nodes of a test: whether the node takes the user
// colour, and its surface code, which is 0 unless given.
class NodeBlueprint final : public ObjectNodeBlueprint
{
public:
    explicit NodeBlueprint(const char16_t* name, bool userColour = false, uint8_t surface = 0)
        : m_name(name), m_userColour(userColour), m_surface(surface)
    {
    }
    const YDBase::YDString& GetName() const override { return m_name; }
    uint8_t GetSurface() const override { return m_surface; }
    bool UsesVariationTint() const override { return m_userColour; }

private:
    YDBase::YDString m_name;
    bool m_userColour;
    uint8_t m_surface;
};

// What the nodes saw, in call order, shared by a whole tree.
struct NodeLog
{
    std::vector<std::string> morphs;
};

// Copies each UTF-16 unit into a char, which keeps the text because the names and textures in
// these tests are ASCII.
std::string Narrow(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

// Morphing changes nothing here. It leaves a trace in the shared log, from which a test reads the
// order of the walk, and refuseMorph makes a single node answer false.
class TestNode : public ObjectNode
{
public:
    TestNode(Object* owner, const char16_t* name, NodeLog* log, uint32_t kind = kKindPlain)
        : ObjectNode(owner, nullptr), m_log(log), m_kind(kind)
    {
        SetName(name);
    }
    uint32_t GetKind() const override { return m_kind; }
    bool ApplyMorph(Morph*, float, int32_t mode) override
    {
        // An entry looks like "a1:2", name and mode. It is written before the answer is given, so
        // a node that refuses is logged too.
        if (m_log)
            m_log->morphs.push_back(Narrow(GetName()) + ":" + std::to_string(mode));
        return !refuseMorph;
    }
    bool refuseMorph = false;

private:
    NodeLog* m_log;
    uint32_t m_kind;
};

// Keeps what the texture and parameter calls pass in as plain fields, so a test can see which
// meshes an object reached and with what, without any real material behind them.
class TestMesh final : public ObjectNodeMesh
{
public:
    TestMesh(Object* owner, const ObjectNodeBlueprint* blueprint, const char16_t* name, bool lightmapped,
             bool decalSlot)
        : ObjectNodeMesh(owner, blueprint, name), m_lightmapped(lightmapped), m_decalSlot(decalSlot)
    {
        SetName(name);
        // The material itself is empty, but the instance still carries an opacity override, which
        // the streaming fade needs to work on.
        SetMaterialInstance(std::make_unique<Graphics::MaterialObjectInstance>(Graphics::MaterialObjectPointer()));
    }
    bool UsesLightmaps() override { return m_lightmapped; }
    void SetLightmapTexture(const YDBase::YDString& texture) override { lightmapTexture = Narrow(texture); }
    bool GetDefaultTextureName(const YDBase::YDString& parameter, YDBase::YDString&) override
    {
        // Answering true for the decal parameter is how a mesh declares that it can show a decal.
        // ApplyDecalFrom leaves meshes that answer false alone, although SetTextureParameterByName
        // below would accept any texture.
        return m_decalSlot && parameter == u"mml_tRMPDecal";
    }
    bool SetTextureParameterByName(const YDBase::YDString&, const YDBase::YDString& texture) override
    {
        decalTexture = Narrow(texture);
        return true;
    }
    bool RemoveTextureParameter(const YDBase::YDString&) override
    {
        decalTexture.clear();
        // Counts the calls themselves, so a removal asked of a mesh that never had a decal would
        // show as well.
        ++removals;
        return true;
    }
    bool SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value) override
    {
        vectorName = Narrow(name);
        // The address is kept and not the value, which lets a test check that later colour changes
        // arrive without another call.
        vectorValue = value;
        return true;
    }

    std::string lightmapTexture;
    std::string decalTexture;
    int removals = 0;
    std::string vectorName;
    Math::VectorUA4f* vectorValue = nullptr;

private:
    bool m_lightmapped;
    bool m_decalSlot;
};

// An object with a plain root and the meshes asked for.
struct TestObject
{
    // The three numbers are the user value, the simulation user value and the simulation flags.
    // Registration is off by default, so objects of the same name do not meet in the shared
    // manager.
    explicit TestObject(const char16_t* name = u"Test", bool doNotRegister = true)
        : object(std::make_unique<Object>(name, 7, 8, 9, doNotRegister))
    {
        auto root = std::make_unique<TestNode>(object.get(), u"root", &log);
        // The raw pointer is taken before the move; after it the object owns the root and this is
        // a borrowed view.
        rootNode = root.get();
        object->SetRootNode(std::move(root));
    }
    TestMesh* AddMesh(const char16_t* name, bool lightmapped = false, bool decalSlot = false,
                      const ObjectNodeBlueprint* blueprint = nullptr, ObjectNode* parent = nullptr)
    {
        auto mesh = std::make_unique<TestMesh>(object.get(), blueprint, name, lightmapped, decalSlot);
        TestMesh* raw = mesh.get();
        // The mesh goes to two places with different duties: the object's list of renderable nodes
        // borrows it, the node tree owns it.
        object->AddRenderableNode(raw);
        (parent ? parent : rootNode)->AddChild(std::move(mesh));
        meshes.push_back(raw);
        return raw;
    }
    TestNode* AddNode(const char16_t* name, uint32_t kind = ObjectNode::kKindPlain, ObjectNode* parent = nullptr)
    {
        auto node = std::make_unique<TestNode>(object.get(), name, &log, kind);
        TestNode* raw = node.get();
        (parent ? parent : rootNode)->AddChild(std::move(node));
        return raw;
    }

    // Declared before the object and thus destroyed after it, because the nodes hold a pointer to
    // this log.
    NodeLog log;
    std::unique_ptr<Object> object;
    TestNode* rootNode = nullptr;
    // In the order of creation, not owned. The entries are valid as long as the object keeps its
    // tree.
    std::vector<TestMesh*> meshes;
};

// A blueprint with a box, decal values and a CreateObject that records its arguments. Tests change
// the public fields to steer it, for example to make creation fail.
class TestBlueprint final : public ObjectBlueprint
{
public:
    const YDBase::YDString& GetName() const override { return name; }
    Math::Vector4f GetBoxMinimum() const override { return boxMinimum; }
    Math::Vector4f GetBoxMaximum() const override { return boxMaximum; }
    bool IsDecal() const override { return true; }
    const YDBase::YDString& GetDecalTexture() const override { return decalTexture; }
    // The decal numbers are fractions that floats hold exactly, so the products bound for drawing
    // can be compared without a tolerance.
    Math::Vector4f GetDecalColour() const override { return Math::Vector4f(0.5f, 0.25f, 1.0f, 1.0f); }
    float GetDecalFirstValue() const override { return 0.75f; }
    float GetDecalSecondValue() const override { return 0.125f; }
    int32_t GetDecalMode() const override { return 1; }
    Object* CreateObject(const YDBase::YDString& objectName, int32_t userValue, int32_t simulationUserValue,
                         uint32_t simulationFlags) override
    {
        // Recorded as user value, simulation user value, flags, before it is decided whether an
        // object is made, so failed attempts are in the list too.
        created.push_back({userValue, simulationUserValue, static_cast<int32_t>(simulationFlags)});
        // The caller owns the new object. It is not registered, so a clone does not enter the
        // shared manager.
        return makeObjects ? new Object(objectName, userValue, simulationUserValue, simulationFlags, true) : nullptr;
    }

    YDBase::YDString name{u"model"};
    YDBase::YDString decalTexture{u"blood_decal"};
    Math::Vector4f boxMinimum{-1.0f, -1.0f, -1.0f, 1.0f};
    Math::Vector4f boxMaximum{1.0f, 1.0f, 1.0f, 1.0f};
    bool makeObjects = true;
    std::vector<std::vector<int32_t>> created;
};

// Needs no content: an object tells morphs apart by identity, so two empty instances are two
// different morphs.
class TestMorph final : public Morph
{
};

// Ties a child to its parent and does nothing else. Both pointers are borrowed, so deleting the
// attachment leaves the two objects alone.
class TestAttachment final : public Dependency
{
public:
    TestAttachment(Object* parent, Object* child) : m_parent(parent), m_child(child) {}
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override
    {
        bytes = 0;
        secondCount = 0;
    }
    void ReleaseChild() override {}
    bool Update() override { return false; }
    bool IsObjectAttachment() const override { return true; }
    Object* GetChildObject() const override { return m_child; }
    void SetChildObject(Object* child) override { m_child = child; }
    Object* GetParentObject() const override { return m_parent; }

private:
    Object* m_parent;
    Object* m_child;
};

// Records what an object passes on to its simulation: moves as differences, the number of
// rotations, and the values handed round among attached objects.
class TestSimulation final : public SimulationObject
{
public:
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override
    {
        // The second count is an easily recognised number that has to turn up again in the report
        // of the object owning this simulation.
        bytes = 100;
        secondCount = 3;
    }
    void SetSimulatable(Physics::ISimulatable*) override {}
    void Move(const Math::Vector4f& difference) override { moves.push_back(difference); }
    void Rotate(const Math::Quaternion&, const Math::Quaternion&) override { ++rotations; }
    void MakeKinematic() override {}
    void MakeDynamic() override {}
    void AddFlags(uint32_t) override {}
    uint32_t GetFlags() override { return 0; }
    void SetFlags(uint32_t) override {}
    void SetValue(int32_t value) override { values.push_back(value); }

    std::vector<Math::Vector4f> moves;
    int rotations = 0;
    std::vector<int32_t> values;
};

// Quaternions are compared with this too, their w coming last as in the vector.
void ExpectVector(const Math::Vector4f& actual, float x, float y, float z, float w)
{
    EXPECT_NEAR(actual.x, x, 1e-5f);
    EXPECT_NEAR(actual.y, y, 1e-5f);
    EXPECT_NEAR(actual.z, z, 1e-5f);
    EXPECT_NEAR(actual.w, w, 1e-5f);
}

// Counts the occlusion notices of the nodes that carry a record.
int g_nodeNotices = 0;
// The handler is given the address of this function, so the count has to be a global. A test using
// it sets it to 0 at its own starting point.
void CountNotice(Graphics::IRenderableNode&, Graphics::OcclusionRecord&, uint32_t)
{
    ++g_nodeNotices;
}
}

TEST(Object, ANewObjectStartsShownFreshAndUnmovedAndRegistersUnlessAskedNot)
{
    struct Case
    {
        bool doNotRegister;
        uint32_t flags;
    };
    // The two flag words differ in the bit 0x4 alone, which is set for an object that was asked
    // not to register.
    for (const Case& c : {Case{false, 0x84001u}, Case{true, 0x84005u}})
    {
        auto object = std::make_unique<Object>(u"Fresh", 1, 2, 3, c.doNotRegister);
        EXPECT_EQ(object->GetFlags(), c.flags);
        Math::Vector4f position;
        object->GetPosition(position);
        ExpectVector(position, 0, 0, 0, 1);
        Math::Quaternion orientation;
        object->GetOrientation(orientation);
        ExpectVector(orientation, 0, 0, 0, 1);
        EXPECT_EQ(object->GetScale(), 1.0f);
        ExpectVector(object->GetUserColour().ToAligned(), 1, 1, 1, 1);
        ExpectVector(object->GetTint(), 0, 0, 0, 0);
        int32_t surface = 0;
        EXPECT_FALSE(object->GetSurfaceCode(surface));
        EXPECT_EQ(object->GetHeadBoneIndex(), -1);
        int32_t first = 0;
        int32_t second = 0;
        object->GetPair(first, second);
        // The value -1 is the start value of both halves of the pair, as it is of the head bone
        // index above.
        EXPECT_EQ(first, -1);
        EXPECT_EQ(second, -1);
        EXPECT_EQ(object->GetUserValue(), 1);
        EXPECT_EQ(object->GetSimulationUserValue(), 2);
        EXPECT_EQ(object->GetSimulationFlags(), 3u);
        EXPECT_TRUE(object->IsUpdateNeeded() && object->IsTransformChanged());
        EXPECT_EQ(object->GetAnimationTask(), nullptr) << "no animation side installed";

        Graphics::IGraphicsStructuresManager& manager = GetGraphicsStructuresManager();
        // The lookup ignores case, hence the capitals. An object that did not register must not be
        // found under its name.
        EXPECT_EQ(manager.FindObject(u"FRESH"), c.doNotRegister ? nullptr : static_cast<Graphics::IBaseObject*>(object.get()));
        // Deleting the object must take its name out of the manager as well, or the next lookup
        // would return a dangling pointer.
        object.reset();
        EXPECT_EQ(manager.FindObject(u"Fresh"), nullptr);
    }
}

TEST(Object, TheViewsLeadToOneAnotherAndDeletingThroughAnyViewDeletesTheObject)
{
    // Held by a raw pointer, since the test itself deletes the object at the end and does so
    // through another view.
    auto* object = new Object(u"Views", 0, 0, 0, true);
    Graphics::IBaseObject* base = object;
    EXPECT_EQ(base->GetRenderable()->GetAnimatable(), static_cast<Graphics::IAnimatable*>(object));
    EXPECT_EQ(base->GetSimulatable()->GetAnimatable(), static_cast<Graphics::IAnimatable*>(object));
    EXPECT_EQ(base->GetFaceAnimatable(), static_cast<FacialAnimation::IFaceAnimatable*>(object));
    // Asking uses the mark up: the first call answers true and clears it, so one consumer alone
    // sees the object as fresh.
    EXPECT_TRUE(base->GetAnimatable()->ConsumeFresh());
    EXPECT_FALSE(base->GetAnimatable()->ConsumeFresh());
    // This relies on a virtual destructor in the view. Without one, deleting through a base
    // pointer that is not the object's own type is undefined behaviour.
    delete base->GetSimulatable();
}

TEST(Object, WorldCornersAndSphereOfTheBox)
{
    TestObject test;
    Object& object = *test.object;
    object.SetBounds({-1, -2, -3, 1}, {1, 2, 3, 1});
    Math::Vector4f corners[8];
    object.GetWorldCorners(corners);
    // The order of the corners is fixed: first the four at maximum z, going (+x, +y), (+x, -y),
    // (-x, -y), (-x, +y), then the same four at minimum z. Code that picks corners by index
    // depends on it.
    const float expected[8][3] = {{1, 2, 3},  {1, -2, 3},  {-1, -2, 3},  {-1, 2, 3},
                                  {1, 2, -3}, {1, -2, -3}, {-1, -2, -3}, {-1, 2, -3}};
    for (int i = 0; i < 8; ++i)
        ExpectVector(corners[i], expected[i][0], expected[i][1], expected[i][2], 1);

    float centre[3];
    float radius = 0.0f;
    ASSERT_TRUE(object.GetBoundingSphere(centre, radius));
    EXPECT_NEAR(centre[0], 0.0f, 1e-6f);
    EXPECT_NEAR(centre[1], 0.0f, 1e-6f);
    EXPECT_NEAR(centre[2], 0.0f, 1e-6f);
    // The radius is half the diagonal of the box. The extents are 2, 4 and 6, and 4 + 16 + 36 =
    // 56.
    EXPECT_FLOAT_EQ(radius, std::sqrt(56.0f) / 2.0f);

    // Moved and scaled, the corners and the sphere follow the object transform.
    object.SetPosition({10, 0, 0, 1});
    object.SetScale(2.0f);
    object.GetWorldCorners(corners);
    // Corner 0 is scaled first and moved afterwards: (1, 2, 3) * 2 + (10, 0, 0) = (12, 4, 6).
    ExpectVector(corners[0], 12, 4, 6, 1);
    ASSERT_TRUE(object.GetBoundingSphere(centre, radius));
    EXPECT_FLOAT_EQ(centre[0], 10.0f);

    object.SetBounds({0, 0, 0, 1}, {0, 0, 0, 1});
    EXPECT_FALSE(object.GetBoundingSphere(centre, radius)) << "a zero box has no sphere";
}

TEST(Object, AKeptOrFrozenSphereStaysWhereItWasComputed)
{
    TestObject test;
    Object& object = *test.object;
    object.SetBounds({-1, -1, -1, 1}, {1, 1, 1, 1});
    // With this flag the first query stores the sphere it computes and sets the valid mark. A
    // later SetPosition does not clear that mark, so the old centre goes on being returned.
    object.SetFlags(Object::kFlagKeepSphere);
    float centre[3];
    float radius = 0.0f;
    ASSERT_TRUE(object.GetBoundingSphere(centre, radius));
    EXPECT_TRUE(object.GetFlags() & Object::kFlagKeptSphereValid);
    object.SetPosition({5, 5, 5, 1});
    ASSERT_TRUE(object.GetBoundingSphere(centre, radius));
    EXPECT_FLOAT_EQ(centre[0], 0.0f) << "kept";

    TestObject frozenTest;
    Object& frozen = *frozenTest.object;
    frozen.SetBounds({-1, -1, -1, 1}, {1, 1, 1, 1});
    frozen.SetPosition({3, 0, 0, 1});
    // Freezing stores the world sphere at once, so the position must be set before it. It also
    // marks the object static and fixes the bounds of its nodes.
    frozen.FreezeBounds();
    EXPECT_TRUE(frozen.GetFlags() & Object::kFlagStatic);
    EXPECT_TRUE(frozenTest.rootNode->HasFixedBounds());
    frozen.SetPosition({9, 0, 0, 1});
    frozen.SetBounds({0, 0, 0, 1}, {0, 0, 0, 1});
    ASSERT_TRUE(frozen.GetBoundingSphere(centre, radius)) << "frozen even with a degenerate box";
    EXPECT_FLOAT_EQ(centre[0], 3.0f);
    // The box was 2 units along each axis when it was frozen, and 4 + 4 + 4 = 12. The empty box
    // set afterwards has no influence.
    EXPECT_FLOAT_EQ(radius, std::sqrt(12.0f) / 2.0f);
}

TEST(Object, SetScaleRefusesScalesAtOrBelowZeroAndIgnoresTheSameScale)
{
    TestObject test;
    Object& object = *test.object;
    TestMesh* mesh = test.AddMesh(u"body");
    auto blueprint = std::make_shared<TestBlueprint>();
    object.SetBlueprint(blueprint, true);
    // This pass clears the update mark that construction left, so a mark seen further down can
    // come from SetScale alone.
    object.UpdateTransform(nullptr);
    ASSERT_FALSE(object.IsUpdateNeeded());

    object.SetScale(1.0f);
    EXPECT_FALSE(object.IsUpdateNeeded()) << "the same scale changes nothing, not even the flags";
    // Every ordered comparison with NaN is false, so a check written as "refuse when scale <= 0"
    // would let it through. The condition has to ask whether the scale is above 0.
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        object.SetScale(bad);
        EXPECT_EQ(object.GetScale(), 1.0f) << bad;
        EXPECT_FALSE(object.IsUpdateNeeded()) << bad;
    }
    object.SetScale(2.0f);
    EXPECT_TRUE(object.IsUpdateNeeded());
    float minimum[3];
    float maximum[3];
    // The last argument, false, asks for the box without the object's transform. The scale is in
    // it nevertheless: -1 and 1 have become -2 and 2.
    object.GetBounds(minimum, maximum, false);
    EXPECT_FLOAT_EQ(maximum[0], 2.0f) << "the blueprint box times the scale";
    EXPECT_FLOAT_EQ(minimum[2], -2.0f);
    EXPECT_TRUE(object.UpdateTransform(nullptr));
    for (float value : mesh->GetWorldMatrix().m)
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_FLOAT_EQ(mesh->GetWorldMatrix()(0, 0), 2.0f);
}

TEST(Object, TheUpdatePassRebuildsTheTreeOnlyAfterAChange)
{
    TestObject test;
    Object& object = *test.object;
    TestNode* arm = test.AddNode(u"arm");
    arm->SetTranslation({0, 1, 0, 1});
    TestMesh* hand = test.AddMesh(u"hand", false, false, nullptr, arm);
    // Under the arm the hand stands at (0, 1, 0) + (0, 0, 1) = (0, 1, 1). The object's quarter
    // turn makes that (-1, 0, 1), and its position adds 10 to x: (9, 0, 1).
    hand->SetTranslation({0, 0, 1, 1});

    object.SetPosition({10, 0, 0, 1});
    object.SetOrientation(Math::Quaternion::FromAxisAngle({0, 0, 1}, 3.14159265f / 2.0f));
    Graphics::IRenderable::RenderableArray* list = nullptr;
    EXPECT_TRUE(object.UpdateTransform(&list));
    // The pass hands out the object's own list and not a copy, so the caller must neither free it
    // nor keep it longer than the object.
    EXPECT_EQ(list, object.GetRenderList());
    Math::Vector4f position;
    hand->GetWorldPosition(position);
    // The arm's +Y turned a quarter about Z points along -X.
    ExpectVector(position, 9, 0, 1, 1);
    EXPECT_FALSE(object.UpdateTransform(nullptr)) << "nothing changed in between";

    // Hidden: moves are stored, the matrices kept until the object is shown again.
    object.SetFlags(Object::kFlagHidden);
    object.SetPosition({20, 0, 0, 1});
    EXPECT_FALSE(object.UpdateTransform(nullptr));
    hand->GetWorldPosition(position);
    ExpectVector(position, 9, 0, 1, 1);
    object.ClearFlags(Object::kFlagHidden);
    // The mark left by the move survives the pass that was refused while hidden, so the first pass
    // after showing catches up: 20 - 1 = 19.
    EXPECT_TRUE(object.UpdateTransform(nullptr));
    hand->GetWorldPosition(position);
    ExpectVector(position, 19, 0, 1, 1);
}

TEST(Object, PositionAndOrientationMovesReachTheSimulationObjectAsDifferences)
{
    TestObject test;
    Object& object = *test.object;
    auto simulation = std::make_unique<TestSimulation>();
    TestSimulation* sim = simulation.get();
    object.SetSimulationObject(std::move(simulation));
    object.SetPosition({1, 2, 3, 1});
    // Setting the same position again is not filtered out, unlike the same scale: the simulation
    // is told of a move of zero. The w of a difference is 0, as between two points.
    object.SetPosition({1, 2, 3, 1});
    ASSERT_EQ(sim->moves.size(), 2u);
    ExpectVector(sim->moves[0], 1, 2, 3, 0);
    ExpectVector(sim->moves[1], 0, 0, 0, 0);
    EXPECT_TRUE(object.IsUpdateNeeded());
    // Like the moves, a new orientation is passed on at once, without waiting for an update pass.
    object.SetOrientation(Math::Quaternion(0, 0, 1, 0));
    EXPECT_EQ(sim->rotations, 1);

    uint32_t bytes = 0;
    uint32_t second = 0;
    object.GetMemoryFootprint(bytes, second);
    EXPECT_EQ(second, 3u) << "the simulation object's report is added";
}

TEST(Object, HidingAndShowingNotifiesEachNodeOncePerChange)
{
    // The handler is shared by the whole process. The records are taken off and the handler is
    // emptied at the end, so other tests do not add to this count.
    Graphics::SetOcclusionRecordHandler({&CountNotice, nullptr});
    TestObject test;
    Object& object = *test.object;
    for (const char16_t* name : {u"a", u"b", u"c"})
        test.AddMesh(name)->SetOcclusionRecord(new Graphics::OcclusionRecord());
    g_nodeNotices = 0;

    object.SetFlags(Object::kFlagHidden);
    // One notice for each of the three meshes. The root has no record and does not count.
    EXPECT_EQ(g_nodeNotices, 3);
    for (TestMesh* mesh : test.meshes)
        EXPECT_TRUE(mesh->GetRenderFlags() & Object::kNodeFlagDisabled);
    object.SetFlags(Object::kFlagHidden);
    EXPECT_EQ(g_nodeNotices, 3) << "a repeated flag notifies nobody";
    object.SetFlags(Object::kFlagMeshSwitch | Object::kFlagKeepSphere);
    EXPECT_EQ(g_nodeNotices, 3) << "other bits do not touch the nodes";
    object.ClearFlags(Object::kFlagHidden);
    EXPECT_EQ(g_nodeNotices, 6);
    for (TestMesh* mesh : test.meshes)
        EXPECT_FALSE(mesh->GetRenderFlags() & Object::kNodeFlagDisabled);
    // A node is drawn while kFlagShown is set and kFlagHidden is clear. Losing either one disables
    // the nodes and notifies them.
    object.ClearFlags(Object::kFlagShown);
    EXPECT_EQ(g_nodeNotices, 9) << "not shown is not visible either";

    // The world's whole-word setter goes through the same handling.
    object.SetObjectFlags(Object::kFlagShown | Graphics::IBaseObject::FlagRoomModel);
    // Setting the whole word brings kFlagShown back and counts as a single change of visibility,
    // three notices, however many other bits changed with it.
    EXPECT_EQ(g_nodeNotices, 12);
    EXPECT_EQ(object.GetObjectFlags(), Object::kFlagShown | Graphics::IBaseObject::FlagRoomModel);
    for (TestMesh* mesh : test.meshes)
        mesh->SetOcclusionRecord(nullptr);
    Graphics::SetOcclusionRecordHandler({});
}

TEST(Object, LightmappedMeshNamesFitTheCapacityOrAnswerFalse)
{
    struct Case
    {
        uint32_t capacity;
        bool result;
        std::vector<char16_t> written;
    };
    // Names stand one after another, each closed by a 0, and a further 0 ends the list. The six
    // units of "a", "bc" and the end need a capacity of 7: with 6 the last 0 is missing and the
    // answer is false. A name is written whole or not at all: with 5, three units are left for the
    // three of "bc", and that is already too tight.
    const std::vector<Case> cases = {
        {7, true, {u'a', 0, u'b', u'c', 0, 0}},
        {6, false, {u'a', 0, u'b', u'c', 0, u'#'}},
        {5, false, {u'a', 0, u'#', u'#', u'#'}},
        {0, false, {}},
    };
    TestObject test;
    test.AddMesh(u"a", true);
    test.AddMesh(u"plain", false);
    test.AddMesh(u"bc", true);
    for (const Case& c : cases)
    {
        // The filler shows which units were written, both inside the capacity, where a name was
        // left out, and beyond it.
        std::vector<char16_t> buffer(8, u'#');
        EXPECT_EQ(test.object->GetLightmappedMeshNames(buffer.data(), c.capacity), c.result) << c.capacity;
        for (size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(buffer[i], c.written[i]) << "capacity " << c.capacity << " index " << i;
        for (size_t i = c.capacity; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], u'#') << "nothing past the capacity";
    }
    EXPECT_FALSE(test.object->GetLightmappedMeshNames(nullptr, 10));
}

TEST(Object, MeshLightmapsGoToEveryLightmappedMeshOrToTheNamedOne)
{
    TestObject test;
    TestMesh* first = test.AddMesh(u"one", true);
    TestMesh* unlit = test.AddMesh(u"two", false);
    TestMesh* third = test.AddMesh(u"three", true);
    Object& object = *test.object;

    // An empty mesh name addresses all lightmapped meshes. The offset and scale passed in are then
    // dropped in favour of (0, 0, 1, 1), as the next checks show; they count only for a mesh given
    // by name.
    object.SetMeshLightmap(u"all_lm", {0.5f, 0.5f, 2, 2}, u"");
    for (TestMesh* mesh : {first, third})
    {
        EXPECT_EQ(mesh->lightmapTexture, "all_lm");
        ExpectVector(mesh->GetLightmapOffsetAndScale().ToAligned(), 0, 0, 1, 1);
    }
    EXPECT_EQ(unlit->lightmapTexture, "");

    object.SetMeshLightmap(u"three_lm", {0.25f, 0.5f, 0.5f, 0.5f}, u"three");
    EXPECT_EQ(third->lightmapTexture, "three_lm");
    ExpectVector(third->GetLightmapOffsetAndScale().ToAligned(), 0.25f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(first->lightmapTexture, "all_lm");

    Graphics::IBaseObject::LightmapEntries entries;
    entries.Add({u"e1", {0.1f, 0.2f, 0.3f, 0.4f}, u"one"});
    entries.Add({u"e2", {0, 0, 1, 1}, u"one"});
    // Both entries name the same mesh, and the search ends at the first match. A mesh without an
    // entry keeps the light map it had.
    object.SetMeshLightmaps(entries);
    EXPECT_EQ(first->lightmapTexture, "e1") << "the first entry of the mesh's name wins";
    EXPECT_EQ(third->lightmapTexture, "three_lm");
}

TEST(Object, TintThenTintAlphaAndTheUserColourReachTheNodes)
{
    TestObject test;
    NodeBlueprint accepts(u"skin", true);
    NodeBlueprint refuses(u"armour", false);
    TestMesh* skin = test.AddMesh(u"skin", false, false, &accepts);
    TestMesh* armour = test.AddMesh(u"armour", false, false, &refuses);
    Object& object = *test.object;

    // A full channel reaches the meshes as 0.98.
    object.SetTintColour(1, 0, 0);
    ExpectVector(skin->GetTint().ToAligned(), 0.98f, 0, 0, 0);
    // Colour and alpha are set by separate calls, and each leaves the other's part as it was: red
    // is still 0.98 after the alpha has become 0.5.
    object.SetTintAlpha(0.5f);
    ExpectVector(skin->GetTint().ToAligned(), 0.98f, 0, 0, 0.5f);
    ExpectVector(object.GetTint(), 0.98f, 0, 0, 0.5f);
    // A channel beyond the range is lowered to the same 0.98 as a full one, while 0.25 passes
    // unchanged and the alpha of 0.5 is kept.
    object.SetTintColour(3, 0.25f, 0);
    ExpectVector(object.GetTint(), 0.98f, 0.25f, 0, 0.5f); // what the meshes lowered is what the object keeps

    object.SetUserColour({0.2f, 0.4f, 0.6f, 1});
    EXPECT_EQ(skin->vectorName, "mml_vUserColorMultiplier");
    // The mesh holds the address of the object's own colour. The next SetUserColour is therefore
    // seen through this pointer, with y going from 0.4 to 0, and the colour must stay at one place
    // for the object's whole life.
    ASSERT_EQ(skin->vectorValue, &object.GetUserColour()) << "by reference";
    // This mesh's blueprint answers false to UsesVariationTint, so the object does not offer it
    // the colour.
    EXPECT_EQ(armour->vectorValue, nullptr);
    object.SetUserColour({1, 0, 0, 1});
    EXPECT_FLOAT_EQ(skin->vectorValue->y, 0.0f);
}

TEST(Object, AStreamingFadeGoesThroughEachMeshsOverrideAndMarksTheMeshWhileFaded)
{
    TestObject test;
    TestMesh* mesh = test.AddMesh(u"body");
    Object& object = *test.object;
    Graphics::OpacityOverride& opacity = mesh->GetMaterialInstance()->GetOpacityOverride();

    // While the fade lasts, the override belongs to area streaming and the mesh carries the fade
    // flag. Going back to 1 must undo both, or the override would stay taken for other owners.
    object.SetStreamingOpacity(0.5f, true);
    EXPECT_EQ(opacity.GetOwner(), Graphics::OpacityOverride::kOwnerAreaStreaming);
    EXPECT_NE(mesh->GetRenderFlags() & Graphics::StreamingFadeNodeFlag, 0u);
    EXPECT_EQ(object.GetOpacity(), 1.0f) << "the meshes fade, not the object";
    object.SetStreamingOpacity(1.0f, false);
    EXPECT_TRUE(opacity.IsFree());
    EXPECT_EQ(mesh->GetRenderFlags() & Graphics::StreamingFadeNodeFlag, 0u);

    TestObject bare(u"Bare");
    bare.object->SetStreamingOpacity(0.25f, false);
    EXPECT_EQ(bare.object->GetOpacity(), 0.25f) << "no mesh: the object's own opacity";
}

TEST(Object, ADecalShowsOnItsCarrierAndLeavesOnlyForTheSameDecal)
{
    TestObject carrier(u"Carrier");
    TestMesh* slot = carrier.AddMesh(u"body", false, true);
    TestMesh* noSlot = carrier.AddMesh(u"eyes", false, false);
    auto blueprint = std::make_shared<TestBlueprint>();
    TestObject decal(u"Decal");
    decal.object->SetBlueprint(blueprint, true);
    decal.object->CreateDecalParameters();
    // The stranger uses the same blueprint, so its decal values are equal. What differs is its
    // parameter object, which proves that a removal goes by identity and not by content.
    TestObject stranger(u"Stranger");
    stranger.object->SetBlueprint(blueprint, true);
    stranger.object->CreateDecalParameters();
    Object& object = *carrier.object;

    object.ApplyDecalFrom(decal.object.get());
    EXPECT_FALSE(object.IsDecalApplied()) << "only a decal attached to the object";
    object.AddParentAttachment(std::make_unique<TestAttachment>(&object, decal.object.get()));
    // A null source is ignored and must not spoil the real call that follows.
    object.ApplyDecalFrom(nullptr);
    object.ApplyDecalFrom(decal.object.get());
    EXPECT_TRUE(object.IsDecalApplied());
    // The carrier refers to the decal's own parameters, not to a copy, which is also what lets
    // RemoveDecalOf recognise the decal.
    EXPECT_EQ(object.GetAppliedDecal(), decal.object->GetDecalParameters());
    EXPECT_EQ(slot->decalTexture, "blood_decal");
    EXPECT_EQ(noSlot->decalTexture, "");

    object.RemoveDecalOf(stranger.object.get());
    EXPECT_TRUE(object.IsDecalApplied()) << "another decal changes nothing";
    EXPECT_EQ(slot->removals, 0);
    object.RemoveDecalOf(decal.object.get());
    EXPECT_FALSE(object.IsDecalApplied());
    EXPECT_EQ(slot->removals, 1);
    // The removal goes to the same meshes as the application, so a mesh without a slot is not
    // asked.
    EXPECT_EQ(noSlot->removals, 0);
}

TEST(Object, TheFootprintOfABareObjectIsTheRecordAndItsName)
{
    Object object(u"Abcd", 0, 0, 0, true);
    // Both counts start at 1 to show that the call overwrites them and does not add to them.
    uint32_t bytes = 1;
    uint32_t second = 1;
    object.GetMemoryFootprint(bytes, second);
    // The 8 bytes are the four UTF-16 units of the name; no closing 0 is counted.
    EXPECT_EQ(bytes, sizeof(Object) + 8);
    EXPECT_EQ(second, 0u);
}

TEST(Object, CloneNeedsABlueprintAndKeepsTheSimulationValuesInTheirPlaces)
{
    // The blueprint is what makes the copy, so an object without one cannot be cloned and answers
    // null.
    Object bare(u"Bare", 1, 2, 3, true);
    EXPECT_EQ(bare.Clone(u"copy"), nullptr);

    auto blueprint = std::make_shared<TestBlueprint>();
    TestObject test(u"Original");
    Object& original = *test.object;
    original.SetBlueprint(blueprint, true);
    auto morph = std::make_shared<TestMorph>();
    ASSERT_TRUE(original.ApplyMorph(morph, 1.0f));
    std::unique_ptr<Graphics::IBaseObject> clone(original.Clone(u"Copy"));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), u"Copy");
    ASSERT_EQ(blueprint->created.size(), 1u);
    // These are the three numbers TestObject passes to its object. They are all different, so two
    // arguments changing places would be noticed.
    EXPECT_EQ(blueprint->created[0], (std::vector<int32_t>{7, 8, 9}));
    // GetMorph returns a pointer to the shared pointer. Comparing through it shows that original
    // and clone share one morph instance.
    EXPECT_EQ(*static_cast<Object*>(clone.get())->GetMorph(), morph) << "the clone wears the same morph";

    // When the blueprint makes no object, Clone has to pass the null on, even though there is a
    // morph it would otherwise put on the copy.
    blueprint->makeObjects = false;
    EXPECT_EQ(original.Clone(u"None"), nullptr);
}

TEST(Object, OneMorphAtATimeAppliedBreadthFirst)
{
    TestObject test;
    TestNode* a = test.AddNode(u"a");
    test.AddNode(u"b");
    test.AddNode(u"a1", ObjectNode::kKindPlain, a);
    Object& object = *test.object;

    EXPECT_TRUE(object.ApplyMorph(nullptr, 1.0f));
    EXPECT_TRUE(test.log.morphs.empty()) << "a null morph changes nothing";
    // Clears the update mark, so that the one checked after ApplyMorph is known to come from the
    // morph.
    object.UpdateTransform(nullptr);

    auto first = std::make_shared<TestMorph>();
    auto second = std::make_shared<TestMorph>();
    EXPECT_TRUE(object.ApplyMorph(first, 0.5f));
    // Both children of the root come before a1, although a1 hangs under a. A walk going down first
    // would give root, a, a1, b.
    EXPECT_EQ(test.log.morphs, (std::vector<std::string>{"root:0", "a:0", "b:0", "a1:0"}));
    EXPECT_TRUE(object.IsUpdateNeeded());
    // A different morph is refused until the first is removed. The same morph again succeeds
    // without visiting the nodes, so the log stays at four entries and no offset is applied twice.
    EXPECT_FALSE(object.ApplyMorph(second, 0.5f));
    EXPECT_EQ(*object.GetMorph(), first);
    EXPECT_TRUE(object.ApplyMorph(first, 0.5f));
    EXPECT_EQ(test.log.morphs.size(), 4u);

    a->refuseMorph = true;
    // The walk does not stop at the node that refuses: a1 below it is still reached, with mode 2
    // for removal. The object also gives the morph up, although the answer is false.
    EXPECT_FALSE(object.RemoveMorph()) << "the AND of the nodes' answers";
    EXPECT_EQ(test.log.morphs.back(), "a1:2");
    EXPECT_EQ(*object.GetMorph(), nullptr);
    // With no morph left there is nothing to ask the nodes, so the answer is true even though one
    // of them would still refuse.
    EXPECT_TRUE(object.RemoveMorph());
    EXPECT_FALSE(object.LoadMorph(u"none", 1.0f)) << "no morph of that name without a model library";
}

TEST(Object, SnapToAndUsePointsAreTheRootsChildrenOfTheirKind)
{
    TestObject test;
    Object& object = *test.object;
    TestNode* snap = test.AddNode(u"snap", ObjectNode::kKindSnapToPoint);
    snap->SetTranslation({1, 2, 3, 1});
    test.AddNode(u"use", ObjectNode::kKindUsePoint);
    TestNode* deep = test.AddNode(u"deep");
    // This point hangs below another child and not directly below the root, so it must not be
    // counted.
    test.AddNode(u"deepSnap", ObjectNode::kKindSnapToPoint, deep);
    object.SetPosition({10, 0, 0, 1});
    object.UpdateTransform(nullptr);

    float position[3] = {9, 9, 9};
    // The list of points is built by the call that counts them. Until then any index is out of
    // range, and the position is set to 0 and not left at 9. Callers must ask for the count first.
    object.GetSnapToPointPosition(position, 0);
    EXPECT_EQ(position[0], 0.0f) << "nothing before the count was asked";
    EXPECT_EQ(object.GetSnapToPointCount(), 1);
    object.GetSnapToPointPosition(position, 0);
    EXPECT_FLOAT_EQ(position[0], 11.0f);
    EXPECT_FLOAT_EQ(position[2], 3.0f);
    object.GetSnapToPointPosition(position, 1);
    EXPECT_EQ(position[0], 0.0f);
    // Use points follow the same rule: null until they have been counted, and null for an index
    // outside the list.
    EXPECT_EQ(object.GetUsePoint(0), nullptr);
    EXPECT_EQ(object.GetUsePointCount(), 1);
    EXPECT_EQ(object.GetUsePoint(0)->GetName(), u"use");
    EXPECT_EQ(object.GetUsePoint(-1), nullptr);
}

TEST(Object, NodeSearchesListsAndTheZoneRecord)
{
    TestObject test;
    Object& object = *test.object;
    test.AddMesh(u"Body");
    TestNode* bone = test.AddNode(u"headBase", ObjectNode::kKindBone);
    TestNode* origin = test.AddNode(u"ROOT", ObjectNode::kKindBone);
    // The table takes the indices 0 to 2. Registering at 7 below is ignored and must not write
    // past its end.
    object.SetBoneTableSize(3);
    object.RegisterBone(2, bone);
    object.RegisterBone(1, origin);
    object.RegisterBone(7, origin);
    // The head bone is recognised by the name headBase when it is registered, so its place in the
    // table, 2, becomes the index.
    EXPECT_EQ(object.GetHeadBoneIndex(), 2);
    EXPECT_EQ(object.GetBone(2), bone);
    EXPECT_EQ(object.GetBone(7), nullptr);

    EXPECT_EQ(object.FindNode(u"HEADBASE"), bone);
    EXPECT_EQ(object.FindNode(u""), nullptr);
    EXPECT_EQ(object.FindRenderableNode(u"body"), test.meshes[0]);
    // This answers with a mesh only while there is exactly one. Adding the second turns it to
    // null, because neither could be preferred.
    EXPECT_EQ(object.GetSingleMesh(), test.meshes[0]);
    test.AddMesh(u"Cape");
    EXPECT_EQ(object.GetSingleMesh(), nullptr);
    Graphics::IBaseObject::RenderableArray meshes;
    EXPECT_EQ(object.GetRenderableNodesOfKind(ObjectNode::kKindMesh, meshes), 2);
    EXPECT_TRUE(object.HasRenderableNodeOfKind(ObjectNode::kKindMesh));
    EXPECT_FALSE(object.HasRenderableNodeOfKind(ObjectNode::kKindCloth));
    object.AddRenderableNode(test.meshes[0]);
    EXPECT_EQ(object.GetRenderableNodeCount(), 2) << "no duplicates";

    const int32_t record[2] = {42, 0};
    // The first number of the record is the zone id. It goes to meshes and other nodes alike, and
    // a null record puts -1 everywhere.
    object.SetZoneRecord(record);
    EXPECT_EQ(test.meshes[1]->GetZoneId(), 42);
    EXPECT_EQ(bone->GetZoneId(), 42);
    object.SetZoneRecord(nullptr);
    EXPECT_EQ(bone->GetZoneId(), -1);
}

TEST(Object, TransformCopiesMustFitBothFieldsAndRunAfterATransformChange)
{
    TestObject test;
    Object& object = *test.object;
    const float source[4] = {1, 2, 3, 4};
    float destination[2] = {0, 0};
    // The arguments are the source and its size, the destination and its size, then the bytes to
    // copy. Here 16 bytes do not fit the destination's 8; next, 8 bytes are more than a source of
    // 4 holds; the third has no source at all.
    EXPECT_FALSE(object.AddTransformCopy(source, sizeof source, destination, sizeof destination, sizeof source));
    EXPECT_FALSE(object.AddTransformCopy(source, 4, destination, sizeof destination, 8));
    EXPECT_FALSE(object.AddTransformCopy(nullptr, 16, destination, sizeof destination, 4));
    EXPECT_TRUE(object.AddTransformCopy(source, sizeof source, destination, sizeof destination, 8));

    object.UpdateTransform(nullptr);
    // Copies run in phase 0x1000, and then only if the transform has changed since the last pass.
    // The SetPosition further down provides that change.
    object.Update(0.1, 0x1000);
    EXPECT_EQ(destination[0], 0.0f) << "no transform change since the pass";
    object.Update(0.1, 0);
    object.SetPosition({1, 1, 1, 1});
    object.Update(0.1, 0x1000);
    // The 8 bytes registered are the first two of the four floats.
    EXPECT_EQ(destination[0], 1.0f);
    EXPECT_EQ(destination[1], 2.0f);
    EXPECT_EQ(object.GetPhasesDone(), 0x1000u);
}

TEST(Object, TheSimulationValueReachesEveryAttachedObjectOnceEvenAroundALoop)
{
    TestObject a(u"A");
    TestObject b(u"B");
    TestObject c(u"C");
    std::vector<TestSimulation*> sims;
    for (TestObject* test : {&a, &b, &c})
    {
        auto sim = std::make_unique<TestSimulation>();
        sims.push_back(sim.get());
        test->object->SetSimulationObject(std::move(sim));
    }
    // A leads to B, B to C, and C back to A, so a walk that did not remember the objects it had
    // visited would never end.
    a.object->AddParentAttachment(std::make_unique<TestAttachment>(a.object.get(), b.object.get()));
    b.object->AddParentAttachment(std::make_unique<TestAttachment>(b.object.get(), c.object.get()));
    c.object->AddParentAttachment(std::make_unique<TestAttachment>(c.object.get(), a.object.get()));
    // Each simulation ends with a single 5, the first one included, so the starting object counts
    // as visited from the beginning.
    a.object->SetSimulationValue(5);
    for (TestSimulation* sim : sims)
        EXPECT_EQ(sim->values, std::vector<int32_t>{5});
}

TEST(Object, TakeOverContinuesWhereTheOldObjectStood)
{
    struct RecordingScene final : Graphics::ISceneInstance
    {
        void AddObject(Graphics::IBaseObject* object, bool simulate) override
        {
            added.push_back(object);
            simulated.push_back(simulate);
        }
        void RemoveObject(Graphics::IBaseObject* object, bool) override { removed.push_back(object); }
        std::vector<Graphics::IBaseObject*> added;
        std::vector<bool> simulated;
        std::vector<Graphics::IBaseObject*> removed;
    } scene;

    TestObject old(u"Old");
    TestObject replacement(u"New");
    Object& fresh = *replacement.object;
    const uint32_t before = fresh.GetFlags();
    // Taking over from nothing or from itself must change nothing, which the flags show.
    fresh.TakeOver(nullptr, false, false);
    fresh.TakeOver(&fresh, true, true);
    EXPECT_EQ(fresh.GetFlags(), before);

    old.object->SetPosition({4, 5, 6, 1});
    old.object->SetScene(&scene);
    // The old object gives up its fresh mark first. The mark found on the new object afterwards
    // was therefore set anew and not copied along with the other flags.
    old.object->ConsumeFresh();
    old.object->SetFlags(Object::kFlagHidden | Object::kFlagKeepSphere);
    old.object->SetAnimationVector(2, 3, 4, 5);
    auto simulation = std::make_unique<TestSimulation>();
    TestSimulation* sim = simulation.get();
    old.object->SetSimulationObject(std::move(simulation));

    fresh.TakeOver(old.object.get(), true, false);
    Math::Vector4f position;
    fresh.GetPosition(position);
    ExpectVector(position, 4, 5, 6, 1);
    EXPECT_EQ(fresh.GetFlags(), old.object->GetFlags() | Object::kFlagFresh);
    EXPECT_EQ(fresh.GetAnimationVector()[3], 5.0f);
    // The simulation object itself changes hands, at the same address, and the old object is left
    // with none, so there is one owner at any time.
    EXPECT_EQ(fresh.GetSimulationObject(), sim);
    EXPECT_EQ(old.object->GetSimulationObject(), nullptr);
    EXPECT_EQ(fresh.GetScene(), &scene);
    EXPECT_EQ(old.object->GetScene(), nullptr);
    // The scene loses the old object and gains the new one in a single take-over, so the two do
    // not stay in it side by side.
    EXPECT_EQ(scene.removed, std::vector<Graphics::IBaseObject*>{old.object.get()});
    EXPECT_EQ(scene.added, std::vector<Graphics::IBaseObject*>{&fresh});
    EXPECT_EQ(scene.simulated, std::vector<bool>{false}) << "the body came along with the simulation";
    fresh.SetScene(nullptr);
}

TEST(Object, TheBoundsBoxFollowsTheObjectsBoxAndLeavesWithIt)
{
    // The boxes are primitives, made on the primitive set's driver.
    QmTest::RecordingGraphicsDriver driver;
    GraphicsStructures::InitialisePrimitives(&driver);
    // Declared before the object under test and so destroyed after it: the boxes are gone before
    // the primitives they were made from. It also runs when an ASSERT leaves the test early.
    struct Release
    {
        QmTest::RecordingGraphicsDriver& driver;
        ~Release() { GraphicsStructures::ReleasePrimitives(&driver); }
    } release{driver};
    TestObject test;
    Object& object = *test.object;
    object.SetBounds({-1, -2, -3, 1}, {1, 2, 3, 1});
    object.ShowBounds(true, nullptr);
    Graphics::IBaseObject* box = object.GetBoundsObject();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetFlags() & Object::kFlagBoundsBox) << "the object has no renderable nodes";
    object.Update(0.0, 0x1000);
    auto* boxObject = static_cast<Object*>(box);
    // The box takes the object's extents as the scale of its root: 1 + 1 = 2, 2 + 2 = 4 and 3 + 3
    // = 6.
    ExpectVector(boxObject->GetRootNode()->GetScale(), 2, 4, 6, 1);
    object.ShowBounds(false, nullptr);
    EXPECT_EQ(object.GetBoundsObject(), nullptr);

    test.AddMesh(u"m")->SetLocalBounds({-1, -1, -1, 1}, {1, 1, 1, 1});
    object.UpdateTransform(nullptr);
    // There is one box for each renderable node. The array is returned by reference and stays the
    // object's own.
    YDBase::YDDynArray<Object*>& boxes = object.ShowMeshBounds();
    ASSERT_EQ(boxes.Size(), 1);
    ASSERT_NE(boxes[0], nullptr);
    EXPECT_EQ(object.ShowMeshBounds().Size(), 1) << "later calls only move the boxes";
}

TEST(Object, BoundsComeFromTheDrawnMeshesWhileTheBoxIsEmpty)
{
    TestObject test;
    // No box is set and there is no blueprint, so the object has to work its bounds out from the
    // meshes.
    Object& object = *test.object;
    TestMesh* left = test.AddMesh(u"left");
    left->SetLocalBounds({-1, -1, -1, 1}, {1, 1, 1, 1});
    left->SetTranslation({-2, 0, 0, 1});
    TestMesh* right = test.AddMesh(u"right");
    right->SetLocalBounds({-1, -1, -1, 1}, {1, 1, 1, 1});
    right->SetTranslation({3, 0, 0, 1});
    TestMesh* hidden = test.AddMesh(u"hidden");
    hidden->SetLocalBounds({-50, -50, -50, 1}, {50, 50, 50, 1});
    hidden->SetDrawn(false);
    object.SetPosition({100, 0, 0, 1});
    object.UpdateTransform(nullptr);

    float minimum[3];
    float maximum[3];
    object.GetBounds(minimum, maximum, false);
    // The left mesh reaches -2 - 1 = -3 and the right one 3 + 1 = 4. The object's position of 100
    // is left out because the last argument is false, and the 50 of the mesh that is not drawn
    // does not count.
    EXPECT_FLOAT_EQ(minimum[0], -3.0f);
    EXPECT_FLOAT_EQ(maximum[0], 4.0f);
    EXPECT_FLOAT_EQ(maximum[1], 1.0f);
    // This larger box comes too late. Computed again, the world maximum would be 3 + 9 + 100 = 112
    // and not the stored 4 plus 100.
    right->SetLocalBounds({-9, -9, -9, 1}, {9, 9, 9, 1});
    object.GetBounds(minimum, maximum, true);
    EXPECT_FLOAT_EQ(maximum[0], 104.0f) << "stored once computed; world adds the transform";
}

TEST(Object, SurfaceCodeFollowsTheLinkedNodesAndStopsAtALoop)
{
    TestObject test;
    Object& object = *test.object;
    NodeBlueprint stone(u"stone", false, 6);
    auto first = std::make_unique<ObjectNode>(&object, nullptr);
    auto last = std::make_unique<ObjectNode>(&object, &stone);
    // The chain is root, first, last and back to first. Only last has a blueprint with a code, 6,
    // so the search must get that far and then notice that it has been at the next node already.
    test.rootNode->SetLinkedNode(first.get());
    first->SetLinkedNode(last.get());
    last->SetLinkedNode(first.get());
    object.UpdateSurfaceCode();
    int32_t code = 0;
    ASSERT_TRUE(object.GetSurfaceCode(code));
    EXPECT_EQ(code, 6);
    // A link does not own its target. Both nodes were declared after the object and would be
    // destroyed before it, leaving the root's link dangling, so they are moved into the tree.
    test.rootNode->AddChild(std::move(first));
    test.rootNode->AddChild(std::move(last));
}

namespace
{
// A usage parameter of a given kind that keeps what it was bound with.
class RecordingParam final : public Graphics::MaterialParam
{
public:
    RecordingParam(int32_t kind, uint32_t usage) : MaterialParam(u"p", usage), m_kind(kind) {}
    int32_t GetKind() const override { return m_kind; }
    void Bind(const void* value, uint32_t byteSize, Graphics::ShaderConstantBlock&) override
    {
        // The bytes are copied, since the bound value may be a temporary. The next Bind replaces
        // them, so one parameter can be checked several times.
        bytes.assign(static_cast<const char*>(value), static_cast<const char*>(value) + byteSize);
    }
    std::vector<float> Floats() const
    {
        // Copied with memcpy, because reading the char storage through a float pointer would break
        // the aliasing rules. A rest of less than four bytes is dropped.
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    std::vector<char> bytes;

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }
    int32_t m_kind;
};
}

TEST(ObjectRenderValues, TheNodeBeingDrawnGivesItsObjectsHeadBoneDecalAndBonePalette)
{
    // The graphics front end installs the binder when it starts.
    Graphics::SetNodeRenderContextBinder(nullptr);
    // The binder was cleared just above, so the one used by the checks below is known to come from
    // this constructor.
    Ydrin::GraphicsInternal graphics;
    Graphics::ShaderConstantBlock block;
    Renderer::RenderContext context;

    TestObject carrier(u"Carrier");
    TestMesh* mesh = carrier.AddMesh(u"body");
    TestNode* head = carrier.AddNode(u"headBase", ObjectNode::kKindBone);
    head->SetTranslation({0, 0, 2, 1});
    carrier.object->SetPosition({1, 0, 0, 1});
    carrier.object->UpdateTransform(nullptr);
    // The binder has no other way to the object than the node being drawn, whose owner supplies
    // the head bone, the decal and the rest.
    context.currentNode = mesh;
    context.currentRenderableNode = mesh;

    RecordingParam headBone(Graphics::kParamVector4, 30);
    ASSERT_TRUE(Graphics::BindNodeFromRenderContext(headBone, context, block));
    // The bind succeeds with a w of -1 in place of a position, so the shader is never left with
    // the value of an earlier draw. Having a node named headBase in the tree is not enough.
    EXPECT_EQ(headBone.Floats(), (std::vector<float>{0, 0, 0, -1})) << "no head bone registered";
    carrier.object->SetBoneTableSize(1);
    carrier.object->RegisterBone(0, head);
    ASSERT_TRUE(Graphics::BindNodeFromRenderContext(headBone, context, block));
    // The object's x of 1 and the bone's z of 2 give the world position, and a w of 0 marks it as
    // valid.
    EXPECT_EQ(headBone.Floats(), (std::vector<float>{1, 0, 2, 0}));

    RecordingParam remote(Graphics::kParamVector4Array, 31);
    ASSERT_TRUE(Graphics::BindNodeFromRenderContext(remote, context, block));
    EXPECT_EQ(remote.Floats(), (std::vector<float>{1, 1, 1, 1, 0, 1, 0, 1})) << "no decal applied";

    auto blueprint = std::make_shared<TestBlueprint>();
    TestObject decal(u"Decal");
    decal.object->SetBlueprint(blueprint, true);
    decal.object->CreateDecalParameters();
    decal.object->SetUserColour({0.5f, 1, 1, 0.25f});
    carrier.object->AddParentAttachment(std::make_unique<TestAttachment>(carrier.object.get(), decal.object.get()));
    carrier.object->ApplyDecalFrom(decal.object.get());
    ASSERT_TRUE(Graphics::BindNodeFromRenderContext(remote, context, block));
    // The colour is the decal's times the user colour: (0.5, 0.25, 1, 1) * (0.5, 1, 1, 0.25) =
    // (0.25, 0.25, 1, 0.25). In the second vector the decal's second value, 0.125, stands before
    // its first, 0.75.
    EXPECT_EQ(remote.Floats(), (std::vector<float>{0.25f, 0.25f, 1, 0.25f, 0.125f, 0.75f, 1, 1}));

    RecordingParam booleans(Graphics::kParamReference, 21);
    booleans.floatReference = true;
    ASSERT_TRUE(Graphics::BindNodeFromRenderContext(booleans, context, block));
    // The 24 bytes are six floats, and the fifth one tells whether a decal is applied.
    ASSERT_EQ(booleans.bytes.size(), 24u);
    EXPECT_EQ(booleans.Floats()[4], 1.0f) << "the decal is applied";

    RecordingParam palette(Graphics::kParamReference, 18);
    // A missing palette makes the bind fail, unlike a missing head bone or decal, for which
    // default values are bound.
    EXPECT_FALSE(Graphics::BindNodeFromRenderContext(palette, context, block)) << "the mesh has no palette";
    const float matrices[24] = {1, 2, 3};
    // The count is in rows of four floats: 6 rows are the 24 floats of the array and 6 * 16 = 96
    // bytes.
    mesh->SetBonePalette(matrices, 6);
    ASSERT_TRUE(Graphics::BindNodeFromRenderContext(palette, context, block));
    EXPECT_EQ(palette.bytes.size(), 96u);

    // Usage 30 has to be a vector. A parameter whose kind does not suit its usage is refused, even
    // though the object has a head bone to offer.
    RecordingParam wrongKind(Graphics::kParamMatrix, 30);
    EXPECT_FALSE(Graphics::BindNodeFromRenderContext(wrongKind, context, block));
    context.currentNode = nullptr;
    context.currentRenderableNode = nullptr;
    // Without a node the palette fails again, while the head bone still binds and reports -1 in w.
    EXPECT_FALSE(Graphics::BindNodeFromRenderContext(palette, context, block));
    ASSERT_TRUE(Graphics::BindNodeFromRenderContext(headBone, context, block));
    EXPECT_EQ(headBone.Floats()[3], -1.0f) << "no owner";
    carrier.object->ClearFlags(0);
    // The binder is shared by the whole process, so it is taken out again before the front end
    // that installed it goes out of scope.
    Graphics::SetNodeRenderContextBinder(nullptr);
}
