// The camera controllers with scripted input actions, options and ticks: the base's input reader
// (drag rates and their cap, the mouse-look start rules, the turn ramp, the pitch keys), its zoom
// run and the tutorial signal; the explore camera's tactical view, leader changes, panning and
// its drift back, the height fade, statistics and settling, through the game-mode controller's
// own controller and rig, a pinhole screen camera and the physics stand-in. The on-screen tests
// agree with the game-mode controller's answer.

#include "base/app/IPlatform.h"
#include "base/math/Angles.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/InterfaceServices.h"
#include "gamemodes/OnScreenTests.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "graphics/scene/PinholeCamera.h"
#include "tests/gamemodes/TestWindow.h"
#include "tests/gamemodes/camera/CameraPhysicsStandIn.h"
#include "tests/world/areas/PlayerWorldFixture.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace CameraControllerTestLocal
{
using GameLayerTest::Calls;
using Math::Vector3f;
using Base = CameraControllerBase;

// One frame at 60 frames a second. Many expected numbers below are worked out for this step, for
// example 20 units a second giving a third of a unit per frame.
constexpr float Frame60 = 1.0f / 60.0f;
// Degrees to radians: the expected pitch is worked out in degrees, while the rig holds its pitch
// in radians.
constexpr float Radians = 0.01745328f;

// Input that a test writes directly into the tables. An action that is missing from them reads as
// not held, or as zero, so a test sets just what it needs.
struct ScriptedInput final : Ydrin::IInputSystem
{
    bool IsActionActive(int32_t action) override { return held.count(action) != 0; }
    float GetActionValue(int32_t action) override { return Read(values, action); }
    float GetActionDelta(int32_t action) override { return Read(deltas, action); }
    // Only the cursor action has a place. Any other action answers -1, -1, which lies outside the
    // window.
    void GetActionPoint(int32_t action, int32_t& x, int32_t& y) override
    {
        x = action == CursorPositionAction ? cursorX : -1;
        y = action == CursorPositionAction ? cursorY : -1;
    }
    // Looks the action up without inserting it, so a query never changes what the test has
    // scripted.
    static float Read(const std::map<int32_t, float>& table, int32_t action)
    {
        const auto found = table.find(action);
        return found == table.end() ? 0.0f : found->second;
    }
    // Empties the three tables but leaves the cursor where it was; a test that moved the cursor
    // has to set it again itself.
    void Clear()
    {
        held.clear();
        values.clear();
        deltas.clear();
    }
    std::set<int32_t> held;
    std::map<int32_t, float> values;
    std::map<int32_t, float> deltas;
    // The cursor starts outside the window, so the screen edges do not pan in tests that never
    // place it.
    int32_t cursorX = -1;
    int32_t cursorY = -1;
};

using GameModesTest::Window;

// The base alone: the abstract operations answer nothing of their own.
class PlainController final : public CameraControllerBase
{
public:
    using CameraControllerBase::CameraControllerBase;
    void OnFollowTargetChanged(CCCreature*, CCCreature*) override {}
    const char16_t* GetName() const override { return u"plain"; }
    Vector3f GetFocusPoint() const override { return {0, 0, 0}; }
};

// The smallest object that the on-screen test for objects accepts: a placeable at a given point,
// shown from the start, with empty hostility and AI steps.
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

// Two sets of cameras are at hand: the explore camera and rig that belong to the running game-mode
// controller, reached through camera() and rig(), and a plain controller with its own rig for the
// behaviour of the base class alone.
class Cameras : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    // Has the game layer build the real game-mode controller; the cast in Modes() depends on this.
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [] { return std::make_unique<GameModeController>(); };
        return factories;
    }

    void SetUp() override
    {
        // The base set-up comes first, because rig() and camera() reach through the application's
        // game-mode controller, which must exist by then.
        GameLayerWithPlayerWorld::SetUp();
        Use(graphics, &input);
        rig().SetWorldQuery(&scenery);
        rig().SetGameModeOverride(GameModeNumber::Explore);
        camera().SetInputOptions(&options);
        camera().SetScreenCamera(&screen);
        camera().SetGameModeOverride(GameModeNumber::Explore);
        plain.SetInputOptions(&options);
        // Cleared last, so that calls recorded during set-up do not show up in the lists that the
        // tests compare.
        Calls().clear();
    }

    void TearDown() override
    {
        // The game-mode controller belongs to the application, while the screen camera and the
        // scenery belong to this fixture. Its pointers to them are taken back before anything is
        // destroyed.
        camera().SetScreenCamera(nullptr);
        rig().SetWorldQuery(nullptr);
        placed.clear();
        // Creatures are looked up again by id instead of being kept as pointers. If one is already
        // gone and the lookup gives null, the delete does nothing.
        for (const ObjectId id : made)
            delete CCCreature::Find(id);
        GameLayerWithPlayerWorld::TearDown();
    }

    // The static cast holds because Factories() makes exactly this type.
    GameModeController& Modes() { return static_cast<GameModeController&>(*app->GetGameModeController()); }
    GameCamera& rig() { return Modes().GetCameraRig(); }
    CameraControllerExplore& camera() { return Modes().GetExploreCameraController(); }

    // The creature is allocated here and the fixture owns it through its id in made; TearDown
    // deletes it, so a test must not.
    CCCreature& MakeCreature(const Vector3f& at)
    {
        auto* creature = new CCCreature(InvalidObjectId);
        creature->SetPosition(at, true);
        made.push_back(creature->GetId());
        return *creature;
    }

    // The party in that order; the first leads and is the player's creature.
    std::vector<CCCreature*> MakeParty(const std::vector<Vector3f>& positions)
    {
        CCParty* party = app->GetPlayer()->CreateParty(InvalidObjectId);
        std::vector<CCCreature*> members;
        for (const Vector3f& at : positions)
        {
            members.push_back(&MakeCreature(at));
            party->AddActiveMember(members.back()->GetId());
        }
        // Needs at least one position, since front() of an empty list is undefined.
        app->GetPlayer()->SetPlayerObjectId(members.front()->GetId());
        return members;
    }

    // The screen camera looks from the rig's pose through the window.
    void Look()
    {
        // Copies the pose by value, so the screen camera stays behind when the rig moves until the
        // next Look().
        screen.position = rig().position;
        screen.orientation = rig().orientation;
        screen.fieldOfViewDegrees = rig().fov;
        screen.viewportWidth = 800;
        screen.viewportHeight = 600;
    }

    // A frame of the explore family: the controller, then the rig.
    void Step(float seconds, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The order matters: the controller tells the rig where to go, the rig moves, and then
            // the screen camera takes the new pose. The controller's on-screen checks in a frame
            // therefore see the view of the frame before.
            camera().Update(seconds);
            rig().Update(seconds);
            Look();
        }
    }

    // The leader followed and the camera settled behind it at the zoom value.
    void Start(CCCreature& leader, float zoom)
    {
        // The zoom is set before the camera is activated, so the first frame already works with
        // it. After the second frame the controller has run once with a screen camera that matches
        // the rig.
        camera().zoomValue = zoom;
        camera().SetFollowedCreature(leader.GetId());
        camera().Activate();
        Step(Frame60, 2);
    }

    // Runs the plain controller's input reader for one frame and returns the pitch; yaw and zoom
    // come back through the optional pointers. It does not call Update, so neither the rig nor the
    // zoom value is stepped.
    float Read(float* yawOut = nullptr, float* zoomOut = nullptr, float seconds = Frame60)
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        float zoom = 0.0f;
        plain.ReadCameraInput(yaw, pitch, zoom, seconds);
        if (yawOut)
            *yawOut = yaw;
        if (zoomOut)
            *zoomOut = zoom;
        return pitch;
    }

    ScriptedInput input;
    Window window;
    CameraInputOptions options;
    CameraTestSupport::PhysicsStandIn scenery;
    Graphics::PinholeCamera screen;
    // Must stay declared before the controller below, which takes a reference to it: members are
    // built in the order of declaration and destroyed in reverse.
    GameCamera plainRig;
    PlainController plain{plainRig};
    std::vector<ObjectId> made;
    // Held by pointer, so an object keeps its address when the list grows.
    std::vector<std::unique_ptr<Placed>> placed;
};

// --- the pinhole and the on-screen tests -----------------------------------------------------------

TEST(PinholeCamera, ProjectsAndCastsRaysAsAnExactPinhole)
{
    Graphics::PinholeCamera camera;
    camera.fieldOfViewDegrees = 90.0f;
    camera.viewportWidth = 800;
    camera.viewportHeight = 600;
    // Looking along +Y: the focal length is 300 pixels.
    struct Case
    {
        Vector3f point;
        bool inFront;
        int32_t x;
        int32_t y;
    };
    // With a focal length of 300, the point (-2, 5, -1) lands at 400 - 300 x 2 / 5 = 280 across
    // and 300 + 300 x 1 / 5 = 360 down, since screen y grows downward. A point at depth zero, such
    // as (3, 0, 0), counts as not in front.
    const Case cases[] = {
        {{0, 10, 0}, true, 400, 300}, {{1, 10, 0}, true, 430, 300}, {{0, 10, 1}, true, 400, 270},
        {{-2, 5, -1}, true, 280, 360}, {{0, -10, 0}, false, 0, 0}, {{3, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_EQ(camera.Project(c.point, x, y), c.inFront) << c.point.x << "," << c.point.y << "," << c.point.z;
        // A point that is not in front has no pixel, so there is nothing to compare or to cast
        // back.
        if (!c.inFront)
            continue;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        Vector3f origin;
        Vector3f direction;
        // The way back: the ray through the projected pixel has to point at the original point.
        // The chosen points fall on whole pixels, so no rounding error enters.
        ASSERT_TRUE(camera.ScreenRay(static_cast<float>(x), static_cast<float>(y), origin, direction));
        const Vector3f expected = Vector3f::Normalize(c.point - camera.position);
        EXPECT_NEAR(direction.x, expected.x, 1e-5f);
        EXPECT_NEAR(direction.z, expected.z, 1e-5f);
    }
    Graphics::PinholeCamera empty;
    int32_t x = 0;
    int32_t y = 0;
    Vector3f origin;
    Vector3f direction;
    EXPECT_FALSE(empty.Project({0, 10, 0}, x, y)) << "no viewport, no image";
    EXPECT_FALSE(empty.ScreenRay(0.0f, 0.0f, origin, direction));
}

TEST_F(Cameras, TheControllersOnScreenAnswerAgreesWithTheObjectTestAtTheWindowEdges)
{
    // One full frame is needed for the controller to enter the explore mode and have an active
    // camera pose.
    Frame(Frame60);
    ASSERT_EQ(Modes().GetCurrentGameMode(), GameModeNumber::Explore);
    const CameraPose* pose = Modes().GetActiveCamera();
    ASSERT_NE(pose, nullptr);
    Graphics::PinholeCamera active;
    ASSERT_TRUE(OnScreen::GetActiveCamera(active));
    EXPECT_EQ(active.position, pose->position);
    EXPECT_EQ(active.viewportWidth, 800);

    // Points 10 units out along the rays through pixels (or behind the camera).
    struct Case
    {
        float x;
        float y;
        bool behind;
        bool shows;
    };
    // The pixels lie half a pixel inside or outside each edge, so a small rounding error cannot
    // move a point across. The last case uses the centre pixel, where only the depth can rule the
    // point out.
    const Case cases[] = {
        {400.0f, 300.0f, false, true}, {0.5f, 300.0f, false, true},    {-0.5f, 300.0f, false, false},
        {799.5f, 300.0f, false, true}, {800.5f, 300.0f, false, false}, {400.0f, 0.5f, false, true},
        {400.0f, -0.5f, false, false}, {400.0f, 599.5f, false, true},  {400.0f, 600.5f, false, false},
        {400.0f, 300.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Vector3f origin;
        Vector3f direction;
        ASSERT_TRUE(active.ScreenRay(c.x, c.y, origin, direction));
        // A negative distance puts the point on the same line but behind the camera. A projection
        // that ignored the sign of the depth would still place it at the centre of the window.
        const Vector3f point = origin + direction * (c.behind ? -10.0f : 10.0f);
        placed.push_back(std::make_unique<Placed>(point));
        // The same point is asked about in two ways, as a bare position through the controller and
        // as an object through the on-screen test; both must give the same answer.
        EXPECT_EQ(Modes().IsOnScreen(point), c.shows);
        EXPECT_EQ(OnScreen::IsObjectOnScreen(*placed.back(), nullptr, 0, 0), c.shows);
    }
    // A margin narrows the window on both sides.
    Vector3f origin;
    Vector3f direction;
    // Pixel 20.5 lies between the two margins tried below: a margin of 20 still leaves it inside,
    // one of 21 cuts it off.
    ASSERT_TRUE(active.ScreenRay(20.5f, 300.0f, origin, direction));
    const Placed near(origin + direction * 10.0f);
    EXPECT_TRUE(OnScreen::IsObjectOnScreen(near, nullptr, 20, 0));
    EXPECT_FALSE(OnScreen::IsObjectOnScreen(near, nullptr, 21, 0));
}

// --- the base's input --------------------------------------------------------------------------

TEST_F(Cameras, MouseLookDragRatesFollowTheFrameTimeAndAreCapped)
{
    // Without a travel delay the first Read already drags, so each case can check its rate after a
    // single call.
    options.delayLookPixels = 0;
    input.held = {Base::ControlModeAction, Base::SuppressZoomAction};
    struct Case
    {
        float dx;
        float dy;
        float seconds;
        float sensitivity;
        float yaw;
        float pitch;
    };
    // The deltas are pixels moved in one frame, turned into a rate by dividing by the frame time.
    // In the capped case 1000 pixels would give 1000 x 0.04 x 0.05 x 60 = 120, which is cut to 20;
    // the last row shows the same limit for negative values and for pitch.
    const Case cases[] = {
        {10, 0, Frame60, 1.0f, 1.2f, 0.0f},        // 10 x 0.04 x 0.05 x 60
        {10, 0, 1.0f / 30.0f, 1.0f, 0.6f, 0.0f},   // half the rate at half the frame rate
        {10, -5, Frame60, 2.0f, 2.4f, -1.2f},      // sensitivity doubles both
        {1000, 0, Frame60, 1.0f, 20.0f, 0.0f},     // capped
        {-1000, 1000, Frame60, 1.0f, -20.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dx);
        options.mouseSensitivity = c.sensitivity;
        input.deltas = {{Base::ModeYawAction, c.dx}, {Base::ModePitchAction, c.dy}};
        float yaw = 0.0f;
        const float pitch = Read(&yaw, nullptr, c.seconds);
        EXPECT_NEAR(yaw, c.yaw, 1e-4f);
        EXPECT_NEAR(pitch, c.pitch, 1e-4f);
        EXPECT_EQ(plain.dragging, 1);
    }
    EXPECT_EQ(plainRig.yawFollowDelay, -1.0f) << "mouse-look stops the yaw follow";
    EXPECT_GT(window.locks, 0) << "the cursor is captured while looking";
}

TEST_F(Cameras, MouseLookStartsByTravelOrTimeOrAtOnce)
{
    struct Case
    {
        const char* name;
        float delaySeconds;
        int32_t delayPixels;
        std::set<int32_t> held;
        float travelPerFrame;
        float seconds;
        int startsAtFrame;
    };
    // Travel adds up over the frames and must go past the limit, not just reach it: 10, 20 and 30
    // do not start a look, 40 does. Likewise 0.2 and 0.4 seconds are too short and 0.6 is enough.
    // The last two rows have both delays set, yet start in the first frame.
    const Case cases[] = {
        {"travel rule", 0.0f, 30, {Base::ControlModeAction}, 10.0f, Frame60, 4},  // 40 leaves -30..30
        {"travel either way", 0.0f, 30, {Base::ControlModeAction}, -16.0f, Frame60, 2},
        {"time rule", 0.5f, 0, {Base::ControlModeAction}, 0.0f, 0.2f, 3},  // 0.6 s exceeds 0.5
        {"no rule", 0.0f, 0, {Base::ControlModeAction}, 0.0f, Frame60, 1},
        {"pan mode", 0.5f, 30, {Base::PanModeAction}, 0.0f, Frame60, 1},
        {"look and run", 0.5f, 30, {Base::ControlModeAction, Base::LookAndRunForwardAction}, 0.0f, Frame60, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Ends the drag left over from the case before. The travel and time counters are not reset
        // here; the controller clears them when a look starts, as the checks at the end of each
        // case confirm.
        plain.dragging = 0;
        options.delayLookSeconds = c.delaySeconds;
        options.delayLookPixels = c.delayPixels;
        input.held = c.held;
        input.deltas = {{Base::ModeYawAction, c.travelPerFrame}};
        int started = 0;
        // Stops at the first frame that drags. If none of the five does, started stays 0 and
        // matches no expected frame.
        for (int frame = 1; frame <= 5 && !started; ++frame)
        {
            Read(nullptr, nullptr, c.seconds);
            if (plain.dragging == 1)
                started = frame;
        }
        EXPECT_EQ(started, c.startsAtFrame);
        EXPECT_EQ(plain.dragTravel, 0);
        EXPECT_EQ(plain.dragSeconds, 0.0f);
    }
    // Letting go ends mouse-look and shows the cursor again.
    const int unlocks = window.unlocks;
    input.held.clear();
    Read();
    EXPECT_EQ(plain.dragging, 0);
    EXPECT_EQ(window.unlocks, unlocks + 1);
}

TEST_F(Cameras, TurnKeysRampAndPitchKeysStepPerFrame)
{
    input.held = {Base::TurnRightAction};
    std::vector<float> ramp;
    // The ramp gains 3 / 60 = 0.05 a frame: entry 17 is 0.1 + 17 x 0.05 = 0.95 and entry 18
    // reaches 1. Entry 19 is one frame later, so it also shows that the ramp stops at 1.
    for (int frame = 0; frame < 20; ++frame)
    {
        float yaw = 0.0f;
        Read(&yaw);
        ramp.push_back(yaw);
    }
    EXPECT_FLOAT_EQ(ramp.front(), 0.1f) << "a turn starts at 0.1";
    EXPECT_NEAR(ramp[17], 0.95f, 1e-4f) << "3 per second";
    EXPECT_FLOAT_EQ(ramp[19], 1.0f) << "full speed after 0.3 s";
    // Goes straight from full speed right to 0.1 left; the old ramp is dropped, not run down
    // through zero.
    input.held = {Base::TurnLeftAction};
    float yaw = 0.0f;
    Read(&yaw);
    EXPECT_FLOAT_EQ(yaw, -0.1f) << "the other way starts over";
    input.held.clear();
    Read(&yaw);
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(plain.turnRamp, 0.0f);

    // Three very different frame times have to give the same 0.4, because a pitch key is a fixed
    // step per frame and is not scaled by time.
    for (const float seconds : {Frame60, 0.1f, 0.5f})
    {
        input.held = {Base::IncreasePitchAction};
        EXPECT_FLOAT_EQ(Read(nullptr, nullptr, seconds), 0.4f);
        input.held = {Base::DecreasePitchAction};
        EXPECT_FLOAT_EQ(Read(nullptr, nullptr, seconds), -0.4f);
        options.invertY = true;
        EXPECT_FLOAT_EQ(Read(nullptr, nullptr, seconds), -0.4f) << "the keys are not inverted";
        options.invertY = false;
    }
}

TEST_F(Cameras, ZoomInputCommandsAndTheScreenEdges)
{
    float zoom = 0.0f;
    input.held = {Base::ZoomInAction};
    Read(nullptr, &zoom, 0.1f);
    EXPECT_FLOAT_EQ(zoom, 1.0f) << "2 x 0.1 x 5";
    plain.AddZoomOutStep();
    input.held.clear();
    Read(nullptr, &zoom);
    EXPECT_FLOAT_EQ(zoom, -1.0f) << "a wheel step is the zoom command";
    // 0.125 x 4 = 0.5. The wheel step from before must not count a second time, or the result
    // would be -0.5.
    input.values = {{Base::ZoomAxisAction, 0.5f}};
    Read(nullptr, &zoom);
    EXPECT_FLOAT_EQ(zoom, 0.5f) << "an axis: 0.5 cubed x 4";
    input.Clear();

    // The edges pan by the cursor's place in the 800 x 600 window.
    struct Case
    {
        int32_t x;
        int32_t y;
        bool active;
        float panX;
        float panY;
    };
    // Only the outermost row or column of pixels pans, so x = 1 does nothing, and neither does a
    // cursor outside the window at -1. The top edge pans with +1 and the bottom with -1; a corner
    // pans both ways at once.
    const Case cases[] = {
        {0, 300, true, -1, 0}, {799, 300, true, 1, 0}, {400, 0, true, 0, 1},   {400, 599, true, 0, -1},
        {0, 0, true, -1, 1},   {400, 300, false, 0, 0}, {1, 300, false, 0, 0}, {-1, 300, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        input.cursorX = c.x;
        input.cursorY = c.y;
        float yaw = 0.0f;
        float pitch = 0.0f;
        // Starts at a value the reader never gives, so the zeros expected in the inactive cases
        // must have been written by the call.
        float panX = 9.0f;
        float panY = 9.0f;
        bool active = false;
        plain.ReadCameraInput(yaw, pitch, zoom, Frame60, &panX, &panY, &active);
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(panX, c.panX);
        EXPECT_EQ(panY, c.panY);
    }
}

TEST_F(Cameras, ZoomRunsToABoundAndSignalsTheTutorialAtTheInnermost)
{
    struct Case
    {
        float start;
        float target;
        float end;
        int frames;
    };
    // 1 per second whatever the target; the run ends only at a bound.
    const Case cases[] = {{0.0f, 0.3f, 1.0f, 5}, {0.0f, -0.9f, -1.0f, 5}, {0.5f, 0.6f, 1.0f, 3}, {0.5f, 0.4f, -1.0f, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        plain.zoomValue = c.start;
        plain.zoomTarget = c.target;
        for (int frame = 0; frame + 1 < c.frames; ++frame)
            plain.Update(0.25f);
        EXPECT_NE(plain.zoomTarget, Base::NoZoomTarget) << "still running";
        plain.Update(0.25f);
        EXPECT_FLOAT_EQ(plain.zoomValue, c.end);
        EXPECT_EQ(plain.zoomTarget, Base::NoZoomTarget);
        EXPECT_FLOAT_EQ(plainRig.zoom, plain.GetZoomFraction());
    }

    // The runs above also reached the innermost zoom, so whatever they recorded is dropped first.
    Calls().clear();
    plain.zoomValue = 1.0f;
    // The zoom is already at its innermost, so a further step cannot change it, yet each step
    // signals again: two steps, two signals.
    for (int i = 0; i < 2; ++i)
    {
        plain.AddZoomInStep();
        plain.Update(Frame60);
    }
    plain.zoomValue = 0.0f;
    plain.AddZoomOutStep();
    plain.Update(Frame60);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"signal 1065", "signal 1065"})) << "zooming out signals nothing";
    EXPECT_FLOAT_EQ(plain.zoomValue, -0.4f);
}

TEST_F(Cameras, TheLookHeightEasesToTheHeadAndTheYawTurnsBehind)
{
    CCCreature& hero = MakeCreature({5, 5, 0});
    hero.SetFacingDegrees(90.0f);
    plain.SetFollowedCreature(hero.GetId());
    const float head = hero.GetHeadHeight(false);
    ASSERT_GT(head, 0.0f);
    plain.UpdateLookHeight(0.015f);
    EXPECT_NEAR(plain.lookHeight, head * 0.1f, 1e-5f) << "0.015 / 0.15 of the way";
    // A whole second is far more than the 0.15 needed, so the height has to stop at the head and
    // not overshoot.
    plain.UpdateLookHeight(1.0f);
    EXPECT_FLOAT_EQ(plain.lookHeight, head);

    plain.SnapBehindFollowed();
    const Vector3f facing(hero.GetFacing().x, hero.GetFacing().y, 0.0f);
    // A pitch of a quarter turn makes the orbit offset level, so it can be compared directly with
    // the flat facing, and the distance of 10 gives the expected position without a vertical part.
    plain.zoom0Distance = 10.0f;
    plainRig.pitch = 1.5707964f;
    const Vector3f behind = Vector3f::Normalize(plain.GetOrbitOffset());
    EXPECT_NEAR(Math::Dot(behind, Vector3f::Normalize(facing)), -1.0f, 1e-4f);
    EXPECT_NEAR(Vector3f::Distance(plain.GetDesiredCameraPosition(), Vector3f(5, 5, head) - facing * 10.0f), 0.0f,
                1e-3f);
}

// --- the explore camera --------------------------------------------------------------------

TEST_F(Cameras, ZoomingOutEntersTheTacticalViewWithPitchAndFieldOfViewInStepWithTheRig)
{
    std::vector<CCCreature*> party = MakeParty({{0, 0, 0}});
    Start(*party[0], 1.0f);
    Step(Frame60, 10);
    // Just below the threshold of 0.5, which is enough to start the tactical view; from there the
    // zoom runs on by itself.
    camera().zoomValue = 0.45f;
    std::vector<float> fovs;
    float saved = CameraControllerExplore::NoSavedPitch;
    // The limit of 120 frames keeps the loop from running forever if the rig never reaches its
    // outermost zoom.
    for (int frame = 0; frame < 120 && rig().zoom > 0.0f; ++frame)
    {
        // Step() is not used, because the checks have to sit between the two updates: the
        // controller has worked from the rig's present zoom, and the rig's own update would then
        // change it.
        camera().Update(Frame60);
        // The rig's zoom fraction z stands for the value 2z - 1; the blend runs from the threshold to -1.
        const float v = 2.0f * rig().zoom - 1.0f;
        if (v < 0.5f && v > -1.0f)
        {
            EXPECT_EQ(camera().viewState, 1);
            EXPECT_FLOAT_EQ(camera().zoomValue, -1.0f) << "the zoom runs on to the outermost";
            // The pitch saved on entry is taken from the first blended frame, and the later frames
            // are checked against that same value.
            if (saved == CameraControllerExplore::NoSavedPitch)
                saved = camera().savedPitch;
            // The blend is 0 at the threshold and 1 at the outermost zoom. Half way, at v = -0.25,
            // b is 1 - 0.75 / 1.5 = 0.5 and the field of view is 30 + 21.25 = 51.25 degrees.
            const float b = 1.0f - (v + 1.0f) / 1.5f;
            EXPECT_NEAR(rig().fov, (1 - b) * 60.0f + b * 42.5f, 1e-3f);
            EXPECT_NEAR(rig().pitch, ((1 - b) * saved + b * 45.0f) * Radians, 1e-4f);
            fovs.push_back(rig().fov);
        }
        rig().Update(Frame60);
        Look();
    }
    // Guards against a loop that passed without checking a single blended frame.
    ASSERT_GT(fovs.size(), 3u);
    // Sorted when read backward means never rising when read forward; equal neighbours are
    // allowed.
    EXPECT_TRUE(std::is_sorted(fovs.rbegin(), fovs.rend())) << "the view narrows as the rig zooms out";
    Step(Frame60, 30);
    EXPECT_EQ(rig().zoom, 0.0f);
    EXPECT_FLOAT_EQ(rig().fov, 42.5f);
    EXPECT_EQ(camera().savedPitch, CameraControllerExplore::NoSavedPitch);
    EXPECT_NEAR(camera().tacticalPitch, 85.0f, 1e-3f);
    EXPECT_EQ(rig().collisionMode, 3) << "outdoors at the outermost zoom the rig reports overlaps";
    EXPECT_TRUE(camera().IsTacticalView());
    EXPECT_TRUE(camera().ShowsPanCursor());
}

TEST_F(Cameras, ATacticalViewInsideGeometryIsRefusedUntilItClears)
{
    std::vector<CCCreature*> party = MakeParty({{0, 0, 0}});
    Start(*party[0], 1.0f);
    Step(Frame60, 10);
    // The sphere sits exactly where the rig would stand when zoomed out, so the place the tactical
    // view needs is taken.
    scenery.AddSphere(rig().GetZoomOutPosition(), 1.0f);
    for (int frame = 0; frame < 12; ++frame)
    {
        camera().AddZoomOutStep();
        Step(Frame60);
    }
    EXPECT_FLOAT_EQ(camera().zoomValue, 0.5f) << "held at the threshold";
    EXPECT_EQ(camera().viewState, 0);

    // With the scenery empty, one more step of the same kind is enough; the remaining frames let
    // the zoom run to its end without further input.
    scenery.shapes.clear();
    camera().AddZoomOutStep();
    Step(Frame60, 60);
    EXPECT_FLOAT_EQ(camera().zoomValue, -1.0f);
    EXPECT_EQ(camera().viewState, 1);
}

TEST_F(Cameras, LeaderChangesEaseWithinFifteenUnitsAndJumpBeyond)
{
    std::vector<CCCreature*> party = MakeParty({{0, 0, 0}});
    Start(*party[0], 1.0f);
    struct Case
    {
        float distance;
        bool eased;
        float seconds;
    };
    // The nearer leader gets the longer time: 0.4 seconds for 5 units against 0.3 for 10.
    const Case cases[] = {{10.0f, true, 0.3f}, {5.0f, true, 0.4f}, {20.0f, false, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // Going back to the first leader may itself start a transition, so both are stopped and
        // one frame lets the focus settle there before the change under test.
        camera().SetFollowedCreature(party[0]->GetId());
        camera().leaderTransition.Stop();
        camera().heightTransition.Stop();
        Step(Frame60);
        CCCreature& next = MakeCreature({c.distance, 0, 0});
        camera().SetFollowedCreature(next.GetId());
        // Whether to ease is decided in the call that changes the leader, before any update.
        EXPECT_EQ(camera().leaderTransition.active, c.eased);
        if (!c.eased)
        {
            Step(Frame60);
            EXPECT_EQ(camera().GetFocusPoint(), next.GetPositionValue()) << "the focus jumps";
            continue;
        }
        EXPECT_FLOAT_EQ(camera().leaderTransition.duration, c.seconds);
        camera().Update(c.seconds / 2.0f);
        EXPECT_NEAR(camera().GetFocusPoint().x, c.distance / 2.0f, 1e-3f) << "half way at half time";
        EXPECT_FALSE(rig().releaseEnabled) << "no release while the focus eases";
        // The two halves add up to the full duration, and reaching it already ends the transition.
        // The focus is then exactly the creature's position, with no rounding left from the blend.
        camera().Update(c.seconds / 2.0f);
        EXPECT_FALSE(camera().leaderTransition.active);
        EXPECT_EQ(camera().GetFocusPoint(), next.GetPositionValue());
    }
}

TEST_F(Cameras, KeyboardPanningStopsWhenThePartyWouldLeaveTheScreenOrTheCameraMeetsGeometry)
{
    std::vector<CCCreature*> party = MakeParty({{0, 0, 0}, {1, 1, 0}});
    Start(*party[0], -1.0f);
    Step(Frame60, 30);
    // The tests that follow rely on the tactical view, with the party in sight at the start.
    ASSERT_EQ(camera().viewState, 1);
    ASSERT_TRUE(camera().IsPartyOnScreen(*party[0], camera().BuildPartyList(), nullptr));

    input.held = {Base::PanRightAction};
    Step(Frame60);
    EXPECT_NEAR(Vector3f::Distance(camera().panOffset, camera().panRight * (20.0f * Frame60)), 0.0f, 1e-4f)
        << "20 units per second to the camera's right";
    // Three seconds at 20 units a second would carry the camera 60 units, so the bound of 20 below
    // can hold only if the party check stopped it.
    Step(Frame60, 180);
    const Vector3f stopped = camera().panOffset;
    // The key is still held here; the offset must stay exactly the same and not creep or jitter at
    // the limit.
    Step(Frame60, 10);
    EXPECT_EQ(camera().panOffset, stopped) << "no further once the party would leave";
    EXPECT_GT(stopped.Length(), 3.0f);
    EXPECT_LT(stopped.Length(), 20.0f);
    EXPECT_TRUE(camera().IsPartyOnScreen(*party[0], camera().BuildPartyList(), nullptr));

    // Back at the party, a wall 3 units to the camera's right stops the camera short of it.
    input.held.clear();
    camera().panOffset = {0, 0, 0};
    // Gives the rig time to follow the offset back, since its position is used to place the wall.
    Step(Frame60, 5);
    // The wall's near side is 3 - 0.5 = 2.5 units away. The camera's own sphere has to stop before
    // that, hence the upper bound of 2.3, while the lower bound of 1.5 shows that it did move.
    scenery.AddSphere(rig().position + camera().panRight * 3.0f, 0.5f);
    input.held = {Base::PanRightAction};
    Step(Frame60, 60);
    const float reached = Math::Dot(camera().panOffset, camera().panRight);
    EXPECT_GT(reached, 1.5f);
    EXPECT_LT(reached, 2.3f) << "the camera's sphere keeps out of the wall";
}

TEST_F(Cameras, AnOffScreenPartyDrawsTheFocusBackFasterEverySecond)
{
    std::vector<CCCreature*> party = MakeParty({{0, 0, 0}});
    Start(*party[0], -1.0f);
    Step(Frame60, 30);
    // The focus and the view 60 units to the right of the party, as a pan and a walk can leave it.
    const Vector3f right = camera().panRight;
    camera().panOffset = right * 60.0f;
    // The offset, the focus and the view are shifted by the same amount, so they still agree with
    // each other while the party is left out of sight.
    camera().focusPoint += right * 60.0f;
    screen.position += right * 60.0f;
    const std::vector<CameraControllerExplore::PartyEntry> members = camera().BuildPartyList();
    ASSERT_FALSE(camera().IsPartyOnScreen(*party[0], members, nullptr));
    float last = Math::Dot(camera().panOffset, right);
    for (int frame = 1; frame <= 30; ++frame)
    {
        // Only the pan is updated; the screen camera stays put, so the party remains off screen
        // for all 30 frames and the speed keeps growing.
        camera().UpdatePan(Frame60, *party[0], members);
        EXPECT_NEAR(camera().panReturnSpeed, 30.0f * Frame60 * static_cast<float>(frame), 1e-3f);
        const float now = Math::Dot(camera().panOffset, right);
        EXPECT_LT(now, last) << "toward the nearest member";
        last = now;
    }
    // The speed grows by 0.5 a frame, so frame n moves n x 0.5 / 60. The numbers 1 to 30 add up to
    // 465, which makes 3.875 units in all and leaves 56.125.
    EXPECT_NEAR(last, 60.0f - 30.0f * Frame60 * Frame60 * 465.0f, 1e-2f) << "the sum of the growing steps";
    // Once the party shows again the return brakes at 900 a second.
    screen.position -= right * 60.0f;
    // After 30 frames the speed is 15, and braking takes off 900 / 60 = 15 in one frame, so a
    // single update brings it to zero.
    camera().UpdatePan(Frame60, *party[0], members);
    EXPECT_EQ(camera().panReturnSpeed, 0.0f);
}

TEST_F(Cameras, DragsAlongOrAwayFromTheGroundChangeNoOffset)
{
    std::vector<CCCreature*> party = MakeParty({{0, 0, 0}});
    CCCreature& leader = *party[0];
    camera().SetFollowedCreature(leader.GetId());
    // Set by hand to the leader's own place, because PanStep is called directly here and no camera
    // update has run to fill them in.
    camera().focusPoint = {0, 0, 0};
    camera().lastLeaderPosition = {0, 0, 0};
    screen.viewportWidth = 800;
    screen.viewportHeight = 600;
    screen.fieldOfViewDegrees = 60.0f;
    struct Case
    {
        const char* name;
        float height;
        float elevation;
        int32_t cursorY;
        bool moves;
    };
    // In the first case the camera is 10 units back and 5 up, and a slope of 26.565 degrees falls
    // 5 in 10, so the centre ray meets the ground at the leader. In the second the ray runs within
    // the ground plane. In the third the camera is below the ground and the ray points further
    // down, so the plane lies behind it.
    const Case cases[] = {
        {"looking down at the ground", 5.0f, -26.565f, 300, true},
        {"level with the ground", 0.0f, 0.0f, 300, false},
        {"the ground behind the ray", -5.0f, 0.0f, 400, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        screen.position = {0, -10, c.height};
        screen.orientation = Math::QuaternionFromEulerDegrees(0.0f, c.elevation, 0.0f);
        camera().dragOffset = {0, 0, 0};
        camera().panOffset = {0, 0, 0};
        // Each case must set its own anchor; one left from the case before would be measured
        // against a different view.
        camera().ClearDragAnchor();
        input.cursorX = 400;
        input.cursorY = c.cursorY;
        camera().PanStep(Frame60, -5.0f, 0.0f, false, leader, camera().BuildPartyList());
        const Vector3f& drag = camera().dragOffset;
        // A ray parallel to the ground invites a division by zero, which would spread infinities
        // or NaN into the offsets and from there into the camera.
        EXPECT_TRUE(std::isfinite(drag.x) && std::isfinite(drag.y) && std::isfinite(drag.z));
        EXPECT_TRUE(std::isfinite(camera().panOffset.x));
        EXPECT_EQ(drag.Length() > 0.01f, c.moves);
        // The anchor is set even when the ray gives no usable ground point and the offset stays
        // unchanged.
        EXPECT_TRUE(camera().HasDragAnchor());
    }
}

TEST_F(Cameras, TheHeightFadeFollowsTheCameraAboveTheFocus)
{
    struct Limit
    {
        bool indoor;
        int32_t distanceClass;
        float limit;
    };
    // Indoors the limit follows the distance class, and a class above 2 gets the same 5.5 as class
    // 2. Outdoors it is 5.5 even for class 0, which indoors gives 3.
    const Limit limits[] = {{true, 0, 3.0f}, {true, 1, 4.0f}, {true, 2, 5.5f}, {true, 7, 5.5f}, {false, 0, 5.5f}};
    for (const Limit& l : limits)
        EXPECT_EQ(CameraControllerExplore::HeightLimitFor(l.indoor, l.distanceClass), l.limit);

    camera().focusPoint = {0, 0, 0};
    camera().heightLimit = 3.0f;
    // A reference to the live fader, so the checks after each update see its new target and
    // duration.
    const Math::Fader& fade = Modes().GetSceneFade();
    // The height of 3.9 lies between the two limits used here: above 3, which fades the scene out,
    // and below 4, which brings it back.
    rig().position = {0, 0, 3.9f};
    camera().UpdateHeightFade(false);
    EXPECT_TRUE(camera().IsAboveHeightLimit());
    EXPECT_EQ(fade.target, 0.0f);
    EXPECT_FLOAT_EQ(fade.duration, 0.2f);
    EXPECT_TRUE(camera().heightFadeOn);
    rig().position = {0, 0, 3.9f};
    camera().heightLimit = 4.0f;
    camera().UpdateHeightFade(false);
    EXPECT_EQ(fade.target, 1.0f) << "a higher limit clears the scene";
    EXPECT_FALSE(camera().heightFadeOn);
    camera().UpdateHeightFade(true);
    EXPECT_EQ(fade.duration, 0.0f) << "forced: at once";
    EXPECT_TRUE(Modes().HasSceneFadeChanged());
}

TEST_F(Cameras, StatisticsAreSentOnceFromTheirSamples)
{
    camera().SendStatistics();
    EXPECT_TRUE(Calls().empty()) << "nothing without samples";
    struct Sample
    {
        int32_t mode;
        float zoom;
    };
    const Sample samples[] = {{0, 0.5f}, {1, 0.3f}, {0, -1.0f}, {3, 1.0f}};
    for (const Sample& s : samples)
    {
        camera().SetGameModeOverride(s.mode);
        camera().zoomValue = s.zoom;
        // One call of 0.6 seconds is short of a second and the next one passes it, so each pair
        // gives one sample.
        camera().SampleStatistics(0.6f);
        camera().SampleStatistics(0.6f);
    }
    EXPECT_EQ(camera().allSamples, 3) << "the GUI mode's second is not counted";
    camera().SendStatistics();
    // The first figure is the mean zoom of the samples that were not fully zoomed out, (0.5 + 0.3)
    // / 2 = 0.4. The second is the share of samples at the outermost zoom, 1 of 3 or 33.3 percent.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"telemetry GAME/GCMD 0.4000", "telemetry GAME/GCTP 33.3"}));
    // Sending also resets the counts and the sum, so the second call below finds no samples and
    // stays silent.
    EXPECT_EQ(camera().allSamples + camera().zoomSamples + camera().zoomedOutSamples, 0);
    EXPECT_EQ(camera().zoomSum, 0.0f);
    Calls().clear();
    camera().SendStatistics();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Cameras, SettlingLeavesTheRigBehindThePlayersCreatureInOneCall)
{
    std::vector<CCCreature*> party = MakeParty({{5, 5, 0}});
    party[0]->SetFacingDegrees(0.0f);
    // No frame runs between this call and the checks, so the camera and the rig must both be in
    // place when it returns.
    Modes().SettleCamera();
    const Vector3f facing(party[0]->GetFacing().x, party[0]->GetFacing().y, 0.0f);
    EXPECT_EQ(camera().followedCreatureId, party[0]->GetId());
    EXPECT_EQ(camera().GetFocusPoint(), Vector3f(5, 5, 0));
    const Vector3f away = rig().position - camera().GetFocusPoint();
    // The camera also stands above the focus; the height is left out so that only the direction on
    // the ground is compared, and -1 means straight behind.
    EXPECT_NEAR(Math::Dot(Vector3f::Normalize(Vector3f(away.x, away.y, 0)), Vector3f::Normalize(facing)), -1.0f, 1e-3f);
    EXPECT_NEAR(Vector3f::Distance(rig().position, rig().rigPosition), 0.0f, 1e-4f);
    // The distance ignores height: from (5, 5) to (8, 9) is 3 and 4, so 5, although the point is
    // 30 units up.
    EXPECT_NEAR(Modes().DistanceFromCameraPivot({8, 9, 30}), 5.0f, 1e-4f);
    const float before = rig().position.x;
    Step(Frame60);
    EXPECT_NEAR(rig().position.x, before, 1e-3f) << "already settled";
}

TEST_F(Cameras, TheExploreModeStepsTheCameraAndPublishesItsPoseAndAScriptZoomReachesIt)
{
    std::vector<CCCreature*> party = MakeParty({{5, 7, 0}});
    // These are whole frames of the application, not Step(), so the explore mode itself has to
    // follow the player's creature and drive the camera.
    for (int frame = 0; frame < 5; ++frame)
        Frame(Frame60);
    ASSERT_EQ(Modes().GetCurrentGameMode(), GameModeNumber::Explore);
    EXPECT_EQ(camera().followedCreatureId, party[0]->GetId()) << "the mode hands the camera the player's creature";
    EXPECT_EQ(camera().GetFocusPoint(), Vector3f(5, 7, 0));
    GameMode& explore = *Modes().GetMode(GameModeNumber::Explore);
    // Reads a value by its name through the attribute interface, as a user of the published table
    // would, and not from the mode's C++ fields.
    const auto published = [&explore](const char16_t* name) {
        SmartData::IAttribute& table = explore;
        return table.GetMember(table.MemberIdFromName(YDBase::YDString(name)))->AsFloat();
    };
    EXPECT_FLOAT_EQ(published(u"CameraPivotPositionX"), 5.0f);
    EXPECT_FLOAT_EQ(published(u"CameraPivotPositionY"), 7.0f);
    EXPECT_FLOAT_EQ(published(u"CameraPositionX"), rig().position.x);
    EXPECT_FLOAT_EQ(published(u"CameraPositionY"), rig().position.y);

    // The script command's zoom (0 .. 1 becomes -1 .. 1) sets the camera's zoom value.
    InterfaceServices::Get().SetCameraZoom(-1.0f);
    EXPECT_FLOAT_EQ(camera().zoomValue, -1.0f);
    InterfaceServices::Get().SetCameraZoom(7.0f);
    EXPECT_FLOAT_EQ(camera().zoomValue, 1.0f) << "kept within the bounds";
}
}
