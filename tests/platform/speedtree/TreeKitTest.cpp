// The headless tree kit: tree files written by the fixture writer read back whole, broken ones are
// refused with an error text, Compute makes geometry whose sums follow the counts, and every block
// the kit takes goes through the installed allocator and comes back.

#include "platform/speedtree/SpeedTreeRT.h"
#include "platform/speedtree/SpeedWind.h"
#include "platform/speedtree/StandIn.h"
#include "tools/fixtures/SpeedTreeFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace TreeKitTestLocal
{
using Fixtures::SpeedTreeFile;

// Checks the tree kit and its wind by feeding them input made in memory and reading the results
// back through their getters. Tree tests start from the writer's sample, change a field or a byte,
// and pass the bytes to Load; geometry then needs a Compute after the load. Wind tests pass short
// texts to LoadWind and step the wind with Advance. The allocator, the camera, the wind matrix
// count and the error text belong to the class and not to one tree, so what one test sets there
// can be seen by others.
class CountingAllocator final : public CSpeedTreeAllocator
{
public:
    void* Alloc(size_t size) override
    {
        ++live;
        // malloc(0) may return null, which would look like a failed allocation, so an empty
        // request takes one byte.
        return std::malloc(size ? size : 1);
    }
    void Free(void* block) override
    {
        --live;
        std::free(block);
    }
    // Blocks out at the moment, not bytes: back at 0 when each Alloc has met its Free.
    int live = 0;
};

// Passes the length along, so zero bytes inside the file do not end it early.
bool Load(CSpeedTreeRT& tree, const std::string& bytes)
{
    return tree.LoadTree(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

class TreeKit : public ::testing::Test
{
protected:
    void SetUp() override { SpeedTreeStandIn::Control::ResetAll(); }
    void TearDown() override { SpeedTreeStandIn::Control::ResetAll(); }
};

TEST_F(TreeKit, ASampleTreeReadsBackWhatTheWriterWrote)
{
    SpeedTreeFile file = SpeedTreeFile::Sample();
    // The numbers all differ, so a swapped field or a wrong order shows in the checks below. The
    // sample brings one object of its own, which puts this one at index 1.
    file.collisions.push_back({2, {1, 2, 3}, {4, 5, 6}, {10, 20, 30}});
    CSpeedTreeRT tree;
    ASSERT_TRUE(Load(tree, file.Bytes())) << CSpeedTreeRT::GetCurrentError();
    EXPECT_FALSE(Load(tree, file.Bytes())) << "a tree loads once";

    EXPECT_EQ(tree.GetNumBranchLodLevels(), 2);
    EXPECT_EQ(tree.GetNumFrondLodLevels(), 2);
    EXPECT_EQ(tree.GetNumLeafLodLevels(), 2);
    float box[6];
    tree.GetBoundingBox(box);
    EXPECT_EQ(box[5], 4.0f);
    ASSERT_EQ(tree.GetNumCollisionObjects(), 2);
    // 9 is not the type written above, so the 2 below must come from the call.
    uint32_t type = 9;
    float position[3], dimensions[3], euler[3];
    ASSERT_TRUE(tree.GetCollisionObject(1, type, position, dimensions, euler));
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(dimensions[0], 4.0f);
    EXPECT_EQ(euler[1], 20.0f);
    // Index 2 equals the count and is the first one past the end.
    EXPECT_FALSE(tree.GetCollisionObject(2, type, position, dimensions, euler));
    EXPECT_FALSE(tree.GetCollisionObject(-1, type, position, dimensions, euler));

    CSpeedTreeRT::SMapBank bank;
    tree.GetMapBank(bank);
    ASSERT_EQ(bank.branchMapCount, 3);
    EXPECT_STREQ(bank.branchMaps[2], "textures\\bark_n.tga");
    ASSERT_EQ(bank.leafMapCount, 2);
    EXPECT_STREQ(bank.leafMaps[1], "leaf_b.tga");
    // A map the file does not name comes back as an empty text, not as null.
    EXPECT_STREQ(bank.compositeMap, "");
    EXPECT_STREQ(bank.selfShadowMap, "shadow.dds");
    // Branches read material 0 of the file and fronds material 2.
    EXPECT_EQ(tree.GetBranchMaterial()[3], file.materials[0][3]);
    EXPECT_EQ(tree.GetFrondMaterial()[0], file.materials[2][0]);
    CSpeedTreeRT::SLightShaderParams light;
    tree.GetLightShaderParams(light);
    EXPECT_EQ(light.ambientScalar, 0.5f);
    EXPECT_EQ(tree.GetLeafLightingAdjustment(), 0.75f);
}

TEST_F(TreeKit, BrokenTreeFilesAreRefusedWithAnErrorText)
{
    const std::string good = SpeedTreeFile::Sample().Bytes();
    struct Case
    {
        const char* what;
        std::function<std::string()> bytes;
    };
    // Turns a change to the sample into a function that builds the bytes when called. Each call
    // starts from a fresh sample, so the cases cannot affect one another. The change is captured
    // by value because the returned function outlives this parameter.
    auto with = [](std::function<void(SpeedTreeFile&)> change)
    {
        return [change]
        {
            SpeedTreeFile file = SpeedTreeFile::Sample();
            change(file);
            return file.Bytes();
        };
    };
    // The first cases damage the bytes themselves; the later ones write a well-formed file whose
    // values break a rule, such as a fifth leaf map, a ninth branch level or one vertex more than
    // 2^20.
    const Case cases[] = {
        {"empty", [] { return std::string(); }},
        {"other magic", [good] { return "XPTQ" + good.substr(4); }},
        {"cut in the header", [good] { return good.substr(0, 20); }},
        {"cut in the map bank", [good] { return good.substr(0, good.size() - 200); }},
        {"cut by one byte", [good] { return good.substr(0, good.size() - 1); }},
        {"a byte after the end", [good] { return good + '\0'; }},
        {"unknown collision type", with([](SpeedTreeFile& f) { f.collisions[0].type = 3; })},
        {"more maps than a layer holds", with([](SpeedTreeFile& f) { f.leafMaps.assign(5, "leaf.tga"); })},
        {"strips without vertices", with([](SpeedTreeFile& f) { f.branchVertices = 0; })},
        {"too many levels", with([](SpeedTreeFile& f) { f.branchStrips.assign(9, 3); })},
        {"mesh leaves without a mesh", with([](SpeedTreeFile& f) { f.leafLevels[0].meshVertices = 2; })},
        {"leaf mesh indices not in triangles", with([](SpeedTreeFile& f) { f.leafLevels[0].meshIndices = 4; })},
        {"too many vertices", with([](SpeedTreeFile& f) { f.frondVertices = (1u << 20) + 1; })},
        {"a bounding box that is not a number", with([](SpeedTreeFile& f) { f.boundingBox[0] = std::nanf(""); })},
        // A count far beyond the file: nothing is reserved for it before the bytes are checked.
        {"collision count beyond the file",
         [good]
         {
             std::string bytes = good;
             SpeedTreeFile sample = SpeedTreeFile::Sample();
             sample.collisions.clear();
             // The collision count follows the billboard count; find it by writing a file without
             // collisions and comparing.
             const std::string without = sample.Bytes();
             // Both files are alike up to the collision count, which is 1 in the good one and 0 in
             // the other, so the first byte that differs is the low byte of that count.
             size_t at = 0;
             while (at < without.size() && without[at] == good[at])
                 ++at;
             // The count now reads 0x30, that is 48 objects, while the file holds the bytes of
             // one.
             bytes[at] = '\x30';
             return bytes;
         }},
    };
    for (const Case& c : cases)
    {
        const std::string bytes = c.bytes();
        // A new tree for each case, as a loaded tree refuses a second load and would hide the
        // reason for the failure.
        CSpeedTreeRT tree;
        EXPECT_FALSE(Load(tree, bytes)) << c.what;
        EXPECT_FALSE(tree.IsLoaded()) << c.what;
        EXPECT_STRNE(CSpeedTreeRT::GetCurrentError(), "") << c.what;
    }
    CSpeedTreeRT tree;
    EXPECT_FALSE(tree.LoadTree(nullptr, 10));
}

TEST_F(TreeKit, ComputedGeometryFollowsTheCounts)
{
    SpeedTreeFile file = SpeedTreeFile::Sample();
    // Set before Compute, which hands out the matrix indices; they are checked against this 4
    // further down.
    CSpeedTreeRT::SetNumWindMatrices(4);
    CSpeedTreeRT tree;
    ASSERT_TRUE(Load(tree, file.Bytes()));
    CSpeedTreeRT::SGeometry geometry;
    // 15 asks for the four kinds together: branches, fronds, leaves and billboards.
    tree.GetGeometry(geometry, 15);
    EXPECT_EQ(geometry.branches.vertexCount, 0) << "nothing before Compute";

    ASSERT_TRUE(tree.Compute(nullptr, 1, true));
    tree.GetGeometry(geometry, 15);
    ASSERT_EQ(geometry.branches.vertexCount, 12);
    ASSERT_EQ(geometry.branches.lodCount, 2);
    EXPECT_EQ(geometry.branches.stripLengths[0], 20);
    EXPECT_EQ(geometry.branches.stripLengths[1], 10);
    // A strip may use a vertex more than once, as with 20 indices over 12 vertices, but an index
    // of 12 or more would read past the vertex arrays.
    for (int level = 0; level < 2; ++level)
        for (int k = 0; k < geometry.branches.stripLengths[level]; ++k)
            ASSERT_LT(geometry.branches.strips[level][k], 12);
    EXPECT_NE(geometry.branches.texCoords[1], nullptr) << "the bank names a detail map";
    EXPECT_NE(geometry.branches.texCoords[2], nullptr) << "the bank names a normal map";
    EXPECT_NE(geometry.branches.texCoords[7], nullptr);
    // Null marks a layer without coordinates, so a caller has to test the pointer before reading
    // it.
    EXPECT_EQ(geometry.fronds.texCoords[2], nullptr);
    for (int i = 0; i < 12; ++i)
        ASSERT_LT(geometry.branches.windMatrixIndices[0][i], 4);
    EXPECT_EQ(geometry.fronds.vertexCount, 8);

    ASSERT_EQ(geometry.leafLodCount, 2);
    EXPECT_EQ(geometry.leaves[0].leafCount, 5);
    // A leaf counts as a mesh leaf when it has more than two vertices; two of the five here do.
    int meshLeaves = 0;
    for (int j = 0; j < geometry.leaves[0].leafCount; ++j)
        meshLeaves += geometry.leaves[0].meshVertexCounts[j] > 2;
    EXPECT_EQ(meshLeaves, 2);
    EXPECT_EQ(geometry.leaves[0].meshIndexCount, 6);
    // Six indices make two triangles over four vertices, so 3 is the highest index allowed.
    for (int t = 0; t < 6; ++t)
        ASSERT_LT(geometry.leaves[0].meshIndices[t], 4);
    EXPECT_EQ(geometry.billboardCount, 4);
    EXPECT_FLOAT_EQ(geometry.billboardCoords[4], 0.25f);

    // Only the kinds asked for, and deleted kinds come back empty.
    tree.GetGeometry(geometry, CSpeedTreeRT::kFrondGeometry);
    // The same struct is filled again: the 12 branch vertices from the call before must be gone,
    // not left standing.
    EXPECT_EQ(geometry.branches.vertexCount, 0);
    EXPECT_EQ(geometry.fronds.vertexCount, 8);
    tree.DeleteBranchGeometry();
    // Takes the leaves and billboards away and leaves the fronds, whose 8 vertices are still there
    // below.
    tree.DeleteTransientData();
    tree.GetGeometry(geometry, 15);
    EXPECT_EQ(geometry.branches.vertexCount, 0);
    EXPECT_EQ(geometry.leafLodCount, 0);
    EXPECT_EQ(geometry.billboardCount, 0);
    EXPECT_EQ(geometry.fronds.vertexCount, 8);
}

TEST_F(TreeKit, ComputeFailsForAMarkedTreeAndBeforeALoad)
{
    CSpeedTreeRT empty;
    EXPECT_FALSE(empty.Compute(nullptr, 1, true));
    SpeedTreeFile file = SpeedTreeFile::Sample();
    // The mark travels in the file: the load succeeds and the failure comes with Compute, which
    // lets a test reach that path with a tree that is otherwise whole.
    file.failCompute = true;
    CSpeedTreeRT tree;
    ASSERT_TRUE(Load(tree, file.Bytes()));
    EXPECT_FALSE(tree.Compute(nullptr, 1, true));
    EXPECT_STRNE(CSpeedTreeRT::GetCurrentError(), "");
}

TEST_F(TreeKit, LevelsOfDetailAreLinearInTheValue)
{
    SpeedTreeFile file = SpeedTreeFile::Sample();
    // Four branch levels, so each quarter of the value selects one.
    file.branchStrips = {3, 3, 3, 3};
    CSpeedTreeRT tree;
    ASSERT_TRUE(Load(tree, file.Bytes()));
    struct Case
    {
        float value;
        int branch;
        float alpha;
        int leaf0, leaf1;
        float fade;
    };
    // The branch level is (1 - value) * 4 rounded down and held at 3: 0.125 gives 3.5, so 3. The
    // alpha runs from 84 to 255: at 0.75 it is 84 + 0.25 * 171 = 126.75. Two leaf levels at once
    // mean a blend, and -1 means there is no second one. The fade is 0.5 at 0.125 and 1 at 0. A
    // value below 0 acts as 0.
    const Case cases[] = {
        {1.0f, 0, 84.0f, 0, -1, 0.0f},     {0.75f, 1, 126.75f, 0, 1, 0.0f}, {0.5f, 2, 169.5f, 1, -1, 0.0f},
        {0.125f, 3, 233.625f, 1, -1, 0.5f}, {0.0f, 3, 255.0f, 1, -1, 1.0f},  {-3.0f, 3, 255.0f, 1, -1, 1.0f},
    };
    for (const Case& c : cases)
    {
        CSpeedTreeRT::SLodValues values;
        tree.GetLodValues(values, c.value);
        EXPECT_EQ(values.branchLevel, c.branch) << c.value;
        // The kit returns the alpha as a fraction of 1, while the table holds it on the 0 to 255
        // scale.
        EXPECT_FLOAT_EQ(values.branchAlphaTest * 255.0f, c.alpha) << c.value;
        EXPECT_EQ(values.leafLevels[0], c.leaf0) << c.value;
        EXPECT_EQ(values.leafLevels[1], c.leaf1) << c.value;
        EXPECT_FLOAT_EQ(values.billboardFade, c.fade) << c.value;
    }
}

TEST_F(TreeKit, EveryBlockGoesThroughTheInstalledAllocatorAndComesBack)
{
    CountingAllocator allocator;
    // Has to come before the first tree, since the allocator cannot be changed while trees exist;
    // a block taken from one allocator must not be freed by another.
    ASSERT_TRUE(CSpeedTreeRT::SetAllocator(&allocator));
    // Counts are compared as differences from here, so blocks already out before this test do not
    // matter.
    const int64_t before = SpeedTreeStandIn::Control::OutstandingAllocations();
    {
        auto first = std::make_unique<CSpeedTreeRT>();
        auto second = std::make_unique<CSpeedTreeRT>();
        EXPECT_FALSE(CSpeedTreeRT::SetAllocator(nullptr)) << "trees exist";
        ASSERT_TRUE(Load(*first, SpeedTreeFile::Sample().Bytes()));
        ASSERT_TRUE(Load(*second, SpeedTreeFile::Sample().Bytes()));
        ASSERT_TRUE(first->Compute(nullptr, 1, true));
        EXPECT_GT(allocator.live, 0);
        // The kit's own count and the allocator's agree, so no block was taken past the installed
        // allocator.
        EXPECT_EQ(SpeedTreeStandIn::Control::OutstandingAllocations() - before, allocator.live);
        first.reset();
        // The second tree still holds its blocks; destroying the first must not free them.
        EXPECT_GT(allocator.live, 0);
    }
    EXPECT_EQ(allocator.live, 0);
    EXPECT_EQ(SpeedTreeStandIn::Control::OutstandingAllocations(), before);
    // Succeeds now that both trees are gone. It has to happen before the return, because the kit
    // would otherwise keep a pointer to a local object.
    EXPECT_TRUE(CSpeedTreeRT::SetAllocator(nullptr));
}

TEST_F(TreeKit, TheJournalRecordsCallsWithTheirArguments)
{
    // Enabled before the tree is made, yet the journal ends with two entries: construction is not
    // recorded, and neither is the call made after it is disabled.
    SpeedTreeStandIn::Control::SetJournalEnabled(true);
    CSpeedTreeRT tree;
    tree.SetTreeSize(8.0f, -1.0f);
    tree.SetBranchWindMethod(0);
    SpeedTreeStandIn::Control::SetJournalEnabled(false);
    tree.SetLeafWindMethod(0);
    const auto calls = SpeedTreeStandIn::Control::Journal();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "SetTreeSize");
    // The float arguments are kept as doubles; 8 and -1 are exact in both, so they compare equal.
    EXPECT_EQ(calls[0].arguments, (std::vector<double>{8.0, -1.0}));
    EXPECT_EQ(calls[1].name, "SetBranchWindMethod");
}

TEST_F(TreeKit, CameraAnglesComeFromTheCameraDirection)
{
    const float position[3] = {1, 2, 3};
    // Looks along negative y and equally far up. The azimuth is the angle of (0, -1) in the x-y
    // plane, -90 degrees; the pitch is a rise of 1 over a horizontal length of 1, 45 degrees.
    const float direction[3] = {0, -1, 1};
    CSpeedTreeRT::SetCamera(position, direction);
    float p[3], d[3];
    CSpeedTreeRT::GetCamera(p, d);
    EXPECT_EQ(p[2], 3.0f);
    EXPECT_EQ(d[1], -1.0f);
    float azimuth = 0, pitch = 0;
    CSpeedTreeRT::GetCameraAngles(azimuth, pitch);
    EXPECT_NEAR(azimuth, -90.0f, 1e-4);
    EXPECT_NEAR(pitch, 45.0f, 1e-4);
}

// ---- Wind

const std::string kWindText = "NumWindMatricesAndLeafAngles 6 8 \n"
                              "WindResponseAndLimit 0.4 0.01\n"
                              "MaxBendAngle 35\n"
                              "BranchExponent 2\n"
                              "LeafExponent 2\n"
                              "GustStrengthMinMax 0.25 1\n"
                              "GustDurationMinMax 2 5\n"
                              "GustFrequency 0.00166667\n"
                              "BranchOscillationX_LaLsHaHs 0.3 3 6 3\n"
                              "BranchOscillationY_LaLsHaHs 0.1 4 8 4\n"
                              "LeafRocking_LaLsHaHs 1 2 2 10\n"
                              "LeafRustling_LaLsHaHs 3 1 2 20\n";

bool LoadWind(CSpeedWind& wind, const std::string& text)
{
    return wind.Load(text.data(), static_cast<int32_t>(text.size()));
}

TEST_F(TreeKit, TheWindTextSetsTheCounts)
{
    CSpeedWind wind;
    ASSERT_TRUE(LoadWind(wind, kWindText));
    EXPECT_EQ(wind.GetNumWindMatrices(), 6);
    EXPECT_EQ(wind.GetNumLeafAngleMatrices(), 8);
    EXPECT_EQ(wind.GetMaxBendAngle(), 35.0f);
    float g[5];
    wind.GetGusting(g[0], g[1], g[2], g[3], g[4]);
    // The second value is the maximum of the gust strength line and the fifth the maximum of the
    // duration line.
    EXPECT_EQ(g[1], 1.0f);
    EXPECT_EQ(g[4], 5.0f);
    wind.SetGusting(2, 2, 0.5f, 1, 3);
    wind.GetGusting(g[0], g[1], g[2], g[3], g[4]);
    EXPECT_EQ(g[0], 2.0f);
    EXPECT_EQ(g[2], 0.5f);
    wind.SetWindStrengthAndDirection(0.8f, 0, 1, 0);
    float s, x, y, z;
    wind.GetWindStrengthAndDirection(s, x, y, z);
    EXPECT_EQ(s, 0.8f);
    EXPECT_EQ(y, 1.0f);
    // With no Advance yet, the final strength is simply the strength just set.
    EXPECT_EQ(wind.GetFinalStrength(), 0.8f);
}

TEST_F(TreeKit, BadWindTextsFailAndLeaveTheWindAsItWas)
{
    // Covers an unknown key, too few and too many values, text that is not a finite number, and
    // counts that are zero, not whole or too large (17 matrices, 33 leaf angles).
    const char* bad[] = {
        "Unknown 1\n",
        "MaxBendAngle\n",
        "MaxBendAngle 3 4\n",
        "MaxBendAngle abc\n",
        "MaxBendAngle 3x\n",
        "MaxBendAngle nan\n",
        "NumWindMatricesAndLeafAngles 0 8\n",
        "NumWindMatricesAndLeafAngles 17 8\n",
        "NumWindMatricesAndLeafAngles 2.5 8\n",
        "NumWindMatricesAndLeafAngles 2 33\n",
    };
    for (const char* text : bad)
    {
        CSpeedWind wind;
        // A good load first, with values that the bad texts would change. A failed load must leave
        // 3 matrices and a bend of 10, not a half-applied text.
        ASSERT_TRUE(LoadWind(wind, "NumWindMatricesAndLeafAngles 3 4\nMaxBendAngle 10\n"));
        EXPECT_FALSE(LoadWind(wind, text)) << text;
        EXPECT_EQ(wind.GetNumWindMatrices(), 3) << text;
        EXPECT_EQ(wind.GetMaxBendAngle(), 10.0f) << text;
    }
    CSpeedWind wind;
    // A text need not name each setting; one line is enough for a load to succeed.
    EXPECT_TRUE(LoadWind(wind, "\r\n  MaxBendAngle   12 \r\n\n")) << "blank lines and carriage returns";
    EXPECT_FALSE(wind.Load(nullptr, 4));
}

TEST_F(TreeKit, AdvanceTurnsAboutTheWindAxisByTheStrength)
{
    CSpeedWind wind;
    ASSERT_TRUE(LoadWind(wind, kWindText));
    wind.SetWindStrengthAndDirection(1.0f, 1, 0, 0);
    // A quarter turn in radians, where the sine is at its peak of 1.
    const float time = 3.14159265f / 2.0f;
    wind.Advance(time, true, false, 0, 1, 0);
    // Matrix 0 at sin(time) = 1: the full bend of 35 degrees about (0, 1, 0).
    const float* m = wind.GetWindMatrix(0);
    ASSERT_NE(m, nullptr);
    // Degrees to radians, about 0.611; the cosine is then near 0.819 and the sine near 0.574.
    const float angle = 35.0f * 0.017453292f;
    EXPECT_NEAR(m[0], std::cos(angle), 1e-5);
    EXPECT_NEAR(m[2], std::sin(angle), 1e-5);
    // The turn is about y, so the y term on the diagonal stays 1.
    EXPECT_NEAR(m[5], 1.0f, 1e-6);
    EXPECT_NEAR(m[15], 1.0f, 1e-6);
    // The text sets six matrices, 0 to 5; an index past them gives null instead of a pointer
    // beyond the array.
    EXPECT_EQ(wind.GetWindMatrix(6), nullptr);
    EXPECT_NEAR(wind.GetRockAngles()[0], 2.0f, 1e-5);
    // Rustling runs at twice the rate of rocking here: sin(2 * time) is sin(pi), so this angle is
    // near 0 while the rocking angle is at its peak of 2.
    EXPECT_NEAR(wind.GetRustleAngles()[0], 2.0f * std::sin(2.0f * time), 1e-5);

    // The same time gives the same matrices; no strength, no bend.
    CSpeedWind calm;
    ASSERT_TRUE(LoadWind(calm, kWindText));
    calm.Advance(time, true, true, 0, 1, 0);
    // No strength was set on this wind, so the matrix has no turn in it and its first term is
    // cos(0) = 1.
    EXPECT_EQ(calm.GetWindMatrix(3)[0], 1.0f);
    EXPECT_EQ(calm.GetRockAngles()[7], 0.0f);
}
}
