#pragma once
// The game's continuous controls: each numbered action (moving, turning the camera, the cursor
// position, a mouse button as the interface sees it) has bindings, each naming one input or two
// that must both be down. Game code asks whether an action is active or what value it has; the
// answer is false or 0 whenever the active input contexts (YDInput::InputContextManager) do not
// allow the action.
//
// Bindings are never removed: a binding's index is its identity, and remapping rewrites its code in
// place. The values are read from the input devices in the kind they deliver, never converted:
// buttons through IsActionActive, integer deltas and cursor coordinates through GetActionIntValue
// and GetActionPoint, analog values through GetActionValue. Update thread only.

#include "input/InputCode.h"
#include "input/RawInputEvent.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace YDInput
{
class IRawInput;
class InputContextManager;
class NameRegistry;

struct ActionBinding
{
    InputCode code;
    // The second input of a two-input binding; 0 otherwise.
    InputCode secondCode;
    bool needsBoth = false;
};

class ActionMap
{
public:
    // The process's map over the process's contexts and input devices, made on first use.
    static ActionMap& Get();
    // `values` answers the input values; null reads the process's input devices.
    explicit ActionMap(InputContextManager& contexts, IRawInput* values = nullptr);
    ActionMap(const ActionMap&) = delete;
    ActionMap& operator=(const ActionMap&) = delete;

    // The new binding's index.
    int32_t AddBinding(InputCode code, int32_t actionId);
    int32_t AddTwoInputBinding(InputCode code, InputCode secondCode, int32_t actionId);
    // Makes the binding a one-input binding of the code; an index out of range changes nothing.
    void SetBindingCode(int32_t index, InputCode code);
    // 0 or a key, mouse button or gamepad button; the binding itself does not matter.
    static bool IsValidBindingCode(int32_t index, InputCode code);

    // Every binding is read; a two-input binding counts only while both inputs are down.
    bool IsActionActive(int32_t actionId);
    // The first binding's input; 0, 0.0 and (0, 0) for an action without a binding.
    int32_t GetActionIntValue(int32_t actionId);
    float GetActionValue(int32_t actionId);
    // Both inputs of a two-input first binding as integers; (0, 0) for a one-input binding.
    std::pair<int32_t, int32_t> GetActionPoint(int32_t actionId);
    // Whether the action's first binding names two inputs, so that GetActionPoint reads a device.
    bool HasPointBinding(int32_t actionId) const;

    size_t GetBindingCount() const { return m_bindings.size(); }
    // Null for an index out of range.
    const ActionBinding* GetBinding(int32_t index) const;

private:
    void ReadValue(InputCode code, InputValue& value);
    // The first binding when it has an input and the contexts allow the action; else null.
    const ActionBinding* FirstAllowedBinding(int32_t actionId) const;
    // The first allowed binding's value; empty without one.
    InputValue FirstValue(int32_t actionId);

    InputContextManager& m_contexts;
    IRawInput* m_values;
    std::vector<ActionBinding> m_bindings;
    // Per action, the indices of its bindings in the order added.
    std::unordered_map<int32_t, std::vector<int32_t>> m_actions;
};

// Action ids and their names (input/ActionNames.h); made on first use.
NameRegistry& GetActionNameRegistry();
}
