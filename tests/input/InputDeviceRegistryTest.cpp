// The registry: one device at its class index, updates and queries passed to every device, a
// device registered beyond the array's end stored at its own index.

#include "input/RawInputWin32.h"

#include "platform/dinput/StandIn.h"

#include <gtest/gtest.h>

namespace InputDeviceRegistryTestLocal
{
using YDInput::InputCode;
using YDInput::InputDeviceRegistry;
using YDInput::InputValue;
using YDInput::RawInputEvent;

class CountingDevice : public YDInput::IRawInput
{
public:
    void Update(std::vector<RawInputEvent>& events) override { events.push_back({0x40000005, 0x40020000, 0, 0}); }
    void GetInputValue(InputCode code, InputValue& value) override
    {
        if (code.Device() == InputCode::kGamepad)
            value.SetInt(42);
    }
};

TEST(InputDeviceRegistry, StoresAtTheIndexAndReachesEveryDevice)
{
    InputDeviceRegistry& registry = InputDeviceRegistry::Get();
    YDInput::RawInputWin32* raw = registry.GetRawInputWin32();
    ASSERT_NE(raw, nullptr);
    const uint32_t far = YDInput::RawInputWin32::ClassIndex() + 3;
    registry.Register(far, new CountingDevice());
    EXPECT_EQ(registry.GetRawInputWin32(), raw);

    std::vector<RawInputEvent> events;
    registry.UpdateAll(events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, 0x40000005u);
    InputValue value;
    registry.GetInputValue(InputCode(0x40000001), value);
    EXPECT_EQ(value.value, 42u);
    registry.Register(far, nullptr);
}
}
