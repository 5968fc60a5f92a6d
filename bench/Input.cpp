// One update of the keyboard-and-mouse device with both DirectInput buffers full: 1,024 keyboard
// entries (10 modifier changes while 20 keys are held, so each change re-presses all 20) and
// 1,024 mouse entries (moves, wheel and button changes), beside a memcpy of the same 2 x 20 KiB
// of entries, the least that taking the entries out of the buffers can cost, in the same run.
// Filling the buffers is not timed. The device reads both buffers into one entry array that it
// keeps between updates, so after the first update it allocates nothing for them.
//
// The input manager mapping 1,000 raw events per update (presses, releases, clicks, axis moves)
// over a representative set of message bindings with "GameModeExplore" and "CursorOverNull"
// active, its messages built and sent to no receiver; beside two lookups per event in a plain
// ordered map of the same keys, and MessageFromText alone for the texts the update builds.
//
// A frame's poll of all 76 actions with every binding of the game registered (the modifier
// expansions included) and the built-in mappings, "GameModeExplore" and "CursorOverNull" active
// and a few keys held: the action map asks the device for each binding's input; beside reading as
// many bytes as the poll reads inputs from a 256-byte key array.
#include "input/ActionMap.h"
#include "input/ActionNames.h"
#include "input/GameBindings.h"
#include "input/GameInputContexts.h"
#include "input/InputContextManager.h"
#include "input/InputManager.h"
#include "input/RawInputWin32.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/Message.h"
#include "platform/dinput/StandIn.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
namespace Feed = DInputStandIn::Feed;
namespace Control = DInputStandIn::Control;

constexpr uint32_t kEntries = YDInput::RawInputWin32::kBufferEntries;
constexpr uint32_t kHeldKeys = 20;
constexpr uint32_t kModifierChanges = 10;

void FillBuffers()
{
    for (uint32_t i = 0; i < kModifierChanges; ++i)
        Feed::Key(0x2A, i % 2 == 0);
    for (uint32_t i = kModifierChanges; i < kEntries; ++i)
        Feed::Key(0x3B + (i / 2) % 4, i % 2 == 0);
    for (uint32_t i = 0; i < kEntries; ++i)
    {
        if (i % 16 == 15)
            Feed::Button(2, (i / 16) % 2 == 0);
        else if (i % 16 == 14)
            Feed::Wheel(120);
        else
            Feed::MouseMove(1, -1);
    }
}

void BM_UpdateWithFullBuffers(benchmark::State& state)
{
    Control::ResetAll();
    Control::SetVirtualClock(true);
    YDInput::RawInputWin32 device(nullptr);
    // The held keys: letters and digits, none of them a modifier.
    for (uint32_t key = 0x10; key < 0x10 + kHeldKeys; ++key)
        Feed::Key(key, true);
    std::vector<YDInput::RawInputEvent> events;
    events.reserve(8 * kEntries);
    device.Update(events);
    size_t eventsPerUpdate = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        events.clear();
        FillBuffers();
        state.ResumeTiming();
        device.Update(events);
        benchmark::DoNotOptimize(events.data());
        eventsPerUpdate = events.size();
    }
    state.counters["events"] = double(eventsPerUpdate);
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kEntries * int64_t(sizeof(DInput::DIDEVICEOBJECTDATA)));
    Control::SetVirtualClock(false);
}

void BM_MemcpyOfBothBuffers(benchmark::State& state)
{
    const size_t bytes = kEntries * sizeof(DInput::DIDEVICEOBJECTDATA);
    std::vector<uint8_t> keyboard(bytes, 0x5A), mouse(bytes, 0xA5), target(2 * bytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), keyboard.data(), bytes);
        std::memcpy(target.data() + bytes, mouse.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * int64_t(bytes));
}

struct BenchBinding
{
    uint32_t code;
    uint32_t kind;
    const char16_t* text;
    bool ignoreModifiers;
};

namespace Kind = YDInput::InputEventKind;

// Keys and buttons as the game binds them; mouse movement and most keys are bound to nothing.
constexpr BenchBinding kBindings[] = {
    {0x1000003F, Kind::KeyboardPressed, u"SaveGameMessage -1 2", false},
    {0x10000043, Kind::KeyboardPressed, u"LoadGameMessage -1 2", false},
    {0x10000039, Kind::KeyboardPressed, u"UserTogglePauseMessage", true},
    {0x10000024, Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage Journal", false},
    {0x10000017, Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage Inventory", false},
    {0x10000032, Kind::KeyboardPressed, u"ToggleFullScreenGUIMessage Map", false},
    {0x1000000F, Kind::KeyboardPressed, u"SelectNextCharacterMessage", true},
    {0x10000002, Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 0 0", false},
    {0x10000003, Kind::KeyboardPressed, u"SelectPartyMemberIndexMessage 1 0", false},
    {0x10000002, Kind::KeyboardPressed, u"InvokeCallbackMessage Quickbar Quickbar.ActivateQuickslot 0", true},
    {0x2000000C, Kind::MousePressed, u"MoveCharacterToLocationMessage", true},
    {0x2000000C, Kind::MouseReleased, u"GUICursorLeftButtonUpMessage", true},
    {0x2000000C, Kind::MousePressed, u"GUICursorLeftButtonDownMessage", true},
    {0x2000000D, Kind::MouseDoubleClicked, u"GUICursorRightButtonDblClickMessage", true},
    {0x20000016, Kind::MouseWheelStep, u"CameraZoomInMessage", true},
    {0x20000017, Kind::MouseWheelStep, u"CameraZoomOutMessage", true},
    {0x30000000, Kind::CursorMoved, u"CursorMovedMessage", true},
};

std::vector<YDInput::RawInputEvent> MixedEvents()
{
    const YDInput::RawInputEvent pattern[] = {
        {0x1000003F, Kind::KeyboardPressed, 0, 0},  {0x1000003F, Kind::KeyboardReleased, 0, 0},
        {0x10000039, Kind::KeyboardPressed, 0, 0},  {0x10100002, Kind::KeyboardPressed, 0, 0},
        {0x10000011, Kind::KeyboardPressed, 0, 0},  {0x10000011, Kind::KeyboardReleased, 0, 0},
        {0x2000000C, Kind::MousePressed, 0, 0},     {0x2000000C, Kind::MouseReleased, 0, 0},
        {0x2000000D, Kind::MouseDoubleClicked, 0, 0}, {0x20000014, Kind::MouseAxisMoved, 0, 0},
        {0x20000015, Kind::MouseAxisMoved, 0, 0},   {0x20000016, Kind::MouseWheelStep, 0, 0},
        {0x30000000, Kind::CursorMoved, 0, 0},      {0x10000024, Kind::KeyboardPressed, 0, 0},
        {0x20000014, Kind::MouseAxisMoved, 0, 0},   {0x10000017, Kind::KeyboardReleased, 0, 0},
    };
    std::vector<YDInput::RawInputEvent> events;
    for (size_t i = 0; i < 1000; ++i)
        events.push_back(pattern[i % std::size(pattern)]);
    return events;
}

void BM_InputManagerMapsAThousandEvents(benchmark::State& state)
{
    MessageCatalogue::RegisterGameMessages();
    QMInput::BuildInputContexts();
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    contexts.SetActiveContext(0, YDBase::YDString(u"GameModeExplore"));
    contexts.SetActiveContext(2, YDBase::YDString(u"CursorOverNull"));
    YDInput::InputManager manager(contexts);
    for (const BenchBinding& binding : kBindings)
        manager.AddBinding(binding.code, binding.kind, YDBase::YDString(binding.text), binding.ignoreModifiers);
    const std::vector<YDInput::RawInputEvent> events = MixedEvents();
    for (auto _ : state)
        manager.Dispatch(events);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
    contexts.ClearActiveContext(0, YDBase::YDString(u"GameModeExplore"));
    contexts.ClearActiveContext(2, YDBase::YDString(u"CursorOverNull"));
}

void BM_TwoPlainMapLookupsPerEvent(benchmark::State& state)
{
    std::map<std::pair<uint32_t, uint32_t>, std::vector<int>> exact, free;
    int index = 0;
    for (const BenchBinding& binding : kBindings)
        (binding.ignoreModifiers ? free : exact)[{binding.code & (binding.ignoreModifiers ? 0xF00FFFFFu : ~0u), binding.kind}].push_back(index++);
    const std::vector<YDInput::RawInputEvent> events = MixedEvents();
    size_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (const YDInput::RawInputEvent& event : events)
        {
            const auto a = exact.find({event.code, event.kind});
            const auto b = free.find({event.code & 0xF00FFFFFu, event.kind});
            found += (a != exact.end() ? a->second.size() : 0) + (b != free.end() ? b->second.size() : 0);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["bindings"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
}

// The texts the update builds: those of the bindings the events reach and the contexts allow.
void BM_MessageFromTextAlone(benchmark::State& state)
{
    MessageCatalogue::RegisterGameMessages();
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    QMInput::BuildInputContexts();
    contexts.SetActiveContext(0, YDBase::YDString(u"GameModeExplore"));
    contexts.SetActiveContext(2, YDBase::YDString(u"CursorOverNull"));
    std::map<std::pair<uint32_t, uint32_t>, std::vector<YDBase::YDString>> exact, free;
    for (const BenchBinding& binding : kBindings)
    {
        const YDBase::YDString text(binding.text);
        if (contexts.IsGameMessageAllowed(text))
            (binding.ignoreModifiers ? free : exact)[{binding.code, binding.kind}].push_back(text);
    }
    std::vector<YDBase::YDString> texts;
    for (const YDInput::RawInputEvent& event : MixedEvents())
    {
        for (auto* map : {&exact, &free})
        {
            const uint32_t code = map == &free ? (event.code & 0xF00FFFFFu) : event.code;
            const auto found = map->find({code, event.kind});
            if (found != map->end())
                texts.insert(texts.end(), found->second.begin(), found->second.end());
        }
    }
    const MessageCatalogue& catalogue = MessageCatalogue::GetInputCatalogue();
    for (auto _ : state)
    {
        for (const YDBase::YDString& text : texts)
            std::unique_ptr<Messages::Message>(catalogue.MessageFromText(text));
    }
    state.counters["messages"] = double(texts.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    contexts.ClearActiveContext(0, YDBase::YDString(u"GameModeExplore"));
    contexts.ClearActiveContext(2, YDBase::YDString(u"CursorOverNull"));
}

// Counts the input reads of a poll; answers nothing itself.
class CountingInputs final : public YDInput::IRawInput
{
public:
    void Update(std::vector<YDInput::RawInputEvent>&) override {}
    void GetInputValue(YDInput::InputCode code, YDInput::InputValue&) override { numbers.push_back(code.Number() & 0xFF); }
    std::vector<uint8_t> numbers;
};

// The process's input as the game sets it up, with W, Shift and the right button held; the key
// numbers each poll reads, in its order.
std::vector<uint8_t> SetUpGameActions()
{
    Control::ResetAll();
    MessageCatalogue::RegisterGameMessages();
    QMInput::BuildInputContexts();
    QMInput::RegisterInputBindings();
    QMInput::ApplyKeyboardLayout(YDBase::YDString());
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    contexts.SetActiveContext(0, YDBase::YDString(u"GameModeExplore"));
    contexts.SetActiveContext(2, YDBase::YDString(u"CursorOverNull"));
    YDInput::InputDeviceRegistry& registry = YDInput::InputDeviceRegistry::Get();
    registry.Register(YDInput::RawInputWin32::ClassIndex(), new YDInput::RawInputWin32(nullptr));
    Feed::Key(0x11, true);
    Feed::Key(0x2A, true);
    Feed::Button(1, true);
    std::vector<YDInput::RawInputEvent> events;
    registry.UpdateAll(events);
    // A second device beside the real one sees every read.
    const uint32_t countingIndex = YDInput::RawInputWin32::ClassIndex() + 1;
    auto* counting = new CountingInputs();
    registry.Register(countingIndex, counting);
    for (int32_t action = 0; action < QMInput::kActionCount; ++action)
        YDInput::ActionMap::Get().IsActionActive(action);
    std::vector<uint8_t> numbers = counting->numbers;
    registry.Register(countingIndex, nullptr);
    return numbers;
}

void BM_PollEveryActionWithTheGamesBindings(benchmark::State& state)
{
    const size_t reads = SetUpGameActions().size();
    YDInput::ActionMap& actions = YDInput::ActionMap::Get();
    int32_t active = 0;
    for (auto _ : state)
    {
        active = 0;
        for (int32_t action = 0; action < QMInput::kActionCount; ++action)
            active += actions.IsActionActive(action) ? 1 : 0;
        benchmark::DoNotOptimize(active);
    }
    state.counters["reads"] = double(reads);
    state.counters["active"] = double(active);
    state.counters["bindings"] = double(actions.GetBindingCount());
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    contexts.ClearActiveContext(0, YDBase::YDString(u"GameModeExplore"));
    contexts.ClearActiveContext(2, YDBase::YDString(u"CursorOverNull"));
}

void BM_KeyArrayReadsOfThePoll(benchmark::State& state)
{
    const std::vector<uint8_t> numbers = SetUpGameActions();
    uint8_t keys[256] = {};
    keys[0x11] = 0x80;
    keys[0x2A] = 0x80;
    keys[0x0D] = 0x80;
    uint32_t down = 0;
    for (auto _ : state)
    {
        down = 0;
        for (const uint8_t number : numbers)
            down += keys[number] >> 7;
        benchmark::DoNotOptimize(down);
        benchmark::ClobberMemory();
    }
    state.counters["reads"] = double(numbers.size());
    YDInput::InputContextManager& contexts = YDInput::InputContextManager::Get();
    contexts.ClearActiveContext(0, YDBase::YDString(u"GameModeExplore"));
    contexts.ClearActiveContext(2, YDBase::YDString(u"CursorOverNull"));
}
}

BENCHMARK(BM_PollEveryActionWithTheGamesBindings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyArrayReadsOfThePoll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InputManagerMapsAThousandEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoPlainMapLookupsPerEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageFromTextAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateWithFullBuffers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfBothBuffers)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
