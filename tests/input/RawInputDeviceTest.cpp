// The keyboard-and-mouse device over the headless DirectInput: exact event lists (code, kind,
// time stamp, sequence) for what the feeder does, the state queries, and the faults it must not
// repeat: double clicks against "no press", stray offsets, out-of-range query numbers, buffer
// overflow losing key-ups, Print Screen on the wrong list.

#include "input/RawInputWin32.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "platform/dinput/StandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace RawInputDeviceTestLocal
{
using YDInput::InputCode;
using YDInput::InputValue;
using YDInput::RawInputEvent;
using YDInput::RawInputWin32;
namespace Kind = YDInput::InputEventKind;
namespace Control = DInputStandIn::Control;
namespace Feed = DInputStandIn::Feed;
using DInputStandIn::Call;
using DInputStandIn::Device;

constexpr uint32_t kA = 0x1E;
constexpr uint32_t kB = 0x30;
constexpr uint32_t kLShift = 0x2A;
// An event code is the device in the top bits, modifier bits below, and the number of the key or
// button at the bottom. A with Shift is 0x10000000 | 0x100000 | 0x1E = 0x1010001E.
constexpr uint32_t kKeyboard = 0x10000000;
constexpr uint32_t kMouse = 0x20000000;
constexpr uint32_t kShift = 0x100000;

class SwapOptions : public Ydrin::IClientOptions
{
public:
    // Compares the text through a view, since comparing the pointers would compare addresses. The
    // flag is read at each call, so a test can switch the option while the device lives.
    bool GetBool(const char16_t* name) const override { return swap && std::u16string_view(name) == u"SwapMouseButtons"; }
    bool swap = false;
};

class RawInputDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Control::ResetAll();
        // Time stamps can be compared exactly because the clock stands at 1000 until a test
        // advances it.
        Control::SetVirtualClock(true);
        // The stand-in's counts cover every live device: the registry's (made by other tests) would
        // buffer what is fed here too.
        if (YDInput::InputDeviceRegistry::Exists())
        {
            YDInput::InputDeviceRegistry::Get().Register(RawInputWin32::ClassIndex(), nullptr);
            registryDeviceTaken = true;
        }
        // Counted after the registry's device is gone and before the test's own is made, so the
        // check in TearDown finds whatever this test's device failed to release.
        liveBefore = Control::LiveObjects();
        Ydrin::AppServices services;
        services.options = &options;
        Ydrin::RegisterAppServices(services);
        device = std::make_unique<RawInputWin32>(nullptr);
    }
    void TearDown() override
    {
        device.reset();
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        Control::SetVirtualClock(false);
        EXPECT_EQ(Control::LiveObjects(), liveBefore);
        // Put back only after the live objects were compared, because a new device would raise the
        // count.
        if (registryDeviceTaken)
            YDInput::InputDeviceRegistry::Get().Register(RawInputWin32::ClassIndex(), new RawInputWin32(nullptr));
    }

    // One update into an empty list, so the result holds this frame's events and none from earlier
    // ones.
    std::vector<RawInputEvent> Frame()
    {
        std::vector<RawInputEvent> events;
        device->Update(events);
        return events;
    }

    // The start value, 0xEE with type 7, is one no query here is expected to write. Finding it
    // again means the device left the value alone, which differs from an answer of 0.
    InputValue Query(uint32_t code, InputValue start = {0xEE, 7})
    {
        device->GetInputValue(InputCode(code), start);
        return start;
    }

    SwapOptions options;
    int32_t liveBefore = 0;
    bool registryDeviceTaken = false;
    std::unique_ptr<RawInputWin32> device;
};

TEST_F(RawInputDevice, ModifierChangesRepressHeldKeysAndGiveNoEventOfTheirOwn)
{
    // Shift alone gives no events, but its two entries use up sequence numbers 1 and 2, which is
    // why A starts at 3.
    Feed::Key(kLShift, true);
    Feed::Key(kLShift, false);
    EXPECT_TRUE(Frame().empty());

    Feed::Key(kA, true);           // 3
    Feed::Key(kLShift, true);      // 4
    Feed::Key(kLShift, false);     // 5
    Feed::Key(kA, false);          // 6
    // Each change of Shift ends A under its old code and presses it again under the new one. Those
    // four events are made by the device and carry time 0 and sequence 0; only the real press and
    // release keep the values of their entries.
    const std::vector<RawInputEvent> expected = {
        {kKeyboard | kA, Kind::KeyboardPressed, 1000, 3},
        {kKeyboard | kA, Kind::KeyboardReleased, 0, 0},
        {kKeyboard | kShift | kA, Kind::KeyboardPressed, 0, 0},
        {kKeyboard | kShift | kA, Kind::KeyboardReleased, 0, 0},
        {kKeyboard | kA, Kind::KeyboardPressed, 0, 0},
        {kKeyboard | kA, Kind::KeyboardReleased, 1000, 6},
    };
    EXPECT_EQ(Frame(), expected);
}

TEST_F(RawInputDevice, DoubleClickThenThirdPressIsPlain)
{
    // Button n has the number 12 + n. The presses at 1000 and 1150 pair up as a double click. The
    // third, at 1250, is only 100 ms after the second but stays plain, because the pair is used
    // up.
    Feed::Button(0, true);
    Feed::Button(0, false);
    Control::AdvanceClock(150);
    Feed::Button(0, true);
    Feed::Button(0, false);
    Control::AdvanceClock(100);
    Feed::Button(0, true);
    const std::vector<RawInputEvent> expected = {
        {kMouse | 12, Kind::MousePressed, 1000, 1},
        {kMouse | 12, Kind::MouseReleased, 1000, 2},
        {kMouse | 12, Kind::MouseDoubleClicked, 1150, 3},
        {kMouse | 12, Kind::MouseReleased, 1150, 4},
        {kMouse | 12, Kind::MousePressed, 1250, 5},
    };
    EXPECT_EQ(Frame(), expected);
}

TEST_F(RawInputDevice, FirstPressEarlyOnTheClockPairsWithNothing)
{
    // The clock wraps to 50 ms: with 0 taken as a press time this would be a double click.
    Control::AdvanceClock(0xFFFFFFFFu - 1000u + 51u);
    // 1000 + 0xFFFFFFFF - 1000 + 51 is 2^32 + 50, which leaves 50 in 32 bits.
    Feed::Button(1, true);
    const std::vector<RawInputEvent> expected = {{kMouse | 13, Kind::MousePressed, 50, 1}};
    EXPECT_EQ(Frame(), expected);
}

TEST_F(RawInputDevice, WheelStepsAreWholeNotchesWithoutCarry)
{
    struct Case
    {
        int32_t delta;
        uint32_t number;
        size_t steps;
    };
    // A notch is 120: 360 gives three steps on number 22, and -240 gives two on number 23. The two
    // 60s fall in separate frames and would make one step together if the rest were kept. -119 is
    // one short.
    for (const Case& c : {Case{360, 22, 3}, Case{-240, 23, 2}, Case{60, 22, 0}, Case{60, 22, 0}, Case{-119, 23, 0}})
    {
        Feed::Wheel(c.delta);
        const std::vector<RawInputEvent> events = Frame();
        ASSERT_EQ(events.size(), c.steps) << c.delta;
        for (const RawInputEvent& event : events)
        {
            EXPECT_EQ(event.code, kMouse | c.number);
            EXPECT_EQ(event.kind, Kind::MouseWheelStep);
            // A step comes from a real buffer entry and so has a sequence number, unlike the
            // events the device makes up itself.
            EXPECT_NE(event.sequence, 0u);
        }
    }
}

TEST_F(RawInputDevice, SwappedButtonsInEventsAndQueries)
{
    options.swap = true;
    Feed::Button(0, true);
    const std::vector<RawInputEvent> expected = {{kMouse | 13, Kind::MousePressed, 1000, 1}};
    EXPECT_EQ(Frame(), expected);
    Feed::Button(0, false);
    Feed::Button(1, true);
    Frame();
    EXPECT_EQ(Query(kMouse | 12).value, 1u);
    EXPECT_EQ(Query(kMouse | 13).value, 0u);
    // No frame runs after this, so the same state is read through the other mapping: the option is
    // applied when a query is made and isn't stored with the state.
    options.swap = false;
    EXPECT_EQ(Query(kMouse | 12).value, 0u);
    EXPECT_EQ(Query(kMouse | 13).value, 1u);
}

TEST_F(RawInputDevice, MovementIsSummedIntoOneEventPerAxisThenZero)
{
    Feed::MouseMove(3, 0);
    Feed::MouseMove(4, -2);
    // The events say only that an axis moved, not how far; the amount is fetched by a query. Here
    // x is 3 + 4 = 7 and y is 0 - 2 = -2.
    const std::vector<RawInputEvent> expected = {
        {kMouse | 20, Kind::MouseAxisMoved, 1000, 3},
        {kMouse | 21, Kind::MouseAxisMoved, 1000, 3},
    };
    EXPECT_EQ(Frame(), expected);
    InputValue x = Query(kMouse | 20);
    EXPECT_EQ(x.type, InputValue::kInteger);
    EXPECT_EQ(static_cast<int32_t>(x.value), 7);
    EXPECT_EQ(static_cast<int32_t>(Query(kMouse | 21).value), -2);
    EXPECT_TRUE(Frame().empty());
    // The sums belong to one frame: a frame without movement sets them back to 0.
    EXPECT_EQ(Query(kMouse | 20).value, 0u);
}

TEST_F(RawInputDevice, LosingTheForegroundReleasesHeldKeysOnce)
{
    Feed::Key(kA, true);
    Feed::Button(2, true);
    Frame();
    Feed::Foreground(false);
    // Fed after the foreground is lost, so it must not appear among the events below.
    Feed::Key(kB, true);
    const std::vector<RawInputEvent> expected = {
        {kKeyboard | kA, Kind::KeyboardReleased, 0, 0},
        {kMouse | 14, Kind::MouseReleased, 0, 0},
    };
    EXPECT_EQ(Frame(), expected);
    EXPECT_TRUE(Frame().empty());
    EXPECT_FALSE(Control::IsAcquired(Device::Keyboard));
    // With the keyboard given up, a query writes nothing, not even 0, and the caller keeps its
    // start value.
    EXPECT_EQ(Query(kKeyboard | kA).value, 0xEEu);
}

TEST_F(RawInputDevice, ReactivationDiscardsWhatWasBufferedMeanwhile)
{
    Feed::Foreground(false);
    Frame();
    Feed::Foreground(true);
    // The skip isn't used up by the next frame, which only acquires. It takes effect in the first
    // frame that reads, and that one drops B. A follows with sequence 2, since B's entry had taken
    // 1.
    device->SetSkipNextKeyboardRead();
    Frame(); // acquires again
    ASSERT_TRUE(Control::IsAcquired(Device::Keyboard));
    Feed::Key(kB, true);
    EXPECT_TRUE(Frame().empty());
    Feed::Key(kA, true);
    const std::vector<RawInputEvent> expected = {{kKeyboard | kA, Kind::KeyboardPressed, 1000, 2}};
    EXPECT_EQ(Frame(), expected);
}

TEST_F(RawInputDevice, CursorLeavingReportsMinusOneAndClicksOutsideAreDropped)
{
    device->SetCursorPosition(10, 20);
    // Takes the events of the move to 10, 20, so that the list below holds only those of leaving.
    Frame();
    device->SetCursorPosition(-1, -1);
    device->SetMouseInWindow(false);
    Feed::Button(0, true);
    Feed::Button(0, false);
    Feed::MouseMove(5, 5);
    const std::vector<RawInputEvent> expected = {
        {0x30000000, Kind::CursorMoved, 0, 0},
        {0x30000001, Kind::CursorMoved, 0, 0},
    };
    EXPECT_EQ(Frame(), expected);
    // The entries were read and dropped, not left waiting; otherwise the click would turn up once
    // the mouse is back in the window.
    EXPECT_EQ(Control::BufferedEntries(Device::Mouse), 0u);
    EXPECT_EQ(static_cast<int32_t>(Query(0x30000000).value), -1);
    device->SetMouseInWindow(true);
    EXPECT_TRUE(Frame().empty());
}

TEST_F(RawInputDevice, PrintScreenComesFirstInTheNextKeyboardRead)
{
    Feed::Key(kA, true);
    device->InjectPrintScreen(true);
    // Print Screen stands before A although A was fed first. It doesn't come from the buffer, so
    // its time and sequence are 0.
    std::vector<RawInputEvent> expected = {
        {kKeyboard | 0xB7, Kind::KeyboardPressed, 0, 0},
        {kKeyboard | kA, Kind::KeyboardPressed, 1000, 1},
    };
    EXPECT_EQ(Frame(), expected);
    EXPECT_TRUE(device->GetWindowKeyEvents().empty());
    device->InjectPrintScreen(false);
    expected = {{kKeyboard | 0xB7, Kind::KeyboardReleased, 0, 0}};
    EXPECT_EQ(Frame(), expected);
}

TEST_F(RawInputDevice, UnusableDevicesGiveOnlyCursorAndPendingEvents)
{
    struct Case
    {
        Call call;
        Device device;
    };
    // Each case fails another step of the setup. A fault on one device makes both unusable: when
    // the mouse can't be created, the key A is missing too.
    for (const Case& c : {Case{Call::Create, Device::Any}, Case{Call::CreateDevice, Device::Mouse},
                          Case{Call::SetCooperativeLevel, Device::Keyboard}, Case{Call::SetProperty, Device::Mouse}})
    {
        device.reset();
        Control::ResetAll();
        Control::InjectResult(c.call, c.device, DInput::DIERR_GENERIC);
        device = std::make_unique<RawInputWin32>(nullptr);
        EXPECT_FALSE(device->AreDevicesUsable());
        Feed::Key(kA, true);
        Feed::Button(0, true);
        device->SetCursorPosition(5, 6);
        device->InjectPrintScreen(true);
        const std::vector<RawInputEvent> expected = {
            {kKeyboard | 0xB7, Kind::KeyboardPressed, 0, 0},
            {0x30000000, Kind::CursorMoved, 0, 0},
            {0x30000001, Kind::CursorMoved, 0, 0},
        };
        EXPECT_EQ(Frame(), expected) << static_cast<int>(c.call);
        if (c.call == Call::Create)
        {
            // Nothing was created, so nothing was polled: keys and buttons read as up.
            EXPECT_EQ(Query(kKeyboard | kA).value, 0xEEu);
            EXPECT_EQ(Query(kMouse | 12).value, 0xEEu);
        }
    }
}

TEST_F(RawInputDevice, QueriesOutsideTheStateArraysLeaveTheValue)
{
    Feed::Key(0x2C, true);
    Feed::Button(0, true);
    Frame();
    // Shows that the key does read as down, so the untouched values below come from the codes and
    // not from a dead device.
    EXPECT_EQ(Query(kKeyboard | 0x2C).value, 1u);
    // 0x12C and 0x10C end in the bytes of the held key and the held button, so a number cut to
    // eight bits would wrongly read 1. 8 and 11 lie below the first button, 22 and 24 beyond the
    // two axes; the last two codes name another device and a third cursor axis.
    for (uint32_t code : {kKeyboard | 0x12C, kMouse | 8, kMouse | 11, kMouse | 22, kMouse | 24, kMouse | 0x10C,
                          0x40000001u, 0x30000002u})
    {
        const InputValue value = Query(code);
        EXPECT_EQ(value.value, 0xEEu) << std::hex << code;
        EXPECT_EQ(value.type, 7u) << std::hex << code;
    }
    // Modifiers must match exactly, also for a code that names modifiers alone.
    EXPECT_EQ(Query(kKeyboard | kShift | 0x2C).value, 0u);
    Feed::Key(kLShift, true);
    Frame();
    EXPECT_EQ(Query(kKeyboard | kShift).value, 1u);
    EXPECT_EQ(Query(kMouse | kShift | 12).value, 1u);
}

TEST_F(RawInputDevice, StrayMouseOffsetsAreIgnored)
{
    // In DirectInput's mouse state the buttons lie at offsets 12 to 19, so 20 is just past them
    // and 3 is inside the x axis. Both entries still use up a sequence number, so button 7, number
    // 19, comes third.
    Control::PushRawEntry(Device::Mouse, 20, 0x80);
    Control::PushRawEntry(Device::Mouse, 3, 0x80);
    Feed::Button(7, true);
    const std::vector<RawInputEvent> expected = {{kMouse | 19, Kind::MousePressed, 1000, 3}};
    EXPECT_EQ(Frame(), expected);
}

TEST_F(RawInputDevice, OverflowReleasesKeysWhoseUpWasLost)
{
    Feed::Key(kA, true);
    Feed::Button(0, true);
    Frame();
    // Each round adds two entries to the keyboard's buffer and two to the mouse's, so
    // kBufferEntries / 2 rounds fill both exactly.
    for (uint32_t i = 0; i < RawInputWin32::kBufferEntries / 2; ++i)
    {
        Feed::Key(kB, true);
        Feed::Key(kB, false);
        Feed::MouseMove(1, 0);
        Feed::MouseMove(0, 1);
    }
    Feed::Key(kA, false);     // dropped: the buffer is full
    Feed::Button(0, false);   // dropped
    const std::vector<RawInputEvent> events = Frame();
    // One event for each keyboard entry of B, then A's release, one event for each of the two
    // axes, and the button's release: four more than the buffer holds.
    ASSERT_EQ(events.size(), RawInputWin32::kBufferEntries + 4);
    EXPECT_EQ(events[RawInputWin32::kBufferEntries], (RawInputEvent{kKeyboard | kA, Kind::KeyboardReleased, 0, 0}));
    EXPECT_EQ(events.back(), (RawInputEvent{kMouse | 12, Kind::MouseReleased, 0, 0}));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(RawInputDevice, MouseModifierChangeRepressesHeldButtons)
{
    Feed::Button(1, true);
    Frame();
    // The modifier comes from the keyboard, yet the held mouse button is released and pressed
    // again under the new code. Nothing happened to the button itself, so time and sequence are 0.
    Feed::Key(kLShift, true);
    const std::vector<RawInputEvent> expected = {
        {kMouse | 13, Kind::MouseReleased, 0, 0},
        {kMouse | kShift | 13, Kind::MousePressed, 0, 0},
    };
    EXPECT_EQ(Frame(), expected);
}

TEST_F(RawInputDevice, AcquireCountsAlreadyAcquiredAsFailure)
{
    // The constructor has acquired the devices already. DirectInput answers a second Acquire with
    // S_FALSE, so false here doesn't mean that the device is lost.
    ASSERT_TRUE(Control::IsAcquired(Device::Keyboard));
    EXPECT_FALSE(device->Acquire());
}
}
