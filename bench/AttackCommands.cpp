// 200 creatures, each given an attack command on a neighbour every frame for 600 frames: the
// command starts (target, approach and hand-on to the attack handler), its sub-actions run within
// the frame's 16 milliseconds and it finishes; beside it in the same run the same creatures each
// run a plain wait (sub-action 36) per frame. Without an area the approach ends the attack within
// its first frame, so the figure is that of an attack's start, first steps and finish. The table
// after the run gives the time per creature and frame of both. The wait is kept as a floor: the
// least a command costs through the same queue (the plain form of a command step is the command
// runner benchmark's baseline).

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kCreatures = 200;
constexpr int kFrames = 600;

struct BenchCreature final : CCCreature
{
    BenchCreature() : CCCreature(InvalidObjectId) {}
    // The completion event is not the subject here.
    void SignalEvent(CScriptEvent* event) override { delete event; }
    bool IsDead() override { return false; }
    int32_t GetCurrentHealth() override { return 10; }
};

struct BenchWorld
{
    BenchWorld()
    {
        CGameObjectArray::Create();
        commands.Initialize();
        subActions.Initialize();
        for (int i = 0; i < kCreatures; ++i)
        {
            creatures.push_back(std::make_unique<BenchCreature>());
            creatures.back()->SetPosition(Math::Vector3f(static_cast<float>(i), 0.0f, 0.0f), true);
        }
    }
    ~BenchWorld()
    {
        creatures.clear();
        CGameObjectArray::Destroy();
    }
    CSCommandHandler commands;
    CSSubActionHandler subActions;
    std::vector<std::unique_ptr<BenchCreature>> creatures;
};

void RunFrames(benchmark::State& state, bool attack)
{
    BenchWorld world;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int i = 0; i < kCreatures; ++i)
            {
                BenchCreature& creature = *world.creatures[static_cast<size_t>(i)];
                auto p = std::make_unique<CDataArrays>();
                if (attack)
                    p->SetObjectId(0, world.creatures[static_cast<size_t>((i + 1) % kCreatures)]->GetId());
                else
                    p->SetInt(0, 0);
                creature.AddCommand(attack ? 1 : 13, std::move(p), 0, 0, 0, 0, 0);
                creature.ExecuteNextCommand();
                creature.GetTimeDelta()->elapsed = 16;
                benchmark::DoNotOptimize(creature.RunSubActions(16));
                creature.FinishCurrentCommand(1, 1, 1, 0);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kCreatures * kFrames);
}

void AttackCommand(benchmark::State& state)
{
    RunFrames(state, true);
}

void WaitCommand(benchmark::State& state)
{
    RunFrames(state, false);
}

BENCHMARK(AttackCommand)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WaitCommand)->UseRealTime()->Unit(benchmark::kMillisecond);

class AttackReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        if (m_attack <= 0.0 || m_wait <= 0.0)
            return;
        const double perStep = 1.0e6 / (kCreatures * kFrames);
        std::printf("\n%-40s %14s %14s %8s\n", "200 creatures x 600 frames", "attack ns", "wait ns", "ratio");
        std::printf("%-40s %14.1f %14.1f %8.2f\n", "per creature and frame", m_attack * perStep, m_wait * perStep,
                    m_attack / m_wait);
    }

protected:
    void OnFigure(const Run& run) override
    {
        const std::string name = run.run_name.str();
        (name.rfind("AttackCommand", 0) == 0 ? m_attack : m_wait) = run.GetAdjustedRealTime();
    }

private:
    double m_attack = 0.0;
    double m_wait = 0.0;
};
}

int main(int argc, char** argv)
{
    AttackReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
