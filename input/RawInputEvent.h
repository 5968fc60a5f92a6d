#pragma once
// One input event of a frame. Events the device makes up itself (re-presses when a modifier
// changes, releases when input is lost, cursor moves, Print Screen) carry time stamp and sequence 0.

#include <cstdint>

namespace YDInput
{
struct RawInputEvent
{
    // An InputCode's value, with the modifiers held when it happened.
    uint32_t code = 0;
    // One of InputEventKind.
    uint32_t kind = 0;
    // Milliseconds of DirectInput's clock.
    uint32_t timeStamp = 0;
    uint32_t sequence = 0;

    bool operator==(const RawInputEvent&) const = default;
};

// The answer to a state query: a boolean in the low byte (type 0) or a signed integer (type 1).
// A query that does not concern a device leaves it as the caller set it.
struct InputValue
{
    static constexpr uint32_t kBoolean = 0;
    static constexpr uint32_t kInteger = 1;

    uint32_t value = 0;
    uint32_t type = kBoolean;

    void SetBool(bool on)
    {
        value = on ? 1 : 0;
        type = kBoolean;
    }
    void SetInt(int32_t number)
    {
        value = static_cast<uint32_t>(number);
        type = kInteger;
    }
};
}
