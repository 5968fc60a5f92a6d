// The trees' winds: the built-in wind text, the five library winds and the sixth, advancing them
// into the arrays the shaders read, what a drawn tree's shaders get, and the scene's wind world
// with its proxies.

#include "base/app/services/IVegetation.h"
#include "base/math/CrtRandom.h"
#include "graphics/scene/HeadlessVegetation.h"
#include "graphics/scene/SceneInstance.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "graphics/scene/SpeedTreeWind.h"
#include "graphics/scene/SpeedTreeWorld.h"
#include "platform/speedtree/SpeedWind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace SpeedTreeWindTestLocal
{
using namespace GraphicsStructures;

// No driver: the winds need none.
struct WindLibrary
{
    WindLibrary()
    {
        SpeedTreeLibrary::WindSettings settings;
        settings.direction = Math::Vector3f(0.0f, 1.0f, 0.0f);
        settings.strength = 0.6f;
        // The minimum is above the maximum on purpose: the gusting test expects both to come back
        // as 2.
        settings.gustStrengthMinimum = 2.0f;
        settings.gustStrengthMaximum = 1.0f;
        settings.gustDurationMinimum = 3.0f;
        settings.gustDurationMaximum = 4.0f;
        settings.gustFrequency = 0.25f;
        library.LoadDefaultWind(settings);
    }
    // Members are initialised before the constructor's body runs, so the library exists when the
    // settings are loaded into it.
    SpeedTreeLibrary library{nullptr};
};

// Compares with row `index` of the 4x4 identity matrix: index 2 must be (0, 0, 1, 0).
bool IsIdentityRow(const Math::VectorUA4f& row, int index)
{
    return row == Math::VectorUA4f(index == 0 ? 1.0f : 0.0f, index == 1 ? 1.0f : 0.0f, index == 2 ? 1.0f : 0.0f,
                                   index == 3 ? 1.0f : 0.0f);
}

TEST(SpeedTreeWind, TheBuiltInTextIsExact)
{
    // The comparison is by character, down to the space after the 8 that ends the first line and
    // the newline after the last.
    const std::string expected = "NumWindMatricesAndLeafAngles 6 8 \nWindResponseAndLimit 0.4 0.01\nMaxBendAngle 35\n"
                                 "BranchExponent 2\nLeafExponent 2\nGustStrengthMinMax 0.25 1\nGustDurationMinMax 2 5\n"
                                 "GustFrequency 0.00166667\nBranchOscillationX_LaLsHaHs 0.3 3 6 3\n"
                                 "BranchOscillationY_LaLsHaHs 0.1 4 8 4\nLeafRocking_LaLsHaHs 1 2 2 10\n"
                                 "LeafRustling_LaLsHaHs 3 1 2 20\n";
    EXPECT_EQ(SpeedTreeLibrary::DefaultWindText(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 12);
}

TEST(SpeedTreeWind, TheFiveWindsTakeTheAreasSettingsAndTheSixthItsFixedGusts)
{
    WindLibrary wind;
    for (int i = 0; i < SpeedTreeLibrary::kWindCount; ++i)
    {
        const CSpeedWind& each = wind.library.GetWind(i);
        float minimum, maximum, frequency, shortest, longest;
        each.GetGusting(minimum, maximum, frequency, shortest, longest);
        // A maximum below the minimum is taken as the minimum.
        EXPECT_EQ(minimum, 2.0f);
        EXPECT_EQ(maximum, 2.0f);
        EXPECT_EQ(frequency, 0.25f);
        EXPECT_EQ(shortest, 3.0f);
        EXPECT_EQ(longest, 4.0f);
        float strength, x, y, z;
        each.GetWindStrengthAndDirection(strength, x, y, z);
        EXPECT_EQ(strength, 0.6f);
        EXPECT_EQ(y, 1.0f);
        EXPECT_EQ(each.GetNumWindMatrices(), 6);
        EXPECT_EQ(each.GetNumLeafAngleMatrices(), 8);
    }
    // The five values come in GetGusting's order: minimum and maximum strength, frequency,
    // shortest and longest duration. The area's settings, such as its frequency of 0.25, must not
    // show up here.
    float gusts[5];
    wind.library.GetFixedGustWind().GetGusting(gusts[0], gusts[1], gusts[2], gusts[3], gusts[4]);
    EXPECT_EQ(std::vector<float>(gusts, gusts + 5), (std::vector<float>{0.5f, 0.8f, 0.8f, 0.3f, 0.6f}));
    float strength, x, y, z;
    wind.library.GetFixedGustWind().GetWindStrengthAndDirection(strength, x, y, z);
    EXPECT_EQ(strength, 0.8f);
    EXPECT_EQ(x, 1.0f);
}

TEST(SpeedTreeWind, AdvancingCopiesEachWindAheadOfThePreviousIntoTheShaderArrays)
{
    WindLibrary wind;
    // Two steps, so that the time has to add up: 0.75 + 0.5 = 1.25, a sum that floating point
    // holds exactly.
    wind.library.AdvanceWind(0.75f);
    wind.library.AdvanceWind(0.5f);
    EXPECT_DOUBLE_EQ(wind.library.GetWindTime(), 1.25);
    const std::string& text = SpeedTreeLibrary::DefaultWindText();
    for (int i = 0; i < SpeedTreeLibrary::kWindCount; ++i)
    {
        SCOPED_TRACE(i);
        // The same wind advanced by hand to the library's time plus 0.2 s per wind.
        CSpeedWind reference;
        ASSERT_TRUE(reference.Load(text.data(), int32_t(text.size())));
        reference.SetWindStrengthAndDirection(0.6f, 0.0f, 1.0f, 0.0f);
        // The reference gets there in one step while the library took two, and its gust values
        // stay those of the text. The exact comparisons below therefore require matrices that
        // depend on neither. Wind 3, for example, is taken at 1.25 + 0.6 = 1.85 s.
        reference.Advance(1.25f + 0.2f * float(i), true, false, 0.0f, 0.0f, 0.0f);
        const Math::VectorUA4f* rows = wind.library.GetWindMatrixRows(i);
        // Six matrices of four rows make 24. Row 13 is row 1 of matrix 3, so its values start at
        // float 4 of that matrix.
        for (int row = 0; row < 24; ++row)
        {
            const float* m = reference.GetWindMatrix(row / 4) + 4 * (row % 4);
            EXPECT_EQ(rows[row], Math::VectorUA4f(m[0], m[1], m[2], m[3])) << row;
        }
        // The text asks for six matrices but the array has room for seven; the seventh must be the
        // identity, not leftover data.
        for (int row = 24; row < 28; ++row)
            EXPECT_TRUE(IsIdentityRow(rows[row], row % 4)) << row;
        const Math::VectorUA4f* leaves = wind.library.GetLeafAngleTable(i);
        // The text gives eight leaf angles, and the entries after them must be zero. GetRockAngles
        // keeps the wind's own degrees and is compared exactly. The table holds radians, rock in x
        // and rustle in y, and so needs a tolerance: 180 degrees becomes about 3.14159.
        for (int k = 0; k < SpeedTreeLibrary::kLeafAngles; ++k)
        {
            const float rock = k < 8 ? reference.GetRockAngles()[k] : 0.0f;
            const float rustle = k < 8 ? reference.GetRustleAngles()[k] : 0.0f;
            EXPECT_EQ(wind.library.GetRockAngles(i)[k], rock);
            EXPECT_NEAR(leaves[k].x, rock * 3.14159265f / 180.0f, 1e-6f) << k;
            EXPECT_NEAR(leaves[k].y, rustle * 3.14159265f / 180.0f, 1e-6f) << k;
            EXPECT_EQ(leaves[k].z, 0.0f);
        }
    }
    // With the wind switched off nothing moves.
    SpeedTreeLibrary::SetWindEnabled(false);
    wind.library.AdvanceWind(1.0f);
    // The switch is static and shared by all libraries, so it has to be back on before another
    // test advances a wind.
    SpeedTreeLibrary::SetWindEnabled(true);
    EXPECT_DOUBLE_EQ(wind.library.GetWindTime(), 1.25);
}

TEST(SpeedTreeWind, ADrawnTreeReadsItsOwnWindOrTheLibraryWindOfItsIndex)
{
    WindLibrary wind;
    wind.library.AdvanceWind(0.5f);
    // The model carries the link to its library. The static getters receive only the tree's state
    // and reach the library's arrays through it.
    SpeedTreeModel model(&wind.library, 0);
    SpeedTreeInstanceState tree;
    EXPECT_EQ(SpeedTreeLibrary::GetWindMatrices(tree), nullptr) << "no model";
    EXPECT_EQ(SpeedTreeLibrary::GetWindLeafAngles(tree), nullptr);
    tree.model = &model;
    tree.windIndex = 3;
    // Compares addresses: the tree reads the library's array itself, not a copy of it.
    EXPECT_EQ(SpeedTreeLibrary::GetWindMatrices(tree), wind.library.GetWindMatrixRows(3));
    EXPECT_EQ(SpeedTreeLibrary::GetWindLeafAngles(tree), wind.library.GetLeafAngleTable(3));

    // A wind of its own that reports more than the shaders take: seven matrices are copied.
    const std::string text = "NumWindMatricesAndLeafAngles 10 30\nMaxBendAngle 35\n";
    CSpeedWind own;
    ASSERT_TRUE(own.Load(text.data(), int32_t(text.size())));
    own.SetWindStrengthAndDirection(1.0f, 1.0f, 0.0f, 0.0f);
    own.Advance(2.0f, true, true, 0.0f, 0.0f, 0.0f);
    // From here the matrices come from this wind and no longer from index 3. The tree holds only a
    // pointer, so the wind has to outlive its use.
    tree.ownWind = &own;
    const Math::VectorUA4f* rows = SpeedTreeLibrary::GetWindMatrices(tree);
    ASSERT_NE(rows, nullptr);
    // Matrix 6 is the seventh, counted from zero. Its last row is floats 12 to 15 and lands in row
    // 6 * 4 + 3 = 27, the last one copied.
    const float* last = own.GetWindMatrix(6);
    EXPECT_EQ(rows[27], Math::VectorUA4f(last[12], last[13], last[14], last[15]));
    EXPECT_EQ(SpeedTreeLibrary::GetWindLeafAngles(tree), wind.library.GetLeafAngleTable(3)) << "always the library's";
}

// ---- The wind world

// An instance the world hands out; tells the fake container's instances apart by address.
class CountedWind final : public Graphics::IWindInstance
{
public:
    float GetStrength() const override { return 0.0f; }
    void GetDirection(float (&direction)[3]) const override { direction[0] = direction[1] = direction[2] = 0.0f; }
    uint32_t GetBranchMatrixCount() const override { return 0; }
    const Math::Matrix4x4f* GetBranchMatrix(uint32_t) const override { return nullptr; }
    uint32_t GetLeafMatrixCount() const override { return 0; }
    const Math::Matrix4x4f* GetLeafMatrix(uint32_t) const override { return nullptr; }
    bool GetLeafRustleAngles(float*, size_t) const override { return false; }
    bool GetLeafRockAngles(float*, size_t) const override { return false; }
    float GetWindTime() const override { return 0.0f; }
    const ClothWindSettings* GetClothWindSettings() const override { return nullptr; }
};

class FakeContainer final : public Graphics::IWindInstanceContainer
{
public:
    // The vector is sized once and never grows, so the instance addresses handed out stay valid
    // for the container's life.
    explicit FakeContainer(int32_t count) : winds(size_t(count)) {}
    uint32_t GetInstanceCount() const override { return uint32_t(visible); }
    Graphics::IWindInstance* GetInstance(uint32_t index) override
    {
        // Only the first `visible` instances are handed out. Lowering that number shrinks the
        // container for its callers but leaves the instances in place, so pointers taken earlier
        // can still be identified.
        return index < uint32_t(visible) ? &winds[index] : nullptr;
    }
    void Advance(double time, const float (&)[3], bool matrices, bool leaves) override
    {
        advances.push_back(time);
        // Holds the last call only, while the times of all calls are kept.
        flags = matrices && leaves;
    }
    int32_t Index(Graphics::IWindInstance* wind) const
    {
        // The position follows from the distance to the first element, so the pointer must come
        // from this container. Null gives -1, which matches no index.
        return wind ? int32_t(static_cast<CountedWind*>(wind) - winds.data()) : -1;
    }
    std::vector<CountedWind> winds;
    // Must stay declared after `winds`, since members are initialised in that order and this one
    // reads the vector's size.
    int32_t visible = int32_t(winds.size());
    std::vector<double> advances;
    bool flags = false;
};

TEST(SpeedTreeWorld, AProxysPhaseChoosesItsWindInstance)
{
    FakeContainer container(4);
    SpeedTreeWorld world;
    const float at[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    SpeedTreeWorld::WindProxy* none = world.CreateProxyWithPhase(at, 0.5f);
    EXPECT_EQ(none->GetWindInstance(), nullptr) << "no container yet";
    world.SetWindInstances(&container);
    // The proxy was made before there was a container and still finds its instance once one is
    // set.
    EXPECT_EQ(container.Index(none->GetWindInstance()), 1);
    struct Case
    {
        float phase;
        int32_t index;
    };
    // The expected indices fit ceil(phase * count) - 1, held at 0 from below. With four instances,
    // 0.25 gives 1 - 1 = 0 and 0.2501 gives ceil(1.0004) - 1 = 1, so a phase on a boundary belongs
    // to the lower instance.
    for (const Case& c : {Case{0.0f, 0}, Case{1.0f, 3}, Case{0.25f, 0}, Case{0.2501f, 1}})
        EXPECT_EQ(container.Index(world.CreateProxyWithPhase(at, c.phase)->GetWindInstance()), c.index) << c.phase;

    // The proxy chooses again only when it moves.
    SpeedTreeWorld::WindProxy* last = world.CreateProxyWithPhase(at, 1.0f);
    container.visible = 2;
    // The same position again is no move: the proxy keeps instance 3 although the container now
    // reports only two.
    last->SetPosition(1.0f, 2.0f, 3.0f, 1.0f);
    EXPECT_EQ(container.Index(last->GetWindInstance()), 3);
    // A new z makes it choose among the two: phase 1 gives 2 - 1 = 1.
    last->SetPosition(1.0f, 2.0f, 4.0f, 1.0f);
    EXPECT_EQ(container.Index(last->GetWindInstance()), 1);
    EXPECT_EQ(last->GetPosition()[2], 4.0f);

    // New proxies draw their phase from the thread's generator.
    YDBase::CrtRandom::Seed(99);
    // A second generator state with the same seed, stepped by hand, predicts the number the proxy
    // draws. Nothing else on this thread may draw between the seeding and CreateProxy.
    uint32_t state = 99;
    auto* drawn = static_cast<SpeedTreeWorld::WindProxy*>(world.CreateProxy(0.0f, 0.0f, 0.0f, 1.0f));
    // 32767 is the largest value of the generator, so the phase lies between 0 and 1, both
    // included.
    EXPECT_FLOAT_EQ(drawn->GetPhase(), float(YDBase::CrtRandom::Step(state)) / 32767.0f);
    const size_t count = world.GetProxyCount();
    world.DestroyProxy(drawn);
    EXPECT_EQ(world.GetProxyCount(), count - 1);
}

TEST(SpeedTreeWorld, UpdateAdvancesTheContainerOnlyWhenTimeMovedOn)
{
    FakeContainer container(2);
    SpeedTreeWorld world;
    // With no container there is nothing to advance, and this time must not count as reached;
    // otherwise the smaller times below would be ignored.
    world.UpdateTo(5.0);
    world.SetWindInstances(&container);
    world.UpdateTo(0.0005);
    world.UpdateTo(1.0);
    world.UpdateTo(1.0005);
    world.UpdateTo(1.5);
    // The container receives absolute times, not steps. The moves of 0.0005, from 0 and from 1.0,
    // are too small to be passed on, while 1.0 and 1.5 are.
    EXPECT_EQ(container.advances, (std::vector<double>{1.0, 1.5}));
    EXPECT_TRUE(container.flags);
}

TEST(SpeedTreeWorld, TheSceneOwnsAWindWorldWhileTreeWindIsEnabled)
{
    // The scene goes back through its own destroy function on every way out, including a failed
    // ASSERT, which returns from the test early.
    std::unique_ptr<Graphics::SceneInstance, void (*)(Graphics::SceneInstance*)> scene(
        Graphics::CreateSceneInstance(false), [](Graphics::SceneInstance* s) { Graphics::DestroySceneInstance(s); });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetWindWorld(), nullptr);
    scene->SetTreeWindEnabled(true);
    SpeedTreeWorld* world = scene->GetWindWorld();
    ASSERT_NE(world, nullptr);
    scene->SetTreeWindEnabled(true);
    EXPECT_EQ(scene->GetWindWorld(), world) << "one world";
    // The area's wind, as the program's vegetation makes it, hands the world its instances.
    std::unique_ptr<SpeedTreeWind> area = HeadlessVegetation().CreateWind(5);
    // The vegetation returns the general wind type; the cast fails with null if the object behind
    // it is of another class, and the test then stops.
    auto* container = dynamic_cast<CSpeedTreeWind*>(area.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetInstanceCount(), 5u);
    scene->SetWorldWind(area.get());
    EXPECT_EQ(world->GetWindInstances(), container);
    // Five instances and phase 0.5 give ceil(2.5) - 1 = 2; the full phase below gives the last, 5
    // - 1 = 4.
    auto* proxy = world->CreateProxyWithPhase({0.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
    EXPECT_EQ(proxy->GetWindInstance(), container->GetInstance(2));
    auto* last = world->CreateProxyWithPhase({0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    EXPECT_EQ(last->GetWindInstance(), container->GetInstance(4));
    // The world advances the instances it hands out.
    world->UpdateTo(0.5);
    EXPECT_GT(container->GetWindInstance(2)->GetWindTime(), 0.0f);
    // The area's wind is declared after the scene and so destroyed before it; taking it out here
    // leaves the world no pointer to it. Proxies already made must notice as well and return null.
    scene->SetWorldWind(nullptr);
    EXPECT_EQ(proxy->GetWindInstance(), nullptr);
    EXPECT_NE(SpeedTreeWorld().GetSerial(), world->GetSerial()) << "each world its own serial";
    // The scene gives up its world here, so `world`, `proxy` and `last` must not be used after
    // this.
    scene->SetTreeWindEnabled(false);
    EXPECT_EQ(scene->GetWindWorld(), nullptr);
}
}
