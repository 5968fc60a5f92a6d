#pragma once
// Turns each frame's raw input events into game messages. A message binding ties an input and an
// event kind to a message text ("SaveGameMessage -1 2"); the manager looks every event up among the
// bindings that respect modifiers (the exact map) and then among those that ignore them (the free
// map, keyed without modifier bits), keeps the bindings whose whole text the active input contexts
// allow, builds their messages through the input message catalogue and sends them, in order, to one
// receiver (the game-mode controller). While key remapping runs (raw mode) every event goes out as
// a RawInputMessage instead.
//
// Bindings are only appended and moved: an index stays valid for the life of the manager. Handlers
// run inside Update and may remap, add bindings, switch raw mode or change contexts: the frame's
// messages are all built before the first is sent, each index list is walked as a copy, and a raw
// mode switched while sending counts from the next update. Update thread only.

#include "base/text/YDString.h"
#include "input/InputCode.h"
#include "input/RawInputEvent.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Messages
{
class Message;
class MessageReceiver;
}

namespace YDInput
{
class InputContextManager;

struct MessageBinding
{
    // Without modifier bits when the binding ignores them; 0 while unbound.
    uint32_t code = 0;
    // The kind the binding reacts to, kept while it is unbound so that the next input it is moved
    // to takes the kind over again.
    uint32_t kind = 0;
    YDBase::YDString text;
    bool ignoreModifiers = false;
    // Where the binding is filed: (code, kind), or (0, 0) once moved to an input that cannot
    // carry its kind.
    BindingKey filed;
};

class InputManager
{
public:
    // Made on first use, with the input names registered.
    static InputManager& Get();
    // A manager of one's own (tests, benchmarks) over the given contexts; the process's is Get's.
    explicit InputManager(InputContextManager& contexts);
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Not owned; null swallows every message.
    void SetReceiver(Messages::MessageReceiver* receiver) { m_receiver = receiver; }
    Messages::MessageReceiver* GetReceiver() const { return m_receiver; }
    void SetRawMode(bool on) { m_rawMode = on; }
    bool IsRawMode() const { return m_rawMode; }

    // The new binding's index. A text that names no message class keeps its index and never sends.
    int32_t AddBinding(uint32_t code, uint32_t kind, const YDBase::YDString& text, bool ignoreModifiers);
    // Moves the binding to the new input, its kind adapted to the input's device; an input that
    // cannot carry the kind unbinds it. An index outside the table changes nothing.
    void RebindBinding(int32_t index, uint32_t newCode);
    // True for 0, or when the binding's kind can be carried over to the code's device.
    bool IsBindingCompatible(int32_t index, uint32_t code) const;

    // The frame's step: polls the input devices, then sends raw or mapped messages.
    void Update();
    // The mapped or raw messages of the given events, as Update makes them of the devices' events.
    void Dispatch(const std::vector<RawInputEvent>& events);
    // Appends the messages of the listed bindings that the active contexts allow.
    void MapRawInput(const std::vector<int32_t>& indices, std::vector<Messages::Message*>& messages);

    size_t GetBindingCount() const { return m_bindings.size(); }
    // Null for an index outside the table.
    const MessageBinding* GetBinding(int32_t index) const;
    uint32_t GetFrameCount() const { return m_frames; }
    const std::vector<RawInputEvent>& GetFrameEvents() const { return m_events; }

private:
    using BindingMap = std::map<BindingKey, std::vector<int32_t>>;
    void SendRaw(const std::vector<RawInputEvent>& events);
    void MapFromTable(const BindingMap& map, BindingKey key, std::vector<Messages::Message*>& messages);

    InputContextManager& m_contexts;
    Messages::MessageReceiver* m_receiver = nullptr;
    std::vector<MessageBinding> m_bindings;
    BindingMap m_exact;
    BindingMap m_free;
    bool m_rawMode = false;
    // A nested Update (a handler stepping input) would refill the raw message mid-send.
    bool m_updating = false;
    // Bindings whose text made no message, logged once each.
    std::set<int32_t> m_reportedTexts;
    uint32_t m_frames = 0;
    std::vector<RawInputEvent> m_events;
};
}
