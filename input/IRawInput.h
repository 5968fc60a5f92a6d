#pragma once
// An input device as the input manager reads it once per frame. Not to be confused with
// Ydrin::IRawInput (base/app/services/ISystems.h), the face the window procedure feeds.

#include "input/InputCode.h"
#include "input/RawInputEvent.h"

#include <vector>

namespace YDInput
{
class IRawInput
{
public:
    virtual ~IRawInput() = default;
    // Appends the device's events since the last update.
    virtual void Update(std::vector<RawInputEvent>& events) = 0;
    // Writes the state of the input into `value` when the code belongs to this device.
    virtual void GetInputValue(InputCode code, InputValue& value) = 0;
    // Takes the device for the program; true on success.
    virtual bool Acquire() { return true; }
};
}
