#pragma once
// One input event of a frame. Events the device makes up itself (re-presses when a modifier
// changes, releases when input is lost, cursor moves, Print Screen) carry time stamp and sequence 0.

#include <cstdint>
#include <cstring>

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

// The answer to a state query: a boolean in the low byte (kind 0) or a signed 32-bit integer
// (kind 1); a new value is empty (kind 3). A query that does not concern a device leaves it as the
// caller set it. The accessors read the payload in the asked-for kind without converting between
// kinds (a boolean read as a float is the float of those bits), so each caller uses the accessor
// that matches what its inputs deliver; an empty value reads false, 0 and 0.0.
struct InputValue
{
    static constexpr uint32_t kBoolean = 0;
    static constexpr uint32_t kInteger = 1;
    static constexpr uint32_t kEmpty = 3;

    uint32_t value = 0;
    uint32_t type = kEmpty;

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
    bool IsEmpty() const { return type == kEmpty; }
    bool AsBool() const { return !IsEmpty() && (value & 0xFF) != 0; }
    int32_t AsInt() const { return IsEmpty() ? 0 : static_cast<int32_t>(value); }
    float AsFloat() const
    {
        if (IsEmpty())
            return 0.0f;
        float number;
        std::memcpy(&number, &value, sizeof(number));
        return number;
    }
};
}
