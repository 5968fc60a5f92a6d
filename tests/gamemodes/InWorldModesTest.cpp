// The combat, dead, fixed-camera and fly-camera modes on the game-mode controller's own instances:
// the input contexts they take over and give back in order, what the explore family keeps across
// a fight, the death screen with its telemetry and the module's resurrect event, the fixed
// placement without a world update, and the fly camera's planes, speeds, mouse and analog flying
// on the rig.

#include "tests/gamemodes/InWorldModesFixture.h"

#include "base/math/Quaternion.h"
#include "gamemodes/GameModeCombat.h"
#include "gamemodes/GameModeDead.h"
#include "gamemodes/GameModeFixed.h"
#include "gamemodes/GameModeFlyCam.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/smartdata/TokenManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace InWorldModesTest
{
using Math::Vector3f;
using Fly = GameModeFlyCam;

// The lines of the calls that a test follows.
std::vector<std::string> Lines(const std::vector<std::string>& calls, const std::vector<std::string>& prefixes)
{
    // The matching calls come out in the order they were made, so a test can compare sequences and
    // not just contents. The prefixes are alternatives, and their own order has no effect.
    std::vector<std::string> out;
    for (const std::string& call : calls)
    {
        for (const std::string& prefix : prefixes)
        {
            // With position 0, rfind can match at the start of the call and nowhere else, which
            // makes this a plain starts-with test.
            if (call.rfind(prefix, 0) == 0)
            {
                out.push_back(call);
                // Stopping at the first match keeps a call that fits two prefixes from being
                // listed twice.
                break;
            }
        }
    }
    return out;
}

// The trailing space ends the number, so a context whose number merely begins with 0 does not
// match.
const std::vector<std::string> ModeContext = {"context 0 ", "clear 0 "};

// The tolerance is absolute per component. At 330 units, the longest move tested here,
// neighbouring floats lie about 3e-5 apart, so 1e-4 still leaves room for the rounding of a
// rotation.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// --- combat ----------------------------------------------------------------------------------------

TEST_F(InWorldModes, CombatTakesOverTheExploreContextAndGivesItBackInOrder)
{
    Enter(GameModeNumber::Explore);
    // Drops the calls of the first entry, so that the list compared next holds the switch to
    // combat alone.
    Take();
    Enter(GameModeNumber::Combat);
    // Explore's context is set once more before combat's. Both go to slot 0, so the order decides
    // which one is left there; on the way back both are cleared before explore's is set.
    EXPECT_EQ(Lines(Take(), ModeContext),
              (std::vector<std::string>{"clear 0 GameModeExplore", "context 0 GameModeExplore",
                                        "context 0 GameModeCombat"}));
    EXPECT_EQ(input.contexts[0], "GameModeCombat");

    Enter(GameModeNumber::Explore);
    EXPECT_EQ(Lines(Take(), ModeContext),
              (std::vector<std::string>{"clear 0 GameModeCombat", "clear 0 GameModeExplore",
                                        "context 0 GameModeExplore"}));
    EXPECT_EQ(input.contexts[0], "GameModeExplore");

    // The combat object answers to both names, being built after the explore mode, and saving is
    // off while it runs.
    GameMode& combat = *Modes().GetMode(GameModeNumber::Combat);
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    EXPECT_EQ(tokens.GetRootObject(YDBase::YDString(u"GameModeCombat")), &combat);
    EXPECT_EQ(tokens.GetRootObject(YDBase::YDString(u"GameModeExplore")), &combat);
    EXPECT_TRUE(combat.DisablesSaving());
    EXPECT_FALSE(combat.EnablesSaving());
    EXPECT_TRUE(combat.ShowsSelectionMarkers());
}

TEST_F(InWorldModes, AFightKeepsTheTargetAndTheTargetingOfTheExploreMode)
{
    CCCreature& foe = Make({3.0f, 10.0f, 0.0f});
    Enter(GameModeNumber::Explore);
    auto& explore = ModeOf<GameModeExplore>(GameModeNumber::Explore);
    explore.SetTarget(foe.GetId());
    explore.RequestScriptTarget(0x20, 0.0f, 0.0f, 1234, hero->GetId(), hero->GetId(), YDBase::YDString());
    // Without this check the loop could not tell a kept targeting from one that never began, and
    // the final check for false would pass for the wrong reason.
    ASSERT_TRUE(GameModeExplore::IsTargeting());

    // Goes both ways, into the fight and back out of it, since either switch could drop the state
    // that the family shares.
    for (const int32_t mode : {GameModeNumber::Combat, GameModeNumber::Explore})
    {
        Enter(mode);
        EXPECT_EQ(GameModeExplore::GetFamilyState().currentTargetId, foe.GetId()) << mode;
        EXPECT_TRUE(GameModeExplore::IsTargeting()) << mode;
    }
    // Leaving the family ends the targeting.
    Enter(GameModeNumber::Fixed);
    EXPECT_FALSE(GameModeExplore::IsTargeting());
}

// --- death -----------------------------------------------------------------------------------------

TEST_F(InWorldModes, DeathShowsItsScreenAfterTheTelemetryAndHandsResurrectionToTheModule)
{
    // The area's name (the fixture's has a '%s' in it) is an argument of the text, never its format.
    hero->SetPosition({1.234f, 2.5f, -3.0f}, true);
    // Values other than zero, so that the zeros expected after entering show that the dead mode
    // reset the rig.
    Rig().collisionMode = 1;
    Rig().pullIn = 2.0f;
    const std::vector<std::string> followed = {"telemetry", "show", "hide", "close", "context 0", "clear 0",
                                               "event", "pending"};
    Enter(GameModeNumber::Explore);
    Take();

    Enter(GameModeNumber::Dead);
    // The position is written with two decimals: 1.234 becomes 1.23 and 2.5 becomes 2.50. The '%s'
    // of the area name must come through untouched, and the telemetry must come before the screen.
    EXPECT_EQ(Lines(Take(), followed),
              (std::vector<std::string>{"clear 0 GameModeExplore", "telemetry GAME/CPTD qm_%s_field/1.23/2.50/-3.00",
                                        "show 19", "context 0 GameModeDead", "pending dialog"}));
    EXPECT_EQ(Rig().collisionMode, 0);
    EXPECT_EQ(Rig().pullIn, 0.0f);
    GameMode& dead = *Modes().GetMode(GameModeNumber::Dead);
    EXPECT_TRUE(dead.DisablesSaving());
    EXPECT_FALSE(dead.EnablesSaving());

    // The world goes on behind the screen, and a dialog box that waits is shown.
    auto& master = static_cast<Master&>(*app->GetAIMaster());
    // Counted after the mode has been entered, so the difference below belongs to the one update
    // that follows.
    const int updates = master.updates;
    Modes().Update(0.1f);
    EXPECT_EQ(master.updates, updates + 1);
    // The list also shows that an ordinary frame neither shows the screen again nor sends the
    // telemetry a second time.
    EXPECT_EQ(Lines(Take(), followed), std::vector<std::string>{"pending dialog"});

    DeathResurrectPartyMessage resurrect;
    EXPECT_TRUE(Messages::Send(resurrect, &dead));
    const std::string module = Master::Id(moduleId);
    // The message causes a single event with no delay. The module is sender, receiver and creator
    // at once, and the hero travels along as the event's object.
    EXPECT_EQ(Take(), std::vector<std::string>{"event 61 after 0d0ms " + module + "->" + module + " by " + module +
                                               " object " + Master::Id(hero->GetId())});

    Enter(GameModeNumber::Explore);
    // The death screen is hidden and the rest closed before the input context changes hands, so
    // the explore mode starts without anything left over from the death.
    EXPECT_EQ(Lines(Take(), followed),
              (std::vector<std::string>{"hide 19", "close all", "clear 0 GameModeDead", "context 0 GameModeExplore",
                                        "pending dialog"}));
}

TEST_F(InWorldModes, WithoutAPlayerCreatureDeathSendsNoTelemetryAndResurrectsNobody)
{
    // An invalid id leaves the player without a creature, so there is no position to report and
    // nobody to name in the event.
    app->GetPlayer()->SetPlayerObjectId(InvalidObjectId);
    Enter(GameModeNumber::Dead);
    EXPECT_TRUE(Lines(Take(), {"telemetry"}).empty());
    DeathResurrectPartyMessage resurrect;
    EXPECT_TRUE(Messages::Send(resurrect, Modes().GetMode(GameModeNumber::Dead))) << "handled all the same";
    EXPECT_TRUE(Lines(Take(), {"event"}).empty());
}

// --- the fixed camera ------------------------------------------------------------------------------

TEST_F(InWorldModes, TheFixedCameraStandsAboveTheOriginLookingDownWhileTheWorldStandsStill)
{
    Enter(GameModeNumber::Fixed);
    // The fixed mode's own context comes last; whatever stands before it belongs to the mode being
    // left.
    EXPECT_EQ(Lines(Take(), ModeContext).back(), "context 0 GameModeFixed");
    auto& master = static_cast<Master&>(*app->GetAIMaster());
    const int updates = master.updates;
    Modes().Update(0.1f);
    // The opposite of the dead mode, where the same call adds one update.
    EXPECT_EQ(master.updates, updates) << "no world update";

    Vector3f position;
    Math::Quaternion orientation;
    Modes().GetMode(GameModeNumber::Fixed)->GetFixedCameraPlacement(position, orientation);
    EXPECT_EQ(position, Vector3f(0.0f, 0.0f, 6.0f));
    // 30 degrees about +X turns the view axis up by 30 degrees.
    ExpectNear(orientation.GetYAxis(), {0.0f, std::cos(0.5235988f), std::sin(0.5235988f)}, "view axis");

    Enter(GameModeNumber::Explore);
    EXPECT_EQ(Lines(Take(), ModeContext).front(), "clear 0 GameModeFixed");
}

// --- the fly camera --------------------------------------------------------------------------------

class FlyCamera : public InWorldModes
{
protected:
    void SetUp() override
    {
        // The base fixture must be up before a mode can be entered. Placing the rig and dropping
        // the calls come last, so each test starts at the origin, unturned and with an empty
        // record.
        InWorldModes::SetUp();
        // The switch leaves the rig without behaviours: nothing but the mode moves it.
        Enter(GameModeNumber::FlyCam);
        Place({0.0f, 0.0f, 0.0f}, Math::Quaternion());
        Take();
    }
    // Writes straight to the rig and bypasses the mode, so a case does not start from where the
    // previous one ended.
    void Place(const Vector3f& at, const Math::Quaternion& orientation)
    {
        Rig().position = at;
        Rig().orientation = orientation;
    }
    Fly& mode() { return ModeOf<Fly>(GameModeNumber::FlyCam); }
};

TEST_F(FlyCamera, EnteringBringsTheNearPlaneInAndLeavingPutsItBack)
{
    // Set while the mode is already running, so it takes the second entry below to bring it back
    // to 0.
    Rig().collisionMode = 1;
    Enter(GameModeNumber::Explore);
    Enter(GameModeNumber::FlyCam);
    // The far plane stays at 4000 throughout; the near plane goes back to 0.25 before explore sets
    // its context and drops to 0.01 after the fly camera has set its own.
    EXPECT_EQ(Lines(Take(), {"planes", "context 0", "clear 0"}),
              (std::vector<std::string>{"clear 0 GameModeFlyCam", "planes 0.250000 4000.000000",
                                        "context 0 GameModeExplore", "clear 0 GameModeExplore",
                                        "context 0 GameModeFlyCam",
                                        "planes 0.010000 4000.000000"}));
    EXPECT_EQ(Rig().collisionMode, 0);
}

TEST_F(FlyCamera, KeysFlyAlongTheViewAndSlowWinsOverFast)
{
    // One update of a whole second makes the distances equal to the speeds: 15 units normally, 22
    // times that when fast, 0.03 times that when slow. With both modifiers held the slow speed
    // counts.
    const struct
    {
        std::set<int32_t> held;
        float forward;
    } cases[] = {
        {{Fly::MoveForwardAction}, 15.0f},
        {{Fly::MoveForwardAction, Fly::MoveFastAction}, 330.0f},
        {{Fly::MoveForwardAction, Fly::MoveSlowAction}, 0.45f},
        {{Fly::MoveForwardAction, Fly::MoveFastAction, Fly::MoveSlowAction}, 0.45f},
        {{Fly::MoveBackwardAction, Fly::MoveRightAction}, -15.0f},
    };
    // Turned a quarter to the left: the view looks along -X and its right is +Y.
    const Math::Quaternion left = Math::Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f}, 1.5707964f);
    for (const auto& c : cases)
    {
        // Starting away from the origin shows that the move is added to the position. Forward at
        // 15 gives x = 1 - 15 = -14; backward with right gives x = 16 and y = 17.
        Place({1.0f, 2.0f, 3.0f}, left);
        input.held = c.held;
        mode().Update(1.0f);
        // Backward and right each keep their full 15 units. Unlike the sticks, the keys are not
        // scaled down when two directions are combined.
        const float right = c.held.count(Fly::MoveRightAction) ? 15.0f : 0.0f;
        ExpectNear(Rig().position, {1.0f - c.forward, 2.0f + right, 3.0f}, std::to_string(c.forward));
    }
}

TEST_F(FlyCamera, PanAndDollyMoveWithTheMouseButIgnoreASmallPitch)
{
    // A pixel is -0.5 degrees. A pitch of 0.2 pixels is -0.1 degrees and is ignored; 0.4 pixels is
    // -0.2 degrees and moves 0.05 units, down for a pan and forward for a dolly. The two values
    // enclose the threshold.
    const struct
    {
        int32_t button;
        float pitchPixels;
        Vector3f move;
    } cases[] = {
        // The yaw always pans sideways: 10 pixels are -5 degrees, -0.25 of them a unit each.
        {Fly::PanModeAction, 0.0f, {1.25f, 0.0f, 0.0f}},
        {Fly::PanModeAction, 0.2f, {1.25f, 0.0f, 0.0f}},
        {Fly::PanModeAction, 0.4f, {1.25f, 0.0f, -0.05f}},
        {Fly::DollyModeAction, 0.2f, {1.25f, 0.0f, 0.0f}},
        {Fly::DollyModeAction, 0.4f, {1.25f, 0.05f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        Place({0.0f, 0.0f, 0.0f}, Math::Quaternion());
        input.held = {c.button};
        input.deltas = {{Fly::YawAction, 10.0f}, {Fly::PitchAction, c.pitchPixels}};
        mode().FlyWithMouse();
        ExpectNear(Rig().position, c.move, std::to_string(c.button) + " " + std::to_string(c.pitchPixels));
        EXPECT_TRUE(window.captured);
    }
    // The mouse deltas stay as they were and just the buttons are released, so the freed cursor is
    // due to the buttons.
    input.held.clear();
    mode().FlyWithMouse();
    EXPECT_FALSE(window.captured) << "no button: the cursor comes back";
}

TEST_F(FlyCamera, LookingTurnsTheRigAtOnceWithThePitchHeldWithinAQuarterTurn)
{
    // At -0.5 degrees a pixel, 20 pixels turn the yaw to -10 degrees and -100 pixels raise the
    // pitch to 50.
    input.held = {Fly::LookModeAction};
    input.deltas = {{Fly::YawAction, 20.0f}, {Fly::PitchAction, -100.0f}};
    mode().FlyWithMouse();
    EXPECT_TRUE(window.captured);
    EXPECT_NEAR(Rig().orientation.GetYaw(), -10.0f, 1e-3f);
    EXPECT_NEAR(Rig().orientation.GetPitchDegrees(), 50.0f, 1e-3f);

    // This adds 100 degrees to the 50 already there; the sum of 150 is held at 90.
    input.deltas = {{Fly::PitchAction, -200.0f}};
    mode().FlyWithMouse();
    EXPECT_NEAR(Rig().orientation.GetPitchDegrees(), 90.0f, 1e-2f);
    EXPECT_EQ(Rig().position, Vector3f(0.0f, 0.0f, 0.0f)) << "looking does not move";
}

TEST_F(FlyCamera, SticksTurnAndMoveWithTheMoveNormalisedAboveUnitLength)
{
    // A full deflection for half a second turns by 0.75 radians, which is 1.5 radians a second,
    // towards negative yaw.
    input.values = {{Fly::YawRatioAction, 1.0f}};
    mode().FlyWithAnalog(0.5f);
    EXPECT_NEAR(Rig().orientation.GetYaw(), -0.75f * 57.29578f, 1e-3f);

    // The speed is 6 units a second over half a second. (3, 4) has length 5 and is cut to 1,
    // giving 3 units; (0.3, 0.4) has length 0.5 and keeps it, giving 1.5.
    const struct
    {
        float pan;
        float elevate;
        float distance;
    } cases[] = {{3.0f, 4.0f, 3.0f}, {0.3f, 0.4f, 1.5f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        Place({0.0f, 0.0f, 0.0f}, Math::Quaternion());
        input.values = {{Fly::PanRatioAction, c.pan}, {Fly::ElevateRatioAction, c.elevate}};
        mode().FlyWithAnalog(0.5f);
        EXPECT_NEAR(Rig().position.Length(), c.distance, 1e-4f) << c.pan;
        // Scaling must keep the direction, so x to y stays at 3 to 4. Without a move this would
        // divide zero by zero.
        if (c.distance > 0.0f)
        {
            EXPECT_NEAR(Rig().position.x / Rig().position.y, c.pan / c.elevate, 1e-4f);
        }
    }
}
}
