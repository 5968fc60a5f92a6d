// The shadow maps: the light's view, the frustum slices, the caster box and the fit against a
// double-precision reference; the maps' life cycle, partitions and the published block on the
// headless device.

#include "base/app/services/ISceneInstance.h"
#include "graphics/driver/BoundRenderTargets.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "tests/graphics/renderer/FrameBufferTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using Renderer::ShadowMap;
using D3 = std::array<double, 3>;
// Absolute tolerance for single-precision results against references worked out in double.
constexpr double kTolerance = 1e-5;

// Divides by the length, so a zero vector has no usable result; the table's zero light therefore
// states its expected direction by hand.
D3 Normalise(const D3& v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

D3 Cross(const D3& a, const D3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const D3& a, const D3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The angle is measured from straight up. Beyond 0.6 radians only z is replaced, by -cos 0.6 =
// -0.8253, and the vector is scaled back to unit length. {1, 0, -1} normalises to (0.7071, 0,
// -0.7071), becomes (0.7071, 0, -0.8253) and ends as about (0.651, 0, -0.759). Straight down also
// takes this branch, but having no sideways part it comes back as (0, 0, -1).
D3 ReferenceDirection(D3 d)
{
    d = Normalise(d);
    // The clamp keeps rounding in the normalised z from leaving the domain of acos, which would
    // give NaN; the comparison would then be false and the limit skipped.
    if (std::acos(std::clamp(d[2], -1.0, 1.0)) > 0.6)
    {
        d[2] = -std::cos(0.6);
        d = Normalise(d);
    }
    return d;
}

void ExpectNear(const Math::Vector3f& got, const D3& want)
{
    EXPECT_NEAR(got.x, want[0], kTolerance);
    EXPECT_NEAR(got.y, want[1], kTolerance);
    EXPECT_NEAR(got.z, want[2], kTolerance);
}

TEST(ShadowMapMath, TheLightDirectionIsLimitedInSteepnessAndGivesAnOrthonormalView)
{
    struct Case
    {
        Math::Vector3f in;
        D3 want;
    };
    // The cases cover straight down, two directions whose z is replaced, one inside the limit and
    // a zero vector.
    const Case cases[] = {
        {{0.0f, 0.0f, -1.0f}, {0.0, 0.0, -1.0}},
        {{1.0f, 0.0f, -1.0f}, ReferenceDirection({1.0, 0.0, -1.0})},
        {{0.3f, -2.0f, -0.5f}, ReferenceDirection({0.3, -2.0, -0.5})},
        // Within the limit of straight up: kept.
        {{0.1f, 0.0f, 1.0f}, Normalise({0.1, 0.0, 1.0})},
        // No light at all counts as straight down.
        {{0.0f, 0.0f, 0.0f}, {0.0, 0.0, -1.0}},
    };
    for (const Case& c : cases)
    {
        const Math::Vector3f d = Renderer::ShadowLightDirection(c.in, 0.6f);
        ExpectNear(d, c.want);
        const Math::Matrix4x4f view = Renderer::ShadowLightView(d);
        // The reference axes come from crossing world X with the light direction, so a light along
        // X would have no valid view; no case has one. For straight down r is (0, 1, 0) and u is
        // (1, 0, 0), which makes the view the identity. The third row is the negated direction, so
        // view z grows toward the light.
        const D3 r = Normalise(Cross({1.0, 0.0, 0.0}, c.want));
        const D3 u = Normalise(Cross(c.want, r));
        const D3 rows[3] = {u, r, {-c.want[0], -c.want[1], -c.want[2]}};
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(view(row, column), rows[row][column], kTolerance);
            // The view only rotates: its translation column is zero, and the light has no
            // position.
            EXPECT_EQ(view(row, 3), 0.0f);
        }
        EXPECT_EQ(view(3, 3), 1.0f);
    }
}

TEST(ShadowMapMath, TheSliceCornersBoxesAndPlaneFollowTheCamera)
{
    // The same light is built twice, in double for the reference and in float through the
    // renderer, so both sides start from the same input.
    const D3 d = ReferenceDirection({0.4, 0.2, -1.0});
    const Math::Vector3f light = Renderer::ShadowLightDirection({0.4f, 0.2f, -1.0f}, 0.6f);
    const Math::Matrix4x4f view = Renderer::ShadowLightView(light);
    const D3 r = Normalise(Cross({1.0, 0.0, 0.0}, d));
    const D3 u = Normalise(Cross(d, r));
    // The camera stands at y = -2 and looks along +Y with axis-aligned right and up, so the
    // world-space results can be worked out by hand.
    const D3 position{3.0, -2.0, 5.0}, forward{0.0, 1.0, 0.0}, right{1.0, 0.0, 0.0}, up{0.0, 0.0, 1.0};
    const double fov = 1.1, aspect = 1.5, nearZ = 2.0, farZ = 12.0;

    ShadowMap map;
    Renderer::UpdateShadowSlice(map, {3.0f, -2.0f, 5.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f},
                                {0.0f, 0.0f, 1.0f}, 1.1f, 1.5f, 2.0f, 12.0f, view);

    // The z pair starts the other way round from x and y, because lz[0] collects the largest
    // depth, the end toward the light, and lz[1] the smallest.
    double lx[2] = {1e300, -1e300}, ly[2] = {1e300, -1e300}, lz[2] = {-1e300, 1e300};
    for (int end = 0; end < 2; ++end)
    {
        const double z = end == 0 ? nearZ : farZ;
        // The field of view is vertical: half the height at distance z is z * tan(fov / 2), and
        // half the width is that times the aspect. At z = 2 this gives about 1.226 and 1.839, at z
        // = 12 six times as much.
        const double hh = z * std::tan(fov / 2), hw = aspect * hh;
        for (int k = 0; k < 4; ++k)
        {
            // The first four corners belong to the near end of the slice and the last four to the
            // far end.
            const Math::Vector4f& corner = map.corners[4 * end + k];
            // The signs are read from the corner itself, so the order of the four corners within
            // an end is left open.
            const double sx = (corner.x - position[0] > 0) ? 1.0 : -1.0;
            const double sy = (corner.z - position[2] > 0) ? 1.0 : -1.0;
            D3 want;
            for (int i = 0; i < 3; ++i)
                want[i] = position[i] + forward[i] * z + right[i] * sx * hw + up[i] * sy * hh;
            EXPECT_NEAR(corner.x, want[0], kTolerance);
            EXPECT_NEAR(corner.y, want[1], kTolerance);
            EXPECT_NEAR(corner.z, want[2], kTolerance);
            // The expected corner is projected on the rows of the light view: u gives x, r gives y
            // and the negated direction gives depth.
            const double x = Dot(u, want), y = Dot(r, want), depth = -Dot(d, want);
            lx[0] = std::min(lx[0], x), lx[1] = std::max(lx[1], x);
            ly[0] = std::min(ly[0], y), ly[1] = std::max(ly[1], y);
            lz[0] = std::max(lz[0], depth), lz[1] = std::min(lz[1], depth);
        }
    }
    EXPECT_NEAR(map.sliceBox.min.x, lx[0], kTolerance);
    EXPECT_NEAR(map.sliceBox.max.x, lx[1], kTolerance);
    EXPECT_NEAR(map.sliceBox.min.y, ly[0], kTolerance);
    EXPECT_NEAR(map.sliceBox.max.y, ly[1], kTolerance);
    // The near end (toward the light) is kept in min.z.
    EXPECT_NEAR(map.sliceBox.min.z, lz[0], kTolerance);
    EXPECT_NEAR(map.sliceBox.max.z, lz[1], kTolerance);
    // Three times the slice's depth in light space. The tolerance is wider because the factor also
    // multiplies the rounding error.
    EXPECT_NEAR(map.casterDepthExtension, 3.0 * (lz[0] - lz[1]), 1e-4);
    // Halfway between the slice distances 2 and 12, so 7 units ahead of the camera at y = -2.
    EXPECT_NEAR(map.sliceCentre.y, -2.0 + 7.0, kTolerance);
    // The plane lies at the far end of the slice, y = 10, with its normal pointing back to the
    // camera. The distance is the dot product of the normal with a point on the plane, here -10.
    ExpectNear(map.plane.GetNormal(), {0.0, -1.0, 0.0});
    EXPECT_NEAR(map.plane.GetDistance(), -(-2.0 + 12.0), kTolerance);
    EXPECT_NEAR(map.worldSliceBox.min.y, -2.0 + nearZ, kTolerance);
    EXPECT_NEAR(map.worldSliceBox.max.y, -2.0 + farZ, kTolerance);
    // Updating the slice also leaves the caster data empty: no casters, and a box whose minimum
    // lies above its maximum so that the first caster sets both.
    EXPECT_EQ(map.casterCount, 0u);
    EXPECT_GT(map.casterBox.min.x, map.casterBox.max.x);
}

// A slice box from -10 to 10 in x and y and z from 5 (toward the light) down to -5.
ShadowMap SliceMap()
{
    ShadowMap map;
    // The box's min.z is larger than its max.z, as z grows toward the light.
    map.sliceBox = {{-10.0f, -10.0f, 5.0f}, {10.0f, 10.0f, -5.0f}};
    map.casterDepthExtension = 30.0f;
    // An empty box is inverted on each axis. As min.z holds the larger value in a filled box, it
    // starts at -1e33 here, while min.x and min.y start at 1e33.
    map.casterBox = {{1e33f, 1e33f, -1e33f}, {-1e33f, -1e33f, 1e33f}};
    return map;
}

TEST(ShadowMapMath, CastersGrowTheBoxWithinTheSliceAndAtLeastOneUnitWide)
{
    ShadowMap map = SliceMap();
    // The arguments are a centre in light space and a radius, so x spans 1.75 to 2.25 before the
    // box is widened.
    Renderer::GrowShadowCasterBox(map, {2.0f, 3.0f, 0.0f}, 0.25f);
    // 0.5 wide: the minimum moves out to a full unit.
    EXPECT_FLOAT_EQ(map.casterBox.min.x, 1.25f);
    EXPECT_FLOAT_EQ(map.casterBox.max.x, 2.25f);
    EXPECT_FLOAT_EQ(map.casterBox.min.y, 2.25f);
    EXPECT_FLOAT_EQ(map.casterBox.max.y, 3.25f);
    // Depth is not widened to a unit: it stays at the centre plus and minus the radius.
    EXPECT_FLOAT_EQ(map.casterBox.min.z, 0.25f);
    EXPECT_FLOAT_EQ(map.casterBox.max.z, -0.25f);
    // A big caster is cut to the slice sideways and in the far direction; toward the light it may
    // reach the slice's near end plus the extension.
    Renderer::GrowShadowCasterBox(map, {-8.0f, 0.0f, 20.0f}, 40.0f);
    // Sideways the sphere spans -48 to 32, which the slice cuts to -10 to 10.
    EXPECT_FLOAT_EQ(map.casterBox.min.x, -10.0f);
    EXPECT_FLOAT_EQ(map.casterBox.max.x, 10.0f);
    // The sphere reaches z = 60 toward the light and is cut to 5 + 30 = 35. Its far side at -20 is
    // cut to the slice's -5 without any extension.
    EXPECT_FLOAT_EQ(map.casterBox.min.z, 35.0f);
    EXPECT_FLOAT_EQ(map.casterBox.max.z, -5.0f);
    // The count goes up with each call, also when the caster was cut.
    EXPECT_EQ(map.casterCount, 2u);
}

TEST(ShadowMapMath, TheFitSmoothsSnapsToWholeUnitsAndBiasesTheTextureMatrix)
{
    const Math::Matrix4x4f view = Renderer::ShadowLightView(Renderer::ShadowLightDirection({1.0f, 1.0f, -2.0f}, 0.6f));
    ShadowMap map = SliceMap();
    map.casterBox = {{-3.3f, -1.2f, 4.0f}, {2.6f, 0.4f, -2.0f}};
    map.casterCount = 1;
    // With a previous box present the fit blends from it to the current one; the last argument,
    // 0.35, is the weight of the current box.
    map.hasPrevious = true;
    map.previousCasterBox = {{-1.3f, -0.2f, 2.0f}, {1.6f, 2.4f, -1.0f}};

    Renderer::FitShadowMap(map, view, 512, 0.35f);

    // The right side moves from 1.6 toward 2.6 and gives 1.95, the bottom from -0.2 toward -1.2
    // and gives -0.55, the top from 2.4 toward 0.4 and gives 1.7.
    auto lerp = [](double previous, double current) { return previous + 0.35 * (current - previous); };
    const double minX = lerp(-1.3, -3.3), maxX = lerp(1.6, 2.6), minY = lerp(-0.2, -1.2), maxY = lerp(2.4, 0.4);
    const double nearZ = lerp(2.0, 4.0), farZ = lerp(-1.0, -2.0);
    // The blended sides are rounded outward, so the area never shrinks below the blended box: 1.95
    // becomes 2, -0.55 becomes -1 and 1.7 becomes 2. The depths, 2.7 and -1.35, are not rounded.
    const double l = std::floor(minX), rr = std::ceil(maxX), b = std::floor(minY), t = std::ceil(maxY);
    // An orthographic projection that maps depth nearZ, the side toward the light, to 0 and farZ
    // to 1. As farZ is the smaller one, the z scale is negative, here 1 / -4.05.
    double projection[4][4] = {{2 / (rr - l), 0, 0, -(rr + l) / (rr - l)},
                               {0, 2 / (t - b), 0, -(t + b) / (t - b)},
                               {0, 0, 1 / (farZ - nearZ), -nearZ / (farZ - nearZ)},
                               {0, 0, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(map.projection(row, column), projection[row][column], kTolerance) << row << "," << column;
    // The blended box, not the current frame's, is kept as the next frame's previous box, so the
    // smoothing builds up over frames.
    EXPECT_NEAR(map.previousCasterBox.min.x, minX, kTolerance);
    EXPECT_TRUE(map.hasPrevious);

    // Moves clip coordinates from -1 to 1 into texture coordinates and adds half a texel of the
    // 512-pixel map, the usual Direct3D 9 offset between pixel and texel centres. The y scale is
    // negative because texture rows run downward.
    const double o = 0.5 + 0.5 / 512.0;
    const double bias[4][4] = {{0.5, 0, 0, o}, {0, -0.5, 0, o}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // The matrices act on column vectors, so the view is applied first, then the
            // projection and last the bias.
            double vp = 0.0;
            for (int k = 0; k < 4; ++k)
                vp += projection[row][k] * view(k, column);
            EXPECT_NEAR(map.viewProjection(row, column), vp, kTolerance);
            double texture = 0.0;
            for (int k = 0; k < 4; ++k)
            {
                double vpk = 0.0;
                for (int j = 0; j < 4; ++j)
                    vpk += projection[k][j] * view(j, column);
                texture += bias[row][k] * vpk;
            }
            EXPECT_NEAR(map.textureMatrix(row, column), texture, kTolerance);
        }

    // A frame without casters: identity projection, and the smoothing starts again.
    map.casterCount = 0;
    Renderer::FitShadowMap(map, view, 512, 0.35f);
    EXPECT_EQ(map.projection, Math::Matrix4x4f::Identity());
    EXPECT_FALSE(map.hasPrevious);
}

// Runs the maps on the headless device. Quality, far distance and the enable state are global, so
// set-up and teardown put known values around each test.
class ShadowMaps : public FrameBufferTest::EffectDevice
{
protected:
    void SetUp() override
    {
        EffectDevice::SetUp();
        Renderer::SetShadowQuality(2);
        // Set after the quality, because a change of quality can write its own far distance, as
        // the step from 1 to 2 below does with 400.
        Renderer::SetShadowFarDistanceSquared(900.0f);
    }
    void TearDown() override
    {
        // A failed assertion can leave a test in the middle of a partition, so it is stopped
        // before the maps and the device go.
        Renderer::StopShadowPartition();
        Renderer::ShutdownShadowMaps();
        Renderer::EnableShadows(false);
        // Some tests leave another quality behind, such as 0, which has no maps.
        Renderer::SetShadowQuality(2);
        EffectDevice::TearDown();
    }
    // A camera at the origin looking along +Y.
    std::unique_ptr<Renderer::PerspectiveCamera> Camera()
    {
        auto camera = std::make_unique<Renderer::PerspectiveCamera>(u"shadow", false, 1);
        camera->SetPerspective(1.0f, 1.0f, 0.5f, 100.0f);
        camera->SetTransform({0.0f, 0.0f, 0.0f}, Math::Quaternion::Identity());
        return camera;
    }
};

TEST_F(ShadowMaps, QualityZeroMakesNoMapsAndNothingRendersOrPublishes)
{
    // A block left by a frame at another quality: the third diagonal elements are 1.
    Renderer::InitialiseShadowMaps();
    Renderer::EnableShadows(true);
    const auto camera = Camera();
    Renderer::UpdateShadowMaps(nullptr, camera.get());
    // Makes sure the old block really differs from the flat one expected later; otherwise that
    // check could pass without the block being written again.
    ASSERT_EQ(Renderer::GetShadowDataBlock().nearTexture(2, 2), 1.0f);
    Renderer::ShutdownShadowMaps();

    Renderer::SetShadowQuality(0);
    Renderer::InitialiseShadowMaps();
    Renderer::EnableShadows(true);
    // Being initialised doesn't depend on having maps: the flag is set although the count is 0.
    EXPECT_TRUE(Renderer::GetShadowFlags() & Renderer::ShadowInitialised);
    EXPECT_EQ(Renderer::GetShadowMapCount(), 0u);
    EXPECT_EQ(Renderer::GetNearShadowMap(), nullptr);
    // Published from the start as at every quality: identity with the third diagonal element 0.
    Math::Matrix4x4f flat = Math::Matrix4x4f::Identity();
    // With this element at 0 the matrix turns the depth of every point into 0.
    flat(2, 2) = 0.0f;
    EXPECT_EQ(Renderer::GetShadowDataBlock().nearTexture, flat);
    EXPECT_EQ(Renderer::GetShadowDataBlock().farTexture, flat);
    // A copy, because GetShadowDataBlock returns a reference to the live block and comparing that
    // with itself would prove nothing.
    const Renderer::ShadowDataBlock before = Renderer::GetShadowDataBlock();
    // Without maps, start, blur and stop must all return without touching the block or the pass
    // state.
    Renderer::StartShadowPartition(0);
    EXPECT_EQ(Renderer::GetRenderingShadowMap(), nullptr);
    EXPECT_FALSE(Renderer::IsShadowPass());
    Renderer::BlurShadowPartition(0);
    Renderer::StopShadowPartition();
    EXPECT_EQ(std::memcmp(&before, &Renderer::GetShadowDataBlock(), sizeof before), 0);
}

TEST_F(ShadowMaps, QualityChangesKeepOrRebuildTheMaps)
{
    Renderer::SetShadowQuality(1);
    Renderer::InitialiseShadowMaps();
    ASSERT_EQ(Renderer::GetShadowMapCount(), 2u);
    // Kept to show below that going from quality 1 to 2 leaves the map objects alone, as both use
    // 512 pixels.
    ShadowMap* nearMap = Renderer::GetNearShadowMap();
    EXPECT_EQ(Renderer::GetShadowMapSettings(0)->size, 512);
    // The maps' targets are made and cleared white every frame.
    ASSERT_NE(nearMap->target, nullptr);
    EXPECT_EQ(nearMap->target->name, YDBase::YDString(u"ShadowTexture0"));
    EXPECT_TRUE(nearMap->target->flags & Renderer::FBRenderTargetResource::AutoClear);
    EXPECT_EQ(nearMap->target->clearFlags, 3u);
    EXPECT_EQ(nearMap->target->clearColour[0], 1.0f);
    EXPECT_EQ(Renderer::GetFarShadowMap()->target->name, YDBase::YDString(u"ShadowTexture1"));

    Renderer::SetShadowQuality(2);
    EXPECT_EQ(Renderer::GetNearShadowMap(), nearMap);
    EXPECT_EQ(Renderer::GetShadowMapSettings(0)->size, 512);
    EXPECT_FLOAT_EQ(Renderer::GetShadowMapSettings(0)->splitDistance, 7.0f);
    // The far distance is held squared: 400 stands for 20 units, and 900 at quality 3 for 30.
    EXPECT_FLOAT_EQ(Renderer::GetShadowFarDistanceSquared(), 400.0f);

    // This level needs 1024-pixel maps, so they are rebuilt and nearMap is not used from here on.
    Renderer::SetShadowQuality(3);
    ASSERT_EQ(Renderer::GetShadowMapCount(), 2u);
    EXPECT_EQ(Renderer::GetShadowMapSettings(0)->size, 1024);
    EXPECT_FLOAT_EQ(Renderer::GetShadowMapSettings(0)->splitDistance, 10.0f);
    EXPECT_FLOAT_EQ(Renderer::GetShadowFarDistanceSquared(), 900.0f);

    // Out of range: clamped, never read beside the tables.
    Renderer::SetShadowQuality(17);
    EXPECT_EQ(Renderer::GetShadowQuality(), 3);
    Renderer::SetShadowQuality(-4);
    // The clamped value takes effect like any other: -4 becomes quality 0, which drops the maps.
    EXPECT_EQ(Renderer::GetShadowQuality(), 0);
    EXPECT_EQ(Renderer::GetShadowMapCount(), 0u);
}

TEST_F(ShadowMaps, PartitionIndicesAreClampedAndStoppingPublishesTheBlock)
{
    Renderer::InitialiseShadowMaps();
    Renderer::EnableShadows(true);
    auto camera = Camera();
    Renderer::UpdateShadowMaps(nullptr, camera.get());

    struct Case
    {
        int32_t asked;
        int32_t rendered;
    };
    // Indices beyond either end go to the nearest valid partition: 5 renders the far map and -3
    // the near one.
    for (const Case c : {Case{5, 1}, Case{-3, 0}, Case{0, 0}, Case{1, 1}})
    {
        Renderer::StartShadowPartition(c.asked);
        ASSERT_EQ(Renderer::GetRenderingShadowMap(), Renderer::GetShadowMap(static_cast<uint32_t>(c.rendered)));
        EXPECT_TRUE(Renderer::IsShadowPass());
        // A second start while one renders does nothing.
        Renderer::StartShadowPartition(1 - c.rendered);
        EXPECT_EQ(Renderer::GetRenderingShadowMap(), Renderer::GetShadowMap(static_cast<uint32_t>(c.rendered)));
        Renderer::StopShadowPartition();
        EXPECT_EQ(Renderer::GetRenderingShadowMap(), nullptr);
        EXPECT_FALSE(Renderer::IsShadowPass());
    }

    const ShadowMap& nearMap = *Renderer::GetNearShadowMap();
    const ShadowMap& farMap = *Renderer::GetFarShadowMap();
    const Renderer::ShadowDataBlock& block = Renderer::GetShadowDataBlock();
    // Reads the block as it is laid out for the shader: the near matrix in floats 0 to 15, the far
    // matrix from 16, and the near map's plane from 32 with its distance in 35.
    const auto* floats = reinterpret_cast<const float*>(&block);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(floats[i], nearMap.textureMatrix.m[i]);
    // Only 15 elements are compared, since the last one of the far matrix gives its place to the
    // distance term checked next.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(floats[16 + i], farMap.textureMatrix.m[i]);
    EXPECT_FLOAT_EQ(floats[31], nearMap.farDistance - farMap.farDistance);
    // The near map's distance less the far map's, so the value is negative, here -20. The 30 is
    // the root of the 900 given in SetUp.
    EXPECT_FLOAT_EQ(floats[31], 10.0f - 30.0f);
    EXPECT_FLOAT_EQ(floats[33], nearMap.plane.GetNormal().y);
    EXPECT_FLOAT_EQ(floats[35], nearMap.plane.GetDistance());
}

TEST_F(ShadowMaps, TheFrameCounterWrapsAndCameraJumpsDropTheSmoothing)
{
    Renderer::InitialiseShadowMaps();
    Renderer::RequestEnableShadows();
    auto camera = Camera();
    // The counter still reaches 50000 and returns to 0 only on the update after that.
    Renderer::SetShadowFrameCounter(49999);
    Renderer::UpdateShadowMaps(nullptr, camera.get());
    EXPECT_TRUE(Renderer::ShadowsEnabled());
    EXPECT_EQ(Renderer::GetShadowFrameCounter(), 50000u);
    Renderer::UpdateShadowMaps(nullptr, camera.get());
    EXPECT_EQ(Renderer::GetShadowFrameCounter(), 0u);

    struct Case
    {
        Math::Vector3f position;
        float turn;
        bool keeps;
    };
    // The turn limit is a cosine of 0.95, about 0.3176 radians. The factor 0.999 gives a cosine
    // near 0.9501 and keeps the smoothing; 1.01 gives about 0.9490 and drops it.
    const float limitTurn = std::acos(0.95f);
    // A move of exactly 5 units still counts as smooth, while 5.01 is a jump. Each case changes
    // the position or the angle, not both, so the two limits are tested apart.
    const Case cases[] = {
        {{5.0f, 0.0f, 0.0f}, 0.0f, true},
        {{5.01f, 0.0f, 0.0f}, 0.0f, false},
        {{0.0f, 0.0f, 0.0f}, limitTurn * 0.999f, true},
        {{0.0f, 0.0f, 0.0f}, limitTurn * 1.01f, false},
    };
    // Read while the camera has its identity rotation, so each case turns about the same axis.
    const Math::Vector3f up = camera->GetUp();
    for (const Case& c : cases)
    {
        // Each case goes back to the origin and updates once, so that the next update compares
        // with this pose and not with the one of the case before.
        camera->SetTransform({0.0f, 0.0f, 0.0f}, Math::Quaternion::Identity());
        Renderer::UpdateShadowMaps(nullptr, camera.get());
        for (uint32_t i = 0; i < 2; ++i)
            Renderer::GetShadowMap(i)->hasPrevious = true;
        camera->SetTransform(c.position, Math::Quaternion::FromAxisAngle(up, c.turn));
        Renderer::UpdateShadowMaps(nullptr, camera.get());
        EXPECT_EQ(Renderer::GetNearShadowMap()->hasPrevious, c.keeps) << c.position.x << " " << c.turn;
    }

    // Without a camera the published matrices fall back to identity and the frame is not active.
    Renderer::UpdateShadowMaps(nullptr, nullptr);
    EXPECT_FALSE(Renderer::GetShadowFlags() & Renderer::ShadowActive);
    EXPECT_EQ(Renderer::GetShadowDataBlock().nearTexture, Math::Matrix4x4f::Identity());
}

// The sun is the scene light manager's key light: an area's own light outdoors.
TEST_F(ShadowMaps, TheSunIsTheSceneLightManagersKeyLight)
{
    // Provides a slanted light, which can't be mistaken for the straight-down direction seen
    // without a provider.
    struct SunProvider final : Graphics::IEnvironmentProvider
    {
        int32_t GetKeyLightMode() const override { return kKeyLightProvided; }
        void GetKeyLight(Graphics::MainLight& light) const override { light.direction = Math::Vector3f(1.0f, 0.0f, -1.0f); }
    } sun;
    struct SunScene final : Graphics::ISceneInstance
    {
        Graphics::IEnvironmentProvider* GetEnvironmentProvider() const override { return provider; }
        // Answers with the light manager for its own kind and with null for others.
        Graphics::ISceneSubManager* GetSubManager(int32_t kind) const override
        {
            return kind == Graphics::ISceneSubManager::kLight ? lights.get() : nullptr;
        }
        Graphics::IEnvironmentProvider* provider = nullptr;
        std::unique_ptr<Renderer::LightManagerDefault> lights;
    } scene;
    // Made after the scene because the manager is given the scene's address.
    scene.lights = std::make_unique<Renderer::LightManagerDefault>(&scene, 1);

    Renderer::InitialiseShadowMaps();
    Renderer::RequestEnableShadows();
    auto camera = Camera();
    Renderer::UpdateShadowMaps(&scene, camera.get());
    // The scene has no provider yet, and the light falls straight down.
    ExpectNear(Renderer::GetShadowLightDirection(), ReferenceDirection({0.0, 0.0, -1.0}));
    // Only the provider changes; scene and light manager stay, so the next update has to pick up
    // the new light by itself.
    scene.provider = &sun;
    Renderer::UpdateShadowMaps(&scene, camera.get());
    ExpectNear(Renderer::GetShadowLightDirection(), ReferenceDirection({1.0, 0.0, -1.0}));
}

TEST_F(ShadowMaps, CastersJoinTheVisibleListNearMapFirstAndAreEmptied)
{
    Renderer::InitialiseShadowMaps();
    // Made-up addresses that must never be dereferenced: the test holds only while
    // AppendShadowCasters does no more than move pointers.
    auto* a = reinterpret_cast<Graphics::IRenderableNode*>(0x10);
    auto* b = reinterpret_cast<Graphics::IRenderableNode*>(0x20);
    // The far map is filled first, so the expected order can only come from the order of the maps.
    Renderer::GetFarShadowMap()->casters.push_back(b);
    Renderer::GetNearShadowMap()->casters.push_back(a);
    std::vector<Graphics::IRenderableNode*> visible;
    Renderer::AppendShadowCasters(visible);
    EXPECT_EQ(visible, (std::vector<Graphics::IRenderableNode*>{a, b}));
    EXPECT_TRUE(Renderer::GetNearShadowMap()->casters.empty());
    EXPECT_TRUE(Renderer::GetFarShadowMap()->casters.empty());
}

TEST_F(ShadowMaps, TheProgramsOperationsBindEachMapAtSlotZeroAndTheMainTargetAfterwards)
{
    Renderer::InitialiseShadowMaps();
    Renderer::EnableShadows(true);
    auto camera = Camera();
    Renderer::UpdateShadowMaps(nullptr, camera.get());
    // One object serves the whole test: it reads the current state at each call, as the check
    // after the shadows are switched off shows.
    Renderer::SSShadowsEnabled shadowsOn;
    EXPECT_TRUE(shadowsOn.IsOn());

    std::vector<Graphics::IRenderableNode*> nodes;
    Graphics::BoundRenderTargets& slots = Renderer::GetRenderTargetSlots();
    Renderer::SOSMStopPartition stop;
    for (int32_t partition : {0, 1})
    {
        Renderer::SOSMStartPartition start(partition);
        start.Run(nodes);
        ASSERT_NE(Renderer::GetShadowMap(static_cast<uint32_t>(partition))->target, nullptr);
        // Starting a partition puts its map's target into slot 0, and each stop puts the main
        // target back before the next start.
        EXPECT_EQ(slots.Get(0), Renderer::GetShadowMap(static_cast<uint32_t>(partition))->target->renderTarget);
        stop.Run(nodes);
        EXPECT_EQ(slots.Get(0), Renderer::GetMainRenderTarget());
    }
    // The near map alone is blurred, and only from detail level 2.
    FrameBufferTest::EffectLog log;
    for (uint32_t i = 0; i < 2; ++i)
    {
        Renderer::FrameBufferStage* stage = Renderer::GetShadowMap(i)->blurStage;
        // Both maps have a blur stage, so the far map's silence below comes from the operation and
        // not from a missing stage.
        ASSERT_NE(stage, nullptr);
        ASSERT_FALSE(stage->filters.empty());
        // The instruction writes to the log when its stage runs, which makes each blur visible
        // without looking at pixels.
        stage->filters.front()->AddInstruction(new FrameBufferTest::LogInstruction(log, "blur " + std::to_string(i)));
    }
    // Levels 1 and 2 share the 512-pixel maps, so the stages stay the ones logged (level 3 would
    // rebuild them at 1024 pixels).
    for (const auto& [level, partition] : {std::pair{2, 0}, std::pair{2, 1}, std::pair{1, 0}, std::pair{2, 0}})
    {
        Renderer::SetGraphicsDetailLevel(level);
        Renderer::SOSMBlurPartition blur(partition);
        blur.Run(nodes);
    }
    // Of the four runs the first and the last log "blur 0". The second asks for the far map and
    // the third runs at level 1, so neither adds a line.
    EXPECT_EQ(log, (FrameBufferTest::EffectLog{"blur 0", "blur 0"}));
    Renderer::SOSMBindBackbuffer back;
    back.Run(nodes);
    EXPECT_EQ(slots.Get(0), Renderer::GetMainRenderTarget());

    Renderer::EnableShadows(false);
    EXPECT_FALSE(shadowsOn.IsOn());
    Renderer::SOSMStartPartition start(0);
    // With the shadows off the operation still runs but must not open a partition.
    start.Run(nodes);
    EXPECT_EQ(Renderer::GetRenderingShadowMap(), nullptr);
}
}
