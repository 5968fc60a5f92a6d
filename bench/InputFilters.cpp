// The input filters as the frame asks them. IsGameMessageAllowed with three slotted and three
// activated contexts of 200 texts each, asked for 1,200 texts of which half are enabled somewhere,
// beside the same number of lookups in one ordered set of the same texts: the rule looks each text
// up in every active context's enabled and blocked sets (12 lookups, fewer once a context enabled
// it), so the baseline makes 12 lookups per text. IsActionActive of an
// action with two bindings over a device double, beside a hash lookup of the action's two
// bindings and the same two device reads, in the same run.
#include "base/text/YDString.h"
#include "input/ActionMap.h"
#include "input/IRawInput.h"
#include "input/InputContextManager.h"

#include <benchmark/benchmark.h>

#include <set>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kContexts = 6;
constexpr int kTextsPerContext = 200;

YDBase::YDString Text(int context, int i)
{
    return YDBase::YDString(u"ToggleFullScreenGUIMessage Screen") + YDBase::YDString(context * 1000 + i);
}

// Each context enables its first 100 texts and blocks none; the other 100 of its texts are asked
// for but enabled nowhere.
std::vector<YDBase::YDString> Queries()
{
    std::vector<YDBase::YDString> queries;
    for (int c = 0; c < kContexts; ++c)
        for (int i = 0; i < kTextsPerContext; ++i)
            queries.push_back(Text(c, i));
    return queries;
}

void BM_GameMessageAllowedThreeSlotsThreeActivated(benchmark::State& state)
{
    YDInput::InputContextManager contexts;
    for (int c = 0; c < kContexts; ++c)
    {
        const YDBase::YDString name = YDBase::YDString(u"Context") + YDBase::YDString(c);
        YDInput::InputContext& context = contexts.GetContext(name);
        for (int i = 0; i < kTextsPerContext; ++i)
        {
            if (i < kTextsPerContext / 2)
                context.EnableGameMessage(Text(c, i));
            else
                context.BlockGameMessage(Text(c + kContexts, i));
        }
        if (c < 3)
            contexts.SetActiveContext(c, name);
        else
            contexts.ActivateContext(name);
    }
    const std::vector<YDBase::YDString> queries = Queries();
    size_t allowed = 0;
    for (auto _ : state)
    {
        allowed = 0;
        for (const YDBase::YDString& text : queries)
            allowed += contexts.IsGameMessageAllowed(text);
        benchmark::DoNotOptimize(allowed);
    }
    state.counters["allowed"] = double(allowed);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
}

void BM_OrderedSetLookupsBaseline(benchmark::State& state)
{
    std::set<YDBase::YDString> enabled;
    for (int c = 0; c < kContexts; ++c)
        for (int i = 0; i < kTextsPerContext; ++i)
            enabled.insert(i < kTextsPerContext / 2 ? Text(c, i) : Text(c + kContexts, i));
    const std::vector<YDBase::YDString> queries = Queries();
    size_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (const YDBase::YDString& text : queries)
        {
            size_t hits = 0;
            for (int lookup = 0; lookup < 2 * kContexts; ++lookup)
                hits += enabled.count(text);
            found += hits != 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["allowed"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
}

// Both of its inputs are down.
struct HeldDevice final : YDInput::IRawInput
{
    void Update(std::vector<YDInput::RawInputEvent>&) override {}
    void GetInputValue(YDInput::InputCode code, YDInput::InputValue& value) override { value.SetBool(code.Number() != 0); }
};

constexpr int kActionQueries = 1000;

void BM_ActionActiveTwoBindings(benchmark::State& state)
{
    YDInput::InputContextManager contexts;
    YDInput::InputContext& mode = contexts.GetContext(YDBase::YDString(u"GameModeExplore"));
    for (int32_t action = 0; action < 76; action += 2)
        mode.EnableGameState(action);
    contexts.SetActiveContext(0, YDBase::YDString(u"GameModeExplore"));
    HeldDevice device;
    YDInput::ActionMap actions(contexts, &device);
    for (int32_t action = 0; action < 76; ++action)
    {
        actions.AddBinding(YDInput::InputCode::Keyboard(0x10 + action), action);
        actions.AddBinding(YDInput::InputCode::Keyboard(0x80 + action), action);
    }
    size_t active = 0;
    for (auto _ : state)
    {
        active = 0;
        for (int i = 0; i < kActionQueries; ++i)
            active += actions.IsActionActive(i % 76);
        benchmark::DoNotOptimize(active);
    }
    state.counters["active"] = double(active);
    state.SetItemsProcessed(int64_t(state.iterations()) * kActionQueries);
}

void BM_PlainTwoBindingReadBaseline(benchmark::State& state)
{
    std::set<int32_t> enabled;
    for (int32_t action = 0; action < 76; action += 2)
        enabled.insert(action);
    std::unordered_map<int32_t, std::vector<YDInput::InputCode>> bindings;
    for (int32_t action = 0; action < 76; ++action)
        bindings[action] = {YDInput::InputCode::Keyboard(0x10 + action), YDInput::InputCode::Keyboard(0x80 + action)};
    HeldDevice held;
    YDInput::IRawInput* device = &held;
    benchmark::DoNotOptimize(device);
    size_t active = 0;
    for (auto _ : state)
    {
        active = 0;
        for (int i = 0; i < kActionQueries; ++i)
        {
            const int32_t action = i % 76;
            if (!enabled.count(action))
                continue;
            bool on = false;
            for (YDInput::InputCode code : bindings.find(action)->second)
            {
                YDInput::InputValue value;
                device->GetInputValue(code, value);
                on = on || value.AsBool();
            }
            active += on;
        }
        benchmark::DoNotOptimize(active);
    }
    state.counters["active"] = double(active);
    state.SetItemsProcessed(int64_t(state.iterations()) * kActionQueries);
}
}

BENCHMARK(BM_GameMessageAllowedThreeSlotsThreeActivated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderedSetLookupsBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActionActiveTwoBindings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTwoBindingReadBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
