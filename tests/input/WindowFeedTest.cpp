// The feeder reaches the window procedure as well as DirectInput: a key fed once becomes the
// device's buffered entry and the window's key message, whose window key event carries the
// device's modifiers and the layout's character; the pump clears both arrays; the console key
// still opens the console.

#include "input/RawInputWin32.h"

#include "base/app/PlatformWin32.h"
#include "base/app/services/AppServices.h"
#include "base/core/CoreServices.h"
#include "platform/dinput/StandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace WindowFeedTestLocal
{
namespace Control = DInputStandIn::Control;
namespace Feed = DInputStandIn::Feed;
using YDInput::RawInputEvent;
using YDInput::RawInputWin32;

class FeedInput : public Ydrin::IInputSystem
{
public:
    Ydrin::IRawInput* GetRawInput() override { return device; }
    void ActivateConsoleContext() override { ++consoleActivations; }
    // Not owned. It is set once the fixture's device exists and cleared before that device is
    // freed, so the window never gets a dead pointer from GetRawInput.
    RawInputWin32* device = nullptr;
    int consoleActivations = 0;
};

class WindowFeed : public ::testing::Test
{
protected:
    void SetUp() override
    {
        YDBase::CoreServices::Create();
        Control::ResetAll();
        Ydrin::AppServices services;
        services.input = &input;
        Ydrin::RegisterAppServices(services);
        platform = std::make_unique<Ydrin::PlatformWin32>(nullptr, nullptr, 1);
        ASSERT_TRUE(platform->CreateMainWindow());
        // The device needs the window's handle, so the platform and its window come first;
        // TearDown frees them in the opposite order.
        device = std::make_unique<RawInputWin32>(platform->GetWindowHandle());
        input.device = device.get();
        // Works off the messages left from making the window, so that a test's first pump handles
        // what the test fed.
        Pump();
    }
    void TearDown() override
    {
        input.device = nullptr;
        device.reset();
        platform.reset();
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        YDBase::CoreServices::Destroy();
    }
    void Pump()
    {
        int32_t code = 0;
        platform->PumpMessages(code);
    }
    std::vector<RawInputEvent> Frame()
    {
        std::vector<RawInputEvent> events;
        device->Update(events);
        return events;
    }

    FeedInput input;
    std::unique_ptr<Ydrin::PlatformWin32> platform;
    std::unique_ptr<RawInputWin32> device;
};

TEST_F(WindowFeed, KeyEventsCarryTheDevicesModifiersAndAreClearedAtEachPump)
{
    Feed::Key(0x2A, true); // left Shift
    Pump();
    // The device takes in Shift at its update. Without this frame, A's key message would be pumped
    // before the device knows the modifier.
    Frame();
    Feed::Key(0x1E, true); // A
    Pump();
    const std::vector<YDInput::WindowKeyEvent>& keys = device->GetWindowKeyEvents();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].virtualKey, uint32_t('A'));
    EXPECT_EQ(keys[0].flags, RawInputWin32::kPress);
    EXPECT_EQ(keys[0].modifiers, YDInput::InputCode::kShift);
    EXPECT_EQ(keys[0].character, u'a');
    EXPECT_EQ(device->GetTypedCharacters(), std::vector<char16_t>{u'a'});
    const std::vector<RawInputEvent> events = Frame();
    ASSERT_EQ(events.size(), 1u);
    // The same press also arrives through DirectInput, as keyboard | Shift | 0x1E. The pump didn't
    // take it from the device's buffer.
    EXPECT_EQ(events[0].code, 0x1010001Eu);

    Pump();
    EXPECT_TRUE(device->GetWindowKeyEvents().empty());
    EXPECT_TRUE(device->GetTypedCharacters().empty());
}

TEST_F(WindowFeed, ConsoleKeyAndPrintScreenReachTheirOwners)
{
    Feed::Key(0x29, true); // the back-quote key
    Pump();
    EXPECT_EQ(input.consoleActivations, 1);

    // Takes the back-quote's own buffered press, so that the lists below hold Print Screen alone.
    Frame();
    Feed::PrintScreen(true);
    Pump();
    // Time and sequence are 0 because the key reaches the device by way of the window and not
    // through the buffer.
    EXPECT_EQ(Frame(), (std::vector<RawInputEvent>{{0x100000B7, YDInput::InputEventKind::KeyboardPressed, 0, 0}}));
    Feed::PrintScreen(false);
    Pump();
    EXPECT_EQ(Frame(), (std::vector<RawInputEvent>{{0x100000B7, YDInput::InputEventKind::KeyboardReleased, 0, 0}}));
    EXPECT_TRUE(device->GetWindowKeyEvents().empty()) << "its key up is no window key event";
}

TEST_F(WindowFeed, ForegroundLossReachesTheWindowAndTheDevice)
{
    Feed::Key(0x1E, true);
    Pump();
    // The device must have seen A go down, or it would have no held key to release when the
    // foreground is lost.
    Frame();
    Feed::Foreground(false);
    Pump();
    EXPECT_EQ(Frame(), (std::vector<RawInputEvent>{{0x1000001E, YDInput::InputEventKind::KeyboardReleased, 0, 0}}));
    // Fed while the device is in the background; A was already reported as released, so this must
    // not give a second release.
    Feed::Key(0x1E, false); // let go in the other application
    Feed::Foreground(true);
    Pump(); // activation: the next keyboard read is skipped
    // This frame only acquires the keyboard again. The skip asked for by the activation is still
    // pending and swallows B in the next one.
    Frame();
    Feed::Key(0x30, true);
    EXPECT_TRUE(Frame().empty());
}
}
