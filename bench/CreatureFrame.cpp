// The creature's own per-frame steps (leash check, incline, AI-step throttle and the controller
// growth of a capsule at full size) for 1,000 creatures standing in one area, against the same
// four steps on plain per-creature structs in one loop (packed, and as far apart as the creatures
// are), and against the floor of one empty virtual call per creature, in the same run. The table
// after the run gives the figure per creature and its ratio to each baseline.
//
// The whole frame: 200 creatures in one area (50 in the player's party, 150 at detail levels 0 to
// 3), each with 3 effects and a threat list of 5, run their frame step and their AI step for 600
// frames of 16 ms, against the same walk with one virtual call per object that adds the frame time;
// that baseline is kept only as a floor (the frame's own baselines are the effects, threat list and
// movement benchmarks').
//
// The world's growth: 100, 200 and 800 creatures in camps of 25, the camps 200 m apart, standing in
// a real area, run their frame and AI steps (perception included) for 60 frames. The world grows
// by camps, so each creature's neighbourhood stays the same: the cost per creature and frame at 800
// creatures should be that at 100 (the table gives their ratio). The same worlds, 100 to 3,200
// creatures, leave their area one creature after the other: the cost per creature should not grow
// either.

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "tests/world/objects/CreatureEventFixture.h"
#include "world/actions/CGameEffect.h"
#include "world/areas/CCArea.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr int CreatureCount = 1000;
constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr int32_t FrameMs = 16;

struct Scene
{
    Scene()
    {
        for (int i = 0; i < CreatureCount; ++i)
        {
            const Math::Vector3f at(static_cast<float>(i % 40) * 3.0f, static_cast<float>(i / 40) * 3.0f, 0.0f);
            creatures.push_back(CreatureWorld::MakeCreature(&area, at));
            CCCreature& creature = *creatures.back();
            healths.push_back(std::make_unique<CreatureWorld::Health>(creature));
            creature.SetLeash(at, 20.0f);
            creature.SetInclineLimits(20.0f, 20.0f, 0);
            creature.SetModelMode(static_cast<uint32_t>(i % 3));
            creature.CreateCharacterController();
        }
        // One frame settles the incline targets and grows every capsule to its full size.
        for (auto& creature : creatures)
            creature->AIUpdate(FrameSeconds);
    }

    CreatureWorld::Fixture world;
    CreatureWorld::Area area;
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<std::unique_ptr<CreatureWorld::Health>> healths;
};

void BM_CreatureFrameSteps(benchmark::State& state)
{
    Scene scene;
    int64_t ran = 0;
    for (auto _ : state)
    {
        for (auto& creature : scene.creatures)
        {
            creature->CheckLeash(FrameMs);
            creature->ApplyIncline(FrameSeconds);
            float elapsed = FrameSeconds;
            ran += creature->ThrottleUpdate(elapsed) ? 1 : 0;
            creature->GrowCharacterController();
        }
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_CreatureFrameSteps);

constexpr int FrameCreatureCount = 200;
constexpr int FramePartyCount = 50;
constexpr int FramesPerRun = 600;
constexpr int EffectsPerCreature = 3;
constexpr int ThreatsPerCreature = 5;
constexpr float FrameStepSeconds = 0.016f;

struct FrameScene
{
    FrameScene()
    {
        for (int i = 0; i < FrameCreatureCount; ++i)
        {
            const Math::Vector3f at(static_cast<float>(i % 20) * 4.0f, static_cast<float>(i / 20) * 4.0f, 0.0f);
            creatures.push_back(CreatureWorld::MakeCreature(&area, at));
            CCCreature& creature = *creatures.back();
            healths.push_back(std::make_unique<CreatureWorld::Health>(creature));
            area.listed.push_back(creature.GetId());
            if (i < FramePartyCount)
                world.creatures.party.insert(creature.GetId());
            else
                creature.SetModelMode(static_cast<uint32_t>(i % 4));
            for (int e = 0; e < EffectsPerCreature; ++e)
            {
                auto effect = std::make_unique<CGameEffect>(1000 + e);
                effect->SetDurationType(2);
                creature.GetEffectList()->Add(std::move(effect));
            }
            creature.GetCombatState()->state = 1;
        }
        for (int i = 0; i < FrameCreatureCount; ++i)
        {
            for (int t = 1; t <= ThreatsPerCreature; ++t)
            {
                const ObjectId other = creatures[static_cast<size_t>((i + t) % FrameCreatureCount)]->GetId();
                creatures[static_cast<size_t>(i)]->GetCombatState()->threats.AddThreat(other, 1000.0f);
            }
        }
    }

    CreatureWorld::Fixture world;
    CreatureWorld::Area area;
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<std::unique_ptr<CreatureWorld::Health>> healths;
};

// One iteration is 600 frames of the whole walk.
void BM_CreatureFrameAndAIStep(benchmark::State& state)
{
    FrameScene scene;
    for (auto _ : state)
    {
        for (int frame = 0; frame < FramesPerRun; ++frame)
        {
            for (auto& creature : scene.creatures)
                creature->AIUpdate(FrameStepSeconds);
            for (auto& creature : scene.creatures)
            {
                creature->GetTimeDelta()->elapsed = FrameMs;
                creature->AITick();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * FrameCreatureCount * FramesPerRun);
}
BENCHMARK(BM_CreatureFrameAndAIStep)->Unit(benchmark::kMillisecond);

constexpr int CampSize = 25;
constexpr float CampSpacing = 200.0f;
constexpr int CampFrames = 60;

struct CampScene
{
    explicit CampScene(int count)
    {
        const int camps = (count + CampSize - 1) / CampSize;
        int columns = 1;
        while (columns * columns < camps)
            ++columns;
        for (int i = 0; i < count; ++i)
        {
            const int camp = i / CampSize, place = i % CampSize;
            const Math::Vector3f at(static_cast<float>(camp % columns) * CampSpacing + static_cast<float>(place % 5) * 3.0f,
                                    static_cast<float>(camp / columns) * CampSpacing + static_cast<float>(place / 5) * 3.0f,
                                    0.0f);
            creatures.push_back(std::make_unique<CCCreature>(InvalidObjectId));
            CCCreature& creature = *creatures.back();
            healths.push_back(std::make_unique<CreatureWorld::Health>(creature));
            creature.AddToArea(&area, at, false);
            creature.GetCombatState()->state = 1;
        }
    }
    ~CampScene()
    {
        for (auto& creature : creatures)
            if (creature->GetArea())
                creature->RemoveFromArea();
    }

    CreatureWorld::Fixture world;
    CCArea area{u"camps", InvalidObjectId};
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<std::unique_ptr<CreatureWorld::Health>> healths;
};

// One iteration is 60 frames of the whole walk.
void BM_CampsFrameAndAIStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CampScene scene(count);
    for (auto _ : state)
    {
        for (int frame = 0; frame < CampFrames; ++frame)
        {
            scene.area.AIFrameStep();
            for (auto& creature : scene.creatures)
                creature->AIUpdate(FrameStepSeconds);
            for (auto& creature : scene.creatures)
            {
                creature->GetTimeDelta()->elapsed = FrameMs;
                creature->AITick();
            }
        }
        // What the creatures signalled is not kept across iterations.
        scene.world.creatures.posted.clear();
    }
    state.SetItemsProcessed(state.iterations() * count * CampFrames);
    state.counters["perceived"] = static_cast<double>(scene.creatures.front()->GetPerceivedCreatures().size());
}
BENCHMARK(BM_CampsFrameAndAIStep)->Arg(100)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// The area's teardown: every creature of a world of camps, after one frame that placed their
// rings and perceptions, leaves the area. The cost per creature should not grow with the world.
// Each iteration: a world of camps after one frame (not measured), `visit` over every creature
// (measured), the world gone (not measured).
template <typename Visit>
void OverSettledCamps(benchmark::State& state, Visit visit)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<CampScene>(count);
        scene->area.AIFrameStep();
        for (auto& creature : scene->creatures)
            creature->AIUpdate(FrameStepSeconds);
        state.ResumeTiming();
        for (auto& creature : scene->creatures)
            visit(*creature);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_CampsLeaveTheArea(benchmark::State& state)
{
    OverSettledCamps(state, [](CCCreature& creature) { creature.RemoveFromArea(); });
}
BENCHMARK(BM_CampsLeaveTheArea)->Arg(100)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);

// The memory's share of the teardown at each size: after the same frame, each creature is only
// asked what leaving asks first of it (is it dead, which area is it in). At 100 creatures the whole
// world is still in the cache from the frame; at 3,200 it is not, and each creature's first read
// misses. Leaving against this walk at each size shows what the leaving itself adds per creature.
void BM_CampsAskEachCreature(benchmark::State& state)
{
    int64_t asked = 0;
    OverSettledCamps(state, [&asked](CCCreature& creature) {
        asked += (creature.IsDead() ? 1 : 0) + (creature.GetArea() ? 1 : 0);
    });
    benchmark::DoNotOptimize(asked);
}
BENCHMARK(BM_CampsAskEachCreature)->Arg(100)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);

struct FrameTimeStep
{
    virtual ~FrameTimeStep() = default;
    virtual void Add(float seconds) { total += seconds; }
    float total = 0.0f;
};

void BM_FrameTimeVirtualCall(benchmark::State& state)
{
    std::vector<std::unique_ptr<FrameTimeStep>> steps;
    for (int i = 0; i < FrameCreatureCount; ++i)
        steps.push_back(std::make_unique<FrameTimeStep>());
    for (auto _ : state)
    {
        for (int frame = 0; frame < FramesPerRun; ++frame)
        {
            for (auto& step : steps)
            {
                BenchSupport::Opaque(step.get())->Add(FrameStepSeconds);
            }
        }
    }
    benchmark::DoNotOptimize(steps.front()->total);
    state.SetItemsProcessed(state.iterations() * FrameCreatureCount * FramesPerRun);
}
BENCHMARK(BM_FrameTimeVirtualCall)->Unit(benchmark::kMillisecond);

// The same four steps the plain way: each creature's state in one struct of plain fields, the
// steps inline in one loop. The leash tests its distance every half second, the incline eases
// pitch and roll toward their targets, the throttle adds the frame to an accumulator and runs at
// its model mode's period, and a capsule already at its full size has nothing to grow.
struct PlainCreatureFrame
{
    Math::Vector3f position;
    Math::Vector3f leashPoint;
    float leashRadius = 20.0f;
    int32_t leashClock = 0;
    bool outsideLeash = false;
    float pitch = 0.0f, roll = 0.0f, targetPitch = 0.0f, targetRoll = 0.0f;
    float pitchRate = 2.0f, rollRate = 2.0f;
    float throttle = 0.0f;
    uint32_t mode = 0;
    float targetRadius = -1.0f;
};

// Over each creature's record in turn; `at(i)` gives the i-th.
template <class At>
[[gnu::noinline]] int64_t RunPlainFrameSteps(At at)
{
    constexpr int32_t leashIntervalMs = 500;
    constexpr float periods[3] = {0.0f, 0.1f, 0.25f};
    int64_t ran = 0;
    for (int i = 0; i < CreatureCount; ++i)
    {
        PlainCreatureFrame& c = at(i);
        if (c.leashRadius != 0.0f)
        {
            if (c.leashClock > leashIntervalMs)
            {
                const float distance = (c.position - c.leashPoint).Length();
                c.outsideLeash = c.leashRadius < distance;
                c.leashClock = 0;
            }
            c.leashClock += FrameMs;
        }
        const auto ease = [](float from, float to, float step) {
            return to > from ? std::min(to, from + step) : std::max(to, from - step);
        };
        c.pitch = ease(c.pitch, c.targetPitch, FrameSeconds * c.pitchRate);
        c.roll = ease(c.roll, c.targetRoll, FrameSeconds * c.rollRate);
        c.throttle += FrameSeconds;
        if (c.throttle >= periods[c.mode])
        {
            c.throttle = 0.0f;
            ++ran;
        }
        if (c.targetRadius != -1.0f)
            c.targetRadius = -1.0f;
    }
    return ran;
}

template <class At>
void RunPlainFrames(benchmark::State& state, At at)
{
    for (int i = 0; i < CreatureCount; ++i)
    {
        PlainCreatureFrame& c = at(i);
        c.position = c.leashPoint =
            Math::Vector3f(static_cast<float>(i % 40) * 3.0f, static_cast<float>(i / 40) * 3.0f, 0.0f);
        c.mode = static_cast<uint32_t>(i % 3);
        c.targetPitch = static_cast<float>(i % 7);
    }
    int64_t ran = 0;
    for (auto _ : state)
    {
        ran += RunPlainFrameSteps(at);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}

void BM_PlainFrameSteps(benchmark::State& state)
{
    std::vector<PlainCreatureFrame> creatures(CreatureCount);
    RunPlainFrames(state, [&](int i) -> PlainCreatureFrame& { return creatures[static_cast<size_t>(i)]; });
}
BENCHMARK(BM_PlainFrameSteps);

// The same records as far apart as the creatures stand in memory (one a creature's size from the
// next): what the steps cost when each creature's fields are a cache line and a page of their own.
void BM_PlainFrameStepsAtCreatureStride(benchmark::State& state)
{
    constexpr size_t stride = (sizeof(CCCreature) + 63) / 64 * 64;
    static_assert(stride % alignof(PlainCreatureFrame) == 0);
    const auto storage = std::make_unique<std::byte[]>(stride * CreatureCount);
    std::vector<PlainCreatureFrame*> records;
    for (int i = 0; i < CreatureCount; ++i)
        records.push_back(new (storage.get() + static_cast<size_t>(i) * stride) PlainCreatureFrame());
    RunPlainFrames(state, [&records](int i) -> PlainCreatureFrame& { return *records[static_cast<size_t>(i)]; });
}
BENCHMARK(BM_PlainFrameStepsAtCreatureStride);

// Kept as the floor of any per-creature step through a virtual table.
void BM_EmptyVirtualCall(benchmark::State& state)
{
    BenchSupport::RunEmptyVirtualCalls(state, CreatureCount);
}
BENCHMARK(BM_EmptyVirtualCall);

class RatioReporter : public BenchSupport::FigureReporter
{
public:
    void PrintTable() const override
    {
        const auto steps = m_times.find("BM_CreatureFrameSteps");
        if (steps != m_times.end())
            std::printf("\nns per frame of %d creatures\n", CreatureCount);
        for (const char* baseline : {"BM_PlainFrameSteps", "BM_PlainFrameStepsAtCreatureStride", "BM_EmptyVirtualCall"})
        {
            const auto base = m_times.find(baseline);
            if (base != m_times.end() && steps != m_times.end())
                std::printf("%-24s %10.1f  (%.1f ns per creature, %.2fx of %s %.1f)\n", "BM_CreatureFrameSteps",
                            steps->second, steps->second / CreatureCount, steps->second / base->second, baseline,
                            base->second);
        }
        const auto frame = m_times.find("BM_CreatureFrameAndAIStep");
        const auto frameBase = m_times.find("BM_FrameTimeVirtualCall");
        if (frame != m_times.end() && frameBase != m_times.end())
        {
            // The figures are per iteration: 600 frames of 200 creatures, in the unit of the run (ms).
            const double perCreatureUs = frame->second * 1000.0 / (FramesPerRun * FrameCreatureCount);
            std::printf("%-24s %10.3f ms per 600 frames  (%.3f us per creature and frame, %.1fx of %.3f ms)\n",
                        "BM_CreatureFrameAndAIStep", frame->second, perCreatureUs, frame->second / frameBase->second,
                        frameBase->second);
        }
        // Per creature and frame in each world of camps, against the smallest world.
        double first = 0.0;
        for (const int count : {100, 200, 800})
        {
            const auto camps = m_times.find("BM_CampsFrameAndAIStep/" + std::to_string(count));
            if (camps == m_times.end())
                continue;
            const double perCreatureUs = camps->second * 1000.0 / (CampFrames * count);
            if (first == 0.0)
                first = perCreatureUs;
            std::printf("%-28s %10.3f ms per 60 frames  (%.3f us per creature and frame, %.2fx of the smallest)\n",
                        camps->first.c_str(), camps->second, perCreatureUs, perCreatureUs / first);
        }
        // Per creature leaving each world, against the smallest world.
        first = 0.0;
        for (const int count : {100, 400, 800, 1600, 3200})
        {
            const auto leave = m_times.find("BM_CampsLeaveTheArea/" + std::to_string(count));
            if (leave == m_times.end())
                continue;
            const double perCreatureUs = leave->second * 1000.0 / count;
            if (first == 0.0)
                first = perCreatureUs;
            std::printf("%-28s %10.3f ms  (%.3f us per creature, %.2fx of the smallest)", leave->first.c_str(),
                        leave->second, perCreatureUs, perCreatureUs / first);
            const auto asked = m_times.find("BM_CampsAskEachCreature/" + std::to_string(count));
            if (asked != m_times.end() && asked->second > 0.0)
                std::printf("  %.2fx the creatures asked", leave->second / asked->second);
            std::printf("\n");
        }
    }

protected:
    void OnFigure(const Run& run) override
    {
        const std::string name = run.run_name.function_name;
        m_times[run.run_name.args.empty() ? name : name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
    }

private:
    std::map<std::string, double> m_times;
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
