// Placed trees and their forests over the headless tree kit and Direct3D: level-of-detail
// distances and values, wind spreading and bad placement values, culling, the faded-tree list,
// the visibility box and billboards, probe irradiance, and the trees' physics actors through a
// recording physics scene.

#include "tests/graphics/scene/SpeedTreeTestSupport.h"

#include "base/math/CrtRandom.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/scene/HeadlessVegetation.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "graphics/scene/SpeedTreeInstance.h"
#include "world/IPhysicsScene.h"
#include "world/PhysicsActor.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace SpeedTreeForestTestLocal
{
using namespace SpeedTreeTestSupport;

constexpr float kPi = std::numbers::pi_v<float>;
// The sample tree's box is (-1, -1, 0) to (1, 1, 4): half extents (1, 1, 2).
const float kSampleRadius = std::sqrt(6.0f);

// Adds a camera, planted trees and the billboard material to the library fixture. The trees belong
// to `instances`, while forests are given raw pointers; a forest local to a test body is therefore
// gone before TearDown destroys the trees.
class SpeedTreeForestTest : public SpeedTreeLibraryTest
{
protected:
    void SetUp() override
    {
        SpeedTreeLibraryTest::SetUp();
        // The billboard material needs its state, library and object files in the folder before a
        // forest looks for it. Its less-or-equal depth test differs from those of the other kinds,
        // which is how Primitives picks billboard draws out of the journal.
        Fixtures::MaterialStateFile state{"TreeBillboards.sta", {}};
        state.DeviceState("DS_ZFUNC", "CMP_LESSEQUAL");
        folder.Add("TreeBillboards.sta.xml", state.Xml());
        folder.Add("SPT_Billboards.mat.xml", TreeLibrary("SPT_Billboards", "TreeBillboards.sta").Document());
        const Fixtures::MaterialObjectFile object =
            Fixtures::MaterialObjectFile{"SPT_Billboards0", "SPT_Billboards.mat", {}}.Named("DefaultSemantic", "Default");
        folder.Add(object.FileName(), object.Xml());
        // Level 1 keeps the trees' level-of-detail scale at 1.
        Renderer::SetGraphicsDetailLevel(1);
        camera.SetPerspective(kPi / 3.0f, 1.0f, 0.5f, 1000.0f);
        Look(Math::Vector3f(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        // The trees go while the base fixture is still up. The tree camera and the fixed distances
        // are shared beyond this fixture: left alone, the camera pointer would dangle once
        // `camera` is destroyed, and the next test would start with fixed distances.
        instances.clear();
        SetTreeCamera(nullptr);
        SpeedTreeForest::SetFixedTreeDistances(false);
        SpeedTreeLibraryTest::TearDown();
    }

    // The camera at the position, looking down -z.
    void Look(const Math::Vector3f& position)
    {
        camera.SetTransform(position, Math::Quaternion::Identity());
        SetTreeCamera(&camera);
    }

    // Trees are planted at y = 0. The returned pointer stays valid when more trees are planted,
    // because the vector moves its unique_ptrs and not the trees. Planting order is also the index
    // into `instances`, which some tests use.
    SpeedTreeInstance* Plant(SpeedTreeModel& model, float x, float z, float scale = 1.0f)
    {
        instances.push_back(model.CreateInstance());
        SpeedTreeInstance* tree = instances.back().get();
        tree->SetPosition(Math::Vector4f(x, 0.0f, z, 1.0f));
        tree->SetScale(scale);
        return tree;
    }

    // Draws the forest once on the driver, the journal holding only its draws.
    std::vector<std::string> RenderOnce(SpeedTreeForest& forest)
    {
        Control::ClearJournal();
        driver->BeginScene();
        forest.Render(render);
        driver->EndScene();
        return Draws();
    }

    // The draws of one depth test (a kind's material), by their last argument (the primitives).
    // The device keeps its depth test between frames, so a frame's first draw may find it set
    // already ("z?"): `orKept` counts such draws too.
    static std::vector<std::string> Primitives(const std::vector<std::string>& draws, D3DCMPFUNC depthTest,
                                               bool orKept = false)
    {
        std::vector<std::string> found;
        // The spaces on both sides make the whole depth test value match. In "DrawPrimitive(4,0,6)
        // z5 a63" with D3DCMP_GREATER, which is 5, the tag " z5 " is found.
        const std::string tag = " z" + std::to_string(depthTest) + " ";
        for (const std::string& draw : draws)
            if (draw.find(tag) != std::string::npos || (orKept && draw.find(" z? ") != std::string::npos))
            {
                // Takes the text between the last comma before the closing bracket and the bracket
                // itself: "6" out of "(4,0,6)". This works for indexed and plain draws alike, as
                // both end with the primitive count.
                const size_t close = draw.find(')');
                found.push_back(draw.substr(draw.rfind(',', close) + 1, close - draw.rfind(',', close) - 1));
            }
        return found;
    }

    Renderer::PerspectiveCamera camera{YDBase::YDString(u"Trees"), false, 1};
    Renderer::RenderContext render;
    std::vector<std::unique_ptr<SpeedTreeInstance>> instances;
};

TEST_F(SpeedTreeForestTest, LevelOfDetailDistancesFollowTheRadiusAndTheClass)
{
    SpeedTreeModel& oak = *BuildSample().GetModel(0);
    struct Case
    {
        float radius;
        uint8_t lodClass;
        float nearDistance;
        float farDistance;
    };
    // In class 0 a radius of 2 gives 15 and 35, and 30 gives 20 and 120; the rows for 0.5 and 50
    // show that radii beyond these get the same values. Class 1 multiplies both distances by 1.5
    // and class 2 by 2. Class 3 takes 0.001 of the near and 0.004 of the far distance: 20 becomes
    // 0.02 and 120 becomes 0.48.
    const Case cases[] = {
        {2.0f, 0, 15.0f, 35.0f},   {30.0f, 0, 20.0f, 120.0f}, {50.0f, 0, 20.0f, 120.0f},
        {0.5f, 0, 15.0f, 35.0f},   {2.0f, 1, 22.5f, 52.5f},   {30.0f, 2, 40.0f, 240.0f},
        {30.0f, 3, 0.02f, 0.48f},  {2.0f, 9, 0.015f, 0.14f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " class " << int(c.lodClass));
        // The bounding radius grows with the scale, so dividing the wanted radius by the unscaled
        // one gives the scale to plant with: 2 / 2.449 is about 0.816.
        SpeedTreeInstance* tree = Plant(oak, 0.0f, 0.0f, c.radius / kSampleRadius);
        tree->SetLodClass(c.lodClass);
        EXPECT_NEAR(tree->GetBoundingRadius(), c.radius, 1e-4f);
        EXPECT_NEAR(std::sqrt(tree->GetNearDistanceSquared()), c.nearDistance, 1e-3f);
        EXPECT_NEAR(std::sqrt(tree->GetFarDistanceSquared()), c.farDistance, 1e-3f);
        // Class 9 is held at 3, so its row expects the distances of class 3.
        EXPECT_LE(tree->GetLodClass(), 3);
    }
    // The sphere follows position and scale: the box's middle is 2 m up.
    SpeedTreeInstance* moved = Plant(oak, 10.0f, -4.0f, 2.0f);
    // Up is z in the tree's own box, so the middle (0, 0, 2) scaled by 2 is (0, 0, 4), and added
    // to the position (10, 0, -4) it gives (10, 0, 0).
    EXPECT_EQ(moved->GetBoundingCentre(), Math::VectorUA4f(10.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(SpeedTreeForestTest, TheLevelOfDetailValueRunsFromNearToFar)
{
    struct Case
    {
        float distanceSquared, nearSquared, farSquared, value;
    };
    // The value is 1 - (d - near) / (far - near) on squared distances: (725 - 225) / (1225 - 225)
    // gives 0.5. At or under the near distance it is 1 and beyond the far one it is 0. The last
    // four rows have near and far equal or reversed, where the division would be by zero or change
    // its sign, and still expect 1 or 0.
    const Case cases[] = {
        {225.0f, 225.0f, 1225.0f, 1.0f}, {0.0f, 225.0f, 1225.0f, 1.0f},   {725.0f, 225.0f, 1225.0f, 0.5f},
        {1226.0f, 225.0f, 1225.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f},       {1.0f, 0.0f, 0.0f, 0.0f},
        {100.0f, 400.0f, 400.0f, 1.0f},   {500.0f, 400.0f, 300.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeedTreeForest::LodValue(c.distanceSquared, c.nearSquared, c.farSquared), c.value)
            << c.distanceSquared << " " << c.nearSquared << " " << c.farSquared;

    // Through the forest: a 2 m tree exactly at its near distance is whole, one beyond its far
    // distance a billboard only.
    SpeedTreeModel& oak = *BuildSample().GetModel(0);
    SpeedTreeForest forest(Wide("chunk"), SpeedTreeForest::kWithoutCollision);
    SpeedTreeInstance* nearTree = Plant(oak, 0.0f, -15.0f, 2.0f / kSampleRadius);
    // Distance runs to the tree's position and not to the centre of its sphere. That centre lies 2
    // * 0.816 = 1.63 m nearer the camera, at about 34.4 m, which would still be inside the far
    // distance of 35 m.
    SpeedTreeInstance* farTree = Plant(oak, 0.0f, -36.0f, 2.0f / kSampleRadius);
    forest.AddInstance(nearTree);
    forest.AddInstance(farTree);
    forest.UpdateLevelOfDetail();
    EXPECT_EQ(nearTree->GetLodValue(), 1.0f);
    EXPECT_FALSE(nearTree->IsBillboardOnly());
    EXPECT_EQ(nearTree->GetState().branchLevel, 0);
    EXPECT_EQ(farTree->GetLodValue(), 0.0f);
    EXPECT_TRUE(farTree->IsBillboardOnly());
    EXPECT_EQ(farTree->GetBillboardFade(), 1.0f);
    // Level -1 stands for no geometry of that kind, so a billboard-only tree has no branches to
    // draw.
    EXPECT_EQ(farTree->GetState().branchLevel, -1);
    const SpeedTreeForest::Group& group = forest.GetGroups().at(0);
    // The update sorts the group's trees into two lists: the whole tree is in the draw list alone,
    // and the one beyond its far distance in the billboard list alone.
    EXPECT_EQ(group.drawList, std::vector<SpeedTreeInstance*>{nearTree});
    EXPECT_EQ(group.billboardList, std::vector<SpeedTreeInstance*>{farTree});

    // Fixed tree distances: 20 m and 60 m for every tree.
    SpeedTreeForest::SetFixedTreeDistances(true);
    forest.UpdateLevelOfDetail();
    // The tree stands at 36 m, so the squares are 1296 for it, 400 for 20 m and 3600 for 60 m: 1 -
    // 896 / 3200 = 0.72. The tree that was a billboard a moment ago has geometry again.
    EXPECT_NEAR(farTree->GetLodValue(), 1.0f - (1296.0f - 400.0f) / 3200.0f, 1e-6f);
}

TEST_F(SpeedTreeForestTest, NewTreesTakeConsecutiveWindsAndOffsetsFromTheThreadsGenerator)
{
    SpeedTreeModel& oak = *BuildSample().GetModel(0);
    YDBase::CrtRandom::Seed(1234);
    // A second copy of the generator's state, started from the same seed, predicts the offsets. It
    // matches only while planting a tree draws exactly one number; the number modulo 10, divided
    // by 10, gives offsets from 0.0 to 0.9.
    uint32_t state = 1234;
    const int32_t firstIndex = Plant(oak, 0.0f, 0.0f)->GetWindIndex();
    EXPECT_FLOAT_EQ(instances.back()->GetWindOffset(), float(YDBase::CrtRandom::Step(state) % 10) / 10.0f);
    for (int32_t k = 1; k < 5; ++k)
    {
        SpeedTreeInstance* tree = Plant(oak, 0.0f, 0.0f);
        // The first index is read and not assumed, so only the steps after it are fixed. With a
        // first index of 3 the next four trees take 4, 0, 1 and 2.
        EXPECT_EQ(tree->GetWindIndex(), (firstIndex + k) % 5);
        EXPECT_FLOAT_EQ(tree->GetWindOffset(), float(YDBase::CrtRandom::Step(state) % 10) / 10.0f);
        EXPECT_EQ(tree->GetId(), uint32_t(k));
    }
    // A new tree: enabled and visible, white, scale 1, no levels.
    const SpeedTreeInstance& fresh = *instances.front();
    EXPECT_EQ(fresh.GetFlags(), 3u);
    EXPECT_EQ(fresh.GetState().colours[2], Math::VectorUA4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(fresh.GetState().leafLevels[0], -1);
}

TEST_F(SpeedTreeForestTest, HeadingsAreReducedAndBadPlacementValuesBroughtIntoRange)
{
    SpeedTreeModel& oak = *BuildSample().GetModel(0);
    SpeedTreeInstance& tree = *Plant(oak, 1.0f, 2.0f);
    auto valuesFor = [&tree](float radians)
    {
        tree.SetRotation(radians);
        return tree.GetRotationValues();
    };
    // 1.5 pi and -0.5 pi are the same heading, and the negative one has to come back as 1.5 pi, in
    // the range from 0 up to but not including 2 pi. At this heading the sine is -1, which is what
    // x is expected to hold, with z its opposite.
    const Math::VectorUA4f turned = valuesFor(1.5f * kPi);
    const Math::VectorUA4f negative = valuesFor(-0.5f * kPi);
    EXPECT_NEAR(tree.GetRotation(), 1.5f * kPi, 1e-5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((&negative.x)[i], (&turned.x)[i], 1e-6f);
    EXPECT_NEAR(turned.x, -1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 1.0f, 1e-6f);
    valuesFor(1000.0f);
    EXPECT_GE(tree.GetRotation(), 0.0f);
    EXPECT_LT(tree.GetRotation(), 2.0f * kPi);
    // Reducing a NaN by whole turns would leave a NaN, so such a heading has to be replaced, here
    // by 0.
    valuesFor(std::nanf(""));
    EXPECT_EQ(tree.GetRotation(), 0.0f);
    // Only the heading of an orientation counts.
    tree.SetOrientation(Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 0.0f, 1.0f), 0.5f * kPi));
    // The sine of half a turn's half is 1 or -1 depending on which way round it is counted. The
    // absolute value checks the size of the turn and leaves its direction open.
    EXPECT_NEAR(std::fabs(tree.GetRotationValues().x), 1.0f, 1e-5f);

    // Infinity goes to the minimum scale as well, not to some maximum. A bad scale is replaced,
    // while a bad position further down is refused and the old one kept.
    for (float scale : {0.0f, -2.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
    {
        tree.SetScale(scale);
        EXPECT_EQ(tree.GetScale(), SpeedTreeInstance::kMinimumScale) << scale;
        EXPECT_TRUE(std::isfinite(tree.GetBoundingRadius()));
    }
    EXPECT_FALSE(tree.SetPosition(Math::Vector4f(std::nanf(""), 0.0f, 0.0f, 1.0f)));
    EXPECT_FALSE(tree.SetPosition(Math::Vector4f(0.0f, std::numeric_limits<float>::infinity(), 0.0f, 1.0f)));
    // Both refused calls return false and leave the tree where it was planted, at x = 1 and z = 2,
    // not half updated with the finite parts.
    EXPECT_EQ(tree.GetPosition(), Math::VectorUA4f(1.0f, 0.0f, 2.0f, 1.0f));
    tree.SetLodClass(200);
    EXPECT_EQ(tree.GetLodClass(), 3);
}

TEST_F(SpeedTreeForestTest, FadingTreesDrawOnlyThroughTheFadedListFarthestFirst)
{
    // Three models told apart by their branch strips: 18, 12 and 6 triangles.
    const std::pair<const char*, uint32_t> models[] = {{"ash", 20}, {"elm", 14}, {"yew", 8}};
    for (const auto& [name, strip] : models)
    {
        SpeedTreeFile tree = SpeedTreeFile::Sample();
        tree.branchStrips = {strip};
        AddTree(name, tree);
    }
    SpeedTreeLibrary library(driver.get());
    for (const auto& model : models)
        ASSERT_TRUE(library.AddModel(Wide(model.first), -1.0f, -1.0f));
    library.BuildGeometry();
    SpeedTreeForest fading(Wide("chunk"), SpeedTreeForest::kWithCollision);
    SpeedTreeForest bushes(Wide("chunk"), SpeedTreeForest::kWithoutCollision);
    // Index 0, the ash, is farthest at 15 m and index 2, the yew, nearest at 5 m. Adding them from
    // index 2 down makes the order of adding the reverse of the farthest-first order the faded
    // list has to produce.
    const float depths[] = {-15.0f, -10.0f, -5.0f};
    // Planted nearest first, and each forest gets the three.
    for (int i = 2; i >= 0; --i)
    {
        fading.AddInstance(Plant(*library.GetModel(i), 0.0f, depths[i]));
        bushes.AddInstance(Plant(*library.GetModel(i), 0.5f, depths[i]));
    }

    // The factor is set through a temporary scene and still holds after it is gone, so it reaches
    // both forests. It also has to be put back to 1 before the end of the test.
    Renderer::YdrinUmbraScene(nullptr).SetFadeFactor(0.5f, true);
    // While fading, a forest with collision only puts its trees in the shared list and issues no
    // draws of its own. The trees appear when DrawFadedTrees runs.
    EXPECT_TRUE(RenderOnce(fading).empty());
    ASSERT_EQ(SpeedTreeForest::GetFadedTrees().size(), 3u);
    // The other trees draw with their forest and join no list.
    EXPECT_EQ(Primitives(RenderOnce(bushes), D3DCMP_LESS), (std::vector<std::string>{"6", "12", "18"}));
    RenderOnce(fading);
    EXPECT_EQ(SpeedTreeForest::GetFadedTrees().size(), 3u) << "a tree waits in the list once";

    Control::ClearJournal();
    driver->BeginScene();
    SpeedTreeForest::DrawFadedTrees(render);
    driver->EndScene();
    // Blending needs what lies behind to be drawn first, hence 18 for the ash at 15 m, then 12,
    // then 6. The first of these draws may find its depth test already set on the device, so kept
    // tests are counted too.
    EXPECT_EQ(Primitives(Draws(), D3DCMP_LESS, true), (std::vector<std::string>{"18", "12", "6"}));
    EXPECT_TRUE(SpeedTreeForest::GetFadedTrees().empty());

    // Solid again: the forest draws its own trees, kind by kind, leaf cards first.
    Renderer::YdrinUmbraScene(nullptr).SetFadeFactor(1.0f, true);
    const std::vector<std::string> draws = RenderOnce(fading);
    // No kept depth tests need counting here: the frame opens with leaf cards, so the branches
    // come after a draw with another test and have to set their own.
    EXPECT_EQ(Primitives(draws, D3DCMP_LESS).size(), 3u);
    EXPECT_TRUE(SpeedTreeForest::GetFadedTrees().empty());
    ASSERT_FALSE(draws.empty());
    EXPECT_NE(draws.front().find(" z" + std::to_string(D3DCMP_GREATER) + " "), std::string::npos);
}

TEST_F(SpeedTreeForestTest, TreesOutOfViewOrWithoutACameraAreNotDrawn)
{
    SpeedTreeModel& oak = *BuildSample().GetModel(0);
    SpeedTreeForest forest(Wide("chunk"), SpeedTreeForest::kWithoutCollision);
    SpeedTreeInstance* ahead = Plant(oak, 0.0f, -10.0f);
    SpeedTreeInstance* behind = Plant(oak, 0.0f, 10.0f);
    forest.AddInstance(ahead);
    forest.AddInstance(behind);

    // Each drawn tree adds one branch draw, and branches are the kind with the less-than depth
    // test, so one such draw means one tree passed the culling.
    EXPECT_EQ(Primitives(RenderOnce(forest), D3DCMP_LESS).size(), 1u);
    EXPECT_TRUE(ahead->IsVisible());
    EXPECT_FALSE(behind->IsVisible());
    EXPECT_TRUE(forest.GetFlags() & SpeedTreeForest::kVisible);

    // Turned round, the forest's sphere still meets the view but only the other tree does.
    camera.SetTransform(Math::Vector3f(0.0f, 0.0f, 0.0f),
                        Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 1.0f, 0.0f), kPi));
    SetTreeCamera(&camera);
    RenderOnce(forest);
    EXPECT_FALSE(ahead->IsVisible());
    EXPECT_TRUE(behind->IsVisible());

    SetTreeCamera(nullptr);
    // Without a camera there is nothing to cull against, so the forest counts as not visible: it
    // draws nothing and drops the flag that the first frame had set.
    EXPECT_TRUE(RenderOnce(forest).empty());
    EXPECT_FALSE(forest.GetFlags() & SpeedTreeForest::kVisible);
}

TEST_F(SpeedTreeForestTest, OutsideItsVisibilityBoxAForestDrawsOnlyItsBillboards)
{
    SpeedTreeModel& oak = *BuildSample().GetModel(0);
    SpeedTreeForest forest(Wide("chunk"), SpeedTreeForest::kWithoutCollision);
    for (float z : {-5.0f, -6.0f, -7.0f})
        forest.AddInstance(Plant(oak, 0.0f, z));
    forest.SetupBillboards(false);
    EXPECT_EQ(forest.GetBillboardCount(), 3u);
    // A billboard takes four vertices, so the third tree starts after 2 * 4 = 8 of them.
    EXPECT_EQ(instances[2]->GetBillboardVertex(), 8u);

    EXPECT_EQ(Primitives(RenderOnce(forest), D3DCMP_LESS).size(), 3u);
    // The box reaches each tree's far distance (about 38 m).
    Look(Math::Vector3f(0.0f, 0.0f, 60.0f));
    // From z = 60 the trees are 65 to 67 m away. The second frame has the same camera, so it
    // checks that the billboards are still drawn when nothing has moved since the frame before.
    for (int frame = 0; frame < 2; ++frame)
    {
        const std::vector<std::string> draws = RenderOnce(forest);
        EXPECT_EQ(draws.size(), 1u) << "nothing but the billboards";
        EXPECT_EQ(Primitives(draws, D3DCMP_LESSEQUAL, true), std::vector<std::string>{"6"}) << "two triangles a tree";
        // Three trees with two triangles each need 3 * 6 = 18 indices and appear as one draw of 6
        // primitives.
        EXPECT_EQ(forest.GetBillboardIndexCount(), 18u);
    }
    Look(Math::Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Primitives(RenderOnce(forest), D3DCMP_LESS).size(), 3u);

    // A billboard-only forest never draws its trees.
    forest.SetupBillboards(true);
    const std::vector<std::string> draws = RenderOnce(forest);
    // The camera is back among the trees, where they drew their geometry a moment ago, so the
    // single draw comes from the billboard-only setting and not from the distance.
    EXPECT_EQ(draws.size(), 1u);
    EXPECT_EQ(Primitives(draws, D3DCMP_LESSEQUAL, true), std::vector<std::string>{"6"});
}

TEST_F(SpeedTreeForestTest, IrradianceComesFromTheFirstProbeTouchingTheForest)
{
    SpeedTreeModel& oak = *BuildSample().GetModel(0);
    SpeedTreeForest forest(Wide("chunk"), SpeedTreeForest::kWithoutCollision);
    forest.AddInstance(Plant(oak, 0.0f, -10.0f));
    Renderer::LightManagerDefault lights(nullptr, 1);
    forest.SetLightManager(&lights);

    LightBlueprintValues values;
    values.radius = 100.0f;
    // Giving the elements distinct values shows which matrix, row and column a result came from.
    // Matrix 1, row 2, column 3 is 16 + 2 * 4 + 3 = 27.
    for (int m = 0; m < 3; ++m)
        for (int e = 0; e < 16; ++e)
            values.probeMatrices[m][e] = float(m * 16 + e);
    LightBlueprint blueprint(Wide("probe"), values);
    Object holder(u"Lights", 0, 0, 0, true);
    auto root = std::make_unique<ObjectNode>(&holder, nullptr);
    ObjectNode* rootNode = root.get();
    holder.SetRootNode(std::move(root));
    auto probe = std::make_unique<ObjectNodeLightProbe>(&holder, &blueprint);
    probe->ApplyBlueprint();
    probe->SetTranslation(Math::Vector4f(0.0f, 0.0f, -10.0f, 1.0f));
    // The translation has to be carried into the world transform by hand here, since no scene
    // updates the node. With it the probe sits on the tree, and its radius of 100 reaches the
    // forest.
    probe->UpdateWorldTransform(Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity());
    // The root node takes ownership on the next line, so the plain pointer is kept for registering
    // the probe with the holder as a light.
    ObjectNodeLightProbe* raw = probe.get();
    rootNode->AddChild(std::move(probe));
    holder.AddLightNode(raw);
    lights.ObjectAdded(&holder);

    RenderOnce(forest);
    EXPECT_EQ(SpeedTreeForest::GetIrradiance()[1](2, 3), 27.0f);
    EXPECT_EQ(SpeedTreeForest::GetIrradiance()[0](0, 0), 0.0f);

    lights.ObjectRemoved(&holder);
    RenderOnce(forest);
    // With no probe left, the next render has to write identity into all three matrices. They are
    // shared by the class, so skipping the write would leave the removed probe's values. 64 bytes
    // are the 16 floats of one matrix.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(std::memcmp(SpeedTreeForest::GetIrradiance()[m].m, Math::Matrix4x4f::Identity().m, 64), 0);
}

TEST_F(SpeedTreeForestTest, TheProgramsForestsPlantTheLayoutsPlacementsFromTheAreasLibrary)
{
    SpeedTreeLibrary& library = BuildSample();
    // CreateForest gets no library, so its trees come from whichever library is current.
    ASSERT_EQ(SpeedTreeLibrary::GetCurrent(), &library);
    HeadlessVegetation vegetation;
    std::unique_ptr<ITreeForest> planted = vegetation.CreateForest(Wide("chunk"), 0);
    auto* forest = dynamic_cast<SpeedTreeForest*>(planted->GetRenderableNode());
    ASSERT_NE(forest, nullptr);
    EXPECT_EQ(forest->GetKind(), SpeedTreeForest::kWithCollision);
    EXPECT_EQ(dynamic_cast<SpeedTreeForest*>(vegetation.CreateForest(Wide("chunk"), 1)->GetRenderableNode())->GetKind(),
              SpeedTreeForest::kWithoutCollision);

    TreePlacement placement;
    placement.position = Math::Vector3f(3.0f, 4.0f, 0.0f);
    placement.scale = 2.0f;
    // A placement brings its own random value, which replaces the generator's offset: 37 / 100 =
    // 0.37. Its flag of 1 arrives as level-of-detail class 1.
    placement.randomValue = 37;
    placement.colour = Math::Vector4f(0.5f, 0.6f, 0.7f, 1.0f);
    placement.flag = 1;
    planted->AddInstance(0, placement);
    planted->AddInstance(5, placement);  // no such model
    TreePlacement broken = placement;
    broken.position.x = std::nanf("");
    planted->AddInstance(0, broken);
    // The placement for model 5 and the one with a NaN position are both dropped without stopping
    // the planting, so one tree is left of the three calls.
    ASSERT_EQ(forest->GetInstanceCount(), 1u);
    const SpeedTreeInstance& tree = *forest->GetGroups()[0].instances[0];
    EXPECT_EQ(tree.GetPosition(), Math::VectorUA4f(3.0f, 4.0f, 0.0f, 1.0f));
    EXPECT_EQ(tree.GetScale(), 2.0f);
    EXPECT_FLOAT_EQ(tree.GetWindOffset(), 0.37f);
    EXPECT_EQ(tree.GetState().colours[1], Math::VectorUA4f(0.5f, 0.6f, 0.7f, 1.0f));
    EXPECT_EQ(tree.GetLodClass(), 1);
    // A culling with the camera still takes the planting's refresh; a marked refresh asks for
    // the next one as a camera move would.
    RenderOnce(*forest);
    RenderOnce(*forest);
    EXPECT_EQ(forest->GetFlags() & SpeedTreeForest::kCameraMoved, 0u);
    planted->MarkForRefresh();
    RenderOnce(*forest);
    EXPECT_NE(forest->GetFlags() & SpeedTreeForest::kCameraMoved, 0u);
    planted->SetFlag(true);
    EXPECT_TRUE(forest->IsBillboardOnly());
    // Switching to billboards only also has to build them, since no billboards were set up for
    // this forest before.
    EXPECT_EQ(forest->GetBillboardCount(), 1u);
}

// ---- Physics

class RecordingActor final : public Physics::IPhysicsActor
{
};

// Records what a tree asks of physics and simulates nothing. The scene owns the actors and keeps
// them after ReleaseActor, so the pointers noted in `moves` and `released` can still be compared
// with `actors` later.
class RecordingPhysicsScene final : public Physics::IPhysicsScene
{
public:
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Math::Vector3f&, const Math::Vector3f&, float, uint32_t,
                        const std::vector<ObjectId>&) override
    {
        return false;
    }
    void RaycastAll(const Math::Vector3f&, const Math::Vector3f&, uint32_t, std::vector<Physics::RayHit>&) override {}
    bool TakesActors() const override { return takesActors; }
    // Handles start at 1, and the detach checks compare against that first value.
    uint32_t AttachSimulatable(Physics::ISimulatable*, const Math::Vector3f&) override { return ++handles; }
    void DetachSimulatable(uint32_t handle) override { detached.push_back(handle); }
    Physics::IPhysicsActor* CreateActor(const Physics::RigidBodyPrototype& prototype, const Math::Matrix4x4f& transform,
                                       const YDBase::YDString& name) override
    {
        // A copy: the tree keeps its body only while the actor lives.
        auto copy = std::make_unique<Physics::RigidBodyPrototype>();
        // Copies the parts the tests read: motion kind, group and the shapes, cloned because the
        // prototype owns them through unique_ptrs.
        copy->motionKind = prototype.motionKind;
        copy->defaultGroup = prototype.defaultGroup;
        for (const std::unique_ptr<Physics::ShapePrototype>& shape : prototype.GetShapes())
            copy->AddShape(shape->Clone());
        prototypes.push_back(std::move(copy));
        transforms.push_back(transform);
        names.push_back(name);
        actors.push_back(std::make_unique<RecordingActor>());
        return actors.back().get();
    }
    void MoveActor(Physics::IPhysicsActor* actor, const Math::Matrix4x4f& transform) override
    {
        moves.emplace_back(actor, transform);
    }
    void ReleaseActor(Physics::IPhysicsActor* actor) override { released.push_back(actor); }

    bool takesActors = true;
    uint32_t handles = 0;
    std::vector<uint32_t> detached;
    std::vector<std::unique_ptr<Physics::RigidBodyPrototype>> prototypes;
    std::vector<Math::Matrix4x4f> transforms;
    std::vector<YDBase::YDString> names;
    std::vector<std::unique_ptr<RecordingActor>> actors;
    std::vector<std::pair<Physics::IPhysicsActor*, Math::Matrix4x4f>> moves;
    std::vector<Physics::IPhysicsActor*> released;
};

void ExpectMatrixNear(const Math::Matrix4x4f& actual, const Math::Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << "element " << i;
}

TEST_F(SpeedTreeForestTest, ATreesActorIsBuiltFromItsCollisionObjects)
{
    SpeedTreeFile file = SpeedTreeFile::Sample();
    // The first number selects the shape: 0 a sphere, 1 a capsule, 2 a box. Then come position,
    // sizes and angles in degrees. A sphere uses the first size as radius, a capsule the first two
    // as radius and height, a box all three as half extents.
    file.collisions = {Fixtures::SpeedTreeCollision{0, {0, 0, 1}, {0.5f, 0, 0}, {0, 0, 0}},
                       Fixtures::SpeedTreeCollision{1, {1, 0, 0}, {0.25f, 3.0f, 0}, {90.0f, 0, 0}},
                       Fixtures::SpeedTreeCollision{2, {0, 2, 0}, {1.0f, 2.0f, 3.0f}, {90.0f, 90.0f, 0}}};
    AddTree("oak", file);
    sample = std::make_unique<SpeedTreeLibrary>(driver.get());
    ASSERT_TRUE(sample->AddModel(Wide("oak"), -1.0f, -1.0f));
    sample->BuildGeometry();
    SpeedTreeInstance& tree = *Plant(*sample->GetModel(0), 10.0f, 20.0f, 2.0f);
    tree.SetRotation(0.5f * kPi);

    RecordingPhysicsScene physics;
    physics.takesActors = false;
    // Both refusals have to leave the tree unattached, so that the later call can still succeed
    // and build exactly one prototype.
    EXPECT_FALSE(tree.AttachToPhysicsScene(&physics));
    EXPECT_FALSE(tree.AttachToPhysicsScene(nullptr));
    physics.takesActors = true;
    ASSERT_TRUE(tree.AttachToPhysicsScene(&physics));
    ASSERT_EQ(physics.prototypes.size(), 1u);
    const Physics::RigidBodyPrototype& body = *physics.prototypes[0];
    EXPECT_EQ(body.motionKind, Physics::RigidBodyPrototype::kStatic);
    EXPECT_EQ(body.defaultGroup, 5);
    ASSERT_EQ(body.GetShapes().size(), 3u);
    for (const std::unique_ptr<Physics::ShapePrototype>& shape : body.GetShapes())
        EXPECT_EQ(shape->collisionGroupsMask, 0x1001020u);
    ASSERT_EQ(body.GetShapes()[0]->GetKind(), Physics::ShapePrototype::kSphere);
    // The tree's scale of 2 goes into the shapes, into sizes and positions alike: radius 0.5
    // becomes 1, the height 1 of the centre becomes 2, and the box's (1, 2, 3) becomes (2, 4, 6).
    EXPECT_FLOAT_EQ(static_cast<const Physics::SphereShapePrototype&>(*body.GetShapes()[0]).radius, 1.0f);
    EXPECT_EQ(body.GetShapes()[0]->GetLocalPose()(2, 3), 2.0f);
    ASSERT_EQ(body.GetShapes()[1]->GetKind(), Physics::ShapePrototype::kCapsule);
    const auto& capsule = static_cast<const Physics::CapsuleShapePrototype&>(*body.GetShapes()[1]);
    EXPECT_FLOAT_EQ(capsule.radius, 0.5f);
    EXPECT_FLOAT_EQ(capsule.height, 6.0f);
    EXPECT_EQ(capsule.placementTranslation, Math::Vector4f(2.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_EQ(body.GetShapes()[2]->GetKind(), Physics::ShapePrototype::kBox);
    EXPECT_EQ(static_cast<const Physics::BoxShapePrototype&>(*body.GetShapes()[2]).halfExtents,
              Math::Vector3f(2.0f, 4.0f, 6.0f));
    // About x by 90 degrees first, then about y by 90: x ends on -z, y on x and z on -y.
    const Math::Matrix4x4f box = body.GetShapes()[2]->GetLocalPose();
    // A column tells where an axis ends, so the 1 in row 0, column 1 is y landing on x.
    EXPECT_NEAR(box(0, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(box(1, 2), -1.0f, 1e-5f);
    EXPECT_NEAR(box(2, 0), -1.0f, 1e-5f);
    EXPECT_EQ(box(1, 3), 4.0f);
    // The actor stands at the tree, turned with it, named after the model.
    Math::Matrix4x4f world = Math::Matrix4x4f::Identity();
    // A quarter turn about z with the position in the last column. The rotation part keeps unit
    // length: the scale of 2 is missing here because the shapes already carry it.
    world(0, 0) = 0.0f;
    world(0, 1) = -1.0f;
    world(1, 0) = 1.0f;
    world(1, 1) = 0.0f;
    world(0, 3) = 10.0f;
    world(2, 3) = 20.0f;
    ExpectMatrixNear(physics.transforms[0], world);
    EXPECT_EQ(physics.names[0], Wide("oak"));
    ASSERT_NE(tree.GetPhysicsNode(), nullptr);
    EXPECT_EQ(tree.GetPhysicsNode()->GetSimulationActor(), physics.actors[0].get());
    ExpectMatrixNear(tree.GetPhysicsNode()->GetWorldMatrix(), world);

    // Moving moves the actor; scaling builds it again.
    ASSERT_TRUE(tree.SetPosition(Math::Vector4f(11.0f, 0.0f, 20.0f, 1.0f)));
    // A new position changes the actor's transform alone, so one move is enough and the prototype
    // is kept.
    ASSERT_EQ(physics.moves.size(), 1u);
    EXPECT_EQ(physics.moves[0].second(0, 3), 11.0f);
    tree.SetScale(1.0f);
    // The scale is built into the shapes and no transform can change it, so the old actor is
    // released and a second prototype made. At scale 1 the sphere is back at its radius of 0.5.
    ASSERT_EQ(physics.prototypes.size(), 2u);
    EXPECT_EQ(physics.released, std::vector<Physics::IPhysicsActor*>{physics.actors[0].get()});
    EXPECT_FLOAT_EQ(static_cast<const Physics::SphereShapePrototype&>(*physics.prototypes[1]->GetShapes()[0]).radius, 0.5f);

    tree.DetachFromPhysics();
    EXPECT_EQ(physics.released.size(), 2u);
    // Rebuilding the actor released it and made another but kept the attachment, so there is a
    // single handle to give back, while the releases count both actors.
    EXPECT_EQ(physics.detached, std::vector<uint32_t>{1});
    EXPECT_EQ(tree.GetPhysicsNode(), nullptr);
}

TEST_F(SpeedTreeForestTest, AModelWithoutCollisionObjectsGetsNoActor)
{
    SpeedTreeFile file = SpeedTreeFile::Sample();
    file.collisions.clear();
    AddTree("bush", file);
    sample = std::make_unique<SpeedTreeLibrary>(driver.get());
    ASSERT_TRUE(sample->AddModel(Wide("bush"), -1.0f, -1.0f));
    sample->BuildGeometry();
    SpeedTreeInstance& tree = *Plant(*sample->GetModel(0), 0.0f, 0.0f);
    RecordingPhysicsScene physics;
    // Having no collision objects is not a failure: the tree attaches and returns true, and just
    // creates no actor. This differs from a scene that takes no actors, where attaching returns
    // false.
    EXPECT_TRUE(tree.AttachToPhysicsScene(&physics));
    EXPECT_TRUE(physics.prototypes.empty()) << "no empty prototype reaches physics";
    EXPECT_EQ(tree.GetPhysicsActor(), nullptr);
    // The scene goes before the fixture's trees.
    tree.DetachFromPhysics();
    // The attachment exists even without an actor, so its handle still has to be returned.
    EXPECT_EQ(physics.detached.size(), 1u);
}
}
