// The per-frame command step of 1,000 placed objects: each frame every object queues a command
// that runs a wait of 0 (sub-action 36) and the generic steps 41 and 49, starts it, runs it out and
// finishes it, against the same step on plain containers (a std::deque of commands owning their
// arguments, the wait's own copy of them, a switch over the sub-actions, a filled completion
// record), and against the floor of as many malloc and free pairs, each taken and given back under
// an uncontended std::mutex, in the same run. A table prints the time per object and frame of all
// three.

#include "FigureReporter.h"

#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/CCObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The same command step the plain way, doing what the engine's step must: per object a std::deque
// of commands, each owning its argument record; the command taken from the queue turns into its
// wait, which gets its own copy of the arguments (a step keeps its bookkeeping in its arguments, and
// the queued command's must stay as they were queued), the two generic steps are appended, the
// steps run through a switch with their delay and elapsed time counted, and the finish keeps the
// command as the previous one (freeing the one before) and makes, fills and hands over a
// completion record.
struct PlainCommandArguments
{
    int32_t ints[4] = {};
    uint32_t objects[4] = {};
};

struct PlainCommand
{
    uint16_t id = 0;
    uint8_t type = 0;
    std::unique_ptr<PlainCommandArguments> arguments;
};

struct PlainSubAction
{
    int32_t id = 0;
    int32_t elapsed = 0;
    int32_t duration = 0;
    int32_t delay = 0;
    std::unique_ptr<PlainCommandArguments> arguments;
};

struct PlainCompletion
{
    int32_t eventType = 0;
    uint32_t creator = 0;
    uint32_t objects[2] = {};
    int32_t ints[2] = {};
};

struct PlainCommandObject
{
    uint32_t id = 0;
    std::deque<PlainCommand> queue;
    PlainCommand current;
    PlainCommand previous;
    std::vector<PlainSubAction> subActions;
    int32_t elapsedMs = 0;
};

[[gnu::noinline]] int32_t RunPlainSubActions(PlainCommandObject& object, int32_t budgetMs)
{
    int32_t done = 0;
    int32_t used = 0;
    for (PlainSubAction& step : object.subActions)
    {
        if (step.delay > 0 || used >= budgetMs)
            continue;
        if (step.duration > 0 && step.elapsed < step.duration)
        {
            const int32_t x = std::min(step.duration - step.elapsed + used, budgetMs);
            step.elapsed += x - used;
            used = x;
        }
        switch (step.id)
        {
        case 36:
            if (step.duration == 0)
                step.duration = step.arguments ? step.arguments->ints[0] : 0;
            done += step.duration - step.elapsed <= 0 ? 1 : 0;
            break;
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
    for (int i = 0; i < kObjects; ++i)
        objects[static_cast<size_t>(i)].id = static_cast<uint32_t>(i + 1);
    uint16_t nextId = 1;
    for (auto _ : state)
    {
        for (PlainCommandObject& object : objects)
        {
            auto wait = std::make_unique<PlainCommandArguments>();
            wait->ints[0] = 0;
            object.queue.push_back({nextId++, 13, std::move(wait)});
            object.current = std::move(object.queue.front());
            object.queue.pop_front();
            object.subActions.push_back({36, 0, 0, 0, std::make_unique<PlainCommandArguments>(*object.current.arguments)});
            object.subActions.push_back({41, 0, 0, 0, nullptr});
            object.subActions.push_back({49, 0, 0, 0, nullptr});
            object.elapsedMs = 16;
            benchmark::DoNotOptimize(RunPlainSubActions(object, object.elapsedMs));
            object.previous = std::move(object.current);
            auto completion = std::make_unique<PlainCompletion>();
            completion->eventType = 36;
            completion->creator = object.id;
            completion->objects[0] = object.id;
            completion->objects[1] = object.previous.arguments ? object.previous.arguments->objects[0] : 0xFFFFFFFFu;
            completion->ints[0] = object.previous.type;
            completion->ints[1] = 1;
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
