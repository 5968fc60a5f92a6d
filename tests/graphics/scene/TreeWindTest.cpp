// The area's vegetation wind: its quantities, its settings document, the channels and gusts of its
// instances, and the branch and leaf matrices they produce.

#include "base/math/Matrix4x4f.h"
#include "graphics/scene/SpeedTreeWind.h"
#include "tools/fixtures/WindSettingsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace TreeWindTestLocal
{
using GraphicsStructures::CSpeedTreeWind;
using Fixtures::WindSettingsFile;

// Writes the document into a local buffer and loads it from there. The buffer is gone once this
// returns, so tests that read settings afterwards rely on Load having taken what it needs.
bool LoadFile(CSpeedTreeWind& wind, const WindSettingsFile& file)
{
    const std::vector<uint8_t> bytes = file.Write();
    return wind.Load(bytes.data(), bytes.size());
}

// `time` is the running clock, not a step: the wind works out the step from the call before, so a
// test passes growing values such as 0.1, 0.2, 0.4. The default camera vector points along +x.
void Advance(CSpeedTreeWind& wind, double time, float x = 1.0f, float y = 0.0f, float z = 0.0f)
{
    const float camera[3] = {x, y, z};
    wind.Advance(time, camera, true, true);
}

TEST(TreeWind, QuantitiesAreClampedAndEveryInstanceRebuildsFreshArrays)
{
    struct Case
    {
        int32_t branches, leaves;
        uint32_t wantBranches, wantLeaves;
    };
    // Branches are held to 1..7: 9 becomes 7, while 0 and -4 become 1. Leaves share the lower
    // bound of 1 but not the upper one, since 20 stays 20.
    for (const Case& c : {Case{0, 0, 1, 1}, Case{9, 3, 7, 3}, Case{7, 0, 7, 1}, Case{-4, 20, 1, 20}})
    {
        CSpeedTreeWind wind(3);
        // Advancing first gives the old arrays computed matrices. Without this step the identity
        // checks below could pass on matrices that were never rebuilt.
        Advance(wind, 0.5);
        wind.SetQuantities(c.branches, c.leaves);
        for (uint32_t i = 0; i < 3; ++i)
        {
            const CSpeedTreeWind::WindInstance* instance = wind.GetWindInstance(i);
            ASSERT_EQ(instance->GetBranchMatrixCount(), c.wantBranches) << c.branches;
            ASSERT_EQ(instance->GetLeafMatrixCount(), c.wantLeaves) << c.leaves;
            EXPECT_EQ(instance->GetOscillator(CSpeedTreeWind::BranchBend).values.size(), c.wantBranches);
            EXPECT_EQ(instance->GetOscillator(CSpeedTreeWind::LeafRustle).values.size(), c.wantLeaves);
            // The last leaf is read before any further Advance, so it still holds its starting
            // value: the identity with the third column's diagonal at 1.1, the depth scale that
            // the matrix tests divide out. Nothing has been rotated yet, which is why exact
            // comparison works.
            const Math::Matrix4x4f& fresh = *instance->GetLeafMatrix(c.wantLeaves - 1);
            EXPECT_EQ(fresh(2, 2), 1.1f);
            EXPECT_EQ(fresh(1, 1), 1.0f);
            EXPECT_EQ(fresh(0, 1), 0.0f);
            // The count itself is the first index out of range, and it gives null instead of a
            // matrix.
            EXPECT_EQ(instance->GetBranchMatrix(c.wantBranches), nullptr);
            EXPECT_EQ(instance->GetLeafMatrix(c.wantLeaves), nullptr);
        }
    }
    CSpeedTreeWind wind(5);
    EXPECT_EQ(wind.GetInstance(5), nullptr);
    EXPECT_NE(wind.GetInstance(4), nullptr);
}

TEST(TreeWind, TheDocumentsFieldsBecomeTheSettings)
{
    CSpeedTreeWind wind(5);
    // These values come from the constructor. A loaded document does not fall back on them: a
    // field it lacks takes a different default, as the next test shows for the bend angle.
    EXPECT_EQ(wind.GetMaxBendAngle(), 35.0f) << "before any document";
    EXPECT_EQ(wind.GetGustFrequency(), 10.0f);
    EXPECT_EQ(wind.GetOscillation(CSpeedTreeWind::LeafRock).highSpeed, 0.3f);

    WindSettingsFile file = WindSettingsFile::Sample();
    // A vector of length 5, so that normalising shows: (3, 4, 0) / 5 gives the (0.6, 0.8, 0)
    // expected below.
    file.vectors[0].values = {3.0f, 4.0f, 0.0f};
    ASSERT_TRUE(LoadFile(wind, file));
    EXPECT_EQ(wind.GetStrength(), 0.6f);
    EXPECT_FLOAT_EQ(wind.GetDirection().x, 0.6f);
    EXPECT_FLOAT_EQ(wind.GetDirection().y, 0.8f);
    // The document counts gusts per minute and the wind keeps them per second, so 12 is stored as
    // 0.2.
    EXPECT_FLOAT_EQ(wind.GetGustFrequency(), 12.0f / 60.0f);
    EXPECT_EQ(wind.GetGustStrengthMaximum(), 0.4f);
    EXPECT_EQ(wind.GetGustDurationMinimum(), 1.0f);
    EXPECT_EQ(wind.GetBranchMatrixCount(), 3);
    EXPECT_EQ(wind.GetLeafMatrixCount(), 4);
    EXPECT_EQ(wind.GetResponseLimit(), 0.01f);
    EXPECT_EQ(wind.GetMaxBendAngle(), 30.0f);
    EXPECT_EQ(wind.GetLeafExponent(), 2.0f);
    // (x, y, z, w) of the document: low amplitude, low speed, high amplitude, high speed.
    const CSpeedTreeWind::WindOscillation& sway = wind.GetOscillation(CSpeedTreeWind::BranchSway);
    EXPECT_EQ(sway.lowAmplitude, 0.3f);
    EXPECT_EQ(sway.lowSpeed, 3.0f);
    EXPECT_EQ(sway.highAmplitude, 6.0f);
    EXPECT_EQ(sway.highSpeed, 3.0f);
    EXPECT_EQ(wind.GetOscillation(CSpeedTreeWind::LeafRustle).highSpeed, 20.0f);
    const GraphicsStructures::ClothWindSettings& cloth = wind.GetClothWindSettings();
    EXPECT_EQ(cloth.response, 2.0f);
    EXPECT_EQ(cloth.calmDurationMaximum, 4.0f);
    EXPECT_EQ(cloth.varianceScale, 0.3f);
    EXPECT_EQ(cloth.varianceAmplitudes[2], 0.1f);
    // Instances hand out the owner's cloth block, and start at the settings at once.
    CSpeedTreeWind::WindInstance* instance = wind.GetWindInstance(0);
    // The addresses are compared, not the values: an instance points at the wind's own block, so
    // it may not be used after the wind is gone.
    EXPECT_EQ(instance->GetClothWindSettings(), &cloth);
    EXPECT_EQ(instance->GetStrength(), 0.6f);
    float direction[3];
    instance->GetDirection(direction);
    EXPECT_FLOAT_EQ(direction[1], 0.8f);
    EXPECT_EQ(instance->GetBranchMatrixCount(), 3u);
}

TEST(TreeWind, MissingFieldsTakeTheirDefaultsAndOutOfRangeValuesAreHeld)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        WindSettingsFile file;
        float strength, frequency, directionX, swayHighSpeed;
    };
    // Strength is held to 0..1 and becomes 0 when it is not finite. A direction that is zero or
    // not finite falls back to +x. The default frequency of 0.166 is already per second, while a
    // document's 60 is divided down to 1. A list of the right length counts as a vector, so {1, 2,
    // 3, 4} gives a high speed of 4, its fourth value.
    const Case cases[] = {
        {"only a strength", WindSettingsFile().Float(22003, 0.5f), 0.5f, 0.166f, 1.0f, 1.0f},
        {"strength above 1", WindSettingsFile().Float(22003, 1.5f), 1.0f, 0.166f, 1.0f, 1.0f},
        {"strength below 0", WindSettingsFile().Float(22003, -2.0f), 0.0f, 0.166f, 1.0f, 1.0f},
        {"not finite", WindSettingsFile().Float(22003, nan).Float(3730, nan).Vector(22004, {nan, 1.0f, 0.0f}),
         0.0f, 0.166f, 1.0f, 1.0f},
        {"a zero direction", WindSettingsFile().Vector(22004, {0.0f, 0.0f, 0.0f}), 0.0f, 0.166f, 1.0f, 1.0f},
        {"lists of the right length",
         WindSettingsFile().Vector(22004, {0.0f, 2.0f, 0.0f}, true).Vector(22027, {1.0f, 2.0f, 3.0f, 4.0f}, true),
         0.0f, 0.166f, 0.0f, 4.0f},
        {"60 gusts a minute", WindSettingsFile().Float(3730, 60.0f), 0.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        CSpeedTreeWind wind(1);
        ASSERT_TRUE(LoadFile(wind, c.file)) << c.what;
        EXPECT_EQ(wind.GetStrength(), c.strength) << c.what;
        EXPECT_FLOAT_EQ(wind.GetGustFrequency(), c.frequency) << c.what;
        EXPECT_EQ(wind.GetDirection().x, c.directionX) << c.what;
        EXPECT_EQ(wind.GetOscillation(CSpeedTreeWind::BranchSway).highSpeed, c.swayHighSpeed) << c.what;
        // A document without a bend angle gives 0, not the 35 a wind has before loading. Load
        // therefore replaces settings even where the document is silent, and a caller cannot layer
        // a partial document over earlier values.
        EXPECT_EQ(wind.GetMaxBendAngle(), 0.0f) << c.what;
        EXPECT_EQ(wind.GetBranchMatrixCount(), 1) << c.what;
        EXPECT_EQ(wind.GetClothWindSettings().response, 0.0f) << c.what;
    }
}

TEST(TreeWind, ADamagedOrForeignDocumentIsRefusedAndTheSettingsKept)
{
    const std::vector<uint8_t> good = WindSettingsFile::Sample().Write();
    // Returns a copy of the good document with `text` written over the bytes from `at`. The length
    // stays the same, so `at` plus the text's length must lie within the document.
    auto with = [&](size_t at, const char* text) {
        std::vector<uint8_t> bytes = good;
        for (size_t i = 0; text[i]; ++i)
            bytes[at + i] = uint8_t(text[i]);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first three cases are too short, the next two change the leading format and version
    // tags, and the last three are well formed but hold lists of the wrong length: 2 where a
    // direction needs 3, 5 where an oscillation needs 4, and 4 where the cloth amplitudes need 3.
    const Case cases[] = {
        {"nothing", {}},
        {"the header alone", std::vector<uint8_t>(good.begin(), good.begin() + 28)},
        {"cut inside the root", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
        {"another format", with(0, "ERF ")},
        {"another version", with(4, "V3.2")},
        {"a direction of two", WindSettingsFile().Vector(22004, {1.0f, 0.0f}, true).Write()},
        {"an oscillation of five", WindSettingsFile().Vector(22030, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, true).Write()},
        {"cloth amplitudes of four", WindSettingsFile().Vector(22041, {1.0f, 2.0f, 3.0f, 4.0f}, true).Write()},
    };
    for (const Case& c : cases)
    {
        CSpeedTreeWind wind(2);
        // Each case starts from a wind that holds the good settings. The checks after the refusal
        // then show that Load changes nothing until the whole document has been accepted; writing
        // fields as they are read would leave a mix.
        ASSERT_TRUE(wind.Load(good.data(), good.size()));
        // data() of an empty vector may or may not be null, so the empty case passes null
        // explicitly and tests the same input with every standard library.
        EXPECT_FALSE(wind.Load(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(wind.GetStrength(), 0.6f) << c.what;
        EXPECT_EQ(wind.GetBranchMatrixCount(), 3) << c.what;
        EXPECT_EQ(wind.GetOscillation(CSpeedTreeWind::LeafRustle).highSpeed, 20.0f) << c.what;
        EXPECT_EQ(wind.GetClothWindSettings().response, 2.0f) << c.what;
    }
}

TEST(TreeWind, ChannelsLimitTheGrowthOfTheirChangeAndTakeAtMostASecond)
{
    using Channel = CSpeedTreeWind::WindChannel;
    // Makes a channel with only its target set. Its current value starts at 0, which the sums
    // below build on.
    auto fresh = [](float target) {
        Channel channel;
        channel.target = target;
        return channel;
    };
    // A step above a second moves as far as one of a second.
    Channel longStep = fresh(10.0f);
    // The step of 5 counts as 1, so the channel moves (10 - 0) x 1 x 0.5 = 5. Taken whole, it
    // would move 25 and shoot past the target of 10.
    longStep.Update(5.0f, 0.5f, 0.0f);
    Channel second = fresh(10.0f);
    second.Update(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(longStep.current, 5.0f);
    EXPECT_EQ(second.current, 5.0f);

    // Limit 0: always (target - current) x d x response, whatever changed before.
    Channel free = fresh(10.0f);
    // Leftovers from an earlier step that a limit would take into account. With limit 0 they must
    // neither affect the move of 10 x 0.1 x 2 = 2 nor be overwritten, so lastChange is still 100
    // afterwards.
    free.lastChange = 100.0f;
    free.lastStep = 1.0f;
    free.Update(0.1f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(free.current, 2.0f);
    EXPECT_EQ(free.lastChange, 100.0f);

    // With a limit the first step is free; a larger next step grows by at most limit x d per d.
    Channel limited = fresh(10.0f);
    // The change is 10 x 0.1 x 1 = 1, although the limit allows a growth of only 0.05 per step
    // here. A channel that has not moved yet has no earlier change to grow from, so its first one
    // goes through uncut.
    limited.Update(0.1f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(limited.current, 1.0f);
    EXPECT_FLOAT_EQ(limited.lastChange, 1.0f);
    limited.target = 100.0f;
    // The channel wants (100 - 1) x 0.1 = 9.9 but may grow its change only from 1 to 1 + 0.5 x 0.1
    // = 1.05, which brings it to 2.05.
    limited.Update(0.1f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(limited.lastChange, 1.0f + 0.5f * 0.1f);
    EXPECT_FLOAT_EQ(limited.current, 2.05f);
    // A smaller change than the last one is taken as it is.
    limited.target = limited.current + 1.0f;
    // The wanted change is 1 x 0.1 = 0.1, below the last 1.05. Only growth is limited, so a
    // channel can slow down at once when it nears its target.
    limited.Update(0.1f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(limited.lastChange, 0.1f);
}

TEST(TreeWind, GustsStartOnlyAsOftenAsTheFrequencyLets)
{
    // Frequency 0: never a gust.
    CSpeedTreeWind calm(2);
    calm.SetGustFrequency(0.0f);
    // Twenty seconds in steps of 0.1, checked on both instances after each step so that a short
    // gust cannot slip by between checks.
    for (int i = 1; i <= 200; ++i)
    {
        Advance(calm, 0.1 * i);
        ASSERT_EQ(calm.GetWindInstance(0)->GetGust(), 0.0f);
        ASSERT_EQ(calm.GetWindInstance(1)->GetGust(), 0.0f);
    }
    // Frequency x dt above 1: a gust starts whenever none runs.
    CSpeedTreeWind gusty(1);
    gusty.SetStrengthAndDirection(0.5f, Math::Vector3f(1.0f, 0.0f, 0.0f), true);
    // 100 x 0.1 = 10 is above 1, so the draw for a new gust succeeds whatever the random source
    // gives. Equal minimum and maximum below take the chance out of strength and duration too.
    gusty.SetGustFrequency(100.0f);
    gusty.SetGustStrength(0.4f, 0.4f);
    gusty.SetGustDuration(0.25f, 0.25f);
    CSpeedTreeWind::WindInstance& instance = *gusty.GetWindInstance(0);
    // The gust is 0.4 x 0.5 = 0.2 strong and ends at the clock time 0.1 + 0.25 = 0.35. At 0.2 it
    // is still running and keeps that end; at 0.4 it is over, and its successor ends at 0.4 + 0.25
    // = 0.65.
    Advance(gusty, 0.1);
    EXPECT_FLOAT_EQ(instance.GetGust(), 0.2f) << "gust strength x the wind's strength";
    EXPECT_DOUBLE_EQ(instance.GetGustEnd(), 0.1 + 0.25);
    Advance(gusty, 0.2);
    EXPECT_DOUBLE_EQ(instance.GetGustEnd(), 0.35) << "still running";
    Advance(gusty, 0.4);
    EXPECT_DOUBLE_EQ(instance.GetGustEnd(), 0.65) << "a new one at once";
    EXPECT_LE(instance.GetStrengthChannel().target, 1.0f);
}

TEST(TreeWind, AStepIsAtMostASecondAndTheWindTimeGrowsWithTheStrength)
{
    // Without gusts nothing random is left, so two winds given the same step must agree to the
    // last bit. The final `true` puts the strength in force at once; otherwise the wind time would
    // depend on how the strength climbs to 0.5.
    auto steady = [](CSpeedTreeWind& wind) {
        wind.SetGustFrequency(0.0f);
        wind.SetStrengthAndDirection(0.5f, Math::Vector3f(0.0f, 1.0f, 0.0f), true);
    };
    CSpeedTreeWind late(1), prompt(1);
    steady(late);
    steady(prompt);
    // A jump of 30 seconds counts as one second, so a long pause between frames does not throw the
    // wind forward and `late` ends up exactly where `prompt` does.
    Advance(late, 30.0);
    Advance(prompt, 1.0);
    EXPECT_FLOAT_EQ(late.GetWindInstance(0)->GetWindTime(), 0.5f * 40.0f);
    EXPECT_EQ(late.GetWindInstance(0)->GetWindTime(), prompt.GetWindInstance(0)->GetWindTime());
    EXPECT_EQ(late.GetWindInstance(0)->GetOscillator(CSpeedTreeWind::LeafRock).phase,
              prompt.GetWindInstance(0)->GetOscillator(CSpeedTreeWind::LeafRock).phase);
}

TEST(TreeWind, LeafAnglesAreCopiedOnlyIntoAnArrayOfTheirLength)
{
    CSpeedTreeWind wind(1);
    wind.SetQuantities(2, 4);
    Advance(wind, 0.3);
    const CSpeedTreeWind::WindInstance& instance = *wind.GetWindInstance(0);
    // One element shorter than the four leaves. The 7s are markers: a copy that filled what fits
    // before failing would overwrite them.
    float shorter[3] = {7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(instance.GetLeafRustleAngles(shorter, 3));
    EXPECT_FALSE(instance.GetLeafRockAngles(shorter, 3));
    EXPECT_EQ(shorter[0], 7.0f) << "nothing copied";
    float exact[4] = {};
    ASSERT_TRUE(instance.GetLeafRustleAngles(exact, 4));
    EXPECT_EQ(exact[3], instance.GetOscillator(CSpeedTreeWind::LeafRustle).values[3]);
    // A value other than zero shows that the angles were really computed; comparing zeros with
    // zeros would prove nothing.
    EXPECT_NE(exact[1], 0.0f);
    ASSERT_TRUE(instance.GetLeafRockAngles(exact, 4));
    EXPECT_EQ(exact[2], instance.GetOscillator(CSpeedTreeWind::LeafRock).values[2]);
    EXPECT_FALSE(instance.GetLeafRockAngles(nullptr, 4));
}

// ---- Matrices

void ExpectNear(const Math::Matrix4x4f& got, const Math::Matrix4x4f& want, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.m[i], want.m[i], 1e-5f) << what << " element " << i;
}

// Columns 0 to 2 (the third divided by `depth`) are orthonormal and right-handed.
::testing::AssertionResult IsRotation(const Math::Matrix4x4f& m, float depth)
{
    // Holds the 3x3 part with the depth scale divided out of the third column. Left in, a leaf's
    // scale of 1.1 would make that column's product with itself 1.21 and fail the unit-length
    // check.
    float r[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r[row][column] = m(row, column) / (column == 2 ? depth : 1.0f);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            const float dot = r[0][a] * r[0][b] + r[1][a] * r[1][b] + r[2][a] * r[2][b];
            // Written as "not below" so that a NaN fails as well: comparisons with NaN are false,
            // and a plain "above the tolerance" test would let it pass.
            if (!(std::fabs(dot - (a == b ? 1.0f : 0.0f)) < 1e-4f))
                return ::testing::AssertionFailure() << "columns " << a << ", " << b << " give " << dot;
        }
    // Orthonormal columns may still describe a mirror image, whose determinant is -1. Only +1 is a
    // rotation.
    const float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                      r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                      r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    if (!(std::fabs(det - 1.0f) < 1e-4f))
        return ::testing::AssertionFailure() << "determinant " << det;
    if (m(3, 3) != 1.0f || m(0, 3) != 0.0f || m(3, 0) != 0.0f)
        return ::testing::AssertionFailure() << "not the identity outside the rotation";
    return ::testing::AssertionSuccess();
}

TEST(TreeWind, ASteadyWindBendsEveryBranchByTheMaximumAcrossTheWind)
{
    CSpeedTreeWind wind(1);
    wind.SetQuantities(3, 2);
    wind.SetGustFrequency(0.0f);
    wind.SetMaxBendAngle(35.0f);
    wind.SetExponents(1.0f, 1.0f);
    // All four oscillations get the same values, which must leave the matrices still: below, each
    // of the three branches is compared with one and the same bend, and the leaf with a plain
    // pitch.
    for (int i = 0; i < 4; ++i)
        wind.SetOscillation(static_cast<CSpeedTreeWind::Oscillation>(i), {0.0f, 0.0f, 1.0f, 2.0f});
    wind.SetStrengthAndDirection(1.0f, Math::Vector3f(0.6f, 0.8f, 0.0f), true);
    Advance(wind, 0.25, 0.0f, 0.0f, 1.0f);
    const CSpeedTreeWind::WindInstance& instance = *wind.GetWindInstance(0);
    EXPECT_FLOAT_EQ(instance.GetBend(), 35.0f);

    // The axis across the wind, measured from +y toward +x; the wind's rows turn vectors the other
    // way round from a column-vector rotation by the same angle.
    const float angle = std::atan2(0.6f, 0.8f);
    const Math::Vector3f across(-std::cos(angle), std::sin(angle), 0.0f);
    const Math::Matrix4x4f want = Math::Matrix4x4f::FromAxisAngle(across, -35.0f / 57.29578f);
    for (uint32_t i = 0; i < 3; ++i)
        ExpectNear(*instance.GetBranchMatrix(i), want, "branch");
    // A rotation leaves its own axis where it is, so this checks the axis separately from the
    // angle. The w of 0 marks a direction, which takes no translation.
    const Math::Vector4f kept = Math::Matrix4x4f::Transform(*instance.GetBranchMatrix(0),
                                                             Math::Vector4f(across.x, across.y, across.z, 0.0f));
    EXPECT_NEAR(kept.x, across.x, 1e-5f);
    EXPECT_NEAR(kept.y, across.y, 1e-5f);

    // Looking straight up: the leaves pitch by -90 degrees about y, then take the depth scale.
    Math::Matrix4x4f leaf = Math::Matrix4x4f::FromAxisAngle(Math::Vector3f(0.0f, 1.0f, 0.0f), 90.0f / 57.29578f);
    for (int row = 0; row < 3; ++row)
        leaf(row, 2) *= 1.1f;
    ExpectNear(*instance.GetLeafMatrix(1), leaf, "leaf");

    // No direction: no bend at all.
    CSpeedTreeWind still(1);
    still.SetGustFrequency(0.0f);
    Advance(still, 0.5);
    EXPECT_EQ(still.GetWindInstance(0)->GetBend(), 0.0f);
}

TEST(TreeWind, MatricesStayRotationsOverManyRandomAdvancesForAnyCameraVector)
{
    CSpeedTreeWind wind(3);
    ASSERT_TRUE(LoadFile(wind, WindSettingsFile::Sample()));
    wind.SetGustFrequency(2.0f);
    // The gust source and the test's own generator both have fixed seeds, so that the advance
    // number in a failure message leads back to a repeatable run.
    wind.GetGustSource().Seed(7);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> component(-3.0f, 3.0f);
    std::uniform_real_distribution<float> step(0.0f, 0.3f);
    double time = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        float camera[3] = {component(random), component(random), component(random)};
        // The special vectors are laid over each other in this order. Advance 0 meets all three
        // conditions and ends up with (0, infinity, 40); advance 77 is first zeroed and then
        // becomes (0, 0, 40). They cover a vector without a direction, one that is vertical and
        // far from unit length, and one that is not finite.
        if (i % 7 == 0)
            camera[0] = camera[1] = camera[2] = 0.0f;
        if (i % 11 == 0)
        {
            camera[0] = camera[1] = 0.0f;
            camera[2] = 40.0f;
        }
        if (i % 13 == 0)
            camera[1] = std::numeric_limits<float>::infinity();
        time += step(random);
        // Strengths run through 0, 0.5 and 1, and the parity of `i` alternates between setting the
        // wind at once and letting it drift there: 97 is odd and gives 0.5 gradually, 194 is even
        // and gives 1 at once.
        if (i % 97 == 0)
            wind.SetStrengthAndDirection(float(i % 3) * 0.5f, Math::Vector3f(component(random), component(random), 0.0f),
                                         i % 2 == 0);
        wind.Advance(time, camera, true, true);
        for (uint32_t n = 0; n < wind.GetInstanceCount(); ++n)
        {
            const CSpeedTreeWind::WindInstance& instance = *wind.GetWindInstance(n);
            for (uint32_t b = 0; b < instance.GetBranchMatrixCount(); ++b)
                ASSERT_TRUE(IsRotation(*instance.GetBranchMatrix(b), 1.0f)) << "advance " << i << " branch " << b;
            for (uint32_t l = 0; l < instance.GetLeafMatrixCount(); ++l)
                ASSERT_TRUE(IsRotation(*instance.GetLeafMatrix(l), 1.1f)) << "advance " << i << " leaf " << l;
            // The wind time builds on its own last value, so a single bad step would spoil every
            // later one.
            ASSERT_TRUE(std::isfinite(instance.GetWindTime()));
        }
    }
}
}
