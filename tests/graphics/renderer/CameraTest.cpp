// The renderer's cameras against projections and inverses worked out in double precision here:
// the perspective and off-centre orthographic formulas (row-major, for column vectors), depth
// 0 at near and 1 at far, frustum planes that agree with the clip test, unprojection on the view
// axis, degenerate inputs that never make NaN, and a camera applied on the headless device.

#include "base/math/Plane.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/EffectViewport.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace CameraTestLocal
{
using Renderer::OrthogonalCamera;
using Renderer::PerspectiveCamera;
using Matrix = std::array<double, 16>;

// Checks the perspective and orthogonal cameras by comparing their matrices, planes, corners and
// screen positions with values computed independently in double precision. The reference builders
// give expected projections, while a helper pushes world points through a camera's own view and
// projection so that other results can be judged in clip space. Random rotations come from fixed
// seeds. The last test needs a device and a registered front end, which its fixture sets up; the
// others need only the camera object.
const YDBase::YDString kName(u"Test");

// With w = -z, a point at z = -n gives clip z = (-nf + nf) / (n - f) = 0, and one at z = -f gives
// clip z = f with w = f, so depth is 1. The single -1 in the last row puts the distance ahead into
// w. The array starts zeroed, so only the five nonzero elements are set.
Matrix PerspectiveReference(double fov, double aspect, double n, double f)
{
    const double c = 1.0 / std::tan(fov / 2.0);
    Matrix m{};
    m[0] = c / aspect;
    m[5] = c;
    m[10] = f / (n - f);
    m[11] = n * f / (n - f);
    m[14] = -1.0;
    return m;
}

// Maps l..r and b..t to -1..1 and n..f to 0..1, with w staying 1. For l = -3 and r = 7 the scale
// is 0.2 and the offset -0.4, so x = -3 lands on -1 and x = 7 on 1. Depth grows with +z here,
// unlike in the perspective form.
Matrix OrthographicReference(double l, double r, double b, double t, double n, double f)
{
    Matrix m{};
    m[0] = 2.0 / (r - l);
    m[3] = -(r + l) / (r - l);
    m[5] = 2.0 / (t - b);
    m[7] = -(t + b) / (t - b);
    m[10] = 1.0 / (f - n);
    m[11] = -n / (f - n);
    m[15] = 1.0;
    return m;
}

// The tolerance is absolute for elements up to 1 in size and relative above that: an expected 20
// checked with 1e-6 may be off by 2e-5. This allows for float rounding growing with the value.
void ExpectMatrixNear(const Math::Matrix4x4f& actual, const Matrix& expected, double tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected[i], tolerance * std::max(1.0, std::fabs(expected[i]))) << "element " << i;
}

// Applies the view and then the projection to a column vector, in double so that the check adds
// almost no rounding to the float matrices. The result is not divided by w, because callers need w
// itself to tell points behind the camera and to measure margins.
std::array<double, 4> ClipOf(Renderer::ICameraInternal& camera, const Math::Vector3f& p)
{
    const Math::Matrix4x4f& proj = camera.GetProjectionMatrix();
    const Math::Matrix4x4f& view = camera.GetViewMatrix();
    double eye[4], clip[4];
    const double point[4] = {p.x, p.y, p.z, 1.0};
    for (int r = 0; r < 4; ++r)
    {
        eye[r] = 0.0;
        for (int k = 0; k < 4; ++k)
            eye[r] += double(view(r, k)) * point[k];
    }
    for (int r = 0; r < 4; ++r)
    {
        clip[r] = 0.0;
        for (int k = 0; k < 4; ++k)
            clip[r] += double(proj(r, k)) * eye[k];
    }
    return {clip[0], clip[1], clip[2], clip[3]};
}

// Four normal draws, once normalised, give a rotation with no preferred direction; uniform draws
// would favour the corners of the cube.
Math::Quaternion RandomRotation(std::mt19937& random)
{
    std::normal_distribution<float> normal;
    Math::Quaternion q(normal(random), normal(random), normal(random), normal(random));
    return q.Normalize();
}

// Takes the array by reference, so passing one that does not hold exactly six planes fails to
// compile.
bool AllFinite(const Math::Plane (&planes)[6])
{
    for (const Math::Plane& plane : planes)
        if (!std::isfinite(plane.GetNormal().x) || !std::isfinite(plane.GetNormal().y) ||
            !std::isfinite(plane.GetNormal().z) || !std::isfinite(plane.GetDistance()))
            return false;
    return true;
}

TEST(Cameras, ANewPerspectiveCameraProjectsWithItsDefaults)
{
    PerspectiveCamera camera(kName, false, 1);
    // The expected defaults are a field of view of a quarter turn, aspect 1, near 0.001 and far
    // 1000.
    ExpectMatrixNear(camera.GetProjectionMatrix(), PerspectiveReference(1.5707964, 1.0, 0.001, 1000.0), 1e-6);
    EXPECT_EQ(camera.GetCameraType(), Graphics::ICamera::kPerspective);
    ASSERT_NE(camera.GetSubmissionQueue(0), nullptr);
    EXPECT_EQ(camera.GetSubmissionQueue(0)->GetKind(), Renderer::SubmissionQueue::kProgram);
    EXPECT_EQ(camera.GetPosition().LengthSquared(), 0.0f);
}

TEST(Cameras, ProjectionsFollowThePublishedFormulas)
{
    struct Perspective
    {
        float fov;
        uint32_t width, height;
        float n, f;
    };
    // The aspects are about 1.78, 0.33 and 2.33, so both wide and tall views are covered. The last
    // field of view, 2.8, is close to a half turn, where 1 / tan(1.4) shrinks to about 0.17.
    for (const Perspective& c : {Perspective{1.25f, 1280, 720, 0.15f, 4000.0f}, Perspective{0.3f, 100, 300, 1.0f, 50.0f},
                                 Perspective{2.8f, 2100, 900, 0.01f, 10.0f}})
    {
        PerspectiveCamera camera(kName, false, 1);
        camera.SetFieldOfView(c.fov);
        // The aspect is never set directly: it has to follow from the viewport's width and height.
        camera.SetViewport(0, 0, c.width, c.height);
        camera.SetNearFar(c.n, c.f);
        ExpectMatrixNear(camera.GetProjectionMatrix(),
                         PerspectiveReference(c.fov, double(c.width) / c.height, c.n, c.f), 1e-6);
    }
    struct Volume
    {
        float l, r, b, t, n, f;
    };
    // The volumes are one centred on the axis, one off-centre with a negative near distance, and
    // one wholly to one side with near at 0. In the last, x = 10..11 needs scale 2 and offset -21,
    // so a wrong offset shows up clearly.
    for (const Volume& v : {Volume{-1, 1, -1, 1, 1, 50}, Volume{-3, 7, 2, 5, -4, 12}, Volume{10, 11, -20, -19, 0, 1}})
    {
        OrthogonalCamera camera(kName, 0);
        camera.SetVolume(v.l, v.r, v.b, v.t, v.n, v.f);
        ExpectMatrixNear(camera.GetProjectionMatrix(), OrthographicReference(v.l, v.r, v.b, v.t, v.n, v.f), 1e-6);
    }
}

TEST(Cameras, DepthRunsFromNearToFarAndPointsBehindAreNotInFront)
{
    std::mt19937 random(7);
    PerspectiveCamera camera(kName, false, 1);
    camera.SetNearFar(0.5f, 200.0f);
    camera.SetViewport(0, 0, 640, 480);
    const Math::Vector3f position(3.0f, -2.0f, 8.0f);
    camera.SetTransform(position, RandomRotation(random));
    const Math::Vector3f direction = camera.GetDirection();
    for (const auto& [distance, depth] : {std::pair{0.5f, 0.0}, std::pair{200.0f, 1.0}})
    {
        // The points lie on the view axis at exactly the near and far distances, so the divided
        // depth must be 0 and 1 whatever the random rotation is.
        const std::array<double, 4> clip = ClipOf(camera, position + direction * distance);
        EXPECT_NEAR(clip[2] / clip[3], depth, 1e-4);
    }
    float x = 0.0f, y = 0.0f;
    bool inFront = false;
    // The return value equals the viewport's height, 480, although the point is 10 units away. A
    // point on the axis falls on the middle of 640 x 480.
    EXPECT_EQ(camera.ProjectToScreen(position + direction * 10.0f, x, y, inFront), 480.0f);
    EXPECT_TRUE(inFront);
    EXPECT_NEAR(x, 320.0f, 1e-2);
    EXPECT_NEAR(y, 240.0f, 1e-2);
    // Behind the camera only the flag is checked; x and y are not.
    camera.ProjectToScreen(position - direction * 10.0f, x, y, inFront);
    EXPECT_FALSE(inFront);

    // Up and right on screen: y grows downwards, pixels are truncated.
    int32_t px = 0, py = 0;
    // Moving along up and right keeps the depth at 10. With the default field of view and aspect
    // 4/3, one unit right is 0.075 of the half width, or 24 pixels, and one unit up is 0.1 of the
    // half height, also 24, so the pixel is near (344, 216).
    camera.ProjectToPixels(position + direction * 10.0f + camera.GetUp() * 1.0f + camera.GetRight() * 1.0f, px, py);
    EXPECT_GT(px, 320);
    EXPECT_LT(py, 240);
}

TEST(Cameras, TheTransformIsTheRotationIntoCameraSpaceAndItsInverse)
{
    std::mt19937 random(11);
    PerspectiveCamera camera(kName, false, 1);
    const Math::Quaternion q = RandomRotation(random);
    const Math::Vector3f position(-5.0f, 1.5f, 4.0f);
    camera.SetTransform(position, q);
    // The position is compared with a tolerance, since it has to survive being combined with the
    // rotation.
    EXPECT_NEAR((camera.GetPosition() - position).Length(), 0.0f, 1e-5f);
    // The camera's -Z, +Y and +X in world space are q's inverse applied to them.
    const Math::Quaternion back = q.Conjugate();
    EXPECT_NEAR((camera.GetDirection() - Math::QuaternionRotate(back, {0, 0, -1})).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((camera.GetUp() - Math::QuaternionRotate(back, {0, 1, 0})).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((camera.GetRight() - Math::QuaternionRotate(back, {1, 0, 0})).Length(), 0.0f, 1e-5f);
    const Math::Quaternion orientation = camera.GetOrientation();
    // q and -q are the same rotation, so the absolute value of the dot product is compared with 1;
    // comparing the components would fail on a mere change of sign.
    const float dot = orientation.x * q.x + orientation.y * q.y + orientation.z * q.z + orientation.w * q.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

TEST(Cameras, TheInterfaceVolumeMapsStraightToDeviceCoordinates)
{
    OrthogonalCamera camera(kName, 0);
    // No transform is set, so the points are already in camera space. The sides at -1 and 1 leave
    // x and y unchanged, and depth is (z - 1) / 49: z = 25.5 gives 0.5.
    camera.SetVolume(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 50.0f);
    for (const Math::Vector3f& p : {Math::Vector3f{-1, -1, 1}, Math::Vector3f{1, 1, 50}, Math::Vector3f{0.25f, -0.5f, 25.5f}})
    {
        const std::array<double, 4> clip = ClipOf(camera, p);
        EXPECT_NEAR(clip[0] / clip[3], p.x, 1e-6);
        EXPECT_NEAR(clip[1] / clip[3], p.y, 1e-6);
        EXPECT_NEAR(clip[2] / clip[3], (p.z - 1.0) / 49.0, 1e-6);
    }
}

// Inside all six planes is inside the clip volume (|x|, |y| <= w; the fifth plane is z >= -w,
// half the near distance; the sixth the far distance), for points clear of the boundary.
TEST(Cameras, FrustumPlanesAgreeWithTheClipTest)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
    PerspectiveCamera perspective(kName, false, 1);
    perspective.SetPerspective(1.1f, 1.6f, 1.0f, 80.0f);
    OrthogonalCamera orthogonal(kName, 0);
    // The volume is off-centre in both x and y, so planes built from a width and height alone
    // would disagree with the clip test.
    orthogonal.SetVolume(-20.0f, 30.0f, -10.0f, 15.0f, 2.0f, 70.0f);
    for (Renderer::ICameraInternal* camera : {static_cast<Renderer::ICameraInternal*>(&perspective),
                                              static_cast<Renderer::ICameraInternal*>(&orthogonal)})
    {
        camera->SetTransform({spread(random), spread(random), spread(random)}, RandomRotation(random));
        Math::Plane planes[6];
        camera->GetFrustumPlanes(planes);
        const bool isPerspective = camera->IsPerspective();
        int inside = 0;
        for (int i = 0; i < 20000; ++i)
        {
            // Offsets reach 90 units along each axis, past both far distances of 80 and 70, so
            // points fall outside on all sides as well as inside.
            const Math::Vector3f p = camera->GetPosition() + Math::Vector3f(spread(random), spread(random), spread(random)) * 1.5f;
            const std::array<double, 4> c = ClipOf(*camera, p);
            const double w = c[3];
            // A margin is positive inside its bound and negative outside, so the smallest one
            // decides. For the perspective camera, with near 1 and far 80, clip z + w reaches zero
            // at 80 / 159, about 0.5 units ahead. The orthogonal camera is held to its true near
            // plane, clip z = 0.
            const double margins[4] = {w - std::fabs(c[0]), w - std::fabs(c[1]), isPerspective ? c[2] + w : c[2],
                                       w - c[2]};
            double margin = margins[0];
            for (double m : margins)
                margin = std::min(margin, m);
            // Points this close to a bound are skipped, because rounding may put them on either
            // side in the two tests. The band widens with w, as clip values do.
            if (std::fabs(margin) < 1e-2 * std::max(1.0, std::fabs(w)))
                continue;
            bool inPlanes = true;
            // The planes face inwards: a point is inside when no signed distance is negative.
            for (const Math::Plane& plane : planes)
                inPlanes = inPlanes && plane.SignedDistance(p) >= 0.0f;
            ASSERT_EQ(inPlanes, margin > 0.0) << "point " << i;
            inside += inPlanes;
        }
        // Without enough points inside, the agreement above could hold merely because everything
        // was outside.
        EXPECT_GT(inside, 100);
    }
}

TEST(Cameras, UnprojectingTheViewportCentreLiesOnTheViewAxis)
{
    std::mt19937 random(5);
    PerspectiveCamera perspective(kName, false, 1);
    perspective.SetViewport(0, 0, 800, 600);
    perspective.SetNearFar(2.0f, 90.0f);
    OrthogonalCamera orthogonal(kName, 0);
    orthogonal.SetViewport(0, 0, 800, 600);
    // The volume is symmetric, so the viewport centre (400, 300) lies on the axis for this camera
    // too; an off-centre volume would shift it.
    orthogonal.SetVolume(-4.0f, 4.0f, -3.0f, 3.0f, 2.0f, 90.0f);
    for (Renderer::ICameraInternal* camera : {static_cast<Renderer::ICameraInternal*>(&perspective),
                                              static_cast<Renderer::ICameraInternal*>(&orthogonal)})
    {
        const Math::Vector3f position(1.0f, 2.0f, 3.0f);
        camera->SetTransform(position, RandomRotation(random));
        Math::Vector3f nearPoint, farPoint;
        camera->Unproject(400.0f, 300.0f, nearPoint, farPoint);
        // The orthogonal camera looks along its +Z, the perspective one along -Z.
        const Math::Vector3f axis = camera->IsPerspective() ? camera->GetDirection() : -camera->GetDirection();
        EXPECT_NEAR((nearPoint - (position + axis * 2.0f)).Length(), 0.0f, 1e-4f);
        // The far point gets ten times the tolerance of the near one, since a small error in
        // direction grows with distance.
        EXPECT_NEAR((farPoint - (position + axis * 90.0f)).Length(), 0.0f, 1e-3f);
    }
    // A pixel unprojected lands where ProjectToScreen puts it.
    Math::Vector3f nearPoint, farPoint;
    // The camera still has the position and random rotation from the loop, so the round trip
    // covers the view transform too. Only the far point is sent back.
    perspective.Unproject(100.0f, 500.0f, nearPoint, farPoint);
    float x = 0.0f, y = 0.0f;
    bool inFront = false;
    perspective.ProjectToScreen(farPoint, x, y, inFront);
    EXPECT_NEAR(x, 100.0f, 0.05f);
    EXPECT_NEAR(y, 500.0f, 0.05f);

    // A near distance of 0 counts as 0.1 there only.
    perspective.SetTransform({0, 0, 0}, Math::Quaternion::Identity());
    perspective.SetNearFar(0.0f, 90.0f);
    perspective.Unproject(400.0f, 300.0f, nearPoint, farPoint);
    // With the identity transform the camera looks down -Z from the origin, so the distance can be
    // read from z alone. The stored near distance must remain 0.
    EXPECT_NEAR(nearPoint.z, -0.1f, 1e-6f);
    EXPECT_EQ(perspective.GetNear(), 0.0f);
}

TEST(Cameras, PerspectiveCornersAreTheCornersOfTheDeviceVolume)
{
    PerspectiveCamera camera(kName, false, 1);
    camera.SetPerspective(0.9f, 1.5f, 1.0f, 40.0f);
    std::mt19937 random(9);
    camera.SetTransform({4.0f, -1.0f, 2.0f}, RandomRotation(random));
    Math::Vector3f corners[8];
    camera.GetFrustumCorners(corners);
    // The corners come in the order right top, left top, right bottom, left bottom, first for near
    // and then for far. Index 6 is therefore the far right bottom corner: 6 % 4 = 2 picks (1, -1),
    // and 6 >= 4 picks depth 1.
    const double signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 8; ++i)
    {
        const std::array<double, 4> clip = ClipOf(camera, corners[i]);
        EXPECT_NEAR(clip[0] / clip[3], signs[i % 4][0], 1e-3) << i;
        EXPECT_NEAR(clip[1] / clip[3], signs[i % 4][1], 1e-3) << i;
        EXPECT_NEAR(clip[2] / clip[3], i < 4 ? 0.0 : 1.0, 1e-3) << i;
    }
    // An orthogonal camera has none to give.
    OrthogonalCamera orthogonal(kName, 0);
    Math::Vector3f untouched[8];
    // The sentinel value shows whether the call wrote to the array; zeros could be mistaken for a
    // result.
    for (Math::Vector3f& corner : untouched)
        corner = {7.0f, 7.0f, 7.0f};
    orthogonal.GetFrustumCorners(untouched);
    for (const Math::Vector3f& corner : untouched)
        EXPECT_EQ(corner.x, 7.0f);
}

TEST(Cameras, ZeroSizedViewportsAndDegenerateVolumesChangeNothingIntoNaN)
{
    PerspectiveCamera camera(kName, false, 1);
    camera.SetViewport(10, 20, 640, 320);
    const Math::Matrix4x4f before = camera.GetProjectionMatrix();
    // A zero in either dimension must reject the whole call, origin included: X stays 10 rather
    // than becoming 0, and the aspect stays 640 / 320 = 2.
    camera.SetViewport(0, 0, 0, 320);
    camera.SetViewport(0, 0, 640, 0);
    EXPECT_EQ(camera.GetAspect(), 2.0f);
    EXPECT_EQ(camera.GetViewportWidth(), 640u);
    EXPECT_EQ(camera.GetViewportX(), 10u);
    EXPECT_EQ(camera.GetProjectionMatrix(), before);

    // The base clamps to one pixel.
    OrthogonalCamera orthogonal(kName, 0);
    orthogonal.SetViewport(3, 4, 0, 0);
    EXPECT_EQ(orthogonal.GetViewportWidth(), 1u);
    EXPECT_EQ(orthogonal.GetViewportHeight(), 1u);

    // Equal distances would make n - f zero in the projection, so the earlier matrix has to stay
    // in force.
    camera.SetNearFar(5.0f, 5.0f);
    EXPECT_EQ(camera.GetProjectionMatrix(), before);
    camera.SetNearFar(0.1f, 100.0f);
    // The tangent of half of 0 is 0 and its reciprocal is infinite, so the planes must be kept
    // finite by other means. Near and far are made valid again first, which leaves the angle as
    // the only bad input.
    camera.SetFieldOfView(0.0f);
    Math::Plane planes[6];
    camera.GetFrustumPlanes(planes);
    EXPECT_TRUE(AllFinite(planes));
    camera.SetFieldOfView(std::nanf(""));
    camera.GetFrustumPlanes(planes);
    EXPECT_TRUE(AllFinite(planes));

    // All three extents are zero, so the plain formula would divide by zero in each row that has a
    // scale.
    orthogonal.SetVolume(1.0f, 1.0f, 0.0f, 0.0f, 3.0f, 3.0f);
    for (float v : orthogonal.GetProjectionMatrix().m)
        EXPECT_TRUE(std::isfinite(v));
    orthogonal.GetFrustumPlanes(planes);
    EXPECT_TRUE(AllFinite(planes));
}

TEST(Cameras, AnExplicitProjectionHoldsUntilASetterMarksItDirty)
{
    PerspectiveCamera camera(kName, false, 1);
    const Math::Matrix4x4f custom = Math::Matrix4x4f::FromScale({2.0f, 3.0f, 4.0f});
    camera.SetProjectionMatrix(custom);
    EXPECT_EQ(camera.GetProjectionMatrix(), custom);
    // One changed setting discards the explicit matrix entirely: the result is built from the new
    // angle and the untouched defaults, with nothing of the custom scale left.
    camera.SetFieldOfView(1.0f);
    ExpectMatrixNear(camera.GetProjectionMatrix(), PerspectiveReference(1.0, 1.0, 0.001, 1000.0), 1e-6);
}

// Puts a front end around the fixture's driver, for camera code that reaches the device through
// the registered services. The driver must be made before it is installed.
class CameraOnDevice : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        frontEnd.Install(driver.get(), nullptr);
    }
    void TearDown() override
    {
        // The services are cleared before the base teardown, so that none stay registered once the
        // driver behind them is gone.
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }
    MaterialTest::DriverFrontEnd frontEnd;
};

TEST_F(CameraOnDevice, AnAppliedCameraSetsItsViewportOnTheDeviceAndTellsTheEffects)
{
    PerspectiveCamera camera(kName, true, 1);
    camera.SetViewport(12, 34, 320, 200);
    // The values are read back from the device and from the effects' viewport rather than from the
    // camera, so this call has to have passed them on to both.
    camera.ApplyViewport();
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(driver->GetDevice()->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 12u);
    EXPECT_EQ(viewport.Y, 34u);
    EXPECT_EQ(viewport.Width, 320u);
    EXPECT_EQ(viewport.Height, 200u);
    // The camera takes no depth range for its viewport; the full 0 to 1 is expected.
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    EXPECT_EQ(Renderer::GetEffectViewport().x, 12u);
    EXPECT_EQ(Renderer::GetEffectViewport().y, 34u);
}
}
