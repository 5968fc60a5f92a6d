// The camera rig against a small physics stand-in of spheres and boxes that each test places: the
// fixed sub-steps, the behaviour list and its pool, the orbit's springs, zoom and yaw follow,
// collision pull-in and its release, fading near the lens and the shake.

#include "base/math/Angles.h"
#include "base/objects/CGameObjectArray.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "tests/gamemodes/camera/CameraPhysicsStandIn.h"
#include "world/objects/CCObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace GameCameraTestLocal
{
namespace
{
using Math::Vector3f;
namespace Kind = CameraBehaviourKind;

constexpr float Pi = 3.14159265f;

using CameraTestSupport::PhysicsStandIn;

struct Placed final : CCObject
{
    explicit Placed(const Vector3f& at) : CCObject(GameObjectType::Placeable, InvalidObjectId)
    {
        SetPosition(at, true);
        ShowAtOnce();
    }
    void UpdateHostility() override {}
    void AITick() override {}
};

class Rig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGameObjectArray::Create();
        camera.SetWorldQuery(&physics);
        camera.SetGameModeOverride(GameModeNumber::Explore);
    }
    void TearDown() override
    {
        objects.clear();
        CGameObjectArray::Destroy();
    }

    Placed& Place(const Vector3f& at)
    {
        objects.push_back(std::make_unique<Placed>(at));
        return *objects.back();
    }

    // An orbit around the origin at distance 10, level with it, the camera on +X looking at it.
    void OrbitTheOrigin()
    {
        const Vector3f origin(0, 0, 0);
        camera.position = {10, 0, 0};
        camera.yaw = 0.0f;
        camera.pitch = Pi / 2;
        camera.StartOrbit(InvalidObjectId, {0, 0, 0}, 10.0f, 10.0f, Pi / 2, &origin);
        camera.StartLookAt(InvalidObjectId, {0, 0, 0}, &origin);
        camera.Update(0.0f);
    }

    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> kinds;
        for (const CameraBehaviour* record : camera.GetBehaviours())
            kinds.push_back(record->kind);
        return kinds;
    }

    PhysicsStandIn physics;
    GameCamera camera;
    std::vector<std::unique_ptr<Placed>> objects;
};

TEST_F(Rig, FramesRunInFixedSubStepsAndLongFramesAreCut)
{
    // The yaw spring shows the steps: each one adds step (60 - 20 v) to the speed.
    struct Case
    {
        float frame;
        std::vector<float> steps;
    };
    const Case cases[] = {
        {0.03f, {0.015f, 0.015f, 0.0f}},
        {0.02f, {0.015f, 0.005f}},
        {1.0f, std::vector<float>(10, 0.015f)},  // cut to 0.15: ten steps and an empty eleventh
        {0.0f, {0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frame);
        GameCamera rig;
        const Vector3f origin(0, 0, 0);
        rig.position = {5, 0, 0};
        rig.StartOrbit(InvalidObjectId, {0, 0, 0}, 5.0f, 5.0f, Pi / 2, &origin);
        rig.yawInput = 1.0f;
        rig.Update(c.frame);
        float expected = 0.0f;
        for (float step : c.steps)
            expected += step * (60.0f - 20.0f * expected);
        EXPECT_NEAR(rig.FindBehaviour(Kind::Orbit, 0)->value1, expected, 1e-5f);
        EXPECT_EQ(rig.yawInput, 0.0f) << "the input is used up by the frame";
    }
}

TEST_F(Rig, MovesThatNeedNoTimeHappenAtOnceAndAddNothing)
{
    camera.position = {1, 2, 3};
    camera.MoveTo({4, 5, 6}, 0.0f, 1);
    EXPECT_EQ(camera.position, Vector3f(4, 5, 6));
    camera.MoveTo({4, 5, 6.0000005f}, 2.0f, 1);
    EXPECT_EQ(camera.position, Vector3f(4, 5, 6.0000005f));
    EXPECT_TRUE(camera.GetBehaviours().empty());

    // A timed move eases there and then ends by itself.
    camera.MoveTo({4, 5, 16}, 0.3f, 0);
    camera.Update(0.15f);
    EXPECT_NEAR(camera.position.z, 11.0f, 1e-4f);
    camera.Update(0.15f);
    camera.Update(0.0f);
    EXPECT_EQ(camera.position, Vector3f(4, 5, 16));
    EXPECT_FALSE(camera.HasBehaviour(Kind::MoveTo, 0));
    EXPECT_EQ(camera.GetPool().GetInUse(), 0);
}

TEST_F(Rig, BehavioursOfOneChannelReplaceOrJoinByTheirConflictMasks)
{
    camera.MoveTo({5, 0, 0}, 1.0f, 0);
    camera.RotateTo(Math::QuaternionFromEulerDegrees(90, 0, 0), 1.0f, true);
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{Kind::RotateTo, Kind::MoveTo})) << "a turn runs ahead of the move";

    camera.FovTo(30.0f, 1.0f, 0);
    camera.StartLookAt(InvalidObjectId, {0, 0, 0}, &camera.position);
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{Kind::RotateTo, Kind::MoveTo, Kind::LookAt, Kind::FovTo}))
        << "channels in ascending order";

    // The orbit conflicts with the first record of channel 0 (the turn) and takes its place; the
    // move behind it is not looked at.
    const Vector3f origin(0, 0, 0);
    camera.StartOrbit(InvalidObjectId, {0, 0, 0}, 5.0f, 5.0f, 1.0f, &origin);
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{Kind::Orbit, Kind::MoveTo, Kind::LookAt, Kind::FovTo}));
    EXPECT_EQ(camera.GetPool().GetInUse(), 4);

    // With the move first on the channel, an orbit replaces the move.
    GameCamera fresh;
    fresh.MoveTo({5, 0, 0}, 1.0f, 0);
    fresh.StartOrbit(InvalidObjectId, {0, 0, 0}, 5.0f, 5.0f, 1.0f, &origin);
    std::vector<int32_t> kinds;
    for (const CameraBehaviour* record : fresh.GetBehaviours())
        kinds.push_back(record->kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{Kind::Orbit}));

    fresh.StartOrbit(InvalidObjectId, {0, 0, 0}, 5.0f, 5.0f, 1.0f);
    EXPECT_FALSE(fresh.HasBehaviour(Kind::Orbit, 0)) << "no object and no fixed target stops the orbit";
    EXPECT_EQ(fresh.GetPool().GetInUse(), 0);
}

TEST_F(Rig, RemovingBehavioursTakesAdjacentRecordsToo)
{
    camera.MoveTo({5, 0, 0}, 1.0f, 0);
    camera.RotateTo(Math::QuaternionFromEulerDegrees(90, 0, 0), 1.0f, true);
    camera.AddBehaviour(Kind::FovTo, 0);
    camera.RotateTo(Math::QuaternionFromEulerDegrees(45, 0, 0), 1.0f, true);
    camera.AddBehaviour(Kind::MoveTo, 0);
    camera.RemoveBehaviours(Kind::FovTo, 0);
    ASSERT_EQ(Kinds(), (std::vector<int32_t>{Kind::MoveTo, Kind::RotateTo, Kind::RotateTo, Kind::MoveTo}));

    camera.RemoveBehaviours(Kind::RotateTo, 0);
    EXPECT_EQ(Kinds(), (std::vector<int32_t>{Kind::MoveTo, Kind::MoveTo}));
    EXPECT_EQ(camera.GetPool().GetInUse(), 2);
    camera.ClearBehaviours();
    EXPECT_EQ(camera.GetPool().GetInUse(), 0);
}

TEST_F(Rig, TurnsWithoutTimeOrWithoutAngleLandAtOnce)
{
    const Math::Quaternion quarter = Math::QuaternionFromEulerDegrees(90, 0, 0);
    camera.RotateTo(quarter, 0.0f, false);
    EXPECT_EQ(camera.orientation, quarter) << "applied inside the call";
    EXPECT_TRUE(camera.GetBehaviours().empty());

    // By speed toward where it already looks: no angle to divide by, and a frame of no time
    // must not leave the turn stuck on a progress that is not a number.
    camera.orientation = Math::Quaternion();
    camera.RotateTo(Math::Quaternion(), 90.0f, false);
    camera.Update(0.0f);
    EXPECT_EQ(camera.orientation, Math::Quaternion());
    EXPECT_TRUE(camera.GetBehaviours().empty());

    // The angle is the one between the quaternions, half the turn: a quarter turn at 90 a second
    // takes half a second.
    camera.RotateTo(quarter, 90.0f, false);
    for (int i = 0; i < 3; ++i)
        camera.Update(0.15f);
    EXPECT_TRUE(camera.HasBehaviour(Kind::RotateTo, 0));
    camera.Update(0.15f);
    EXPECT_FALSE(camera.HasBehaviour(Kind::RotateTo, 0));
    EXPECT_EQ(camera.orientation, quarter);
}

TEST_F(Rig, TheYawSpringApproachesThreeRadiansASecond)
{
    OrbitTheOrigin();
    float speed = 0.0f;
    for (int frame = 0; frame < 40; ++frame)
    {
        camera.yawInput = 1.0f;
        camera.Update(0.015f);
        const float next = camera.FindBehaviour(Kind::Orbit, 0)->value1;
        EXPECT_GT(next, speed);
        speed = next;
        if (frame == 3)  // 0.06 s: past the time constant of 0.05 s
        {
            EXPECT_GT(speed, 0.63f * 3.0f);
        }
    }
    EXPECT_NEAR(speed, 3.0f, 1e-3f);
    EXPECT_LE(speed, 3.0f);
}

TEST_F(Rig, PitchIsBoundInZoomModeZeroAndFollowsTheZoomInModeOne)
{
    struct Case
    {
        int32_t zoomMode;
        float input;
        float zoom1Pitch;
        float expectedPitch;
    };
    const Case cases[] = {
        {0, 1.0f, Pi / 2, 3.1241369f},     // held down: stops at 179 degrees
        {0, -1.0f, Pi / 2, 0.017453279f},  // held up: stops at 1 degree
        {1, 1.0f, 3.14f, 3.14f},           // zoomed in fully: the zoom-1 pitch, no bound
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zoomMode);
        GameCamera rig;
        const Vector3f origin(0, 0, 0);
        rig.position = {5, 0, 0};
        rig.zoomMode = c.zoomMode;
        rig.StartOrbit(InvalidObjectId, {0, 0, 0}, 5.0f, 5.0f, c.zoom1Pitch, &origin);
        rig.SetZoom(c.zoomMode == 1 ? 1.0f : 0.0f);
        for (int frame = 0; frame < 200; ++frame)
        {
            rig.pitchInput = c.input;
            rig.Update(0.05f);
            const float placed = Math::ToSpherical(rig.position).z;
            if (c.zoomMode == 0)
            {
                EXPECT_GE(placed, rig.minPitch - 1e-4f);
                EXPECT_LE(placed, rig.maxPitch + 1e-4f);
            }
        }
        EXPECT_NEAR(Math::ToSpherical(rig.position).z, c.expectedPitch, 2e-3f);
    }
}

TEST_F(Rig, ZoomAcceleratesToAtMostTwoASecondAndSettlesExactly)
{
    OrbitTheOrigin();
    camera.SetZoom(1.0f);
    float previous = camera.zoom;
    float fastest = 0.0f;
    for (int frame = 0; frame < 100; ++frame)
    {
        camera.Update(0.015f);
        fastest = std::max(fastest, (camera.zoom - previous) / 0.015f);
        previous = camera.zoom;
    }
    EXPECT_LE(fastest, 2.0f + 1e-3f);
    EXPECT_GT(fastest, 1.9f);
    EXPECT_EQ(camera.zoom, 1.0f);
    EXPECT_EQ(camera.FindBehaviour(Kind::Orbit, 0)->value4, 0.0f) << "the zoom speed rests once there";

    GameCamera bare;
    bare.SetZoom(0.4f);
    EXPECT_EQ(bare.zoom, 0.4f) << "without an orbit the zoom is set itself";
}

TEST_F(Rig, AnArmedFollowDelaySwingsTheCameraInBehindAMovingTarget)
{
    struct Case
    {
        bool armed;
        float finalHeading;
    };
    for (const Case c : {Case{true, -90.0f}, Case{false, 0.0f}})
    {
        SCOPED_TRACE(c.armed);
        GameCamera rig;
        Placed& walker = Place({0, 0, 0});
        // Behind a walker that faces +Y: the camera on -Y, looking at it (heading 0).
        rig.position = {0, -6, 0};
        rig.yaw = rig.orbitYaw = -Pi / 2;
        rig.StartOrbit(walker.GetId(), {0, 0, 0}, 6.0f, 6.0f, Pi / 2);
        rig.StartLookAt(walker.GetId(), {0, 0, 0});
        rig.SetYaw(-Pi / 2);
        rig.yawFollowDelay = c.armed ? 0.5f : -1.0f;
        rig.Update(0.0f);
        EXPECT_NEAR(rig.GetHeading(), 0.0f, 1e-3f);

        // 0.5 s of sub-steps run the delay out.
        for (int frame = 0; frame < 4; ++frame)
            rig.Update(0.1f);
        EXPECT_FALSE(rig.yawFollowsPosition);
        EXPECT_EQ(rig.IsYawFollowDelayRunning(), c.armed);
        rig.Update(0.1f);
        rig.Update(0.001f);
        EXPECT_EQ(rig.yawFollowsPosition, c.armed);

        // The walker turns and walks along +X; a following camera ends behind it, looking +X.
        for (int frame = 0; frame < 300; ++frame)
        {
            walker.SetPosition(walker.GetPositionValue() + Vector3f(0.1f, 0, 0), true);
            rig.Update(0.05f);
        }
        EXPECT_NEAR(rig.GetHeading(), c.finalHeading, 1.0f);
        objects.clear();
    }
}

TEST_F(Rig, ASweepContactPullsTheCameraInAtFifteenUnitsASecondOrJumpsWhenTheTargetWouldBeHidden)
{
    struct Case
    {
        const char* name;
        bool wall;  // a wall hides the target; an object beside the line only grazes the sphere
        std::vector<float> pullIns;
    };
    // A sphere of 0.2 at (6, 0.4, 0) touches the swept 0.25 sphere at x = 5.794 (pull-in 4.206)
    // but leaves the line of sight clear; a wall from x = 4 to 4.5 stops the sweep from the
    // target at 3.75 and hides the target.
    const Case cases[] = {
        {"graze", false, {1.5f, 3.0f, 4.206f, 4.206f}},
        {"wall", true, {6.25f, 6.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        physics.shapes.clear();
        camera.ClearBehaviours();
        camera.SetCollisionMode(1, true);
        OrbitTheOrigin();
        if (c.wall)
            physics.AddBox({4, -2, -2}, {4.5f, 2, 2});
        else
            physics.AddSphere({6, 0.4f, 0}, 0.2f);
        for (float expected : c.pullIns)
        {
            camera.Update(0.1f);
            EXPECT_NEAR(camera.pullIn, expected, 2e-3f);
            EXPECT_NEAR(camera.position.x, 10.0f - camera.pullIn, 1e-3f);
        }
    }
    EXPECT_TRUE(std::all_of(physics.masks.begin(), physics.masks.end(),
                            [](uint32_t mask) { return mask == 0x1024 || mask == 0x2; }));
}

TEST_F(Rig, PullInStopsAQuarterShortOfTheTarget)
{
    camera.SetCollisionMode(1, true);
    OrbitTheOrigin();
    physics.AddSphere({0.2f, 0, 0}, 0.1f);  // the sweep starts touching it
    camera.Update(0.1f);
    EXPECT_NEAR(camera.pullIn, 9.75f, 1e-4f);
    EXPECT_NEAR(camera.position.x, 0.25f, 1e-4f);
}

TEST_F(Rig, ThePullInIsReleasedWithTheModesAccelerationAndItsSweep)
{
    struct Case
    {
        int32_t mode;
        bool releaseBlocked;
        float after3Frames;
    };
    // Frames of 0.1 s from a pull-in of 4 at rest: the speed grows by 10 a second (mode 2: 300)
    // after each frame's release, which is capped at 15 a second.
    const Case cases[] = {
        {0, false, 4.0f - 0.1f - 0.2f},
        {1, false, 4.0f - 0.1f - 0.2f},
        {2, false, 4.0f - 1.5f - 1.5f},
        {1, true, 4.0f},  // the sweep from the camera outward meets something
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.releaseBlocked);
        GameCamera rig;
        rig.SetWorldQuery(&physics);
        const Vector3f origin(0, 0, 0);
        rig.position = {10, 0, 0};
        rig.StartOrbit(InvalidObjectId, {0, 0, 0}, 10.0f, 10.0f, Pi / 2, &origin);
        rig.Update(0.0f);
        rig.SetCollisionMode(c.mode, true);
        rig.pullIn = 4.0f;
        physics.refuseSweepsNotFrom = c.releaseBlocked;
        for (int frame = 0; frame < 3; ++frame)
            rig.Update(0.1f);
        EXPECT_NEAR(rig.pullIn, c.after3Frames, 1e-4f);
        if (c.mode == 2)
        {
            rig.Update(0.1f);
            EXPECT_EQ(rig.pullIn, 0.0f);
        }
    }
    physics.refuseSweepsNotFrom = false;

    camera.releaseEnabled = false;
    camera.pullIn = 2.0f;
    camera.Update(0.1f);
    EXPECT_EQ(camera.pullIn, 2.0f);
}

TEST_F(Rig, ObjectsAtTheLensFadeAndRecoverButNothingNewFadesInTheSceneModes)
{
    struct Case
    {
        int32_t mode;
        bool fades;
    };
    const Case cases[] = {{GameModeNumber::Explore, true},
                          {GameModeNumber::FlyCam, false},
                          {GameModeNumber::Dialog, false},
                          {GameModeNumber::Cutscene, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        GameCamera rig;
        rig.SetWorldQuery(&physics);
        rig.SetGameModeOverride(c.mode);
        Placed& near = Place({0, 0.3f, 0});
        Placed& far = Place({0, 3, 0});
        physics.shapes.clear();
        physics.AddSphere(near.GetPositionValue(), 0.1f, near.GetId());
        physics.AddSphere(far.GetPositionValue(), 0.1f, far.GetId());
        physics.AddSphere({0, -0.3f, 0}, 0.1f);  // scenery at the lens fades nothing

        rig.Update(0.1f);
        EXPECT_NEAR(near.GetFadeValue(), c.fades ? 0.5f : 1.0f, 1e-5f);
        rig.Update(0.1f);
        rig.Update(0.1f);
        EXPECT_NEAR(near.GetFadeValue(), c.fades ? 0.05f : 1.0f, 1e-5f);
        EXPECT_EQ(far.GetFadeValue(), 1.0f);

        physics.shapes.clear();
        rig.Update(0.1f);
        EXPECT_NEAR(near.GetFadeValue(), c.fades ? 0.55f : 1.0f, 1e-5f);
        rig.Update(0.1f);
        EXPECT_EQ(near.GetFadeValue(), 1.0f);
        EXPECT_TRUE(rig.GetFadeTargets().empty()) << "a recovered object leaves the list";
        objects.clear();
    }
}

TEST_F(Rig, ASecondShakeIsRefusedAndTheLastOffsetStays)
{
    ASSERT_TRUE(camera.StartShake(10.0f, 20.0f, 1.0f, 2.0f, 0.25f));
    EXPECT_FALSE(camera.StartShake(1.0f, 1.0f, 1.0f, 1.0f, 5.0f));
    camera.Update(0.1f);
    EXPECT_FLOAT_EQ(camera.GetShakeOffset().y, 2.0f) << "t = 0: cos(0) at full amplitude";
    camera.Update(0.1f);
    const float t = 0.1f / 0.25f;
    EXPECT_NEAR(camera.GetShakeOffset().x, std::sin(t * 10.0f) * 1.0f * (1.0f - t), 1e-5f);
    EXPECT_NEAR(camera.GetShakeOffset().y, std::cos(t * 20.0f) * 2.0f * (1.0f - t), 1e-5f);
    camera.Update(0.1f);
    const Vector3f last = camera.GetShakeOffset();
    camera.Update(0.1f);
    camera.Update(0.1f);
    EXPECT_EQ(camera.GetShakeOffset(), last);
    EXPECT_NE(last.x, 0.0f);

    CameraPose pose;
    camera.FillPose(pose);
    EXPECT_EQ(pose.offsets[0], last.x);
    EXPECT_EQ(pose.offsets[1], last.y);
    EXPECT_TRUE(camera.StartShake(1.0f, 1.0f, 1.0f, 1.0f, 1.0f)) << "ended: the next one starts";
}

TEST_F(Rig, FreePositionsAndTheBlockedReport)
{
    GameCamera offline;
    EXPECT_TRUE(offline.IsPositionFree({0, 0, 0}, false)) << "no world query service: every test passes";

    physics.AddSphere({2, 0, 0}, 0.5f);
    EXPECT_TRUE(camera.IsPositionFree({0, 0, 0}, false));
    EXPECT_FALSE(camera.IsPositionFree({0, 0, 0}, true)) << "the wide test reaches 2.5";

    CameraControllerExplore controller(camera);
    camera.SetBlockedReceiver(&controller);
    camera.SetCollisionMode(3, false);
    camera.position = {0, 0, 0};
    camera.Update(0.015f);
    EXPECT_FALSE(controller.IsBlocked());
    camera.position = {1.7f, 0, 0};
    camera.Update(0.015f);
    EXPECT_TRUE(controller.IsBlocked());
}

TEST_F(Rig, TheSteeringReadsAndWritesTheRigThroughTheExploreCamera)
{
    CameraControllerExplore controller(camera);
    IDirectMovementCamera& steering = controller;
    // An orbit on +X of its target looks toward -X: heading 90.
    camera.orbitYaw = 0.0f;
    EXPECT_NEAR(steering.GetYaw(), 90.0f, 1e-4f);
    EXPECT_FALSE(steering.IsFollowing());
    EXPECT_LT(steering.GetFollowTimer(), 0.0f);

    steering.SetFollowTimer(0.5f);
    EXPECT_TRUE(camera.IsYawFollowDelayRunning());
    EXPECT_EQ(camera.yawFollowDelay, 0.5f);
    steering.SetFollowing(true);
    EXPECT_TRUE(camera.yawFollowsPosition);
    // Following, the heading is where the camera looks.
    camera.orientation = Math::QuaternionFromEulerDegrees(-30.0f, 0, 0);
    EXPECT_NEAR(steering.GetYaw(), -30.0f, 1e-3f);
}

TEST_F(Rig, ThePoolServesBusyFramesWithoutGrowingAndIgnoresStrangeReleases)
{
    OrbitTheOrigin();
    for (int frame = 0; frame < 100; ++frame)
    {
        camera.MoveTo({10, 0, static_cast<float>(frame % 2)}, 0.01f, 0);
        camera.FovTo(50.0f + static_cast<float>(frame % 7), 0.01f, 1);
        camera.RotateTo(Math::QuaternionFromEulerDegrees(static_cast<float>(frame), 0, 0), 0.01f, true);
        camera.Update(0.015f);
    }
    EXPECT_EQ(camera.GetPool().GetTotal(), 32);
    EXPECT_EQ(camera.GetPool().GetBlockAllocations(), 1);
    EXPECT_EQ(camera.GetPool().GetInUse(), static_cast<int32_t>(camera.GetBehaviours().size()));

    CameraBehaviourPool pool(2);
    std::vector<CameraBehaviour*> taken;
    for (int i = 0; i < 5; ++i)
        taken.push_back(pool.Acquire());
    EXPECT_EQ(pool.GetTotal(), 8) << "grows by the current total: 2, 4, 8";
    EXPECT_EQ(pool.GetBlockAllocations(), 3);

    CameraBehaviour stranger;
    pool.Release(&stranger);
    pool.Release(taken[1]);
    pool.Release(taken[1]);
    EXPECT_EQ(pool.GetInUse(), 4) << "a record not in use changes nothing";
    // The records still in use are never handed out again.
    std::vector<CameraBehaviour*> more = {pool.Acquire(), pool.Acquire()};
    for (CameraBehaviour* record : more)
        for (int i : {0, 2, 3, 4})
            EXPECT_NE(record, taken[static_cast<size_t>(i)]);
    EXPECT_EQ(more[0]->orientationEnd.w, 1.0f) << "acquired cleared, orientations at the identity";
}
}
}
