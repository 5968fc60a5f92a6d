// The player's direct steering: input actions, the camera and the party's gait scripted, the
// orders read back from the creature's movement controller.
#include "CreatureEventFixture.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/Angles.h"
#include "base/objects/CGameObjectArray.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/objects/CCCreature.h"
#include "world/objects/DirectMovementController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace DirectMovementTestLocal
{
using Steering = DirectMovementController;

// Takes the input slot of the process-wide service table for its lifetime and puts the former
// table back on destruction. Actions missing from the maps read as 0, so a test sets just what it
// needs.
struct ScriptedInput final : Ydrin::IInputSystem
{
    ScriptedInput() : previous(Ydrin::GetAppServices())
    {
        // The whole table is copied first, so the other services stay registered while this object
        // stands in for the input.
        Ydrin::AppServices services = previous;
        services.input = this;
        Ydrin::RegisterAppServices(services);
    }
    ~ScriptedInput() override { Ydrin::RegisterAppServices(previous); }
    bool IsActionActive(int32_t action) override { return active.count(action) != 0; }
    // The lookup is guarded by count because operator[] on a map would insert an entry for each
    // action asked about.
    float GetActionValue(int32_t action) override { return values.count(action) ? values[action] : 0.0f; }
    float GetActionDelta(int32_t action) override { return deltas.count(action) ? deltas[action] : 0.0f; }

    Ydrin::AppServices previous;
    std::set<int32_t> active;
    std::map<int32_t, float> values;
    std::map<int32_t, float> deltas;
};

// Getters and setters share plain fields, so a test can both set the camera's state and read back
// what the controller wrote to it.
struct ScriptedCamera final : IDirectMovementCamera
{
    float GetYaw() const override { return yaw; }
    float GetFollowTimer() const override { return followTimer; }
    void SetFollowTimer(float seconds) override { followTimer = seconds; }
    bool IsFollowing() const override { return following; }
    void SetFollowing(bool value) override { following = value; }
    float yaw = 0.0f;
    float followTimer = -1.0f;
    bool following = false;
};

// The player's party: it exists while `hasParty`, and walks or runs.
struct Party final : PartyServices
{
    Party() { previous = Install(this); }
    ~Party() override { Install(previous); }
    PartyFollowers* GetPlayerParty() override { return hasParty ? &followers : nullptr; }
    ObjectId GetPlayerCreature() override { return player; }
    bool IsPartyRunning() override { return running; }

    PartyFollowers followers{[](ObjectId) { return 0; }};
    // Stays invalid until SetUp copies the creature's id in, since the party is built before the
    // creature.
    ObjectId player = InvalidObjectId;
    bool hasParty = true;
    bool running = false;
    PartyServices* previous = nullptr;
};

// Ids for the creature, so that the party can name it as the player's.
struct Registry
{
    Registry() { CGameObjectArray::Create(); }
    ~Registry() { CGameObjectArray::Destroy(); }
};

// Members are built in declaration order and destroyed in reverse. The registry therefore exists
// before the creature asks for an id and outlives it, and the input and party services are still
// installed while the creature is destroyed.
class DirectMovement : public ::testing::Test
{
protected:
    void SetUp() override { party.player = creature.GetId(); }
    Steering& Controller() { return *creature.GetDirectMovementController(); }
    int32_t Locomotion() { return creature.GetMovementController().GetLocomotionMode(); }
    // The last argument says whether the explore mode handles the camera itself; one test passes
    // true by calling Update directly.
    void Frame(float seconds = 0.1f) { Controller().Update(seconds, &camera, false); }
    // Wrapping to 0..360 gives each heading one form, so a right turn compares as 270 and not as
    // -90.
    float DirectionHeading() { return Math::WrapAngleDegrees(Math::HeadingDegrees(Controller().GetDirection()), 0.0f, 360.0f); }

    Registry registry;
    ScriptedInput input;
    ScriptedCamera camera;
    Party party;
    CCCreature creature{InvalidObjectId};
    CreatureWorld::Health health{creature};
};

TEST_F(DirectMovement, KeysGiveDirectionMagnitudeAndGait)
{
    struct Case
    {
        const char* what;
        std::set<int32_t> keys;
        bool running;
        float yaw;
        float magnitude;
        float movementHeading;
        int32_t locomotion;
    };
    // Headings grow to the left: forward is 0, left 90, right 270, so forward with right lies at
    // 315. One key counts 1 when running and 0.5 when walking; two keys at right angles add as
    // vectors, giving 1.414 running and half of that, 0.707, walking.
    const Case cases[] = {
        {"forward and back cancel", {Steering::MoveForwardAction, Steering::MoveBackwardAction}, true, 0.0f, 0.0f, 0.0f, 0},
        {"forward and right while walking", {Steering::MoveForwardAction, Steering::MoveRightAction}, false, 0.0f,
         0.70710677f, 315.0f, 1},
        {"forward and right while running", {Steering::MoveForwardAction, Steering::MoveRightAction}, true, 0.0f,
         1.4142135f, 315.0f, 2},
        {"run forward looking west", {Steering::LookAndRunForwardAction}, true, 90.0f, 1.0f, 90.0f, 2},
        {"the camera keys strafe while the camera is held", {Steering::CameraLeftAction, Steering::CameraControlAction},
         false, 0.0f, 0.5f, 90.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Locomotion and direct control are reset so that a case expecting mode 0 cannot pass or
        // fail on what the case before it ordered.
        creature.GetMovementController().SetLocomotionMode(0);
        creature.GetMovementController().SetDirectControl(false);
        input.active = c.keys;
        party.running = c.running;
        camera.yaw = c.yaw;
        Frame(1.0f);
        EXPECT_NEAR(Controller().GetMagnitude(), c.magnitude, 1e-5f);
        EXPECT_EQ(Locomotion(), c.locomotion);
        // With no magnitude there is no course to compare, so the heading is checked for moving
        // cases alone.
        if (c.magnitude > 0.0f)
        {
            EXPECT_NEAR(Controller().GetMovementHeading(), c.movementHeading, 1e-3f);
        }
        // An empty frame lets the controller see the keys released before the next case presses
        // its own.
        input.active.clear();
        Frame();
    }

    // Without the player's party the keys move nobody.
    party.hasParty = false;
    input.active = {Steering::MoveForwardAction};
    Frame();
    EXPECT_EQ(Controller().GetMagnitude(), 0.0f);
}

TEST_F(DirectMovement, TurnsAreLimitedButReversalsImmediate)
{
    input.active = {Steering::MoveForwardAction};
    Frame();
    EXPECT_NEAR(DirectionHeading(), 0.0f, 1e-3f);
    // A quarter turn to the right goes at 360 degrees per second.
    input.active = {Steering::MoveRightAction};
    // At 360 degrees per second a frame of 0.1 seconds allows 36 degrees: 0 goes to 324, then to
    // 288.
    Frame(0.1f);
    EXPECT_NEAR(DirectionHeading(), 324.0f, 1e-2f);
    Frame(0.1f);
    EXPECT_NEAR(DirectionHeading(), 288.0f, 1e-2f);
    // Just 18 degrees are left here, less than the 36 allowed, so the turn must stop on 270 and
    // not overshoot to 252.
    Frame(0.1f);
    EXPECT_NEAR(DirectionHeading(), 270.0f, 1e-2f);
    // Reversing takes effect at once.
    input.active = {Steering::MoveLeftAction};
    // A frame this short would allow a limited turn of 3.6 degrees, so covering the 180 from 270
    // to 90 shows that the limit is not applied to reversals.
    Frame(0.01f);
    EXPECT_NEAR(DirectionHeading(), 90.0f, 1e-2f);
}

TEST_F(DirectMovement, FreeLookKeepsTheCourse)
{
    input.active = {Steering::MoveForwardAction};
    camera.yaw = 30.0f;
    Frame();
    EXPECT_NEAR(Controller().GetMovementHeading(), 30.0f, 1e-3f);
    input.active.insert(Steering::FreeLookAction);
    camera.yaw = 120.0f;
    Frame();
    EXPECT_NEAR(Controller().GetMovementHeading(), 30.0f, 1e-3f);
    input.active.erase(Steering::FreeLookAction);
    // The heading jumps from 30 to 120 in one 0.1 second frame, so this value is not held to the
    // 36 degrees that limit the direction.
    Frame();
    EXPECT_NEAR(Controller().GetMovementHeading(), 120.0f, 1e-3f);
}

TEST_F(DirectMovement, CameraFollowAndIdleTurn)
{
    camera.following = true;
    // Both camera fields start away from the values expected after the frame, so the checks below
    // prove that the controller wrote them.
    camera.followTimer = 3.0f;
    input.active = {Steering::MoveForwardAction};
    Frame();
    EXPECT_EQ(camera.followTimer, -1.0f) << "keys stop the camera's swing";
    EXPECT_FALSE(camera.following);
    input.active.clear();
    input.values[Steering::AccelerateForwardAction] = 0.5f;
    Frame();
    EXPECT_EQ(camera.followTimer, 0.5f) << "the stick lets it swing again soon";
    // The stopped mode is read on the very frame in which the input ends.
    input.values.clear();
    Frame();
    EXPECT_EQ(Locomotion(), Steering::StoppedLocomotion) << "input ended";

    // Swinging the camera round an idle player turns the player toward it once it stops.
    creature.GetMovementController().SetLocomotionMode(0);
    creature.SetOrientation({0.0f, 1.0f, 0.0f});
    camera.yaw = 180.0f;
    input.active = {Steering::CameraLeftAction};
    // The turn needs two frames: one with the camera key held, which marks the steering, and one
    // after its release, which gives the order toward the camera's yaw.
    Frame();
    EXPECT_TRUE(Controller().IsCameraSteering());
    input.active.clear();
    Frame();
    EXPECT_FALSE(Controller().IsCameraSteering());
    const Math::Vector3f wanted = creature.GetMovementController().GetWantedDirection();
    EXPECT_NEAR(Math::WrapAngleDegrees(Math::HeadingDegrees(wanted), 0.0f, 360.0f), 180.0f, 1e-3f);

    // Not while the explore mode handles the camera itself.
    creature.GetMovementController().SetDesiredDirection({0.0f, 0.0f, 0.0f});
    input.active = {Steering::CameraRightAction};
    Controller().Update(0.1f, &camera, true);
    input.active.clear();
    Controller().Update(0.1f, &camera, true);
    // The direction was zeroed before the two updates, so a nonzero y could not be a remainder of
    // the turn ordered above.
    EXPECT_EQ(creature.GetMovementController().GetWantedDirection().y, 0.0f);
}

TEST_F(DirectMovement, TheDeadAreNotSteered)
{
    // The key and the frame are those that set a living creature moving in the other tests; the
    // health is the one difference.
    health.current = 0.0f;
    input.active = {Steering::MoveForwardAction};
    Frame();
    EXPECT_EQ(Controller().GetMagnitude(), 0.0f);
    EXPECT_EQ(Locomotion(), 0);
}
}
