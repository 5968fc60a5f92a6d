// The camera controllers' input reads over the real input layer: keys, buttons and mouse moves fed
// through the DirectInput stand-in, the frame's input update run, the game's key bindings and the
// explore mode's input context, and the controller's reading of its actions.

#include "gamemodes/camera/CameraControllerBase.h"
#include "gamemodes/camera/GameCamera.h"
#include "input/RawInputWin32.h"
#include "messages/MessageCatalogue.h"
#include "platform/dinput/StandIn.h"
#include "tests/support/ScopedAppService.h"

#include <gtest/gtest.h>

namespace CameraHeldInputTestLocal
{
namespace Feed = DInputStandIn::Feed;
using Math::Vector3f;

class ReadingController final : public CameraControllerBase
{
public:
    using CameraControllerBase::CameraControllerBase;
    void OnFollowTargetChanged(CCCreature*, CCCreature*) override {}
    const char16_t* GetName() const override { return u"reading"; }
    Vector3f GetFocusPoint() const override { return {0, 0, 0}; }
};

struct CameraHeldInput : testing::Test
{
    YDInput::InputServices services;
    QmTest::ScopedAppService<Ydrin::IInputSystem> installed{&Ydrin::AppServices::input, &services};
    CameraInputOptions options;
    GameCamera rig;
    ReadingController camera{rig};

    void SetUp() override
    {
        MessageCatalogue::RegisterGameMessages();
        DInputStandIn::Control::ResetAll();
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(),
                                                    new YDInput::RawInputWin32(nullptr));
        services.CreateDevices();
        services.RegisterGameInput();
        services.SetActiveContext(0, YDBase::YDString(u"GameModeExplore"));
        camera.SetInputOptions(&options);
    }
    void TearDown() override
    {
        services.ClearActiveContext(0, YDBase::YDString(u"GameModeExplore"));
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(),
                                                    new YDInput::RawInputWin32(nullptr));
        DInputStandIn::Control::ResetAll();
    }
    struct Reading
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        float zoom = 0.0f;
    };
    // The frame's input update, then the controller's reading of a 60th of a second.
    Reading Frame()
    {
        services.Update();
        Reading reading;
        camera.ReadCameraInput(reading.yaw, reading.pitch, reading.zoom, 1.0f / 60.0f);
        return reading;
    }
};

TEST_F(CameraHeldInput, HeldKeysTurnPitchAndZoomTheCameraThroughTheGamesBindings)
{
    EXPECT_EQ(Frame().yaw, 0.0f);
    // D is the built-in key of "MoveCameraRight", Home the fixed pitch key, Page Down the second
    // key of "ZoomIn".
    Feed::Key(0x20, true);
    EXPECT_FLOAT_EQ(Frame().yaw, 0.1f) << "a turn starts at 0.1";
    Feed::Key(0x20, false);
    Feed::Key(0xC7, true);
    const Reading pitched = Frame();
    EXPECT_EQ(pitched.yaw, 0.0f);
    EXPECT_FLOAT_EQ(pitched.pitch, 0.4f);
    Feed::Key(0xC7, false);
    Feed::Key(0xD1, true);
    EXPECT_FLOAT_EQ(Frame().zoom, 2.0f / 60.0f * 5.0f);
    Feed::Key(0xD1, false);
    const Reading released = Frame();
    EXPECT_EQ(released.pitch, 0.0f);
    EXPECT_EQ(released.zoom, 0.0f);
}

TEST_F(CameraHeldInput, DraggingWithTheRightButtonTurnsTheCameraByTheMouseMovement)
{
    Feed::Button(1, true);
    Feed::MouseMove(40, 0);
    const Reading dragged = Frame();
    EXPECT_GT(dragged.yaw, 0.0f) << "the travel passed the 30-pixel rule and the move turned the camera";
    Feed::MouseMove(-40, 0);
    EXPECT_LT(Frame().yaw, 0.0f);
    Feed::Button(1, false);
    Feed::MouseMove(40, 0);
    EXPECT_EQ(Frame().yaw, 0.0f) << "without the button the mouse only moves the cursor";
}
}
