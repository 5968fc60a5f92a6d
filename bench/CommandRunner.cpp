// The per-frame command step of 1,000 placed objects: each frame every object queues a command
// that runs a wait of 0 (sub-action 36) and the generic steps 41 and 49, starts it, runs it out and
// finishes it, against the same step on plain containers (a std::deque of commands owning their
// arguments, a switch over the sub-actions), and against the floor of as many malloc and free
// pairs, each taken and given back under an uncontended std::mutex, in the same run. A table
// prints the time per object and frame of all three.

#include "FigureReporter.h"

#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/CCObject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 1000;
// The wait, and the two generic steps, per command: three sub-actions.
constexpr int kStepsPerCommand = 3;

struct BenchObject final : CCObject
{
    BenchObject() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    // The completion event is not the subject here.
    void SignalEvent(CScriptEvent* event) override { delete event; }
};

void CommandStep(benchmark::State& state)
{
    CSCommandHandler commands;
    CSSubActionHandler subActions;
    commands.Initialize();
    subActions.Initialize();
    std::vector<std::unique_ptr<BenchObject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(std::make_unique<BenchObject>());
    for (auto _ : state)
    {
        for (auto& object : objects)
        {
            auto wait = std::make_unique<CDataArrays>();
            wait->SetInt(0, 0);
            object->AddCommand(13, std::move(wait), 0, 0, 0, 0, 0);
            object->ExecuteNextCommand();
            object->AddSubAction(41, nullptr, 0, 0, 0);
            object->AddSubAction(49, nullptr, 0, 0, 0);
            object->GetTimeDelta()->elapsed = 16;
            benchmark::DoNotOptimize(object->RunSubActions(16));
            object->FinishCurrentCommand(1, 1, 1, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The same command step the plain way: per object a std::deque of commands, each owning its
// argument record; the command taken from the queue turns into its wait, the two generic steps
// are appended, the sub-actions run through a switch, and the finish frees the arguments and makes
// and drops a completion record.
struct PlainCommandArguments
{
    int32_t ints[4] = {};
};

struct PlainCommand
{
    int32_t id = 0;
    std::unique_ptr<PlainCommandArguments> arguments;
};

struct PlainCommandObject
{
    std::deque<PlainCommand> queue;
    PlainCommand current;
    std::vector<int32_t> subActions;
    int32_t elapsedMs = 0;
};

[[gnu::noinline]] int32_t RunPlainSubActions(PlainCommandObject& object)
{
    int32_t done = 0;
    for (const int32_t subAction : object.subActions)
    {
        switch (subAction)
        {
        case 36: done += object.current.arguments->ints[0] <= object.elapsedMs ? 1 : 0; break;
        case 41:
        case 49: ++done; break;
        default: break;
        }
    }
    object.subActions.clear();
    return done;
}

void PlainCommandStep(benchmark::State& state)
{
    std::vector<PlainCommandObject> objects(kObjects);
    for (auto _ : state)
    {
        for (PlainCommandObject& object : objects)
        {
            auto wait = std::make_unique<PlainCommandArguments>();
            wait->ints[0] = 0;
            object.queue.push_back({13, std::move(wait)});
            object.current = std::move(object.queue.front());
            object.queue.pop_front();
            object.subActions.push_back(36);
            object.subActions.push_back(41);
            object.subActions.push_back(49);
            object.elapsedMs = 16;
            benchmark::DoNotOptimize(RunPlainSubActions(object));
            object.current.arguments.reset();
            auto completion = std::make_unique<PlainCommandArguments>();
            benchmark::DoNotOptimize(completion.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Kept as the floor: as many blocks as a command step takes, each malloc'd and freed under an
// uncontended mutex.
void LockedMalloc(benchmark::State& state)
{
    std::mutex lock;
    std::vector<void*> blocks(kObjects * (1 + kStepsPerCommand));
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            std::lock_guard<std::mutex> guard(lock);
            block = std::malloc(64);
            static_cast<char*>(block)[0] = 0;
        }
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
        {
            std::lock_guard<std::mutex> guard(lock);
            std::free(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(CommandStep)->UseRealTime();
BENCHMARK(PlainCommandStep)->UseRealTime();
BENCHMARK(LockedMalloc)->UseRealTime();

class StepReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        if (m_step <= 0.0 || m_plain <= 0.0 || m_malloc <= 0.0)
            return;
        std::printf("\n%-44s %12s %12s %14s %8s %8s\n", "1,000 objects, one command each per frame", "step ns",
                    "plain ns", "4 x malloc ns", "/plain", "/malloc");
        std::printf("%-44s %12.2f %12.2f %14.2f %8.2f %8.2f\n", "per object and frame", m_step / kObjects,
                    m_plain / kObjects, m_malloc / kObjects, m_step / m_plain, m_step / m_malloc);
    }

protected:
    void OnFigure(const Run& run) override
    {
        const std::string name = run.run_name.str();
        if (name.rfind("CommandStep", 0) == 0)
            m_step = run.GetAdjustedRealTime();
        else if (name.rfind("PlainCommandStep", 0) == 0)
            m_plain = run.GetAdjustedRealTime();
        else
            m_malloc = run.GetAdjustedRealTime();
    }

private:
    double m_step = 0.0;
    double m_plain = 0.0;
    double m_malloc = 0.0;
};
}

int main(int argc, char** argv)
{
    StepReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
